// GprsModemNokia: the data connection, which the library's own connection manager brings up on the
// card's network adapter, reported to the connection manager as dial events; the profile check, the
// byte counters and the adapter's address.
#include "gsmsdk/nokia/modem_nokia_internal.h"

#include "device/sdk/adapter_profile.h"
#include "device/sdk/connection_wait.h"
#include "support/quillet/feature_manager.h"

using namespace nokia;

namespace
{

// The adapter that the card presents; a host whose card shows another one names it in its features.
constexpr char kAdapterDescriptionKey[] = "WWAN:NokiaAdapterDescription";
constexpr char kDefaultAdapterDescription[] = "Intel(R) PRO/100 VE";

// The low 32 bits of a library counter.
DWORD Low32(ULONGLONG value)
{
    return static_cast<DWORD>(value & 0xFFFFFFFFu);
}

} // namespace

bool GprsModemNokia::SetUsrConnProfile(CUsrConnProfile* profile)
{
    if (!AcceptAdapterProfile(profile, "GprsModemNokia", LOG_CATEGORY))
        return false;
    if (profile->m_nProfile < 0)
        return false;
    // The caller's profile may not outlive the call, so the driver keeps a copy of its own.
    CSingleLock lock(&m_csDevice, TRUE);
    m_ActiveProfile = *profile;
    m_pActiveProfile = &m_ActiveProfile;
    return true;
}

bool GprsModemNokia::Connect(HWND)
{
    if (!IsOpen() || !s_pApi)
        return false;
    CUsrConnProfile profile;
    {
        CSingleLock lock(&m_csDevice, TRUE);
        if (!m_pActiveProfile || !m_pActiveProfile->m_bValid)
        {
            CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
            return false;
        }
        profile = *m_pActiveProfile;
    }
    if (IsDataConnected())
        s_pApi->m_WwanDisconnect();

    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwBytesSent = 0;
        m_dwBytesReceived = 0;
        m_dwBps = 0;
    }
    ::ResetEvent(m_hConnectEvent);
    // Set before the call, so that a quick return of the library is never lost.
    m_dwAsyncPending = 1;
    StopWorker(m_pConnectThread, "GprsModemNokia: Proper connection thread terminate failed");

    if (const WWAN_RESULT code =
            s_pApi->m_WwanConnect(profile.m_strApn.GetString(), 0, 0, 0, profile.m_strUserName.GetString(),
                                  profile.m_strPassword.GetString()))
    {
        LogSdkError("WwanConnect", code);
        return false;
    }
    if (!BeginOwnedThread(m_pConnectThread, &GprsModemNokia::ConnectionThread, this))
    {
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create Connection thread!!!");
        return false;
    }
    return true;
}

UINT __cdecl GprsModemNokia::ConnectionThread(void* device)
{
    static_cast<GprsModemNokia*>(device)->RunConnection();
    return 0;
}

void GprsModemNokia::RunConnection()
{
    const DWORD waitMs = ReadNegotiateTimeSeconds() * 1000;
    const HANDLE waits[] = {m_hStopEvent.Get(), m_hConnectEvent};
    ::WaitForMultipleObjects(2, waits, FALSE, waitMs);
    // The library's return of its connect says only that the call ended, not how: the connection is
    // up only when the library also reports it so.
    if (m_dwAsyncPending == 0 && IsDataConnected())
    {
        QueryNetworkInfo();
        SetLocked(m_bInRasConnect, BYTE(1));
        // The baselines are taken before the connection is reported: a caller that asks for the
        // statistics as soon as it hears of it must get the bytes since the connect, not the totals.
        const LINK_COUNTERS counters = ReadCounters();
        {
            CSingleLock lock(&m_csDevice, TRUE);
            m_dwBytesReceivedBase = counters.dwReceived;
            m_dwBytesSentBase = counters.dwSent;
        }
        PostRasDialEvent(ACTION_CONNECTED, RAS_STATE_CONNECTED, 0);
        return;
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: Connect timed out");
    SetLocked(m_bInRasConnect, BYTE(0));
    PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, kRasErrorNotConfirmed);
}

bool GprsModemNokia::Disconnect(HWND, bool)
{
    ::ResetEvent(m_hConnectEvent);
    if (s_pApi && IsDataConnected())
    {
        s_pApi->m_WwanDisconnect();
        const HANDLE waits[] = {m_hConnectEvent, m_hStopEvent.Get()};
        ::WaitForMultipleObjects(2, waits, FALSE, kDisconnectWaitMs);
        SetLocked(m_bInRasConnect, BYTE(0));
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, 0);
    }
    else if (m_pConnectThread && ::WaitForSingleObject(*m_pConnectThread, 0) == WAIT_TIMEOUT)
    {
        // A connect still waiting for the library is given up: the library stops trying, and the
        // connection thread, woken with its connect unconfirmed, reports the failure and ends.
        if (s_pApi)
            s_pApi->m_WwanDisconnect();
        ::SetEvent(m_hConnectEvent);
    }
    StopWorker(m_pConnectThread, "GprsModemNokia: Proper connection thread terminate failed");
    return true;
}

GprsModemNokia::LINK_COUNTERS GprsModemNokia::ReadCounters()
{
    LINK_COUNTERS counters;
    if (!s_pApi)
        return counters;
    ULONGLONG received = 0;
    ULONGLONG sent = 0;
    DWORD first = 0;
    s_pApi->m_WwanGetBytesReceived(&received);
    s_pApi->m_WwanGetBytesSent(&sent);
    s_pApi->m_WwanGetCurrentSpeed(&first, &counters.dwSpeed);
    counters.dwReceived = Low32(received);
    counters.dwSent = Low32(sent);
    return counters;
}

bool GprsModemNokia::QueryConnectionStatus(bool)
{
    if (!IsDataConnected())
    {
        // A connection that the card dropped on its own is over for the dial state too.
        SetLocked(m_bInRasConnect, BYTE(0));
        return false;
    }
    const LINK_COUNTERS counters = ReadCounters();
    CSingleLock lock(&m_csDevice, TRUE);
    m_dwBytesSent = counters.dwSent;
    m_dwBytesReceived = counters.dwReceived;
    m_dwBps = counters.dwSpeed;
    return true;
}

void GprsModemNokia::GetConnectionStatistics()
{
    if (!IsDataConnected())
        return;
    QueryNetworkInfo();
    const LINK_COUNTERS counters = ReadCounters();
    CSingleLock lock(&m_csDevice, TRUE);
    m_dwBytesSent = counters.dwSent - m_dwBytesSentBase;
    m_dwBytesReceived = counters.dwReceived - m_dwBytesReceivedBase;
    m_dwBps = counters.dwSpeed;
}

CString GprsModemNokia::AdapterDescription()
{
    if (CFeatureManager* features = CFeatureManager::GetInstance())
    {
        const CString value = features->GetValue(kAdapterDescriptionKey);
        if (!value.IsEmpty())
            return value;
    }
    return kDefaultAdapterDescription;
}

bool GprsModemNokia::GetIpAddress()
{
    return GetIpAddressNdis(AdapterDescription());
}
