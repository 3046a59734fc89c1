// Edits of the RAS phone-book file: one value of one entry changes, every other byte stays, and an edit
// that cannot finish leaves the old file.
#include "device/ras/ras_phonebook_file.h"

#include "support/pellum/atomic_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr char kPhonebook[] = "[GPRS]\r\n"
                              "MEDIA=rastapi\r\n"
                              "MdmProtocol=0\r\n"
                              "PhoneNumber=*99#\r\n"
                              "\r\n"
                              "[Office VPN]\r\n"
                              "MdmProtocol = 7\r\n"
                              "[Dial-up]\r\n"
                              "MdmProtocolVersion=3\r\n"
                              "MdmProtocol=1";

TEST(RasPhonebookFileTest, OneValueOfOneEntryChangesAndEveryOtherByteStays)
{
    struct CASE
    {
        const char* pszSection;
        DWORD dwValue;
        PHONEBOOK_EDIT_RESULT eResult;
        const char* pszFrom; // the text replaced, and by what
        const char* pszTo;
    };
    const CASE cases[] = {
        {"GPRS", 2, PHONEBOOK_EDIT_CHANGED, "MdmProtocol=0\r\n", "MdmProtocol=2\r\n"},
        {"Office VPN", 12, PHONEBOOK_EDIT_CHANGED, "MdmProtocol = 7\r\n", "MdmProtocol =12\r\n"},
        // The look for the key passes over a longer key and reaches the end of the text.
        {"Dial-up", 4, PHONEBOOK_EDIT_CHANGED, "MdmProtocol=1", "MdmProtocol=4"},
        {"GPRS", 0, PHONEBOOK_EDIT_UNCHANGED, "", ""},
        {"gprs", 2, PHONEBOOK_EDIT_NOT_FOUND, "", ""},
        {"Office", 2, PHONEBOOK_EDIT_NOT_FOUND, "", ""},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszSection);
        std::string text = kPhonebook;
        EXPECT_EQ(SetPhonebookTextValue(text, c.pszSection, "MdmProtocol", c.dwValue), c.eResult);
        std::string expected = kPhonebook;
        if (*c.pszFrom)
        {
            const size_t section = expected.find(std::string("[") + c.pszSection + "]");
            expected.replace(expected.find(c.pszFrom, section), std::string(c.pszFrom).size(), c.pszTo);
        }
        EXPECT_EQ(text, expected);
    }
}

TEST(RasPhonebookFileTest, AnEntryWithoutTheKeyLeavesTheNextEntryAlone)
{
    std::string text = "[Bare]\r\nPhoneNumber=#777\r\n[Other]\r\nMdmProtocol=1\r\n";
    const std::string before = text;
    EXPECT_EQ(SetPhonebookTextValue(text, "Bare", "MdmProtocol", 2), PHONEBOOK_EDIT_NOT_FOUND);
    EXPECT_EQ(text, before);
}

class RasPhonebookFileOnDiskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::CreateDirectoryW(L"C:\\velnor-pbk", nullptr);
        ASSERT_TRUE(WriteFileAtomically(kPath, kPhonebook, sizeof(kPhonebook) - 1));
    }
    void TearDown() override
    {
        ::DeleteFileA(kPath);
        ::RemoveDirectoryW(L"C:\\velnor-pbk");
    }

    static std::string Read()
    {
        std::vector<BYTE> bytes;
        EXPECT_TRUE(ReadFileBytes(L"C:\\velnor-pbk\\rasphone.pbk", bytes));
        return std::string(bytes.begin(), bytes.end());
    }

    static constexpr char kPath[] = "C:\\velnor-pbk\\rasphone.pbk";
};

TEST_F(RasPhonebookFileOnDiskTest, TheFileIsRewrittenWithTheNewValue)
{
    EXPECT_EQ(SetPhonebookFileValue(kPath, "GPRS", "MdmProtocol", 2), PHONEBOOK_EDIT_CHANGED);
    std::string expected = kPhonebook;
    expected.replace(expected.find("MdmProtocol=0"), 13, "MdmProtocol=2");
    EXPECT_EQ(Read(), expected);
    EXPECT_EQ(SetPhonebookFileValue("C:\\velnor-pbk\\missing.pbk", "GPRS", "MdmProtocol", 2),
              PHONEBOOK_EDIT_FAILED);
}

TEST_F(RasPhonebookFileOnDiskTest, AnEditThatCannotFinishLeavesTheOldFile)
{
    // Remote Access holding the file open without letting it be replaced: the rewrite cannot take its
    // place, and the file must keep every byte it had.
    const HANDLE reader =
        ::CreateFileA(kPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetPhonebookFileValue(kPath, "GPRS", "MdmProtocol", 2), PHONEBOOK_EDIT_FAILED);
    ::CloseHandle(reader);
    EXPECT_EQ(Read(), kPhonebook);

    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(L"C:\\velnor-pbk\\*", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int files = 0;
    do
        files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

} // namespace
