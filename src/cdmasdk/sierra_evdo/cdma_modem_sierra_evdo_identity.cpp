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

constexpr DWORD kCardInfoRetries = 5;
constexpr const char* kCssSeparators = " :,\r\n";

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
    ReadHardwareVersion(*s_pSierraEvdoApi);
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
    return ReadRevision(s_pSierraEvdoApi);
}

bool CdmaModemSierraEvdo::QueryImei()
{
    return ReadEsn(s_pSierraEvdoApi);
}

CString CdmaModemSierraEvdo::GetPhoneNum()
{
    return ReadPhoneNumber(s_pSierraEvdoApi);
}

CString CdmaModemSierraEvdo::GetMSID()
{
    if (!s_pSierraEvdoApi)
        return CString();
    CSierraEvdoApi& api = *s_pSierraEvdoApi;
    SWI_EVDO_HOME_SID_NID home = {};
    if (api.m_SwiPstGetHomeSidNid(static_cast<WORD>(m_nActiveNam), &home, kShortTimeoutMs) ==
        SWI_EVDO_RCODE_OK)
        m_dwAccessValue = home.wHomeSid;
    ReadCarrierName(api, m_strAccessText);
    return ReadMsid(api);
}

bool CdmaModemSierraEvdo::QueryRssi()
{
    return ReadSignal(s_pSierraEvdoApi, &CSierraEvdoApi::m_SwiEVDOGetRssi);
}

bool CdmaModemSierraEvdo::QueryRegStatus()
{
    if (!s_pSierraEvdoApi)
        return false;
    CSierraEvdoApi& api = *s_pSierraEvdoApi;
    if (m_bIotaActive)
    {
        ReportActivationRegistration();
        return true;
    }
    ReadRegistration(api, true);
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
    return ReadActiveNam(s_pSierraEvdoApi);
}

bool CdmaModemSierraEvdo::SetActiveNam(int nam)
{
    return SelectActiveNam(s_pSierraEvdoApi, nam);
}
