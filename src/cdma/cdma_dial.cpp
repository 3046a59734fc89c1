// CdmaModemGeneric: the packet-data call as a RAS dial-up call on the card's port, giving the AT port
// up for the call and taking it back afterwards, and the voice operations over the synchronous
// exchange.
#include "cdma/cdma_internal.h"

using namespace cdma;

namespace
{

constexpr int REOPEN_ATTEMPTS = 3;
constexpr DWORD REOPEN_PAUSE_MS = 2000;
constexpr int VOICE_DIAL_TIMEOUT_MS = 1000;
constexpr int VOICE_HANGUP_TIMEOUT_MS = 5000;
constexpr int CONNECT_LOG_CHARS = 80;

// The texts of a dial answer that end the voice dial, in the order they are looked for.
constexpr const char* VOICE_DIAL_RESULTS[] = {"OK", "NO CARRIER", "NO DIALTONE", "BUSY"};

} // namespace

bool CdmaModemGeneric::Connect(HWND hWnd)
{
    if (m_pActiveProfile == nullptr)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
        return false;
    }
    FastLock();
    m_dwBytesSent = 0;
    m_dwBytesReceived = 0;
    m_dwBps = 0;
    FastUnlock();
    return Ras_Dial(hWnd);
}

bool CdmaModemGeneric::SetRasDialParams(CString& entryName)
{
    if (m_pActiveProfile == nullptr)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemGeneric: SetRasDialParams No active profile set.");
        return false;
    }
    if (!m_pActiveProfile->m_bValid)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemGeneric: SetRasDialParams Active profile is not valid.");
        return false;
    }
    entryName = m_pActiveProfile->m_strEntryName;
    if (entryName.IsEmpty())
        entryName = GetDefaultDunName();
    return SetRasEntry(m_pActiveProfile) == WAN_RESULT_OK;
}

bool CdmaModemGeneric::Ras_Dial(HWND hWnd)
{
    CString entryName;
    if (!SetRasDialParams(entryName))
        return false;
    if (m_bReleasePortForDial)
        CloseDevice();
    CString line;
    line.Format("Connecting '%s'", entryName.GetString());
    CDiagnostic::Log(LOG_CATEGORY, line.Left(CONNECT_LOG_CHARS));
    m_bInRasConnect = 1;
    const DWORD error = m_RasHelper.Dial(hWnd, nullptr);
    if (error != 0)
    {
        PostRasDialEvent(ACTION_DISCONNECTED, int(RAS_STATE_DISCONNECTED), error);
        m_bInRasConnect = 0;
        return false;
    }
    CDiagnostic::Log(LOG_CATEGORY, "RasDial OK");
    if (m_bUpdateServiceType)
    {
        const DWORD wanted = m_pActiveProfile->m_dwServiceType;
        DWORD service = wanted | SERVICE_CALL_BIT;
        if (!(wanted & SERVICE_CIRCUIT_BIT))
            service |= SERVICE_PACKET_BIT;
        SetLocked(m_dwServiceType, service);
    }
    return true;
}

bool CdmaModemGeneric::Disconnect(HWND, bool reopen)
{
    FastLock();
    m_dwServiceType = m_dwIdleServiceType;
    m_dwBytesSentBase = 0;
    m_dwBytesReceivedBase = 0;
    FastUnlock();
    return Ras_HangUp(reopen);
}

bool CdmaModemGeneric::ReopenPort(int attempts, DWORD pauseMs)
{
    return RetryOpen(attempts, pauseMs,
                     [this](const CString& port) { return OpenDevice(port, long(m_dwBaudRate)); });
}

bool CdmaModemGeneric::ReopenAtPort(int attempts, DWORD pauseMs, long baud)
{
    return RetryOpen(attempts, pauseMs,
                     [this, baud](const CString& port) { return CdmaModemGeneric::OpenDevice(port, baud); });
}

bool CdmaModemGeneric::RetryOpen(int attempts, DWORD pauseMs, const std::function<bool(const CString&)>& open)
{
    const CString port = GetComPortValue();
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (!SafeSleep(pauseMs))
            return false;
        if (open(port))
            return true;
    }
    return false;
}

bool CdmaModemGeneric::Ras_HangUp(bool reopen)
{
    CDiagnostic::Log(LOG_CATEGORY, "Disconnecting...");
    if (m_bInRasConnect)
    {
        if (m_RasHelper.HangUp() != 0)
            CDiagnostic::Log(LOG_CATEGORY, "RasHangUp failed.");
    }
    else
        CDiagnostic::Log(LOG_CATEGORY, "Ras_HangUp: There is no connection.");
    m_bInRasConnect = 0;

    if (reopen && m_bReleasePortForDial)
    {
        if (!ReopenPort(REOPEN_ATTEMPTS, REOPEN_PAUSE_MS))
        {
            CDiagnostic::Log(LOG_CATEGORY, "Disconnecting ... ERROR !");
            return false;
        }
    }
    else
    {
        m_bDeviceReady = 1;
        m_bPortOpen = 1;
    }
    CDiagnostic::Log(LOG_CATEGORY, "Disconnecting ... success !");
    return true;
}

bool CdmaModemGeneric::VoiceConnect(CString number)
{
    if (!CheckArgument(wan::codec::AtArgument::PhoneNumber, number, "the voice number",
                       wan::codec::AtQuoting::Unquoted))
        return false;
    m_InVoiceConnect = true;
    CString exchange;
    exchange.Format("AT+CDV%s", number.GetString());
    QueryAt(exchange, IsATResponseCompleteGeneral, VOICE_DIAL_TIMEOUT_MS);
    for (const char* result : VOICE_DIAL_RESULTS)
        if (exchange.Find(result) >= 0)
            return true;
    return false;
}

bool CdmaModemGeneric::VoiceDisconnect(int, bool flag)
{
    if (flag)
        return false;
    CString exchange("AT+CHV");
    QueryAt(exchange, IsATResponseCompleteHangup, VOICE_HANGUP_TIMEOUT_MS);
    m_InVoiceConnect = false;
    return true;
}

bool CdmaModemGeneric::VoiceResume(int line)
{
    // The line comes from the caller: an index outside the two lines would write past the array.
    if (line < 0 || line >= kVoiceLines)
        return false;
    m_VoiceCallStatus[line] = VOICE_LINE_DISCONNECTED;
    return true;
}

void CdmaModemGeneric::QueryCallerId()
{
    m_CurLine = kNoVoiceLine;
    QueryCallIndex();
}

int CdmaModemGeneric::QueryConnectedIndex()
{
    return GprsDevice::QueryConnectedIndex();
}

int CdmaModemGeneric::QueryDisconnectedIndex(bool&)
{
    bool own = false;
    return GprsDevice::QueryDisconnectedIndex(own);
}
