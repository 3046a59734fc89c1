// The USSD messages that devices report, and what a card leaves in the SMS state when it goes. The
// caller's SMS, phonebook and USSD requests are in sms_requests.cpp, the message viewer in
// sms_viewer.cpp and sms_folders.cpp, the phonebook's synchronisation in phonebook_sync.cpp.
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

// A new card starts with no messages of its own in the viewer's list.
void CGprsFsmImplementation::EmptyDeletedSmsList()
{
    m_ViewerSms.RemoveAll();
}

void CGprsFsmImplementation::ResetPerCardState()
{
    m_bDevInfoReported = false;
    EmptyDeletedSmsList();
}

} // namespace VelnorFsmGprs
