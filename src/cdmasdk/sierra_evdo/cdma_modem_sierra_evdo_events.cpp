// CdmaModemSierraEvdo: the notification pipeline. The library's callback copies and queues; the
// notification thread hands each record to HandleEvent, which changes the service state and reports
// device events.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"
#include "support/sondrel/diagnostic.h"

#include <cstring>

using namespace cdma;
using namespace sierra_sdk;

namespace
{

// Notifications of this library only.
constexpr UINT SWI_NOTIFY_Heartbeat = 1;
constexpr UINT SWI_NOTIFY_IOTA_Status = 92;

} // namespace

// --- the library's thread --------------------------------------------------------------------------------

void SWI_EVDO_CALL CdmaModemSierraEvdo::CdmaNotificationCallback(const SWI_EVDO_NOTIFICATION* notification)
{
    if (!notification)
        return;
    const DWORD words[] = {notification->dwValue[0], notification->dwValue[1], notification->dwWords[0],
                           notification->dwWords[1]};
    // The heartbeat and the signal notifications are too frequent to log; the IOTA status carries a
    // copy of its words, and the SMS status always counts the waiting messages.
    const SIERRA_CALLBACK_RULES rules{"CdmaModemSierraEvdo",
                                      {SWI_NOTIFY_Heartbeat, SWI_NOTIFY_Rssi, SWI_NOTIFY_Rssi_Ecio},
                                      {SWI_NOTIFY_IOTA_Status},
                                      true};
    QueueNotification(
        ClassObjects(), notification->dwId, words, rules,
        [&words, notification](EVENT_NOTIFICATION_STRUCT& record)
        {
            if (record.id == SWI_NOTIFY_Heartbeat)
                return true;
            if (record.id != SWI_NOTIFY_PppStatus)
                return false;
            record.param = static_cast<LONG>(words[1]);
            // The reason text is read no further than the record that the library is
            // known to hand over.
            const size_t length = strnlen(notification->szReason, sizeof(notification->szReason));
            CDiagnostic::Logf(LOG_CATEGORY, "Received PPP reason %s",
                              CString(notification->szReason, static_cast<int>(length)).GetString());
            return true;
        });
}

// --- the notification thread --------------------------------------------------------------------------

void CdmaModemSierraEvdo::OnCallConnecting(LONG_PTR callType)
{
    const char* pszName = nullptr;
    DWORD serviceType = m_dwServiceType;
    if (!CallTypeService(callType, serviceType, pszName) && m_pActiveProfile)
        serviceType = m_pActiveProfile->m_dwServiceType | SERVICE_WHOLE;
    m_dwServiceType = serviceType;
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: Call Connecting (0x%04X = %s)",
                      static_cast<unsigned>(callType), pszName);
}

LONG CdmaModemSierraEvdo::HandleEvent(UINT id, LONG_PTR p)
{
    if (!s_pSierraEvdoApi || HandleSharedEvent(id, p))
        return 0;
    const DWORD* copy = reinterpret_cast<const DWORD*>(p);
    switch (id)
    {
    case SWI_NOTIFY_CallConnecting:
        OnCallConnecting(p);
        break;
    case SWI_NOTIFY_CallConnected:
        OnCallConnected(copy);
        break;
    case SWI_NOTIFY_CallDisconnected:
        OnCallDisconnected(copy);
        break;
    case SWI_NOTIFY_SmsStatus:
        IsIotaRequest(static_cast<DWORD>(p));
        break;
    case SWI_NOTIFY_Reset:
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Reset");
        if (!m_bInRasConnect)
            NotifyEvent(ACTION_DEVICE_RESET);
        break;
    case SWI_NOTIFY_Power:
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Power");
        NotifyEvent(ACTION_CARD_REMOVED);
        break;
    case SWI_NOTIFY_PppStatus:
        OnPppStatus(p);
        break;
    case SWI_NOTIFY_IOTA_Status:
        OnIotaStatus(copy);
        break;
    default:
        break;
    }
    return 0;
}
