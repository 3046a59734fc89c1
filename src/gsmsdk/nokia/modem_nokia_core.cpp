// GprsModemNokia: construction, opening, closing, deletion and readiness.
#include "gsmsdk/nokia/modem_nokia_internal.h"

using namespace nokia;

namespace
{

constexpr int kReadyTries = 10;
constexpr DWORD kReadyWaitMs = 1000;
constexpr DWORD kCloseSettleMs = 2000;
constexpr DWORD kVersionChars = 256;

// SIM states of WwanGetSimState in which the card can be used.
bool IsUsableSimState(DWORD state)
{
    return state == 2 || state == 3 || state == 7 || state == 8;
}

} // namespace

GprsModemNokia::GprsModemNokia(HWND hWnd, const DEVICE_FEATURE_STRUCT* features) : GprsDevice(hWnd, features)
{
    // A null window (a probe) arms nothing, so the probe's object never blocks the real one.
    m_bDuplicate = s_InstanceGuard.Enter(hWnd, this);
    if (m_bDuplicate)
        CDiagnostic::Log(LOG_CATEGORY, "!!!!! WARNING! Only one instance of GprsModemhNokia allowed!!!!!");

    m_dwServiceType = kServiceNone;
    m_dwIdleServiceType = kServiceNone;
    m_bPortOpen = 0;

    if (!m_hConnectEvent.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: failed to create connection event!!!");
    if (!m_hSmsSentEvent.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: failed to create sms sent event!!!");
    if (!m_hScanEvent.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: failed to create network scan status event!!!");
    if (!m_hNotifyEvent.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: failed to create notification event!!!");
    // A second instance must not take the live one's place in the queue.
    else if (m_bDuplicate || !s_EventQueue.RegisterQueueEvent(m_hNotifyEvent))
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: A notification event already exists!!! !!");

    if (!BeginOwnedThread(m_pNotifyThread, &GprsModemNokia::LaunchThread, this))
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create notification thread!!!");

    m_nEventCount = kEventCount;
    if (!m_bDuplicate)
    {
        for (int i = 0; i < kEventCount; ++i)
            s_pEventIds[i] = {static_cast<DWORD>(i + 1), 0};
    }
}

GprsModemNokia::~GprsModemNokia()
{
    // Every thread waits on events that die with this object, so they go first.
    if (m_hStopEvent.IsValid())
        ::SetEvent(m_hStopEvent);
    StopWorker(m_pConnectThread, "GprsModemNokia: Proper connection thread terminate failed");
    StopWorker(m_pScanThread, "GprsModemNokia: Proper scan thread terminate failed");
    StopWorker(m_pNotifyThread, "GprsModemNokia: Proper thread terminate failed, something may crash!!!");
    ReleaseLibrary();
    {
        CSingleLock lock(&s_EventQueue.GetLock(), TRUE);
        if (s_EventQueue.UnregisterQueueEvent(m_hNotifyEvent))
            s_EventQueue.ClearAll();
    }
    s_InstanceGuard.Leave(this);
    CSingleLock lock(&m_csDevice, TRUE);
    m_SmsCache.RemoveAll();
    m_Operators.RemoveAll();
    CDiagnostic::Log(LOG_CATEGORY, "Delete done");
}

UINT __cdecl GprsModemNokia::LaunchThread(void* device)
{
    return static_cast<GprsModemNokia*>(device)->ProcessNokiaEventQueue();
}

bool GprsModemNokia::OpenDevice(const char*, long)
{
    if (m_bDuplicate || !m_pNotifyThread || !m_hNotifyEvent.IsValid() || !m_hConnectEvent.IsValid())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: OpenDevice failed");
        return false;
    }
    if (s_pApi)
        return IsOpen();

    s_pApi = CNokiaGsmApi::GetInstance();
    if (!s_pApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: Failed to get Nokia GSM API");
        SetLocked(m_bPortOpen, BYTE(0));
        return false;
    }
    CNokiaGsmApi::AddRef();
    m_bHoldsLibrary = true;

    if (const WWAN_RESULT code = s_pApi->m_WwanInitialize())
    {
        LogSdkError("WWanInitialize", code);
        CloseDevice();
        return false;
    }
    SetLocked(m_bPortOpen, BYTE(1));
    for (int tries = kReadyTries - 1; tries >= 0; --tries)
    {
        if (SafeSleep(kReadyWaitMs) == 0)
            break;
        if (IsDeviceUsable())
        {
            SetLocked(m_bDeviceReady, BYTE(1));
            break;
        }
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNokia::OpenDevice, Device not ready yet trying %d", tries);
    }
    if (!IsDeviceReady())
    {
        if (const WWAN_RESULT code = s_pApi->m_WwanDeviceReset())
        {
            LogSdkError("WwanDeviceReset ", code);
            CloseDevice();
            return false;
        }
    }
    if (const WWAN_RESULT code = s_pApi->m_WwanSubscribeEvents(&NokiaNotificationCallback, s_pEventIds,
                                                               static_cast<DWORD>(m_nEventCount)))
    {
        LogSdkError("WwanSubscribeEvents ", code);
        CloseDevice();
        return false;
    }
    char version[kVersionChars] = {};
    if (const WWAN_RESULT code = s_pApi->m_WwanGetDllVersion(version, kVersionChars))
    {
        LogSdkError("WwanGetDllVersion ", code);
        return true;
    }
    version[kVersionChars - 1] = '\0';
    CDiagnostic::Logf(LOG_CATEGORY, "GetDllVersion returned %s", version);
    if (const WWAN_RESULT code = s_pApi->m_WwanEnableRadio())
        LogSdkError("WwanEnableRadio ", code);
    return true;
}

void GprsModemNokia::CloseDevice()
{
    CDiagnostic::Log(LOG_CATEGORY, "Close Device begin");
    // A second instance has nothing of its own to close, and must not end the live one's session.
    if (m_bDuplicate)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Close Device end");
        return;
    }
    // The disconnection's confirmation comes through the notification thread, so it goes before the
    // stop event, which ends that thread and every wait of the driver (a connect still waiting then
    // reports its failure at once).
    if (s_pApi && m_bHoldsLibrary && IsOpen() && IsDataConnected())
        Disconnect(nullptr, false);
    if (m_hStopEvent.IsValid())
        ::SetEvent(m_hStopEvent);
    // The threads wait on this object's events, which stay open until it is deleted; here they only
    // end, so that none of them calls into a library that is going away.
    StopWorker(m_pConnectThread, "GprsModemNokia: Proper connection thread terminate failed");
    StopWorker(m_pScanThread, "GprsModemNokia: Proper scan thread terminate failed");
    ReleaseLibrary();
    CDiagnostic::Log(LOG_CATEGORY, "Close Device end");
}

void GprsModemNokia::ReleaseLibrary()
{
    if (!s_pApi || !m_bHoldsLibrary)
        return;
    if (IsOpen())
    {
        for (int i = 0; i < m_nEventCount; ++i)
            s_pApi->m_WwanUnsubscribeEvent(s_pEventIds[i].dwEventId);
        ::Sleep(kCloseSettleMs);
        SetLocked(m_bDeviceReady, BYTE(0));
        s_pApi->m_WwanUninitialize();
        ::Sleep(kCloseSettleMs);
        SetLocked(m_bPortOpen, BYTE(0));
    }
    // The library's thread may have queued records for us before it stopped; they go with the session.
    s_EventQueue.Clear(m_hNotifyEvent, nullptr);
    m_bHoldsLibrary = false;
    s_pApi->Release();
    s_pApi = nullptr;
}

void GprsModemNokia::StopWorker(std::unique_ptr<CWinThread>& thread, const char* failure)
{
    if (!thread)
        return;
    if (::WaitForSingleObject(*thread, kThreadStopMs) != WAIT_OBJECT_0)
    {
        CDiagnostic::Log(LOG_CATEGORY, failure);
        CSingleLock deviceLock(&m_csDevice, TRUE);
        // Never midway through a log line: the log's lock would stay taken for good.
        CDiagnostic::TerminateThreadOutsideLog(*thread, static_cast<DWORD>(-1));
        if (thread == m_pNotifyThread)
            m_NotifyDispatch.ReplaceMutex();
    }
    thread.reset();
}

void GprsModemNokia::PreDelete()
{
    CloseDevice();
    if (m_hStopEvent.IsValid())
        ::SetEvent(m_hStopEvent);
    StopWorker(m_pNotifyThread, "GprsModemNokia: Proper thread terminate failed, something may crash!!!");
    GprsDevice::PreDelete();
}

bool GprsModemNokia::IsDeviceReady()
{
    return GetLocked(m_bDeviceReady) != 0;
}

bool GprsModemNokia::StartNotification(bool)
{
    return true;
}

bool GprsModemNokia::IsDeviceUsable()
{
    DWORD state = 0;
    if (!s_pApi)
        return false;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetSimState(&state))
    {
        LogSdkError("GprsModemNokia: WwanGetSimState ", code);
        return false;
    }
    return IsUsableSimState(state);
}

bool GprsModemNokia::IsDataConnected()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    DWORD status = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetDataConnectionStatus(&status))
    {
        LogSdkError("WwanGetDataConnectionStatus ", code);
        return false;
    }
    return status == kDataConnectionUp;
}
