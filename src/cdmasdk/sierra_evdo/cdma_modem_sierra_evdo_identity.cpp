// CdmaModemSierraEvdo: identity, registration, signal and NAM, all from the library.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"
#include "support/sondrel/diagnostic.h"

#include <string>

using namespace cdma;
using namespace sierra_sdk;
using namespace sierra_evdo;

namespace
{

constexpr DWORD kFirmwareBytes = 150;
constexpr DWORD kShortTextBytes = 50;
constexpr DWORD kNumberBytes = 20;
constexpr DWORD kCardInfoRetries = 5;
constexpr const char* kCssSeparators = " :,\r\n";
// A card that is not activated has no number: zero digits stand in for them.
constexpr char kUnactivatedNumber[] = "000000000000000000"; // 18
constexpr char kUnactivatedMsid[] = "0000000000000000000";  // 19

// A text buffer that a call filled; a failed call's buffer is never taken for the card's identity.
template <DWORD N> struct TEXT_BUFFER
{
    char sz[N] = {};
    CString Text()
    {
        sz[N - 1] = '\0';
        return sz;
    }
};

// The answer shown with its line ends as the two-character sequences \r and \n.
CString EscapedLineEnds(const char* text)
{
    std::string escaped;
    for (const char* c = text ? text : ""; *c; ++c)
    {
        if (*c == '\r')
            escaped += "\\r";
        else if (*c == '\n')
            escaped += "\\n";
        else
            escaped += *c;
    }
    return escaped.c_str();
}

} // namespace

bool CdmaModemSierraEvdo::QueryCardInfo(bool reset)
{
    if (reset)
    {
        m_bDevInfoValid = 0;
        m_dwCardInfoRetries = 0;
        SetManufacturerValue("");
        SetModemIdentifyValue("");
        SetRevisionNumberIdentityValue("");
        SetImeiValue("");
        SetHwVersionValue("");
        SetIMSIValue("");
    }
    if (m_dwCardInfoRetries >= kCardInfoRetries)
    {
        m_bDevInfoValid = 1;
        return true;
    }
    bool bComplete = true;
    if (GetManufacturerValue().IsEmpty())
        bComplete = QueryManufacturersIdentity() && bComplete;
    if (GetModemIdentifyValue().IsEmpty())
        bComplete = QueryModemIdentity() && bComplete;
    if (GetRevisionNumberIdentityValue().IsEmpty())
        bComplete = QueryRevisionNumber() && bComplete;
    if (GetImeiValue().IsEmpty())
    {
        bComplete = QueryImei() && bComplete;
        SetSubNumberValue(GetPhoneNum());
    }
    if (GetIMSIValue().IsEmpty())
    {
        SetIMSIValue(GetIMSI());
        SetMSIDValue(GetMSID());
        if (GetIMSIValue().IsEmpty() && GetMSIDValue().IsEmpty())
            bComplete = false;
    }
    if (!bComplete)
        ++m_dwCardInfoRetries;
    m_bDevInfoValid = bComplete ? 1 : 0;
    if (!s_pSierraEvdoApi)
        return false;
    TEXT_BUFFER<kShortTextBytes> hardware;
    if (s_pSierraEvdoApi->m_SwiGetHardwareVersion(hardware.sz, kShortTextBytes, kLibraryTimeoutMs) ==
        SWI_EVDO_RCODE_OK)
        SetHwVersionValue(hardware.Text());
    return true;
}

bool CdmaModemSierraEvdo::QueryManufacturersIdentity()
{
    SetManufacturerValue("Sierra Wireless, Inc.");
    return true;
}

bool CdmaModemSierraEvdo::QueryModemIdentity()
{
    SetModemIdentifyValue(m_dwDeviceModel == kSwiEvdoModelAc595 ? "AC595" : "Unknown");
    return true;
}

bool CdmaModemSierraEvdo::QueryRevisionNumber()
{
    if (!s_pSierraEvdoApi)
        return false;
    TEXT_BUFFER<kFirmwareBytes> firmware;
    if (s_pSierraEvdoApi->m_SwiGetFirmwareVersion(firmware.sz, kFirmwareBytes, kLibraryTimeoutMs) ==
        SWI_EVDO_RCODE_OK)
    {
        // The card appends the build date after a blank.
        CString version = firmware.Text();
        const int blank = version.Find(' ');
        if (blank > 0)
            version = version.Left(blank);
        SetFwVersionValue(version);
        SetRevisionNumberIdentityValue(version);
    }
    TEXT_BUFFER<kShortTextBytes> buildDate;
    if (s_pSierraEvdoApi->m_SwiGetFirmwareBuildDate(buildDate.sz, kShortTextBytes, kLibraryTimeoutMs) ==
        SWI_EVDO_RCODE_OK)
        SetRevisionBuildDateValue(buildDate.Text());
    return true;
}

bool CdmaModemSierraEvdo::QueryImei()
{
    if (!s_pSierraEvdoApi)
        return false;
    DWORD esn = 0;
    const DWORD code = s_pSierraEvdoApi->m_SwiGetESN(&esn, kLibraryTimeoutMs);
    if (code != SWI_EVDO_RCODE_OK)
    {
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "CdmaModemSierraEvdo::m_SwiGetESN Failed (query Imei) with Error %d.  Device may be missing IMEI",
            static_cast<int>(code));
        return false;
    }
    CString text;
    text.Format("%08lX", static_cast<unsigned long>(esn));
    SetImeiValue(text);
    return true;
}

bool CdmaModemSierraEvdo::QuerySubNumber()
{
    SetSubNumberValue(GetPhoneNum());
    return true;
}

CString CdmaModemSierraEvdo::GetPhoneNum()
{
    if (!s_pSierraEvdoApi)
        return CString();
    WORD activated = 0;
    if (s_pSierraEvdoApi->m_SwiGetActivationStatus(&activated, kLibraryTimeoutMs) != SWI_EVDO_RCODE_OK ||
        !activated)
        return kUnactivatedNumber;
    TEXT_BUFFER<kNumberBytes> number;
    if (s_pSierraEvdoApi->m_SwiGetPhoneNumber(number.sz, kNumberBytes, kLibraryTimeoutMs) !=
        SWI_EVDO_RCODE_OK)
        return CString();
    return number.Text();
}

CString CdmaModemSierraEvdo::GetMSID()
{
    if (!s_pSierraEvdoApi)
        return CString();
    CSierraEvdoApi& api = *s_pSierraEvdoApi;
    const WORD nam = static_cast<WORD>(m_nActiveNam);
    SWI_EVDO_HOME_SID_NID home = {};
    if (api.m_SwiPstGetHomeSidNid(nam, &home, kShortTimeoutMs) == SWI_EVDO_RCODE_OK)
        m_dwAccessValue = home.wHomeSid;
    if (m_strAccessText.IsEmpty())
    {
        DWORD carrier = 0;
        if (api.m_SwiGetCarrierID(&carrier, kShortTimeoutMs) == SWI_EVDO_RCODE_OK)
            m_strAccessText = CarrierName(static_cast<int>(carrier));
    }
    WORD activated = 0;
    if (api.m_SwiGetActivationStatus(&activated, kLibraryTimeoutMs) != SWI_EVDO_RCODE_OK || !activated)
        return kUnactivatedMsid;
    TEXT_BUFFER<kNumberBytes> msid;
    if (api.m_SwiGetIMSI(nam, msid.sz, kNumberBytes, kLibraryTimeoutMs) != SWI_EVDO_RCODE_OK)
        return CString();
    return msid.Text();
}

CString CdmaModemSierraEvdo::GetIMSI()
{
    return GetMSID();
}

bool CdmaModemSierraEvdo::QueryRssi()
{
    DWORD magnitude = 0;
    if (!m_bRssiNotified && s_pSierraEvdoApi &&
        s_pSierraEvdoApi->m_SwiEVDOGetRssi(&magnitude, kShortTimeoutMs) == SWI_EVDO_RCODE_OK)
        m_dwSignalPercent = SignalPercent(-static_cast<int>(magnitude));
    return true;
}

bool CdmaModemSierraEvdo::QueryRegStatus()
{
    if (!s_pSierraEvdoApi)
        return false;
    CSierraEvdoApi& api = *s_pSierraEvdoApi;
    if (m_bIotaActive)
    {
        m_dwRegStatus = REG_STATUS_ACTIVATION;
        m_dwGprsRegStatus = REG_STATUS_ACTIVATION;
        m_dwServiceType = SERVICE_TYPE_IOTA;
        return true;
    }
    if (!m_bInRasConnect)
        RefreshServiceBits(false);
    if (m_dwRegStatus != REG_STATUS_HOME && m_dwRegStatus != REG_STATUS_ROAMING)
    {
        DWORD service = 0;
        if (api.m_SwiGetServiceIndication(&service, kLibraryTimeoutMs) == SWI_EVDO_RCODE_OK && service > 0)
        {
            m_dwRegStatus = REG_STATUS_HOME;
            if (!m_bInRasConnect)
                StoreServiceType((m_dwServiceType & ~SERVICE_NONE) | SERVICE_IN_SERVICE);
        }
    }
    if (m_dwRegStatus == REG_STATUS_HOME)
    {
        DWORD roaming = 0;
        if (api.m_SwiGetRoamingStatus(&roaming, kLibraryTimeoutMs) == SWI_EVDO_RCODE_OK)
            m_dwRegStatus = roaming ? REG_STATUS_ROAMING : REG_STATUS_HOME;
    }
    SetNwkOprIdValue("");
    SetCarrierValue("");
    WORD sid = 0;
    const DWORD code = api.m_SwiGetTechSID(&sid, kLongTimeoutMs);
    if (code != SWI_EVDO_RCODE_OK)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo::SwiGetTechSID failed with error code %d",
                          static_cast<int>(code));
        return false;
    }
    // A CDMA card's carrier is shown as its SID.
    CString sidText;
    sidText.Format("%u", static_cast<unsigned>(sid));
    if (sidText == NO_SID)
        sidText.Empty();
    SetNwkOprIdValue(sidText);
    SetCarrierValue(sidText);
    m_dwGprsRegStatus = m_dwRegStatus;
    return true;
}

bool CdmaModemSierraEvdo::QueryGprsRegStatus()
{
    m_dwGprsRegStatus = m_dwRegStatus;
    return true;
}

AT_PARSER_RESULT_ENUM CdmaModemSierraEvdo::ParseCSS(const char* text, AT_RESPONSE_ENUM response)
{
    // The library reports registration and service; the answer gives only the SID.
    if (response == AT_RESPONSE_ERROR)
        return AT_PARSER_ERROR;
    if (response != AT_RESPONSE_OK)
        return AT_PARSER_PENDING;
    const auto tokens = SplitTokens(UpperCase(text ? text : ""), kCssSeparators);
    size_t at = 0;
    while (at < tokens.size() && tokens[at] != "+CSS")
        ++at;
    if (at < tokens.size())
        ++at;
    auto next = [&]() { return at < tokens.size() ? tokens[at++] : std::string(); };
    const std::string bandClass = next();
    if (!bandClass.empty() && bandClass[0] == '?')
        return AT_PARSER_DONE;
    const std::string band = next();
    std::string sid = next();
    if (!band.empty() && !sid.empty())
    {
        if (sid == NO_SID)
            sid.clear();
    }
    else
    {
        CDiagnostic::Logf(LOG_CATEGORY, "unexpected format for AT+CSS: No NwkOprId '%s'",
                          EscapedLineEnds(text).GetString());
    }
    SetNwkOprIdValue(sid.c_str());
    SetCarrierValue(sid.c_str());
    return AT_PARSER_DONE;
}

int CdmaModemSierraEvdo::GetNumNams()
{
    if (!s_pSierraEvdoApi)
        return 0;
    SWI_EVDO_NAM_INFO info = {};
    DWORD second = 0;
    if (s_pSierraEvdoApi->m_SwiGetNamInfo(&info, &second, kLibraryTimeoutMs) != SWI_EVDO_RCODE_OK)
        return 0;
    m_nNumNams = LOWORD(info.dwNamCount);
    return m_nNumNams;
}

int CdmaModemSierraEvdo::GetActiveNam()
{
    std::function<bool(WORD&)> readCurrent;
    if (s_pSierraEvdoApi)
        readCurrent = [](WORD& nam)
        { return s_pSierraEvdoApi->m_SwiPstGetCurrentNam(&nam, kShortTimeoutMs) == SWI_EVDO_RCODE_OK; };
    return ActiveNam("CdmaModemSierraEvdo", m_nActiveNam, readCurrent,
                     [this](int nam) { return SetActiveNam(nam); });
}

bool CdmaModemSierraEvdo::SetActiveNam(int nam)
{
    std::function<bool(WORD)> writeCurrent;
    if (s_pSierraEvdoApi)
        writeCurrent = [](WORD current)
        { return s_pSierraEvdoApi->m_SwiPstSetCurrentNam(current, kShortTimeoutMs) == SWI_EVDO_RCODE_OK; };
    if (!SelectNam("CdmaModemSierraEvdo", nam, m_nActiveNam, m_nNumNams, writeCurrent))
        return false;
    SetSubNumberValue(GetPhoneNum());
    SetMSIDValue(GetMSID());
    SetIMSIValue(GetIMSI());
    return true;
}
