#include <support/pellum/message_office/message_store.h>

#include <codec/byte_reader.h>
#include <codec/md5.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <set>

namespace
{

struct STANDARD_FOLDER
{
    MESSAGE_FOLDER_ID id;
    const wchar_t* name;
};

constexpr STANDARD_FOLDER kStandardFolders[] = {
    {FOLDER_INBOX, L"Inbox"},   {FOLDER_OUTBOX, L"Outbox"},   {FOLDER_SENT, L"Sent"},
    {FOLDER_DRAFTS, L"Drafts"}, {FOLDER_DELETED, L"Deleted"}, {FOLDER_ARCHIVE, L"Archive"},
};

// Both files: this header, then the body that it describes.
struct STORE_FILE_HEADER
{
    std::array<char, 4> magic;
    DWORD dwVersion;
    DWORD dwBodyBytes;
    wan::codec::Md5Digest bodyDigest;
};
static_assert(sizeof(STORE_FILE_HEADER) == 28, "the header is 28 bytes");
static_assert(offsetof(STORE_FILE_HEADER, dwBodyBytes) == 8 && offsetof(STORE_FILE_HEADER, bodyDigest) == 12);

constexpr std::array<char, 4> kMessagesMagic = {'V', 'W', 'M', 'S'};
constexpr std::array<char, 4> kAddressBookMagic = {'V', 'W', 'A', 'B'};
constexpr DWORD kFormatVersion = 1;

// The message record's own flags word.
constexpr DWORD kStoredPurged = 0x1;
constexpr DWORD kKnownStoredFlags = kStoredPurged;

constexpr int kBitsPerByte = 8;

// Little-endian fields and texts (a count of UTF-16 units, then the units).
class CStoreWriter
{
public:
    void Dword(DWORD value)
    {
        for (int i = 0; i < static_cast<int>(sizeof(DWORD)); ++i)
            m_bytes.push_back(static_cast<BYTE>(value >> (kBitsPerByte * i)));
    }
    void Long(LONG value) { Dword(static_cast<DWORD>(value)); }
    void Text(const CStringW& text)
    {
        Dword(static_cast<DWORD>(text.GetLength()));
        for (int i = 0; i < text.GetLength(); ++i)
        {
            const auto unit = static_cast<WORD>(text[i]);
            m_bytes.push_back(static_cast<BYTE>(unit));
            m_bytes.push_back(static_cast<BYTE>(unit >> kBitsPerByte));
        }
    }

    // The body wrapped in its header.
    std::vector<BYTE> File(const std::array<char, 4>& magic) const
    {
        STORE_FILE_HEADER header{magic, kFormatVersion, static_cast<DWORD>(m_bytes.size()),
                                 wan::codec::Md5::Of(m_bytes)};
        std::vector<BYTE> file(sizeof(header) + m_bytes.size());
        std::memcpy(file.data(), &header, sizeof(header));
        std::copy(m_bytes.begin(), m_bytes.end(), file.begin() + sizeof(header));
        return file;
    }

private:
    std::vector<BYTE> m_bytes;
};

class CStoreReader
{
public:
    explicit CStoreReader(std::span<const BYTE> body) : m_reader(body) {}

    bool Dword(DWORD& value)
    {
        auto bytes = m_reader.ReadBytes(sizeof(DWORD));
        if (!bytes)
            return false;
        value = 0;
        for (size_t i = 0; i < sizeof(DWORD); ++i)
            value |= static_cast<DWORD>((*bytes)[i]) << (kBitsPerByte * i);
        return true;
    }
    bool Long(LONG& value)
    {
        DWORD raw = 0;
        if (!Dword(raw))
            return false;
        value = static_cast<LONG>(raw);
        return true;
    }
    bool Int(int& value)
    {
        LONG raw = 0;
        if (!Long(raw))
            return false;
        value = raw;
        return true;
    }
    bool Text(CStringW& text)
    {
        DWORD units = 0;
        if (!Dword(units) || units > m_reader.Remaining() / sizeof(WORD))
            return false;
        auto bytes = m_reader.ReadBytes(units * sizeof(WORD));
        if (!bytes)
            return false;
        std::wstring value(units, L'\0');
        for (size_t i = 0; i < units; ++i)
            value[i] = static_cast<wchar_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << kBitsPerByte));
        text = CStringW(value.data(), static_cast<int>(units));
        return true;
    }
    bool AtEnd() const { return m_reader.AtEnd(); }

private:
    wan::codec::ByteReader m_reader;
};

// The body of a sound file of that kind, or nothing.
std::optional<std::span<const BYTE>> BodyOf(std::span<const BYTE> file, const std::array<char, 4>& magic)
{
    STORE_FILE_HEADER header;
    if (file.size() < sizeof(header))
        return std::nullopt;
    std::memcpy(&header, file.data(), sizeof(header));
    std::span<const BYTE> body = file.subspan(sizeof(header));
    if (header.magic != magic || header.dwVersion != kFormatVersion || header.dwBodyBytes != body.size() ||
        header.bodyDigest != wan::codec::Md5::Of(body))
        return std::nullopt;
    return body;
}

void WriteRecord(CStoreWriter& out, const MESSAGE_RECORD& record)
{
    out.Long(record.nId);
    out.Dword(record.dwType);
    out.Dword(record.dwStatus);
    out.Long(record.lTime);
    out.Long(record.nCardIndex);
    out.Long(record.nSize);
    out.Text(record.strSender);
    out.Text(record.strRecipient);
    out.Text(record.strSubject);
    out.Text(record.strCopy);
    out.Text(record.strText);
}

bool ReadRecord(CStoreReader& in, MESSAGE_RECORD& record)
{
    return in.Int(record.nId) && in.Dword(record.dwType) && in.Dword(record.dwStatus) &&
           in.Long(record.lTime) && in.Int(record.nCardIndex) && in.Int(record.nSize) &&
           in.Text(record.strSender) && in.Text(record.strRecipient) && in.Text(record.strSubject) &&
           in.Text(record.strCopy) && in.Text(record.strText);
}

// Ids are positive, each used once across both files.
bool TakeId(std::set<int>& used, int id)
{
    return id >= CMessageStore::FIRST_MESSAGE_ID && used.insert(id).second;
}

} // namespace

CMessageStore::CMessageStore()
{
    for (const STANDARD_FOLDER& folder : kStandardFolders)
        folders.push_back({static_cast<DWORD>(folder.id), folder.name});
}

const STORED_FOLDER* CMessageStore::FindFolder(const wchar_t* name) const
{
    if (!name)
        return nullptr;
    auto found =
        std::find_if(folders.begin(), folders.end(),
                     [&](const STORED_FOLDER& folder) { return folder.strName.CompareNoCase(name) == 0; });
    return found == folders.end() ? nullptr : &*found;
}

int CMessageStore::IndexOfMessage(int id) const
{
    auto found = std::find_if(messages.begin(), messages.end(),
                              [&](const STORED_MESSAGE& message) { return message.record.nId == id; });
    return found == messages.end() ? -1 : static_cast<int>(found - messages.begin());
}

STORED_MESSAGE* CMessageStore::FindMessage(int id)
{
    const int index = IndexOfMessage(id);
    return index < 0 ? nullptr : &messages[static_cast<size_t>(index)];
}

STORED_CONTACT* CMessageStore::FindContact(int id)
{
    auto found = std::find_if(contacts.begin(), contacts.end(),
                              [&](const STORED_CONTACT& contact) { return contact.record.nId == id; });
    return found == contacts.end() ? nullptr : &*found;
}

bool CMessageStore::IsIdUsed(int id) const
{
    return IndexOfMessage(id) >= 0 ||
           std::any_of(contacts.begin(), contacts.end(),
                       [&](const STORED_CONTACT& contact) { return contact.record.nId == id; });
}

DWORD CMessageStore::NextUserFolderId() const
{
    DWORD next = FIRST_USER_FOLDER_ID;
    for (const STORED_FOLDER& folder : folders)
        next = std::max(next, folder.dwId + 1);
    return next;
}

std::vector<BYTE> CMessageStore::SaveMessages() const
{
    CStoreWriter out;
    out.Long(nNextId);
    const auto userFolders = std::count_if(folders.begin(), folders.end(),
                                           [](const STORED_FOLDER& folder) { return !folder.IsStandard(); });
    out.Dword(static_cast<DWORD>(userFolders));
    for (const STORED_FOLDER& folder : folders)
    {
        if (folder.IsStandard())
            continue;
        out.Dword(folder.dwId);
        out.Text(folder.strName);
    }
    out.Dword(static_cast<DWORD>(messages.size()));
    for (const STORED_MESSAGE& message : messages)
    {
        out.Dword(message.dwFolder);
        out.Dword(message.bPurged ? kStoredPurged : 0);
        WriteRecord(out, message.record);
    }
    return out.File(kMessagesMagic);
}

std::vector<BYTE> CMessageStore::SaveAddressBook() const
{
    CStoreWriter out;
    out.Dword(static_cast<DWORD>(contacts.size()));
    for (const STORED_CONTACT& contact : contacts)
    {
        out.Long(contact.record.nId);
        out.Dword(contact.record.dwType);
        out.Text(contact.contact.strFirstName);
        out.Text(contact.contact.strMiddleName);
        out.Text(contact.contact.strLastName);
        out.Dword(static_cast<DWORD>(contact.contact.numbers.size()));
        for (const CONTACT_NUMBER& number : contact.contact.numbers)
        {
            out.Dword(number.dwType);
            out.Long(number.nOrdinal);
            out.Text(number.strNumber);
        }
    }
    return out.File(kAddressBookMagic);
}

bool CMessageStore::LoadMessages(std::span<const BYTE> file)
{
    auto body = BodyOf(file, kMessagesMagic);
    if (!body)
        return false;
    CStoreReader in(*body);
    CMessageStore loaded;
    DWORD count = 0;
    if (!in.Int(loaded.nNextId) || loaded.nNextId < FIRST_MESSAGE_ID || !in.Dword(count))
        return false;
    for (DWORD i = 0; i < count; ++i)
    {
        STORED_FOLDER folder;
        if (!in.Dword(folder.dwId) || !in.Text(folder.strName) || folder.IsStandard() ||
            folder.strName.IsEmpty() || loaded.FindFolder(folder.strName) ||
            std::any_of(loaded.folders.begin(), loaded.folders.end(),
                        [&](const STORED_FOLDER& held) { return held.dwId == folder.dwId; }))
            return false;
        loaded.folders.push_back(folder);
    }
    std::set<int> ids;
    if (!in.Dword(count))
        return false;
    for (DWORD i = 0; i < count; ++i)
    {
        STORED_MESSAGE message;
        DWORD storedFlags = 0;
        if (!in.Dword(message.dwFolder) || !in.Dword(storedFlags) || (storedFlags & ~kKnownStoredFlags) ||
            !ReadRecord(in, message.record) || !TakeId(ids, message.record.nId) ||
            message.record.nId >= loaded.nNextId ||
            std::none_of(loaded.folders.begin(), loaded.folders.end(),
                         [&](const STORED_FOLDER& folder) { return folder.dwId == message.dwFolder; }))
            return false;
        message.bPurged = (storedFlags & kStoredPurged) != 0;
        loaded.messages.push_back(message);
    }
    if (!in.AtEnd())
        return false;
    folders = std::move(loaded.folders);
    messages = std::move(loaded.messages);
    nNextId = std::max(nNextId, loaded.nNextId);
    return true;
}

bool CMessageStore::LoadAddressBook(std::span<const BYTE> file)
{
    auto body = BodyOf(file, kAddressBookMagic);
    if (!body)
        return false;
    CStoreReader in(*body);
    std::vector<STORED_CONTACT> loaded;
    std::set<int> ids;
    DWORD count = 0;
    if (!in.Dword(count))
        return false;
    for (DWORD i = 0; i < count; ++i)
    {
        STORED_CONTACT contact;
        DWORD numbers = 0;
        if (!in.Int(contact.record.nId) || !TakeId(ids, contact.record.nId) ||
            !in.Dword(contact.record.dwType) || !(contact.record.dwType & CMessageID::MESSAGE_ADDRESS_BOOK) ||
            !in.Text(contact.contact.strFirstName) || !in.Text(contact.contact.strMiddleName) ||
            !in.Text(contact.contact.strLastName) || !in.Dword(numbers))
            return false;
        for (DWORD n = 0; n < numbers; ++n)
        {
            CONTACT_NUMBER number;
            if (!in.Dword(number.dwType) || !in.Int(number.nOrdinal) || number.nOrdinal < 0 ||
                !in.Text(number.strNumber))
                return false;
            contact.contact.numbers.push_back(number);
        }
        loaded.push_back(std::move(contact));
    }
    if (!in.AtEnd())
        return false;
    for (const STORED_CONTACT& contact : loaded)
        nNextId = std::max(nNextId, contact.record.nId + 1);
    // The two files are written at different times, so an entry may hold an id that a message took
    // since; the entry then takes a new one.
    for (STORED_CONTACT& contact : loaded)
    {
        if (FindMessage(contact.record.nId))
            contact.record.nId = nNextId++;
    }
    contacts = std::move(loaded);
    bAddressBookLoaded = true;
    return true;
}
