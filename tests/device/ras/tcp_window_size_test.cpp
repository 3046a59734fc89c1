// The TCP receive window of a network adapter: the registry value below the adapter's TCP/IP key and
// the NDIS reconfiguration block that asks TCP/IP to read it again.
#include "device/ras/tcp_window_size.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

constexpr char kGuid[] = "{1D0C7A11-5E55-4E5A-9C0D-0123456789AB}";
constexpr char kAdapterKey[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{"
                               "1D0C7A11-5E55-4E5A-9C0D-0123456789AB}";

bool ReadWindow(DWORD& window)
{
    DWORD size = sizeof(window);
    return ::RegGetValueA(HKEY_LOCAL_MACHINE, kAdapterKey, "TcpWindowSize", RRF_RT_REG_DWORD, nullptr,
                          &window, &size) == ERROR_SUCCESS;
}

class TcpWindowSizeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAdapterKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    void TearDown() override { ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAdapterKey); }

    CTcpWindowSize m_window;
};

TEST_F(TcpWindowSizeTest, TheWindowIsWrittenBelowTheAdapterAndZeroRemovesIt)
{
    // Wine has no NDIS device, so the reconfiguration that follows reports its failure.
    EXPECT_EQ(m_window.SetTcpWindowSize(kGuid, 64240), 0);
    DWORD window = 0;
    ASSERT_TRUE(ReadWindow(window));
    EXPECT_EQ(window, 64240u);

    EXPECT_EQ(m_window.SetTcpWindowSize(kGuid, 0), 0);
    EXPECT_FALSE(ReadWindow(window));
}

TEST_F(TcpWindowSizeTest, AnAdapterWithoutAKeyOrAGuidIsLeftAlone)
{
    EXPECT_EQ(m_window.SetTcpWindowSize("", 64240), 0);
    EXPECT_EQ(m_window.SetTcpWindowSize("{00000000-0000-0000-0000-000000000000}", 64240), 0);
    HKEY key = nullptr;
    EXPECT_NE(::RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                              "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\"
                              "{00000000-0000-0000-0000-000000000000}",
                              0, KEY_READ, &key),
              ERROR_SUCCESS)
        << "no key is made for an adapter that has none";
    EXPECT_EQ(m_window.ReconfigureTcpip(""), 0);
}

TEST(TcpWindowSizeBlockTest, TheReconfigurationBlockHoldsTheNamesAfterItsHead)
{
    const wchar_t lowerText[] = L"\\Device\\{1D0C7A11}";
    const wchar_t upperText[] = L"Tcpip";
    UNICODE_STRING lower = {static_cast<USHORT>(sizeof(lowerText) - 2), sizeof(lowerText),
                            const_cast<PWSTR>(lowerText)};
    UNICODE_STRING upper = {static_cast<USHORT>(sizeof(upperText) - 2), sizeof(upperText),
                            const_cast<PWSTR>(upperText)};
    UNICODE_STRING bindList = {0, 2, const_cast<PWSTR>(L"")};
    const DWORD reconfiguration[] = {2, 0, 16384};

    const std::vector<BYTE> block = CTcpWindowSize::BuildPnpBlock(
        1, 3, lower, upper, bindList, reinterpret_cast<const BYTE*>(reconfiguration),
        sizeof(reconfiguration));

    auto dword = [&](size_t offset)
    {
        DWORD value;
        std::memcpy(&value, block.data() + offset, sizeof(value));
        return value;
    };
    auto word = [&](size_t offset)
    {
        USHORT value;
        std::memcpy(&value, block.data() + offset, sizeof(value));
        return value;
    };
    const size_t lowerBytes = sizeof(lowerText) - 2;
    const size_t upperAt = 40 + lowerBytes + 2;
    const size_t bindAt = upperAt + sizeof(upperText);
    const size_t reconfigAt = bindAt + 2;
    ASSERT_EQ(block.size(), reconfigAt + sizeof(reconfiguration));
    EXPECT_EQ(dword(0), 1u);
    EXPECT_EQ(dword(4), 3u);
    EXPECT_EQ(dword(8), reconfigAt);
    EXPECT_EQ(dword(12), sizeof(reconfiguration));
    // {length, maximum length = length + 2, offset} for the lower, the upper component and the bind list.
    EXPECT_EQ(word(16), lowerBytes);
    EXPECT_EQ(word(18), lowerBytes + 2);
    EXPECT_EQ(dword(20), 40u);
    EXPECT_EQ(word(24), sizeof(upperText) - 2);
    EXPECT_EQ(word(26), sizeof(upperText));
    EXPECT_EQ(dword(28), upperAt);
    EXPECT_EQ(word(32), 0u);
    EXPECT_EQ(word(34), 2u);
    EXPECT_EQ(dword(36), bindAt);
    EXPECT_EQ(std::memcmp(block.data() + 40, lowerText, sizeof(lowerText)), 0) << "terminated";
    EXPECT_EQ(std::memcmp(block.data() + upperAt, upperText, sizeof(upperText)), 0);
    EXPECT_EQ(std::memcmp(block.data() + reconfigAt, reconfiguration, sizeof(reconfiguration)), 0);

    EXPECT_EQ(CTcpWindowSize::NdisPnpOperation(1, 3, &lower, &upper, nullptr, nullptr, 0), 0);
}

} // namespace
