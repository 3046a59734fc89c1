// GprsModemNwtPhoenix: construction, deletion, the event queue and its thread, and the operations that
// need no server.
#include "gsmsdk/novatel/phoenix_internal.h"

#include "support/pellum/os_version.h"

using namespace phoenix;

namespace
{

constexpr DWORD kThreadStopMs = 15000;

struct CARD_IDENTIFIERS
{
    DWORD dwCardType;
    const char* pszClient;
    const char* pszProfile;
    const char* pszQos;
};

constexpr CARD_IDENTIFIERS kCardIdentifiers[] = {
    {GprsModemNwtPhoenix::kCardTypeGeneric, "Phoenix.Generic.Client", "NVTL.Generic.Profile",
     "NVTL.Generic.QoS"},
    {GprsModemNwtPhoenix::kCardType15, "Phoenix.Client", "NVTL.Profile", "NVTL.Qos"},
    {GprsModemNwtPhoenix::kCardTypeEmbedded, "Phoenix.Client", "NVTL.Profile", "NVTL.Qos"},
};

} // namespace

GprsModemNwtPhoenix::GprsModemNwtPhoenix(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsDevice(hWnd, features)
{
    {
        CSingleLock lock(&s_InstanceLock, TRUE);
        if (s_bInstanceExists)
        {
            CDiagnostic::Log(LOG_CATEGORY,
                             "!!!!! WARNING! Only one instance of GprsModemNwtPhoenix allowed!!!!!");
            m_bSecondInstance = true;
        }
        else
            s_bInstanceExists = hWnd; // a probe's object, built without a window, leaves it clear
    }

    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix constructor");
    m_dwServiceType = kServiceTypeIdle;
    m_dwIdleServiceType = kServiceTypeIdle;
    m_dwCardType = features ? features->CardType : 0;

    if (!m_hEventQueueEvent.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: failed to create notification event!!!");
    if (!m_hActionQueueEvent.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: failed to create action event!!!");

    if (!BeginOwnedThread(m_pActionThread, &GprsModemNwtPhoenix::LaunchActionThread, this))
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create action thread!!!");
    if (!BeginOwnedThread(m_pEventThread, &GprsModemNwtPhoenix::LaunchPhoenixThread, this))
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create notification thread!!!");

    const CARD_IDENTIFIERS* ids = nullptr;
    for (const CARD_IDENTIFIERS& row : kCardIdentifiers)
    {
        if (row.dwCardType == m_dwCardType)
            ids = &row;
    }
    if (ids)
    {
        m_strClientProgId = ids->pszClient;
        m_strProfileProgId = ids->pszProfile;
        m_strQosProgId = ids->pszQos;
    }
    else
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "GprsModemNwtPhoenix::GprsModemNwtPhoenix, invalid card type %d specified, should be 20 "
            "or 15 or 10",
            static_cast<int>(m_dwCardType));

    CSingleLock lock(&s_InstanceLock, TRUE);
    if (!s_pThis)
        s_pThis = this;
}

void GprsModemNwtPhoenix::PreDelete()
{
    m_hThreadStopEvent.SetEvent();
    {
        CSingleLock lock(&s_InstanceLock, TRUE);
        if (s_pThis == this)
            s_pThis = nullptr;
    }
    CloseDevice();
    m_bClosing = true;
    PostAction(PHX_SHUTDOWN);
    m_bOpened = false;
    {
        CSingleLock lock(&s_InstanceLock, TRUE);
        if (!m_bSecondInstance)
            s_bInstanceExists = nullptr;
    }

    for (std::unique_ptr<CWinThread>* thread : {&m_pEventThread, &m_pActionThread})
    {
        if (!*thread)
            continue;
        if (::WaitForSingleObject(**thread, kThreadStopMs) != WAIT_OBJECT_0)
        {
            CDiagnostic::Log(LOG_CATEGORY,
                             "GprsModemNwtPhoenix: Proper thread terminate failed, something may crash!!!");
            CSingleLock deviceLock(&m_csDevice, TRUE);
            // Never midway through a log line: the log's lock would stay taken for good.
            CDiagnostic::TerminateThreadOutsideLog(**thread, static_cast<DWORD>(-1));
        }
        thread->reset();
    }
    GprsDevice::PreDelete();
}

GprsModemNwtPhoenix::~GprsModemNwtPhoenix()
{
    FlushEventQueue();
    FlushActionQueue();
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: Destructor done");
}

void GprsModemNwtPhoenix::FlushEventQueue()
{
    CSingleLock lock(&m_hEventQueueMutex, TRUE);
    for (PHOENIX_EVENT_RECORD* record : m_EventQueue)
        delete record;
    m_EventQueue.clear();
    m_hEventQueueEvent.ResetEvent();
}

void GprsModemNwtPhoenix::FlushActionQueue()
{
    CSingleLock lock(&m_hActionQueueMutex, TRUE);
    for (PHOENIX_ACTION_STRUCT* action : m_ActionQueue)
    {
        action->dwResult = ACTION_RESULT_SKIPPED;
        ::SetEvent(action->hDoneEvent);
        ReleaseAction(action);
    }
    m_ActionQueue.clear();
    m_hActionQueueEvent.ResetEvent();
}

void GprsModemNwtPhoenix::PostEventNotification(DWORD eventId, LONG value)
{
    auto* record = new (std::nothrow) PHOENIX_EVENT_RECORD{eventId, value};
    if (!record)
        return;
    if (!m_hEventQueueMutex.Lock())
    {
        delete record;
        return;
    }
    m_EventQueue.push_back(record);
    m_hEventQueueEvent.SetEvent();
    m_hEventQueueMutex.Unlock();
}

UINT __cdecl GprsModemNwtPhoenix::LaunchPhoenixThread(void* pThis)
{
    SetDbgThreadName("LaunchPhoenixThread");
    return static_cast<GprsModemNwtPhoenix*>(pThis)->ProcessPhoenixEventQueue();
}

unsigned GprsModemNwtPhoenix::ProcessPhoenixEventQueue()
{
    for (;;)
    {
        const HANDLE wake[2] = {m_hEventQueueEvent, m_hThreadStopEvent};
        if (::WaitForMultipleObjects(2, wake, FALSE, INFINITE) != WAIT_OBJECT_0)
            break;
        const HANDLE locks[2] = {m_hEventQueueMutex, m_hDispatchMutex};
        const DWORD taken = ::WaitForMultipleObjects(2, locks, TRUE, INFINITE);
        if (taken >= WAIT_OBJECT_0 + 2 && !(taken >= WAIT_ABANDONED_0 && taken < WAIT_ABANDONED_0 + 2))
            break;
        if (m_EventQueue.empty())
        {
            m_hEventQueueEvent.ResetEvent();
            m_hEventQueueMutex.Unlock();
            m_hDispatchMutex.Unlock();
            continue;
        }
        PHOENIX_EVENT_RECORD* record = m_EventQueue.front();
        m_EventQueue.pop_front();
        if (m_EventQueue.empty())
            m_hEventQueueEvent.ResetEvent();
        m_hEventQueueMutex.Unlock();
        HandleEventNotification(record, 0);
        m_hDispatchMutex.Unlock();
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: ProcessPhoenixEventQueue,  EXITING THREAD");
    return 0;
}

int GprsModemNwtPhoenix::IsAborted()
{
    auto isSet = [](HANDLE h) { return h && ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0; };
    return isSet(m_hAbortEvent) || isSet(m_hStopEvent) ? 1 : 0;
}

bool GprsModemNwtPhoenix::IsDeviceReady()
{
    return m_bOpened;
}

int GprsModemNwtPhoenix::GetActiveProfile()
{
    return m_nActiveProfile;
}

bool GprsModemNwtPhoenix::SetActiveNam(int nam)
{
    return nam < 1;
}

bool GprsModemNwtPhoenix::QueryCarrierInfo()
{
    return true;
}

// --- posters of the operations built so far --------------------------------------------------------------

bool GprsModemNwtPhoenix::OpenDevice(const char* port, long param)
{
    auto* record = new (std::nothrow) PHOENIX_OPEN_PARAM;
    if (!record)
        return false;
    record->port = port;
    record->param = param;
    const bool ok = PostAction(PHX_OPEN, record);
    record->Release();
    return ok;
}

void GprsModemNwtPhoenix::CloseDevice()
{
    PostAction(PHX_CLOSE);
}

bool GprsModemNwtPhoenix::StartNotification(bool)
{
    return PostAction(PHX_START_NOTIFICATION);
}

bool GprsModemNwtPhoenix::QueryRevisionNumber()
{
    return PostAction(PHX_REVISION);
}
