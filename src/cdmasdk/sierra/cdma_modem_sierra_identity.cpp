// CdmaModemSierra: identity, signal, registration, NAM and the Mobile IP profile index, all from the
// library; only the registration query also asks the AT port for the SID.
#include "cdmasdk/sierra/cdma_modem_sierra.h"
#include "cdmasdk/sierra/cdma_modem_sierra_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra/sierra_cdma_api.h"
#include "support/sondrel/diagnostic.h"

#include <string>

using namespace cdma;
using namespace sierra_sdk;
using sierra_cdma::kAtPortBaud;
using sierra_cdma::kLibraryTimeoutMs;
using sierra_cdma::kShortTimeoutMs;
using sierra_sdk::CarrierName;
using sierra_sdk::kFirst1xRttRevision;

namespace
{

constexpr DWORD kFirmwareBytes = 150;
constexpr DWORD kShortTextBytes = 50;
constexpr DWORD kNumberBytes = 20;
constexpr DWORD kCardInfoRetries = 5;
constexpr WORD kNoMipError = 0xFFFF;
constexpr long kCssTimeoutMs = 1000;
constexpr const char* kCssSeparators = " :,\r\n";
// A card that is not activated has no number: zero digits stand in for them.
constexpr char kUnactivatedNumber[] = "000000000000000000"; // 18
constexpr char kUnactivatedMsid[] = "0000000000000000000";  // 19

} // namespace

bool CdmaModemSierra::QueryRssi()
{
    DWORD magnitude = 0;
    if (!m_bRssiNotified && s_pSierraCdmaApi &&
        s_pSierraCdmaApi->m_SwiGetRssi(&magnitude, kShortTimeoutMs) == SWI_CDMA_RCODE_OK)
        m_dwSignalPercent = SignalPercent(-static_cast<int>(magnitude));
    return true;
}

bool CdmaModemSierra::QueryRegStatus()
{
    if (!s_pSierraCdmaApi)
        return false;
    CSierraCdmaApi& api = *s_pSierraCdmaApi;
    if (api.m_bIotaSupported && m_bIotaActive)
    {
        m_dwRegStatus = REG_STATUS_ACTIVATION;
        m_dwGprsRegStatus = REG_STATUS_ACTIVATION;
        m_dwServiceType = SERVICE_TYPE_IOTA;
        return true;
    }
    if (!m_bInRasConnect)
    {
        SWI_CDMA_BASE_STATION station = {};
        if (api.m_SwiGetCurrentBaseStation(&station, kLibraryTimeoutMs) == SWI_CDMA_RCODE_OK)
        {
            if (station.wProtocolRevision < kFirst1xRttRevision)
                m_dwServiceType &= ~SERVICE_1XRTT;
            else
                m_dwServiceType |= SERVICE_1XRTT | SERVICE_DIGITAL;
        }
        WORD hdrState = 0;
        if (m_bEvdoWrapper && api.m_SwiGetHdrSrvState &&
            api.m_SwiGetHdrSrvState(&hdrState, kLibraryTimeoutMs) == SWI_CDMA_RCODE_OK)
        {
            if (hdrState == 0)
                m_dwServiceType &= ~SERVICE_EVDO;
            else
                m_dwServiceType |= SERVICE_EVDO | SERVICE_DIGITAL;
        }
        if (!(m_dwServiceType & (SERVICE_1XRTT | SERVICE_EVDO)))
            m_dwServiceType &= ~SERVICE_DIGITAL;
    }
    if (m_dwRegStatus != REG_STATUS_HOME && m_dwRegStatus != REG_STATUS_ROAMING)
    {
        DWORD service = 0;
        if (api.m_SwiGetServiceIndication(&service, kLibraryTimeoutMs) == SWI_CDMA_RCODE_OK && service > 0)
        {
            m_dwRegStatus = REG_STATUS_HOME;
            if (!m_bInRasConnect)
                StoreServiceType((m_dwServiceType & ~SERVICE_NONE) | SERVICE_IN_SERVICE);
        }
    }
    if (m_dwRegStatus == REG_STATUS_HOME)
    {
        DWORD roaming = 0;
        if (api.m_SwiGetRoamingStatus(&roaming, kLibraryTimeoutMs) == SWI_CDMA_RCODE_OK)
            m_dwRegStatus = roaming ? REG_STATUS_ROAMING : REG_STATUS_HOME;
    }
    SetNwkOprIdValue("");
    SetCarrierValue("");

    if (!IsDeviceReady())
        return true;
    if (m_pModemComm && Query("AT+CSS?\r", "+CSS", FixedTimeout(kCssTimeoutMs)))
    {
        if (GetNwkOprIdValue() == NO_SID)
        {
            SetNwkOprIdValue("");
            SetCarrierValue("");
        }
        m_dwGprsRegStatus = m_dwRegStatus;
        return true;
    }
    CDiagnostic::Log(LOG_CATEGORY, "Failed to send AT+CSS ");
    return false;
}

bool CdmaModemSierra::QueryGprsRegStatus()
{
    m_dwGprsRegStatus = m_dwRegStatus;
    return true;
}

AT_PARSER_RESULT_ENUM CdmaModemSierra::ParseCSS(const char* text, AT_RESPONSE_ENUM response)
{
    // The library reports registration and service here; the answer gives only the SID.
    if (response == AT_RESPONSE_ERROR)
        return AT_PARSER_ERROR;
    if (response != AT_RESPONSE_OK)
        return AT_PARSER_PENDING;
    const auto tokens = SplitTokens(UpperCase(text), kCssSeparators);
    size_t at = 0;
    while (at < tokens.size() && tokens[at] != "+CSS")
        ++at;
    if (at == tokens.size())
    {
        FormatError("unexpected format for AT+CSS '%s'", text);
        return AT_PARSER_DONE;
    }
    ++at;
    auto next = [&]() { return at < tokens.size() ? tokens[at++] : std::string(); };
    const std::string bandClass = next();
    if (!bandClass.empty() && bandClass[0] == '?')
        return AT_PARSER_DONE;
    next(); // the band
    std::string sid = next();
    if (sid.empty())
    {
        SetNwkOprIdValue("");
        SetCarrierValue("");
        FormatError("unexpected format for AT+CSS: No NwkOprId '%s'", text);
        return AT_PARSER_DONE;
    }
    if (sid == NO_SID)
        sid.clear();
    SetNwkOprIdValue(sid.c_str());
    SetCarrierValue(sid.c_str());
    return AT_PARSER_DONE;
}

bool CdmaModemSierra::QueryImei()
{
    if (!s_pSierraCdmaApi)
        return false;
    DWORD esn = 0;
    const DWORD code = s_pSierraCdmaApi->m_SwiGetESN(&esn, kLibraryTimeoutMs);
    if (code != SWI_CDMA_RCODE_OK)
    {
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "CdmaModemSierra::m_SwiGetESN Failed (query Imei) with Error %d.  Device may be missing IMEI",
            static_cast<int>(code));
        return false;
    }
    CString text;
    text.Format("%08lX", static_cast<unsigned long>(esn));
    SetImeiValue(text);
    return true;
}

bool CdmaModemSierra::QueryRevisionNumber()
{
    if (!s_pSierraCdmaApi)
        return false;
    // A failed call's buffer is never taken for the card's identity.
    char firmware[kFirmwareBytes] = {};
    if (s_pSierraCdmaApi->m_SwiGetFirmwareVersion(firmware, sizeof(firmware), kLibraryTimeoutMs) ==
        SWI_CDMA_RCODE_OK)
    {
        firmware[sizeof(firmware) - 1] = '\0';
        CString version = firmware;
        const int blank = version.Find(' ');
        if (blank > 0)
            version = version.Left(blank);
        SetFwVersionValue(version);
        SetRevisionNumberIdentityValue(version);
    }
    char buildDate[kShortTextBytes] = {};
    if (s_pSierraCdmaApi->m_SwiGetFirmwareBuildDate(buildDate, sizeof(buildDate), kLibraryTimeoutMs) ==
        SWI_CDMA_RCODE_OK)
    {
        buildDate[sizeof(buildDate) - 1] = '\0';
        SetRevisionBuildDateValue(buildDate);
    }
    return true;
}

bool CdmaModemSierra::QueryCardInfo(bool bFull)
{
    if (bFull)
    {
        SetHwVersionValue("");
        SetIMSIValue("");
    }
    bool bIncomplete = false;
    if (GetIMSIValue().IsEmpty())
    {
        SetIMSIValue(GetIMSI());
        SetMSIDValue(GetMSID());
        bIncomplete = GetIMSIValue().IsEmpty() && GetMSIDValue().IsEmpty();
    }
    const bool bWasValid = m_bDevInfoValid != 0;
    const bool bResult = CdmaModemGeneric::QueryCardInfo(bFull);
    if (bIncomplete && !bWasValid && m_bDevInfoValid && m_dwCardInfoRetries < kCardInfoRetries)
    {
        // Ask once more on the next round, up to five times.
        ++m_dwCardInfoRetries;
        m_bDevInfoValid = 0;
    }
    if (s_pSierraCdmaApi)
    {
        char hardware[kShortTextBytes] = {};
        if (s_pSierraCdmaApi->m_SwiGetHardwareVersion(hardware, sizeof(hardware), kLibraryTimeoutMs) ==
            SWI_CDMA_RCODE_OK)
        {
            hardware[sizeof(hardware) - 1] = '\0';
            SetHwVersionValue(hardware);
        }
    }
    (void)bResult;
    return true;
}

bool CdmaModemSierra::QuerySubNumber()
{
    SetSubNumberValue(GetPhoneNum());
    return true;
}

CString CdmaModemSierra::GetPhoneNum()
{
    if (!s_pSierraCdmaApi)
        return CString();
    WORD activated = 0;
    if (s_pSierraCdmaApi->m_SwiGetActivationStatus(&activated, kLibraryTimeoutMs) != SWI_CDMA_RCODE_OK ||
        !activated)
        return kUnactivatedNumber;
    char number[kNumberBytes] = {};
    if (s_pSierraCdmaApi->m_SwiGetPhoneNumber(number, sizeof(number), kLibraryTimeoutMs) != SWI_CDMA_RCODE_OK)
        return CString();
    number[sizeof(number) - 1] = '\0';
    return number;
}

CString CdmaModemSierra::GetMSID()
{
    if (!s_pSierraCdmaApi)
        return CString();
    CSierraCdmaApi& api = *s_pSierraCdmaApi;
    if (GetDeviceCarrierValue().IsEmpty())
    {
        DWORD carrier = 0;
        if (api.m_SwiGetCarrierID(&carrier, kShortTimeoutMs) == SWI_CDMA_RCODE_OK)
            SetDeviceCarrierValue(CarrierName(static_cast<int>(carrier)));
    }
    WORD activated = 0;
    if (api.m_SwiGetActivationStatus(&activated, kLibraryTimeoutMs) != SWI_CDMA_RCODE_OK || !activated)
        return kUnactivatedMsid;
    char msid[kNumberBytes] = {};
    if (api.m_SwiGetIMSI(static_cast<WORD>(m_nActiveNam), msid, sizeof(msid), kLibraryTimeoutMs) !=
        SWI_CDMA_RCODE_OK)
        return CString();
    msid[sizeof(msid) - 1] = '\0';
    return msid;
}

CString CdmaModemSierra::GetIMSI()
{
    return GetMSID();
}

int CdmaModemSierra::GetNumNams()
{
    if (!s_pSierraCdmaApi)
        return 0;
    WORD count = 0;
    WORD second = 0;
    if (s_pSierraCdmaApi->m_SwiGetNamInfo(&count, &second, kLibraryTimeoutMs) != SWI_CDMA_RCODE_OK)
        return 0;
    m_nNumNams = count;
    return m_nNumNams;
}

int CdmaModemSierra::GetActiveNam()
{
    std::function<bool(WORD&)> readCurrent;
    if (s_pSierraCdmaApi)
        readCurrent = [](WORD& nam)
        { return s_pSierraCdmaApi->m_SwiPstGetCurrentNam(&nam, kShortTimeoutMs) == SWI_CDMA_RCODE_OK; };
    return ActiveNam("CdmaModemSierra", m_nActiveNam, readCurrent,
                     [this](int nam) { return SetActiveNam(nam); });
}

bool CdmaModemSierra::SetActiveNam(int nam)
{
    std::function<bool(WORD)> writeCurrent;
    if (s_pSierraCdmaApi)
        writeCurrent = [](WORD current)
        { return s_pSierraCdmaApi->m_SwiPstSetCurrentNam(current, kShortTimeoutMs) == SWI_CDMA_RCODE_OK; };
    if (!SelectNam("CdmaModemSierra", nam, m_nActiveNam, m_nNumNams, writeCurrent))
        return false;
    SetSubNumberValue(GetPhoneNum());
    SetMSIDValue(GetMSID());
    SetIMSIValue(GetIMSI());
    return true;
}

// In the 1x mode the card has no AT port over which its Mobile IP profiles could be read, and the
// library gives only the active profile's number. Without a profile for it, the caller's connection
// settings had nowhere to go and no call could be made, so the active number gets a profile of its own
// (and the numbers below it empty ones), which the settings then fill; the card keeps the profile itself.
void CdmaModemSierra::KeepActiveProfile()
{
    WORD active = 0;
    if (s_pSierraCdmaApi->m_SwiPstGetDsMipActiveProf(&active, kLibraryTimeoutMs) != SWI_CDMA_RCODE_OK)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: SwiPstGetDsMipActiveProf failed");
        active = m_nActiveProfile > 0 ? static_cast<WORD>(m_nActiveProfile) : 0;
    }
    const size_t count = size_t{active} + 1;
    for (size_t number = m_Profiles.size(); number < count; ++number)
    {
        CUsrConnProfile profile;
        profile.m_bValid = true;
        profile.m_nProfile = static_cast<int>(number);
        profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_CDMA_767;
        profile.m_strDialNumber = GetDialNum(CUsrConnProfile::SERVICE_TYPE_CDMA_767);
        m_Profiles.push_back(profile);
    }
    // Growing the array moves its profiles, so the current one is pointed at again.
    m_nNumProfiles = static_cast<int>(m_Profiles.size());
    m_nActiveProfile = active;
    m_pActiveProfile = &m_Profiles[active];
}

int CdmaModemSierra::GetActiveProfile()
{
    WORD profile = 0;
    bool bAnswered = false;
    if (s_pSierraCdmaApi)
    {
        bAnswered =
            s_pSierraCdmaApi->m_SwiPstGetDsMipActiveProf(&profile, kLibraryTimeoutMs) == SWI_CDMA_RCODE_OK;
        if (!bAnswered)
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: SwiPstGetDsMipActiveProf failed");
    }
    CdmaModemGeneric::GetActiveProfile();
    if (bAnswered && profile != m_nActiveProfile)
        SetActiveProfile(profile);
    return m_nActiveProfile;
}

bool CdmaModemSierra::SetActiveProfile(int number)
{
    auto fail = []
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: SetActiveProfile failed");
        return false;
    };
    if (!s_pSierraCdmaApi)
        return fail();
    if (number < 0)
        number = m_nActiveProfile;
    if (number < 0)
        return fail();
    if (number != m_nActiveProfile && s_pSierraCdmaApi->m_SwiPstSetDsMipActiveProf(
                                          static_cast<WORD>(number), kLibraryTimeoutMs) != SWI_CDMA_RCODE_OK)
        return fail();
    // The profile becomes current only when it lies inside the device's profiles.
    if (!CdmaModemGeneric::SetActiveProfile(number) || static_cast<size_t>(number) >= m_Profiles.size())
        return fail();
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: SetActiveProfile %d", number);
    m_nActiveProfile = number;
    m_pActiveProfile = &m_Profiles[static_cast<size_t>(number)];
    return true;
}

UINT CdmaModemSierra::GetLastMipError()
{
    WORD code = 0;
    if (!s_pSierraCdmaApi ||
        s_pSierraCdmaApi->m_SwiGetMipErrCode(&code, kLibraryTimeoutMs) != SWI_CDMA_RCODE_OK)
        return 0;
    return code == kNoMipError ? 0 : code;
}
