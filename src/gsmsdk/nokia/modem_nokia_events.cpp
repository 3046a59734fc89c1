// GprsModemNokia: the library's callback, the class-wide queue, the notification thread, the event
// handler and the log of failed library calls.
#include "gsmsdk/nokia/modem_nokia_internal.h"

using namespace nokia;

namespace
{

struct EVENT_ROW
{
    DWORD dwEventId;
    const char* pszName;
    bool bWideLog; // logged with two blanks before "with"
};
constexpr EVENT_ROW kEvents[] = {
    {WWAN_EVENT_NETWORK_TYPE, "WWAN_EVENT_NETWORK_TYPE", false},
    {WWAN_EVENT_SIM_STATUS, "WWAN_EVENT_SIM_STATUS", false},
    {WWAN_EVENT_SMS_SEND_STATUS, "WWAN_EVENT_SMS_SEND_STATUS", false},
    {WWAN_EVENT_SMS_RECEIVED, "WWAN_EVENT_SMS_RECEIVED", true},
    {WWAN_EVENT_SIGNAL_STRENGTH_TRIGGER, "WWAN_EVENT_SIGNAL_STRENGTH_TRIGGER", true},
    {WWAN_EVENT_SIGNAL_STRENGTH, "WWAN_EVENT_SIGNAL_STRENGTH", true},
    {WWAN_EVENT_ROAMING_CHANGE, "WWAN_EVENT_ROAMING_CHANGE", false},
    {WWAN_EVENT_THROTTLING, "WWAN_EVENT_THROTTLING", false},
    {WWAN_EVENT_RADIO_TRANSMITTER_STATUS, "WWAN_EVENT_RADIO_TRANSMITTER_STATUS", false},
    {WWAN_EVENT_NETWORK_REGISTRATION_STATUS, "WWAN_EVENT_NETWORK_REGISTRATION_STATUS", false},
    {WWAN_EVENT_DATA_CONNECTION_STATUS, "WWAN_EVENT_DATA_CONNECTION_STATUS", false},
    {WWAN_EVENT_ASYNC_FUNCTION_RETURN, "WWAN_EVENT_ASYNC_FUNCTION_RETURN", false},
    {WWAN_EVENT_CHANNEL_NUMBER_CHANGE, "WWAN_EVENT_CHANNEL_NUMBER_CHANGE", false},
};

const EVENT_ROW* FindEvent(DWORD eventId)
{
    for (const EVENT_ROW& row : kEvents)
    {
        if (row.dwEventId == eventId)
            return &row;
    }
    return nullptr;
}

} // namespace

void GprsModemNokia::LogSdkError(const char* label, WWAN_RESULT code)
{
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNokia::Error in %s, error code %d, decription %s", label,
                      static_cast<int>(code), WwanResultName(code));
}

DWORD WWAN_CALL GprsModemNokia::NokiaNotificationCallback(DWORD eventId, DWORD parameter)
{
    CDiagnostic::Logf(LOG_CATEGORY, "NokiaNotificationCallback:: Received event %d",
                      static_cast<int>(eventId));
    auto record = std::make_unique<EVENT_NOTIFICATION_STRUCT>();
    record->dwEventId = eventId;
    record->dwParameter = parameter;
    // Without a live instance the record is freed here.
    s_EventQueue.Push(std::move(record));
    return 0;
}

unsigned GprsModemNokia::ProcessNokiaEventQueue()
{
    const SDK_LOOP_RESULT end = m_NotifyDispatch.Run(m_hStopEvent, m_hNotifyEvent,
                                                     [this]
                                                     {
                                                         std::unique_ptr<EVENT_NOTIFICATION_STRUCT> record =
                                                             s_EventQueue.Pop(m_hNotifyEvent);
                                                         if (!record)
                                                             return false;
                                                         HandleEventNotification(record.release(), 0);
                                                         return true;
                                                     });
    if (end.End == SDK_LOOP_WAIT_FAILED)
        CDiagnostic::Logf(LOG_CATEGORY,
                          "GprsModemNokia: Unknown wait response in ProcessNokiaEventQueue = 0x%08x,  "
                          "EXITING THREAD!!@!",
                          static_cast<unsigned>(end.dwWait));
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: ProcessNokiaEventQueue EXITING notification THREAD!!@!");
    return 0;
}

long GprsModemNokia::HandleEventNotification(EVENT_NOTIFICATION_STRUCT* pRecord, long)
{
    const std::unique_ptr<EVENT_NOTIFICATION_STRUCT> record(pRecord);
    if (!record)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: HandleEventNotification no data");
        return 0;
    }
    const EVENT_ROW* row = FindEvent(record->dwEventId);
    if (!row)
        return 0;
    CDiagnostic::Logf(LOG_CATEGORY,
                      row->bWideLog ? "HandleEventNotification:: event %d %s  with param 0x%x"
                                    : "HandleEventNotification:: event %d %s with param 0x%x",
                      static_cast<int>(row->dwEventId), row->pszName,
                      static_cast<unsigned>(record->dwParameter));
    switch (record->dwEventId)
    {
    case WWAN_EVENT_SMS_SEND_STATUS:
        if (record->dwParameter == kSmsSentParameter)
        {
            m_bSmsSentOk = true;
        }
        else
        {
            CDiagnostic::Log(LOG_CATEGORY, "HandleEventNotification:: SendSms failed");
            m_bSmsSentOk = false;
        }
        ::SetEvent(m_hSmsSentEvent);
        break;
    case WWAN_EVENT_ASYNC_FUNCTION_RETURN:
        m_dwAsyncPending = 0;
        ::SetEvent(m_hConnectEvent);
        break;
    default:
        break;
    }
    return 0;
}
