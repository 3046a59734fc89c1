// CdmaModemSierraEvdo: the data call. The network-adapter mode starts the call with the library's call
// command and a connection thread waits for the card's confirmation and the adapter's address; the
// dial-up mode is the RAS dial of CdmaModemGeneric on the card's modem. An IOTA session runs on a
// connection thread over a call of either mode.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"
#include "device/sdk/connection_wait.h"
#include "support/sondrel/diagnostic.h"

using namespace cdma;
using namespace sierra_sdk;
using namespace sierra_evdo;

namespace
{

constexpr DWORD kCallExistsBits = 0x4000 | 0x4; // SwiGetCallConnectionState: a call exists
constexpr DWORD kOriginateTimeoutMs = 30000;
constexpr DWORD kByteCounterTimeoutMs = 2000;
constexpr DWORD kNdisPreferred = 1;
constexpr DWORD kDialUpPreferred = 0;
constexpr DWORD kNdisActive = 1;
constexpr int kRecoveryPasses = 12;
constexpr DWORD kRecoveryPauseMs = 2000;
constexpr int kDialUpSettlePauses = 3;
constexpr DWORD kDialUpSettleMs = 2000;
// The adapters that the card brings up in the network-adapter mode.
constexpr const char* kAdapterDescriptions[] = {"Sierra Wireless AC595", "Sierra Wireless EM56"};

// What ConnectionThread is handed: the window and the driver; the thread uses only the driver.
struct CONNECTION_THREAD_PARAM
{
    HWND hWnd;
    CdmaModemSierraEvdo* pDevice;
};

} // namespace

bool CdmaModemSierraEvdo::SetNDisMode(bool on)
{
    if (!s_pSierraEvdoApi)
        return false;
    const DWORD code = s_pSierraEvdoApi->m_SwiSetNDISPrefMode(on ? kNdisPreferred : kDialUpPreferred);
    if (code == SWI_EVDO_RCODE_IN_DATA_CALL)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModenSierraEvdo:: Can not set NDIS Mode , You are in Data Call");
        return false;
    }
    // Another refusal keeps the mode that the card had, which is the adapter's on these cards.
    if (code != SWI_EVDO_RCODE_OK)
        return true;
    SWI_EVDO_NDIS_MODE mode = {};
    return s_pSierraEvdoApi->m_SwiGetNDISMode(&mode) == SWI_EVDO_RCODE_OK && (mode.dwEnabled & 0xFF) != 0 &&
           mode.dwActive == kNdisActive;
}

DWORD CdmaModemSierraEvdo::HangUpCall(bool bEarlierCall)
{
    if (!s_pSierraEvdoApi)
        return static_cast<DWORD>(-1);
    return HangUp([] { return s_pSierraEvdoApi->m_SwiSetCallDisconnectCmd(); }, bEarlierCall);
}

bool CdmaModemSierraEvdo::Connect(HWND hWnd)
{
    if (!BeginConnect())
        return false;
    // The last attempt's thread may still be on its way out after telling its end; it ends before this
    // attempt's flags are set, so that it cannot clear them.
    StopLastConnectionThread();
    m_bInRasConnect = 1;
    HandBackMonitorPort();
    m_bNdisMode = SetNDisMode(true);

    if (!m_bNdisMode)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModenSierraEvdo:: Trying to connect using RAS");
        const bool bDialled = CdmaModemGeneric::Connect(hWnd);
        if (!bDialled)
            m_bInRasConnect = 0;
        if (!m_bIotaActive)
            return bDialled;
        if (!bDialled)
        {
            // A session whose call never started is ended, so that it is not reported as running.
            TerminateIota();
            return false;
        }
        // The thread runs the provisioning session once the dial-up call is up.
        return StartConnectionThread();
    }

    // A refusal leaves no call behind, so the flag that says one is made goes with it.
    if (!s_pSierraEvdoApi || !m_pActiveProfile->m_bValid)
    {
        m_bInRasConnect = 0;
        return false;
    }
    CSierraEvdoApi& api = *s_pSierraEvdoApi;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModenSierraEvdo:: Trying to connect using NDIS");
    m_bDisconnectReported = false;
    DWORD state = 0;
    if (api.m_SwiGetCallConnectionState(&state, kLibraryTimeoutMs) == SWI_EVDO_RCODE_OK &&
        (state & kCallExistsBits))
    {
        // A call that is still up is ended first, so that the new one can be made.
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Disconnecting.");
        HangUpCall(true);
    }
    // The card reports the call's progress as soon as it accepts it, so the thread's wait is made ready
    // first; a stale release of the last call is taken away there.
    if (!StartConnectionThread())
        return false;
    const CString dialString = m_pActiveProfile->m_strDialNumber;
    const DWORD code = api.m_SwiSetCallOriginateCmd(kDataCallType, dialString, kOriginateTimeoutMs);
    if (code == SWI_EVDO_RCODE_OK)
    {
        m_pConnectionThread->ResumeThread();
        return true;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: SwiSetCallOriginateCmd failed (%s, %d)\n",
                      dialString.GetString(), static_cast<int>(code));
    // The thread that waited for this call never ran: it ends at once, reporting nothing.
    CancelConnect();
    m_bDisconnectReported = true;
    m_pConnectionThread->ResumeThread();
    WaitOrTerminateThread(*m_pConnectionThread, kThreadStopMs);
    m_pConnectionThread.reset();
    RunRecoveryLoop();
    PostRasDialEvent(ACTION_DISCONNECTED, kRasDisconnected, kErrorNoConnection);
    m_bInRasConnect = 0;
    return false;
}

void CdmaModemSierraEvdo::EndCallBeforeDelete()
{
    if (!m_bNdisMode)
    {
        CdmaModemGeneric::Disconnect(GprsDevice::m_hWnd, false);
        return;
    }
    // Without the recovery loop, which would open the link again inside the delete.
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Disconnecting.");
    HangUpCall();
}

bool CdmaModemSierraEvdo::StartConnectionThread()
{
    StopLastConnectionThread();
    if (IsAborted())
    {
        // Nothing was started, so the attempt is over.
        CDiagnostic::Log(LOG_CATEGORY,
                         "CdmaModemSierraEvdo: couldn't kill connection thread, but continuing anyway");
        m_bInRasConnect = 0;
        return false;
    }
    m_bCancelConnect = false;
    if (m_hCancelEvent.IsValid())
        ::ResetEvent(m_hCancelEvent);
    if (m_hSemaphore)
        ::WaitForSingleObject(m_hSemaphore, 0); // a stale release from the last call
    auto param = std::make_unique<CONNECTION_THREAD_PARAM>(CONNECTION_THREAD_PARAM{GprsDevice::m_hWnd, this});
    m_bConnectionThreadActive = true;
    m_pConnectionThread.reset(AfxBeginThread(&CdmaModemSierraEvdo::ConnectionThread, param.get(),
                                             THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (!m_pConnectionThread)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Connect thread creation failed!!!");
        m_bConnectionThreadActive = false;
        m_bInRasConnect = 0;
        return false;
    }
    param.release(); // the thread frees it
    // In the dial-up mode the thread waits for RAS; in the adapter mode Connect resumes it once the card
    // took the call.
    if (!m_bNdisMode)
        m_pConnectionThread->ResumeThread();
    return true;
}

void CdmaModemSierraEvdo::RunRecoveryLoop()
{
    for (int pass = 0; pass < kRecoveryPasses; ++pass)
    {
        if (!SafeSleep(kRecoveryPauseMs))
            return;
        // A successful open clears the mode, so the card is closed and opened again once.
        while (m_bNdisMode)
        {
            CloseDevice();
            if (!OpenDevice(m_strPort, m_lBaudRate))
                break;
        }
        if (s_pSierraEvdoApi && s_pSierraEvdoApi->m_SwiIsModemReady(kLongTimeoutMs) == SWI_EVDO_RCODE_OK)
            return;
    }
}

UINT __cdecl CdmaModemSierraEvdo::ConnectionThread(void* pParam)
{
    std::unique_ptr<CONNECTION_THREAD_PARAM> param(static_cast<CONNECTION_THREAD_PARAM*>(pParam));
    return param->pDevice->RunConnection();
}

UINT CdmaModemSierraEvdo::RunConnection()
{
    const DWORD seconds = ReadNegotiateTimeSeconds();
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: Waiting for connection (%d seconds).",
                      static_cast<int>(seconds));
    UINT result = 0;
    if (m_bIotaActive)
    {
        const HANDLE waits[] = {m_hSemaphore, m_hCancelEvent};
        const bool bUp = ::WaitForMultipleObjects(2, waits, FALSE, seconds * 1000) == WAIT_OBJECT_0;
        if (bUp && !m_bCancelConnect && StartIota())
        {
            result = 1;
            m_bIotaSucceeded = true;
        }
        TerminateIota();
    }
    else
    {
        bool bHungUp = false;
        CONNECTION_WAIT_END end = CONNECTION_WAIT_CANCELLED;
        if (!m_bCancelConnect)
            end = WaitForConnection(seconds, m_hSemaphore, m_hCancelEvent, [this] { return GetIpAddress(); })
                      .End;
        if (end == CONNECTION_WAIT_UP)
        {
            result = 1;
            m_bConnected = true;
            PostRasDialEvent(ACTION_CONNECTED, kRasConnected, 0);
        }
        else if (end == CONNECTION_WAIT_TIMED_OUT)
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Connection attempt timed out (IP).");
            // A stop that came first ends the call itself once this thread has ended.
            bHungUp = HangUpUnlessCancelled();
            if (!m_bCancelConnect)
            {
                // The call is over before the manager hears so, so that it never sees a call that is not
                // there.
                m_bInRasConnect = 0;
                PostRasDialEvent(ACTION_DISCONNECTED, kRasDisconnected, kErrorNoAddress);
                // Told: a cancel that reaches the thread on its way out tells no other end.
                m_bDisconnectReported = true;
            }
        }
        if (result == 0 && m_bCancelConnect)
        {
            // The card may have begun the call: unless it ended the call itself, or the time-out hung it
            // up, the one that cancelled ends it once this thread has ended.
            if (!m_bDisconnectReported && !bHungUp && m_bNdisMode)
                LeaveCallToEnd();
            m_bInRasConnect = 0;
            if (!m_bDisconnectReported)
                PostRasDialEvent(ACTION_DISCONNECTED, kRasDisconnected, kErrorCancelled);
            m_bDisconnectReported = false;
        }
    }
    if (m_bCancelConnect)
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Connection attempt canceled");
    m_bConnectionThreadActive = false;
    return result;
}

// --- the call's notifications ------------------------------------------------------------------------------

void CdmaModemSierraEvdo::OnCallConnected(const DWORD* copy)
{
    const DWORD word = copy[2];
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: Call Connected (0x%04X)\n",
                      static_cast<unsigned>(word));
    if (!m_bIotaActive)
        OnCallUp();
    if (word == kEvdoConnectedWord)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Call Connected EVDO");
        m_dwServiceType = SERVICE_TYPE_EVDO_CALL;
    }
    else if (!(m_dwServiceType & SERVICE_QNC))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Call Connected 1xRTT");
        m_dwServiceType = SERVICE_TYPE_1XRTT_CALL;
    }
}

void CdmaModemSierraEvdo::OnCallDisconnected(const DWORD* copy)
{
    const DWORD state = copy[1];
    const DWORD reason = copy[2];
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: Call Disconnected (reason=%d, state=%d)",
                      static_cast<int>(reason), static_cast<int>(state));
    // The card confirms a hang-up of the driver's own, which may come before the command that asked for it
    // has returned, or after the next Connect has begun: such an end leaves a running or new attempt
    // alone (the attempt reports its own end, 718 or 631); otherwise it ends the call without a failure of
    // the card's.
    const bool bOwnHangUp = TakeOwedHangUp();
    if (bOwnHangUp && (m_bConnectionThreadActive || HungUpBeforeThisAttempt()))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: the end of a call hung up before");
        return;
    }
    // The attempt's end is marked as told before it is told: the manager may answer it with a Disconnect
    // at once, whose cancel would otherwise have the thread tell it again.
    const bool bEndsAttempt = m_bConnectionThreadActive;
    if (bEndsAttempt)
        m_bDisconnectReported = true;
    PostRasDialEvent(ACTION_DISCONNECTED, kRasDisconnected,
                     bOwnHangUp ? 0 : CallEndError(reason, m_bCancelConnect));
    m_bConnected = false;
    if (bEndsAttempt)
    {
        CancelConnect();
        ReleaseConnectionWait();
    }
}

void CdmaModemSierraEvdo::OnPppStatus(LONG_PTR p)
{
    if (m_bIotaActive)
        return;
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: PPP status received (%d)", static_cast<int>(p));
    int rasState = 0;
    if (PppProgressState(p, rasState))
    {
        PostRasDialEvent(ACTION_CONNECTED, rasState, 0);
    }
    else if (p == kPppRunning)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: SWI_TYPE_Running");
        OnCallUp();
        RefreshServiceBits();
    }
    else if (p == kPppDown)
    {
        PostRasDialEvent(ACTION_DISCONNECTED, kRasDisconnected, m_bCancelConnect ? 0 : kErrorFromDevice);
    }
    else
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: Ignored PPP status (%d)", static_cast<int>(p));
    }
}

void CdmaModemSierraEvdo::RefreshServiceBits()
{
    // The call's service type: the data services that the card reports now, and nothing else.
    DWORD serviceType = 0;
    SWI_CDMA_BASE_STATION station = {};
    if (s_pSierraEvdoApi->m_SwiGetCurrentBaseStation(&station, kLibraryTimeoutMs) == SWI_EVDO_RCODE_OK &&
        station.wProtocolRevision >= kFirst1xRttRevision)
        serviceType = SERVICE_1XRTT | SERVICE_DIGITAL;
    WORD hdrState = 0;
    if (s_pSierraEvdoApi->m_SwiGetHdrSrvState(&hdrState, kLibraryTimeoutMs) == SWI_EVDO_RCODE_OK && hdrState)
        serviceType |= SERVICE_EVDO | SERVICE_DIGITAL;
    m_dwServiceType = ServiceWithoutStaleDigital(serviceType);
    m_dwIdleServiceType = m_dwServiceType;
}

bool CdmaModemSierraEvdo::DialStatus(UINT rasState, long rasError)
{
    if (!m_bIotaActive)
        return true;
    static constexpr char kFailed[] = "CdmaModemSierraEvdo: Release semaphore failed in DriverWindowProc!!!";
    if (rasError != 0)
    {
        CancelConnect();
        ReleaseConnectionWait(kFailed);
    }
    else if (rasState == static_cast<UINT>(kRasConnected))
    {
        ReleaseConnectionWait(kFailed);
    }
    return true;
}

bool CdmaModemSierraEvdo::Disconnect(HWND hWnd, bool flag)
{
    m_dwServiceType = m_dwIdleServiceType;
    if (!m_bNdisMode)
    {
        const bool bResult = CdmaModemGeneric::Disconnect(hWnd, flag);
        for (int pause = 0; pause < kDialUpSettlePauses; ++pause)
            SafeSleep(kDialUpSettleMs);
        if (!m_pConnectionThread || !IsThreadRunning(*m_pConnectionThread))
            return bResult;
    }

    bool bResult = StopConnectionForDisconnect();

    // A call made, or one that the stopped thread left to end.
    if (s_pSierraEvdoApi && (TakeCallToEnd() || m_bInRasConnect) && m_bNdisMode)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Disconnecting.");
        const DWORD code = HangUpCall();
        if (code == SWI_EVDO_RCODE_OK || !m_bConnected)
        {
            bResult = true;
            RunRecoveryLoop();
            m_bInRasConnect = 0;
            m_bIotaActive = false;
        }
    }
    return EndDisconnect(bResult);
}

bool CdmaModemSierraEvdo::GetIpAddress()
{
    if (!m_bNdisMode)
        return GprsDevice::GetIpAddress();
    for (const char* pszDescription : kAdapterDescriptions)
    {
        if (GetIpAddressNdis(pszDescription))
            return true;
    }
    return false;
}

void CdmaModemSierraEvdo::GetConnectionStatistics()
{
    if (!m_bNdisMode)
    {
        GprsDevice::GetConnectionStatistics();
        return;
    }
    if (GetAdapterNameValue().IsEmpty())
        GprsDevice::GetConnectionStatus(false);
    DWORD first = 0;
    DWORD second = 0;
    if (s_pSierraEvdoApi &&
        s_pSierraEvdoApi->m_SwiGetByteCounter(&first, &second, kByteCounterTimeoutMs) == SWI_EVDO_RCODE_OK)
    {
        m_dwBytesSent = first;
        m_dwBytesReceived = second;
    }
}

bool CdmaModemSierraEvdo::QueryConnectionStatus(bool firstTime)
{
    if (!m_bNdisMode)
        return CdmaModemGeneric::QueryConnectionStatus(firstTime);
    return GprsDevice::GetConnectionStatus(true);
}
