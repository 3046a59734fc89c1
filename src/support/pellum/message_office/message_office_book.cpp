// The address book: entries joined by name, the cache of the card's entries, and the user's edits.
#include <support/pellum/message_office/message_office.h>

#include <algorithm>

namespace
{

// Type and text must both match exactly. The same digits under another type, or written with
// different spacing, count as another number.
bool HasNumber(const CONTACT_RECORD& contact, const CONTACT_NUMBER& number)
{
    return std::any_of(contact.numbers.begin(), contact.numbers.end(),
                       [&](const CONTACT_NUMBER& held)
                       { return held.dwType == number.dwType && held.strNumber == number.strNumber; });
}

// One above the highest ordinal of that type, so gaps are not filled: ordinals 0 and 2 give 3, and
// a type without numbers starts at 0.
int NextOrdinal(const CONTACT_RECORD& contact, DWORD type)
{
    int next = 0;
    for (const CONTACT_NUMBER& held : contact.numbers)
    {
        if (held.dwType == type)
            next = std::max(next, held.nOrdinal + 1);
    }
    return next;
}

} // namespace

// Joins an entry to the first one held with the same name, or adds it as new. It does not save;
// the caller holds the lock and commits.
void CMessageOffice::MergeContact(const MESSAGE_RECORD& record, const CONTACT_RECORD& contact)
{
    m_store.bAddressBookLoaded = true;
    for (STORED_CONTACT& held : m_store.contacts)
    {
        if (!held.contact.SameName(contact))
            continue;
        // The entry held keeps its own kind: an entry of the user's stays the user's when the card has
        // the same name.
        for (const CONTACT_NUMBER& number : contact.numbers)
        {
            // Tested against the entry as it grows, so a number that comes twice in the incoming
            // entry is added once.
            if (!HasNumber(held.contact, number))
                held.contact.SetNumber(number.dwType, number.strNumber,
                                       NextOrdinal(held.contact, number.dwType));
        }
        return;
    }
    STORED_CONTACT added;
    added.record.nId = TakeIdFor(record.nId);
    added.record.dwType = record.dwType | CMessageID::MESSAGE_ADDRESS_BOOK;
    added.contact = contact;
    m_store.contacts.push_back(added);
}

bool CMessageOffice::UpdateContact(const MESSAGE_RECORD& record, const CONTACT_RECORD& contact)
{
    STORED_CONTACT* pHeld = m_store.FindContact(record.nId);
    if (!pHeld)
        return false;
    pHeld->record.dwType = record.dwType | CMessageID::MESSAGE_ADDRESS_BOOK;
    // Replaces the numbers too, unlike MergeContact, which adds to them.
    pHeld->contact = contact;
    return true;
}

void CMessageOffice::CacheEntries(IMessageIterator* pEntries)
{
    CSingleLock guard(&m_Lock, TRUE);
    // The card's old entries go before the merge; otherwise new entries would join them by name
    // and numbers since removed from the card would survive.
    std::erase_if(m_store.contacts, [](const STORED_CONTACT& held)
                  { return (held.record.dwType & CMessageID::MESSAGE_SIM_ADDRESS) != 0; });
    // Set even when no entries follow: a null walk leaves a loaded book with just the user's own
    // entries.
    m_store.bAddressBookLoaded = true;
    if (pEntries)
    {
        for (pEntries->Reset(); pEntries->More();)
        {
            CBaseMessage* pEntry = pEntries->Current();
            if (IMessagePIM* pContact = ContactIn(pEntry))
                MergeContact(pEntry->getRecord(), ContactOf(pContact));
        }
        // The walk belongs to this method once handed in, and is released after its last use.
        pEntries->Release();
    }
    // If new ids moved the counter, the messages' part is marked as well and is written ahead of
    // the address book.
    Commit(STORE_ADDRESS_BOOK);
}

bool CMessageOffice::DeleteAddressBookEntry(int id)
{
    CSingleLock guard(&m_Lock, TRUE);
    const auto removed =
        std::erase_if(m_store.contacts, [&](const STORED_CONTACT& held) { return held.record.nId == id; });
    if (removed == 0)
        return false;
    Commit(STORE_ADDRESS_BOOK);
    return true;
}

void CMessageOffice::ResetAddressBook()
{
    CSingleLock guard(&m_Lock, TRUE);
    m_store.contacts.clear();
    // Without this SavePart would skip the address book and the empty one would not reach the
    // file.
    m_store.bAddressBookLoaded = true;
    Commit(STORE_ADDRESS_BOOK);
}

ADDRESS_BOOK_STATE CMessageOffice::GetAddressBookState()
{
    CSingleLock guard(&m_Lock, TRUE);
    // Tested first, since a book that was not loaded may hold no entries either and would pass for
    // an empty one.
    if (!m_store.bAddressBookLoaded)
        return ADDRESS_BOOK_NOT_LOADED;
    return m_store.contacts.empty() ? ADDRESS_BOOK_EMPTY : ADDRESS_BOOK_LOADED;
}
