// GprsModemEricsson: the connection profile, the packet call over the card's network adapter (the
// connect request, the connection thread, the disconnect) and its checks and counters. RAS-dialled calls
// go to the generic modem's dial-up code.
#include "gsm/ericsson/gprs_modem_ericsson.h"

#include "device/action_ids.h"
#include "device/ras/tcp_window_size.h"
#include "device/sdk/connection_wait.h"
#include "gsm/modem_internal.h"
#include "platform/thread.h"

#include <ras.h>
#include <raserror.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace gsm;
using VelnorFsmGprs::ACTION_CONNECTED;
using VelnorFsmGprs::ACTION_DISCONNECTED;

namespace
{

constexpr DWORD CONN_TYPE_NDIS = 0;
constexpr DWORD CONN_TYPE_NDIS_1 = 1;
constexpr DWORD CONN_TYPE_RAS = 2;
constexpr DWORD FILLED_PROFILE_PROPS = 7;
constexpr DWORD DEFAULT_PDP_TYPES = WAN_PROFILE_PDP_IP | WAN_PROFILE_PDP_IPV6 | WAN_PROFILE_PDP_PPP;
constexpr int PDP_CONTEXT_TRIES = 3;
constexpr int PDP_WAITS_BEFORE_CONNECT = 5;
constexpr int THREAD_STOP_WAITS = 4;
constexpr DWORD STEP_MS = 1000;
constexpr long QOS_TIMEOUT_MS = 2000;
constexpr DWORD RAS_ERROR_NO_PDP_CONTEXT = 774;
constexpr DWORD RAS_ERROR_NO_CONNECTION = 668;
constexpr DWORD RAS_ERROR_PPP_TIMEOUT = 718;

struct CONNECTION_THREAD_PARAMS
{
    HWND hWnd;
    GprsModemEricsson* pDevice;
};

// At most N characters, the rest zero; a text of N characters or more has no terminator.
template <size_t N> void CopyText(char (&target)[N], const CString& text)
{
    std::memset(target, 0, N);
    std::memcpy(target, text.GetString(), std::min<size_t>(size_t(text.GetLength()), N));
}

} // namespace

bool GprsModemEricsson::IsCircuitProfile()
{
    return m_pActiveProfile && (m_pActiveProfile->m_dwServiceType & CUsrConnProfile::SERVICE_TYPE_CIRCUIT);
}

bool GprsModemEricsson::IsRasCall()
{
    // A RAS-entry profile is dialled by RAS, so RAS also watches and ends its call.
    return IsCircuitProfile() || (m_pActiveProfile && m_pActiveProfile->m_dwConnType == CONN_TYPE_RAS);
}

bool GprsModemEricsson::SetUsrConnProfile(CUsrConnProfile* profile)
{
    if (!profile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "SetUsrConnProfile NULL pointer");
        return false;
    }
    if (profile->m_dwConnType == CONN_TYPE_RAS)
        return GprsDevice::SetUsrConnProfile(profile);
    if (profile->m_bRasEntryValid)
    {
        CDiagnostic::Log(LOG_CATEGORY, "NDIS RAS entry not supported.");
        return false;
    }
    if (profile->m_dwConnType != CONN_TYPE_NDIS && profile->m_dwConnType != CONN_TYPE_NDIS_1)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Invalid connection type (0x%04X).", unsigned(profile->m_dwConnType));
        return false;
    }
    if (!profile->m_strEntryName.IsEmpty())
    {
        CDiagnostic::Log(LOG_CATEGORY, "SetUsrConnProfile RAS entry name not supported.");
        return false;
    }
    m_pActiveProfile = profile;
    return true;
}

bool GprsModemEricsson::GetUSrConnProfile(int index, CUsrConnProfile& profile)
{
    bool result = true;
    if (m_pActiveProfile && m_pActiveProfile->m_bValid)
    {
        if (m_pActiveProfile->m_dwConnType == CONN_TYPE_RAS)
            result = GprsDevice::GetUSrConnProfile(index, profile);
        else
            profile = *m_pActiveProfile;
    }
    else
    {
        profile = CUsrConnProfile();
        profile.m_bValid = true;
        profile.m_dwConnType = CONN_TYPE_NDIS_1;
        profile.m_bRasEntryValid = false;
        profile.m_dwSupportedDataCompression = 1;
        profile.m_dwSupportedHeaderCompression = 1;
        profile.m_dwDataCompression = 0;
        profile.m_dwHeaderCompression = 0;
        profile.m_dwSupportedPdpTypes = DEFAULT_PDP_TYPES;
        profile.m_dwPdpType = WAN_PROFILE_PDP_NONE;
        profile.m_dwSupportedSecurity = 0;
        profile.m_dwSecurity = 0;
    }
    profile.m_dwProps = FILLED_PROFILE_PROPS;
    return result;
}

bool GprsModemEricsson::IsSmsOkDuringRasConn()
{
    return m_pActiveProfile && (m_pActiveProfile->m_dwServiceType & CUsrConnProfile::SERVICE_TYPE_PACKET);
}

bool GprsModemEricsson::SetQosAndAuthentication(const CUsrConnProfile& profile)
{
    // The card's packet call always runs on its first context.
    CString command;
    const bool built = QosAndAuthCommand(profile, 1, command);
    if (built && (command.IsEmpty() || Send(command, QOS_TIMEOUT_MS)))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "Cannot set QOS parametersup.");
    return false;
}

bool GprsModemEricsson::StopConnectThread()
{
    if (!m_hConnectThread)
        return true;
    m_bCancelConnect = 1;
    for (int wait = 0; wait < THREAD_STOP_WAITS && m_hConnectThread; ++wait)
        ::WaitForSingleObject(m_hThreadOwner.Get(), STEP_MS);
    return m_hConnectThread == nullptr;
}

bool GprsModemEricsson::Connect(HWND hWnd)
{
    FastLock();
    m_dwBytesSent = 0;
    m_dwBytesReceived = 0;
    m_dwBps = 0;
    FastUnlock();
    if (m_bSecondInstance)
        return false;
    if (!m_pActiveProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
        return false;
    }
    if (IsRasCall())
        return GprsModemGeneric::Connect(hWnd);
    CUsrConnProfile& profile = *m_pActiveProfile;
    if (!(profile.m_dwServiceType & CUsrConnProfile::SERVICE_TYPE_PACKET) || !profile.m_bValid)
        return false;

    m_bInRasConnect = 1;
    const CString netCfgId = GetNetCfgInstanceIdOfNic();
    if (!netCfgId.IsEmpty())
    {
        const DWORD size = GetTcpWindowSizeValue();
        CTcpWindowSize window;
        const int result = window.SetTcpWindowSize(netCfgId, size);
        CDiagnostic::Logf(LOG_CATEGORY,
                          "GprsModemEricsson:, TcpWindowSize to %d on interface %s,  bReturn=%d", int(size),
                          netCfgId.GetString(), result);
    }
    else
        CDiagnostic::Log(
            LOG_CATEGORY,
            "GprsModemEricsson: Unable to retrieve  NetCfgId of bus relation for setting TcpWindowSize ");

    SetLocked(m_dwIpAddress, DWORD{0});
    // Every byte of the request is defined: the card's driver reads all of them.
    GC75_CONNECT_REQUEST request = {};
    bool contextSet = false;
    for (int attempt = 0; attempt < PDP_CONTEXT_TRIES && !contextSet; ++attempt)
    {
        Gc75AddressParts(profile.m_strIpAddress, request.IpAddress);
        if (!profile.m_strIpAddress.IsEmpty())
            request.dwFlags |= GC75_CONNECT_REQUEST::FLAG_STATIC_IP;
        contextSet = SetPdpContext(&profile) >= 0;
        if (!contextSet && attempt + 1 < PDP_CONTEXT_TRIES && !SafeSleep(STEP_MS))
            break;
    }
    if (!contextSet)
    {
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, RAS_ERROR_NO_PDP_CONTEXT);
        m_bInRasConnect = 0;
        return false;
    }
    if (!SetQosAndAuthentication(profile))
    {
        m_bInRasConnect = 0;
        return false;
    }

    Gc75AddressParts(profile.m_strDns1, request.PrimaryDns);
    Gc75AddressParts(profile.m_strDns2, request.SecondaryDns);
    if (!profile.m_strDns1.IsEmpty() || !profile.m_strDns2.IsEmpty())
        request.dwFlags |= GC75_CONNECT_REQUEST::FLAG_DNS;
    CopyText(request.DialString, profile.m_strDialNumber);
    CopyText(request.UserName, profile.m_strUserName);
    CopyText(request.Password, profile.m_strPassword);

    // A context still active from the last call is given time to go down.
    for (int wait = 0; wait < PDP_WAITS_BEFORE_CONNECT && GetPdpState() > 0; ++wait)
        if (!SafeSleep(STEP_MS))
            break;

    const bool sent = SendControl(IOCTL_GC75_CONNECT, &request, sizeof request, nullptr, 0);
    ::SecureZeroMemory(request.Password, sizeof request.Password);
    if (!sent)
    {
        m_bInRasConnect = 0;
        return false;
    }
    PostRasDialEvent(ACTION_CONNECTED, RASCS_ConnectDevice, 0);

    bool result = false;
    // A thread that does not stop keeps waiting for the earlier call; a second one would race it.
    if (StopConnectThread())
    {
        m_bCancelConnect = 0;
        auto params = std::make_unique<CONNECTION_THREAD_PARAMS>(CONNECTION_THREAD_PARAMS{hWnd, this});
        CHandle thread = BeginThreadEx(&GprsModemEricsson::ConnectionThread, params.get(), CREATE_SUSPENDED);
        if (thread)
        {
            params.release();
            m_hConnectThread = thread.Get();
            m_hThreadOwner = std::move(thread);
            ::ResumeThread(m_hThreadOwner.Get());
            result = true;
        }
    }
    else
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemEricsson: The last connection thread is still running.");
    m_bInRasConnect = result;
    return result;
}

unsigned __stdcall GprsModemEricsson::ConnectionThread(void* param)
{
    const std::unique_ptr<CONNECTION_THREAD_PARAMS> params(static_cast<CONNECTION_THREAD_PARAMS*>(param));
    return params->pDevice->ConnectionThread(params->hWnd);
}

UINT GprsModemEricsson::ConnectionThread(HWND)
{
    const int steps = int(ReadNegotiateTimeSeconds());
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemEricsson: Waiting for connection (%d seconds).", steps);
    // A step is a second, cut short only when the device stops.
    auto step = [this] { ::WaitForSingleObject(m_hStopEvent.Get(), STEP_MS); };
    int used = 0;
    bool timedOut = false;
    tGC75GPRSReasonCode reason = GC75_REASON_NONE;
    tGC75GPRSStatusCode status = GetStatus(&reason);
    while (status == GC75_STATUS_NO_CONNECTION && !m_bCancelConnect)
    {
        step();
        status = GetStatus(&reason);
        if (++used >= steps)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemEricsson: Connection attempt timed out (status).");
            timedOut = true;
            break;
        }
    }
    bool connected = false;
    while (!timedOut && status != GC75_STATUS_NO_CONNECTION && !m_bCancelConnect)
    {
        if (GetAddress())
        {
            connected = true;
            break;
        }
        if (used >= steps)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemEricsson: Connection attempt timed out (IP).");
            timedOut = true;
            break;
        }
        step();
        ++used;
        status = GetStatus(&reason);
    }
    if (connected)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemEricsson: Took %d seconds to connect", used);
        PostRasDialEvent(ACTION_CONNECTED, RAS_STATE_CONNECTED, 0);
    }
    else if (timedOut)
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, RAS_ERROR_PPP_TIMEOUT);
    else
        PostDisconnect(reason);
    if (m_bCancelConnect)
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemEricsson: Connection attempt canceled.");
    m_hConnectThread = nullptr;
    return connected;
}

bool GprsModemEricsson::Disconnect(HWND hWnd, bool reopen)
{
    if (m_bSecondInstance)
    {
        m_bInRasConnect = 0;
        return false;
    }
    ChangeServiceType([this](DWORD) { return m_dwIdleServiceType; });
    // RAS hangs up only a call it knows to be up, so its flag stays until the generic hang-up.
    if (m_pActiveProfile && IsRasCall())
        return GprsModemGeneric::Disconnect(hWnd, reopen);
    m_bInRasConnect = 0;
    if (!m_pActiveProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Disconnect: Error, no profile defined!");
        return false;
    }
    StopConnectThread();
    if (!SendControl(IOCTL_GC75_DISCONNECT, nullptr, 0, nullptr, 0))
        return false;

    bool result = true;
    int budget = ERICSSON_WAN_DISCONNECT_TIMEOUT;
    tGC75GPRSReasonCode reason = GC75_REASON_NONE;
    auto waitWhile = [&](auto&& condition)
    {
        while (result && condition())
            if (budget-- < 0 || !SafeSleep(STEP_MS))
                result = false;
    };
    waitWhile([&] { return IsConnected(&reason); });
    waitWhile([&] { return GetPdpState() > 0; });
    if (result && !IsConnected(&reason) && GetPdpState() <= 0)
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, 0);
    else
        result = false;
    FastLock();
    m_dwIpAddress = 0;
    m_dwGatewayAddress = 0;
    FastUnlock();
    return result;
}

bool GprsModemEricsson::GetIpAddress()
{
    tGC75GPRSReasonCode reason = GC75_REASON_NONE;
    if (IsConnected(&reason))
    {
        m_nIpFailures = 0;
        return true;
    }
    if (++m_nIpFailures <= ERICSSON_WAN_MAX_FAIL_COUNT)
        return true;
    if (reason == GC75_REASON_NONE)
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, RAS_ERROR_NO_CONNECTION);
    else
        PostDisconnect(reason);
    return false;
}

void GprsModemEricsson::GetConnectionStatistics()
{
    if (IsRasCall())
    {
        GprsDevice::GetConnectionStatistics();
        return;
    }
    if (GetAdapterNameValue().IsEmpty())
        GetConnectionStatus(false);
    tGC75GPRSReasonCode reason = GC75_REASON_NONE;
    const tGC75GPRSStatusCode status = GetStatus(&reason);
    if (status == GC75_STATUS_NO_CONNECTION || status == GC75_STATUS_FAILED_7 ||
        status == GC75_STATUS_UNAVAILABLE)
        return;
    GC75_STATISTICS_ANSWER answer = {};
    if (!SendControl(IOCTL_GC75_STATISTICS, nullptr, 0, &answer, sizeof answer))
        return;
    FastLock();
    m_dwBytesSent = answer.dwBytesSent;
    m_dwBytesReceived = answer.dwBytesReceived;
    FastUnlock();
}
