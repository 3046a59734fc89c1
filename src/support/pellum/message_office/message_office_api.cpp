// The programming interface: folders by name, messages by position, narrow texts in the ANSI code page.
#include <support/pellum/message_office/api_element.h>
#include <support/pellum/message_office/message_office.h>

#include <cwctype>

namespace
{

class CAPIFolder : public IAPIFolder
{
public:
    // The name is converted to the ANSI code page here and held, so that the pointer from GetName
    // stays valid as long as the folder object does.
    explicit CAPIFolder(const CStringW& name) : m_strName(name) {}
    const char* GetName() override { return m_strName.GetString(); }

private:
    CString m_strName;
};

// The snapshots the programming interface hands out: what they hold lives until Release.
template <typename ITEM_INTERFACE, typename ITEM, typename BASE> class CAPIList : public BASE
{
public:
    // Virtual because Release deletes through this base, while the object is really one of the
    // list classes derived from it.
    virtual ~CAPIList() = default;
    void Add(std::unique_ptr<ITEM> pItem) { m_items.push_back(std::move(pItem)); }

    int GetCount() override { return static_cast<int>(m_items.size()); }
    void Release() override { delete this; }

protected:
    ITEM_INTERFACE* At(int index)
    {
        // The sign is tested before the cast, since a negative index would otherwise turn into a
        // huge one. Out of range gives null.
        return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<ITEM>> m_items;
};

class CAPIFolderList : public CAPIList<IAPIFolder, CAPIFolder, IAPIFolderList>
{
public:
    IAPIFolder* GetFolderAt(int index) override { return At(index); }
};

class CAPIMessageList : public CAPIList<IAPIMessage, CAPIElement, IAPIMessageList>
{
public:
    IAPIMessage* GetMessageAt(int index) override { return At(index); }
};

// A user folder's name: not empty once trimmed, not too long, no control characters.
bool IsFolderName(const CStringW& name)
{
    // Expects a name that is already trimmed, as CreateFolder does; a name of blanks alone then
    // arrives here empty.
    if (name.IsEmpty() || name.GetLength() > CMessageOffice::MAX_FOLDER_NAME_LENGTH)
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
    {
        if (std::iswcntrl(name[i]))
            return false;
    }
    return true;
}

// The address the interface shows and sets: the recipient of what goes out, the sender of what came in.
CStringW& AddressOf(MESSAGE_RECORD& record)
{
    // Returned by reference so that GetMessageList can read the field and UpdateMessage can assign
    // to it by the same rule.
    return IsOutgoingMessage(record.dwStatus) ? record.strRecipient : record.strSender;
}

// The elements of a walk, taken before the operation changes the folder; the walk is left at its end.
std::vector<CAPIElement*> ElementsOf(IAPIMessageElementIterator* pElements)
{
    std::vector<CAPIElement*> elements;
    if (!pElements)
        return elements;
    // The loop has no step of its own and relies on Current to move the walk on, so it must be
    // called exactly once per round.
    for (pElements->Reset(); pElements->More();)
    {
        if (CAPIElement* pElement = pElements->Current())
            elements.push_back(pElement);
    }
    return elements;
}

} // namespace

IAPIFolderList* CMessageOffice::GetFolderList()
{
    CSingleLock guard(&m_Lock, TRUE);
    auto pList = std::make_unique<CAPIFolderList>();
    for (const STORED_FOLDER& folder : m_store.folders)
        pList->Add(std::make_unique<CAPIFolder>(folder.strName));
    // The caller owns the list and ends it with Release. It holds copies, so folders made or
    // deleted later do not show in it.
    return pList.release();
}

int CMessageOffice::CreateFolder(const char* name, BOOL bFailIfExists)
{
    CStringW folderName(name);
    folderName.Trim();
    if (!IsFolderName(folderName))
        return 0;
    CSingleLock guard(&m_Lock, TRUE);
    // An existing folder is a success unless the caller asked for failure; in neither case is a
    // second folder of that name added.
    if (m_store.FindFolder(folderName))
        return bFailIfExists ? 0 : 1;
    m_store.folders.push_back({m_store.NextUserFolderId(), folderName});
    Commit(STORE_MESSAGES);
    return 1;
}

int CMessageOffice::DeleteFolder(const char* name)
{
    const CStringW folderName(name);
    CSingleLock guard(&m_Lock, TRUE);
    const STORED_FOLDER* pFolder = m_store.FindFolder(folderName);
    // The standard folders stay, because the rules of the store refer to them by fixed ids.
    if (!pFolder || pFolder->IsStandard())
        return 0;
    // The id is copied because the erase further down changes the folder list that pFolder points
    // into.
    const DWORD folderId = pFolder->dwId;
    // Walks from the end, so that a message removed on the way would shift just the indexes
    // already visited. The messages go by the same rule as in DeleteMessage, and they go before
    // their folder does.
    for (size_t i = m_store.messages.size(); i-- > 0;)
    {
        if (m_store.messages[i].dwFolder == folderId)
            DeleteStoredMessage(i);
    }
    std::erase_if(m_store.folders, [&](const STORED_FOLDER& folder) { return folder.dwId == folderId; });
    Commit(STORE_MESSAGES);
    return 1;
}

IAPIMessageList* CMessageOffice::GetMessageList(const char* folder)
{
    const CStringW folderName(folder);
    CSingleLock guard(&m_Lock, TRUE);
    const STORED_FOLDER* pFolder = m_store.FindFolder(folderName);
    // Null means that there is no such folder; an existing folder without messages gives an empty
    // list.
    if (!pFolder)
        return nullptr;
    auto pList = std::make_unique<CAPIMessageList>();
    for (STORED_MESSAGE& message : m_store.messages)
    {
        if (message.dwFolder != pFolder->dwId || message.bPurged)
            continue;
        // The element gets copies in the ANSI code page. Editing it leaves the store as it is
        // until it is handed to UpdateMessage.
        pList->Add(std::make_unique<CAPIElement>(message.record.nId, CString(AddressOf(message.record)),
                                                 CString(message.record.strText)));
    }
    return pList.release();
}

int CMessageOffice::AddMessage(IAPIMessageElementIterator* pElements)
{
    if (!pElements)
        return 0;
    CSingleLock guard(&m_Lock, TRUE);
    int queued = 0;
    for (pElements->Reset(); pElements->More();)
    {
        CAPIElement* pElement = pElements->Current();
        // An element without an address is passed over and not counted, and the rest are still
        // queued.
        if (!pElement || pElement->getAddress().IsEmpty())
            continue;
        MESSAGE_RECORD record;
        record.nId = pElement->getMessageID();
        record.dwType = CMessageID::SMS_MESSAGE;
        record.strRecipient = CStringW(pElement->getAddress());
        record.strText = CStringW(pElement->getMessage());
        QueueOutgoing(record);
        ++queued;
    }
    // One Commit after the loop writes the messages' file once for the whole batch instead of once
    // per message.
    Commit(queued ? STORE_MESSAGES : STORE_NOTHING);
    return queued;
}

// The caller must hold m_Lock, as the folder and message indexes are valid only while nothing else
// changes the store. An unknown folder, a null walk and a walk without a match all answer 0.
int CMessageOffice::ForEachNamed(const char* folder, IAPIMessageElementIterator* pElements,
                                 const NAMED_OPERATION& operation)
{
    const STORED_FOLDER* pFolder = m_store.FindFolder(CStringW(folder));
    if (!pFolder)
        return 0;
    const DWORD folderId = pFolder->dwId;
    int done = 0;
    for (CAPIElement* pElement : ElementsOf(pElements))
    {
        // The index is looked up afresh for each element, because the operation before may have
        // moved or removed messages. When two elements name the same message in a deletion from
        // the Inbox, the second no longer finds it there and the answer is 1.
        const int index = IndexInFolder(pElement->getTargetID(), folderId);
        if (index >= 0 && operation(static_cast<size_t>(index), *pElement))
            ++done;
    }
    Commit(done ? STORE_MESSAGES : STORE_NOTHING);
    return done;
}

int CMessageOffice::DeleteMessage(const char* folder, IAPIMessageElementIterator* pElements)
{
    CSingleLock guard(&m_Lock, TRUE);
    return ForEachNamed(folder, pElements,
                        [&](size_t index, CAPIElement&) { return DeleteStoredMessage(index); });
}

int CMessageOffice::MoveMessage(const char* folder, const char* toFolder,
                                IAPIMessageElementIterator* pElements)
{
    CSingleLock guard(&m_Lock, TRUE);
    const STORED_FOLDER* pTo = m_store.FindFolder(CStringW(toFolder));
    if (!pTo)
        return 0;
    // The target's id is captured rather than the pointer, so the operation does not depend on the
    // folder list staying in place.
    const DWORD toId = pTo->dwId;
    return ForEachNamed(folder, pElements,
                        [&](size_t index, CAPIElement&) { return MoveStoredMessage(index, toId); });
}

int CMessageOffice::UpdateMessage(const char* folder, IAPIMessageElementIterator* pElements)
{
    CSingleLock guard(&m_Lock, TRUE);
    return ForEachNamed(folder, pElements,
                        [&](size_t index, CAPIElement& element)
                        {
                            STORED_MESSAGE& message = m_store.messages[index];
                            MESSAGE_RECORD& record = message.record;
                            // The status decides which field is set: the recipient for an outgoing
                            // message, the sender for a received one.
                            AddressOf(record) = CStringW(element.getAddress());
                            record.strText = CStringW(element.getMessage());
                            // Text in the queue must hold only what can be sent, so an edit there
                            // passes the same filter as a new message. Elsewhere the text is
                            // stored as given.
                            if (message.dwFolder == FOLDER_OUTBOX)
                                record.strText = FilterOutgoingText(record.strText);
                            // Measured after the filter, so that the size belongs to the text
                            // stored. It counts wide characters, not bytes: "Hello" gives 5.
                            record.nSize = record.strText.GetLength();
                            return true;
                        });
}
