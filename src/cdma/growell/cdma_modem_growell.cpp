#include "cdma/growell/cdma_modem_growell.h"

#include "cdma/cdma_internal.h"

#include <codec/ascii.h>

#include <cstdlib>
#include <cstring>

using namespace cdma;

namespace
{

constexpr long QUERY_TIMEOUT_MS = 1000;
constexpr DWORD OPTION_SET = 3;
constexpr DWORD OPTION_UNSET = 2;

// The option word of a field that the card gave empty or not.
DWORD OptionOf(const CString& value)
{
    return value.IsEmpty() ? OPTION_UNSET : OPTION_SET;
}

} // namespace

CdmaModemGrowell::CdmaModemGrowell(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features)
{
    m_strTechnology = "CDMA";
    if (m_pModemComm)
    {
        m_pModemComm->RegisterParser("+CSS", ParseCSSTrampoline, this, &m_codeCSS);
        m_pModemComm->RegisterParser("+CAD", ParseCADTrampoline, this, &m_codeCAD);
        m_pModemComm->RegisterParser("+QCMIP", ParseQCMIPTrampoline, this, &m_codeQCMIP);
    }
}

bool CdmaModemGrowell::QueryRegStatus()
{
    m_dwRegStatus = REG_STATUS_NOT_REGISTERED;
    if (!IsDeviceReady())
        return false;
    if (!Query("AT+CAD?\r", "+CAD", QUERY_TIMEOUT_MS))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemGrowell:: AT+CAD? failed");
        return false;
    }
    if (!Query("AT+CSS?\r", "+CSS", QUERY_TIMEOUT_MS))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemGrowell:: AT+CSS? failed");
        return false;
    }
    return true;
}

AT_PARSER_RESULT_ENUM CdmaModemGrowell::ParseCAD(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const std::string answer = UpperCase(AnswerBody(text));
                              const size_t prefix = answer.find("+CAD:");
                              if (prefix != std::string::npos &&
                                  answer.find('1', prefix) != std::string::npos)
                                  m_dwRegStatus = REG_STATUS_HOME;
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM CdmaModemGrowell::ParseCSS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const std::string answer = UpperCase(AnswerBody(text));
                              const size_t comma = answer.find(',');
                              if (answer.find("+CSS:") == std::string::npos || comma == std::string::npos)
                                  return FormatError("unexpected format for AT+CSS '%s'", text);
                              const auto tokens =
                                  SplitTokens(std::string_view(answer).substr(comma + 1), " ,\r\n");
                              std::string sid = tokens.empty() ? std::string() : tokens.front();
                              if (sid == NO_SID)
                                  sid.clear();
                              SetNwkOprIdValue(sid.c_str());
                              SetCarrierValue(sid.c_str());
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM CdmaModemGrowell::ParseQCMIP(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const std::string answer = AnswerBody(text);
            const size_t colon = answer.find(':');
            if (colon == std::string::npos)
                return FormatError("CdmaModemGrowell::Unexpected response format: %s", text);
            // The value keeps the card's case: an NAI or a secret is not to be
            // upper-cased. Only the "Unset" mark is compared without regard to case.
            const std::string_view rest = std::string_view(answer).substr(colon + 1);
            const std::string value(wan::codec::TrimBlanks(rest.substr(0, rest.find_first_of("\r\n"))));
            m_strParameter = wan::codec::EqualsIgnoringCase(value, "UNSET") ? "" : CString(value.c_str());
            return AT_PARSER_DONE;
        });
}

bool CdmaModemGrowell::GetParameter(const char* query, CString& value)
{
    value.Empty();
    m_strParameter.Empty();
    const CString command = CString(query) + "\r";
    if (SendWithParser(command, QUERY_TIMEOUT_MS, ParseQCMIPTrampoline, m_codeQCMIP))
    {
        value = m_strParameter;
        return true;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemGrowell:: %s failed", query);
    return false;
}

int CdmaModemGrowell::IsATResponseCompleteQualcomm(unsigned char* received)
{
    using wan::at::Complete;
    using wan::at::Holds;
    if (!Holds(received, "\n"))
        return 0;
    if (Holds(received, "OK"))
        return Complete(AT_RESULT_OK);
    if (Holds(received, "ERROR"))
        return Complete(AT_RESULT_ERROR);
    // An echoed vendor command whose answer line has ended.
    const char* text = reinterpret_cast<const char*>(received);
    const char* command = std::strstr(text, "AT$");
    const char* colon = command ? std::strchr(command, ':') : nullptr;
    return colon && std::strchr(colon, '\n') ? Complete(AT_RESULT_OK) : 0;
}

bool CdmaModemGrowell::ReadProfile(int number)
{
    if (number < 0 || size_t(number) >= m_Profiles.size())
        return false;
    CUsrConnProfile& profile = m_Profiles[size_t(number)];
    if (!GetParameter("AT$QCMIPNAI?", profile.m_strMipNai))
    {
        profile.m_bValid = false;
        return false;
    }
    profile.m_dwMipNaiFlags = OptionOf(profile.m_strMipNai);

    // The card answers for its current profile: these queries do not select the profile first.
    GetParameter("AT$QCMIPHA?", profile.m_strMipHomeAddr);
    GetParameter("AT$QCMIPPHA?", profile.m_strMipPrimaryHa);
    GetParameter("AT$QCMIPSHA?", profile.m_strMipSecondaryHa);
    GetParameter("AT$QCMIPMASPI?", profile.m_strMipMnAaaSpi);
    profile.m_dwMipMnAaaSpiFlags = OptionOf(profile.m_strMipMnAaaSpi);
    GetParameter("AT$QCMIPMHSPI?", profile.m_strMipMnHaSpi);
    profile.m_dwMipMnHaSpiFlags = OptionOf(profile.m_strMipMnHaSpi);
    CString reverse;
    GetParameter("AT$QCMIPRT?", reverse);
    profile.m_bMipReverseTunneling = std::atoi(reverse) != 0;
    GetParameter("AT$QCMIPMASS?", profile.m_strMipMnAaaSecret);
    profile.m_dwMipMnAaaSecretFlags = OptionOf(profile.m_strMipMnAaaSecret);
    GetParameter("AT$QCMIPMHSS?", profile.m_strMipMnHaSecret);
    profile.m_dwMipMnHaSecretFlags = OptionOf(profile.m_strMipMnHaSecret);

    profile.m_bValid = true;
    profile.m_nProfile = number;
    return true;
}
