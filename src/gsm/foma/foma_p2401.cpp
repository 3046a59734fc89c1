// CFomaModemP2401: a FOMA card that behaves as a PHS card, but for its identity, signal and carrier.
#include "gsm/foma/foma_drivers.h"

#include "gsm/modem_internal.h"

#include <cstdlib>

using namespace gsm;

namespace
{

constexpr long NUMBER_TIMEOUT_MS = 2000;
constexpr long COMMAND_TIMEOUT_MS = 10000;
constexpr int RSSI_NO_LEVEL = 150;
// The card's level counts down from -15 dBm.
constexpr int DBM_AT_LEVEL_0 = -15;

CAtFormatErrorCounter s_dsqErrors;

} // namespace

CFomaModemP2401::CFomaModemP2401(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CPhsGeneric(hWnd, features)
{
    m_strTechnology = "FOMA";
    if (m_pModemComm)
        m_pModemComm->RegisterParser("*DSQ", ParseDSQTrampoline, this, nullptr);
}

CFomaModemP2401::~CFomaModemP2401() = default;

bool CFomaModemP2401::QuerySubNumber()
{
    return Query("AT+CNUM\r", "+CNUM", NUMBER_TIMEOUT_MS);
}

bool CFomaModemP2401::QueryManufacturersIdentity()
{
    return QueryGenericIdentity(IDENTITY_MANUFACTURER, COMMAND_TIMEOUT_MS);
}

bool CFomaModemP2401::QueryModemIdentity()
{
    return QueryGenericIdentity(IDENTITY_MODEL, COMMAND_TIMEOUT_MS);
}

bool CFomaModemP2401::QueryRevisionNumber()
{
    return QueryGenericIdentity(IDENTITY_REVISION, COMMAND_TIMEOUT_MS);
}

bool CFomaModemP2401::QueryImei()
{
    if (SendWithParser("AT+CGSN\r", COMMAND_TIMEOUT_MS, ParseCGSNTrampoline, m_codeCGSN | AT_RESPONSE_OK))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "CFomaModemP2401::failed to query imei, device may be missing IMEI.");
    return false;
}

bool CFomaModemP2401::QueryRssi()
{
    return QueryDsqSignal(COMMAND_TIMEOUT_MS);
}

bool CFomaModemP2401::QueryCarrier()
{
    return SendWithParser("ATI0\r", COMMAND_TIMEOUT_MS, ParseI0Trampoline, AT_RESPONSE_OK);
}

AT_PARSER_RESULT_ENUM CFomaModemP2401::ParseI0(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetCarrierValue(v); });
}

AT_PARSER_RESULT_ENUM CFomaModemP2401::ParseDSQ(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto tokens = FirstLineTokens(text);
                              if (tokens.size() < 2)
                              {
                                  m_nRssiDbm = RSSI_NO_LEVEL;
                                  return s_dsqErrors.Fail(
                                      LOG_CATEGORY, "CFomaGeneric: Unexpected format in *DSQ processing: %s",
                                      text);
                              }
                              m_nRssiDbm = DBM_AT_LEVEL_0 - std::atoi(tokens[1].c_str());
                              s_dsqErrors.Reset();
                              return AT_PARSER_DONE;
                          });
}
