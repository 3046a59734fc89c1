// CFixedAnswerModem: the fixed answers of the FOMA and PHS cards.
#include "gsm/fixed_answer_modem.h"

#include "gsm/modem_internal.h"

using namespace gsm;

namespace
{

constexpr DWORD SIM_STATUS_READY = SIM_READY;
constexpr DWORD SERVICE_REGISTERED = SERVICE_GSM | SERVICE_CIRCUIT | SERVICE_PACKET;
// These cards take longer to show up again after a device change.
constexpr int DEVICE_CHANGE_TIMER_MS = 7000;
// The RSSI word of a FOMA card without coverage.
constexpr int RSSI_NO_COVERAGE = 101;

} // namespace

CFixedAnswerModem::CFixedAnswerModem(HWND hWnd, const DEVICE_FEATURE_STRUCT* features,
                                     const char* defaultDunName)
    : GprsModemGeneric(hWnd, features), m_dwCardVariant(m_Features.CardType),
      m_pszDefaultDunName(defaultDunName)
{
    m_strInitMarker.Empty();
    SetSupportCircuitData(true);
}

CFixedAnswerModem::~CFixedAnswerModem() = default;

bool CFixedAnswerModem::QuerySimPinInfo(bool notify)
{
    ReportSimReady(notify, SIM_STATUS_READY);
    return true;
}

bool CFixedAnswerModem::IsDeviceReady()
{
    return true;
}

E_SMS_STATUS CFixedAnswerModem::SmsReadMessages(CSmsMessageArray&, bool& first, bool& all)
{
    first = false;
    all = false;
    return SMS_STATUS_NO_MESSAGE;
}

bool CFixedAnswerModem::QueryRegStatus()
{
    ReportRegistered(false, SERVICE_REGISTERED);
    return true;
}

bool CFixedAnswerModem::QueryGprsRegStatus()
{
    ReportRegistered(true, SERVICE_REGISTERED);
    return true;
}

CString CFixedAnswerModem::GetFormatedSubscriberNumber()
{
    return GroupInFours(GetSubNumberValue());
}

bool CFixedAnswerModem::QueryActivityStatus()
{
    return false;
}

int CFixedAnswerModem::GetDeviceChangeTimer()
{
    return DEVICE_CHANGE_TIMER_MS;
}

bool CFixedAnswerModem::QueryPinEnabled()
{
    return true;
}

CString CFixedAnswerModem::GetDefaultDunName()
{
    const CString name = GprsDevice::GetDefaultDunName();
    return name.IsEmpty() ? CString(m_pszDefaultDunName) : name;
}

bool CFixedAnswerModem::GprsAttach()
{
    return false;
}

std::string_view CFixedAnswerModem::FirstAnswerLine(const char* text)
{
    return FirstLine(text);
}

bool CFixedAnswerModem::QueryDsqSignal(long timeoutMs)
{
    if (GetCarrierValue().IsEmpty())
    {
        m_nRssiDbm = RSSI_NO_COVERAGE;
        return true;
    }
    return Query("AT*DSQ\r", "*DSQ", timeoutMs);
}

bool CFixedAnswerModem::QueryGenericIdentity(IDENTITY_FIELDS what, long timeoutMs)
{
    struct IDENTITY_ROW
    {
        IDENTITY_FIELDS field;
        const char* command;
        AT_PARSER parser;
        AT_RESPONSE_ENUM GprsModemGeneric::*code;
    };
    static constexpr IDENTITY_ROW ROWS[] = {
        {IDENTITY_MANUFACTURER, "AT+GMI\r", ParseCGMITrampoline, &CFixedAnswerModem::m_codeCGMI},
        {IDENTITY_MODEL, "AT+GMM\r", ParseCGMMTrampoline, &CFixedAnswerModem::m_codeCGMM},
        {IDENTITY_REVISION, "AT+GMR\r", ParseCGMRTrampoline, &CFixedAnswerModem::m_codeCGMR},
    };
    for (const IDENTITY_ROW& row : ROWS)
    {
        if (row.field == what)
            return SendWithParser(row.command, timeoutMs, row.parser, this->*row.code | AT_RESPONSE_OK);
    }
    return false;
}
