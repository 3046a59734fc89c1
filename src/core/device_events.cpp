// The sink through which devices report, the notification-center hook, the port monitor, and the
// abort checks that state actions use while they wait.
#include "core/fsm_implementation.h"

#include "support/sondrel/diagnostic.h"

#include <ras.h>

#include <cstring>
#include <new>

namespace VelnorFsmGprs
{

namespace
{
constexpr DWORD kDetectionPasswordCallback = WAN_DEV_DETECT_SPECIAL_PASSWORD;
constexpr DWORD kDetectionRecordVersion = WAN_DEV_DETECT_CALLBACK_VERSION;
// 524 bytes at 32 bits; the record holds two pointers, so a 64-bit build's is larger.
constexpr DWORD kDetectionRecordSize = WAN_DEV_DETECT_CALLBACK_SIZE;
} // namespace

void CGprsFsmImplementation::NotifyDeviceEvent(DWORD eventId, void* data)
{
    // Requests and dial progress come with a pair that may live on the sender's stack.
    const auto* pair = static_cast<const DEVICE_EVENT_PAIR*>(data);
    // Events that come without a pair are treated as the pair 0, 0 and not refused.
    const DWORD first = pair ? pair->dwFirst : 0;
    const DWORD second = pair ? pair->dwSecond : 0;

    switch (eventId)
    {
    case ACTION_GENERIC_REQUEST:
        SendRequest(static_cast<E_GENERIC_ACTIONS>(first), GenericValue(second), false);
        return;
    // A dial event takes three steps in a fixed order: the driver's DialStatus, the queue, then
    // the driver's window procedure. The two locks are taken one after the other and never nested,
    // so this path cannot deadlock against code that takes them in the opposite order.
    case ACTION_CONNECTED:
    case ACTION_DISCONNECTED:
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        // The driver pointer is null while InitDevice is between two drivers, so it is tested
        // again under each lock; the message is queued even when there is no driver.
        if (m_pDevice)
            m_pDevice->DialStatus(first, static_cast<long>(second));
    }
        {
            CSingleLock lock(&m_PppLock, TRUE);
            // Queued before the action is posted, so that the handler of ACTION_PPP_MESSAGE finds
            // the message already there.
            m_PppMessages.push_back({first, second});
        }
        PostAction(ACTION_PPP_MESSAGE);
        {
            CSingleLock lock(&m_DeviceLock, TRUE);
            if (m_pDevice)
                m_pDevice->DriverWindowProc(WM_RASDIALEVENT, first, static_cast<long>(second));
        }
        return;
    case DEVICE_EVENT_PASSWORD_REQUIRED:
        return;
    case ACTION_MODEM_RESET:
        PostAction(ACTION_CARD_REMOVED);
        ::SetEvent(m_hFindDevices);
        PostAction(ACTION_CHECK_MODEM_REMOVED);
        return;
    default:
        // The data is ours from here on; a refused post must not leave it behind.
        if (!PostAction(eventId, data, 0, nullptr, nullptr, 1))
            ReleaseActionData(eventId, data);
        return;
    }
}

void CGprsFsmImplementation::OnNotify(NOTIFICATION_TYPES type, void*)
{
    if (type == NOTIFY_SHOW_MESSAGE_VIEW)
        ShowMessageView();
}

void CGprsFsmImplementation::IoMonitor(void* context, BYTE* data, DWORD length, PORT_MONITOR_DATA_TYPE kind)
{
    auto* self = static_cast<CGprsFsmImplementation*>(context);
    if (!self)
        return;
    // Called on the device's I/O thread: a copy that cannot be made is dropped, never thrown.
    std::unique_ptr<MONITOR_RECORD> record(new (std::nothrow) MONITOR_RECORD{});
    if (!record)
        return;
    record->dwType = MONITOR_RECORD::MONITOR_DATA;
    // A length of 0 still allocates one byte, so a null pointer here means that memory ran out and
    // not that the record is empty. An empty record is queued with length 0.
    record->pData.reset(new (std::nothrow) BYTE[length ? length : 1]);
    if (!record->pData)
        return;
    if (data && length)
        std::memcpy(record->pData.get(), data, length);
    record->dwLength = length;
    record->eKind = kind;
    record->dwTick = ::GetTickCount();

    CSingleLock lock(&self->m_MonitorLock, TRUE);
    // The event is set only when the queue goes from empty to filled. That is enough because
    // AtMonitorThread resets it under the same lock, and only after it has seen an empty queue.
    if (self->m_MonitorQueue.empty())
        ::SetEvent(self->m_hMonitorEvent);
    self->m_MonitorQueue.push_back(std::move(record));
}

UINT CGprsFsmImplementation::AtMonitorThread(void* object)
{
    auto* self = static_cast<CGprsFsmImplementation*>(object);
    if (!self)
        return 0;
    for (;;)
    {
        std::unique_ptr<MONITOR_RECORD> record;
        {
            CSingleLock lock(&self->m_MonitorLock, TRUE);
            // The reset must stay under the lock. Done after the unlock, it could wipe out the
            // signal of a record queued in between, and the thread would sleep with work waiting.
            if (self->m_MonitorQueue.empty())
            {
                ::ResetEvent(self->m_hMonitorEvent);
                lock.Unlock();
                ::WaitForSingleObject(self->m_hMonitorEvent, INFINITE);
                continue;
            }
            // The record is moved out and the lock released before the UI is called, so a slow UI
            // does not hold up IoMonitor on the device's I/O thread.
            record = std::move(self->m_MonitorQueue.front());
            self->m_MonitorQueue.pop_front();
        }
        // The stop mark travels through the same queue, so records queued before it are handled
        // first.
        if (record->dwType == MONITOR_RECORD::MONITOR_STOP)
            return 0;
        CWanUiInterface* ui = self->Ui();
        // Tested at delivery: data still queued when the monitor is switched off is taken out and
        // dropped.
        if (self->m_bMonitorOn && ui)
            ui->DeviceMonitor(record->pData.get(), record->dwLength,
                              static_cast<DEV_MON_DATA_TYPE_ENUM>(record->eKind), record->dwTick);
    }
}

bool CGprsFsmImplementation::ChangeDevMonitor()
{
    // Without a driver nothing is installed and false is returned; InitDevice installs the sink
    // itself after a successful open if m_bMonitorOn is set.
    if (!m_pDevice)
        return false;
    return m_bMonitorOn ? m_pDevice->SetMonitor(IoMonitor, this) : m_pDevice->SetMonitor(nullptr, nullptr);
}

bool CGprsFsmImplementation::StartDeviceMonitor()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    m_bMonitorOn = true;
    PostAction(ACTION_CHANGE_DEVMON);
    return true;
}

bool CGprsFsmImplementation::StopDeviceMonitor()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    m_bMonitorOn = false;
    PostAction(ACTION_CHANGE_DEVMON);
    return true;
}

BOOL CGprsFsmImplementation::SafeSleep(DWORD ms)
{
    if (!m_hAbortEvent.IsValid())
    {
        ::Sleep(ms);
        return TRUE;
    }
    // FALSE means that the abort event ended the wait. The full time having passed gives TRUE, so
    // callers must stop on FALSE.
    return ::WaitForSingleObject(m_hAbortEvent, ms) == WAIT_OBJECT_0 ? FALSE : TRUE;
}

BOOL CGprsFsmImplementation::IsAbortSet()
{
    return m_hAbortEvent.IsValid() && ::WaitForSingleObject(m_hAbortEvent, 0) == WAIT_OBJECT_0;
}

DWORD CGprsFsmImplementation::DetectionCallback(DWORD type, WAN_DEV_DETECT_CALLBACK_STRUCT* record,
                                                void* context)
{
    if (type != kDetectionPasswordCallback || !record || !context)
        return 0;
    // Version and size are compared before the record is handed on, so a record of another layout
    // is answered with 0 and never interpreted.
    if (record->Version != kDetectionRecordVersion || record->Size != kDetectionRecordSize)
        return 0;
    return static_cast<CGprsFsmImplementation*>(context)->SpecialPasswordRequired(record);
}

} // namespace VelnorFsmGprs
