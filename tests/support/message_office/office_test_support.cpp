#include "office_test_support.h"

#include <chrono>
#include <ostream>

namespace
{

// Long enough for a post to arrive on a loaded machine; a passing test never waits this long.
constexpr std::chrono::seconds kArrivalTimeout{10};
constexpr DWORD kPumpSliceMs = 20;
constexpr UINT kFirstOfficeMessage = WM_SMS_MESSAGES_CHANGED;
constexpr UINT kLastOfficeMessage = WM_INBOX_MSG_DELETE;

IAPIMessageList* ListOf(IAPIMessageViewer& api, const char* folder)
{
    IAPIMessageList* pList = api.GetMessageList(folder);
    EXPECT_NE(pList, nullptr) << "no folder " << folder;
    return pList;
}

template <typename READ>
std::vector<std::string> EachMessage(IAPIMessageViewer& api, const char* folder, READ read)
{
    std::vector<std::string> values;
    if (IAPIMessageList* pList = ListOf(api, folder))
    {
        for (int i = 0; i < pList->GetCount(); ++i)
            values.push_back(read(pList->GetMessageAt(i)));
        pList->Release();
    }
    return values;
}

} // namespace

std::wstring FreshDirectory(const CTempDir& directory)
{
    for (const std::string& name : directory.Names())
        DeleteFileA(directory.File(name.c_str()).c_str());
    return std::wstring(directory.Path().begin(), directory.Path().end());
}

std::vector<int> AddCardMessages(IMessageViewer& viewer, const std::vector<CARD_SMS>& messages)
{
    std::vector<int> ids;
    CBaseMessage* pHead = nullptr;
    for (const CARD_SMS& sms : messages)
    {
        auto* pMessage = new CBaseMessage();
        pMessage->setSender(sms.sender);
        pMessage->setRecipient(L"+491700000000");
        pMessage->setText(sms.text);
        pMessage->setSize(static_cast<int>(wcslen(sms.text)));
        pMessage->setTime(sms.time);
        pMessage->setStatus(sms.status);
        pMessage->setMessageType(CMessageID::SMS_MESSAGE);
        pMessage->setCardIndex(sms.cardIndex);
        pMessage->setMessageID(viewer.NewMessageID());
        ids.push_back(pMessage->getMessageID());
        if (pHead)
            EXPECT_TRUE(pHead->addMessage(pMessage));
        else
            pHead = pMessage;
    }
    if (!pHead)
        return ids;
    viewer.AddMessages(
        static_cast<IMessageIterator*>(pHead->QueryInterface(CMessageID::IID_IMessageIterator)));
    pHead->Release();
    return ids;
}

std::unique_ptr<CAddressBookEntry> MakeContact(const wchar_t* first, const wchar_t* middle,
                                               const wchar_t* last,
                                               const std::vector<std::pair<DWORD, const wchar_t*>>& numbers,
                                               DWORD type)
{
    auto pContact = std::make_unique<CAddressBookEntry>();
    pContact->setMessageType(type);
    pContact->SetFirstName(first);
    pContact->SetMiddleName(middle);
    pContact->SetLastName(last);
    std::vector<std::pair<DWORD, int>> ordinals;
    for (const auto& [kind, number] : numbers)
    {
        int ordinal = 0;
        for (const auto& [heldKind, heldOrdinal] : ordinals)
            ordinal += heldKind == kind ? 1 : 0;
        ordinals.push_back({kind, ordinal});
        pContact->AddNumber(kind, number, ordinal);
    }
    return pContact;
}

int AddContact(IMessageViewer& viewer, std::unique_ptr<CAddressBookEntry> pContact)
{
    pContact->setMessageID(viewer.NewMessageID());
    const int id = pContact->getMessageID();
    viewer.AddMessages(
        static_cast<IMessageIterator*>(pContact->QueryInterface(CMessageID::IID_IMessageIterator)));
    return id;
}

std::vector<MESSAGE_RECORD> Records(IMessageIterator* pMessages)
{
    std::vector<MESSAGE_RECORD> records;
    if (!pMessages)
        return records;
    while (pMessages->More())
        records.push_back(pMessages->Current()->getRecord());
    pMessages->Release();
    return records;
}

std::vector<CONTACT_RECORD> Contacts(IMessageIterator* pEntries)
{
    std::vector<CONTACT_RECORD> contacts;
    if (!pEntries)
        return contacts;
    while (pEntries->More())
    {
        IMessagePIM* pContact = ContactIn(pEntries->Current());
        EXPECT_NE(pContact, nullptr) << "an address-book entry gives its names and numbers";
        if (pContact)
            contacts.push_back(ContactOf(pContact));
    }
    pEntries->Release();
    return contacts;
}

std::vector<std::string> FolderTexts(IAPIMessageViewer& api, const char* folder)
{
    return EachMessage(api, folder, [](IAPIMessage* pMessage) { return std::string(pMessage->GetText()); });
}

std::vector<std::string> FolderAddresses(IAPIMessageViewer& api, const char* folder)
{
    return EachMessage(api, folder,
                       [](IAPIMessage* pMessage) { return std::string(pMessage->GetAddress()); });
}

std::vector<std::string> FolderNames(IAPIMessageViewer& api)
{
    std::vector<std::string> names;
    IAPIFolderList* pFolders = api.GetFolderList();
    for (int i = 0; i < pFolders->GetCount(); ++i)
        names.push_back(pFolders->GetFolderAt(i)->GetName());
    EXPECT_EQ(pFolders->GetFolderAt(pFolders->GetCount()), nullptr);
    pFolders->Release();
    return names;
}

namespace
{

// What the connection manager does for one listed message: an element made from it, handed on.
template <typename OPERATION>
int OnListed(IAPIMessageViewer& api, const char* folder, int position, OPERATION operation)
{
    IAPIMessageList* pList = ListOf(api, folder);
    if (!pList)
        return 0;
    int result = 0;
    IAPIMessage* pMessage = pList->GetMessageAt(position);
    EXPECT_NE(pMessage, nullptr) << folder << " has no message at " << position;
    if (pMessage)
    {
        auto* pElements = static_cast<IAPIMessageElementIterator*>(
            pMessage->QueryInterface(CMessageID::IID_IAPIMessageElementIterator));
        result = operation(pElements);
    }
    pList->Release();
    return result;
}

} // namespace

int ApiDelete(IAPIMessageViewer& api, const char* folder, int position)
{
    return OnListed(api, folder, position,
                    [&](IAPIMessageElementIterator* pElements)
                    { return api.DeleteMessage(folder, pElements); });
}

int ApiMove(IAPIMessageViewer& api, const char* folder, int position, const char* toFolder)
{
    return OnListed(api, folder, position,
                    [&](IAPIMessageElementIterator* pElements)
                    { return api.MoveMessage(folder, toFolder, pElements); });
}

// ---------------------------------------------------------------------------------------------------

CRequestWindow::CRequestWindow()
{
    EXPECT_TRUE(CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
}

CRequestWindow::~CRequestWindow()
{
    DestroyWindow();
}

LRESULT CRequestWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= kFirstOfficeMessage && message <= kLastOfficeMessage)
    {
        m_requests.push_back({message, wParam, lParam});
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

const std::vector<CRequestWindow::REQUEST>& CRequestWindow::Drain()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return m_requests;
}

const std::vector<CRequestWindow::REQUEST>& CRequestWindow::WaitFor(size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + kArrivalTimeout;
    while (Drain().size() < count && std::chrono::steady_clock::now() < deadline)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpSliceMs, QS_ALLINPUT);
    EXPECT_GE(m_requests.size(), count) << "requests did not arrive";
    return m_requests;
}

void PrintTo(const CRequestWindow::REQUEST& request, std::ostream* out)
{
    *out << "{0x" << std::hex << request.message << std::dec << ", " << request.wParam << ", "
         << request.lParam << "}";
}
