// GprsModemSeiko: registration from the radio state, the operator from +COPN, no SMS.
#include "gsm/seiko/gprs_modem_seiko.h"

#include "gsm/modem_internal.h"

#include <support/pellum/os_version.h>

#include <cstdlib>

using namespace gsm;

namespace
{

constexpr long COMMAND_TIMEOUT_MS = 2000;
constexpr DWORD CARD_TYPE_TEXT_SMS = 0x1;
constexpr int PDP_STATE_UNKNOWN = -1;
// The service of a card that is on: GSM, circuit data and packet service.
constexpr DWORD SERVICE_ON = SERVICE_GSM | SERVICE_CIRCUIT | SERVICE_PACKET;
constexpr DWORD UNKNOWN_AREA = DWORD(-1);

CAtFormatErrorCounter s_copnErrors;

} // namespace

GprsModemSeiko::GprsModemSeiko(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features)
{
    if (m_pModemComm)
        m_pModemComm->RegisterParser("+COPN", ParseCOPNTrampoline, this, nullptr);
}

GprsModemSeiko::~GprsModemSeiko() = default;

void GprsModemSeiko::PreDelete()
{
    GprsModemGeneric::PreDelete();
}

bool GprsModemSeiko::StartNotification(bool)
{
    // The card knows none of the generic start-up's registration, SMS or storage settings.
    Send("ATE0V1X4\r", COMMAND_TIMEOUT_MS);
    m_bPduMode = (m_dwCardType & CARD_TYPE_TEXT_SMS) == 0;
    SetSupportCircuitData(true);
    return true;
}

E_SMS_STATUS GprsModemSeiko::SmsReadMessages(CSmsMessageArray&, bool& first, bool& all)
{
    first = false;
    all = false;
    return SMS_STATUS_NO_MESSAGE;
}

bool GprsModemSeiko::SmsDelete(CSmsMessageArray&, int)
{
    return false;
}

bool GprsModemSeiko::SmsSend(const wchar_t*, const wchar_t*, bool)
{
    return false;
}

bool GprsModemSeiko::QuerySmsCenterAddr()
{
    return false;
}

void GprsModemSeiko::ReportRegistrationFromRadio(DWORD& status)
{
    FastLock();
    if (!IsRadioOn())
    {
        status = REG_NOT_REGISTERED;
        StoreServiceType(SERVICE_GSM_NONE);
        m_nLac = UNKNOWN_AREA;
        m_nCellId = UNKNOWN_AREA;
    }
    else
    {
        status = REG_HOME;
        // During a data call the service type is the call's.
        if (!m_bInRasConnect)
            StoreServiceType((GetServiceTypeValue() & ~DWORD(SERVICE_NONE)) | SERVICE_ON);
    }
    FastUnlock();
}

bool GprsModemSeiko::QueryRegStatus()
{
    ReportRegistrationFromRadio(m_dwRegStatus);
    return true;
}

bool GprsModemSeiko::QueryGprsRegStatus()
{
    ReportRegistrationFromRadio(m_dwGprsRegStatus);
    return true;
}

bool GprsModemSeiko::QueryNetworkInfo()
{
    return QueryCarrier();
}

bool GprsModemSeiko::QueryNwkOprId()
{
    return QueryCarrier();
}

bool GprsModemSeiko::QueryCarrierInfo()
{
    return QueryCarrier();
}

bool GprsModemSeiko::QueryCarrier()
{
    if (!IsDeviceReady())
        return false;
    if (!IsRadioOn())
    {
        SetNwkOprIdValue("");
        SetCarrierValue("");
        return true;
    }
    return Query("AT+COPN\r", "+COPN", COMMAND_TIMEOUT_MS);
}

int GprsModemSeiko::GetPdpState()
{
    return PDP_STATE_UNKNOWN;
}

bool GprsModemSeiko::SetRasDialParams(CString& entryName)
{
    if (!GprsModemGeneric::SetRasDialParams(entryName))
        return false;
    // On NT systems the modem's own initialisation string would undo the card's settings.
    if (OpSysVersion == OS_VERSION_NT)
    {
        CString none;
        SetRegistryUserInitKey(none);
    }
    return true;
}

AT_PARSER_RESULT_ENUM GprsModemSeiko::ParseCOPN(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              static constexpr char UNEXPECTED[] =
                                  "GprsModemGeneric: Unexpected format in +COPN processing: %s";
                              const auto tokens = FirstLineTokens(text, ":,\"");
                              if (tokens.size() < 2)
                                  return s_copnErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                              const std::string id = Trimmed(tokens[1]);
                              SetNwkOprIdValue(id.c_str());
                              if (std::atol(id.c_str()) <= 0)
                                  SetCarrierValue(" ");
                              else if (tokens.size() < 3)
                                  return s_copnErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                              else
                                  SetCarrierValue(Trimmed(tokens[2]).c_str());
                              s_copnErrors.Reset();
                              return AT_PARSER_DONE;
                          });
}
