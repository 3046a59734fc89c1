// CSierraSdkDriver: the live instance, the notifications that both Sierra Wireless CDMA libraries send
// alike, and the steps of a delete and of a call's cancel.
#include "cdmasdk/sierra_common/sierra_sdk_driver.h"

#include "device/action_ids.h"

using namespace cdma;
using namespace sierra_sdk;

CSierraSdkDriver::CSierraSdkDriver(HWND hWnd, const DEVICE_FEATURE_STRUCT* features, const char* pszDriver,
                                   const SIERRA_CLASS_OBJECTS& objects)
    : CdmaModemGeneric(hWnd, features), m_pszDriver(pszDriver), m_ClassObjects(objects),
      m_hThreadHangUpDone(::CreateEventA(nullptr, TRUE, TRUE, nullptr)),
      m_hCancelEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hNotificationEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    m_strTechnology = "CDMA";
    m_ClassObjects.bResetDetected = false;
    CDiagnostic::Logf(LOG_CATEGORY, "%s constructor", pszDriver);

    m_bSecondInstance = EnterInstance(m_ClassObjects, hWnd, this, m_hNotificationEvent, pszDriver);

    m_dwCardType = features ? features->CardType : 0;
    m_bInRasConnect = 0;
    // The base's dial never gives the AT port up: the library makes the call, or RAS dials on the
    // card's modem, and the driver closes and reopens the AT port itself where it must.
    m_bReleasePortForDial = 0;
    m_dwServiceType = SERVICE_TYPE_NO_SERVICE;
    m_dwIdleServiceType = SERVICE_TYPE_NO_SERVICE;
}

void CSierraSdkDriver::StartNotificationThread(AFX_THREADPROC entry)
{
    m_pNotificationThread.reset(AfxBeginThread(entry, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (m_pNotificationThread)
        m_pNotificationThread->ResumeThread();
    else
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create notification thread!!!");
}

int CSierraSdkDriver::ProcessSierraEventQueue()
{
    return RunNotificationQueue(
        m_ClassObjects.Queue, m_hStopEvent, m_hNotificationEvent,
        [this](UINT id, LONG_PTR param) { HandleEvent(id, param); }, m_pszDriver);
}

void CSierraSdkDriver::EndInstance()
{
    StopNotificationThread(m_pNotificationThread, m_hStopEvent, m_ClassObjects.Queue, m_csDevice,
                           m_pszDriver);
    m_ClassObjects.bResetDetected = false;
    if (!m_bSecondInstance)
    {
        ReleaseLibrary();
        LeaveInstance(m_ClassObjects, this, m_hNotificationEvent);
    }
    CDiagnostic::Logf(LOG_CATEGORY, "%s: Destructor done", m_pszDriver);
}

void CSierraSdkDriver::StopBeforeDelete()
{
    CString prefix;
    prefix.Format("%s::~%s ", m_pszDriver, m_pszDriver);
    StopConnectionThreadLogged(prefix);
    // A call still up (one the thread left to end, or was terminated on) is ended now: once the link is
    // closed the hang-up would reach no card, and the Disconnect of the base's delete would open the link
    // again.
    if (TakeCallToEnd() || m_bInRasConnect)
    {
        m_dwServiceType = m_dwIdleServiceType;
        EndCallBeforeDelete();
        m_bInRasConnect = 0;
        m_bIotaActive = false;
    }
    m_bConnected = false;
    m_ClassObjects.bResetDetected = false;
    if (HasLibrary())
        CloseDevice();
}

void CSierraSdkDriver::CancelConnect()
{
    m_bCancelConnect = true;
    if (m_hCancelEvent.IsValid())
        ::SetEvent(m_hCancelEvent);
}

bool CSierraSdkDriver::ReleaseConnectionWait(const char* pszFailureLog)
{
    const HANDLE hSemaphore = m_ClassObjects.hSemaphore;
    if (hSemaphore && ::ReleaseSemaphore(hSemaphore, 1, nullptr))
        return true;
    // A release while one is pending fails, and the pending one wakes the thread all the same.
    CDiagnostic::Log(LOG_CATEGORY, pszFailureLog);
    return false;
}

bool CSierraSdkDriver::ReleaseConnectionWait()
{
    CString failed;
    failed.Format("%s: Release semaphore failed!!!", m_pszDriver);
    return ReleaseConnectionWait(failed);
}

void CSierraSdkDriver::OnCallUp()
{
    if (m_bConnectionThreadActive)
    {
        ReleaseConnectionWait();
        return;
    }
    m_bConnected = true;
    PostRasDialEvent(VelnorFsmGprs::ACTION_CONNECTED, kRasConnected, 0);
}

bool CSierraSdkDriver::BeginConnect()
{
    ++m_nAttempt;
    m_dwBytesSent = 0;
    m_dwBytesReceived = 0;
    m_dwBps = 0;
    if (m_pActiveProfile)
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
    return false;
}

bool CSierraSdkDriver::EndDisconnect(bool bResult)
{
    m_dwIpAddress = 0;
    m_dwGatewayAddress = 0;
    m_bConnected = false;
    return bResult;
}

bool CSierraSdkDriver::StopConnectionForDisconnect()
{
    const bool bOnConnectionThread =
        m_pConnectionThread && ::GetThreadId(*m_pConnectionThread) == ::GetCurrentThreadId();
    if (!m_pConnectionThread || bOnConnectionThread)
    {
        if (!m_bInRasConnect)
            return true;
        CDiagnostic::Logf(LOG_CATEGORY, "%s: Disconnecting from network...", m_pszDriver);
        return false;
    }
    bool bResult = false;
    if (IsThreadRunning(*m_pConnectionThread))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "%s: Attempting to stop connection thread...", m_pszDriver);
        CancelAfterThreadHangUp();
        ReleaseConnectionWait();
        if (WaitOrTerminateThread(*m_pConnectionThread, kConnectionThreadStopMs) == THREAD_STOP_ENDED)
        {
            bResult = true;
        }
        else
        {
            CDiagnostic::Logf(LOG_CATEGORY,
                              "%s::Disconnect ERROR!!!, a connect failed to shutdown, something may crash "
                              "(Terminating thread)\n",
                              m_pszDriver);
            OnConnectionThreadTerminated();
        }
    }
    else if (m_bInRasConnect)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "%s: Disconnecting from network...", m_pszDriver);
    }
    else
    {
        bResult = true;
    }
    m_pConnectionThread.reset();
    return bResult;
}

void CSierraSdkDriver::StopLastConnectionThread()
{
    CString prefix;
    prefix.Format("%s: ", m_pszDriver);
    StopConnectionThreadLogged(prefix);
    if (TakeCallToEnd())
    {
        CDiagnostic::Logf(LOG_CATEGORY, "%s: Disconnecting.", m_pszDriver);
        HangUpCall(true);
    }
}

void CSierraSdkDriver::StopConnectionThreadLogged(const CString& prefix)
{
    if (!m_pConnectionThread)
        return;
    const CString warning =
        prefix + "WARNING, a connect thread may already be running, attempting to kill it!\n";
    const CString error =
        prefix + "ERROR!!!, a connect failed to shutdown, something may crash (Terminating thread)\n";
    if (StopConnectionThread(
            *m_pConnectionThread, m_ClassObjects.hSemaphore, [this] { CancelAfterThreadHangUp(); }, warning,
            error) == CONNECTION_THREAD_TERMINATED)
        OnConnectionThreadTerminated();
    m_pConnectionThread.reset();
}

bool CSierraSdkDriver::HangUpUnlessCancelled()
{
    ::ResetEvent(m_hThreadHangUpDone);
    m_bThreadHangingUp = true;
    const bool bHangUp = !m_bCancelConnect;
    if (bHangUp)
        HangUpCall();
    m_bThreadHangingUp = false;
    ::SetEvent(m_hThreadHangUpDone);
    return bHangUp;
}

void CSierraSdkDriver::CancelAfterThreadHangUp()
{
    CancelConnect();
    if (!m_bThreadHangingUp)
        return;
    CDiagnostic::Logf(LOG_CATEGORY, "%s: waiting for the connection thread's hang-up", m_pszDriver);
    ::WaitForSingleObject(m_hThreadHangUpDone, kThreadHangUpWaitMs);
}

void CSierraSdkDriver::OnConnectionThreadTerminated()
{
    m_bConnectionThreadActive = false;
    if (m_bThreadHangingUp.exchange(false))
        m_bInRasConnect = 0;
}

DWORD CSierraSdkDriver::HangUp(const std::function<DWORD()>& hangUp, bool bEarlierCall)
{
    m_nHangUpAttempt = m_nAttempt.load() - (bEarlierCall ? 1 : 0);
    ++m_nUnheardHangUps;
    const DWORD code = hangUp();
    if (!Ok(code))
        TakeOwedHangUp();
    return code;
}

bool CSierraSdkDriver::TakeOwedHangUp()
{
    int owed = m_nUnheardHangUps.load();
    while (owed > 0 && !m_nUnheardHangUps.compare_exchange_weak(owed, owed - 1))
    {
    }
    return owed > 0;
}

// --- the notification thread ------------------------------------------------------------------------------

bool CSierraSdkDriver::ChangeServiceType(DWORD serviceType)
{
    const bool bChanged = m_dwServiceType != serviceType;
    m_dwServiceType = serviceType;
    m_dwIdleServiceType = serviceType;
    return bChanged;
}

SIERRA_REGISTRATION CSierraSdkDriver::Registration()
{
    return {m_dwRegStatus, m_dwGprsRegStatus, m_dwServiceState, m_dwServiceType, m_dwIdleServiceType};
}

void CSierraSdkDriver::OnSignal(int magnitude)
{
    m_nRssiDbm = -magnitude;
    m_bRssiNotified = true;
    m_dwSignalPercent = SignalPercent(m_nRssiDbm);
    NotifyEvent(VelnorFsmGprs::ACTION_UPDATE_SIGNAL);
}

void CSierraSdkDriver::OnServiceIndication(LONG_PTR p)
{
    if (ApplyServiceIndication(Registration(), p, m_pszDriver))
        NotifyEvent(VelnorFsmGprs::ACTION_ROAMING_CHANGED);
}

void CSierraSdkDriver::OnRoamingStatus(LONG_PTR p)
{
    ApplyRoamingStatus(Registration(), p, m_pszDriver);
}

void CSierraSdkDriver::OnProtocolRevision(LONG_PTR p)
{
    const bool b1xRtt = static_cast<DWORD>(p) >= kFirst1xRttRevision;
    CDiagnostic::Log(LOG_CATEGORY, b1xRtt ? "Detected 1xRTT service" : "No 1xRTT service");
    if (ChangeServiceType(ServiceAfterProtocolRevision(m_dwServiceType, static_cast<DWORD>(p))))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "%s: SWI_NOTIFY_Prev changed", m_pszDriver);
        NotifyEvent(VelnorFsmGprs::ACTION_ROAMING_CHANGED);
    }
}

void CSierraSdkDriver::OnHdrServiceState(LONG_PTR p)
{
    if (ChangeServiceType(ServiceAfterHdrState(m_dwServiceType, p != 0)))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "%s: SWI_NOTIFY_Hdr_Srv_State changed", m_pszDriver);
        NotifyEvent(VelnorFsmGprs::ACTION_ROAMING_CHANGED);
    }
}

bool CSierraSdkDriver::HandleSharedEvent(UINT id, LONG_PTR p)
{
    const DWORD* copy = reinterpret_cast<const DWORD*>(p);
    // While a call is made, the service type stays as the call set it.
    const bool bInCall = m_bInRasConnect != 0;
    switch (id)
    {
    case SWI_NOTIFY_Rssi:
        OnSignal(static_cast<int>(p));
        return true;
    case SWI_NOTIFY_Rssi_Ecio:
        OnSignal(static_cast<int>(LOWORD((m_dwServiceType & SERVICE_EVDO) ? copy[2] : copy[1])));
        return true;
    case SWI_NOTIFY_ServiceIndication:
        if (!bInCall)
            OnServiceIndication(p);
        return true;
    case SWI_NOTIFY_RoamingStatus:
        if (!(m_dwServiceType & SERVICE_EVDO))
            OnRoamingStatus(p);
        return true;
    case SWI_NOTIFY_Hdr_Roam_Status:
        if (m_dwServiceType & SERVICE_EVDO)
        {
            CDiagnostic::Log(LOG_CATEGORY, p == 0 ? "Detected EVDO roaming" : "Detected EVDO home");
            OnRoamingStatus(p);
        }
        return true;
    case SWI_NOTIFY_CallByteCounter:
        m_dwBytesSent = copy[1];
        m_dwBytesReceived = copy[2];
        return true;
    case SWI_NOTIFY_CallError:
        CDiagnostic::Logf(LOG_CATEGORY, "CALL ERROR: cmd %d, error %d, source %d", static_cast<int>(copy[1]),
                          static_cast<int>(copy[2]), static_cast<int>(copy[3]));
        return true;
    case SWI_NOTIFY_Prev:
        if (!bInCall)
            OnProtocolRevision(p);
        return true;
    case SWI_NOTIFY_Hdr_Srv_State:
        if (!bInCall)
            OnHdrServiceState(p);
        return true;
    case SWI_NOTIFY_OtaspState:
        CDiagnostic::Logf(LOG_CATEGORY, "OTASP state: %d, %d", static_cast<int>(copy[1]),
                          static_cast<int>(copy[2]));
        return true;
    default:
        return false;
    }
}

// --- identity and registration ---------------------------------------------------------------------------

bool CSierraSdkDriver::QuerySubNumber()
{
    SetSubNumberValue(GetPhoneNum());
    return true;
}

CString CSierraSdkDriver::GetIMSI()
{
    return GetMSID();
}

bool CSierraSdkDriver::QueryGprsRegStatus()
{
    m_dwGprsRegStatus = m_dwRegStatus;
    return true;
}

void CSierraSdkDriver::ReportActivationRegistration()
{
    m_dwRegStatus = REG_STATUS_ACTIVATION;
    m_dwGprsRegStatus = REG_STATUS_ACTIVATION;
    m_dwServiceType = SERVICE_TYPE_IOTA;
}
