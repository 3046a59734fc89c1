// GprsModemNovatel: the packet-data call, dialled through the gateway library's RAS functions on a
// connection thread of the driver's own, and its hang-up.
#include "gsm/novatel/novatel_internal.h"

#include "platform/seh_guard.h"

#include <new>

using namespace gsm;
using namespace gsm::novatel;

namespace
{

constexpr DWORD CONNECT_THREAD_STOP_MS = 3000;
constexpr DWORD PDP_POLL_MS = 1000;
constexpr int PDP_WAITS_BEFORE_DIAL = 5;
constexpr int PDP_WAITS_AT_HANG_UP = 50;
constexpr DWORD IP_POLL_MS = 500;
constexpr int IP_RETRIES = 5;
constexpr DWORD SERVICE_TYPE_CIRCUIT_CALL = SERVICE_GSM | SERVICE_CIRCUIT;

// What the connection thread is given; it frees the block.
struct CONNECT_THREAD_PARAMS
{
    HWND hWnd;
    CString strEntryName;
    GprsModemNovatel* pDevice;
};

} // namespace

void GprsModemNovatel::EndGatewayCall()
{
    if (!m_pGateway)
        return;
    if (m_pGateway->Ask<&CNwtGatewayLoader::m_NwtIsRasConnected_DLL>())
    {
        m_pGateway->Call<&CNwtGatewayLoader::m_NwtRasHangUp_DLL>(DWORD{0});
        return;
    }
    // The gateway's cancel is known to fault when no dial is under way.
    CNwtGatewayLoader* gateway = m_pGateway;
    if (RunSehGuarded([gateway] { gateway->Call<&CNwtGatewayLoader::m_NwtRasCancelDial_DLL>(DWORD{0}); }) !=
        0)
        CDiagnostic::Log(LOG_CATEGORY,
                         "m_pGateway->m_NwtRasCancelDial threw exception. This is Novatel issue.");
}

bool GprsModemNovatel::StopConnectThread(bool bEndCall, const char* warning, const char* stillRunning)
{
    if (!m_pConnectThread)
        return true;
    if (::WaitForSingleObject(*m_pConnectThread, 0) != WAIT_OBJECT_0)
    {
        CDiagnostic::Log(LOG_CATEGORY, warning);
        m_bConnectAbort = 1;
        if (bEndCall)
            EndGatewayCall();
        if (::WaitForSingleObject(*m_pConnectThread, CONNECT_THREAD_STOP_MS) != WAIT_OBJECT_0)
        {
            CDiagnostic::Log(LOG_CATEGORY, stillRunning);
            // Never terminated; kept, so that the object is not freed while the thread still uses it.
            m_LeftThreads.push_back(std::move(m_pConnectThread));
            return false;
        }
    }
    m_pConnectThread.reset();
    return true;
}

void GprsModemNovatel::WaitForConnectThreads()
{
    m_bConnectAbort = 1;
    if (m_pConnectThread)
        m_LeftThreads.push_back(std::move(m_pConnectThread));
    if (m_LeftThreads.empty())
        return;
    EndGatewayCall();
    for (const std::unique_ptr<CWinThread>& thread : m_LeftThreads)
        ::WaitForSingleObject(*thread, INFINITE);
    m_LeftThreads.clear();
}

GprsModemNovatel::PDP_WAIT_RESULT GprsModemNovatel::WaitForPdpRelease(int steps)
{
    for (int step = 0; step < steps; ++step)
    {
        if (GetPdpState() <= 0)
            return PDP_RELEASED;
        if (!SafeSleep(PDP_POLL_MS))
            return PDP_ABORTED;
    }
    return GetPdpState() <= 0 ? PDP_RELEASED : PDP_TIMEOUT;
}

bool GprsModemNovatel::Connect(HWND hWnd)
{
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Connecting");
    m_dwBytesSent = 0;
    m_dwBytesReceived = 0;
    m_dwBps = 0;
    CString entryName;
    if (!SetRasDialParams(entryName))
        return false;
    if (!m_pActiveProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
        return false;
    }

    m_bInRasConnect = 1;
    GprsDevice::m_nRasMsgID = ::RegisterWindowMessageA("RasDialEvent");
    if (GprsDevice::m_nRasMsgID == 0)
        GprsDevice::m_nRasMsgID = WM_RASDIALEVENT;
    if (m_pGateway)
        m_pGateway->Call<&CNwtGatewayLoader::m_SetRasDialStatusCallback_DLL>(FALSE, hWnd,
                                                                             UINT{WM_RASDIALEVENT});

    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Waiting for PDP context to release");
    if (WaitForPdpRelease(PDP_WAITS_BEFORE_DIAL) == PDP_TIMEOUT)
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: PDP context timeout");
    else
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: PDP context released");

    StopConnectThread(
        true, "GprsModemNovatel: WARNING, a connect thread may already be running, attempting to kill it!\n",
        "GprsModemNovatel: ERROR!!!, a connect failed to shutdown, something may crash (NOT "
        "Terminating thread)\n");

    if (!IsAborted())
    {
        m_bConnectAbort = 0;
        auto* params = new (std::nothrow) CONNECT_THREAD_PARAMS{GprsDevice::m_hWnd, entryName, this};
        CWinThread* thread =
            params ? AfxBeginThread(ConnectThreadProc, params, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED)
                   : nullptr;
        if (thread)
        {
            FastLock();
            if (m_pActiveProfile->m_dwServiceType & SERVICE_CIRCUIT)
                SetServiceTypeValue(SERVICE_TYPE_CIRCUIT_CALL);
            else
                SetServiceTypeValue(GetServiceTypeValue() & ~SERVICE_CIRCUIT);
            FastUnlock();
            thread->m_bAutoDelete = FALSE;
            m_pConnectThread.reset(thread);
            thread->ResumeThread();
            return true;
        }
        delete params;
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Connect thread creation failed!!!");
    }
    m_bInRasConnect = 0;
    return false;
}

UINT __cdecl GprsModemNovatel::ConnectThreadProc(LPVOID pParam)
{
    std::unique_ptr<CONNECT_THREAD_PARAMS> params(static_cast<CONNECT_THREAD_PARAMS*>(pParam));
    params->pDevice->ConnectThread(params->strEntryName);
    return 0;
}

void GprsModemNovatel::ConnectThread(const CString& entryName)
{
    m_bIgnoreRascsConnected = 1;
    m_pGateway->Call<&CNwtGatewayLoader::m_NwtRasDial_DLL>(DWORD(ERROR_INVALID_FUNCTION),
                                                           entryName.GetString());
    if (!m_pGateway->Ask<&CNwtGatewayLoader::m_NwtIsRasConnected_DLL>())
    {
        // The gateway's own dial-status messages tell the manager why.
        m_RasHelper.SetHandle(nullptr);
        m_bIgnoreRascsConnected = 0;
    }
    else
    {
        m_RasHelper.SetHandle(m_pGateway->Call<&CNwtGatewayLoader::m_GetRasHandle_DLL>(HRASCONN{nullptr}));
        bool bCancelled = false;
        for (int retry = 0; !GetIpAddress() && retry < IP_RETRIES; ++retry)
        {
            if (m_bConnectAbort || !SafeSleep(IP_POLL_MS))
            {
                CDiagnostic::Log(LOG_CATEGORY,
                                 "GprsModemNovatel: !pclModem->GetIpAddress(), cancelled/ or aborted ");
                bCancelled = true;
                break;
            }
        }
        m_bIgnoreRascsConnected = 0;
        // A dial cancelled meanwhile is not reported as a connection: the hang-up is under way.
        if (!bCancelled && !m_bConnectAbort)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Rasdial OK");
            PostRasDialEvent(ACTION_CONNECTED, RAS_STATE_CONNECTED, ERROR_SUCCESS);
        }
    }
    if (m_bConnectAbort)
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Connection attempt canceled");
}

bool GprsModemNovatel::Disconnect(HWND, bool)
{
    FastLock();
    SetServiceTypeValue(m_dwIdleServiceType);
    FastUnlock();
    m_bConnectAbort = 1;
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Disconnecting");
    EndGatewayCall();

    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Waiting for PDP context to release");
    switch (WaitForPdpRelease(PDP_WAITS_AT_HANG_UP))
    {
    case PDP_ABORTED:
        m_bInRasConnect = 0;
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel::Disconnect aborted");
        return true;
    case PDP_TIMEOUT:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: PDP context Timeout");
        break;
    case PDP_RELEASED:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: PDP context released");
        break;
    }
    m_bInRasConnect = 0;
    return true;
}
