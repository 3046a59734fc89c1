#include "platform/file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace
{
class CFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szDirectory[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, szDirectory);
        m_path.Format("%swan_file_test_%lu.txt", szDirectory, GetCurrentProcessId());
    }
    void TearDown() override { DeleteFileA(m_path); }

    std::string ReadBytes()
    {
        CFile file;
        EXPECT_TRUE(file.Open(m_path, CFile::modeRead));
        std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
        EXPECT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
        return bytes;
    }

    CString m_path;
};

TEST_F(CFileTest, TextModeWritesCrLfAndReadsLinesWithoutTheirEnds)
{
    const std::string longLine(300, 'L');
    {
        CStdioFile file;
        ASSERT_TRUE(file.Open(m_path, CFile::modeCreate | CFile::modeWrite | CFile::typeText));
        EXPECT_TRUE(file.WriteString("GsmMccCodes\nFormat,1\n\n"));
        EXPECT_TRUE(file.WriteString(longLine.c_str()));
    }
    EXPECT_EQ(ReadBytes(), "GsmMccCodes\r\nFormat,1\r\n\r\n" + longLine);

    CStdioFile text;
    ASSERT_TRUE(text.Open(m_path, CFile::modeRead | CFile::typeText));
    CString line;
    EXPECT_TRUE(text.ReadString(line));
    EXPECT_EQ(line, "GsmMccCodes");
    EXPECT_TRUE(text.ReadString(line));
    EXPECT_EQ(line, "Format,1");
    EXPECT_TRUE(text.ReadString(line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(text.ReadString(line));
    EXPECT_EQ(std::string(line), longLine);
    EXPECT_FALSE(text.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());

    CStdioFile binary;
    ASSERT_TRUE(binary.Open(m_path, CFile::modeRead | CFile::typeBinary));
    EXPECT_TRUE(binary.ReadString(line));
    EXPECT_EQ(line, "GsmMccCodes\r");
}

TEST_F(CFileTest, BinaryPositionsAndReadWriteKeepTheContents)
{
    {
        CFile file;
        ASSERT_TRUE(file.Open(m_path, CFile::modeCreate | CFile::modeReadWrite));
        const BYTE bom[] = {0xFF, 0xFE, 'A', 0};
        EXPECT_TRUE(file.Write(bom, sizeof(bom)));
        EXPECT_EQ(file.GetPosition(), 4);
        EXPECT_EQ(file.Seek(-2, CFile::current), 2);
        BYTE read[2] = {};
        EXPECT_EQ(file.Read(read, sizeof(read)), 2u);
        EXPECT_EQ(read[0], 'A');
        EXPECT_EQ(file.GetLength(), 4);
        EXPECT_EQ(file.GetPosition(), 4);
    }
    {
        CFile file;
        ASSERT_TRUE(file.Open(m_path, CFile::modeReadWrite));
        EXPECT_EQ(file.Seek(2, CFile::begin), 2);
        EXPECT_TRUE(file.Write("B", 1));
    }
    EXPECT_EQ(ReadBytes(), std::string("\xFF\xFE"
                                       "B\0",
                                       4));
}

TEST_F(CFileTest, AMissingFileIsReportedNotThrown)
{
    CFileException error;
    CStdioFile file;
    EXPECT_FALSE(file.Open(m_path + ".missing", CFile::modeRead | CFile::typeText, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.IsOpen());
    CString line;
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_EQ(file.Read(&line, 1), 0u);
    EXPECT_EQ(file.Seek(0, CFile::end), -1);
    EXPECT_FALSE(file.Open(nullptr, CFile::modeRead, &error));
}
} // namespace
