// GprsModemHuawei: construction, opening, closing, deletion, readiness and power.
#include "gsmsdk/huawei/modem_huawei_internal.h"

using namespace huawei;

namespace
{

constexpr int kReadyWaits = 60;
constexpr DWORD kReadyWaitMs = 1000;
constexpr DWORD kCloseSettleMs = 200;
constexpr DWORD kThreadStopMs = 3000;
constexpr DWORD kPowerOn = 1;

} // namespace

GprsModemHuawei::GprsModemHuawei(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsDevice(hWnd, features)
{
    // A null window (a probe) registers nothing, so the probe's object never blocks the real one.
    m_bDuplicate = s_InstanceGuard.Enter(hWnd, this);
    if (m_bDuplicate)
        CDiagnostic::Log(LOG_CATEGORY, "!!!!! WARNING! Only one instance of GprsModemhHuawei allowed!!!!!");

    m_dwServiceType = kServiceNone;
    m_dwIdleServiceType = kServiceNone;
    m_dwCardType = features ? features->CardType : 0;
    m_bDeviceReady = 0;

    if (!m_hPlmnEvent.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: failed to create PLMN event!!!");
    if (!m_hNotificationEvent.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: failed to create notification event!!!");
    // A second instance must not take the live one's place in the queue.
    else if (m_bDuplicate || !s_EventQueue.RegisterQueueEvent(m_hNotificationEvent))
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: A notification event already exists!!! !!");

    if (!BeginOwnedThread(m_pNotificationThread, &GprsModemHuawei::LaunchThread, this))
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create notification thread!!!");
}

GprsModemHuawei::~GprsModemHuawei()
{
    // The thread waits on the events that die with this object, so it goes first.
    StopNotificationThread();
    ReleaseBinding();
    {
        CSingleLock lock(&s_EventQueue.GetLock(), TRUE);
        if (s_EventQueue.UnregisterQueueEvent(m_hNotificationEvent))
            s_EventQueue.ClearAll();
        m_pPlmnList.reset();
    }
    s_InstanceGuard.Leave(this);
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: Destructor done");
}

UINT __cdecl GprsModemHuawei::LaunchThread(void* pThis)
{
    return static_cast<GprsModemHuawei*>(pThis)->ProcessHuaweiEventQueue();
}

bool GprsModemHuawei::OpenDevice(const char*, long)
{
    if (m_bDuplicate || !m_pNotificationThread || !m_hNotificationEvent.IsValid() || !m_hPlmnEvent.IsValid())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: OpenDevice failed");
        return false;
    }
    if (s_pHuaweiGsmApi)
        return m_bPortOpen != 0;

    s_pHuaweiGsmApi = CHuaweiGsmApi::GetInstance();
    if (!s_pHuaweiGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: Failed to get Huawei GSM API");
        m_bPortOpen = 0;
        return false;
    }
    CHuaweiGsmApi::AddRef();
    s_pHuaweiGsmApi->RegisterObserver(&HuaweiNotificationCallback);
    m_bObserving = true;

    for (int i = 0; i < kReadyWaits && !GetLocked(m_bDeviceReady); ++i)
    {
        if (SafeSleep(kReadyWaitMs) == 0)
            break;
    }

    EW_FIRMWARE_INFO firmware = {};
    DWORD error = 0;
    if (!s_pHuaweiGsmApi->m_SRVGetFirmwareVersion(&firmware, &error))
    {
        DisplayError(error);
        // The library must not call back into a binding that is gone.
        ReleaseBinding();
        m_bPortOpen = 0;
        return false;
    }
    firmware.szSoftwareVersion[sizeof(firmware.szSoftwareVersion) - 1] = '\0';
    m_bPortOpen = 1;
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: software version %s", firmware.szSoftwareVersion);
    error = 0;
    if (!s_pHuaweiGsmApi->m_DEVPowerManagement(kPowerOn, &error))
        DisplayError(error);
    return true;
}

void GprsModemHuawei::ReleaseBinding()
{
    if (!s_pHuaweiGsmApi || m_bDuplicate || !m_bObserving)
        return;
    s_pHuaweiGsmApi->UnRegisterObserver(&HuaweiNotificationCallback);
    m_bObserving = false;
    s_pHuaweiGsmApi->Release();
    s_pHuaweiGsmApi = nullptr;
}

void GprsModemHuawei::StopNotificationThread()
{
    if (m_hStopEvent.IsValid())
        ::SetEvent(m_hStopEvent);
    if (!m_pNotificationThread)
        return;
    if (::WaitForSingleObject(*m_pNotificationThread, kThreadStopMs) != WAIT_OBJECT_0)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: notification thread could not be ended properly");
        CSingleLock queueLock(&s_EventQueue.GetLock(), TRUE);
        CSingleLock deviceLock(&m_csDevice, TRUE);
        // Never midway through a log line: the log's lock would stay taken for good.
        CDiagnostic::TerminateThreadOutsideLog(*m_pNotificationThread, static_cast<DWORD>(-1));
        m_NotifyDispatch.ReplaceMutex();
    }
    m_pNotificationThread.reset();
}

void GprsModemHuawei::CloseDevice()
{
    if (m_hStopEvent.IsValid())
        ::SetEvent(m_hStopEvent);
    ::Sleep(kCloseSettleMs);
    StopNotificationThread();
    if (m_bPortOpen)
        ReleaseBinding();
}

void GprsModemHuawei::PreDelete()
{
    CloseDevice();
    GprsDevice::PreDelete();
}

bool GprsModemHuawei::IsDeviceReady()
{
    return GetLocked(m_bDeviceReady) != 0;
}

bool GprsModemHuawei::StartNotification(bool)
{
    return true;
}

bool GprsModemHuawei::IsSmsOkDuringRasConn()
{
    return true;
}

bool GprsModemHuawei::QueryConnectionStatus(bool)
{
    return GetConnectionStatus(true);
}

bool GprsModemHuawei::QueryCarrierInfo()
{
    QueryCarrier();
    return false;
}

WAN_RESULT_ENUM GprsModemHuawei::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM)
{
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: SetPowerLevel not supported");
    return WAN_RESULT_NOT_SUPPORTED;
}

bool GprsModemHuawei::QuerySupportedPowerLevel()
{
    SetSupportedPowerLevelValue(0);
    return true;
}

bool GprsModemHuawei::QueryPowerLevel()
{
    DWORD status = 0;
    DWORD error = 0;
    const bool ok = s_pHuaweiGsmApi && s_pHuaweiGsmApi->m_DEVGetDevStatus(&status, &error);
    if (!ok)
        DisplayError(error);
    SetPowerLevelValue(ok && status ? WAN_DEV_POWER_ON : WAN_DEV_POWER_NONE);
    return ok;
}
