// CdmaModemGeneric: identity (ESN, model, revision, maker), registration and SID from +CSS, signal from
// +CSQ, and the card-information round.
#include "cdma/cdma_internal.h"

#include <codec/ascii.h>
#include <codec/signal.h>

#include <cstdlib>

using namespace cdma;

namespace
{

constexpr long IDENTITY_TIMEOUT_MS = 1000;
constexpr long NETWORK_TIMEOUT_MS = 5000;
constexpr int IDENTITY_TRIES = 2;
constexpr DWORD CARD_INFO_MAX_RETRIES = 5;

constexpr const char* GSN_SEPARATORS = " :\r\n";
constexpr const char* IDENTITY_SEPARATORS = ":\r\n";
constexpr const char* FIELD_SEPARATORS = " :,\r\n";

// The accepted tokens of each band of a +CSS answer.
constexpr const char* BAND_TOKENS[] = {
    "CA", "6",       // cellular A
    "CB", "7",       // cellular B
    "A",  "0", "PA", // PCS A
    "B",  "1", "PB", // PCS B
    "C",  "2", "PC", // PCS C
    "D",  "3", "PD", // PCS D
    "E",  "4", "PE", // PCS E
    "F",  "5", "PF", // PCS F
};

// The fields of a registration or signal answer: its body without the final OK, upper-cased, split at
// blanks, colons, commas and line ends.
std::vector<std::string> AnswerFields(const char* text)
{
    return SplitTokens(UpperCase(AnswerBody(text)), FIELD_SEPARATORS);
}

bool IsBand(const std::string& token)
{
    for (const char* band : BAND_TOKENS)
        if (token == band)
            return true;
    return false;
}

// The token after the one that holds prefix; the first token when the answer carries no prefix.
std::string ValueAfterPrefix(const std::vector<std::string>& tokens, const char* prefix)
{
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].find(prefix) != std::string::npos)
            return i + 1 < tokens.size() ? tokens[i + 1] : std::string();
    return tokens.empty() ? std::string() : tokens.front();
}

// Where the fields of an answer start: after the prefix token when the format is checked, else at the
// first token. npos when a checked answer lacks the prefix.
size_t FieldsStart(const std::vector<std::string>& tokens, const char* prefix, bool checked)
{
    if (!checked)
        return 0;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i] == prefix)
            return i + 1;
    return std::string::npos;
}

} // namespace

bool CdmaModemGeneric::QueryIdentity(const char* command, AT_PARSER parser, AT_RESPONSE_ENUM code, int tries,
                                     const char* failureLog, long timeoutMs)
{
    for (int attempt = 0; attempt < tries; ++attempt)
        if (SendWithParser(command, timeoutMs, parser, code))
            return true;
    CDiagnostic::Log(LOG_CATEGORY, failureLog);
    return false;
}

bool CdmaModemGeneric::QueryImei()
{
    return QueryIdentity("AT+GSN\r", ParseGSNTrampoline, m_codeGSN, IDENTITY_TRIES, "AT+GSN failed",
                         IDENTITY_TIMEOUT_MS);
}

bool CdmaModemGeneric::QueryModemIdentity()
{
    return QueryIdentity("AT+GMM\r", ParseGMMTrampoline, m_codeGMM, IDENTITY_TRIES, "AT+GMM failed",
                         IDENTITY_TIMEOUT_MS);
}

bool CdmaModemGeneric::QueryManufacturersIdentity()
{
    return QueryIdentity("AT+GMI\r", ParseGMITrampoline, m_codeGMI, IDENTITY_TRIES, "AT+GMI failed",
                         IDENTITY_TIMEOUT_MS);
}

bool CdmaModemGeneric::QueryRevisionNumber()
{
    return QueryIdentity("AT+GMR\r", ParseGMRTrampoline, m_codeGMR, 1, "AT+GMR failed", IDENTITY_TIMEOUT_MS);
}

bool CdmaModemGeneric::QueryRssi()
{
    return ReadSignal("AT+CSQ failed", NETWORK_TIMEOUT_MS);
}

bool CdmaModemGeneric::ReadSignal(const char* failureLog, long timeoutMs)
{
    if (!IsDeviceReady())
        return false;
    return QueryIdentity("AT+CSQ?\r", ParseCSQTrampoline, m_codeCSQ, 1, failureLog, timeoutMs);
}

bool CdmaModemGeneric::QueryRegStatus()
{
    return ReadServingSystem(IDENTITY_TRIES, NETWORK_TIMEOUT_MS);
}

bool CdmaModemGeneric::ReadServingSystem(int tries, long timeoutMs)
{
    if (!IsDeviceReady())
        return false;
    if (!QueryIdentity("AT+CSS?\r", ParseCSSTrampoline, m_codeCSS, tries, "AT+CSS? failed", timeoutMs))
        return false;
    StoreSid(GetNwkOprIdValue());
    return true;
}

void CdmaModemGeneric::StoreSid(const CString& sid)
{
    CString id = sid;
    if (id == NO_SID)
    {
        id.Empty();
        m_dwRegStatus = REG_STATUS_NOT_REGISTERED;
        StoreServiceType(SERVICE_NO_SERVICE);
    }
    SetNwkOprIdValue(id);
    // A CDMA card's carrier is shown as its SID.
    SetCarrierValue(id);
}

bool CdmaModemGeneric::QueryGprsRegStatus()
{
    const bool result = QueryRegStatus();
    m_dwGprsRegStatus = m_dwRegStatus;
    return result;
}

bool CdmaModemGeneric::QueryCarrier()
{
    return QueryRegStatus();
}

bool CdmaModemGeneric::QueryNetworkInfo()
{
    if (!IsDeviceReady())
        return false;
    m_bNetworkInfoValid = 1;
    if (GetCarrierValue().IsEmpty())
    {
        if (IsDeviceReady())
        {
            QueryCarrier();
            if (!QueryNwkOprId())
                m_bNetworkInfoValid = 0;
        }
        else
            m_bNetworkInfoValid = 0;
    }
    if (GetNwkOprIdValue().IsEmpty())
        QueryNwkOprId();
    return true;
}

bool CdmaModemGeneric::QuerySubNumber()
{
    if (!IsDeviceReady())
        return false;
    const CString number = GetPhoneNum();
    SetSubNumberValue(number);
    return !number.IsEmpty();
}

bool CdmaModemGeneric::QueryActivityStatus()
{
    IsDeviceReady();
    return false;
}

bool CdmaModemGeneric::QueryCardInfo(bool reset)
{
    if (reset)
    {
        m_bDevInfoValid = 0;
        m_dwCardInfoRetries = 0;
        ForgetIdentity(IDENTITY_MANUFACTURER | IDENTITY_MODEL | IDENTITY_REVISION | IDENTITY_IMEI);
    }
    if (!IsDeviceReady())
        return false;
    if (m_dwCardInfoRetries >= CARD_INFO_MAX_RETRIES)
    {
        // Five rounds did not complete the identity: what was read is all the card gives.
        m_bDevInfoValid = 1;
        return true;
    }
    bool complete = QueryMissingIdentity(IDENTITY_MANUFACTURER | IDENTITY_MODEL | IDENTITY_REVISION);
    if (GetImeiValue().IsEmpty())
    {
        if (!QueryImei())
            complete = false;
        SetSubNumberValue(GetPhoneNum());
    }
    m_dwCardInfoRetries = complete ? 0 : m_dwCardInfoRetries + 1;
    m_bDevInfoValid = complete ? 1 : 0;
    return true;
}

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParseGSN(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              std::string value =
                                  ValueAfterPrefix(SplitTokens(AnswerBody(text), GSN_SEPARATORS), "+GSN");
                              if (value.rfind("0x", 0) == 0 || value.rfind("0X", 0) == 0)
                                  value.erase(0, 2);
                              if (value.empty())
                              {
                                  CDiagnostic::Log(LOG_CATEGORY, "CdmaModemGeneric::Imei value is empty,  "
                                                                 "device may be missing IMEI.");
                                  return AT_PARSER_ERROR;
                              }
                              SetImeiValue(value.c_str());
                              return AT_PARSER_DONE;
                          });
}

namespace
{

// The trimmed value of an identity answer (+GMM, +GMR, +GMI).
CString IdentityValue(const char* text, const char* prefix)
{
    const std::string value = ValueAfterPrefix(SplitTokens(AnswerBody(text), IDENTITY_SEPARATORS), prefix);
    return CString(std::string(wan::codec::TrimBlanks(value)).c_str());
}

} // namespace

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParseGMM(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              SetModemIdentifyValue(IdentityValue(text, "+GMM"));
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParseGMR(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              SetRevisionNumberIdentityValue(IdentityValue(text, "+GMR"));
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParseGMI(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              SetManufacturerValue(IdentityValue(text, "+GMI"));
                              return AT_PARSER_DONE;
                          });
}

void CdmaModemGeneric::StoreSignal(int raw)
{
    FastLock();
    m_nRssiDbm = raw;
    m_dwSignalPercent = DWORD(wan::codec::CdmaCsqPercent(raw));
    FastUnlock();
}

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParseCSQ(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto tokens = AnswerFields(text);
                              const size_t start = FieldsStart(tokens, "+CSQ", m_bCheckResponseFormat);
                              constexpr size_t MIN_TOKENS = 3;
                              if (start == std::string::npos ||
                                  (m_bCheckResponseFormat && tokens.size() < MIN_TOKENS) ||
                                  start >= tokens.size())
                                  return FormatError("unexpected format for AT+CSQ '%s'", text);
                              int raw = std::atoi(tokens[start].c_str());
                              if (raw == wan::codec::kCsqUnknown)
                                  raw = 0;
                              StoreSignal(raw);
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParseCSS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto tokens = AnswerFields(text);
                              size_t at = FieldsStart(tokens, "+CSS", m_bCheckResponseFormat);
                              if (at == std::string::npos)
                                  return FormatError("unexpected format for AT+CSS '%s'", text);
                              auto next = [&]() { return at < tokens.size() ? tokens[at++] : std::string(); };

                              const std::string bandClass = next();
                              if (!bandClass.empty() && bandClass[0] == '?')
                              {
                                  m_dwRegStatus = REG_STATUS_NOT_REGISTERED;
                                  StoreServiceType(SERVICE_NO_SERVICE);
                                  return AT_PARSER_DONE;
                              }
                              m_dwRegStatus = REG_STATUS_HOME;
                              if (!m_bInRasConnect)
                                  StoreServiceType(SERVICE_IN_SERVICE);
                              if (!IsBand(next()))
                              {
                                  m_dwRegStatus = REG_STATUS_NOT_REGISTERED;
                                  StoreServiceType(SERVICE_NO_SERVICE);
                              }
                              std::string sid = next();
                              if (sid.empty())
                              {
                                  SetNwkOprIdValue("");
                                  return FormatError("unexpected format for AT+CSS: No NwkOprId '%s'", text);
                              }
                              if (sid == NO_SID)
                                  sid.clear();
                              SetNwkOprIdValue(sid.c_str());
                              return AT_PARSER_DONE;
                          });
}

void CdmaModemGeneric::RegisterRegistrationParsers()
{
    if (!m_pModemComm)
        return;
    m_pModemComm->RegisterParser("+CSS", ParseCSSTrampoline, this, &m_codeCSS);
    m_pModemComm->RegisterParser("+CSQ", ParseCSQTrampoline, this, &m_codeCSQ);
}

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParsePositionalCSQ(const char* text, AT_RESPONSE_ENUM response,
                                                           bool keepUnknown)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto tokens = AnswerFields(text);
                              int raw = tokens.empty() ? 0 : std::atoi(tokens.front().c_str());
                              if (raw == wan::codec::kCsqUnknown && !keepUnknown)
                                  raw = 0;
                              StoreSignal(raw);
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM CdmaModemGeneric::ParsePositionalCSS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto tokens = AnswerFields(text);
                              m_dwRegStatus = REG_STATUS_HOME;
                              if (!m_bInRasConnect)
                                  StoreServiceType(SERVICE_IN_SERVICE);
                              // The first token is the band class; the SID follows. "99999" is left
                              // for QueryRegStatus to clear.
                              const std::string sid = tokens.size() > 1 ? tokens[1] : std::string();
                              SetNwkOprIdValue(sid.c_str());
                              if (sid.empty())
                                  return FormatError("unexpected format for AT+CSS: No NwkOprId '%s'", text);
                              return AT_PARSER_DONE;
                          });
}
