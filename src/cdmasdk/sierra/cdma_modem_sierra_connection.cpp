// CdmaModemSierra: the data call. In the 1x mode the library makes the call and the connection thread
// waits for the card's PPP link and the adapter's address; in the wrapper mode the call is the RAS dial of
// CdmaModemGeneric on the AT port, which is closed around it.
#include "cdmasdk/sierra/cdma_modem_sierra.h"
#include "cdmasdk/sierra/cdma_modem_sierra_internal.h"

#include "cdmasdk/sierra/sierra_cdma_api.h"
#include "device/action_ids.h"
#include "device/sdk/connection_wait.h"
#include "support/sondrel/diagnostic.h"

using namespace VelnorFsmGprs;

using namespace sierra_cdma;
using namespace sierra_sdk;

namespace
{

constexpr DWORD kDigitalService = 2;
constexpr int kReopenAttempts = 3;
constexpr DWORD kReopenPauseMs = 2000;
constexpr char kAdapterDescription[] = "Sierra Wireless AirCard";
// Connection types that a profile of the card may name: none, or Mobile IP.
constexpr DWORD CONN_TYPE_DEFAULT = 0;
constexpr DWORD CONN_TYPE_MOBILE_IP = 1;

} // namespace

bool CdmaModemSierra::Connect(HWND hWnd)
{
    if (!BeginConnect())
        return false;

    if (m_bEvdoWrapper)
    {
        CdmaModemGeneric::CloseDevice();
        m_bCancelConnect = false;
        const bool bDialled = CdmaModemGeneric::Connect(hWnd);
        if (!bDialled)
            CdmaModemGeneric::OpenDevice(GetComPortValue(), kAtPortBaud);
        if (!m_bIotaActive)
            return bDialled;
        if (!PrepareConnectionThread())
            return true;
    }
    else
    {
        if (!s_pSierraCdmaApi || !m_pActiveProfile->m_bValid)
            return false;
        DWORD service = 0;
        if (s_pSierraCdmaApi->m_SwiGetServiceIndication(&service, kLibraryTimeoutMs) != SWI_CDMA_RCODE_OK)
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: m_SwiGetServiceIndication failed");
            return false;
        }
        if (service != kDigitalService)
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: no digital service available");
            return false;
        }
        // The card reports the call's progress as soon as it accepts it, so the thread's wait is made
        // ready first: a release that comes before the thread starts is kept for it. An abort before
        // that leaves nothing dialled, and the caller is told so.
        if (!PrepareConnectionThread())
            return false;
        m_bDisconnectReported = false;
        const CString dialNumber = m_pActiveProfile->m_strDialNumber;
        const DWORD code =
            s_pSierraCdmaApi->m_SwiSetCallOriginateCmd(kDataCallType, dialNumber, kLibraryTimeoutMs);
        if (code != SWI_CDMA_RCODE_OK)
        {
            m_bConnectionThreadActive = false;
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: SwiSetCallOriginateCmd failed (%s, %d)\n",
                              dialNumber.GetString(), static_cast<int>(code));
            return false;
        }
        m_bInRasConnect = 1;
    }

    m_pConnectionThread.reset(AfxBeginThread(&CdmaModemSierra::ConnectionThread, this, THREAD_PRIORITY_NORMAL,
                                             0, CREATE_SUSPENDED));
    if (!m_pConnectionThread)
    {
        m_bConnectionThreadActive = false;
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Connect thread creation failed!!!");
        m_bInRasConnect = 0;
        return false;
    }
    m_pConnectionThread->ResumeThread();
    return true;
}

bool CdmaModemSierra::PrepareConnectionThread()
{
    StopLastConnectionThread();
    if (IsAborted())
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "CdmaModemSierra: couldn't kill connection thread, but continuing anyway");
        return false;
    }
    m_bCancelConnect = false;
    if (m_hCancelEvent.IsValid())
        ::ResetEvent(m_hCancelEvent);
    if (m_hSemaphore)
        ::WaitForSingleObject(m_hSemaphore, 0); // a stale release from the last call
    m_bConnectionThreadActive = true;
    return true;
}

UINT __cdecl CdmaModemSierra::ConnectionThread(void* pThis)
{
    return static_cast<CdmaModemSierra*>(pThis)->RunConnection() ? 1 : 0;
}

bool CdmaModemSierra::RunConnection()
{
    const DWORD seconds = ReadNegotiateTimeSeconds();
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: Waiting for connection (%d seconds).",
                      static_cast<int>(seconds));
    bool bResult = false;
    if (m_bIotaActive)
    {
        const HANDLE waits[] = {m_hSemaphore, m_hCancelEvent};
        const bool bUp = ::WaitForMultipleObjects(2, waits, FALSE, seconds * 1000) == WAIT_OBJECT_0;
        if (bUp && !m_bCancelConnect && StartIota())
        {
            bResult = true;
            if (m_bEvdoWrapper)
            {
                m_bIotaSucceeded = true;
                TerminateIota();
            }
        }
        else
        {
            TerminateIota();
        }
    }
    else if (!m_bCancelConnect)
    {
        const CONNECTION_WAIT_RESULT wait =
            WaitForConnection(seconds, m_hSemaphore, m_hCancelEvent, [this] { return GetIpAddress(); });
        if (wait.End == CONNECTION_WAIT_UP)
        {
            m_bConnected = true;
            PostRasDialEvent(ACTION_CONNECTED, kRasConnected, 0);
            bResult = true;
        }
        else if (wait.End == CONNECTION_WAIT_TIMED_OUT)
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Connection attempt timed out (IP).");
            // A stop that came first ends the call itself once this thread has ended, unless the card
            // ended it.
            if (!HangUpUnlessCancelled() && !m_bDisconnectReported)
                LeaveCallToEnd();
            // The call is over before the manager hears so, so that it never sees a call that is not there.
            m_bInRasConnect = 0;
            PostRasDialEvent(ACTION_DISCONNECTED, kRasDisconnected, kErrorNoAddress);
            // Told: a cancel that reaches the thread on its way out tells no other end.
            m_bDisconnectReported = true;
        }
    }
    if (!bResult && !m_bIotaActive && m_bCancelConnect)
    {
        // The card may have begun the call: unless it ended the call itself, or the time-out hung it up,
        // the one that cancelled ends it once this thread has ended.
        if (!m_bDisconnectReported && !m_bEvdoWrapper)
            LeaveCallToEnd();
        m_bInRasConnect = 0;
        if (!m_bDisconnectReported)
            PostRasDialEvent(ACTION_DISCONNECTED, kRasDisconnected, kErrorCancelled);
    }
    if (m_bCancelConnect)
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Connection attempt canceled");
    m_bConnectionThreadActive = false;
    return bResult;
}

void CdmaModemSierra::OnPppStatus(LONG_PTR p)
{
    m_bPppStatusSeen = true;
    if (m_bIotaActive)
        return;
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: PPP status received (%d)", static_cast<int>(p));
    if (m_bConnected)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: Ignored PPP status %d", static_cast<int>(p));
        return;
    }
    int rasState = 0;
    if (PppProgressState(p, rasState))
    {
        PostRasDialEvent(ACTION_CONNECTED, rasState, 0);
    }
    else if (p == kPppRunning)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: SWI_TYPE_Running");
        OnCallUp();
    }
    else
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: Ignored PPP status (%d)", static_cast<int>(p));
    }
}

void CdmaModemSierra::OnCallDisconnected(const DWORD* words)
{
    const DWORD state = words[1];
    const DWORD reason = words[2];
    CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: Call Disconnected (reason=%d, state=%d)",
                      static_cast<int>(reason), static_cast<int>(state));
    // The card confirms a hang-up made before the last Connect late: the manager heard that call's end
    // already, and the new attempt goes on and reports its own.
    if (TakeOwedHangUp() && HungUpBeforeThisAttempt())
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: the end of a call hung up before");
        return;
    }
    if (m_bIotaActive)
        TerminateIota();
    const DWORD error = CallEndError(reason, m_bCancelConnect);
    // The attempt's end is marked as told before it is told: the manager may answer it with a
    // Disconnect at once, whose cancel would otherwise have the thread tell it again and hang up a call
    // that the card has ended.
    const bool bEndsAttempt = m_bConnectionThreadActive;
    if (bEndsAttempt)
        m_bDisconnectReported = true;
    PostRasDialEvent(ACTION_DISCONNECTED, kRasDisconnected, error);
    m_bConnected = false;
    if (bEndsAttempt)
    {
        CancelConnect();
        ReleaseConnectionWait();
    }
}

DWORD CdmaModemSierra::HangUpCall(bool bEarlierCall)
{
    if (!s_pSierraCdmaApi)
        return static_cast<DWORD>(-1);
    return HangUp([] { return s_pSierraCdmaApi->m_SwiSetCallDisconnectCmd(); }, bEarlierCall);
}

void CdmaModemSierra::EndCallBeforeDelete()
{
    if (m_bEvdoWrapper)
    {
        // The RAS call alone; the AT port is not opened again for a device that goes.
        CdmaModemGeneric::Disconnect(GprsDevice::m_hWnd, false);
        return;
    }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Disconnecting.");
    HangUpCall();
}

bool CdmaModemSierra::DialStatus(UINT rasState, long rasError)
{
    if (!m_bEvdoWrapper || !m_bIotaActive)
        return true;
    if (rasError != 0)
    {
        CancelConnect();
        ReleaseConnectionWait("CdmaModemSierra: Release semaphore failed in DriverWindowProc!!!");
    }
    else if (rasState == static_cast<UINT>(kRasConnected))
    {
        ReleaseConnectionWait("CdmaModemSierra: Release semaphore failed in DriverWindowProc!!!");
    }
    return true;
}

bool CdmaModemSierra::Disconnect(HWND hWnd, bool reopen)
{
    m_dwServiceType = m_dwIdleServiceType;
    bool bResult = false;
    if (m_bEvdoWrapper)
    {
        bResult = CdmaModemGeneric::Disconnect(hWnd, reopen);
        m_bPortOpen = 0;
        // The AT port alone: the library's link stays open through the call.
        ReopenAtPort(kReopenAttempts, kReopenPauseMs, kAtPortBaud);
        if (!m_pConnectionThread || !IsThreadRunning(*m_pConnectionThread))
            return bResult;
    }

    bResult = StopConnectionForDisconnect();

    // A call made, or one that the stopped thread left to end.
    if (!m_bEvdoWrapper && s_pSierraCdmaApi && (TakeCallToEnd() || m_bInRasConnect))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Disconnecting.");
        if (HangUpCall() == SWI_CDMA_RCODE_OK || !m_bConnected)
        {
            m_bInRasConnect = 0;
            m_bIotaActive = false;
            bResult = true;
        }
    }
    return EndDisconnect(bResult);
}

bool CdmaModemSierra::GetIpAddress()
{
    if (m_bEvdoWrapper)
        return GprsDevice::GetIpAddress();
    return GetIpAddressNdis(kAdapterDescription);
}

bool CdmaModemSierra::QueryConnectionStatus(bool firstTime)
{
    if (m_bEvdoWrapper)
        return CdmaModemGeneric::QueryConnectionStatus(firstTime);
    return GprsDevice::GetConnectionStatus(true);
}

void CdmaModemSierra::GetConnectionStatistics()
{
    if (m_bEvdoWrapper)
    {
        GprsDevice::GetConnectionStatistics();
        return;
    }
    // The byte counters come from the card's notification; only the adapter is looked for here.
    if (GetAdapterNameValue().IsEmpty())
        GprsDevice::GetConnectionStatus(false);
}

bool CdmaModemSierra::SetUsrConnProfile(CUsrConnProfile* profile)
{
    if (m_bEvdoWrapper)
        return CdmaModemGeneric::SetUsrConnProfile(profile);
    bool bValid = true;
    if (profile && profile->m_bRasEntryValid)
    {
        CDiagnostic::Log(LOG_CATEGORY, "RAS entry not supported.");
        bValid = false;
    }
    else if (profile && profile->m_dwConnType != CONN_TYPE_DEFAULT &&
             profile->m_dwConnType != CONN_TYPE_MOBILE_IP)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Invalid connection type (0x%04X).",
                          static_cast<unsigned>(profile->m_dwConnType));
        bValid = false;
    }
    if (profile && !profile->m_strEntryName.IsEmpty())
    {
        CDiagnostic::Log(LOG_CATEGORY, "SetUsrConnProfile RAS entry name not supported.");
        return false;
    }
    return bValid && WriteProfile(profile);
}

bool CdmaModemSierra::GetUSrConnProfile(int number, CUsrConnProfile& out)
{
    if (m_bEvdoWrapper)
        return CdmaModemGeneric::GetUSrConnProfile(number, out);
    return CopyLibraryProfile(m_Profiles, number, out, [this] { return GetActiveProfile(); });
}
