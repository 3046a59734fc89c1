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

constexpr DWORD kCardInfoRetries = 5;
constexpr WORD kNoMipError = 0xFFFF;
constexpr long kCssTimeoutMs = 1000;
constexpr const char* kCssSeparators = " :,\r\n";

} // namespace

bool CdmaModemSierra::QueryRssi()
{
    return ReadSignal(s_pSierraCdmaApi, &CSierraCdmaApi::m_SwiGetRssi);
}

bool CdmaModemSierra::QueryRegStatus()
{
    if (!s_pSierraCdmaApi)
        return false;
    CSierraCdmaApi& api = *s_pSierraCdmaApi;
    if (api.m_bIotaSupported && m_bIotaActive)
    {
        ReportActivationRegistration();
        return true;
    }
    ReadRegistration(api, m_bEvdoWrapper);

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
    return ReadEsn(s_pSierraCdmaApi);
}

bool CdmaModemSierra::QueryRevisionNumber()
{
    return ReadRevision(s_pSierraCdmaApi);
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
        ReadHardwareVersion(*s_pSierraCdmaApi);
    (void)bResult;
    return true;
}

CString CdmaModemSierra::GetPhoneNum()
{
    return ReadPhoneNumber(s_pSierraCdmaApi);
}

CString CdmaModemSierra::GetMSID()
{
    if (!s_pSierraCdmaApi)
        return CString();
    CString carrier = GetDeviceCarrierValue();
    if (ReadCarrierName(*s_pSierraCdmaApi, carrier))
        SetDeviceCarrierValue(carrier);
    return ReadMsid(*s_pSierraCdmaApi);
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
    return ReadActiveNam(s_pSierraCdmaApi);
}

bool CdmaModemSierra::SetActiveNam(int nam)
{
    return SelectActiveNam(s_pSierraCdmaApi, nam);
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
