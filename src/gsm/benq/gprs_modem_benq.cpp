// GprsModemBenQ: the %BAND command and the BenQ start-up.
#include "gsm/benq/gprs_modem_benq.h"

#include "gsm/modem_internal.h"

using namespace gsm;

namespace
{

constexpr long COMMAND_TIMEOUT_MS = 2000;
constexpr BYTE VOICE_ACTIVITY = 1;
constexpr DWORD CAPABILITIES = 127;
// %BAND values: 3 sets the second band, 4 the first; in answers 4 is the first band, 3 or less the
// second, 5 or more another one.
constexpr int BAND_SET_SECOND = 3;
constexpr int BAND_SET_FIRST = 4;
constexpr long BAND_FIRST_VALUE = 4;

CAtFormatErrorCounter s_bandErrors;

} // namespace

GprsModemBenQ::GprsModemBenQ(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features)
{
    m_byVoiceActivity = VOICE_ACTIVITY;
    m_dwCapabilities = CAPABILITIES;
    if (m_pModemComm)
        m_pModemComm->RegisterParser("BAND", ParseBANDTrampoline, this, nullptr);
}

GprsModemBenQ::~GprsModemBenQ() = default;

bool GprsModemBenQ::StartNotification(bool firstTime)
{
    if (!GprsModemGeneric::StartNotification(firstTime))
        return false;
    // The card does not pick its operator by itself, and its audio goes nowhere until told; neither
    // failure stops the start.
    if (Send("AT+COPS=0\r", COMMAND_TIMEOUT_MS))
        OutputDebugStringA("GPRS: OK with AT+COPS=0\n");
    if (Send("AT$AUPATH=2,1\r", COMMAND_TIMEOUT_MS))
        OutputDebugStringA("GPRS: OK with AT$AUPATH=2,1\n");
    return true;
}

bool GprsModemBenQ::QueryGsmBand()
{
    return Query("AT%BAND?\r", "BAND", COMMAND_TIMEOUT_MS);
}

bool GprsModemBenQ::SetGsmBand(E_FREQ_BAND band)
{
    CString command;
    command.Format("AT%%BAND=1,%d\r", band == FREQ_BAND_SECOND ? BAND_SET_SECOND : BAND_SET_FIRST);
    return SetBandAndReadBack(command, COMMAND_TIMEOUT_MS);
}

AT_PARSER_RESULT_ENUM GprsModemBenQ::ParseBAND(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              if (std::string_view(text).starts_with("BAND: ("))
                              {
                                  s_bandErrors.Reset();
                                  return AT_PARSER_DONE;
                              }
                              const auto value = TokenValue(FirstLineTokens(text), 1);
                              if (!value)
                                  return s_bandErrors.Fail(
                                      LOG_CATEGORY,
                                      "GprsModemGeneric: Unexpected format in %%BAND processing: %s", text);
                              s_bandErrors.Reset();
                              if (*value == BAND_FIRST_VALUE)
                                  m_eGsmBand = FREQ_BAND_FIRST;
                              else if (*value < BAND_FIRST_VALUE)
                                  m_eGsmBand = FREQ_BAND_SECOND;
                              else
                                  m_eGsmBand = FREQ_BAND_NONE;
                              return AT_PARSER_DONE;
                          });
}
