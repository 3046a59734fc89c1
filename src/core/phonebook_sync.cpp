// The card's phonebook and its two consumers: the caller's buffer (copy, write, add, delete) and the
// message viewer's address book (both directions). Event processor only: m_CardPhonebook holds the
// card's entries as last read, m_CallerPhonebook what was last handed to or taken from the caller.
#include "core/fsm_implementation.h"

#include "device/utf16_text.h"
#include "support/pellum/message_office/base_message.h"
#include "support/pellum/tokenize_string.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/diagnostic.h"

#include <codec/at_argument.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <cwchar>
#include <new>
#include <string>

namespace VelnorFsmGprs
{

namespace
{
// The SIM and the card's own memory: the storages whose entries the address book shows.
constexpr DWORD kAddressBookStorages = WAN_DEV_MEM_SM | WAN_DEV_MEM_ME;
// The address book's names and numbers are cut to what every card storage holds.
constexpr int kContactTextChars = 40;
// Characters a contact's number may carry that no card stores.
constexpr wchar_t kNumberDecoration[] = {L' ', L'(', L')', L'-'};

constexpr DWORD kPbRecordVersion = CWanPbInterface::kPbInterfaceVersion;

// Where the viewer's contacts go and which storages it shows; read afresh for every synchronisation.
struct PHONEBOOK_SETTINGS
{
    DWORD dwWriteDefault;
    DWORD dwWritable;
    DWORD dwReadable;
};

PHONEBOOK_SETTINGS ReadPhonebookSettings()
{
    // The list replaces the write default and narrows the other two.
    DEVICE_FEATURE_STRUCT record{};
    record.PhonebookWriteDefault = WAN_DEV_MEM_ME;
    record.PhonebookWriteOnly = ~0u;
    record.PhonebookRead = ~0u;
    if (CFeatureManager* features = CFeatureManager::GetInstance())
        ApplyMemorySetup(*features, record);
    return {record.PhonebookWriteDefault, kAddressBookStorages & record.PhonebookWriteOnly,
            kAddressBookStorages & record.PhonebookRead};
}

DWORD LowestBit(DWORD mask)
{
    return mask & (~mask + 1);
}

// The type of a number as the card gets it: the driver drops an address book's separators first, so
// "(+49) 555" goes as an international number.
DWORD TypeOfAddress(const wchar_t* number)
{
    const std::u16string sent = wan::codec::WithoutNumberSeparators(AsUtf16(number));
    return !sent.empty() && sent[0] == u'+' ? PHONEBOOK_TOA_INTERNATIONAL : PHONEBOOK_TOA_OTHER;
}

// The characters of a text up to its zero, counted no further than the bound.
size_t BoundedLength(const wchar_t* text, size_t bound)
{
    size_t length = 0;
    while (length < bound && text[length] != L'\0')
        ++length;
    return length;
}

// Copies a text into a field of that many characters, cut to maxChars and so that it stays terminated.
void CopyText(WCHAR* field, size_t fieldChars, const wchar_t* text, size_t maxChars)
{
    const size_t length = text ? BoundedLength(text, std::min(maxChars, fieldChars - 1)) : 0;
    if (length)
        std::wmemcpy(field, text, length);
    field[length] = L'\0';
}

int FieldLength(const WCHAR* field, size_t chars)
{
    return static_cast<int>(BoundedLength(field, chars));
}

DWORD TextBytes(int chars)
{
    return static_cast<DWORD>(chars) * sizeof(wchar_t) + sizeof(wchar_t);
}

// The contact number type for a number's kind, and back.
DWORD ContactNumberType(DWORD kind)
{
    switch (kind)
    {
    case PHONEBOOK_NUMBER_HOME:
        return CMessageID::CONTACT_RESIDENCE_NUMBER;
    case PHONEBOOK_NUMBER_MOBILE:
        return CMessageID::CONTACT_MOBILE_NUMBER;
    case PHONEBOOK_NUMBER_WORK:
        return CMessageID::CONTACT_OFFICE_NUMBER;
    case PHONEBOOK_NUMBER_FAX:
        return CMessageID::CONTACT_FAX_NUMBER;
    default:
        return CMessageID::CONTACT_OTHER_NUMBER;
    }
}

// An entry read out of a container, with a number list of its own.
struct HELD_ENTRY
{
    HELD_ENTRY() { entry.pNumbers = &numbers; }
    HELD_ENTRY(const HELD_ENTRY&) = delete;
    HELD_ENTRY& operator=(const HELD_ENTRY&) = delete;
    bool Read(CPhonebook& book, int i)
    {
        entry = PHONEBOOK_ENTRY{};
        entry.pNumbers = &numbers;
        return book.GetEntry(i, &entry);
    }

    CPhonebookNumberArray numbers;
    PHONEBOOK_ENTRY entry{};
};
} // namespace

bool HoldsStorage(CPhonebook& book, DWORD storage)
{
    HELD_ENTRY held;
    for (int i = 0; i < book.GetCount(); ++i)
    {
        if (held.Read(book, i) && (held.entry.dwStorage & storage) != 0)
            return true;
    }
    return false;
}

// --- reading the card ------------------------------------------------------------------------------------

bool CGprsFsmImplementation::CardLimits(DWORD storage, PHONEBOOK_INFO& limits)
{
    if (m_CardPhonebook.GetLimits(storage, &limits))
        return true;
    if (!m_pDevice || storage == 0 || !m_pDevice->GetPhonebookInfo(storage, &limits))
        return false;
    m_CardPhonebook.SetLimits(storage, &limits);
    return true;
}

bool CGprsFsmImplementation::ReadPhonebook(DWORD mask)
{
    if (!m_pDevice)
        return false;
    const DWORD offer = m_pDevice->GetPhonebookMems();
    if (offer == 0)
        return false;
    m_CardPhonebook.SetStorageTypes(offer);
    bool read = false;
    for (DWORD bit = 1; bit != 0; bit <<= 1)
    {
        PHONEBOOK_INFO limits{};
        if ((offer & mask & bit) == 0 || !CardLimits(bit, limits))
            continue;
        if (m_pDevice->GetPhonebookEntries(bit, m_CardPhonebook))
            read = true;
    }
    return read;
}

bool CGprsFsmImplementation::FindPBEntry(DWORD index, DWORD storage, PHONEBOOK_ENTRY* found)
{
    if (!found || !found->pNumbers)
        return false;
    HELD_ENTRY held;
    for (int i = m_CallerPhonebook.GetCount() - 1; i >= 0; --i)
    {
        if (!held.Read(m_CallerPhonebook, i) || held.entry.nIndex != static_cast<int>(index))
            continue;
        if (storage != 0 && held.entry.dwStorage != storage)
            continue;
        return m_CallerPhonebook.GetEntry(i, found);
    }
    return false;
}

// --- the caller's records ------------------------------------------------------------------------------

void CGprsFsmImplementation::CreatePhoneBookEntry(PHONEBOOK_ENTRY* out, WAN_PB_ENTRY_STRUCT* in)
{
    out->dwNumCount = 0;
    out->nIndex = 0;
    out->szText2[0] = L'\0';
    out->szGroup[0] = L'\0';
    out->bHidden = 0;
    out->bDelete = 0;
    out->bModified = 1;
    out->bMerged = 0;
    if (!in || !in->pFields)
        return;
    // Texts end at their zero, whatever length the descriptor claims; longer ones are cut to the field.
    for (DWORD f = 0; f < in->dwFieldCount; ++f)
    {
        const WAN_PB_FIELD_STRUCT& field = in->pFields[f];
        if (field.dwFieldType == WAN_PB_FIELD_NAME)
        {
            out->dwStorage = in->dwStorage;
            out->bModified = 1;
            CopyText(out->szName, std::size(out->szName), field.pText, std::size(out->szName));
        }
        else if (field.dwFieldType == WAN_PB_FIELD_NUMBER && out->pNumbers)
        {
            PHONEBOOK_NUMBER number{};
            number.dwTag = field.dwTag;
            number.dwKind = PHONEBOOK_NUMBER_HOME;
            CopyText(number.szNumber, std::size(number.szNumber), field.pText, std::size(number.szNumber));
            number.dwTypeOfAddress = TypeOfAddress(number.szNumber);
            out->pNumbers->Add(number);
            ++out->dwNumCount;
        }
    }
}

WAN_RESULT_ENUM CGprsFsmImplementation::AddPhoneBookEntry(WAN_PB_ENTRY_STRUCT* entry)
{
    if (!entry || !m_pDevice)
        return WAN_RESULT_FAILED;
    HELD_ENTRY created;
    CreatePhoneBookEntry(&created.entry, entry);
    // Limits of zero would cut the name to nothing: a storage the card cannot describe is not written.
    // Storage 0 leaves the choice, and its limits, to the device.
    PHONEBOOK_INFO limits{};
    if (entry->dwStorage != 0 && !CardLimits(entry->dwStorage, limits))
        return WAN_RESULT_FAILED;
    return m_pDevice->WritePhonebookEntry(&created.entry, &limits) ? WAN_RESULT_OK : WAN_RESULT_FAILED;
}

bool CGprsFsmImplementation::UpdateUserPhonebook(DWORD* count, WAN_PB_ENTRY_STRUCT* entries)
{
    m_CallerPhonebook.Erase();
    if (!count || !entries)
        return true;
    for (DWORD i = 0; i < *count; ++i)
    {
        HELD_ENTRY created;
        CreatePhoneBookEntry(&created.entry, &entries[i]);
        m_CallerPhonebook.AddEntry(&created.entry);
    }
    return true;
}

// The caller's list replaces the storage just read: the card's entries stay marked for deletion and
// the caller's follow as new entries. Entries merged into another of their name travel with it.
bool CGprsFsmImplementation::SyncPhonebooks()
{
    m_CardPhonebook.MarkAllDelete(PHONEBOOK_ALL_STORAGES_MASK);
    m_CardPhonebook.Append(m_CallerPhonebook);
    return true;
}

// Deletions and rewrites of entries on the card first, then the new entries into free locations.
// A merged entry's numbers are written with the entry it joined, so it is written only to delete it;
// a new entry without a name has nothing to store and is dropped. Any other entry that cannot be
// written makes the whole write fail.
bool CGprsFsmImplementation::WritePhonebook()
{
    bool handled = false;
    bool ok = true;
    HELD_ENTRY held;
    for (const bool newEntries : {false, true})
    {
        for (int j = m_CardPhonebook.GetCount() - 1; j >= 0; --j)
        {
            if (!held.Read(m_CardPhonebook, j))
                continue;
            PHONEBOOK_ENTRY& entry = held.entry;
            if (newEntries ? entry.nIndex != 0 : entry.nIndex <= 0)
                continue;
            if ((entry.bMerged && !entry.bDelete) || (newEntries && entry.szName[0] == L'\0'))
                continue;
            handled = true;
            PHONEBOOK_INFO limits{};
            if (!m_CardPhonebook.GetLimits(entry.dwStorage, &limits))
            {
                ok = false;
                continue;
            }
            if (!m_pDevice->WritePhonebookEntry(&entry, &limits))
                ok = false;
            if (newEntries)
                NotifySyncProgress(CMessageID::MSG_OP_UPDATE_INCREMENT_PROG);
        }
    }
    return handled && ok;
}

// Layout of the caller's buffer: the headers it counted, then for each entry its descriptors (name
// first, then one a number) directly followed by their texts. Nothing is written beyond the headers
// counted or the bytes given; the sizes reported let the caller repeat with a buffer that holds all.
WAN_RESULT_ENUM CGprsFsmImplementation::CopyPhonebook(DWORD* bufferBytes, DWORD* count,
                                                      WAN_PB_ENTRY_STRUCT* entries)
{
    m_CallerPhonebook.Erase();
    const DWORD available = bufferBytes ? *bufferBytes : 0;
    const DWORD callerCount = count ? *count : 0;
    constexpr DWORD kHeaderBytes = sizeof(WAN_PB_ENTRY_STRUCT);
    constexpr DWORD kFieldBytes = sizeof(WAN_PB_FIELD_STRUCT);
    // The storage to copy is in the first header, when the buffer holds one. A buffer too short for
    // it is counted over every storage, as a size query is: the caller learns a size that holds the
    // storage it meant.
    const bool filtered = entries && available >= kHeaderBytes;
    const DWORD storage = filtered ? entries[0].dwStorage : 0;
    const bool writable = filtered && callerCount <= available / kHeaderBytes;
    BYTE* const buffer = reinterpret_cast<BYTE*>(entries);

    DWORD needed = 0;
    DWORD handed = 0;
    DWORD textPos = writable ? callerCount * kHeaderBytes : 0;
    WAN_RESULT_ENUM result = WAN_RESULT_OK;
    HELD_ENTRY held;
    for (int i = 0; i < m_CardPhonebook.GetCount(); ++i)
    {
        if (!held.Read(m_CardPhonebook, i))
            continue;
        const PHONEBOOK_ENTRY& entry = held.entry;
        if ((filtered && entry.dwStorage != storage) || entry.bMerged)
            continue;
        ++handed;
        const int nameChars = FieldLength(entry.szName, PHONEBOOK_NAME_CHARS);
        const int numberCount = nameChars ? static_cast<int>(held.numbers.GetSize()) : 0;
        DWORD entryBytes = kFieldBytes + (nameChars ? TextBytes(nameChars) : 0);
        for (int n = 0; n < numberCount; ++n)
            entryBytes +=
                kFieldBytes + TextBytes(FieldLength(held.numbers[n].szNumber, PHONEBOOK_NUMBER_CHARS));
        needed += kHeaderBytes + entryBytes;

        const bool fits =
            writable && handed <= callerCount && needed <= available && entryBytes <= available - textPos;
        if (result != WAN_RESULT_OK || !fits)
        {
            result = WAN_RESULT_BUFFER_TOO_SMALL;
            continue;
        }

        // The descriptors, then the texts they point at, in the same order.
        BYTE* const fieldArea = buffer + textPos;
        BYTE* text = fieldArea + kFieldBytes * (numberCount + 1);
        auto putField = [&](int slot, DWORD type, const WCHAR* source, int chars)
        {
            WAN_PB_FIELD_STRUCT field{type, 0, nullptr, 0};
            if (chars > 0)
            {
                field.dwLength = TextBytes(chars);
                std::memcpy(text, source, chars * sizeof(wchar_t));
                std::memset(text + chars * sizeof(wchar_t), 0, sizeof(wchar_t));
                field.pText = reinterpret_cast<const wchar_t*>(text);
                text += field.dwLength;
            }
            std::memcpy(fieldArea + kFieldBytes * slot, &field, sizeof(field));
        };
        putField(0, WAN_PB_FIELD_NAME, entry.szName, nameChars);
        for (int n = 0; n < numberCount; ++n)
        {
            const WCHAR* number = held.numbers[n].szNumber;
            putField(n + 1, WAN_PB_FIELD_NUMBER, number, FieldLength(number, PHONEBOOK_NUMBER_CHARS));
        }
        const WAN_PB_ENTRY_STRUCT header{kPbRecordVersion,
                                         kHeaderBytes,
                                         entry.dwStorage,
                                         static_cast<DWORD>(entry.nIndex),
                                         static_cast<DWORD>(numberCount + 1),
                                         reinterpret_cast<WAN_PB_FIELD_STRUCT*>(fieldArea)};
        std::memcpy(&entries[handed - 1], &header, sizeof(header));
        textPos += entryBytes;
        m_CallerPhonebook.AddEntry(&held.entry);
    }
    if (!entries && handed > 0)
        result = WAN_RESULT_BUFFER_TOO_SMALL;
    if (result == WAN_RESULT_BUFFER_TOO_SMALL)
    {
        if (bufferBytes)
            *bufferBytes = needed;
        if (count)
            *count = handed;
    }
    return result;
}

// --- the viewer's address book ---------------------------------------------------------------------------

void CGprsFsmImplementation::NotifySyncProgress(LPARAM code)
{
    if (m_pMessageViewer)
        m_pMessageViewer->Notify(WM_SMS_OPERATION_PROGRESS, CMessageID::MESSAGE_OPERATION_UPDATE_MSG, code);
}

void CGprsFsmImplementation::SyncPhonebookWithViewer(DWORD direction)
{
    if (!m_pMessageViewer || !m_pDevice)
        return;
    const PHONEBOOK_SETTINGS settings = ReadPhonebookSettings();
    if (direction == CMessageID::SYNC_ADDRESSBOOK_TO_PHONEBOOK)
        WriteAddressBookToCard(settings.dwWriteDefault, settings.dwWritable);
    else if (direction == CMessageID::SYNC_PHONEBOOK_TO_ADDRESSBOOK ||
             direction == CMessageID::SYNC_PHONEBOOK_TO_PIM_CACHE)
        ReadCardToAddressBook(direction, settings.dwReadable);
}

// The address book wins: every entry of the writable storages is deleted and every named contact is
// written to one target storage. An address book that could not be loaded gives no iterator, so the
// card is never cleared for it.
void CGprsFsmImplementation::WriteAddressBookToCard(DWORD writeDefault, DWORD writable)
{
    NotifySyncProgress(CMessageID::MSG_OP_ADDRESSBOOK_TO_PHONEBOOK);
    CDiagnostic::Log(WAN_FSM_LOG, "SyncPhonebookWithViewer - write phonebook to device");
    IMessageIterator* contacts = m_pMessageViewer->GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK);
    if (!contacts)
        return;
    const int held = contacts->GetMessageCount();

    if (m_CardPhonebook.GetCount() == 0)
        ReadPhonebook(PHONEBOOK_ALL_STORAGES_MASK);
    const DWORD mask = m_CardPhonebook.GetStorageTypes() & writable;
    m_CardPhonebook.Erase();
    ReadPhonebook(mask);
    m_CardPhonebook.MarkAllDelete(mask);

    DWORD target = 0;
    if (mask == 0)
        CDiagnostic::Logf(WAN_FSM_LOG, "SyncPhonebookWithViewer: Phonebook memories (0x%X) not supported",
                          mask);
    else
        target = (writeDefault != 0 && (writeDefault & mask) == writeDefault &&
                  LowestBit(writeDefault) == writeDefault)
                     ? writeDefault
                     : LowestBit(mask);

    for (contacts->Reset(); target != 0 && contacts->More();)
    {
        CBaseMessage* message = contacts->Current();
        auto* contact = message
                            ? static_cast<IMessagePIM*>(message->QueryInterface(CMessageID::IID_IMessagePIM))
                            : nullptr;
        if (!contact)
            continue;
        CStringW name = contact->GetFirstName();
        name.TrimRight(L' ');
        for (const CStringW& part : {contact->GetMiddleName(), contact->GetLastName()})
        {
            if (part.IsEmpty())
                continue;
            name += L' ';
            name += part;
            name.TrimRight(L' ');
        }
        if (name.IsEmpty())
            continue;

        HELD_ENTRY added;
        added.entry.dwStorage = target;
        added.entry.nIndex = 0;
        CopyText(added.entry.szName, std::size(added.entry.szName), name.GetString(), kContactTextChars);
        struct NUMBER_SOURCE
        {
            bool (IMessagePIM::*get)(CStringW&);
            DWORD kind;
        };
        static constexpr NUMBER_SOURCE kNumbers[] = {
            {&IMessagePIM::GetMobileNumber, PHONEBOOK_NUMBER_MOBILE},
            {&IMessagePIM::GetResidenceNumber, PHONEBOOK_NUMBER_HOME},
            {&IMessagePIM::GetOfficeNumber, PHONEBOOK_NUMBER_WORK},
        };
        for (const NUMBER_SOURCE& source : kNumbers)
        {
            CStringW text;
            if (!(contact->*source.get)(text))
                continue;
            for (wchar_t decoration : kNumberDecoration)
                text.Remove(decoration);
            PHONEBOOK_NUMBER number{};
            number.dwKind = source.kind;
            CopyText(number.szNumber, std::size(number.szNumber), text.GetString(), kContactTextChars);
            number.dwTypeOfAddress = TypeOfAddress(number.szNumber);
            added.numbers.Add(number);
        }
        added.entry.dwNumCount = static_cast<DWORD>(added.numbers.GetSize());
        added.entry.bModified = 1;
        CDiagnostic::Logf(WAN_FSM_LOG, "SyncPhonebookWithViewer: ADD %s", CString(name).GetString());
        m_CardPhonebook.AddEntry(&added.entry);
    }

    const bool ok = WritePhonebook();
    contacts->Release();
    if (held == 0)
        NotifySyncProgress(CMessageID::MSG_OP_UPDATE_ADD2PHBK_NO_CONTACT);
    else
        NotifySyncProgress(ok ? CMessageID::MSG_OP_UPDATE_ADD2PHBK_SUCCESSFUL
                              : CMessageID::MSG_OP_UPDATE_ADD2PHBK_FAILURE);
    NotifySyncProgress(CMessageID::MSG_OP_UPDATE_MSG_COMPLETE);
}

// The card's named SIM and phone entries go to the address book, one at a time (direction 1) or as one
// chain that replaces the viewer's cache of card contacts (direction 2). Nothing is deleted anywhere.
void CGprsFsmImplementation::ReadCardToAddressBook(DWORD direction, DWORD readable)
{
    CDiagnostic::Log(WAN_FSM_LOG, "SyncPhonebookWithViewer - read phonebook from device");
    NotifySyncProgress(CMessageID::MSG_OP_PHONEBOOK_TO_ADDRESSBOOK);
    m_CardPhonebook.Erase();
    if (!ReadPhonebook(readable))
    {
        NotifySyncProgress(CMessageID::MSG_OP_UPDATE_MSG_COMPLETE);
        NotifySyncProgress(CMessageID::MSG_OP_UPDATE_ADD2PHBK_FAILURE);
        return;
    }

    CBaseMessage* chain = nullptr;
    HELD_ENTRY held;
    for (int i = 0; i < m_CardPhonebook.GetCount(); ++i)
    {
        if (!held.Read(m_CardPhonebook, i))
            continue;
        const PHONEBOOK_ENTRY& entry = held.entry;
        if (entry.bMerged || entry.szName[0] == L'\0' || (entry.dwStorage & kAddressBookStorages) == 0)
            continue;
        auto* contact = new (std::nothrow) CAddressBookEntry;
        if (!contact)
            continue;
        contact->setMessageType(CMessageID::MESSAGE_ADDRESS_BOOK | CMessageID::MESSAGE_SIM_ADDRESS);

        WCHAR name[PHONEBOOK_NAME_CHARS];
        CopyText(name, std::size(name), entry.szName, std::size(name));
        CTokenizeString words(name, L" ", true);
        if (const wchar_t* first = words.GetNextW())
            contact->SetFirstName(first);
        if (words.GetCountW() > 1)
        {
            if (const wchar_t* second = words.GetNextW())
                contact->SetMiddleName(second);
        }
        if (const wchar_t* rest = words.GetNextW(L""))
            contact->SetLastName(rest);

        int ordinals[CMessageID::CONTACT_OTHER_NUMBER + 1] = {};
        for (INT_PTR n = 0; n < held.numbers.GetSize(); ++n)
        {
            const DWORD type = ContactNumberType(held.numbers[n].dwKind);
            WCHAR number[PHONEBOOK_NUMBER_CHARS];
            CopyText(number, std::size(number), held.numbers[n].szNumber, std::size(number));
            contact->AddNumber(type, number, ordinals[type]++);
            NotifySyncProgress(CMessageID::MSG_OP_UPDATE_INCREMENT_PROG);
        }
        contact->setMessageID(m_pMessageViewer->NewMessageID());

        if (direction == CMessageID::SYNC_PHONEBOOK_TO_PIM_CACHE)
        {
            if (!chain)
                chain = contact;
            else
                chain->addMessage(contact);
            continue;
        }
        if (auto* one =
                static_cast<IMessageIterator*>(contact->QueryInterface(CMessageID::IID_IMessageIterator)))
            m_pMessageViewer->AddMessages(one);
        contact->Release();
    }

    if (direction == CMessageID::SYNC_PHONEBOOK_TO_PIM_CACHE)
    {
        auto* cache = static_cast<IPIMCache*>(m_pMessageViewer->QueryInterface(CMessageID::IID_IPIMCache));
        IMessageIterator* entries =
            chain ? static_cast<IMessageIterator*>(chain->QueryInterface(CMessageID::IID_IMessageIterator))
                  : nullptr;
        if (cache)
            cache->CacheEntries(entries);
        else if (chain)
            chain->Release();
    }
    m_pMessageViewer->Notify(WM_SMS_MESSAGES_CHANGED, 0, 0);
    NotifySyncProgress(CMessageID::MSG_OP_UPDATE_MSG_COMPLETE);
    NotifySyncProgress(CMessageID::MSG_OP_UPDATE_PHBK2ADD_SUCCESSFUL);
}

} // namespace VelnorFsmGprs
