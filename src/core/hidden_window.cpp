// The hidden window on the caller's thread: its message map, and the RAS dial events that it turns
// into PPP messages for the state machine.
#include "core/fsm_implementation.h"

#include <ras.h>

namespace VelnorFsmGprs
{

namespace
{
// Menu commands of the maker's user interface that reach this window and are ignored.
constexpr UINT kFirstIgnoredCommand = 0x8000;
constexpr UINT kLastIgnoredCommand = 0x8215;
} // namespace

// clang-format off
BEGIN_MESSAGE_MAP(CGprsFsmImplementation, CWnd)
    ON_WM_DEVICECHANGE()
    ON_WM_POWERBROADCAST()
    ON_WM_TIMER()
    ON_MESSAGE(WM_SMS_REQ_READALL, OnSmsReqReadAll)
    ON_MESSAGE(WM_SMS_REQ_SENDMSG, OnSmsReqSendMsg)
    ON_MESSAGE(WM_SMS_REQ_STATUSCHG, OnSmsReqStatusChg)
    ON_MESSAGE(WM_SMS_REQ_SENDRCVMSG, OnSmsReqSendRcvMsg)
    ON_MESSAGE(WM_SMS_SYNC_ADDRESSBOOK, OnSmsSyncAddressBook)
    ON_MESSAGE(WM_INBOX_MSG_DELETE, OnInboxMessageDelete)
    ON_COMMAND_RANGE(kFirstIgnoredCommand, kLastIgnoredCommand, OnIgnorItems)
END_MESSAGE_MAP()
// clang-format on

LRESULT CGprsFsmImplementation::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    UINT rasMessage = 0;
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (m_pDevice)
        {
            DEV_CONN_STATUS_STRUCT status{};
            m_pDevice->GetConnectionStatus(&status);
            rasMessage = status.nRasMsgId;
        }
    }

    if (message != 0 && (message == WM_RASDIALEVENT || message == rasMessage))
    {
        {
            CSingleLock lock(&m_DeviceLock, TRUE);
            if (m_pDevice)
                m_pDevice->DialStatus(static_cast<UINT>(wParam), static_cast<long>(lParam));
        }
        {
            CSingleLock lock(&m_PppLock, TRUE);
            m_PppMessages.push_back({static_cast<DWORD>(wParam), static_cast<DWORD>(lParam)});
        }
        PostAction(ACTION_PPP_MESSAGE);
    }

    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (m_pDevice)
            m_pDevice->DriverWindowProc(message, static_cast<UINT>(wParam), static_cast<long>(lParam));
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CGprsFsmImplementation::OnIgnorItems(UINT) {}

} // namespace VelnorFsmGprs
