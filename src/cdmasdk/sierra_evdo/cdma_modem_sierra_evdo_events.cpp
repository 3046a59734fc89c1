// CdmaModemSierraEvdo: the notification pipeline. The library's callback copies and queues; the
// notification thread hands each record to HandleEvent, which changes the service state and reports
// device events.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"
#include "support/sondrel/diagnostic.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace cdma;
using namespace sierra_sdk;

namespace
{

// Notifications of this library only.
constexpr UINT SWI_NOTIFY_Heartbeat = 1;
constexpr UINT SWI_NOTIFY_IOTA_Status = 92;

// Notifications whose value is word 2, and those that carry a copy of words 1 to 3.
constexpr UINT kValueIds[] = {SWI_NOTIFY_Rssi, SWI_NOTIFY_ServiceIndication, SWI_NOTIFY_RoamingStatus,
                              SWI_NOTIFY_CallConnecting, SWI_NOTIFY_Prev};
constexpr UINT kCopyIds[] = {SWI_NOTIFY_CallByteCounter,  SWI_NOTIFY_CallConnected,
                             SWI_NOTIFY_CallDisconnected, SWI_NOTIFY_OtaspState,
                             SWI_NOTIFY_Rssi_Ecio,        SWI_NOTIFY_IOTA_Status};
// The heartbeat and the signal notifications are too frequent to log.
constexpr UINT kUnloggedIds[] = {SWI_NOTIFY_Heartbeat, SWI_NOTIFY_Rssi, SWI_NOTIFY_Rssi_Ecio};

template <std::size_t N> bool IsIn(const UINT (&ids)[N], UINT id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

std::unique_ptr<DWORD[]> CopyWords(std::initializer_list<DWORD> words)
{
    std::unique_ptr<DWORD[]> block(new DWORD[words.size()]);
    std::copy(words.begin(), words.end(), block.get());
    return block;
}

} // namespace

// --- the library's thread --------------------------------------------------------------------------------

void SWI_EVDO_CALL CdmaModemSierraEvdo::CdmaNotificationCallback(const SWI_EVDO_NOTIFICATION* notification)
{
    if (!notification)
        return;
    const UINT id = notification->dwId;
    const DWORD word1 = notification->dwValue[0];
    const DWORD word2 = notification->dwValue[1];
    const DWORD word3 = notification->dwWords[0];
    if (!IsIn(kUnloggedIds, id))
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaNotificationCallback: Received notification %d\n",
                          static_cast<int>(id));
    if (!s_InstanceGuard.IsArmed())
        return;

    auto record = std::make_unique<EVENT_NOTIFICATION_STRUCT>();
    record->id = id;
    if (id == SWI_NOTIFY_Heartbeat)
    {
        record->param = 0;
    }
    else if (IsIn(kValueIds, id))
    {
        record->param = static_cast<LONG>(word2);
    }
    else if (IsIn(kCopyIds, id))
    {
        record->block = CopyWords({word1, word2, word3});
    }
    else if (id == SWI_NOTIFY_CallError)
    {
        record->block = CopyWords({word1, word2, word3, notification->dwWords[1]});
    }
    else if (id == SWI_NOTIFY_SmsStatus)
    {
        record->param = static_cast<LONG>(word2 + word3);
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
            record->param = static_cast<LONG>(word2);
    }
    else if (id == SWI_NOTIFY_PppStatus)
    {
        record->param = static_cast<LONG>(word2);
        // The reason text is read no further than the record that the library is known to hand over.
        const size_t length = strnlen(notification->szReason, sizeof(notification->szReason));
        CDiagnostic::Logf(LOG_CATEGORY, "Received PPP reason %s",
                          CString(notification->szReason, static_cast<int>(length)).GetString());
    }
    else if (id == SWI_NOTIFY_Hdr_Roam_Status || id == SWI_NOTIFY_Hdr_Srv_State)
    {
        record->param = LOWORD(word2);
    }
    else
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: Unhandled notification %d",
                          static_cast<int>(id));
    }
    if (record->block)
        record->param = reinterpret_cast<LONG_PTR>(record->block.get());
    // Push frees the record, and the copy it owns, when no instance listens.
    s_EventQueue.Push(std::move(record));
}

// --- the notification thread --------------------------------------------------------------------------

int CdmaModemSierraEvdo::ProcessSierraEventQueue()
{
    return sierra_sdk::RunNotificationQueue(
        s_EventQueue, m_hStopEvent, m_hNotificationEvent,
        [this](UINT id, LONG_PTR param) { HandleEvent(id, param); }, "CdmaModemSierraEvdo");
}

bool CdmaModemSierraEvdo::ChangeServiceType(DWORD serviceType)
{
    const bool bChanged = m_dwServiceType != serviceType;
    m_dwServiceType = serviceType;
    m_dwIdleServiceType = serviceType;
    return bChanged;
}

void CdmaModemSierraEvdo::OnSignal(int magnitude)
{
    m_nRssiDbm = -magnitude;
    m_bRssiNotified = true;
    m_dwSignalPercent = SignalPercent(m_nRssiDbm);
    NotifyEvent(ACTION_UPDATE_SIGNAL);
}

SIERRA_REGISTRATION CdmaModemSierraEvdo::Registration()
{
    return {m_dwRegStatus, m_dwGprsRegStatus, m_dwServiceState, m_dwServiceType, m_dwIdleServiceType};
}

void CdmaModemSierraEvdo::OnServiceIndication(LONG_PTR p)
{
    if (ApplyServiceIndication(Registration(), p, "CdmaModemSierraEvdo"))
        NotifyEvent(ACTION_ROAMING_CHANGED);
}

void CdmaModemSierraEvdo::OnRoamingStatus(LONG_PTR p)
{
    ApplyRoamingStatus(Registration(), p, "CdmaModemSierraEvdo");
}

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

void CdmaModemSierraEvdo::OnProtocolRevision(LONG_PTR p)
{
    const bool b1xRtt = static_cast<DWORD>(p) >= kFirst1xRttRevision;
    CDiagnostic::Log(LOG_CATEGORY, b1xRtt ? "Detected 1xRTT service" : "No 1xRTT service");
    if (ChangeServiceType(ServiceAfterProtocolRevision(m_dwServiceType, static_cast<DWORD>(p))))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: SWI_NOTIFY_Prev changed");
        NotifyEvent(ACTION_ROAMING_CHANGED);
    }
}

void CdmaModemSierraEvdo::OnHdrServiceState(LONG_PTR p)
{
    if (ChangeServiceType(ServiceAfterHdrState(m_dwServiceType, p != 0)))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: SWI_NOTIFY_Hdr_Srv_State changed");
        NotifyEvent(ACTION_ROAMING_CHANGED);
    }
}

LONG CdmaModemSierraEvdo::HandleEvent(UINT id, LONG_PTR p)
{
    if (!s_pSierraEvdoApi)
        return 0;
    const DWORD* copy = reinterpret_cast<const DWORD*>(p);
    // While a call is made, the service type stays as the call set it.
    const bool bInCall = m_bInRasConnect != 0;
    switch (id)
    {
    case SWI_NOTIFY_Rssi:
        OnSignal(static_cast<int>(p));
        break;
    case SWI_NOTIFY_Rssi_Ecio:
        OnSignal(static_cast<int>(LOWORD((m_dwServiceType & SERVICE_EVDO) ? copy[2] : copy[1])));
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
        m_dwBytesSent = copy[1];
        m_dwBytesReceived = copy[2];
        break;
    case SWI_NOTIFY_CallConnecting:
        OnCallConnecting(p);
        break;
    case SWI_NOTIFY_CallConnected:
        OnCallConnected(copy);
        break;
    case SWI_NOTIFY_CallDisconnected:
        OnCallDisconnected(copy);
        break;
    case SWI_NOTIFY_CallError:
        CDiagnostic::Logf(LOG_CATEGORY, "CALL ERROR: cmd %d, error %d, source %d", static_cast<int>(copy[1]),
                          static_cast<int>(copy[2]), static_cast<int>(copy[3]));
        break;
    case SWI_NOTIFY_SmsStatus:
        IsIotaRequest(static_cast<DWORD>(p));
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
        CDiagnostic::Logf(LOG_CATEGORY, "OTASP state: %d, %d", static_cast<int>(copy[1]),
                          static_cast<int>(copy[2]));
        break;
    case SWI_NOTIFY_Reset:
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Reset");
        if (!bInCall)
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
