// CdmaModemSierra: the notification pipeline. The library's callback copies and queues; the
// notification thread hands each record to HandleEvent, which changes the service state and reports
// device events.
#include "cdmasdk/sierra/cdma_modem_sierra.h"
#include "cdmasdk/sierra/cdma_modem_sierra_internal.h"

#include "cdmasdk/sierra/sierra_cdma_api.h"
#include "device/action_ids.h"
#include "support/sondrel/diagnostic.h"

using namespace VelnorFsmGprs;

using namespace sierra_cdma;
using namespace sierra_sdk;

// --- the library's thread --------------------------------------------------------------------------------

void SWI_CDMA_CALL CdmaModemSierra::CdmaNotificationCallback(const SWI_CDMA_NOTIFICATION* notification)
{
    if (!notification)
        return;
    const DWORD* words = notification->dwValue; // words 1 to 4
    // Signal notifications are too frequent to log; the PPP status is a value here, and the SMS status
    // counts messages only where the wrapper library can run over-the-air provisioning.
    const SIERRA_CALLBACK_RULES rules{"CdmaModemSierra",
                                      {SWI_NOTIFY_Rssi, SWI_NOTIFY_Rssi_Ecio, SWI_NOTIFY_Hdr_Srv_State},
                                      {},
                                      s_pSierraCdmaApi && s_pSierraCdmaApi->m_bIotaSupported};
    QueueNotification(ClassObjects(), notification->dwId, words, rules,
                      [words](EVENT_NOTIFICATION_STRUCT& record)
                      {
                          if (record.id != SWI_NOTIFY_PppStatus)
                              return false;
                          record.param = static_cast<LONG>(words[1]);
                          return true;
                      });
}

// --- the notification thread --------------------------------------------------------------------------

void CdmaModemSierra::OnCallConnecting(LONG_PTR callType)
{
    const char* pszName = nullptr;
    DWORD serviceType = (m_pActiveProfile ? m_pActiveProfile->m_dwServiceType : 0) | SERVICE_WHOLE;
    CallTypeService(callType, serviceType, pszName);
    m_dwServiceType = serviceType;
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: Call Connecting (0x%04X = %s)",
                      static_cast<unsigned>(serviceType), pszName);
}

void CdmaModemSierra::OnCallConnected(const DWORD* words)
{
    const DWORD word3 = words[2];
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: Call Connected (0x%04X)\n",
                      static_cast<unsigned>(word3));
    if (m_bEvdoWrapper)
    {
        if (word3 == kEvdoConnectedWord)
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Call Connected EVDO");
            m_dwServiceType = SERVICE_TYPE_EVDO_CALL;
        }
        else if (!(m_dwServiceType & SERVICE_QNC))
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Call Connected 1xRTT");
            m_dwServiceType = SERVICE_TYPE_1XRTT_CALL;
        }
    }
    else if (m_bConnectionThreadActive && m_bIotaActive)
    {
        // The provisioning call is up.
        ReleaseConnectionWait();
    }
}

LONG CdmaModemSierra::HandleEvent(UINT id, LONG_PTR p)
{
    if (!s_pSierraCdmaApi || HandleSharedEvent(id, p))
        return 0;
    const DWORD* words = reinterpret_cast<const DWORD*>(p);
    switch (id)
    {
    case SWI_NOTIFY_CallConnecting:
        OnCallConnecting(p);
        break;
    case SWI_NOTIFY_CallConnected:
        OnCallConnected(words);
        break;
    case SWI_NOTIFY_CallDisconnected:
        OnCallDisconnected(words);
        break;
    case SWI_NOTIFY_SmsStatus:
        OnSmsStatus(p);
        break;
    case SWI_NOTIFY_Reset:
    case SWI_NOTIFY_Power:
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Power or Reset");
        NotifyEvent(ACTION_DEVICE_RESET);
        break;
    case SWI_NOTIFY_PppStatus:
        OnPppStatus(p);
        break;
    default:
        break;
    }
    return 0;
}
