// The dial-up side that every driver shares, against the stand-in RasApi32.dll: the profile becomes a
// phone-book entry and comes back, the running connection's address, adapter and counters, and the
// small translations (dial strings, addresses, security bits).
#include "../test_device.h"
#include "ras_rig.h"
#include "support/sondrel/log_capture.h"

#include <iphlpapi.h>
#include <raserror.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Must name the same file as the narrow path in MakeProfile, since the entries are written through
// the profile and read back through this path.
constexpr wchar_t kPhoneBook[] = L"C:\\velnor\\dialup.pbk";
// The default entry name. StoredEntry and the credential checks repeat it as a wide literal, so
// the texts have to change together.
constexpr char kProfileUIText[] = "Velnor GPRS";
constexpr char kDeviceName[] = "Velnor HSPA Modem";
constexpr char kPassword[] = "pr0file-Secret";
constexpr char kCategory[] = "GSM DEVICE";
constexpr DWORD kConnectTimeoutMs = 5000;
constexpr int kEventDisconnected = 33;

// The using declarations make inherited members public, so that the tests can read the connection
// state directly and drive the RAS helper without the drivers' connect code.
class RasDevice : public TestDevice
{
public:
    using GprsDevice::GetAdapterDescriptionValue;
    using GprsDevice::GetAdapterNameValue;
    using GprsDevice::m_bInRasConnect;
    using GprsDevice::m_dwBps;
    using GprsDevice::m_dwBytesReceived;
    using GprsDevice::m_dwBytesReceivedBase;
    using GprsDevice::m_dwBytesSent;
    using GprsDevice::m_dwBytesSentBase;
    using GprsDevice::m_dwGatewayAddress;
    using GprsDevice::m_dwIpAddress;
    using GprsDevice::m_dwSupportedDataCompression;
    using GprsDevice::m_dwSupportedHeaderCompression;
    using GprsDevice::m_dwSupportedPdpTypes;
    using GprsDevice::m_dwSupportedSecurity;
    using GprsDevice::m_pActiveProfile;
    using GprsDevice::m_RasHelper;
    using GprsDevice::SetDeviceNameValue;
    using TestDevice::TestDevice;
};

// The feature field takes a pointer to non-const characters. The cast is valid as long as nobody
// writes through it, because the text is a constant.
DEVICE_FEATURE_STRUCT FeaturesWithProfileText()
{
    DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    features.GprsProfileUIText = const_cast<char*>(kProfileUIText);
    return features;
}

// The entry name is left empty, which makes the device use its default name, and m_bRasEntryValid
// is not set, so the entry is built from the separate address and compression members. m_bValid is
// required: SetRasEntry refuses a profile without it.
CUsrConnProfile MakeProfile()
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_strPhonebook = "C:\\velnor\\dialup.pbk";
    profile.m_strDialNumber = "*99***1#";
    profile.m_strUserName = "velnor";
    profile.m_strPassword = kPassword;
    profile.m_strIpAddress = "10.1.1.9";
    profile.m_strDns1 = "10.2.0.1";
    profile.m_strDns2 = "10.2.0.2";
    profile.m_dwHeaderCompression = 1;
    return profile;
}

// The first IPv4 address that an adapter of this machine has, or 0.
DWORD FirstAdapterAddress()
{
    // The first call passes no buffer and serves to learn the size needed. A size still at 0 means
    // that there is no adapter list to fetch.
    ULONG size = 0;
    ::GetAdaptersInfo(nullptr, &size);
    if (!size)
        return 0;
    std::vector<BYTE> buffer(size);
    if (::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size) != NO_ERROR)
        return 0;
    for (const IP_ADAPTER_INFO* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); adapter;
         adapter = adapter->Next)
        if (const DWORD address = GprsDevice::iConvertIp(adapter->IpAddressList.IpAddress.String))
            return address;
    return 0;
}

std::wstring AddressText(DWORD address)
{
    return std::to_wstring(address >> 24) + L"." + std::to_wstring((address >> 16) & 0xFF) + L"." +
           std::to_wstring((address >> 8) & 0xFF) + L"." + std::to_wstring(address & 0xFF);
}

// Members are built in the order of their declaration and destroyed in reverse. The rig therefore
// exists before the device and outlives it, and m_features is filled before m_device receives its
// address.
class GprsDeviceConnectionTest : public ::testing::Test
{
protected:
    GprsDeviceConnectionTest() : m_device(&m_features) { m_device.SetDeviceNameValue(kDeviceName); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed read
    // shows up as a test failure, and the caller goes on with whatever the block holds.
    WAN_RASENTRY StoredEntry(const wchar_t* name = L"Velnor GPRS")
    {
        std::vector<BYTE> block;
        EXPECT_EQ(m_rig.ReadEntry(kPhoneBook, name, block), 0u);
        WAN_RASENTRY entry = {};
        // The block may be shorter or longer than the structure. Copying the smaller of the two
        // sizes stays within both, and members that were not covered keep their zeros.
        std::memcpy(&entry, block.data(), std::min(block.size(), sizeof(entry)));
        return entry;
    }

    // Writes the profile's entry and dials it, as the drivers' connect code does.
    void Connect()
    {
        // The order matters: the entry has to be in the phone book before the helper can dial it.
        // An ASSERT that fails in here leaves Connect but not the test that called it.
        ASSERT_TRUE(m_device.SetUsrConnProfile(&m_profile));
        ASSERT_EQ(m_device.m_RasHelper.Dial(m_window.Handle(), nullptr), 0u);
        // Dialling goes on after Dial has returned and reports its progress to the window, so the
        // connected state has to be waited for.
        ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, kConnectTimeoutMs));
        // Set by hand because the test dials through the helper itself. The connection queries
        // need to see a dial-up connection in progress.
        m_device.m_bInRasConnect = 1;
    }

    rig::CRasRig m_rig;
    rig::CRasDialWindow m_window;
    CLogCapture m_log;
    DEVICE_FEATURE_STRUCT m_features = FeaturesWithProfileText();
    RasDevice m_device;
    CUsrConnProfile m_profile = MakeProfile();
};

// The type is compared as a whole value and not bit by bit: 1536 is 512 + 1024, yet it gets the
// general "#777" and neither of the two special numbers. 0 falls back to the same number.
TEST(GprsDeviceTranslationsTest, DialNumbersOfTheServiceTypes)
{
    const std::pair<DWORD, const char*> cases[] = {
        {512, "#767"}, {1024, "#19788"}, {1, "#777"}, {2, "#777"}, {1536, "#777"}, {0, "#777"},
    };
    TestDevice device;
    for (const auto& [serviceType, number] : cases)
        EXPECT_STREQ(device.GetDialNum(static_cast<CUsrConnProfile::SERVICE_TYPE>(serviceType)).GetString(),
                     number)
            << serviceType;
}

TEST(GprsDeviceTranslationsTest, DottedAddressesAsOneValue)
{
    const std::pair<const char*, DWORD> cases[] = {
        {"10.0.0.1", 0x0A000001},
        {"192.168.100.254", 0xC0A864FE},
        {"255.255.255.255", 0xFFFFFFFF},
        {"10.0.1", 0},
        {"10", 0},
        {"", 0},
        {"1.2.3.4.5", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(GprsDevice::iConvertIp(text), value) << text;
}

TEST(GprsDeviceTranslationsTest, AddressesForTheRasEntry)
{
    // A single number is accepted with a base prefix, so "0x0A000001" works where the same value
    // in decimal, "167772161", is refused. A text that cannot be converted clears the address,
    // whereas an empty one leaves it alone.
    struct CASE
    {
        const char* pszText;
        bool bResult;
        WAN_RASIPADDR address;
    };
    const CASE cases[] = {
        {"10.0.0.1", true, {10, 0, 0, 1}},
        {"0x0A000001", true, {10, 0, 0, 1}},
        {"10.0.1", false, {0, 0, 0, 0}},
        {"167772161", false, {0, 0, 0, 0}}, // one part without a base prefix
        {"", false, {9, 9, 9, 9}},          // nothing to read leaves the address alone
    };
    TestDevice device;
    for (const CASE& c : cases)
    {
        CString text(c.pszText);
        WAN_RASIPADDR address = {9, 9, 9, 9};
        EXPECT_EQ(device.ConvertIpToRas(text, &address), c.bResult) << c.pszText;
        EXPECT_EQ(std::memcmp(&address, &c.address, sizeof(address)), 0) << c.pszText;
    }
    CString text("10.0.0.1");
    EXPECT_FALSE(device.ConvertIpToRas(text, nullptr));
}

TEST(GprsDeviceTranslationsTest, SecurityBitsAndRasOptionsMapBitByBit)
{
    const std::pair<DWORD, DWORD> rows[] = {
        {CUsrConnProfile::SECURITY_PAP, RASEO_RequirePAP},
        {CUsrConnProfile::SECURITY_SPAP, RASEO_RequireSPAP},
        {CUsrConnProfile::SECURITY_CHAP, RASEO_RequireCHAP},
        {CUsrConnProfile::SECURITY_MSCHAP, RASEO_RequireMsCHAP},
        {CUsrConnProfile::SECURITY_MSCHAP2, RASEO_RequireMsCHAP2},
    };
    // Collects the RAS options of the five rows, so that the combined value checked after the loop
    // comes from the same table.
    DWORD allOptions = 0;
    for (const auto& [bit, option] : rows)
    {
        EXPECT_EQ(GprsDevice::TranslateFromWanSecurity(bit), option);
        EXPECT_EQ(GprsDevice::TranslateFromRasSecurity(option), bit);
        allOptions |= option;
    }
    EXPECT_EQ(GprsDevice::TranslateFromWanSecurity(CUsrConnProfile::SECURITY_ALL), allOptions);
    // Two options that stand for none of the five protocols are mixed in and must drop out instead
    // of setting a security bit.
    EXPECT_EQ(GprsDevice::TranslateFromRasSecurity(allOptions | RASEO_ModemLights | RASEO_RequireEncryptedPw),
              static_cast<DWORD>(CUsrConnProfile::SECURITY_ALL));
}

TEST_F(GprsDeviceConnectionTest, AProfileBecomesAPhoneBookEntryUnderTheDefaultName)
{
    // Has to precede SetUsrConnProfile, because the window size goes into the entry when it is
    // written. The profile brings none of its own here.
    m_device.SetTcpWindowSizeValue(32768);
    ASSERT_TRUE(m_device.SetUsrConnProfile(&m_profile));
    // The device keeps the pointer and not a copy, so the caller's profile must live as long as it
    // is the active one.
    EXPECT_EQ(m_device.m_pActiveProfile, &m_profile);
    // Windows gives the same number for the same message name within a session, so registering the
    // name again is a way to learn what the device should have stored.
    EXPECT_EQ(GprsDevice::m_nRasMsgID, ::RegisterWindowMessageA("RasDialEvent"));

    const WAN_RASENTRY entry = StoredEntry();
    EXPECT_TRUE(entry.dwfOptions & RASEO_SpecificIpAddr);
    EXPECT_TRUE(entry.dwfOptions & RASEO_SpecificNameServers);
    EXPECT_TRUE(entry.dwfOptions & RASEO_IpHeaderCompression);
    EXPECT_TRUE(entry.dwfOptions & RASEO_RemoteDefaultGateway);
    // The phone book's defaults that would show RAS dialogs or dial with area codes are switched off.
    EXPECT_EQ(entry.dwfOptions & (RASEO_ModemLights | RASEO_PreviewUserPw | RASEO_ShowDialingProgress |
                                  RASEO_UseCountryAndAreaCodes | RASEO_PromoteAlternates),
              0u);
    EXPECT_TRUE(entry.dwfOptions2 & RASEO2_DontUseRasCredentials);
    EXPECT_EQ(entry.dwIdleDisconnectSeconds, 0xFFFFFFFFu);
    // The profile sets no WINS server, so that address must come out as zeros and not as something
    // left over in the entry.
    const WAN_RASENTRY::IpAddress ip = {10, 1, 1, 9}, dns = {10, 2, 0, 1}, dnsAlt = {10, 2, 0, 2}, none = {};
    EXPECT_EQ(std::memcmp(&entry.ipaddr, &ip, 4), 0);
    EXPECT_EQ(std::memcmp(&entry.ipaddrDns, &dns, 4), 0);
    EXPECT_EQ(std::memcmp(&entry.ipaddrDnsAlt, &dnsAlt, 4), 0);
    EXPECT_EQ(std::memcmp(&entry.ipaddrWins, &none, 4), 0);
    EXPECT_STREQ(entry.szLocalPhoneNumber, L"*99***1#");
    EXPECT_STREQ(entry.szDeviceType, L"modem");
    EXPECT_STREQ(entry.szDeviceName, L"Velnor HSPA Modem");
    EXPECT_EQ(entry.dwfNetProtocols, static_cast<DWORD>(RASNP_Ip));
    EXPECT_EQ(entry.dwFramingProtocol, static_cast<DWORD>(RASFP_Ppp));
    EXPECT_EQ(entry.dwType, static_cast<DWORD>(RASET_Phone));
    EXPECT_EQ(entry.dwCountryID, 0u);
    EXPECT_EQ(entry.dwRedialCount, 0u);
    EXPECT_EQ(entry.dwTcpWindowSize, 32768u);

    // RAS keeps the user name and password apart from the entry, so they are read back with a call
    // of their own.
    RASCREDENTIALSW credentials;
    ASSERT_EQ(m_rig.ReadCredentials(kPhoneBook, L"Velnor GPRS", credentials), 0u);
    EXPECT_STREQ(credentials.szUserName, L"velnor");
    EXPECT_STREQ(credentials.szPassword, L"pr0file-Secret");
}

// With m_bRasEntryValid set, the separate address and compression members of the profile no longer
// shape the entry. MakeProfile still fills them, yet the options expected below contain neither a
// fixed IP address nor header compression.
TEST_F(GprsDeviceConnectionTest, AProfileWithItsOwnEntryKeepsItsChoicesUnderTheDeviceOverrides)
{
    m_profile.m_strEntryName = "Office";
    m_profile.m_bRasEntryValid = true;
    WAN_RASENTRY& given = m_profile.m_RasEntry;
    // The size has to match the structure; SetRasEntry turns the entry down otherwise, as
    // AProfileThatCannotBeWrittenSaysWhy shows with a size of 12.
    given.dwSize = sizeof(given);
    given.dwfOptions = RASEO_RequireCHAP | RASEO_ModemLights | RASEO_SwCompression;
    given.dwfOptions2 = RASEO2_ReconnectIfDropped;
    given.ipaddrWins = {10, 9, 8, 7};
    given.dwIdleDisconnectSeconds = 600;
    given.dwTcpWindowSize = 65535;
    ::wcscpy(given.szDnsSuffix, L"office.example");
    ::wcscpy(given.szAreaCode, L"030"); // not taken: the entry starts from the phone book's defaults
    ASSERT_TRUE(m_device.SetUsrConnProfile(&m_profile));

    const WAN_RASENTRY entry = StoredEntry(L"Office");
    // An exact comparison and not a test of single bits: of the three options given,
    // RASEO_ModemLights must be gone, and nothing may have been added.
    EXPECT_EQ(entry.dwfOptions, static_cast<DWORD>(RASEO_RequireCHAP | RASEO_SwCompression));
    // RASEO2_ReconnectIfDropped is taken out, and RASEO2_DontUseRasCredentials, which an entry
    // built from the separate members gets, is not put in.
    EXPECT_EQ(entry.dwfOptions2, 0u);
    EXPECT_EQ(entry.ipaddrWins.a, 10);
    EXPECT_EQ(entry.dwIdleDisconnectSeconds, 600u);
    // The profile's own window size is used here; no window size was set on the device.
    EXPECT_EQ(entry.dwTcpWindowSize, 65535u);
    EXPECT_STREQ(entry.szDnsSuffix, L"office.example");
    EXPECT_STREQ(entry.szAreaCode, L"");
    EXPECT_STREQ(entry.szDeviceName, L"Velnor HSPA Modem");
    EXPECT_STREQ(entry.szLocalPhoneNumber, L"*99***1#");
}

TEST_F(GprsDeviceConnectionTest, AProfileThatCannotBeWrittenSaysWhy)
{
    struct CASE
    {
        // Prepares the failure of a row, either by spoiling the profile or by making the next call
        // of one RAS function fail.
        void (*arrange)(CUsrConnProfile& profile, rig::CRasRig& rig);
        bool bNullProfile;
        WAN_RESULT_ENUM eResult;
        const char* pszLog;
    };
    const CASE cases[] = {
        {[](CUsrConnProfile&, rig::CRasRig&) {}, true, WAN_RESULT_INVALID_PARAMETER,
         "GprsDevice::SetRasEntry No active profile set."},
        {[](CUsrConnProfile& p, rig::CRasRig&) { p.m_bValid = false; }, false, WAN_RESULT_INVALID_VERSION,
         "GprsDevice::SetRasEntry Active profile is not valid."},
        {[](CUsrConnProfile& p, rig::CRasRig&) { p.m_dwConnType = 1; }, false, WAN_RESULT_INVALID_VERSION,
         "Invalid connection type (0x0001)."},
        {[](CUsrConnProfile& p, rig::CRasRig&)
         {
             // Without this flag the size in m_RasEntry would not be looked at, and the row would
             // not reach the error it is after.
             p.m_bRasEntryValid = true;
             p.m_RasEntry.dwSize = 12;
         },
         false, WAN_RESULT_INVALID_VERSION, "Invalid RAS entry size (12 != 5616)."},
        {[](CUsrConnProfile&, rig::CRasRig& r)
         { r.FailNextCall("RasGetEntryPropertiesW", ERROR_CANNOT_LOAD_PHONEBOOK); },
         false, WAN_RESULT_FAILED, "SetRasEntry getentry failed 622"},
        {[](CUsrConnProfile&, rig::CRasRig& r)
         { r.FailNextCall("RasSetEntryPropertiesW", ERROR_CANNOT_WRITE_PHONEBOOK); },
         false, WAN_RESULT_FAILED, "SetRasEntry SetEntry failed 624"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.pszLog);
        // Each row starts from a valid profile, so that a member spoiled by one row cannot cause
        // the error of the next.
        CUsrConnProfile profile = MakeProfile();
        c.arrange(profile, m_rig);
        // SetRasEntry is called directly because it gives the reason as a result code, while
        // SetUsrConnProfile reduces it to true or false.
        EXPECT_EQ(m_device.SetRasEntry(c.bNullProfile ? nullptr : &profile), c.eResult);
        EXPECT_TRUE(m_log.HasLine(kCategory, c.pszLog));
    }
    EXPECT_FALSE(m_device.SetUsrConnProfile(nullptr));
}

TEST_F(GprsDeviceConnectionTest, WithoutAnActiveProfileTheProfileComesFromTheDefaultEntry)
{
    // What the card supports is known to the device and not to the phone book. These four values
    // must turn up in the profile next to the data read from the entry.
    m_device.m_dwSupportedDataCompression = 1;
    m_device.m_dwSupportedHeaderCompression = 3;
    m_device.m_dwSupportedPdpTypes = WAN_PROFILE_PDP_IP | WAN_PROFILE_PDP_PPP;
    m_device.m_dwSupportedSecurity = CUsrConnProfile::SECURITY_PAP;
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_strPhonebook = "C:\\velnor\\dialup.pbk";
    // Shows that the profile is reset before it is filled: the access point name has to vanish,
    // while the phone book path, which says where to read, has to survive.
    profile.m_strApn = "dropped";
    ASSERT_TRUE(m_device.GetUSrConnProfile(7, profile));

    EXPECT_TRUE(profile.m_bValid);
    EXPECT_STREQ(profile.m_strPhonebook.GetString(), "C:\\velnor\\dialup.pbk");
    EXPECT_STREQ(profile.m_strApn.GetString(), "");
    EXPECT_STREQ(profile.m_strEntryName.GetString(), kProfileUIText);
    EXPECT_EQ(profile.m_dwProps, 6u);
    EXPECT_EQ(profile.m_dwConnType, 2u);
    EXPECT_TRUE(profile.m_bRasEntryValid);
    EXPECT_EQ(profile.m_RasEntry.dwSize, sizeof(WAN_RASENTRY));
    EXPECT_EQ(profile.m_dwServiceType, static_cast<DWORD>(CUsrConnProfile::SERVICE_TYPE_PACKET));
    // The index of 7 passed in is not taken over, so the resulting profile is not tied to a
    // numbered one.
    EXPECT_EQ(profile.m_nProfile, -1);
    // The stand-in's defaults compress IP headers and require no protocol.
    EXPECT_EQ(profile.m_dwHeaderCompression, static_cast<DWORD>(RASEO_IpHeaderCompression));
    EXPECT_EQ(profile.m_dwSecurity, 0u);
    EXPECT_EQ(profile.m_RasEntry.dwIdleDisconnectSeconds, 0xFFFFFFFFu) << "the device's defaults";
    EXPECT_EQ(profile.m_RasEntry.dwfOptions & RASEO_ModemLights, 0u) << "and its overrides";
    EXPECT_STREQ(profile.m_RasEntry.szDeviceName, L"Velnor HSPA Modem");
    EXPECT_EQ(profile.m_dwSupportedDataCompression, 1u);
    EXPECT_EQ(profile.m_dwSupportedHeaderCompression, 3u);
    EXPECT_EQ(profile.m_dwSupportedPdpTypes, static_cast<DWORD>(WAN_PROFILE_PDP_IP | WAN_PROFILE_PDP_PPP));
    EXPECT_EQ(profile.m_dwSupportedSecurity, static_cast<DWORD>(CUsrConnProfile::SECURITY_PAP));

    // Fails one call of the read. The profile is valid from the successful read above, so the
    // cleared flag below shows that a failure does not leave the old contents standing.
    m_rig.FailNextCall("RasGetEntryPropertiesW", ERROR_CANNOT_OPEN_PHONEBOOK);
    EXPECT_FALSE(m_device.GetUSrConnProfile(0, profile));
    EXPECT_FALSE(profile.m_bValid) << "a failed read leaves a default profile";
    EXPECT_TRUE(m_log.HasLine(kCategory, "GprsDevice::GetRasEntry GetEntry failed 621"));
}

TEST_F(GprsDeviceConnectionTest, TheActiveProfileComesBackWithWhatThePhoneBookHoldsNow)
{
    // The profile claims an entry of its own that is blank apart from its size, so the caller's
    // copy has nothing but zeros and empty texts to offer.
    m_profile.m_bRasEntryValid = true;
    m_profile.m_RasEntry.dwSize = sizeof(WAN_RASENTRY);
    ASSERT_TRUE(m_device.SetUsrConnProfile(&m_profile));
    // Someone edits the entry in the phone book afterwards.
    std::vector<BYTE> block;
    // Reads the stored block, changes the phone number in place and writes it back under the same
    // name, without the device taking part.
    ASSERT_EQ(m_rig.ReadEntry(kPhoneBook, L"Velnor GPRS", block), 0u);
    ::wcscpy(reinterpret_cast<RASENTRYW*>(block.data())->szLocalPhoneNumber, L"*99***4#");
    ASSERT_EQ(m_rig.WriteEntry(kPhoneBook, L"Velnor GPRS", block), 0u);

    CUsrConnProfile profile;
    ASSERT_TRUE(m_device.GetUSrConnProfile(0, profile));
    EXPECT_STREQ(profile.m_strEntryName.GetString(), kProfileUIText);
    EXPECT_EQ(profile.m_dwProps, 6u);
    // The phone book entry has no password in it, so this text can come only from the active
    // profile.
    EXPECT_STREQ(profile.m_strPassword.GetString(), kPassword) << "a copy of the active profile";
    // The overrides empty the number again, as they do before every write.
    EXPECT_STREQ(profile.m_RasEntry.szLocalPhoneNumber, L"");
    EXPECT_EQ(profile.m_dwSupportedSecurity, static_cast<DWORD>(CUsrConnProfile::SECURITY_ALL));
}

TEST_F(GprsDeviceConnectionTest, DeleteRasEntryRemovesTheProfilesEntry)
{
    ASSERT_TRUE(m_device.SetUsrConnProfile(&m_profile));
    EXPECT_EQ(m_device.DeleteRasEntry(&m_profile), WAN_RESULT_OK);
    // The first call has removed the entry, so deleting it again finds nothing and reports a
    // failure, just as a null profile does.
    EXPECT_EQ(m_device.DeleteRasEntry(&m_profile), WAN_RESULT_FAILED);
    EXPECT_EQ(m_device.DeleteRasEntry(nullptr), WAN_RESULT_FAILED);
}

TEST_F(GprsDeviceConnectionTest, WithoutAProfileTextTheDefaultNameIsEmpty)
{
    // A device with the default features, in contrast to the fixture's device, whose features
    // carry a profile text.
    TestDevice device;
    EXPECT_STREQ(device.GetDefaultDunName().GetString(), "");
    EXPECT_STREQ(m_device.GetDefaultDunName().GetString(), kProfileUIText);
}

TEST_F(GprsDeviceConnectionTest, TheConnectionIsFoundWithItsAddressAndItsCountersAreCountedFromThere)
{
    // No adapter of this machine has this address, so the adapter stays unknown.
    m_rig.SetIpAddress(L"10.250.0.7");
    // The counters start at values other than zero so that the base taken at connection time can
    // be seen: a count that ignored the base would include the 1000 and the 5000.
    m_rig.SetStatistics(1000, 5000, 115200);
    EXPECT_FALSE(m_device.GetConnectionStatus(true)) << "not dialling";
    Connect();
    // Still false although the connection is up, since no adapter could be matched. The address
    // and the counter bases have nevertheless been recorded, so callers must not read false as
    // nothing having been stored.
    EXPECT_FALSE(m_device.GetConnectionStatus(true));
    EXPECT_EQ(m_device.m_dwIpAddress, 0x0AFA0007u);
    EXPECT_EQ(m_device.m_dwBytesSentBase, 1000u);
    EXPECT_EQ(m_device.m_dwBytesReceivedBase, 5000u);
    EXPECT_STREQ(m_device.GetAdapterNameValue().GetString(), "");

    m_rig.SetStatistics(1500, 9000, 230400);
    m_device.GetConnectionStatistics();
    // Counts are differences from the bases, 1500 - 1000 and 9000 - 5000, whereas the speed is
    // taken over as RAS reports it.
    EXPECT_EQ(m_device.m_dwBytesSent, 500u);
    EXPECT_EQ(m_device.m_dwBytesReceived, 4000u);
    EXPECT_EQ(m_device.m_dwBps, 230400u);

    // RAS cleared its counter of sent bytes: the count never goes below zero, it stays.
    m_rig.SetStatistics(200, 9500, 230400);
    m_device.GetConnectionStatistics();
    // 200 is below the base of 1000; an unsigned subtraction would wrap round to a huge count, so
    // the last value of 500 stays. The received side is judged on its own and moves on to 9500 -
    // 5000 = 4500.
    EXPECT_EQ(m_device.m_dwBytesSent, 500u);
    EXPECT_EQ(m_device.m_dwBytesReceived, 4500u);

    ASSERT_EQ(m_device.m_RasHelper.HangUp(), 0u);
    // With the line hung up there are no statistics to ask for, and all three values return to
    // zero and do not keep the last counts.
    m_device.GetConnectionStatistics();
    EXPECT_EQ(m_device.m_dwBytesSent, 0u);
    EXPECT_EQ(m_device.m_dwBytesReceived, 0u);
    EXPECT_EQ(m_device.m_dwBps, 0u);
}

TEST_F(GprsDeviceConnectionTest, AConnectionOnAnAdapterNamesTheAdapter)
{
    const DWORD address = FirstAdapterAddress();
    // The result depends on the machine that runs the test, so a machine without a usable address
    // skips it instead of failing.
    if (!address)
        GTEST_SKIP() << "this machine has no adapter with an IPv4 address";
    // The rig reports an address that a real adapter has, which is what lets the device match the
    // connection to an adapter by its address.
    m_rig.SetIpAddress(AddressText(address).c_str());
    Connect();
    // The counterpart of the test above, where the same query gives false: the answer turns true
    // once an adapter with the connection's address is found.
    EXPECT_TRUE(m_device.GetConnectionStatus(false));
    EXPECT_EQ(m_device.m_dwIpAddress, address);
    EXPECT_STRNE(m_device.GetAdapterNameValue().GetString(), "");
    const std::string found = "GprsDevice: Found adapter " +
                              std::string(m_device.GetAdapterNameValue().GetString()) + ", " +
                              m_device.GetAdapterDescriptionValue().GetString();
    EXPECT_TRUE(m_log.HasLine(kCategory, found.c_str()));
    EXPECT_TRUE(m_device.GetGatewayIpAddress());
}

TEST_F(GprsDeviceConnectionTest, ALostConnectionIsReportedAsADisconnection)
{
    RecordingSink sink;
    // The notification target is a static pointer to an object on this test's stack, which is why
    // the last line of the test clears it.
    GprsDevice::m_pDeviceNotify = &sink;
    m_rig.SetIpAddress(L"10.250.0.7");
    Connect();
    // The return value does not tell a live connection from a lost one; it is true in all four
    // calls of this test. A loss is seen through the event sent to the sink.
    EXPECT_TRUE(m_device.GetIpAddress());
    EXPECT_EQ(m_device.m_dwIpAddress, 0x0AFA0007u);
    EXPECT_TRUE(sink.events.empty());

    // The address goes while the line stays: the connection is lost all the same.
    m_rig.SetIpAddress(L"");
    EXPECT_TRUE(m_device.GetIpAddress());
    EXPECT_TRUE(m_log.HasLine(kCategory, "GetIpAddress: Lost connection - No IP address"));
    // ASSERT and not EXPECT, because the next lines index into the list and would read past its
    // end if no event had arrived.
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].dwId, static_cast<DWORD>(kEventDisconnected));
    EXPECT_EQ(sink.events[0].pair.dwFirst, RAS_STATE_DISCONNECTED);
    // The line itself is still up, so there is no RAS error to pass on and the second value is 0.
    EXPECT_EQ(sink.events[0].pair.dwSecond, 0u);

    // The line drops with a RAS error, which goes with the report.
    m_rig.DropConnection(ERROR_PORT_DISCONNECTED);
    EXPECT_TRUE(m_device.GetIpAddress());
    EXPECT_TRUE(m_log.HasLine(kCategory, "GPRS: GetIpAddress: isConnectionCurrent() FAILED"));
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[1].pair.dwSecond, static_cast<DWORD>(ERROR_PORT_DISCONNECTED));

    // Gone without a RAS error of its own (the handle is no more): the user's disconnection.
    ASSERT_EQ(m_device.m_RasHelper.HangUp(), 0u);
    EXPECT_TRUE(m_device.GetIpAddress());
    // Three calls after the loss have given three events: the device reports a disconnection again
    // on each query that finds the connection gone.
    ASSERT_EQ(sink.events.size(), 3u);
    EXPECT_EQ(sink.events[2].pair.dwSecond, static_cast<DWORD>(ERROR_USER_DISCONNECTION));
    // Without this, a device in a later test would notify an object that no longer exists.
    GprsDevice::m_pDeviceNotify = nullptr;
}

TEST_F(GprsDeviceConnectionTest, AnAdapterThatIsNotThereGivesNoAddress)
{
    // Tells whether this machine has adapters at all, which decides which of the two log lines is
    // expected below.
    ULONG size = 0;
    ::GetAdaptersInfo(nullptr, &size);
    EXPECT_FALSE(m_device.GetIpAddressNdis("Velnor No Such Adapter"));
    // A machine without adapters has no list to look through at all.
    EXPECT_TRUE(m_log.HasLine("CDMA DEVICE", size ? "GprsDevice::GetIpAddress couldn't find adapter"
                                                  : "GprsDevice::GetIpAddress \"new\" failed!!!!"));
}

// Covers three paths on which the password is at hand: writing the entry, reading the profile back
// with its copy of the password, and a failed write of the credentials.
TEST_F(GprsDeviceConnectionTest, TheProfilesPasswordNeverReachesTheLog)
{
    ASSERT_TRUE(m_device.SetUsrConnProfile(&m_profile));
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device.GetUSrConnProfile(0, profile));
    // Makes the call that carries the password fail, since an error message that prints its
    // arguments would be the likeliest place for it to appear.
    m_rig.FailNextCall("RasSetCredentialsW", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(m_device.SetUsrConnProfile(&m_profile));
    // An empty log would pass the next check without proving anything, so something must have been
    // logged first.
    ASSERT_FALSE(m_log.GetLines().empty());
    EXPECT_FALSE(m_log.Contains(kPassword));
}

} // namespace
