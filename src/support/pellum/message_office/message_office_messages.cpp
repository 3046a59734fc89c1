// The messages: what the connection manager hands in and asks for, the outgoing queue, and the rules of
// deleting and moving that the programming interface shares.
#include <support/pellum/message_office/message_office.h>

#include <codec/gsm_alphabet.h>

#include <ctime>

namespace
{

// The flags a copy handed back cannot change: they record what the user did and what the sends did.
constexpr DWORD kOfficeFlags = CMessageID::MESSAGE_DELETED | CMessageID::MESSAGE_DELETED_FROM_INBOX |
                               CMessageID::MESSAGE_OUTBOX | CMessageID::MESSAGE_SEND_STATE_MASK;
constexpr DWORD kAddressBookTypes = CMessageID::MESSAGE_ADDRESS_BOOK | CMessageID::MESSAGE_SIM_ADDRESS;
constexpr DWORD kDeletionFlags = CMessageID::MESSAGE_DELETED | CMessageID::MESSAGE_DELETED_FROM_INBOX;

// The snapshot that GetMessages and GetOutgoingMessages hand out: copies, freed with it.
class CMessageSnapshot final : public IMessageIterator
{
public:
    void Add(std::unique_ptr<CBaseMessage> pMessage)
    {
        pMessage->HoldInSnapshot();
        m_messages.push_back(std::move(pMessage));
    }

    int GetMessageCount() override { return static_cast<int>(m_messages.size()); }
    bool More() override
    {
        m_pCurrent = m_nNext < m_messages.size() ? m_messages[m_nNext++].get() : nullptr;
        return m_pCurrent != nullptr;
    }
    CBaseMessage* Current() override { return m_pCurrent; }
    void Reset() override
    {
        m_nNext = 0;
        m_pCurrent = nullptr;
    }
    void Release() override { delete this; }

private:
    std::vector<std::unique_ptr<CBaseMessage>> m_messages;
    size_t m_nNext = 0;
    CBaseMessage* m_pCurrent = nullptr;
};

std::unique_ptr<CBaseMessage> CopyOut(const MESSAGE_RECORD& record)
{
    auto pMessage = std::make_unique<CBaseMessage>();
    pMessage->setRecord(record);
    return pMessage;
}

std::unique_ptr<CBaseMessage> CopyOut(const STORED_CONTACT& contact)
{
    auto pEntry = std::make_unique<CAddressBookEntry>();
    pEntry->setRecord(contact.record);
    pEntry->SetContact(contact.contact);
    return pEntry;
}

CStringW ComparableText(const CStringW& text)
{
    CStringW comparable(text);
    comparable.Replace(L"\r\n", L"\n");
    comparable.Trim();
    return comparable;
}

// A card message taken in twice: after a full read of the card, or when the card could not delete it.
bool IsSameCardMessage(const MESSAGE_RECORD& held, const MESSAGE_RECORD& record)
{
    return IsCardMessage(held) && IsCardMessage(record) && held.dwType == record.dwType &&
           held.lTime == record.lTime && held.strSender == record.strSender &&
           held.strSubject == record.strSubject &&
           ComparableText(held.strText) == ComparableText(record.strText);
}

// Where a message handed in belongs, by its status word.
DWORD FolderFor(DWORD status)
{
    if (status & CMessageID::MESSAGE_DELETED)
        return FOLDER_DELETED;
    if (status & CMessageID::MESSAGE_OUTBOX)
        return FOLDER_OUTBOX;
    if (status & CMessageID::MESSAGE_SENT)
        return FOLDER_SENT;
    if (status & CMessageID::MESSAGE_DRAFT)
        return FOLDER_DRAFTS;
    return FOLDER_INBOX;
}

// The Outbox is the outgoing queue; MESSAGE_OUTBOX says that a message is in it.
void PlaceIn(STORED_MESSAGE& message, DWORD folder)
{
    message.dwFolder = folder;
    if (folder == FOLDER_OUTBOX)
        message.record.dwStatus |= CMessageID::MESSAGE_OUTBOX;
    else
        message.record.dwStatus &= ~CMessageID::MESSAGE_OUTBOX;
}

} // namespace

IMessageIterator* CMessageOffice::GetMessages(DWORD selector)
{
    CSingleLock guard(&m_Lock, TRUE);
    if ((selector & kAddressBookTypes) && !m_store.bAddressBookLoaded)
        return nullptr;
    auto pSnapshot = std::make_unique<CMessageSnapshot>();
    for (const STORED_MESSAGE& message : m_store.messages)
    {
        // A message deleted for good shows only to those who ask for deleted messages.
        if (message.bPurged && !(selector & kDeletionFlags))
            continue;
        if ((message.record.dwType | message.record.dwStatus) & selector)
            pSnapshot->Add(CopyOut(message.record));
    }
    for (const STORED_CONTACT& contact : m_store.contacts)
    {
        if (contact.record.dwType & selector)
            pSnapshot->Add(CopyOut(contact));
    }
    return pSnapshot.release();
}

IMessageIterator* CMessageOffice::GetOutgoingMessages()
{
    CSingleLock guard(&m_Lock, TRUE);
    auto pSnapshot = std::make_unique<CMessageSnapshot>();
    for (const STORED_MESSAGE& message : m_store.messages)
    {
        if (message.dwFolder == FOLDER_OUTBOX)
            pSnapshot->Add(CopyOut(message.record));
    }
    return pSnapshot.release();
}

int CMessageOffice::AddMessages(IMessageIterator* pMessages)
{
    if (!pMessages)
        return 0;
    CSingleLock guard(&m_Lock, TRUE);
    int taken = 0;
    DWORD changed = 0;
    for (pMessages->Reset(); pMessages->More();)
    {
        CBaseMessage* pMessage = pMessages->Current();
        if (!pMessage)
            continue;
        if (pMessage->getMessageType() & CMessageID::MESSAGE_ADDRESS_BOOK)
        {
            IMessagePIM* pContact = ContactIn(pMessage);
            if (!pContact)
                continue;
            MergeContact(pMessage->getRecord(), ContactOf(pContact));
            changed |= STORE_ADDRESS_BOOK;
        }
        else
        {
            TakeMessage(pMessage->getRecord());
            changed |= STORE_MESSAGES;
        }
        ++taken;
    }
    Commit(changed);
    return taken;
}

void CMessageOffice::TakeMessage(const MESSAGE_RECORD& record)
{
    for (STORED_MESSAGE& held : m_store.messages)
    {
        if (!IsSameCardMessage(held.record, record))
            continue;
        // The connection manager keeps the id it gave, so the message held answers to it from now on.
        if (record.nId != held.record.nId && record.nId >= CMessageStore::FIRST_MESSAGE_ID &&
            !m_store.IsIdUsed(record.nId))
            held.record.nId = TakeIdFor(record.nId);
        held.record.nCardIndex = record.nCardIndex;
        return;
    }
    STORED_MESSAGE message;
    message.record = record;
    message.record.nId = TakeIdFor(record.nId);
    PlaceIn(message, FolderFor(record.dwStatus));
    m_store.messages.push_back(message);
}

bool CMessageOffice::UpdateMessage(IMessageIterator* pMessages)
{
    if (!pMessages)
        return false;
    CSingleLock guard(&m_Lock, TRUE);
    bool bAllFound = true;
    DWORD changed = 0;
    for (pMessages->Reset(); pMessages->More();)
    {
        CBaseMessage* pMessage = pMessages->Current();
        if (!pMessage)
            continue;
        if (IMessagePIM* pContact = ContactIn(pMessage))
        {
            const bool bFound = UpdateContact(pMessage->getRecord(), ContactOf(pContact));
            bAllFound = bAllFound && bFound;
            changed |= bFound ? STORE_ADDRESS_BOOK : STORE_NOTHING;
            continue;
        }
        const int index = m_store.IndexOfMessage(pMessage->getMessageID());
        if (index < 0)
        {
            bAllFound = false;
            continue;
        }
        ApplyUpdate(static_cast<size_t>(index), pMessage->getRecord());
        changed |= STORE_MESSAGES;
    }
    Commit(changed);
    return bAllFound;
}

void CMessageOffice::ApplyUpdate(size_t index, const MESSAGE_RECORD& record)
{
    STORED_MESSAGE& held = m_store.messages[index];
    DWORD kept = held.record.dwStatus & kOfficeFlags;
    // Only a copy of one of the office's own deleted messages speaks for the card's deletion, and only
    // to say that it is done.
    if ((record.dwStatus & CMessageID::MESSAGE_DELETED) &&
        !(record.dwStatus & CMessageID::MESSAGE_DELETED_FROM_INBOX))
        kept &= ~CMessageID::MESSAGE_DELETED_FROM_INBOX;
    const int id = held.record.nId;
    held.record = record;
    held.record.nId = id;
    held.record.dwStatus = (record.dwStatus & ~kOfficeFlags) | kept;
    if (held.bPurged && !(kept & CMessageID::MESSAGE_DELETED_FROM_INBOX))
        m_store.messages.erase(m_store.messages.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CMessageOffice::SetMessageStatus(CBaseMessage* pMessage, DWORD status)
{
    if (!pMessage || (status != CMessageID::MESSAGE_SEND_QUEUED && status != CMessageID::MESSAGE_SEND_SUCC &&
                      status != CMessageID::MESSAGE_SEND_FAIL))
        return false;
    CSingleLock guard(&m_Lock, TRUE);
    STORED_MESSAGE* pHeld = m_store.FindMessage(pMessage->getMessageID());
    if (!pHeld || pHeld->bPurged)
        return false;
    DWORD& flags = pHeld->record.dwStatus;
    flags = (flags & ~CMessageID::MESSAGE_SEND_STATE_MASK) | status;
    if (status == CMessageID::MESSAGE_SEND_SUCC)
    {
        flags = (flags & ~CMessageID::MESSAGE_UNSENT) | CMessageID::MESSAGE_SENT;
        if (pHeld->dwFolder == FOLDER_OUTBOX)
            PlaceIn(*pHeld, FOLDER_SENT);
    }
    Commit(STORE_MESSAGES);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The outgoing queue

CStringW CMessageOffice::FilterOutgoingText(const CStringW& text) const
{
    if (m_bSupportUnicode)
        return text;
    CStringW filtered;
    const auto questionMark = static_cast<wchar_t>(wan::codec::kGsmQuestionMark);
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const wchar_t unit = text[i];
        // A character beyond the basic plane is two units, and becomes one '?'.
        if (IS_SURROGATE_PAIR(unit, text[i + 1]))
        {
            ++i;
            filtered.AppendChar(questionMark);
            continue;
        }
        filtered.AppendChar(wan::codec::GsmCodeOf(static_cast<char16_t>(unit)) ? unit : questionMark);
    }
    return filtered;
}

int CMessageOffice::QueueOutgoing(MESSAGE_RECORD record)
{
    record.nId = TakeIdFor(record.nId);
    record.dwStatus = CMessageID::MESSAGE_OUTBOX | CMessageID::MESSAGE_UNSENT;
    record.lTime = static_cast<LONG>(std::time(nullptr));
    record.nCardIndex = -1;
    if (record.strSender.IsEmpty() && m_client.strPhoneNumber != L"---")
        record.strSender = m_client.strPhoneNumber;
    record.strText = FilterOutgoingText(record.strText);
    record.nSize = record.strText.GetLength();
    STORED_MESSAGE message;
    message.record = record;
    PlaceIn(message, FOLDER_OUTBOX);
    m_store.messages.push_back(message);
    return record.nId;
}

int CMessageOffice::QueueMessage(DWORD type, const wchar_t* recipient, const wchar_t* subject,
                                 const wchar_t* text)
{
    CSingleLock guard(&m_Lock, TRUE);
    if ((type != CMessageID::SMS_MESSAGE && type != CMessageID::EMAIL_MESSAGE) || !recipient || !*recipient ||
        (type == CMessageID::EMAIL_MESSAGE && !m_client.bEmailRelay))
        return CMessageID::NO_MESSAGE_ID;
    MESSAGE_RECORD record;
    record.dwType = type;
    record.strRecipient = recipient;
    record.strSubject = subject;
    record.strText = text;
    const int id = QueueOutgoing(record);
    Commit(STORE_MESSAGES);
    return id;
}

bool CMessageOffice::MarkMessageRead(int id, bool bRead)
{
    CSingleLock guard(&m_Lock, TRUE);
    STORED_MESSAGE* pHeld = m_store.FindMessage(id);
    if (!pHeld || pHeld->bPurged)
        return false;
    DWORD& flags = pHeld->record.dwStatus;
    flags = (flags & ~(CMessageID::MESSAGE_READ | CMessageID::MESSAGE_UNREAD)) |
            (bRead ? CMessageID::MESSAGE_READ : CMessageID::MESSAGE_UNREAD);
    Commit(STORE_MESSAGES);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Deleting and moving

int CMessageOffice::IndexInFolder(int id, DWORD folder) const
{
    for (size_t i = 0; i < m_store.messages.size(); ++i)
    {
        const STORED_MESSAGE& message = m_store.messages[i];
        if (message.record.nId == id && message.dwFolder == folder && !message.bPurged)
            return static_cast<int>(i);
    }
    return -1;
}

bool CMessageOffice::DeleteStoredMessage(size_t index)
{
    STORED_MESSAGE& message = m_store.messages[index];
    DWORD& flags = message.record.dwStatus;
    if (message.dwFolder == FOLDER_DELETED)
    {
        if (flags & CMessageID::MESSAGE_DELETED_FROM_INBOX)
            message.bPurged = true;
        else
            m_store.messages.erase(m_store.messages.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }
    if (IsCardMessage(message.record) && !(flags & CMessageID::MESSAGE_DELETED))
    {
        flags |= CMessageID::MESSAGE_DELETED_FROM_INBOX;
        Post(WM_INBOX_MSG_DELETE, 0, message.record.nId);
    }
    flags |= CMessageID::MESSAGE_DELETED;
    PlaceIn(message, m_bArchiveInbox && message.dwFolder == FOLDER_INBOX ? FOLDER_ARCHIVE : FOLDER_DELETED);
    return true;
}

bool CMessageOffice::MoveStoredMessage(size_t index, DWORD toFolder)
{
    STORED_MESSAGE& message = m_store.messages[index];
    if (toFolder == FOLDER_OUTBOX)
        return false;
    if (toFolder == message.dwFolder)
        return true;
    if (toFolder == FOLDER_DELETED)
        return DeleteStoredMessage(index);
    DWORD& flags = message.record.dwStatus;
    if (message.dwFolder == FOLDER_DELETED)
    {
        // Once the card has deleted its copy, the message no longer lies there.
        if ((flags & CMessageID::MESSAGE_DELETED) && !(flags & CMessageID::MESSAGE_DELETED_FROM_INBOX))
        {
            flags &= ~CMessageID::MESSAGE_INBOX;
            message.record.nCardIndex = -1;
        }
        flags &= ~kDeletionFlags;
    }
    PlaceIn(message, toFolder);
    return true;
}
