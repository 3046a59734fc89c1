// The maker's own user interface reads the viewer's folders through these narrow forwarders to the
// viewer's programming interface. They run on the caller's thread and call the viewer directly, which
// serialises its calls; only the sending of a new message moves to the event processor.
#include "core/fsm_implementation.h"

#include "support/pellum/message_office/api_element.h"
#include "support/sondrel/diagnostic.h"

#include <memory>
#include <new>

namespace VelnorFsmGprs
{

namespace
{
template <typename LIST> struct CReleaseList
{
    void operator()(LIST* list) const { list->Release(); }
};
using FolderList = std::unique_ptr<IAPIFolderList, CReleaseList<IAPIFolderList>>;
using MessageList = std::unique_ptr<IAPIMessageList, CReleaseList<IAPIMessageList>>;

IAPIMessageElementIterator* ElementsOf(IAPIMessage* message)
{
    return message ? static_cast<IAPIMessageElementIterator*>(
                         message->QueryInterface(CMessageID::IID_IAPIMessageElementIterator))
                   : nullptr;
}
} // namespace

IAPIMessageViewer* CGprsFsmImplementation::MessageApi()
{
    auto* api = m_pMessageViewer ? static_cast<IAPIMessageViewer*>(
                                       m_pMessageViewer->QueryInterface(CMessageID::IID_IAPIMessageViewer))
                                 : nullptr;
    if (!api)
        CDiagnostic::Log(WAN_FSM_LOG, "Could not get a handle to the SMS API instance.");
    return api;
}

int CGprsFsmImplementation::SmsGetNumberFolders()
{
    IAPIMessageViewer* api = MessageApi();
    const FolderList folders(api ? api->GetFolderList() : nullptr);
    return folders ? folders->GetCount() : 0;
}

CString CGprsFsmImplementation::SmsGetFolderName(int folder)
{
    IAPIMessageViewer* api = MessageApi();
    const FolderList folders(api ? api->GetFolderList() : nullptr);
    IAPIFolder* found = folders ? folders->GetFolderAt(folder) : nullptr;
    return found ? CString(found->GetName()) : CString();
}

bool CGprsFsmImplementation::SmsCreateFolder(const char* folder)
{
    IAPIMessageViewer* api = MessageApi();
    return api && api->CreateFolder(folder, FALSE) != 0;
}

bool CGprsFsmImplementation::SmsDeleteFolder(const char* folder)
{
    IAPIMessageViewer* api = MessageApi();
    return api && api->DeleteFolder(folder) != 0;
}

// The message joins the viewer's outgoing queue, and the hidden window starts its sending on the event
// processor once this call has returned.
bool CGprsFsmImplementation::SmsSendMessage(const char* address, const char* text)
{
    IAPIMessageViewer* api = MessageApi();
    if (!api)
        return false;
    std::unique_ptr<CAPIElement> element(new (std::nothrow) CAPIElement);
    if (!element)
        return false;
    element->setMessage(text);
    element->setAddress(address);
    element->setMessageID(m_pMessageViewer->NewMessageID());
    api->AddMessage(ElementsOf(element.get()));
    element.release()->deleteElement();
    ::PostMessageA(m_hWnd, WM_SMS_REQ_SENDMSG, 0, 0);
    return true;
}

int CGprsFsmImplementation::SmsGetNumberMessages(const char* folder)
{
    IAPIMessageViewer* api = MessageApi();
    const MessageList messages(api ? api->GetMessageList(folder) : nullptr);
    return messages ? messages->GetCount() : 0;
}

CString CGprsFsmImplementation::SmsGetMessageText(const char* folder, int message)
{
    IAPIMessageViewer* api = MessageApi();
    const MessageList messages(api ? api->GetMessageList(folder) : nullptr);
    IAPIMessage* found = messages ? messages->GetMessageAt(message) : nullptr;
    return found ? CString(found->GetText()) : CString();
}

CString CGprsFsmImplementation::SmsGetMessageAddress(const char* folder, int message)
{
    IAPIMessageViewer* api = MessageApi();
    const MessageList messages(api ? api->GetMessageList(folder) : nullptr);
    IAPIMessage* found = messages ? messages->GetMessageAt(message) : nullptr;
    return found ? CString(found->GetAddress()) : CString();
}

bool CGprsFsmImplementation::SmsDeleteMessage(const char* folder, int message)
{
    IAPIMessageViewer* api = MessageApi();
    const MessageList messages(api ? api->GetMessageList(folder) : nullptr);
    IAPIMessageElementIterator* elements = ElementsOf(messages ? messages->GetMessageAt(message) : nullptr);
    if (!elements)
        return false;
    api->DeleteMessage(folder, elements);
    return true;
}

bool CGprsFsmImplementation::SmsMoveMessage(const char* folder, int message, const char* toFolder)
{
    IAPIMessageViewer* api = MessageApi();
    const MessageList messages(api ? api->GetMessageList(folder) : nullptr);
    IAPIMessageElementIterator* elements = ElementsOf(messages ? messages->GetMessageAt(message) : nullptr);
    if (!elements)
        return false;
    api->MoveMessage(folder, toFolder, elements);
    return true;
}

bool CGprsFsmImplementation::SmsUpdateMessage(const char* folder, int message, const char* address,
                                              const char* text)
{
    IAPIMessageViewer* api = MessageApi();
    const MessageList messages(api ? api->GetMessageList(folder) : nullptr);
    IAPIMessage* found = messages ? messages->GetMessageAt(message) : nullptr;
    if (!found)
        return false;
    // The element remembers the listed message, so the update reaches it whatever id it carries.
    std::unique_ptr<CAPIElement> element(new (std::nothrow) CAPIElement(found));
    if (!element)
        return false;
    element->setAddress(address);
    element->setMessage(text);
    element->setMessageID(message);
    api->UpdateMessage(folder, ElementsOf(element.get()));
    element.release()->deleteElement();
    return true;
}

} // namespace VelnorFsmGprs
