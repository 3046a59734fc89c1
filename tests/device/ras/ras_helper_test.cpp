// The RAS helper against the stand-in RasApi32.dll: phone-book entries, dialling with progress posted to
// a window, scripted failures, a port that is still held, hang-up and the connection's counters.
#include "device/ras/ras_helper.h"

#include "ras_rig.h"
#include "support/pellum/os_version.h"
#include "support/sondrel/log_capture.h"

#include <raserror.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using ::testing::ElementsAreArray;

constexpr wchar_t kPhoneBook[] = L"C:\\velnor\\dialup.pbk";
constexpr wchar_t kEntryName[] = L"Velnor Mobile";
constexpr wchar_t kUserName[] = L"velnor-user";
constexpr wchar_t kPassword[] = L"s3cr3t-Pa55";
constexpr DWORD kConnectTimeoutMs = 5000;
constexpr char kCategory[] = "RAS";

WAN_RASENTRY MakeEntry(const wchar_t* number, const wchar_t* deviceName = L"")
{
    WAN_RASENTRY entry = {};
    entry.dwSize = sizeof(entry);
    entry.dwfOptions = RASEO_RemoteDefaultGateway | RASEO_IpHeaderCompression;
    entry.dwfOptions2 = RASEO2_DontUseRasCredentials;
    entry.dwfNetProtocols = RASNP_Ip;
    entry.dwFramingProtocol = RASFP_Ppp;
    entry.dwType = RASET_Phone;
    entry.dwIdleDisconnectSeconds = 0xFFFFFFFF;
    entry.dwTcpWindowSize = 65535;
    entry.ipaddrDns = {10, 1, 2, 3};
    ::wcscpy(entry.szLocalPhoneNumber, number);
    ::wcscpy(entry.szDeviceType, L"modem");
    ::wcscpy(entry.szDeviceName, deviceName);
    ::wcscpy(entry.szDnsSuffix, L"velnor.example");
    return entry;
}

RASCREDENTIALSW MakeCredentials()
{
    RASCREDENTIALSW credentials = {};
    credentials.dwSize = sizeof(credentials);
    credentials.dwMask = RASCM_UserName | RASCM_Password;
    ::wcscpy(credentials.szUserName, kUserName);
    ::wcscpy(credentials.szPassword, kPassword);
    return credentials;
}

UINT RasDialEventId()
{
    const UINT id = ::RegisterWindowMessageA("RasDialEvent");
    return id ? id : WM_RASDIALEVENT;
}

class RasHelperTest : public ::testing::Test
{
protected:
    // Writes the entry with the test's credentials; the message id must come back with it.
    void WriteEntry(const WAN_RASENTRY& entry, const wchar_t* phoneBook = kPhoneBook)
    {
        WAN_RASENTRY copy = entry;
        RASCREDENTIALSW credentials = MakeCredentials();
        UINT messageId = 0;
        ASSERT_EQ(m_helper.SetEntry(phoneBook, kEntryName, &copy, &credentials, &messageId), 0u);
        ASSERT_EQ(messageId, RasDialEventId());
    }

    void Connect(const wchar_t* deviceName = L"")
    {
        WriteEntry(MakeEntry(L"*99#", deviceName));
        ASSERT_EQ(m_helper.Dial(m_window.Handle(), nullptr), 0u);
        ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, kConnectTimeoutMs));
    }

    rig::CRasRig m_rig;
    rig::CRasDialWindow m_window;
    CLogCapture m_log;
    CRasHelper m_helper;
};

TEST_F(RasHelperTest, WrittenEntryReadsBackByteForByteWithItsCredentials)
{
    const WAN_RASENTRY entry = MakeEntry(L"*99***1#");
    WriteEntry(entry);

    std::vector<BYTE> stored;
    ASSERT_EQ(m_rig.ReadEntry(kPhoneBook, kEntryName, stored), 0u);
    ASSERT_EQ(stored.size(), sizeof(entry));
    EXPECT_EQ(std::memcmp(stored.data(), &entry, sizeof(entry)), 0);

    WAN_RASENTRY read = {};
    read.dwSize = sizeof(read);
    RASCREDENTIALSW credentials = {};
    credentials.dwSize = sizeof(credentials);
    ASSERT_EQ(m_helper.GetEntry(kPhoneBook, kEntryName, &read, &credentials), 0u);
    EXPECT_EQ(std::memcmp(&read, &entry, sizeof(entry)), 0);
    EXPECT_STREQ(credentials.szUserName, kUserName);
    EXPECT_STREQ(credentials.szPassword, kPassword);
    EXPECT_TRUE(m_log.HasLine(kCategory,
                              "SetEntry: name Velnor Mobile is valid and doesn't exist in the phone "
                              "book (C:\\velnor\\dialup.pbk)"));
}

TEST_F(RasHelperTest, AnEmptyPhoneBookTextIsTheDefaultPhoneBook)
{
    WriteEntry(MakeEntry(L"*99#"), L"");
    std::vector<BYTE> stored;
    EXPECT_EQ(m_rig.ReadEntry(nullptr, kEntryName, stored), 0u);
    EXPECT_EQ(m_rig.ReadEntry(kPhoneBook, kEntryName, stored),
              static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));

    ASSERT_EQ(m_helper.Dial(m_window.Handle(), nullptr), 0u);
    RASDIALPARAMSW dialled = {};
    std::wstring phoneBook = L"unset";
    ASSERT_TRUE(m_rig.LastDialParams(dialled, &phoneBook));
    EXPECT_EQ(phoneBook, L"");
}

TEST_F(RasHelperTest, TheNameCheckDecidesHowSetEntryGoesOn)
{
    struct CASE
    {
        const wchar_t* name;
        bool bExistsBefore;
        DWORD dwResult;
        const char* pszLog;
    };
    const CASE cases[] = {
        {L"Fresh", false, 0,
         "SetEntry: name Fresh is valid and doesn't exist in the phone book (C:\\velnor\\dialup.pbk)"},
        {L"Fresh", true, 0, "SetEntry: name Fresh already exists in the phone book (C:\\velnor\\dialup.pbk)"},
        {L".hidden", false, ERROR_INVALID_NAME, "SetEntry: name .hidden is invalid"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.pszLog);
        m_rig.Reset();
        m_log.Clear();
        WAN_RASENTRY entry = MakeEntry(L"*99#");
        RASCREDENTIALSW credentials = MakeCredentials();
        UINT messageId = 0;
        if (c.bExistsBefore)
        {
            ASSERT_EQ(m_helper.SetEntry(kPhoneBook, c.name, &entry, &credentials, &messageId), 0u);
        }
        messageId = 0;
        EXPECT_EQ(m_helper.SetEntry(kPhoneBook, c.name, &entry, &credentials, &messageId), c.dwResult);
        EXPECT_EQ(messageId, RasDialEventId()) << "the id goes out whatever the outcome";
        EXPECT_TRUE(m_log.HasLine(kCategory, c.pszLog));
    }
}

TEST_F(RasHelperTest, AFailingRasStepEndsSetEntryWithItsError)
{
    struct CASE
    {
        const char* pszEntry;
        DWORD dwError;
        const char* pszLog;
    };
    const CASE cases[] = {
        {"RasValidateEntryNameW", ERROR_CANNOT_OPEN_PHONEBOOK,
         "SetEntry: RasValidateEntryName failed: Error = 621"},
        {"RasGetEntryPropertiesW", ERROR_CANNOT_LOAD_PHONEBOOK,
         "SetEntry: RasGetEntryPropertiesW failed: 622"},
        {"RasSetEntryPropertiesW", ERROR_CANNOT_WRITE_PHONEBOOK,
         "SetEntry: RasSetEntryPropertiesW failed: 624"},
        {"RasSetCredentialsW", ERROR_ACCESS_DENIED, "SetEntry: RasSetCredentialsW failed 5"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszEntry);
        m_log.Clear();
        CRasHelper helper;
        m_rig.FailNextCall(c.pszEntry, c.dwError);
        WAN_RASENTRY entry = MakeEntry(L"*99#");
        RASCREDENTIALSW credentials = MakeCredentials();
        UINT messageId = 0;
        EXPECT_EQ(helper.SetEntry(kPhoneBook, kEntryName, &entry, &credentials, &messageId), c.dwError);
        EXPECT_EQ(messageId, RasDialEventId());
        EXPECT_TRUE(m_log.HasLine(kCategory, c.pszLog));
        // Nothing was kept to dial with.
        EXPECT_EQ(helper.Dial(m_window.Handle(), nullptr), static_cast<DWORD>(ERROR_NOT_READY));
        EXPECT_TRUE(m_log.HasLine(kCategory, "Dial: Parameters were not configured"));
    }
}

TEST_F(RasHelperTest, ANewerSystemKeepsItsOwnFieldsOfTheExistingEntry)
{
    constexpr DWORD kExtra = 64;
    constexpr DWORD kSystemSize = sizeof(WAN_RASENTRY) + kExtra;
    m_rig.SetEntrySize(kSystemSize);
    std::vector<BYTE> existing(kSystemSize, 0);
    WAN_RASENTRY old = MakeEntry(L"#777");
    std::memcpy(existing.data(), &old, sizeof(old));
    reinterpret_cast<RASENTRYW*>(existing.data())->dwSize = kSystemSize;
    for (DWORD i = 0; i < kExtra; ++i)
        existing[sizeof(WAN_RASENTRY) + i] = static_cast<BYTE>(0xA0 + i);
    ASSERT_EQ(m_rig.WriteEntry(kPhoneBook, kEntryName, existing), 0u);

    const WAN_RASENTRY entry = MakeEntry(L"*99***2#");
    WriteEntry(entry);
    EXPECT_TRUE(m_log.HasLine(kCategory, "SetEntry: RAS version newer than expected (5680)"));

    std::vector<BYTE> stored;
    ASSERT_EQ(m_rig.ReadEntry(kPhoneBook, kEntryName, stored), 0u);
    WAN_RASENTRY expected = entry;
    expected.dwSize = kSystemSize;
    EXPECT_EQ(std::memcmp(stored.data(), &expected, sizeof(expected)), 0);
    EXPECT_TRUE(std::equal(stored.begin() + sizeof(WAN_RASENTRY), stored.end(),
                           existing.begin() + sizeof(WAN_RASENTRY)));

    WAN_RASENTRY read = {};
    read.dwSize = sizeof(read);
    ASSERT_EQ(m_helper.GetEntry(kPhoneBook, kEntryName, &read, nullptr), 0u);
    EXPECT_EQ(std::memcmp(&read, &entry, sizeof(entry)), 0) << "cut to our size, and sized as ours";
}

TEST_F(RasHelperTest, AnOlderSystemGetsTheFieldsItKnows)
{
    constexpr DWORD kSystemSize = 4000;
    m_rig.SetEntrySize(kSystemSize);
    const WAN_RASENTRY entry = MakeEntry(L"*99#");
    WriteEntry(entry);
    EXPECT_TRUE(m_log.HasLine(kCategory,
                              "SetEntry: RAS version is older, some features may not be supported (4000)"));

    std::vector<BYTE> stored;
    ASSERT_EQ(m_rig.ReadEntry(kPhoneBook, kEntryName, stored), 0u);
    ASSERT_EQ(stored.size(), kSystemSize);
    EXPECT_EQ(std::memcmp(stored.data() + sizeof(DWORD),
                          reinterpret_cast<const BYTE*>(&entry) + sizeof(DWORD), kSystemSize - sizeof(DWORD)),
              0);

    WAN_RASENTRY read = {};
    read.dwSize = sizeof(read);
    ASSERT_EQ(m_helper.GetEntry(kPhoneBook, kEntryName, &read, nullptr), 0u);
    EXPECT_EQ(read.dwSize, sizeof(WAN_RASENTRY));
    EXPECT_EQ(read.dwTcpWindowSize, 0u) << "a field the older system has not got reads as zero";
    EXPECT_STREQ(read.szLocalPhoneNumber, L"*99#");
}

TEST_F(RasHelperTest, TheReceiveWindowIsSetOnNtSystemsOnly)
{
    SetOSVersionOverride(OS_VERSION_NT);
    WriteEntry(MakeEntry(L"*99#"));
    DWORD window = 0;
    ASSERT_TRUE(m_rig.TcpWindow(kPhoneBook, kEntryName, window));
    EXPECT_EQ(window, 65535u);

    m_rig.FailNextCall("DwSetEntryPropertiesPrivate", ERROR_ACCESS_DENIED);
    WriteEntry(MakeEntry(L"*99#"));
    EXPECT_TRUE(m_log.HasLine(kCategory, "SetEntry: failed setting RWIN 65535 (5)"));

    m_rig.Reset();
    SetOSVersionOverride(OS_VERSION_WIN9X);
    WriteEntry(MakeEntry(L"*99#"));
    EXPECT_FALSE(m_rig.TcpWindow(kPhoneBook, kEntryName, window));
    SetOSVersionOverride(0);
}

TEST_F(RasHelperTest, DeleteEntryRemovesOnlyAnEntryThatExists)
{
    WriteEntry(MakeEntry(L"*99#"));
    EXPECT_TRUE(m_helper.DeleteEntry(kPhoneBook, kEntryName));
    EXPECT_TRUE(m_log.HasLine(
        kCategory, "DeleteEntry: name Velnor Mobile exists in the phone book (C:\\velnor\\dialup.pbk)"));
    std::vector<BYTE> stored;
    EXPECT_EQ(m_rig.ReadEntry(kPhoneBook, kEntryName, stored),
              static_cast<DWORD>(ERROR_CANNOT_FIND_PHONEBOOK_ENTRY));

    EXPECT_FALSE(m_helper.DeleteEntry(kPhoneBook, kEntryName));
    EXPECT_TRUE(m_log.HasLine(kCategory,
                              "DeleteEntry: name Velnor Mobile is valid and doesn't exist in the phone "
                              "book (C:\\velnor\\dialup.pbk)"));
    EXPECT_FALSE(m_helper.DeleteEntry(kPhoneBook, L".hidden"));
    EXPECT_TRUE(m_log.HasLine(kCategory, "DeleteEntry: name .hidden is invalid"));
    EXPECT_FALSE(m_helper.DeleteEntry(kPhoneBook, nullptr));
    EXPECT_TRUE(m_log.HasLine(kCategory, "DeleteEntry: Invalid parameter"));

    WriteEntry(MakeEntry(L"*99#"));
    m_rig.FailNextCall("RasDeleteEntryW", ERROR_CANNOT_WRITE_PHONEBOOK);
    EXPECT_FALSE(m_helper.DeleteEntry(kPhoneBook, kEntryName));
    EXPECT_TRUE(m_log.HasLine(kCategory, "DeleteEntry: RasDeleteEntryW failed: 624"));
}

TEST_F(RasHelperTest, GetEntryRefusesABlockOfTheWrongSize)
{
    WAN_RASENTRY entry = {};
    entry.dwSize = sizeof(entry) - 4;
    EXPECT_EQ(m_helper.GetEntry(kPhoneBook, nullptr, &entry, nullptr),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(m_helper.GetEntry(kPhoneBook, nullptr, nullptr, nullptr),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(m_log.HasLine(kCategory, "GetEntry: Invalid parameter"));

    WriteEntry(MakeEntry(L"*99#"));
    entry.dwSize = sizeof(entry);
    RASCREDENTIALSW credentials = {};
    credentials.dwSize = 12;
    EXPECT_EQ(m_helper.GetEntry(kPhoneBook, kEntryName, &entry, &credentials), 0u);
    EXPECT_TRUE(m_log.HasLine(kCategory, "GetEntry: Invalid credentials size"));
    EXPECT_STREQ(credentials.szPassword, L"");
}

TEST_F(RasHelperTest, ADialPostsItsProgressToTheWindowInOrderAndConnects)
{
    Connect();
    const std::vector<rig::CRasDialWindow::EVENT> expected = {
        {RASCS_OpenPort, 0},        {RASCS_PortOpened, 0},          {RASCS_ConnectDevice, 0},
        {RASCS_DeviceConnected, 0}, {RASCS_AllDevicesConnected, 0}, {RASCS_Authenticate, 0},
        {RASCS_AuthNotify, 0},      {RASCS_AuthProject, 0},         {RASCS_Authenticated, 0},
        {RASCS_Connected, 0},
    };
    EXPECT_THAT(m_window.Events(), ElementsAreArray(expected));
    EXPECT_EQ(m_window.Message(), RasDialEventId());
    DWORD error = 1;
    EXPECT_TRUE(m_helper.IsConnected(&error));
    EXPECT_EQ(error, 0u);

    // The dial used what the last SetEntry kept.
    RASDIALPARAMSW dialled = {};
    std::wstring phoneBook;
    ASSERT_TRUE(m_rig.LastDialParams(dialled, &phoneBook));
    EXPECT_EQ(phoneBook, kPhoneBook);
    EXPECT_STREQ(dialled.szEntryName, kEntryName);
    EXPECT_STREQ(dialled.szPhoneNumber, L"*99#");
    EXPECT_STREQ(dialled.szUserName, kUserName);
    EXPECT_STREQ(dialled.szPassword, kPassword);

    EXPECT_EQ(m_helper.HangUp(), 0u);
}

TEST_F(RasHelperTest, GivenParametersReplaceTheStoredOnes)
{
    WriteEntry(MakeEntry(L"*99#"));
    RASDIALPARAMSW params = {};
    params.dwSize = sizeof(params);
    ::wcscpy(params.szEntryName, kEntryName);
    ::wcscpy(params.szPhoneNumber, L"*99***3#");
    ASSERT_EQ(m_helper.Dial(m_window.Handle(), &params), 0u);
    ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, kConnectTimeoutMs));
    RASDIALPARAMSW dialled = {};
    ASSERT_TRUE(m_rig.LastDialParams(dialled));
    EXPECT_STREQ(dialled.szPhoneNumber, L"*99***3#");

    // A second dial while connected is made all the same, and says so.
    ASSERT_EQ(m_helper.Dial(m_window.Handle(), nullptr), 0u);
    EXPECT_TRUE(m_log.HasLine(kCategory, "Dial: Connection may be already active (dialing anyway)!"));
}

TEST_F(RasHelperTest, ADialNeedsParametersAndAWindow)
{
    EXPECT_EQ(m_helper.Dial(m_window.Handle(), nullptr), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_TRUE(m_log.HasLine(kCategory, "Dial: Parameters were not configured"));
    WriteEntry(MakeEntry(L"*99#"));
    m_log.Clear();
    EXPECT_EQ(m_helper.Dial(nullptr, nullptr), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_TRUE(m_log.HasLine(kCategory, "Dial: Parameters were not configured"));
    EXPECT_EQ(m_rig.Status().dwDials, 0u);
}

TEST_F(RasHelperTest, AScriptedFailureIsReportedWithItsCodeAndTheLineIsHungUp)
{
    m_rig.ScriptNextDial(RASRIG_DIAL_FAIL, ERROR_NO_ANSWER);
    WriteEntry(MakeEntry(L"*99#"));
    ASSERT_EQ(m_helper.Dial(m_window.Handle(), nullptr), 0u);
    ASSERT_FALSE(m_window.WaitForState(RASCS_Connected, kConnectTimeoutMs));
    ASSERT_FALSE(m_window.Events().empty());
    const rig::CRasDialWindow::EVENT failure = {RASCS_ConnectDevice, static_cast<DWORD>(ERROR_NO_ANSWER)};
    EXPECT_EQ(m_window.Events().back(), failure);

    DWORD error = 0;
    EXPECT_FALSE(m_helper.IsConnected(&error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_ANSWER));
    EXPECT_EQ(m_helper.HangUp(), 0u);
    EXPECT_EQ(m_rig.Status().dwConnections, 0u);
    EXPECT_EQ(m_helper.GetHandle(), nullptr);
}

TEST_F(RasHelperTest, APortThatIsStillHeldFailsTheDialWith633AndTheHelperHangsUp)
{
    // A device that opens twice (the null device, as Wine's serial terminals do) and a plain file whose
    // holder shares nothing: either way the library is still holding the port RAS must dial on.
    struct HOLDER
    {
        const wchar_t* pszDeviceName;
        const wchar_t* pszPath;
        DWORD dwCreation;
    };
    const HOLDER holders[] = {
        {L"\\\\.\\Z:\\dev\\null", L"\\\\.\\Z:\\dev\\null", OPEN_EXISTING},
        {L"\\\\.\\C:\\velnor-port.bin", L"C:\\velnor-port.bin", OPEN_ALWAYS},
    };
    for (const HOLDER& holder : holders)
    {
        SCOPED_TRACE(::testing::Message() << static_cast<const void*>(holder.pszPath));
        m_log.Clear();
        HANDLE held = ::CreateFileW(holder.pszPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    holder.dwCreation, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        WriteEntry(MakeEntry(L"*99#", holder.pszDeviceName));
        EXPECT_EQ(m_helper.Dial(m_window.Handle(), nullptr), static_cast<DWORD>(ERROR_PORT_NOT_AVAILABLE));
        EXPECT_TRUE(m_log.HasLine(kCategory, "Dial: RasDial failed 633, "));
        EXPECT_TRUE(m_log.HasLine(kCategory, "HangUp: done"));
        EXPECT_EQ(m_rig.Status().dwConnections, 0u);

        // Once the port is let go, the same dial goes through and holds it.
        ::CloseHandle(held);
        ASSERT_EQ(m_helper.Dial(m_window.Handle(), nullptr), 0u);
        ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, kConnectTimeoutMs));
        EXPECT_STREQ(m_rig.Status().szDialPort, holder.pszDeviceName + 4);
        EXPECT_EQ(m_helper.HangUp(), 0u);
    }
    ::DeleteFileW(L"C:\\velnor-port.bin");
}

TEST_F(RasHelperTest, HangUpWaitsUntilTheLineHasDropped)
{
    constexpr DWORD kDropMs = 450;
    Connect();
    m_rig.SetHangUpDelay(kDropMs);
    const DWORD polledBefore = m_rig.CallCount("RasGetConnectStatusW");
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(m_helper.HangUp(), 0u);
    EXPECT_GE(::GetTickCount() - start, kDropMs);
    // One look at once, then one every 100 ms until the line is gone.
    EXPECT_GE(m_rig.CallCount("RasGetConnectStatusW") - polledBefore, kDropMs / CRasHelper::kHangUpPollMs);
    EXPECT_TRUE(m_log.HasLine(kCategory, "HangUp: done"));
    EXPECT_FALSE(m_log.Contains("HangUp: IsConnected timeout"));
    EXPECT_EQ(m_rig.Status().dwConnections, 0u);

    DWORD error = 0;
    EXPECT_FALSE(m_helper.IsConnected(&error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(m_log.HasLine(kCategory, "IsConnected: no valid handle"));
}

TEST_F(RasHelperTest, AFailedHangUpStillForgetsTheHandle)
{
    EXPECT_EQ(m_helper.HangUp(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(m_log.HasLine(kCategory, "HangUp: no valid handle"));

    Connect();
    m_rig.FailNextCall("RasHangUpW", ERROR_PORT_NOT_OPEN);
    EXPECT_EQ(m_helper.HangUp(), static_cast<DWORD>(ERROR_PORT_NOT_OPEN));
    EXPECT_TRUE(m_log.HasLine(kCategory, "HangUp: failed 618"));
    EXPECT_EQ(m_helper.GetHandle(), nullptr);
}

TEST_F(RasHelperTest, StatisticsAndTheAddressOfTheConnection)
{
    m_rig.SetStatistics(1200, 3400, 460800);
    m_rig.SetIpAddress(L"10.11.12.13");
    Connect();

    DWORD duration = 1, received = 0, sent = 0, bps = 0;
    wchar_t address[16] = L"x";
    ASSERT_TRUE(m_helper.GetStatistics(&duration, &received, &sent, &bps, address, 16));
    EXPECT_EQ(received, 3400u);
    EXPECT_EQ(sent, 1200u);
    EXPECT_EQ(bps, 460800u);
    EXPECT_STREQ(address, L"10.11.12.13");

    wchar_t cut[6];
    ASSERT_TRUE(m_helper.GetStatistics(nullptr, nullptr, nullptr, nullptr, cut, 6));
    EXPECT_STREQ(cut, L"10.11") << "cut to the buffer, terminator included";

    m_rig.FailNextCall("RasGetConnectionStatistics", ERROR_INVALID_HANDLE);
    EXPECT_FALSE(m_helper.GetStatistics(nullptr, &received, nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(m_log.HasLine(kCategory, "GetStatistics: RasGetConnectionStatistics failed 6"));
    EXPECT_EQ(m_helper.HangUp(), 0u);
    EXPECT_FALSE(m_helper.GetStatistics(&duration, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(m_log.HasLine(kCategory, "GetStatistics: no valid handle"));
}

TEST_F(RasHelperTest, AnAddressBeforeTheProjectionIsCompleteReadsEmpty)
{
    m_rig.ScriptNextDial(RASRIG_DIAL_HANG);
    WriteEntry(MakeEntry(L"*99#"));
    ASSERT_EQ(m_helper.Dial(m_window.Handle(), nullptr), 0u);
    ASSERT_TRUE(m_window.WaitForState(RASCS_ConnectDevice, kConnectTimeoutMs));
    wchar_t address[16] = L"stale";
    EXPECT_FALSE(m_helper.GetStatistics(nullptr, nullptr, nullptr, nullptr, address, 16));
    EXPECT_STREQ(address, L"");
    EXPECT_TRUE(m_log.HasLine(kCategory, "GetStatistics: RasGetProjectionInfo failed (730)"));
    EXPECT_FALSE(m_helper.IsConnected(nullptr));
    EXPECT_EQ(m_helper.HangUp(), 0u);
}

TEST_F(RasHelperTest, ALineThatDropsReportsItsError)
{
    Connect();
    m_rig.DropConnection(ERROR_PORT_DISCONNECTED);
    DWORD error = 0;
    EXPECT_FALSE(m_helper.IsConnected(&error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PORT_DISCONNECTED));
    EXPECT_EQ(m_helper.HangUp(), 0u);
}

TEST_F(RasHelperTest, SetHandleAdoptsAConnectionDialledElsewhere)
{
    Connect();
    CRasHelper adopter;
    EXPECT_TRUE(adopter.SetHandle(m_helper.GetHandle()));
    EXPECT_TRUE(adopter.IsConnected(nullptr));
    EXPECT_EQ(adopter.HangUp(), 0u);
    EXPECT_EQ(m_rig.Status().dwConnections, 0u);
}

TEST_F(RasHelperTest, NoCredentialReachesTheLog)
{
    Connect();
    WAN_RASENTRY read = {};
    read.dwSize = sizeof(read);
    RASCREDENTIALSW credentials = {};
    credentials.dwSize = sizeof(credentials);
    ASSERT_EQ(m_helper.GetEntry(kPhoneBook, kEntryName, &read, &credentials), 0u);
    m_rig.FailNextCall("RasSetCredentialsW", ERROR_ACCESS_DENIED);
    WAN_RASENTRY entry = MakeEntry(L"*99#");
    UINT messageId = 0;
    m_helper.SetEntry(kPhoneBook, kEntryName, &entry, &credentials, &messageId);
    m_helper.HangUp();

    ASSERT_FALSE(m_log.GetLines().empty());
    EXPECT_FALSE(m_log.Contains("s3cr3t-Pa55"));
    EXPECT_FALSE(m_log.Contains("velnor-user"));
}

} // namespace
