// CFomaGeneric: the fixed answers of FOMA, the generic identity commands, the carrier from ATI0 and
// the signal from *DSQ.
#include "gsm/foma/foma_drivers.h"

#include "gsm/modem_internal.h"

#include <cstdlib>

using namespace gsm;

namespace
{

constexpr long NUMBER_TIMEOUT_MS = 2000;
constexpr long IDENTITY_TIMEOUT_MS = 4000;
constexpr long SIGNAL_TIMEOUT_MS = 2000;
// An answer without its level.
constexpr int RSSI_NO_LEVEL = 150;

// *DSQ levels and the signal percentage up to each: the card counts its level down as the signal
// grows, 0 being none.
struct DSQ_ROW
{
    long upTo;
    DWORD percent;
};
constexpr DSQ_ROW DSQ_PERCENT[] = {{0, 0}, {10, 60}, {13, 40}, {20, 20}};
// "*DSQ: 12,..." cut at every separator: name, the empty field after the colon, the level, more.
constexpr size_t DSQ_LEVEL_FIELD = 2;
constexpr size_t DSQ_FIELDS_NEEDED = 4;

} // namespace

CFomaGeneric::CFomaGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CFixedAnswerModem(hWnd, features, "FOMA")
{
    m_strTechnology = "FOMA";
    m_dwDefaultPdpType = WAN_PROFILE_PDP_PPP;
    if (m_pModemComm)
        m_pModemComm->RegisterParser("*DSQ", ParseDSQTrampoline, this, nullptr);
}

CFomaGeneric::~CFomaGeneric() = default;

bool CFomaGeneric::StartNotification(bool)
{
    // The card needs no start-up: SIM and registration are answered without asking it.
    return true;
}

bool CFomaGeneric::QuerySubNumber()
{
    return SendWithParser("AT+CNUM\r", NUMBER_TIMEOUT_MS, ParseCNUMTrampoline, AT_RESPONSE_OK);
}

bool CFomaGeneric::QueryManufacturersIdentity()
{
    return QueryGenericIdentity(IDENTITY_MANUFACTURER, IDENTITY_TIMEOUT_MS);
}

bool CFomaGeneric::QueryModemIdentity()
{
    return QueryGenericIdentity(IDENTITY_MODEL, IDENTITY_TIMEOUT_MS);
}

bool CFomaGeneric::QueryRevisionNumber()
{
    return QueryGenericIdentity(IDENTITY_REVISION, IDENTITY_TIMEOUT_MS);
}

bool CFomaGeneric::QueryRssi()
{
    return QueryDsqSignal(SIGNAL_TIMEOUT_MS);
}

bool CFomaGeneric::QueryCarrier()
{
    return SendWithParser("ATI0\r", NUMBER_TIMEOUT_MS, ParseI0Trampoline, AT_RESPONSE_OK);
}

bool CFomaGeneric::QueryNwkOprId()
{
    if (GetCarrierValue().IsEmpty())
        SetCarrierValue("Network");
    SetNwkOprIdValue("FOMA");
    return true;
}

bool CFomaGeneric::QueryCarrierInfo()
{
    if (!IsDeviceReady())
        return false;
    QueryCarrier();
    return QueryNwkOprId();
}

AT_PARSER_RESULT_ENUM CFomaGeneric::ParseI0(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseInformationText(text, response, [this](const CString& v) { SetCarrierValue(v); });
}

AT_PARSER_RESULT_ENUM CFomaGeneric::ParseDSQ(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto fields = SplitKeepEmpty(FirstLine(text), " :,");
                              if (fields.size() < DSQ_FIELDS_NEEDED)
                              {
                                  m_nRssiDbm = RSSI_NO_LEVEL;
                                  return AT_PARSER_DONE;
                              }
                              const long level = std::labs(std::atol(fields[DSQ_LEVEL_FIELD].c_str()));
                              m_dwSignalPercent = 0;
                              for (auto row = std::rbegin(DSQ_PERCENT); row != std::rend(DSQ_PERCENT); ++row)
                                  if (level <= row->upTo)
                                      m_dwSignalPercent = row->percent;
                              m_nRssiDbm = 0;
                              return AT_PARSER_DONE;
                          });
}
