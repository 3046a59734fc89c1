#include "cdma/gtran/cdma_modem_gtran.h"

#include "cdma/cdma_internal.h"

#include <cstdlib>

using namespace cdma;

namespace
{

constexpr DWORD GTRAN_CAPABILITIES = 0x5d;
constexpr long GTSTAT_TIMEOUT_MS = 1000;
constexpr int HOLD_TIMEOUT_MS = 1000;
constexpr int HANGUP_TIMEOUT_MS = 5000;
constexpr size_t GTSTAT_FIELDS = 4;
constexpr char GTSTAT_PREFIX[] = "+GTSTAT:";

} // namespace

CdmaModemGtran::CdmaModemGtran(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features)
{
    m_dwCapabilities = GTRAN_CAPABILITIES;
    m_strTechnology = "CDMA";
    if (m_pModemComm)
        m_pModemComm->RegisterParser("+GTSTAT", ParseGTSTATTrampoline, this, nullptr);
}

bool CdmaModemGtran::QueryGprsRegStatus()
{
    if (!IsDeviceReady())
        return false;
    if (Query("AT+GTSTAT?\r", "+GTSTAT", GTSTAT_TIMEOUT_MS))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemGtran:: AT+GTSTAT? failed");
    return false;
}

AT_PARSER_RESULT_ENUM CdmaModemGtran::ParseGTSTAT(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const std::string answer = UpperCase(AnswerBody(text));
                              const size_t at = answer.find(GTSTAT_PREFIX);
                              if (at == std::string::npos)
                                  return AT_PARSER_ERROR;
                              std::string fields = answer.substr(at + sizeof GTSTAT_PREFIX - 1);
                              fields = fields.substr(0, fields.find_first_of("\r\n"));
                              size_t count = 1;
                              for (char c : fields)
                                  count += c == ',' ? 1 : 0;
                              if (count != GTSTAT_FIELDS)
                                  return AT_PARSER_ERROR;
                              // The first three fields are not used; the fourth says whether the card roams.
                              const DWORD status = std::atoi(fields.c_str() + fields.rfind(',') + 1) != 0
                                                       ? REG_STATUS_ROAMING
                                                       : REG_STATUS_HOME;
                              m_dwRegStatus = status;
                              m_dwGprsRegStatus = status;
                              return AT_PARSER_DONE;
                          });
}

bool CdmaModemGtran::SmsDelete(CSmsMessageArray&, int)
{
    return true;
}

int CdmaModemGtran::SmsReadNewOld(bool, int, int, int)
{
    return 0;
}

bool CdmaModemGtran::SmsReadIndex(int, int)
{
    return true;
}

bool CdmaModemGtran::VoiceHold(int)
{
    CString exchange("ATD!");
    QueryAt(exchange, IsATResponseCompleteGeneral, HOLD_TIMEOUT_MS);
    m_InVoiceConnect = true;
    return true;
}

bool CdmaModemGtran::VoiceDisconnect(int, bool flag)
{
    CString exchange(flag ? "ATD!" : "AT+CHV");
    QueryAt(exchange, IsATResponseCompleteHangup, HANGUP_TIMEOUT_MS);
    if (!flag)
        m_InVoiceConnect = false;
    return true;
}
