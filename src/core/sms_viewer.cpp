// The bridge between the card's SMS storage and the message viewer: the poll that hands new messages
// to the viewer (and updates those whose missing parts arrived), the deletion on the card of what the
// user deleted in the viewer, the sending of the viewer's outgoing queue, the mailbox state for the
// maker's callback, and the viewer's requests, which reach the hidden window as posted messages.
//
// Threads: the window's handlers and OnSms run on the caller's thread and only set flags, post
// actions, start requests or talk to the viewer (which serialises its calls); everything that touches
// the device's SMS or m_ViewerSms runs on the event processor.
#include "core/fsm_implementation.h"

#include "support/pellum/message_office/base_message.h"
#include "support/pellum/message_office/message_office.h"
#include "support/pellum/tokenize_string.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/diagnostic.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>

namespace VelnorFsmGprs
{

namespace
{
// Whether the message view was hidden when OnSms last ran; one viewer a process.
std::atomic<bool> g_bSmsViewShown{false};

// Cards take a moment to free their radio after a send; the next one waits for it.
constexpr DWORD kSmsSendPauseMs = 1000;
// The show command that brings a shown message view to the front.
constexpr WPARAM kViewToFront = 10;
constexpr char kViewToFrontKey[] = "SMS:ViewToFront";
// What the viewer shows as the own number when the card does not know it.
constexpr wchar_t kUnknownOwnNumber[] = L"---";
// The wParam of the inbox state that a poll repeats: the state is the one the viewer posted last,
// read when the report is delivered. The viewer's own reports carry 0.
constexpr WPARAM kRepeatViewerStatus = 1;

// The card's time stamps count years from 2000; anything outside these bounds is no time.
constexpr int kTimeStampCentury = 2000;
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 3000;
constexpr wchar_t kTimeStampDelimiters[] = L" ,:\t\n/";

DWORD ViewerStatusOf(DWORD cardStatus)
{
    switch (cardStatus)
    {
    case WAN_SMS_STATUS_READ:
        return CMessageID::MESSAGE_READ | CMessageID::MESSAGE_INBOX;
    case WAN_SMS_STATUS_UNREAD:
        return CMessageID::MESSAGE_INBOX | CMessageID::MESSAGE_UNREAD;
    case WAN_SMS_STATUS_SENT:
        return CMessageID::MESSAGE_SENT | CMessageID::MESSAGE_INBOX;
    case WAN_SMS_STATUS_UNSENT:
        return CMessageID::MESSAGE_DRAFT | CMessageID::MESSAGE_UNSENT;
    default:
        return 0;
    }
}

// Texts compare as the user sees them: trimmed, and with line ends of either kind alike.
CStringW Normalised(CStringW text)
{
    text.Replace(L"\r\n", L"\n");
    text.Trim();
    return text;
}

// Runs use on each message of the viewer's outgoing queue, a snapshot that is released afterwards.
template <typename FN> void ForEachOutgoing(IMessageViewer* viewer, FN use)
{
    IMessageIterator* outgoing = viewer ? viewer->GetOutgoingMessages() : nullptr;
    if (!outgoing)
        return;
    for (outgoing->Reset(); outgoing->More();)
    {
        if (CBaseMessage* message = outgoing->Current())
            use(*message);
    }
    outgoing->Release();
}

IMessageIterator* ChainOf(CBaseMessage* message)
{
    return static_cast<IMessageIterator*>(message->QueryInterface(CMessageID::IID_IMessageIterator));
}
} // namespace

// --- the viewer's life ----------------------------------------------------------------------------------

void CGprsFsmImplementation::CreateMessageViewer()
{
    auto* office = new (std::nothrow) CMessageOffice(m_bSupportSmsUnicode);
    if (!office)
        return;
    m_pMessageViewer = static_cast<IMessageViewer*>(office->QueryInterface(CMessageID::IID_IMessageViewer));
    if (!m_pMessageViewer)
    {
        office->Release();
        return;
    }
    m_pMessageViewer->SetArchiveInbox(m_bArchiveInbox);
}

void CGprsFsmImplementation::HookMessageViewer()
{
    if (m_pMessageViewer)
        m_pMessageViewer->HookWindow(m_hWnd);
}

void CGprsFsmImplementation::ReleaseMessageViewer()
{
    if (!m_pMessageViewer)
        return;
    m_pMessageViewer->HookWindow(nullptr);
    m_pMessageViewer->Release();
    m_pMessageViewer = nullptr;
}

void CGprsFsmImplementation::ShowMessageView()
{
    if (m_pMessageViewer)
        m_pMessageViewer->ShowView(CMessageID::OUTLOOK_MESSAGE_VIEW, true);
}

void CGprsFsmImplementation::SetMessageCenter(IMessageCenter* center)
{
    if (m_pMessageViewer)
        m_pMessageViewer->SetMessageCenter(center);
}

void CGprsFsmImplementation::SmsShowWindow(int show)
{
    if (m_pMessageViewer)
        m_pMessageViewer->Notify(WM_SMS_SHOW_VIEWER, static_cast<WPARAM>(show), 0);
}

// The settings dialog went with the viewer's window.
void CGprsFsmImplementation::ShowSettings(CWnd*)
{
    SetWanError(WAN_ERR_NOT_SUPPORTED, "Obsolete");
}

CString CGprsFsmImplementation::SmsEmailRelay()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    return m_strSmsEmailRelay;
}

void CGprsFsmImplementation::SendSmsInfoToViewer()
{
    if (!m_pMessageViewer)
        return;
    const bool device = HasDevice();
    CStringW number;
    {
        CSingleLock lock(&m_csDeviceData, TRUE);
        number = CStringW(m_DeviceData.GetSubNumber());
    }
    if (number.IsEmpty())
        number = kUnknownOwnNumber;
    CMessageClient client(device, number, CMessageClient::CLIENT_FLAGS_NONE, !SmsEmailRelay().IsEmpty());
    m_pMessageViewer->SetMessageClient(&client);
}

// Caller's thread: the device is asked for its number under the lock that keeps it from being deleted.
void CGprsFsmImplementation::OnSms()
{
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (m_pDevice)
            m_pDevice->QuerySubNumber();
    }
    SendSmsInfoToViewer();
    if (!m_pMessageViewer)
        return;
    const bool shown = m_pMessageViewer->IsViewShown(CMessageID::OUTLOOK_MESSAGE_VIEW);
    g_bSmsViewShown = !shown;
    if (FeatureOn(CFeatureManager::GetInstance(), kViewToFrontKey))
    {
        if (shown)
            m_pMessageViewer->Notify(WM_SMS_SHOW_VIEWER, kViewToFront, 0);
        else
            m_pMessageViewer->ShowView(CMessageID::OUTLOOK_MESSAGE_VIEW, true);
        return;
    }
    m_pMessageViewer->ShowView(CMessageID::OUTLOOK_MESSAGE_VIEW, !shown);
}

// --- the viewer's requests (caller's thread) -----------------------------------------------------------

LRESULT CGprsFsmImplementation::OnSmsReqReadAll(WPARAM, LPARAM)
{
    CDiagnostic::Log(WAN_FSM_LOG, "OnSmsReqReadAll - SMS refresh");
    m_bSmsReadAllPending = true;
    PostAction(ACTION_CHECK_SMS);
    return 0;
}

LRESULT CGprsFsmImplementation::OnSmsReqSendMsg(WPARAM, LPARAM)
{
    PostAction(ACTION_SMS_REQUEST);
    return 0;
}

LRESULT CGprsFsmImplementation::OnSmsReqSendRcvMsg(WPARAM, LPARAM)
{
    CDiagnostic::Log(WAN_FSM_LOG, "OnSmsReqSendRcvMsg - SMS send/rcv");
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (!m_pDevice)
            return 0;
        m_bSmsSendReceivePending = true;
    }
    PostAction(ACTION_CHECK_SMS);
    return 0;
}

LRESULT CGprsFsmImplementation::OnSmsSyncAddressBook(WPARAM direction, LPARAM)
{
    CDiagnostic::Log(WAN_FSM_LOG, "OnSmsSyncAddressBook - sync phonebook");
    SendRequest(GENERIC_SYNC_PHONEBOOK, GenericValue(static_cast<DWORD>(direction)), false);
    return 0;
}

LRESULT CGprsFsmImplementation::OnInboxMessageDelete(WPARAM, LPARAM message)
{
    SendRequest(GENERIC_SMS_DELETED_OFFLINE, GenericValue(static_cast<DWORD>(message)), false);
    return 0;
}

// Also the poll's repetition of the state last posted, which it posts behind the viewer's reports.
LRESULT CGprsFsmImplementation::OnSmsReqStatusChg(WPARAM repeat, LPARAM status)
{
    if (repeat != kRepeatViewerStatus)
        m_dwSmsViewerStatus = static_cast<DWORD>(status) & CMessageID::MESSAGE_STATUS_CHANGE_MASK;
    if (m_bSmsMailboxFull)
        return 0;
    CWanUiInterfaceInternal* ui = UiInternal();
    if (!ui)
        return 0;
    if (m_dwSmsViewerStatus == CMessageID::MESSAGE_STATUS_NEW_SMS)
        ui->HasNewSms();
    else if (m_dwSmsViewerStatus == CMessageID::MESSAGE_STATUS_HAS_SMS)
        ui->HasSms();
    else
        ui->NoSms();
    return 0;
}

// --- the poll -----------------------------------------------------------------------------------------

void CGprsFsmImplementation::te_CheckSmsStatus()
{
    ::OutputDebugStringA("Checking SMS...\n");
    if (!m_pDevice || !m_bCardActive)
        return;
    if (m_bSmsReadAllPending)
    {
        m_ViewerSms.RemoveAll();
        m_bSmsDeleteCheckPending = true;
    }
    bool newMessages = m_bSmsReadAllPending;
    bool storageFull = m_bSmsStorageFull;
    const E_SMS_STATUS status = m_pDevice->SmsReadMessages(m_ViewerSms, newMessages, storageFull);
    m_dwSmsMailStatus = status;
    m_bSmsReadAllPending = newMessages;
    m_bSmsStorageFull = storageFull;
    // Known before the viewer takes the new messages: the inbox state that the viewer posts for them
    // must not reach the caller while the mailbox is full.
    const bool mailboxFull = m_pDevice->IsSmsFull();
    if (mailboxFull)
        m_bSmsMailboxFull = true;

    if (status != SMS_STATUS_NO_MESSAGE && m_bSmsDeleteCheckPending)
    {
        SmsDeletedOffline(m_ViewerSms);
        m_bSmsDeleteCheckPending = false;
    }
    if (status == SMS_STATUS_UNREAD)
        SmsSendToViewer(m_ViewerSms);
    if (m_bSmsSendReceivePending.exchange(false))
        DeliverEvent(tn_SmsRequest);

    if (mailboxFull)
    {
        if (CWanUiInterfaceInternal* ui = UiInternal())
            ui->SmsMailboxFull();
        return;
    }
    m_bSmsMailboxFull = false;
    // The viewer posts the change that this poll's messages made; reported from here, the state
    // would be the one before it whenever the caller's thread had not yet taken that post, and the
    // caller would hear of new messages once or twice as the threads happened to run. Queued behind
    // the viewer's post, the repetition always reports the state after this poll.
    if (!::PostMessageA(m_hWnd, WM_SMS_REQ_STATUSCHG, kRepeatViewerStatus, 0))
        OnSmsReqStatusChg(kRepeatViewerStatus, 0);
}

CBaseMessage* CGprsFsmImplementation::CreateMessages(CSmsMessageArray& messages)
{
    DEV_ACCESS_INFO_STRUCT access;
    m_pDevice->GetNetAccessInfo(&access);
    const CStringW ownNumber(access.strSubNumber);

    CBaseMessage* head = nullptr;
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
    {
        CGsmSmsMsg& record = messages[i];
        if (!record.m_bHead || record.m_bReported)
            continue;
        auto* message = new (std::nothrow) CBaseMessage;
        if (!message)
            continue;
        message->setSender(record.m_strEmailAddress.IsEmpty() ? record.m_strOriginAddress
                                                              : record.m_strEmailAddress);
        message->setRecipient(ownNumber);
        message->setSubject(record.m_strSubject);
        message->setCopy(L"");
        message->setStatus(ViewerStatusOf(record.m_dwStatus));
        message->setMessageType(record.m_bEmail ? CMessageID::EMAIL_MESSAGE : CMessageID::SMS_MESSAGE);
        if (!record.m_strTimeStamp.IsEmpty())
            message->setTime(GetTimeasLong(record.m_strTimeStamp));
        message->setText(record.m_strText);
        message->setSize(record.m_strText.GetLength());

        const bool shownBefore = record.m_bInViewer;
        if (!shownBefore)
            record.m_nViewerId = m_pMessageViewer->NewMessageID();
        message->setMessageID(record.m_nViewerId);
        message->setCardIndex(record.m_nMessageId);

        if (shownBefore)
        {
            m_pMessageViewer->UpdateMessage(ChainOf(message));
            m_pMessageViewer->Notify(WM_SMS_MESSAGES_CHANGED, 0, 0);
            message->Release();
        }
        else if (!head)
            head = message;
        else
            head->addMessage(message);
        record.m_bReported = true;
        record.m_bInViewer = !record.m_bComplete;
    }
    return head;
}

void CGprsFsmImplementation::SmsSendToViewer(CSmsMessageArray& messages)
{
    if (!m_pMessageViewer)
    {
        CDiagnostic::Log(WAN_FSM_LOG, "SmsSendToViewer: m_pIMessageViewer is NULL");
        return;
    }
    CBaseMessage* chain = CreateMessages(messages);
    if (!chain)
    {
        CDiagnostic::Log(WAN_FSM_LOG, "SmsSendToViewer: pMsg is NULL");
        return;
    }
    m_pMessageViewer->AddMessages(ChainOf(chain));
    m_pMessageViewer->Notify(WM_SMS_MESSAGES_CHANGED, 0, 0);
    chain->Release();
}

// What the user deleted in the viewer is deleted on the card; a deletion that fails keeps the flag, so
// the next check tries again.
void CGprsFsmImplementation::SmsDeletedOffline(CSmsMessageArray& messages)
{
    if (!m_pMessageViewer)
    {
        CDiagnostic::Log(WAN_FSM_LOG, "SmsSendToViewer: m_pIMessageViewer is NULL");
        return;
    }
    IMessageIterator* deleted = m_pMessageViewer->GetMessages(CMessageID::MESSAGE_DELETED);
    if (!deleted)
    {
        CDiagnostic::Log(WAN_FSM_LOG, "SmsSendToViewer: pMsg is NULL");
        return;
    }
    for (deleted->Reset(); deleted->More();)
    {
        CBaseMessage* message = deleted->Current();
        if (!message || (message->getStatus() & CMessageID::MESSAGE_DELETED_FROM_INBOX) == 0)
            continue;
        const bool email = message->getMessageType() == CMessageID::EMAIL_MESSAGE;
        if (!email && message->getMessageType() != CMessageID::SMS_MESSAGE)
            continue;
        const CStringW text = Normalised(message->getText());
        for (INT_PTR n = messages.GetSize() - 1; n >= 0; --n)
        {
            if (n >= messages.GetSize())
            {
                CDiagnostic::Log(WAN_FSM_LOG, "SmsDeleteOffline: Warning that wierd scenario occured where "
                                              "(nCount >= SmsArray.GetCount()) was true");
                n = messages.GetSize();
                continue;
            }
            const CGsmSmsMsg& record = messages[n];
            const CStringW& sender =
                record.m_strEmailAddress.IsEmpty() ? record.m_strOriginAddress : record.m_strEmailAddress;
            if (GetTimeasLong(record.m_strTimeStamp) != message->getTime() ||
                sender != message->getSender() || record.m_strSubject != message->getSubject() ||
                record.m_bEmail != email || Normalised(record.m_strText) != text)
                continue;
            if (m_pDevice->SmsDelete(messages, record.m_nMessageId))
            {
                message->setStatus(message->getStatus() & ~CMessageID::MESSAGE_DELETED_FROM_INBOX);
                m_pMessageViewer->UpdateMessage(ChainOf(message));
            }
        }
    }
    deleted->Release();
}

// --- sending ------------------------------------------------------------------------------------------

void CGprsFsmImplementation::SmsReqHandler()
{
    if (m_pDevice)
        SmsReqHandler(m_pMessageViewer);
}

void CGprsFsmImplementation::SmsReqHandlerInRasDialState()
{
    if (m_pDevice)
        SmsReqHandler(m_pMessageViewer);
}

void CGprsFsmImplementation::SmsReqHandlerQueued()
{
    if (m_pDevice)
        SmsReqHandler(m_pMessageViewer);
}

// A card that cannot reach its storage during a dial-up keeps the queue until the next poll after it.
void CGprsFsmImplementation::SmsReqHandler(IMessageViewer* viewer)
{
    if (m_pDevice->IsInRasConnect() && !m_pDevice->IsSmsOkDuringRasConn())
    {
        m_bSmsSendReceivePending = true;
        SmsReqHandlerQueued(viewer);
        return;
    }
    ForEachOutgoing(viewer,
                    [&](CBaseMessage& message)
                    {
                        CStringW to;
                        CStringW text;
                        const bool sent =
                            SmsComposeMessage(&message, to, text) &&
                            m_pDevice->SmsSend(to, text,
                                               message.getMessageType() == CMessageID::EMAIL_MESSAGE);
                        viewer->SetMessageStatus(&message, sent ? CMessageID::MESSAGE_SEND_SUCC
                                                                : CMessageID::MESSAGE_SEND_FAIL);
                        if (sent)
                            SafeSleep(kSmsSendPauseMs);
                    });
}

void CGprsFsmImplementation::SmsReqHandlerQueued(IMessageViewer* viewer)
{
    ForEachOutgoing(viewer, [&](CBaseMessage& message)
                    { viewer->SetMessageStatus(&message, CMessageID::MESSAGE_SEND_QUEUED); });
}

// An e-mail message goes to the relay number, its recipient and subject leading the text.
bool CGprsFsmImplementation::SmsComposeMessage(CBaseMessage* message, CStringW& to, CStringW& text)
{
    if (!message)
        return false;
    if (message->getMessageType() == CMessageID::EMAIL_MESSAGE)
    {
        to = CStringW(SmsEmailRelay());
        text = message->getRecipient();
        if (!message->getSubject().IsEmpty())
        {
            text += L"(";
            text += message->getSubject();
            text += L")";
        }
        else
            text += L" ";
        text += message->getText();
        return true;
    }
    if (message->getMessageType() == CMessageID::SMS_MESSAGE)
    {
        to = message->getRecipient();
        text = message->getText();
        return true;
    }
    return false;
}

long CGprsFsmImplementation::GetTimeasLong(const wchar_t* timestamp)
{
    if (!timestamp)
        return 0;
    int fields[6] = {};
    CTokenizeString tokens(timestamp, kTimeStampDelimiters);
    for (int& field : fields)
    {
        const wchar_t* token = tokens.GetNextW();
        if (!token)
            break;
        field = static_cast<int>(std::wcstol(token, nullptr, 10));
    }
    std::tm local{};
    local.tm_year = fields[0] + kTimeStampCentury - 1900;
    local.tm_mon = fields[1] - 1;
    local.tm_mday = fields[2];
    local.tm_hour = fields[3];
    local.tm_min = fields[4];
    local.tm_sec = fields[5];
    local.tm_isdst = -1;
    const int year = fields[0] + kTimeStampCentury;
    if (year < kFirstYear || year > kLastYear || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 ||
        fields[2] > 31)
    {
        CDiagnostic::Log(WAN_FSM_LOG, "Invalid 'scts' field. Using '0'.");
        return 0;
    }
    return static_cast<long>(std::mktime(&local));
}

} // namespace VelnorFsmGprs
