// The dial-up side of a data connection that every driver shares: the user's profile as a RAS phone-book
// entry with credentials and back, the adapter and addresses of the running connection, its byte
// counters, the CDMA dial strings and the profile's security bits as RAS options. A device that cannot
// dial answers Connect, Disconnect and the dial-status slots with "not supported".
#include "device/gprs_device.h"

#include "support/pellum/ip_manager.h"
#include "support/pellum/reg_entry.h"
#include "support/sondrel/diagnostic.h"

#include <windows.h>

#include <iphlpapi.h>
#include <ras.h>
#include <raserror.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

bool GprsDevice::Connect(HWND)
{
    return false;
}

bool GprsDevice::Disconnect(HWND, bool)
{
    return false;
}

bool GprsDevice::QueryConnectionStatus(bool)
{
    return false;
}

bool GprsDevice::IsSmsOkDuringRasConn()
{
    return false;
}

bool GprsDevice::DialStatus(UINT, long)
{
    return false;
}

long GprsDevice::DriverWindowProc(UINT, UINT, long)
{
    return 0;
}

namespace
{

constexpr char kLogCategory[] = "GSM DEVICE";
// The network-adapter lookup of the CDMA cards logs where their drivers log.
constexpr char kNdisLogCategory[] = "CDMA DEVICE";

// The connection manager's action ids that travel with a RAS state and error.
constexpr int kEventDisconnected = 33;

// CUsrConnProfile::m_dwConnType values that a RAS entry serves.
constexpr DWORD kConnTypeDefault = 0;
constexpr DWORD kConnTypeDialUp = 2;
// What a profile filled from the RAS entry says of itself (m_dwProps, m_dwConnType).
constexpr DWORD kFilledProfileProps = 6;
constexpr DWORD kFilledProfileConnType = kConnTypeDialUp;

// A text address has this many dotted parts.
constexpr int kAddressParts = 4;
// Room for "255.255.255.255" and its terminator.
constexpr int kAddressChars = 16;
// The adapter list is read first into room for one record, and once more when that is too small.
constexpr ULONG kAdapterRecordSize = sizeof(IP_ADAPTER_INFO);
#if !defined(_WIN64)
static_assert(kAdapterRecordSize == 640);
#endif

constexpr DWORD kNeverDisconnectWhenIdle = 0xFFFFFFFF;
// The line drops are the caller's, never the user's, when RAS reports no error of its own.
constexpr DWORD kFirstRasError = RASBASE;

static_assert(sizeof(WAN_RASIPADDR) == sizeof(WAN_RASENTRY::IpAddress), "one address layout");

// The profile's security bits and the RAS entry options they stand for.
struct SECURITY_OPTION
{
    DWORD dwProfileBit;
    DWORD dwRasOption;
};
constexpr SECURITY_OPTION kSecurityOptions[] = {
    {CUsrConnProfile::SECURITY_PAP, RASEO_RequirePAP},
    {CUsrConnProfile::SECURITY_SPAP, RASEO_RequireSPAP},
    {CUsrConnProfile::SECURITY_CHAP, RASEO_RequireCHAP},
    {CUsrConnProfile::SECURITY_MSCHAP, RASEO_RequireMsCHAP},
    {CUsrConnProfile::SECURITY_MSCHAP2, RASEO_RequireMsCHAP2},
};

// The CDMA dial string of a service type; every other type dials the first row's default.
struct DIAL_NUMBER
{
    DWORD dwServiceType;
    const char* pszNumber;
};
constexpr DIAL_NUMBER kDialNumbers[] = {
    {CUsrConnProfile::SERVICE_TYPE_CDMA_767, "#767"},
    {CUsrConnProfile::SERVICE_TYPE_CDMA_19788, "#19788"},
};
constexpr char kDefaultDialNumber[] = "#777";

// Options that a profile never turns on: they would have RAS show dialogs or work without us.
constexpr DWORD kDefaultOptionsCleared =
    RASEO_NetworkLogon | RASEO_SecureLocalFiles | RASEO_Custom | RASEO_CustomScript;
constexpr DWORD kDefaultOptionsSet = RASEO_RemoteDefaultGateway;
constexpr DWORD kDefaultOptions2Set = RASEO2_DontUseRasCredentials;
// Options that would show the user RAS's own dialogs or dial what the card cannot.
constexpr DWORD kOverriddenOptionsCleared =
    RASEO_UseCountryAndAreaCodes | RASEO_TerminalBeforeDial | RASEO_TerminalAfterDial | RASEO_ModemLights |
    RASEO_PromoteAlternates | RASEO_PreviewPhoneNumber | RASEO_SharedPhoneNumbers | RASEO_PreviewUserPw |
    RASEO_PreviewDomain | RASEO_ShowDialingProgress;
constexpr DWORD kOverriddenOptions2Cleared = RASEO2_UseGlobalDeviceSettings | RASEO2_ReconnectIfDropped;

template <size_t N> void CopyText(WCHAR (&target)[N], const CStringW& text, size_t maxChars)
{
    const size_t count = std::min({static_cast<size_t>(text.GetLength()), maxChars, N - 1});
    std::wmemcpy(target, text.GetString(), count);
    target[count] = L'\0';
}

template <size_t N> void ClearText(WCHAR (&target)[N])
{
    std::wmemset(target, L'\0', N);
}

// The dotted parts of a text; "10..1" has three, the middle one empty.
std::vector<std::string> SplitAtDots(const char* text)
{
    std::vector<std::string> parts(1);
    for (const char* p = text; *p; ++p)
    {
        if (*p == '.')
            parts.emplace_back();
        else
            parts.back() += *p;
    }
    return parts;
}

// An address text read part by part, each part cut to its byte; missing parts are 0.
DWORD AddressFromParts(const char* text)
{
    if (!text || !*text)
        return 0;
    const std::vector<std::string> parts = SplitAtDots(text);
    DWORD address = 0;
    for (int i = 0; i < kAddressParts; ++i)
    {
        const DWORD part = i < static_cast<int>(parts.size()) ? std::atoi(parts[i].c_str()) : 0;
        address = (address << 8) | (part & 0xFF);
    }
    return address;
}

// The adapter list of IP Helper, read into room for one record first and once more when the call asks
// for more; false (logged) when it cannot be read.
bool ReadAdapterList(std::vector<BYTE>& buffer)
{
    ULONG size = kAdapterRecordSize;
    buffer.assign(size, 0);
    DWORD result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    if (result == ERROR_BUFFER_OVERFLOW)
    {
        buffer.assign(size, 0);
        result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
    {
        CDiagnostic::Logf(kLogCategory, "GprsDevice: Call to GetAdaptersInfo failed. Return Value: %08x",
                          static_cast<unsigned>(result));
        return false;
    }
    return true;
}

bool AdapterHoldsAddress(const IP_ADAPTER_INFO& adapter, DWORD address)
{
    for (const IP_ADDR_STRING* ip = &adapter.IpAddressList; ip; ip = ip->Next)
        if (GprsDevice::iConvertIp(ip->IpAddress.String) == address)
            return true;
    return false;
}

} // namespace

// --- non-virtual helpers
// ------------------------------------------------------------------------------------

DWORD GprsDevice::iConvertIp(CString text)
{
    const std::vector<std::string> parts = SplitAtDots(text.GetString());
    if (parts.size() != kAddressParts)
        return 0;
    DWORD address = 0;
    for (const std::string& part : parts)
        address = (address << 8) + static_cast<DWORD>(std::atoi(part.c_str()));
    return address;
}

DWORD GprsDevice::TranslateFromRasSecurity(DWORD rasOptions)
{
    DWORD bits = 0;
    for (const SECURITY_OPTION& option : kSecurityOptions)
        if (rasOptions & option.dwRasOption)
            bits |= option.dwProfileBit;
    return bits;
}

DWORD GprsDevice::TranslateFromWanSecurity(DWORD profileBits)
{
    DWORD options = 0;
    for (const SECURITY_OPTION& option : kSecurityOptions)
        if (profileBits & option.dwProfileBit)
            options |= option.dwRasOption;
    return options;
}

bool GprsDevice::GetGatewayIpAddress()
{
    std::vector<BYTE> buffer;
    if (!ReadAdapterList(buffer))
        return false;
    const DWORD address = GetLocked(m_dwIpAddress);
    for (const IP_ADAPTER_INFO* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); adapter;
         adapter = adapter->Next)
    {
        if (AdapterHoldsAddress(*adapter, address))
        {
            SetLocked(m_dwGatewayAddress, iConvertIp(adapter->GatewayList.IpAddress.String));
            return true;
        }
        SetLocked(m_dwGatewayAddress, DWORD{0});
    }
    return false;
}

GprsDevice::ADAPTER_ADDRESS_RESULT GprsDevice::ReadAdapterAddress(const char* category, const char* logPrefix,
                                                                  const ADAPTER_PICK& pick, DWORD& address,
                                                                  DWORD& gateway)
{
    address = 0;
    gateway = 0;
    ULONG size = 0;
    ::GetAdaptersInfo(nullptr, &size);
    const ULONG records = (size + kAdapterRecordSize - 1) / kAdapterRecordSize + 1;
    std::unique_ptr<BYTE[]> buffer(size ? new (std::nothrow) BYTE[records * kAdapterRecordSize]() : nullptr);
    if (!buffer)
    {
        CDiagnostic::Logf(category, "%s \"new\" failed!!!!", logPrefix);
        return ADAPTER_LIST_FAILED;
    }
    ULONG bytes = records * kAdapterRecordSize;
    IP_ADAPTER_INFO* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
    if (::GetAdaptersInfo(adapters, &bytes) != NO_ERROR)
    {
        CDiagnostic::Logf(category, "%s couldn't find any adapters", logPrefix);
        return ADAPTER_LIST_FAILED;
    }
    const IP_ADAPTER_INFO* found = pick(adapters);
    if (!found)
    {
        CDiagnostic::Logf(category, "%s couldn't find adapter", logPrefix);
        return ADAPTER_NOT_FOUND;
    }
    CIPManager* manager = GetIpManager();
    IP_PARAMS_STRUCT* params =
        manager ? manager->GetIPParams(found->AdapterName, found->Description) : nullptr;
    if (!params)
        return ADAPTER_NO_PARAMETERS;
    address = AddressFromParts(params->IpAddress);
    gateway = AddressFromParts(params->Gateway);
    manager->DestroyIpParams(params);
    return ADAPTER_ADDRESS_READ;
}

bool GprsDevice::GetIpAddressNdis(CString adapterDescription)
{
    return GetIpAddressNdis(adapterDescription, kNdisLogCategory, "GprsDevice::GetIpAddress");
}

bool GprsDevice::GetIpAddressNdis(CString adapterDescription, const char* category, const char* logPrefix)
{
    DWORD address = 0;
    DWORD gateway = 0;
    const ADAPTER_ADDRESS_RESULT result = ReadAdapterAddress(
        category, logPrefix,
        [&](const IP_ADAPTER_INFO* adapters) -> const IP_ADAPTER_INFO*
        {
            for (const IP_ADAPTER_INFO* adapter = adapters; adapter; adapter = adapter->Next)
                if (std::strstr(adapter->Description, adapterDescription.GetString()))
                    return adapter;
            return nullptr;
        },
        address, gateway);
    if (result == ADAPTER_LIST_FAILED || result == ADAPTER_NOT_FOUND)
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    m_dwIpAddress = address;
    m_dwGatewayAddress = gateway;
    return address != 0 && gateway != 0;
}

// --- slots 18, 26, 37, 38
// -----------------------------------------------------------------------------------

bool GprsDevice::GetIpAddress()
{
    DWORD error = ERROR_SUCCESS;
    if (m_RasHelper.IsConnected(&error))
    {
        wchar_t text[kAddressChars] = {};
        m_RasHelper.GetStatistics(nullptr, nullptr, nullptr, nullptr, text, kAddressChars);
        const DWORD address = iConvertIp(CString(text));
        if (GetLocked(m_dwIpAddress) != 0 && address == 0)
        {
            CDiagnostic::Log(kLogCategory, "GetIpAddress: Lost connection - No IP address");
            PostRasDialEvent(kEventDisconnected, RAS_STATE_DISCONNECTED, ERROR_SUCCESS);
        }
        SetLocked(m_dwIpAddress, address);
        if (address != 0 && GetLocked(m_dwGatewayAddress) == 0)
            GetGatewayIpAddress();
    }
    else if (error != ERROR_SUCCESS)
    {
        CDiagnostic::Log(kLogCategory, "GPRS: GetIpAddress: isConnectionCurrent() FAILED");
        // A drop without an error of RAS's own is reported as the user's hang-up.
        PostRasDialEvent(kEventDisconnected, RAS_STATE_DISCONNECTED,
                         error >= kFirstRasError ? error : ERROR_USER_DISCONNECTION);
    }
    return true;
}

void GprsDevice::GetConnectionStatistics()
{
    if (GetAdapterNameValue().IsEmpty())
        GetConnectionStatus(false);
    DWORD received = 0;
    DWORD sent = 0;
    DWORD bps = 0;
    const bool bRead = m_RasHelper.IsConnected(nullptr) &&
                       m_RasHelper.GetStatistics(nullptr, &received, &sent, &bps, nullptr, 0);
    CSingleLock lock(&m_csDevice, TRUE);
    if (!bRead)
    {
        m_dwBytesSent = 0;
        m_dwBytesReceived = 0;
        m_dwBps = 0;
        return;
    }
    m_dwBps = bps;
    // A counter below its base (RAS cleared its counters) leaves the last value rather than wrapping.
    if (m_dwBytesSentBase <= sent)
        m_dwBytesSent = sent - m_dwBytesSentBase;
    if (m_dwBytesReceivedBase <= received)
        m_dwBytesReceived = received - m_dwBytesReceivedBase;
}

bool GprsDevice::SetUsrConnProfile(CUsrConnProfile* profile)
{
    m_pActiveProfile = profile;
    return SetRasEntry(profile) == WAN_RESULT_OK;
}

bool GprsDevice::GetUSrConnProfile(int, CUsrConnProfile& profile)
{
    if (!m_pActiveProfile || !m_pActiveProfile->m_bValid)
    {
        const CString phoneBook = profile.m_bValid ? profile.m_strPhonebook : CString();
        profile = CUsrConnProfile();
        profile.m_strPhonebook = phoneBook;
        profile.m_bValid = true;
        profile.m_dwProps = kFilledProfileProps;
        profile.m_dwConnType = kFilledProfileConnType;
        profile.m_bRasEntryValid = true;
        profile.m_strEntryName = GetDefaultDunName();
        profile.m_RasEntry.dwSize = CRasHelper::kEntrySize;
        const DWORD result = m_RasHelper.GetEntry(CStringW(phoneBook), nullptr, &profile.m_RasEntry, nullptr);
        if (result != ERROR_SUCCESS)
        {
            profile = CUsrConnProfile();
            CDiagnostic::Logf(kLogCategory, "GprsDevice::GetRasEntry GetEntry failed %u", result);
            return false;
        }
        DefaultRasSettings(&profile.m_RasEntry);
        profile.m_strDialNumber = CString(profile.m_RasEntry.szLocalPhoneNumber);
        profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
        profile.m_dwHeaderCompression = profile.m_RasEntry.dwfOptions & RASEO_IpHeaderCompression;
        profile.m_nProfile = -1;
        profile.m_dwSecurity = TranslateFromRasSecurity(profile.m_RasEntry.dwfOptions);
        profile.m_dwDataCompression = 0;
        profile.m_dwPdpType = WAN_PROFILE_PDP_NONE;
    }
    else
    {
        profile = *m_pActiveProfile;
        profile.m_dwProps = kFilledProfileProps;
        if (profile.m_strEntryName.IsEmpty())
            profile.m_strEntryName = GetDefaultDunName();
        // The phone book may have changed since the profile was handed in; what it holds now is the truth.
        if (profile.m_bRasEntryValid)
        {
            profile.m_RasEntry.dwSize = CRasHelper::kEntrySize;
            m_RasHelper.GetEntry(CStringW(profile.m_strPhonebook), CStringW(profile.m_strEntryName),
                                 &profile.m_RasEntry, nullptr);
        }
    }
    if (profile.m_bRasEntryValid)
        OverrideRasSettings(&profile.m_RasEntry);
    profile.m_dwSupportedDataCompression = m_dwSupportedDataCompression;
    profile.m_dwSupportedHeaderCompression = m_dwSupportedHeaderCompression;
    profile.m_dwSupportedPdpTypes = m_dwSupportedPdpTypes;
    profile.m_dwSupportedSecurity = m_dwSupportedSecurity;
    return true;
}

// --- slots 137-144
// ------------------------------------------------------------------------------------------

WAN_RESULT_ENUM GprsDevice::SetRasEntry(CUsrConnProfile* profile)
{
    if (!profile)
    {
        CDiagnostic::Log(kLogCategory, "GprsDevice::SetRasEntry No active profile set.");
        return WAN_RESULT_INVALID_PARAMETER;
    }
    if (!profile->m_bValid)
    {
        CDiagnostic::Log(kLogCategory, "GprsDevice::SetRasEntry Active profile is not valid.");
        return WAN_RESULT_INVALID_VERSION;
    }
    if (profile->m_dwConnType != kConnTypeDefault && profile->m_dwConnType != kConnTypeDialUp)
    {
        CDiagnostic::Logf(kLogCategory, "Invalid connection type (0x%04X).",
                          static_cast<unsigned>(profile->m_dwConnType));
        return WAN_RESULT_INVALID_VERSION;
    }
    if (profile->m_bRasEntryValid && profile->m_RasEntry.dwSize != CRasHelper::kEntrySize)
    {
        CDiagnostic::Logf(kLogCategory, "Invalid RAS entry size (%u != %u).",
                          static_cast<unsigned>(profile->m_RasEntry.dwSize),
                          static_cast<unsigned>(CRasHelper::kEntrySize));
        return WAN_RESULT_INVALID_VERSION;
    }
    const CStringW entryName(profile->m_strEntryName.IsEmpty() ? GetDefaultDunName()
                                                               : profile->m_strEntryName);
    const CStringW phoneBook(profile->m_strPhonebook);

    WAN_RASENTRY entry = {};
    entry.dwSize = CRasHelper::kEntrySize;
    DWORD result = m_RasHelper.GetEntry(phoneBook, nullptr, &entry, nullptr);
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "SetRasEntry getentry failed %u", result);
        return WAN_RESULT_FAILED;
    }

    if (profile->m_bRasEntryValid)
    {
        const WAN_RASENTRY& given = profile->m_RasEntry;
        entry.dwfOptions = given.dwfOptions;
        entry.ipaddr = given.ipaddr;
        entry.ipaddrDns = given.ipaddrDns;
        entry.ipaddrDnsAlt = given.ipaddrDnsAlt;
        entry.ipaddrWins = given.ipaddrWins;
        entry.ipaddrWinsAlt = given.ipaddrWinsAlt;
        entry.dwIdleDisconnectSeconds = given.dwIdleDisconnectSeconds;
        entry.dwEncryptionType = given.dwEncryptionType;
        entry.dwCustomAuthKey = given.dwCustomAuthKey;
        std::memcpy(entry.szCustomDialDll, given.szCustomDialDll, sizeof(entry.szCustomDialDll));
        entry.dwfOptions2 = given.dwfOptions2;
        std::memcpy(entry.szDnsSuffix, given.szDnsSuffix, sizeof(entry.szDnsSuffix));
        entry.dwTcpWindowSize = given.dwTcpWindowSize;
    }
    else
    {
        auto address = [](WAN_RASENTRY::IpAddress& field)
        { return reinterpret_cast<WAN_RASIPADDR*>(&field); };
        if (!profile->m_strIpAddress.IsEmpty())
        {
            entry.dwfOptions |= RASEO_SpecificIpAddr;
            ConvertIpToRas(profile->m_strIpAddress, address(entry.ipaddr));
        }
        else
            entry.dwfOptions &= ~RASEO_SpecificIpAddr;

        if (profile->m_strDns1.IsEmpty() && profile->m_strWins1.IsEmpty())
            entry.dwfOptions &= ~RASEO_SpecificNameServers;
        if (!profile->m_strDns1.IsEmpty())
        {
            entry.dwfOptions |= RASEO_SpecificNameServers;
            ConvertIpToRas(profile->m_strDns1, address(entry.ipaddrDns));
            entry.ipaddrDnsAlt = {};
            if (!profile->m_strDns2.IsEmpty())
                ConvertIpToRas(profile->m_strDns2, address(entry.ipaddrDnsAlt));
        }
        if (!profile->m_strWins1.IsEmpty())
        {
            entry.dwfOptions |= RASEO_SpecificNameServers;
            ConvertIpToRas(profile->m_strWins1, address(entry.ipaddrWins));
            entry.ipaddrWinsAlt = {};
            if (!profile->m_strWins2.IsEmpty())
                ConvertIpToRas(profile->m_strWins2, address(entry.ipaddrWinsAlt));
        }
        if (profile->m_dwHeaderCompression)
            entry.dwfOptions |= RASEO_IpHeaderCompression;
        else
            entry.dwfOptions &= ~RASEO_IpHeaderCompression;
        entry.dwTcpWindowSize = GetTcpWindowSizeValue();
        DefaultRasSettings(&entry);
    }
    OverrideRasSettings(&entry);
    CopyText(entry.szLocalPhoneNumber, CStringW(profile->m_strDialNumber), RAS_MaxPhoneNumber);

    RASCREDENTIALSW credentials = {};
    credentials.dwSize = sizeof(credentials);
    CStringW userName(profile->m_strUserName);
    CStringW password(profile->m_strPassword);
    CopyText(credentials.szUserName, userName, UNLEN);
    CopyText(credentials.szPassword, password, PWLEN);
    credentials.dwMask = RASCM_UserName | RASCM_Password;
    ::SecureZeroMemory(password.GetBuffer(), password.GetLength() * sizeof(wchar_t));
    password.ReleaseBuffer(0);

    result = m_RasHelper.SetEntry(phoneBook, entryName, &entry, &credentials, &m_nRasMsgID);
    ::SecureZeroMemory(&credentials, sizeof(credentials));
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(kLogCategory, "SetRasEntry SetEntry failed %u", result);
        return WAN_RESULT_FAILED;
    }
    return WAN_RESULT_OK;
}

bool GprsDevice::ConvertIpToRas(CString& text, WAN_RASIPADDR* address)
{
    if (!address || text.IsEmpty())
        return false;
    *address = {};
    const std::vector<std::string> parts = SplitAtDots(text.GetString());
    DWORD value = 0;
    if (parts.size() == 1)
    {
        // One part is taken only as a number in C notation with a base prefix, such as 0x0A000001.
        if (text.GetLength() < 2 || (text[1] != 'x' && text[1] != 'X'))
            return false;
        value = std::strtoul(text.GetString(), nullptr, 0);
    }
    else if (parts.size() == kAddressParts)
    {
        for (const std::string& part : parts)
            value = value * 256 + static_cast<DWORD>(std::atoi(part.c_str()));
    }
    else
        return false;
    address->a = static_cast<BYTE>(value >> 24);
    address->b = static_cast<BYTE>(value >> 16);
    address->c = static_cast<BYTE>(value >> 8);
    address->d = static_cast<BYTE>(value);
    return true;
}

WAN_RESULT_ENUM GprsDevice::OverrideRasSettings(WAN_RASENTRY* entry)
{
    if (!entry)
        return WAN_RESULT_INVALID_PARAMETER;
    entry->dwfOptions &= ~kOverriddenOptionsCleared;
    entry->dwfNetProtocols = RASNP_Ip;
    entry->dwFramingProtocol = RASFP_Ppp;
    CopyText(entry->szDeviceType, CStringW(L"modem"), RAS_MaxDeviceType);
    CopyText(entry->szDeviceName, CStringW(GetDeviceNameValue()), RAS_MaxDeviceName);
    entry->dwType = RASET_Phone;
    entry->dwfOptions2 &= ~kOverriddenOptions2Cleared;
    for (DWORD* field :
         {&entry->dwCountryID, &entry->dwCountryCode, &entry->dwAlternateOffset, &entry->dwFrameSize,
          &entry->dwChannels, &entry->dwSubEntries, &entry->dwDialMode, &entry->dwDialExtraPercent,
          &entry->dwDialExtraSampleSeconds, &entry->dwHangUpExtraPercent, &entry->dwHangUpExtraSampleSeconds,
          &entry->dwVpnStrategy, &entry->dwfOptions3, &entry->dwRedialCount, &entry->dwRedialPause})
        *field = 0;
    ClearText(entry->szAreaCode);
    ClearText(entry->szLocalPhoneNumber);
    ClearText(entry->szScript);
    ClearText(entry->szAutodialDll);
    ClearText(entry->szAutodialFunc);
    ClearText(entry->szX25PadType);
    ClearText(entry->szX25Address);
    ClearText(entry->szX25Facilities);
    ClearText(entry->szX25UserData);
    ClearText(entry->szPrerequisitePbk);
    ClearText(entry->szPrerequisiteEntry);
    return WAN_RESULT_OK;
}

WAN_RESULT_ENUM GprsDevice::DefaultRasSettings(WAN_RASENTRY* entry)
{
    if (!entry)
        return WAN_RESULT_INVALID_PARAMETER;
    entry->dwfOptions = (entry->dwfOptions & ~kDefaultOptionsCleared) | kDefaultOptionsSet;
    entry->dwfOptions2 |= kDefaultOptions2Set;
    entry->dwIdleDisconnectSeconds = kNeverDisconnectWhenIdle;
    return WAN_RESULT_OK;
}

WAN_RESULT_ENUM GprsDevice::DeleteRasEntry(CUsrConnProfile* profile)
{
    CString phoneBook;
    CString entryName;
    if (profile)
    {
        phoneBook = profile->m_strPhonebook;
        entryName = profile->m_strEntryName.IsEmpty() ? GetDefaultDunName() : profile->m_strEntryName;
    }
    return m_RasHelper.DeleteEntry(CStringW(phoneBook), CStringW(entryName)) ? WAN_RESULT_OK
                                                                             : WAN_RESULT_FAILED;
}

bool GprsDevice::GetConnectionStatus(bool bResetCounters)
{
    if (!m_bInRasConnect)
        return false;
    if (GetLocked(m_dwIpAddress) == 0 && m_RasHelper.IsConnected(nullptr))
    {
        wchar_t text[kAddressChars] = {};
        DWORD received = 0;
        DWORD sent = 0;
        DWORD bps = 0;
        if (m_RasHelper.GetStatistics(nullptr, bResetCounters ? &received : nullptr,
                                      bResetCounters ? &sent : nullptr, bResetCounters ? &bps : nullptr, text,
                                      kAddressChars))
        {
            CSingleLock lock(&m_csDevice, TRUE);
            m_dwIpAddress = iConvertIp(CString(text));
            if (bResetCounters)
            {
                m_dwBytesReceivedBase = received;
                m_dwBytesSentBase = sent;
                m_dwBps = bps;
            }
        }
    }
    const DWORD address = GetLocked(m_dwIpAddress);
    std::vector<BYTE> buffer;
    if (address != 0 && ReadAdapterList(buffer))
    {
        for (const IP_ADAPTER_INFO* adapter = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
             adapter; adapter = adapter->Next)
        {
            if (!AdapterHoldsAddress(*adapter, address))
                continue;
            SetAdapterNameValue(adapter->AdapterName);
            SetAdapterDescriptionValue(adapter->Description);
            GetGatewayIpAddress();
            CDiagnostic::Logf(kLogCategory, "GprsDevice: Found adapter %s, %s", adapter->AdapterName,
                              adapter->Description);
            return true;
        }
    }
    SetAdapterNameValue(CString());
    SetAdapterDescriptionValue(CString());
    return false;
}

CString GprsDevice::GetDefaultDunName()
{
    return CString(m_Features.GprsProfileUIText);
}

CString GprsDevice::GetDialNum(CUsrConnProfile::SERVICE_TYPE serviceType)
{
    for (const DIAL_NUMBER& row : kDialNumbers)
        if (row.dwServiceType == serviceType)
            return CString(row.pszNumber);
    return CString(kDefaultDialNumber);
}

bool GprsDevice::SetRegistryUserInitKey(CString& init)
{
    CString key;
    key.Format("SYSTEM\\CurrentControlSet\\Control\\Class\\%s", GetDriverKeyValue().GetString());
    try
    {
        CQDRegEntry entry(key, HKEY_LOCAL_MACHINE, true);
        entry.SetValue("UserInit", init);
    }
    catch (const CQDException&)
    {
        return false;
    }
    return true;
}

void GprsDevice::UpdateServiceTypeAfterDial()
{
    FastLock();
    const DWORD wanted = m_pActiveProfile ? m_pActiveProfile->m_dwServiceType : 0;
    const DWORD current = GetServiceTypeValue();
    DWORD service;
    if (wanted & SERVICE_CIRCUIT)
        service = wanted | SERVICE_GSM | SERVICE_CIRCUIT;
    else if (!m_Features.HoldServiceType)
        service = wanted | SERVICE_GSM | SERVICE_PACKET;
    else if (current & SERVICE_HSPA)
        service = SERVICE_HSPA | SERVICE_GSM | SERVICE_PACKET;
    else if (current & SERVICE_UTRAN)
        service = SERVICE_UTRAN | SERVICE_GSM | SERVICE_PACKET;
    else if (current & SERVICE_EDGE)
        service = SERVICE_EDGE | SERVICE_GSM | SERVICE_PACKET;
    else
        service = (current & SERVICE_HSDPA) | SERVICE_GSM | SERVICE_PACKET;
    SetServiceTypeValue(service);
    FastUnlock();
}
