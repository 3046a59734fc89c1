// SMS, phonebook, USSD and the message viewer: the hooks of the messaging capability in the machine,
// and the USSD messages that devices report.
#include "core/fsm_implementation.h"

#include "support/sondrel/diagnostic.h"

namespace VelnorFsmGprs
{

void CGprsFsmImplementation::OnUssdMessage(USSD_MESG_STRUCT* message)
{
    if (!message)
    {
        CDiagnostic::Log(WAN_FSM_LOG, "Null pointer received in OnUssdMessage");
        return;
    }
    if (CWanUiInterface* ui = Ui())
        ui->UssdMessage(static_cast<WAN_USSD_STATUS_ENUM>(message->dwStatus), message->pText,
                        static_cast<int>(message->dwLength), message->bDcs);
    delete[] message->pText;
    delete message;
}

// The message viewer is the message office's; this build has none, so there is no viewer to make,
// hook, show or release, and the SMS and phonebook stores stay with the card.
void CGprsFsmImplementation::CreateMessageViewer() {}
void CGprsFsmImplementation::HookMessageViewer() {}
void CGprsFsmImplementation::ReleaseMessageViewer() {}
void CGprsFsmImplementation::ShowMessageView() {}
void CGprsFsmImplementation::SendSmsInfoToViewer() {}
void CGprsFsmImplementation::SyncPhonebookWithViewer(DWORD) {}
void CGprsFsmImplementation::SmsDeletedOffline() {}
void CGprsFsmImplementation::EmptyDeletedSmsList() {}

void CGprsFsmImplementation::ResetPerCardState()
{
    m_bDevInfoReported = false;
}

void CGprsFsmImplementation::te_CheckSmsStatus() {}
void CGprsFsmImplementation::SmsReqHandler() {}
void CGprsFsmImplementation::SmsReqHandlerInRasDialState() {}
void CGprsFsmImplementation::SmsReqHandlerQueued() {}

bool CGprsFsmImplementation::ReadPhonebook(WAN_DEV_MEM_ENUM storage)
{
    return m_pDevice && m_pDevice->GetPhonebookEntries(storage, m_CardPhonebook);
}

WAN_RESULT_ENUM CGprsFsmImplementation::CopyPhonebook(DWORD*, DWORD*, WAN_PB_ENTRY_STRUCT*)
{
    return WAN_RESULT_FAILED;
}

bool CGprsFsmImplementation::UpdateUserPhonebook(DWORD*, WAN_PB_ENTRY_STRUCT*)
{
    return false;
}

bool CGprsFsmImplementation::SyncPhonebooks()
{
    return false;
}

bool CGprsFsmImplementation::WritePhonebook()
{
    return false;
}

WAN_RESULT_ENUM CGprsFsmImplementation::AddPhoneBookEntry(WAN_PB_ENTRY_STRUCT*)
{
    return WAN_RESULT_FAILED;
}

bool CGprsFsmImplementation::FindPBEntry(DWORD, PHONEBOOK_ENTRY*)
{
    return false;
}

LRESULT CGprsFsmImplementation::OnSmsReqReadAll(WPARAM, LPARAM)
{
    return 0;
}
LRESULT CGprsFsmImplementation::OnSmsReqSendMsg(WPARAM, LPARAM)
{
    return 0;
}
LRESULT CGprsFsmImplementation::OnSmsReqStatusChg(WPARAM, LPARAM)
{
    return 0;
}
LRESULT CGprsFsmImplementation::OnSmsReqSendRcvMsg(WPARAM, LPARAM)
{
    return 0;
}
LRESULT CGprsFsmImplementation::OnSmsSyncAddressBook(WPARAM, LPARAM)
{
    return 0;
}
LRESULT CGprsFsmImplementation::OnInboxMessageDelete(WPARAM, LPARAM)
{
    return 0;
}

// --- the caller's SMS operations, which the viewer serves ---------------------------------------------

void CGprsFsmImplementation::OnSms() {}
void CGprsFsmImplementation::SmsShowWindow(int) {}

void CGprsFsmImplementation::ShowSettings(CWnd*)
{
    SetWanError(WAN_ERR_NOT_SUPPORTED, "Obsolete");
}

int CGprsFsmImplementation::SmsGetNumberFolders()
{
    return 0;
}
CString CGprsFsmImplementation::SmsGetFolderName(int)
{
    return CString();
}
bool CGprsFsmImplementation::SmsCreateFolder(const char*)
{
    return false;
}
bool CGprsFsmImplementation::SmsDeleteFolder(const char*)
{
    return false;
}
bool CGprsFsmImplementation::SmsSendMessage(const char*, const char*)
{
    return false;
}
int CGprsFsmImplementation::SmsGetNumberMessages(const char*)
{
    return 0;
}
CString CGprsFsmImplementation::SmsGetMessageText(const char*, int)
{
    return CString();
}
CString CGprsFsmImplementation::SmsGetMessageAddress(const char*, int)
{
    return CString();
}
bool CGprsFsmImplementation::SmsDeleteMessage(const char*, int)
{
    return false;
}
bool CGprsFsmImplementation::SmsMoveMessage(const char*, int, const char*)
{
    return false;
}
bool CGprsFsmImplementation::SmsUpdateMessage(const char*, int, const char*, const char*)
{
    return false;
}
} // namespace VelnorFsmGprs
