// CdmaModemSierra: the notification pipeline. The library's callback copies and queues; the
// notification thread hands each record to HandleEvent, which changes the service state and reports
// device events.
#include "cdmasdk/sierra/cdma_modem_sierra.h"
#include "cdmasdk/sierra/cdma_modem_sierra_internal.h"

#include "cdmasdk/sierra/sierra_cdma_api.h"
#include "device/action_ids.h"
#include "support/sondrel/diagnostic.h"

using namespace VelnorFsmGprs;

#include <algorithm>
#include <iterator>

using namespace sierra_cdma;
using namespace sierra_sdk;

namespace
{

// Notifications whose value is word 2, and those that carry a copy of words 1 to 3.
constexpr UINT kValueIds[] = {SWI_NOTIFY_Rssi,          SWI_NOTIFY_ServiceIndication,
                              SWI_NOTIFY_RoamingStatus, SWI_NOTIFY_CallConnecting,
                              SWI_NOTIFY_Prev,          SWI_NOTIFY_PppStatus};
constexpr UINT kCopyIds[] = {SWI_NOTIFY_CallByteCounter, SWI_NOTIFY_CallConnected,
                             SWI_NOTIFY_CallDisconnected, SWI_NOTIFY_OtaspState, SWI_NOTIFY_Rssi_Ecio};
// Signal notifications are too frequent to log.
constexpr UINT kUnloggedIds[] = {SWI_NOTIFY_Rssi, SWI_NOTIFY_Rssi_Ecio, SWI_NOTIFY_Hdr_Srv_State};

template <std::size_t N> bool IsIn(const UINT (&ids)[N], UINT id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

std::unique_ptr<DWORD[]> CopyWords(const DWORD* words, int count)
{
    std::unique_ptr<DWORD[]> block(new DWORD[count]);
    std::copy(words, words + count, block.get());
    return block;
}

} // namespace

// --- the library's thread --------------------------------------------------------------------------------

void SWI_CDMA_CALL CdmaModemSierra::CdmaNotificationCallback(const SWI_CDMA_NOTIFICATION* notification)
{
    if (!notification)
        return;
    const UINT id = notification->dwId;
    const DWORD* words = notification->dwValue; // words 1 to 4
    if (!IsIn(kUnloggedIds, id))
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaNotificationCallback: Received notification %d\n",
                          static_cast<int>(id));
    if (!s_InstanceGuard.IsArmed())
        return;

    auto record = std::make_unique<EVENT_NOTIFICATION_STRUCT>();
    record->id = id;
    if (IsIn(kValueIds, id))
    {
        record->param = static_cast<LONG>(words[1]);
    }
    else if (IsIn(kCopyIds, id))
    {
        record->block = CopyWords(words, kCopyWords);
    }
    else if (id == SWI_NOTIFY_CallError)
    {
        record->block = CopyWords(words, kCallErrorWords);
    }
    else if (id == SWI_NOTIFY_SmsStatus)
    {
        record->param = s_pSierraCdmaApi && s_pSierraCdmaApi->m_bIotaSupported
                            ? static_cast<LONG>(words[1] + words[2])
                            : 0;
    }
    else if (id == SWI_NOTIFY_Reset || id == SWI_NOTIFY_Power)
    {
        if (id == SWI_NOTIFY_Reset)
            s_EventQueue.SignalReset();
        const bool bAlreadyDetected = m_bResetDetected;
        m_bResetDetected = true;
        if (bAlreadyDetected)
            return;
        if (id == SWI_NOTIFY_Power)
            record->param = static_cast<LONG>(words[1]);
    }
    else if (id == SWI_NOTIFY_Hdr_Roam_Status || id == SWI_NOTIFY_Hdr_Srv_State)
    {
        record->param = LOWORD(words[1]);
    }
    else
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: Unhandled notification %d", static_cast<int>(id));
    }
    if (record->block)
        record->param = reinterpret_cast<LONG_PTR>(record->block.get());
    QueueEvent(std::move(record));
}

void CdmaModemSierra::QueueEvent(std::unique_ptr<EVENT_NOTIFICATION_STRUCT> record)
{
    // Push frees the record, and the copy it owns, when no instance listens.
    s_EventQueue.Push(std::move(record));
}

// --- the notification thread --------------------------------------------------------------------------

int CdmaModemSierra::ProcessSierraEventQueue()
{
    return RunNotificationQueue(
        s_EventQueue, m_hStopEvent, m_hNotificationEvent,
        [this](UINT id, LONG_PTR param) { HandleEvent(id, param); }, "CdmaModemSierra");
}

bool CdmaModemSierra::ChangeServiceType(DWORD serviceType)
{
    const bool bChanged = m_dwServiceType != serviceType;
    m_dwServiceType = serviceType;
    m_dwIdleServiceType = serviceType;
    return bChanged;
}

void CdmaModemSierra::OnSignal(int magnitude)
{
    m_nRssiDbm = -magnitude;
    m_bRssiNotified = true;
    m_dwSignalPercent = SignalPercent(m_nRssiDbm);
    NotifyEvent(ACTION_UPDATE_SIGNAL);
}

void CdmaModemSierra::OnServiceIndication(LONG_PTR p)
{
    const SIERRA_REGISTRATION registration{m_dwRegStatus, m_dwGprsRegStatus, m_dwServiceState,
                                           m_dwServiceType, m_dwIdleServiceType};
    if (ApplyServiceIndication(registration, p, "CdmaModemSierra"))
        NotifyEvent(ACTION_ROAMING_CHANGED);
}

void CdmaModemSierra::OnRoamingStatus(LONG_PTR p)
{
    ApplyRoamingStatus(
        {m_dwRegStatus, m_dwGprsRegStatus, m_dwServiceState, m_dwServiceType, m_dwIdleServiceType}, p,
        "CdmaModemSierra");
}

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
        if (!m_hSemaphore || !::ReleaseSemaphore(m_hSemaphore, 1, nullptr))
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Release semaphore failed!!!");
    }
}

void CdmaModemSierra::OnProtocolRevision(LONG_PTR p)
{
    const bool b1xRtt = static_cast<DWORD>(p) >= kFirst1xRttRevision;
    CDiagnostic::Log(LOG_CATEGORY, b1xRtt ? "Detected 1xRTT service" : "No 1xRTT service");
    if (ChangeServiceType(ServiceAfterProtocolRevision(m_dwServiceType, static_cast<DWORD>(p))))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: SWI_NOTIFY_Prev changed");
        NotifyEvent(ACTION_ROAMING_CHANGED);
    }
}

void CdmaModemSierra::OnHdrServiceState(LONG_PTR p)
{
    if (ChangeServiceType(ServiceAfterHdrState(m_dwServiceType, p != 0)))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: SWI_NOTIFY_Hdr_Srv_State changed");
        NotifyEvent(ACTION_ROAMING_CHANGED);
    }
}

LONG CdmaModemSierra::HandleEvent(UINT id, LONG_PTR p)
{
    if (!s_pSierraCdmaApi)
        return 0;
    const DWORD* words = reinterpret_cast<const DWORD*>(p);
    // While a call is made, the service type stays as the call set it.
    const bool bInCall = m_bInRasConnect != 0;
    switch (id)
    {
    case SWI_NOTIFY_Rssi:
        OnSignal(static_cast<int>(p));
        break;
    case SWI_NOTIFY_Rssi_Ecio:
        OnSignal(static_cast<int>(LOWORD((m_dwServiceType & SERVICE_EVDO) ? words[2] : words[1])));
        break;
    case SWI_NOTIFY_ServiceIndication:
        if (!bInCall)
            OnServiceIndication(p);
        break;
    case SWI_NOTIFY_RoamingStatus:
        if (!(m_dwServiceType & SERVICE_EVDO))
            OnRoamingStatus(p);
        break;
    case SWI_NOTIFY_Hdr_Roam_Status:
        if (m_dwServiceType & SERVICE_EVDO)
        {
            CDiagnostic::Log(LOG_CATEGORY, p == 0 ? "Detected EVDO roaming" : "Detected EVDO home");
            OnRoamingStatus(p);
        }
        break;
    case SWI_NOTIFY_CallByteCounter:
        m_dwBytesSent = words[1];
        m_dwBytesReceived = words[2];
        break;
    case SWI_NOTIFY_CallConnecting:
        OnCallConnecting(p);
        break;
    case SWI_NOTIFY_CallConnected:
        OnCallConnected(words);
        break;
    case SWI_NOTIFY_CallDisconnected:
        OnCallDisconnected(words);
        break;
    case SWI_NOTIFY_CallError:
        CDiagnostic::Logf(LOG_CATEGORY, "CALL ERROR: cmd %d, error %d, source %d", static_cast<int>(words[1]),
                          static_cast<int>(words[2]), static_cast<int>(words[3]));
        break;
    case SWI_NOTIFY_SmsStatus:
        OnSmsStatus(p);
        break;
    case SWI_NOTIFY_Prev:
        if (!bInCall)
            OnProtocolRevision(p);
        break;
    case SWI_NOTIFY_Hdr_Srv_State:
        if (!bInCall)
            OnHdrServiceState(p);
        break;
    case SWI_NOTIFY_OtaspState:
        CDiagnostic::Logf(LOG_CATEGORY, "OTASP state: %d, %d", static_cast<int>(words[1]),
                          static_cast<int>(words[2]));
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
