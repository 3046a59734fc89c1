// The AT port lent out and taken back: to RAS for the cards that close it around a data call, and to
// a card's menu application that borrows it through two registered window messages.
#include "cdma/cdma_internal.h"

using namespace cdma;

namespace
{

constexpr DWORD CARD_INFO_MAX_RETRIES = 5;
// The menu application's requests in wParam, and the answer posted back.
constexpr UINT MENU_WANTS_PORT = 1;
constexpr UINT MENU_RELEASED_PORT = 2;
constexpr WPARAM MENU_PORT_RELEASED_ANSWER = 13;
constexpr DWORD MENU_RELEASE_PAUSE_MS = 1000;

} // namespace

bool CdmaModemGeneric::ConnectOverAtPort(HWND hWnd, long baud)
{
    CdmaModemGeneric::CloseDevice();
    const bool connected = CdmaModemGeneric::Connect(hWnd);
    if (!connected)
        CdmaModemGeneric::OpenDevice(GetComPortValue(), baud);
    return connected;
}

bool CdmaModemGeneric::ReopenAtPortAfterCall(int attempts, DWORD pauseMs, long baud)
{
    // The hang-up marks the port open, but RAS had it: it is shut until opened again.
    m_bPortOpen = 0;
    return ReopenAtPort(attempts, pauseMs, baud);
}

bool CdmaModemGeneric::WakeFromDataMode(long timeoutMs)
{
    if (!m_pModemComm)
        return true;
    LeaveDataMode(timeoutMs, timeoutMs);
    return Send("ATE0\r", timeoutMs);
}

bool CdmaModemGeneric::QueryCardInfoByMsid(bool reset)
{
    if (reset)
        SetIMSIValue("");
    bool incomplete = false;
    if (GetIMSIValue().IsEmpty())
    {
        const CString imsi = GetIMSI();
        const CString msid = GetMSID();
        SetIMSIValue(imsi);
        SetMSIDValue(msid);
        incomplete = imsi.IsEmpty() && msid.IsEmpty();
    }
    DWORD retries = reset ? 0 : m_dwCardInfoRetries;
    if (incomplete)
    {
        if (retries >= CARD_INFO_MAX_RETRIES)
            incomplete = false; // five incomplete rounds: the identity counts as read
        else
            ++retries;
    }
    CdmaModemGeneric::QueryCardInfo(reset);
    // The generic rounds count only what they read themselves: the manager is to ask again.
    if (m_bDevInfoValid && incomplete)
    {
        m_dwCardInfoRetries = retries;
        m_bDevInfoValid = 0;
    }
    return true;
}

bool CdmaModemGeneric::RegisterPortLendingMessages(const char* toClient, const char* fromClient,
                                                   UINT& fromMenu, UINT& toMenu, const char* owner)
{
    fromMenu = RegisterWindowMessageA(toClient);
    toMenu = RegisterWindowMessageA(fromClient);
    if (fromMenu != 0 && toMenu != 0)
        return true;
    CDiagnostic::Logf(LOG_CATEGORY, "%s: Failed to register some messages", owner);
    return false;
}

void CdmaModemGeneric::LendPortToMenu(UINT request, UINT answerMessage, const char* owner)
{
    if (request == MENU_WANTS_PORT)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "%s: Request to release port", owner);
        if (m_bDeviceReady)
        {
            CloseDevice();
            m_bDeviceReady = 0;
        }
        NotifyEvent(ACTION_DETACH);
        SafeSleep(MENU_RELEASE_PAUSE_MS);
        PostMessageA(HWND_BROADCAST, answerMessage, MENU_PORT_RELEASED_ANSWER, 0);
    }
    else if (request == MENU_RELEASED_PORT)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "%s: port is released", owner);
        if (!m_bDeviceReady && !m_bInRasConnect)
        {
            if (OpenDevice(GetComPortValue(), long(m_dwBaudRate)))
                NotifyEvent(ACTION_ATTACH);
            else
                CDiagnostic::Logf(LOG_CATEGORY, "%s: Open device failed.", owner);
        }
        m_dwRegStatus = REG_STATUS_NOT_REGISTERED;
        m_dwGprsRegStatus = REG_STATUS_NOT_REGISTERED;
    }
}
