// GprsModemSierra: the user's connection profile written into one of the card's stored profiles, the
// packet session switched through the library and reported as dial events, and the circuit-data road
// through the generic modem's dial-up.
#include "gsmsdk/sierra/modem_sierra_internal.h"

#include "device/sdk/adapter_profile.h"

#include "support/pellum/os_version.h"
#include "support/pellum/tokenize_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iphlpapi.h>
#include <memory>

using namespace sierra;

namespace
{

constexpr DWORD kActivateTimeoutMs = 30000;
constexpr DWORD kSummaryTimeoutMs = 1000;
constexpr DWORD kProfileTimeoutMs = 6000;
constexpr DWORD kAddressTimeoutMs = 5000;
constexpr DWORD kDisconnectWaitMs = 300000;
constexpr int kDeactivations3G = 16;
constexpr int kDeactivations2G = 3;
constexpr int kNoProfile = -1;
constexpr int kRasConnectDevice = 2;
constexpr DWORD kRasErrorPortNotAvailable = 651;
constexpr DWORD kIpAddressChars = 32;

constexpr DWORD kSecurity3G = 5; // PAP and CHAP
constexpr DWORD kSecurityChapBit = 4;
constexpr DWORD kAuthenticationPap = 1;
constexpr DWORD kAuthenticationChap = 2;
constexpr DWORD kStaticAddressLength = 4;

// The library's PDP type word of a profile's type; false for a type the card cannot store.
bool LibraryPdpType(DWORD profileType, DWORD& libraryType)
{
    switch (profileType)
    {
    case 0:
    case WAN_PROFILE_PDP_IP:
        libraryType = 0;
        return true;
    case WAN_PROFILE_PDP_PPP:
        libraryType = 1;
        return true;
    case WAN_PROFILE_PDP_IPV6:
        libraryType = 2;
        return true;
    default:
        return false;
    }
}

// Copies a profile text into a record field, cut so that it fits with its terminator.
template <size_t N> void CopyField(char (&field)[N], const CString& text)
{
    const size_t length = std::min<size_t>(static_cast<size_t>(text.GetLength()), N - 1);
    std::memcpy(field, text.GetString(), length);
    field[length] = '\0';
}

// The five QoS numbers of a profile's text into words; false when the text has no token.
bool ParseQosNumbers(const CString& qos, DWORD (&words)[kQosNumbers])
{
    if (qos.IsEmpty())
        return false;
    CTokenizeString tokens(qos.GetString(), " ,");
    int index = 0;
    for (const char* token = tokens.GetFirst(); token && index < kQosNumbers;
         token = tokens.GetNext(), ++index)
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul(token, &end, 10);
        words[index] = (end && *end == '\0' && *token) ? static_cast<DWORD>(value) : 0;
    }
    return index > 0;
}

// The dotted text of an address kept with the first number most significant.
CString DottedText(DWORD address)
{
    CString text;
    text.Format("%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
    return text;
}

// The adapter that each card model presents, for the address renewal.
const char* AdapterOfCard(DWORD type)
{
    switch (type)
    {
    case 1:
    case 3:
        return "Sierra Wireless GPRS Adapter";
    case AIRCARD_775:
        return "Sierra Wireless EDGE Adapter";
    default:
        return nullptr;
    }
}

// Readies the writable card profile for the user's profile: refused when none was found or when the
// card cannot store the PDP type; the card's profile is erased only once both hold.
bool ClearProfileSlot(CSierraGsmApi& api, int chosen, const CUsrConnProfile& profile, DWORD& pdpType)
{
    if (chosen == kNoProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: failed to find writable profile");
        return false;
    }
    if (!LibraryPdpType(profile.m_dwPdpType, pdpType))
        return false;
    if (const SWI_RCODE code = api.m_SwiEraseProfile(static_cast<DWORD>(chosen), kProfileTimeoutMs))
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiEraseProfile failed, %d",
                          static_cast<int>(code));
    return true;
}

} // namespace

bool GprsModemSierra::Is3GCard() const
{
    return IsUmtsAirCard(m_dwAirCardType);
}

bool GprsModemSierra::IsCircuitProfile()
{
    return m_pActiveProfile && (m_pActiveProfile->m_dwServiceType & CUsrConnProfile::SERVICE_TYPE_CIRCUIT);
}

// --- profiles ------------------------------------------------------------------------------------------

bool GprsModemSierra::SetUsrConnProfile(CUsrConnProfile* profile)
{
    if (!AcceptAdapterProfile(profile, "GprsModemSierra", LOG_CATEGORY))
        return false;
    if ((Is3GCard() ? WriteProfile3G(*profile) : WriteProfile(*profile)) < 0)
        return false;
    m_pActiveProfile = profile;
    return true;
}

bool GprsModemSierra::GetUSrConnProfile(int, CUsrConnProfile& profile)
{
    if (m_pActiveProfile && m_pActiveProfile->m_bValid)
    {
        profile = *m_pActiveProfile;
    }
    else
    {
        profile = CUsrConnProfile();
        profile.m_dwDataCompression = 0;
        profile.m_dwHeaderCompression = 0;
        profile.m_dwPdpType = 0;
        profile.m_dwSecurity = 0;
    }
    OfferAdapterProfileOptions(profile, Is3GCard() ? kSecurity3G : 0);
    profile.m_bValid = true;
    return true;
}

int GprsModemSierra::GetActiveProfile()
{
    if (!IsSdkOpen() || !m_pSierraGsmApi)
        return kNoProfile;
    if (!Is3GCard())
    {
        SWI_STRUCT_ProfileSummary summary = {};
        summary.dwSize = sizeof(summary);
        if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetProfileSummary(&summary, kSummaryTimeoutMs))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetProfileSummary failed, %d",
                              static_cast<int>(code));
            return kNoProfile;
        }
        for (int i = 2; i >= 0; --i)
        {
            if (summary.aProfiles[i].dwState == SWI_PROFILE_ACTIVE)
                return static_cast<int>(summary.aProfiles[i].dwProfile);
        }
        return kNoProfile;
    }
    SWI_STRUCT_GsmProfileSummary summary = {};
    summary.dwSize = sizeof(summary);
    if (m_pSierraGsmApi->m_SwiGetGsmProfileSummary(&summary, kProfileTimeoutMs))
    {
        CDiagnostic::Log(LOG_CATEGORY, "SwiGetProfileSummary Failed");
        return kNoProfile;
    }
    for (int n = kGsmProfiles; n >= 1; --n)
    {
        if (summary.adwState[n] == SWI_PROFILE_ACTIVE)
            return n;
    }
    return kNoProfile;
}

void GprsModemSierra::ParseQos(SWI_STRUCT_Profile* record, CUsrConnProfile& profile)
{
    if (!record)
        return;
    DWORD words[kQosNumbers] = {};
    if (ParseQosNumbers(profile.m_strQos, words))
        std::memcpy(record->adwQos, words, sizeof(words));
}

int GprsModemSierra::WriteProfile(CUsrConnProfile& profile)
{
    if (!IsSdkOpen())
        return kNoProfile;
    CSierraGsmApi& api = *m_pSierraGsmApi;
    SWI_STRUCT_ProfileSummary summary = {};
    summary.dwSize = sizeof(summary);
    if (const SWI_RCODE code = api.m_SwiGetProfileSummary(&summary, kSummaryTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetProfileSummary failed, %d",
                          static_cast<int>(code));
        return kNoProfile;
    }
    int chosen = kNoProfile;
    for (int i = 2; i >= 0 && chosen == kNoProfile; --i)
    {
        SWI_STRUCT_Profile record = {};
        record.dwSize = sizeof(record);
        const DWORD number = summary.aProfiles[i].dwProfile;
        if (const SWI_RCODE code = api.m_SwiGetProfile(&record, number, kProfileTimeoutMs))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetProfile (%d) failed, %d", kNoProfile,
                              static_cast<int>(code));
            return kNoProfile;
        }
        if (!record.bWriteProtected)
            chosen = static_cast<int>(number);
    }
    DWORD pdpType = 0;
    if (!ClearProfileSlot(api, chosen, profile, pdpType))
        return kNoProfile;

    SWI_STRUCT_Profile record = {};
    record.dwSize = sizeof(record);
    if (const SWI_RCODE code = api.m_SwiGetProfile(&record, static_cast<DWORD>(chosen), kProfileTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetProfile (%d) failed, %d", chosen,
                          static_cast<int>(code));
        return kNoProfile;
    }
    CopyField(record.szFirstText, profile.m_strApn);
    CopyField(record.szUserName, profile.m_strUserName);
    CopyField(record.szPassword, profile.m_strPassword);
    CopyField(record.szApn, profile.m_strApn);
    record.bDataCompression = profile.m_dwDataCompression == 1 ? 1 : 0;
    record.bHeaderCompression = profile.m_dwHeaderCompression == 1 ? 1 : 0;
    record.bReserved = 0;
    record.bDynamicAddress = profile.m_strIpAddress.IsEmpty() ? 1 : 0;
    record.dwPdpType = pdpType;
    ParseQos(&record, profile);
    record.dwPrimaryDns = iConvertIp(profile.m_strDns1);
    record.dwSecondaryDns = iConvertIp(profile.m_strDns2);
    if (!profile.m_strIpAddress.IsEmpty())
        record.dwStaticAddress = iConvertIp(profile.m_strIpAddress);
    record.bWriteProtected = 0;
    record.bReserved2 = 0;
    if (const SWI_RCODE code = api.m_SwiSetProfile(&record, static_cast<DWORD>(chosen), kProfileTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSetProfile (%d) failed, %d", chosen,
                          static_cast<int>(code));
        return kNoProfile;
    }
    return chosen;
}

int GprsModemSierra::WriteProfile3G(CUsrConnProfile& profile)
{
    if (!IsSdkOpen())
        return kNoProfile;
    CSierraGsmApi& api = *m_pSierraGsmApi;
    auto readBasic = [&](int number, SWI_STRUCT_GsmProfileBasic& basic)
    {
        basic = {};
        basic.dwSize = sizeof(basic);
        basic.bProfile = static_cast<BYTE>(number);
        const SWI_RCODE code = api.m_SwiGetGsmProfileBasic(&basic, kProfileTimeoutMs);
        if (code)
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetProfile(Basic) (%d) failed, %d", number,
                              static_cast<int>(code));
        return code == SWI_RCODE_OK;
    };
    int chosen = kNoProfile;
    for (int number = kGsmProfiles; number >= 1 && chosen == kNoProfile; --number)
    {
        SWI_STRUCT_GsmProfileBasic basic;
        if (!readBasic(number, basic))
            return kNoProfile;
        if (!basic.bWriteProtected)
            chosen = number;
    }
    DWORD pdpType = 0;
    if (!ClearProfileSlot(api, chosen, profile, pdpType))
        return kNoProfile;

    SWI_STRUCT_GsmProfileBasic basic;
    if (!readBasic(chosen, basic))
        return kNoProfile;
    SWI_STRUCT_GsmProfileDns dns = {};
    dns.dwSize = sizeof(dns);
    dns.bProfile = static_cast<BYTE>(chosen);
    if (const SWI_RCODE code = api.m_SwiGetGsmProfileDns(&dns, kProfileTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetProfile(Dns) (%d) failed, %d", chosen,
                          static_cast<int>(code));
        return kNoProfile;
    }
    SWI_STRUCT_GsmProfileQos qos = {};
    qos.dwSize = sizeof(qos);
    qos.bProfile = static_cast<BYTE>(chosen);
    if (const SWI_RCODE code = api.m_SwiGetGsmProfileQos(&qos, kProfileTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetProfile(Qos) (%d) failed, %d", chosen,
                          static_cast<int>(code));
        return kNoProfile;
    }

    basic.dwPdpType = pdpType;
    basic.bDataCompression = profile.m_dwDataCompression == 1 ? 1 : 0;
    basic.bHeaderCompression = profile.m_dwHeaderCompression == 1 ? 1 : 0;
    const DWORD staticAddress = iConvertIp(profile.m_strIpAddress);
    basic.bDynamicAddress = staticAddress == 0 ? 1 : 0;
    basic.dwStaticAddressLength = staticAddress ? kStaticAddressLength : 0;
    if (staticAddress)
        CopyField(basic.szStaticAddress, DottedText(staticAddress));
    CopyField(basic.szApn, profile.m_strApn);
    basic.dwAuthentication =
        (profile.m_dwSecurity & kSecurityChapBit) ? kAuthenticationChap : kAuthenticationPap;
    CopyField(basic.szUserName, profile.m_strUserName);
    CopyField(basic.szPassword, profile.m_strPassword);
    CopyField(basic.szApnCopy, profile.m_strApn);
    basic.bWriteProtected = 0;
    basic.bReserved = 0;

    const DWORD primary = iConvertIp(profile.m_strDns1);
    const DWORD secondary = iConvertIp(profile.m_strDns2);
    dns.dwPrimaryLength = primary ? kStaticAddressLength : 0;
    if (primary)
        CopyField(dns.szPrimary, DottedText(primary));
    dns.dwSecondaryLength = secondary ? kStaticAddressLength : 0;
    if (secondary)
        CopyField(dns.szSecondary, DottedText(secondary));

    DWORD words[kQosNumbers] = {};
    if (ParseQosNumbers(profile.m_strQos, words))
    {
        qos.bRequestedPresent = 1;
        std::memcpy(qos.adwRequested, words, sizeof(words));
    }

    basic.bValid = 1;
    if (const SWI_RCODE code = api.m_SwiSetGsmProfileBasic(basic, kProfileTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSetProfile(basic) (%d) failed, %d", chosen,
                          static_cast<int>(code));
        return kNoProfile;
    }
    if (const SWI_RCODE code = api.m_SwiSetGsmProfileDns(dns, kProfileTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSetProfile(Dns) (%d) failed, %d", chosen,
                          static_cast<int>(code));
        return kNoProfile;
    }
    if (const SWI_RCODE code = api.m_SwiSetGsmProfileQos(qos, kProfileTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSetProfile(Qos) (%d) failed, %d", chosen,
                          static_cast<int>(code));
        return kNoProfile;
    }
    return chosen;
}

// --- the data session
// ----------------------------------------------------------------------------------------

bool GprsModemSierra::Connect(HWND hWnd)
{
    if (!IsSdkOpen())
        return false;
    m_hDisconnectEvent.ResetEvent();
    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwBytesSent = 0;
        m_dwBytesReceived = 0;
        m_dwBps = 0;
    }
    if (!m_pActiveProfile)
    {
        m_hDisconnectEvent.SetEvent();
        CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
        return false;
    }
    SetLocked(m_dwIdleServiceType, GetServiceTypeValue());

    if (IsCircuitProfile())
    {
        {
            // The dial's preparation speaks to the card: the bearer command that goes into the modem's
            // "UserInit" on NT. A closed port would fail it, and the call would be dialled without the
            // profile's bearer. The port is handed back before the dial (SetRasDialParams).
            CSingleLock lock(&s_InstanceLock, TRUE);
            OpenGenericPortLocked();
        }
        const bool connected = GprsModemGeneric::Connect(hWnd);
        if (!connected)
            m_hDisconnectEvent.SetEvent();
        return connected;
    }

    if (GetActiveProfile() != kNoProfile || m_nActiveProfile != kNoProfile)
    {
        Disconnect(hWnd, true);
        // The session just ended signalled the event; the new one starts with it clear.
        m_hDisconnectEvent.ResetEvent();
    }
    m_nActiveProfile = kNoProfile;

    const int profile = Is3GCard() ? WriteProfile3G(*m_pActiveProfile) : WriteProfile(*m_pActiveProfile);
    if (profile < 0)
    {
        m_hDisconnectEvent.SetEvent();
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, kRasErrorPortNotAvailable);
        return false;
    }

    CSierraGsmApi& api = *m_pSierraGsmApi;
    api.m_SwiResetTrafficStatistics(kSummaryTimeoutMs);
    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwBytesSent = 0;
        m_dwBytesReceived = 0;
    }
    DWORD sent = 0;
    DWORD received = 0;
    if (api.m_SwiGetTrafficStatistics(&sent, &received, kProfileTimeoutMs) != SWI_RCODE_OK)
        sent = received = 0;
    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwBytesSentBase = sent;
        m_dwBytesReceivedBase = received;
    }

    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_bActivating = true;
        m_bSessionUpHeld = false;
    }
    const SWI_RCODE result = api.m_SwiActivateProfile(static_cast<DWORD>(profile), TRUE, kActivateTimeoutMs);
    const bool activated = result == SWI_RCODE_OK && !m_hDisconnectEvent.IsSet();
    if (activated)
    {
        m_nActiveProfile = profile;
        SetServiceTypeValue(GetServiceTypeValue() & ~DWORD(CUsrConnProfile::SERVICE_TYPE_CIRCUIT));
        SetLocked(m_bInRasConnect, BYTE(1));
        PostRasDialEvent(ACTION_CONNECTED, kRasConnectDevice, 0);
    }
    // A session-up report that came during the activation follows the activation's own report; after a
    // failed activation the attempt is reported failed and the report is dropped.
    bool sessionUp = false;
    {
        CSingleLock lock(&m_csDevice, TRUE);
        sessionUp = m_bSessionUpHeld;
        m_bActivating = false;
        m_bSessionUpHeld = false;
    }
    if (activated)
    {
        if (sessionUp)
            PostRasDialEvent(ACTION_CONNECTED, RAS_STATE_CONNECTED, 0);
        return true;
    }
    m_hDisconnectEvent.SetEvent();
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiActivateProfile (%d) failed, %d", profile,
                      static_cast<int>(result));
    PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, kRasErrorPortNotAvailable);
    return false;
}

bool GprsModemSierra::SetRasDialParams(CString& entryName)
{
    const bool prepared = GprsModemGeneric::SetRasDialParams(entryName);
    // Whatever the preparation gave, Remote Access is to find the AT port free.
    CSingleLock lock(&s_InstanceLock, TRUE);
    CloseGenericPortLocked();
    return prepared;
}

bool GprsModemSierra::Disconnect(HWND hWnd, bool bWait)
{
    if (m_bPowerDisabled)
        return true;
    if (!IsSdkOpen())
        return false;
    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwIpAddress = 0;
        m_dwGatewayAddress = 0;
        SetServiceTypeValue(m_dwIdleServiceType);
    }
    if (IsCircuitProfile())
        return GprsModemGeneric::Disconnect(hWnd, bWait);

    CSierraGsmApi& api = *m_pSierraGsmApi;
    bool bDeactivated = false;
    if (m_nActiveProfile != kNoProfile)
    {
        if (const SWI_RCODE code =
                api.m_SwiActivateProfile(static_cast<DWORD>(m_nActiveProfile), FALSE, kActivateTimeoutMs))
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiActivateProfile %d, FALSE failed: %d",
                              m_nActiveProfile, static_cast<int>(code));
        else
            bDeactivated = true;
        m_nActiveProfile = kNoProfile;
    }
    const int attempts = Is3GCard() ? kDeactivations3G : kDeactivations2G;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        const int active = GetActiveProfile();
        if (active == kNoProfile)
            break;
        SetLocked(m_bInRasConnect, BYTE(0));
        const SWI_RCODE code =
            api.m_SwiActivateProfile(static_cast<DWORD>(active), FALSE, kActivateTimeoutMs);
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiActivateProfile( %d, FALSE ) result: %d", active,
                          static_cast<int>(code));
        if (code != SWI_RCODE_OK)
            return false;
        bDeactivated = true;
    }
    // Only a session that was ended sends the report that the wait is for.
    if (bDeactivated && WaitForNotification(m_hDisconnectEvent, kDisconnectWaitMs) != SDK_WAIT_ANSWERED)
        CDiagnostic::Log(LOG_CATEGORY,
                         "GprsModemSierra::Disconnect wait for event failed (timeout or aborted)");
    return true;
}

bool GprsModemSierra::QueryConnectionStatus(bool bQueryAddress)
{
    if (!IsSdkOpen())
        return false;
    GprsDevice::GetConnectionStatus(true);
    if (GetLocked(m_dwIpAddress) != 0)
        return true;
    const int profile = GetActiveProfile();
    if (profile < 0)
        return false;
    if (!bQueryAddress)
        return true;
    DWORD address = 0;
    SWI_RCODE code = SWI_RCODE_OK;
    if (Is3GCard())
    {
        SWI_STRUCT_IpAddressEx record = {};
        record.dwSize = sizeof(record);
        record.bProfile = static_cast<BYTE>(profile);
        code = m_pSierraGsmApi->m_SwiGetIPAddressEx(&record, kAddressTimeoutMs);
        if (code == SWI_RCODE_OK)
            address = DWORD(record.abAddress[0]) << 24 | DWORD(record.abAddress[1]) << 16 |
                      DWORD(record.abAddress[2]) << 8 | record.abAddress[3];
    }
    else
    {
        char text[kIpAddressChars + 1] = {};
        code = m_pSierraGsmApi->m_SwiGetIPAddress(text, kIpAddressChars, kAddressTimeoutMs);
        if (code == SWI_RCODE_OK)
            address = iConvertIp(text);
    }
    if (code != SWI_RCODE_OK)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra::QueryConnectionStatus SwiGetIPAddress failed (%d)",
                          static_cast<int>(code));
        return true;
    }
    SetLocked(m_dwIpAddress, address);
    GetGatewayIpAddress();
    return true;
}

bool GprsModemSierra::GetIpAddress()
{
    if (IsCircuitProfile())
        return GprsModemGeneric::GetIpAddress();
    if (!GetLocked(m_bInRasConnect))
        return false;
    if (QueryConnectionStatus(true))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra::GetIpAddress QueryConnectionStatus failed");
    m_nActiveProfile = kNoProfile;
    PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, kRasErrorNoConnection);
    return true;
}

void GprsModemSierra::GetConnectionStatistics()
{
    if (IsCircuitProfile())
    {
        GprsModemGeneric::GetConnectionStatistics();
        return;
    }
    if (GetAdapterNameValue().IsEmpty())
        GprsDevice::GetConnectionStatus(false);
}

int GprsModemSierra::RenewAddress()
{
    using GET_ADAPTERS_INFO = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
    using GET_INTERFACE_INFO = DWORD(WINAPI*)(PIP_INTERFACE_INFO, PULONG);
    using IP_RENEW_ADDRESS = DWORD(WINAPI*)(PIP_ADAPTER_INDEX_MAP);
    if (!m_pfnGetAdaptersInfo || !m_pfnGetInterfaceInfo || !m_pfnIpRenewAddress)
        return 0;
    const char* description = AdapterOfCard(m_dwAirCardType);
    if (!description)
        return 1;
    const auto getAdapters =
        reinterpret_cast<GET_ADAPTERS_INFO>(reinterpret_cast<void (*)()>(m_pfnGetAdaptersInfo));
    const auto getInterfaces =
        reinterpret_cast<GET_INTERFACE_INFO>(reinterpret_cast<void (*)()>(m_pfnGetInterfaceInfo));
    const auto renew = reinterpret_cast<IP_RENEW_ADDRESS>(reinterpret_cast<void (*)()>(m_pfnIpRenewAddress));

    const DWORD cardAddress = QueryConnectionStatus(true) ? GetLocked(m_dwIpAddress) : 0;
    ULONG adapterBytes = 0;
    std::unique_ptr<BYTE[]> adapters;
    if (getAdapters(nullptr, &adapterBytes) == ERROR_BUFFER_OVERFLOW && adapterBytes)
    {
        adapters.reset(new (std::nothrow) BYTE[adapterBytes]);
        if (adapters &&
            getAdapters(reinterpret_cast<PIP_ADAPTER_INFO>(adapters.get()), &adapterBytes) != NO_ERROR)
            adapters.reset();
    }
    ULONG interfaceBytes = 0;
    std::unique_ptr<BYTE[]> interfaces;
    if (getInterfaces(nullptr, &interfaceBytes) == ERROR_INSUFFICIENT_BUFFER && interfaceBytes)
        interfaces.reset(new (std::nothrow) BYTE[interfaceBytes]);
    if (!interfaces ||
        getInterfaces(reinterpret_cast<PIP_INTERFACE_INFO>(interfaces.get()), &interfaceBytes) != NO_ERROR)
        return 0;
    const auto* table = reinterpret_cast<const IP_INTERFACE_INFO*>(interfaces.get());
    int result = 0;
    for (auto* adapter = reinterpret_cast<PIP_ADAPTER_INFO>(adapters.get()); adapter; adapter = adapter->Next)
    {
        if (std::strcmp(adapter->Description, description) != 0)
            continue;
        if (iConvertIp(adapter->IpAddressList.IpAddress.String) == cardAddress)
        {
            CDiagnostic::Log(LOG_CATEGORY, "IP address in OS matches the one in SW adapter. Nothing to do.");
            result = 1;
            break;
        }
        for (LONG i = 0; i < table->NumAdapters; ++i)
        {
            if (table->Adapter[i].Index != adapter->Index)
                continue;
            CDiagnostic::Log(LOG_CATEGORY, "Renewing IP address");
            IP_ADAPTER_INDEX_MAP entry = table->Adapter[i];
            result = renew(&entry) == NO_ERROR ? 1 : 0;
        }
    }
    return result;
}
