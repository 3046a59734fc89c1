// GprsOptionDev: the Option card whose only difference is its band command (_OSBM).
#include "gsm/option/gprs_modem_option.h"

#include "gsm/modem_internal.h"

using namespace gsm;

namespace
{

constexpr long BAND_TIMEOUT_MS = 2000;
constexpr BYTE VOICE_ACTIVITY = 1;
constexpr DWORD CAPABILITIES = 127;
// The card's _OSBM values: 4 sets the second band, 5 the first.
constexpr int OSBM_SET_SECOND = 4;
constexpr int OSBM_SET_FIRST = 5;

} // namespace

GprsOptionDev::GprsOptionDev(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features)
{
    m_byVoiceActivity = VOICE_ACTIVITY;
    m_dwCapabilities = CAPABILITIES;
    if (m_pModemComm)
        m_pModemComm->RegisterParser("OSBM", ParseOSBMTrampoline, this, nullptr);
}

GprsOptionDev::~GprsOptionDev() = default;

bool GprsOptionDev::QueryGsmBand()
{
    return Query("AT_OSBM?\r", "OSBM", BAND_TIMEOUT_MS);
}

bool GprsOptionDev::SetGsmBand(E_FREQ_BAND band)
{
    CString command;
    command.Format("AT_OSBM=%d\r", band == FREQ_BAND_SECOND ? OSBM_SET_SECOND : OSBM_SET_FIRST);
    return SetBandAndReadBack(command, BAND_TIMEOUT_MS);
}

AT_PARSER_RESULT_ENUM GprsOptionDev::ParseOSBM(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              // The test form lists the values and changes nothing.
                              if (std::string_view(text).starts_with("OSBM: ("))
                                  return AT_PARSER_DONE;
                              const auto tokens = FirstLineTokens(text, " :,\"");
                              const auto value = TokenValue(tokens, 1);
                              if (!value || *value == 1)
                                  return AT_PARSER_DONE;
                              if (*value == 2 || *value == 4)
                                  m_eGsmBand = FREQ_BAND_SECOND;
                              else if (*value == 3 || *value == 5)
                                  m_eGsmBand = FREQ_BAND_FIRST;
                              else
                                  m_eGsmBand = FREQ_BAND_NONE;
                              return AT_PARSER_DONE;
                          });
}
