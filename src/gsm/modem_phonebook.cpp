// GprsModemGeneric: the card's phonebook storages (+CPBS, +CPBR, +CPBW) and its character set (+CSCS),
// switched to UCS2 around phonebook transfers on the cards that need it.
//
// Runs on the connection manager's event processor; ParseCPBS, ParseCPBR and ParseCSCS run on the
// receiver thread and write their members under the transport's data mutex, under which the operations
// read them. The phonebook member is touched only under that mutex.
#include "gsm/modem_internal.h"

#include "device/comm/ucs2_text.h"
#include "device/utf16_text.h"

#include <codec/hex.h>
#include <codec/ucs2_hex.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

using namespace gsm;

namespace
{

constexpr long PHONEBOOK_TIMEOUT_MS = 2000;
constexpr long PHONEBOOK_TRANSFER_TIMEOUT_MS = 5000;
// Applies to ParseCSCS alone, which needs the lock just to store the name of the character set.
constexpr DWORD CSCS_LOCK_MS = 1000;
// Locations read by one +CPBR.
constexpr int READ_BATCH = 100;
// Phonebook failures in a row that are logged.
constexpr DWORD FAILURES_LOGGED = 5;
// Lengths of a storage are capped at what the entry records hold.
constexpr DWORD MAX_FIELD_CHARS = 40;
constexpr size_t SUFFIX_CHARS = 2; // "/H"

// Models whose +CPBR test answer has no group-text length in its sixth place.
constexpr const char* NO_GROUP_FIELD_MANUFACTURER = "MOTOROLA";
// These are compared with the whole model name after trimming and upper-casing, whereas the
// manufacturer only has to occur somewhere in its string. Either match is enough to ignore the
// sixth place.
constexpr const char* NO_GROUP_FIELD_MODELS[] = {"V1100", "V3"};

// The kind of a number and the letter after the slash that carries it in the entry text.
struct KIND_SUFFIX
{
    DWORD kind;
    wchar_t letter;
};
// Used in both directions: WritePhonebookEntry looks up the letter for a kind, ParseCPBR the kind
// for a letter. A new kind needs just one row here.
constexpr KIND_SUFFIX KIND_SUFFIXES[] = {
    {PHONEBOOK_NUMBER_HOME, L'H'},
    {PHONEBOOK_NUMBER_MOBILE, L'M'},
    {PHONEBOOK_NUMBER_WORK, L'W'},
    {PHONEBOOK_NUMBER_FAX, L'F'},
};
// Not in the table, because it stands for whatever the table does not cover. When read back it
// matches no row, so the number keeps the kind PHONEBOOK_NUMBER_OTHER.
constexpr wchar_t OTHER_KIND_LETTER = L'O';

CAtFormatErrorCounter s_cpbsErrors;
CAtFormatErrorCounter s_cpbrErrors;
CAtFormatErrorCounter s_cscsErrors;

// A missing or negative value gives 0, 18 stays 18 and 250 becomes 40. Clamping before the cast
// keeps a negative number from turning into a huge DWORD.
DWORD Capped(const std::optional<int64_t>& value)
{
    return DWORD(std::clamp<int64_t>(value.value_or(0), 0, MAX_FIELD_CHARS));
}

// One field of a wide answer: the field reader works on bytes, so it reads a copy in which every
// character beyond ASCII stands as one byte; the separators are ASCII, so the field boundaries are those
// of the wide text.
class CWideFields
{
public:
    // Keeps a view of the wide text, which must outlive the object, and builds exactly one byte
    // for each UTF-16 unit. "Zoë,1" becomes "Zo?,1", with the comma at index 3 in both; a
    // surrogate pair becomes two question marks.
    explicit CWideFields(std::u16string_view text) : m_wide(text)
    {
        m_narrow.reserve(text.size());
        for (char16_t c : text)
            m_narrow.push_back(c < 0x80 ? char(c) : '?');
    }

    const std::string& Narrow() const { return m_narrow; }
    // Turns a field found in the narrow copy into the same stretch of the wide text, using its
    // distance from the start of the copy. The argument must therefore be a view into Narrow()
    // itself; for a copied string the pointer difference would mean nothing.
    std::u16string_view Wide(std::string_view narrowPart) const
    {
        return m_wide.substr(size_t(narrowPart.data() - m_narrow.data()), narrowPart.size());
    }

private:
    std::u16string_view m_wide;
    std::string m_narrow;
};

// Cuts the text to the shortest of its own length, the array less its terminator and
// MAX_FIELD_CHARS, and always terminates it. The cast relies on WCHAR being 16 bits wide, as it is
// on Windows.
template <size_t N> void CopyText(WCHAR (&to)[N], std::u16string_view text)
{
    const size_t length = std::min<size_t>({text.size(), N - 1, MAX_FIELD_CHARS});
    std::copy_n(text.begin(), length, reinterpret_cast<char16_t*>(to));
    to[length] = L'\0';
}

// A number of type 145 (international) is the caller's with its "+": many cards list it without one,
// and it would read as a national number and be written back as one.
void CopyNumber(PHONEBOOK_NUMBER& number, std::u16string_view digits)
{
    static_assert(PHONEBOOK_NUMBER_CHARS >= MAX_FIELD_CHARS + 2, "room for the '+' and the terminator");
    CopyText(number.szNumber, digits);
    // Reads dwTypeOfAddress, so the caller has to fill that in before calling. With type 145,
    // "15550100" becomes "+15550100"; a number that already has its plus is left alone.
    if (number.dwTypeOfAddress != PHONEBOOK_TOA_INTERNATIONAL || number.szNumber[0] == L'+')
        return;
    const size_t length = wcslen(number.szNumber);
    // Moves the digits and the terminator, length + 1 characters, up by one place. The ranges
    // overlap, so the copy has to run from the end; from the front it would overwrite characters
    // not yet moved.
    std::copy_backward(number.szNumber, number.szNumber + length + 1, number.szNumber + length + 2);
    number.szNumber[0] = L'+';
}

} // namespace

// Logs failures while the count before this one is 0 to 4, then keeps counting silently until a
// successful batch or write sets it back. The format must hold one %s, which is why callers
// without a command pass an empty string.
void GprsModemGeneric::PhonebookFailure(const char* format, const char* command)
{
    if (m_dwPhonebookErrors++ < FAILURES_LOGGED)
        CDiagnostic::Logf(LOG_CATEGORY, format, command);
}

DWORD GprsModemGeneric::GetPhonebookMems()
{
    if (!Query("AT+CPBS=?\r", "+CPBS", PHONEBOOK_TIMEOUT_MS))
        return 0;
    // Keeps the storages that the feature record allows for reading. The own-number storage is let
    // through even if the record does not name it, provided the card lists it.
    m_dwPhonebookMems &= m_Features.PhonebookRead | WAN_DEV_MEM_ON;
    return m_dwPhonebookMems;
}

bool GprsModemGeneric::SelectPbMemory(DWORD storage)
{
    // Neither storage 0 nor one without a name reaches the card; both return false without sending
    // or logging anything.
    const char* name = storage ? TranslateMemType(storage) : nullptr;
    if (!name)
        return false;
    CString command;
    command.Format("AT+CPBS=\"%s\"", name);
    command += "\r";
    if (Send(command, PHONEBOOK_TIMEOUT_MS))
        return true;
    PhonebookFailure("SelectPbMemory failed: %s", command);
    return false;
}

// Selects the storage and has the card describe its limits, which ParseCPBR leaves in
// m_PhonebookInfo. A null info is allowed and means that the caller wants just the member filled,
// as GetPhonebookEntries does.
bool GprsModemGeneric::GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info)
{
    if (!SelectPbMemory(storage))
        return false;
    // Has to be set before the query, because ParseCPBR stamps this storage into the record it
    // fills.
    m_dwPhonebookStorage = storage;
    if (!Query("AT+CPBR=?\r", "+CPBR", PHONEBOOK_TIMEOUT_MS))
        return false;
    if (!info)
        return true;
    CDataLock lock(m_pModemComm.get(), DATA_LOCK_MS);
    if (!lock.Held())
        return false;
    *info = m_PhonebookInfo;
    return true;
}

// Returns the command that puts the present character set back, such as AT+CSCS="GSM". An empty
// result means that the present set could not be read; then nothing was switched, and
// RestoreCharacterSet does nothing.
CString GprsModemGeneric::SwitchToUcs2()
{
    if (!Query("AT+CSCS?\r", "+CSCS", PHONEBOOK_TIMEOUT_MS))
        return CString();
    CString restore;
    // Built before the switch, since the query after it makes ParseCSCS overwrite
    // m_strCharacterSet with the new name.
    restore.Format("AT+CSCS=\"%s\"\r", m_strCharacterSet.GetString());
    Send("AT+CSCS=\"UCS2\"\r", PHONEBOOK_TIMEOUT_MS);
    // The card is asked again instead of trusting the OK: ParseCSCS sets m_bUcs2InUse and the
    // transport's UCS2 mode from the answer, so they match the card even if it refused the switch.
    Query("AT+CSCS?\r", "+CSCS", PHONEBOOK_TIMEOUT_MS);
    return restore;
}

void GprsModemGeneric::RestoreCharacterSet(const CString& restore)
{
    if (restore.IsEmpty())
        return;
    Send(restore, PHONEBOOK_TIMEOUT_MS);
    // Needed for the same reason as in SwitchToUcs2: the transport leaves UCS2 mode when ParseCSCS
    // sees the restored name, not when the command is sent.
    Query("AT+CSCS?\r", "+CSCS", PHONEBOOK_TIMEOUT_MS);
}

// Reads a storage in batches into m_Phonebook and appends the result to the caller's phonebook,
// whose present entries stay. The early returns all come before the character set is switched, so
// none of them leaves the card in UCS2; a new return further down would have to restore it.
bool GprsModemGeneric::GetPhonebookEntries(DWORD storage, CPhonebook& phonebook)
{
    if (!m_bPhonebookReady || !(storage & m_Features.PhonebookRead) || !m_pModemComm ||
        !SelectPbMemory(storage))
        return false;
    m_dwPhonebookStorage = storage;
    bool result = true;
    if (!Query("AT+CPBS?\r", "+CPBS", PHONEBOOK_TIMEOUT_MS))
    {
        PhonebookFailure("GetPbEntries failed AT+CPBS?%s", "");
        return false;
    }
    // ParseCPBS replaced the member with the storage named in the answer. A difference means that
    // the card stayed in another storage, whose entries would otherwise be returned under the
    // wrong label.
    if (m_dwPhonebookStorage != storage)
    {
        PhonebookFailure("GetPbEntries incorrect memory selected!%s", "");
        return false;
    }
    if (m_dwPhonebookUsed == 0 && m_dwPhonebookTotal == 0)
    {
        // A card that gives no counts gives its highest location.
        GetPhonebookInfo(storage, nullptr);
        // Taking the highest location for both counts makes the code below read the whole storage.
        // If the lock is not obtained, both stay 0 and no entry is read.
        CDataLock lock(m_pModemComm.get(), DATA_LOCK_MS);
        if (lock.Held())
            m_dwPhonebookUsed = m_dwPhonebookTotal = m_PhonebookInfo.dwHighestIndex;
    }
    const DWORD used = m_dwPhonebookUsed;
    const DWORD total = m_dwPhonebookTotal;

    CString restore;
    // An empty storage is not worth the extra exchanges, so the switch is made only when there are
    // entries to read.
    if ((m_dwCardType & CARD_TYPE_PHONEBOOK_UCS2) && used > 0 && m_bUcs2Offered)
        restore = SwitchToUcs2();

    if (used > 0)
    {
        {
            // The inner scope gives the lock back before the first command goes out. ParseCPBR
            // needs the same lock on the receiver thread to add entries, so holding it here would
            // make the parser fail.
            CDataLock lock(m_pModemComm.get(), DATA_LOCK_MS);
            if (lock.Held())
                m_Phonebook.Erase();
        }
        // With a total of 250 the batches are 1-100, 101-200 and 201-250, the last one cut by the
        // minimum.
        for (DWORD first = 1; first <= total; first += READ_BATCH)
        {
            CString command;
            command.Format("AT+CPBR=%u,%u\r", unsigned(first),
                           unsigned(std::min(first + READ_BATCH - 1, total)));
            result = Send(command, PHONEBOOK_TRANSFER_TIMEOUT_MS, m_codeCPBR | AT_RESPONSE_OK);
            if (result)
                m_dwPhonebookErrors = 0;
            else
                PhonebookFailure("GetPbEntries failed: %s", command);
            CDataLock lock(m_pModemComm.get(), DATA_LOCK_MS);
            // Stops once as many entries have arrived as the card says are used: 30 entries that
            // all lie in the first hundred locations take one command. Entries that ParseCPBR
            // leaves out for lack of a name do not count, and then the loop runs on to the last
            // location.
            if (lock.Held() && DWORD(m_Phonebook.GetCount()) >= used)
                break;
        }
        CDataLock lock(m_pModemComm.get(), DATA_LOCK_MS);
        if (lock.Held())
            phonebook.Append(m_Phonebook);
    }
    RestoreCharacterSet(restore);
    return result;
}

// Writes or deletes one entry, with one command for each of its numbers. The info must describe
// the target storage, since its lengths decide how texts are cut. An entry without a storage gets
// the default written into it, which the caller will see.
bool GprsModemGeneric::WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info)
{
    if (!entry || !info || !m_bPhonebookReady)
        return false;
    if (entry->dwStorage == 0)
        entry->dwStorage = m_Features.PhonebookWriteDefault;
    if (!(entry->dwStorage & m_Features.PhonebookWriteOnly))
        return false;

    bool result = SelectPbMemory(entry->dwStorage);
    // Unlike a read, a write switches even into an empty storage: in the GSM alphabet a name beyond it
    // would reach the card as question marks.
    CString restore;
    if (result && (m_dwCardType & CARD_TYPE_PHONEBOOK_UCS2) && m_bUcs2Offered)
        restore = SwitchToUcs2();

    // After a failed selection this is 0, so the loop is passed over and the method ends with
    // false. An entry without numbers sends nothing and leaves the result true.
    const INT_PTR numbers = result && entry->pNumbers ? entry->pNumbers->GetSize() : 0;
    for (INT_PTR i = 0; i < numbers; ++i)
    {
        const PHONEBOOK_NUMBER& number = (*entry->pNumbers)[i];
        CStringW command;
        // A location without further parameters erases it. The tag holds the location of the
        // number, as ParseCPBR put it there when reading.
        if (entry->bDelete)
            command.Format(L"AT+CPBW=%u", unsigned(number.dwTag));
        else
        {
            if (!number.szNumber[0])
                continue;
            std::u16string name(AsUtf16(entry->szName));
            // A length of 0 means that the card gave no limit, so the name is not cut.
            if (info->dwTextLength && name.size() > info->dwTextLength)
                name.resize(info->dwTextLength);
            // The suffix has to fit within the card's limit: with a length of 18 the name is cut
            // to 16 characters before "/M" is added. Otherwise the card could cut off the kind.
            if (m_dwCardType & CARD_TYPE_PHONEBOOK_SUFFIX)
            {
                // The card keeps the kind of a number in the last two characters of the text.
                if (info->dwTextLength >= SUFFIX_CHARS && name.size() > info->dwTextLength - SUFFIX_CHARS)
                    name.resize(info->dwTextLength - SUFFIX_CHARS);
                wchar_t letter = OTHER_KIND_LETTER;
                for (const KIND_SUFFIX& suffix : KIND_SUFFIXES)
                    if (suffix.kind == number.dwKind)
                        letter = suffix.letter;
                name += u'/';
                name += char16_t(letter);
            }
            // Unlike the name, a group length of 0 empties the text. That does no harm, because
            // the group is sent only when bGroupSupported is set.
            std::u16string group(AsUtf16(entry->szGroup));
            if (group.size() > info->dwGroupLength)
                group.resize(info->dwGroupLength);
            // Caller's texts go between quotes: one that could end the string or the command is refused.
            // An address book groups the digits of a number; the card takes the digits alone.
            const std::u16string digits = wan::codec::WithoutNumberSeparators(AsUtf16(number.szNumber));
            // Checked after cutting and adding the suffix, so the check sees the very texts that
            // are sent. The group is examined only if it goes into the command.
            const bool safe =
                wan::codec::CheckAtArgument(wan::codec::AtArgument::PhoneNumber, digits) ==
                    wan::codec::AtArgumentError::None &&
                wan::codec::CheckAtArgument(wan::codec::AtArgument::Text, name) ==
                    wan::codec::AtArgumentError::None &&
                (!info->bGroupSupported || wan::codec::CheckAtArgument(wan::codec::AtArgument::Text, group) ==
                                               wan::codec::AtArgumentError::None);
            if (!safe)
            {
                // Just this number is passed over; the remaining ones are still written, but the
                // caller gets false.
                CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: refused phonebook entry, nothing sent");
                result = false;
                continue;
            }
            // An empty location leaves the choice of a free one to the card, which is how a new
            // entry is stored. A finished command for location 7 looks like
            // AT+CPBW=7,"5550100",129,"Ann/M".
            if (entry->nIndex == 0)
                command = L"AT+CPBW=,";
            else
                command.Format(L"AT+CPBW=%u,", unsigned(number.dwTag));
            CStringW piece;
            piece.Format(L"\"%s\"", ToCStringW(digits).GetString());
            command += piece;
            piece.Format(L",%u", unsigned(number.dwTypeOfAddress));
            command += piece;
            piece.Format(L",\"%s\"", ToCStringW(name).GetString());
            command += piece;
            if (info->bGroupSupported)
            {
                piece.Format(L",\"%s\"", ToCStringW(group).GetString());
                command += piece;
            }
        }
        command += L"\r";
        // Every command counts: one refused write makes the whole write fail.
        if (m_pModemComm &&
            m_pModemComm->SendCommandW(command, AT_RESPONSE_OK, PHONEBOOK_TRANSFER_TIMEOUT_MS) == AT_SEND_OK)
            continue;
        result = false;
        PhonebookFailure("WritePbEntry failed: %s", CString(command));
    }
    // Reached after refused and failed numbers too, because the loop continues instead of
    // returning. The card must not be left in UCS2, where later texts would be read differently.
    RestoreCharacterSet(restore);
    if (result)
        m_dwPhonebookErrors = 0;
    return result;
}

// --- parsers ---------------------------------------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCPBS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            static constexpr char UNEXPECTED[] =
                "GprsModemGeneric: Unexpected format in +CPBS processing: %s";
            // Held to the end of the handler and released by its destructor on each return, so the
            // storage and its two counts change together for a reader under the same lock.
            CDataLock lock(m_pModemComm.get(), DATA_LOCK_MS);
            const auto fields = ReadResponseFields(text, "+CPBS");
            if (!lock.Held() || !fields || fields->empty())
                return s_cpbsErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
            if ((*fields)[0].m_bList)
            {
                // +CPBS: ("SM","ME","ON")
                DWORD mask = 0;
                for (const wan::codec::AtField& name : (*fields)[0].m_items)
                    mask |= TranslateMemType(std::string(name.m_text).c_str());
                m_dwPhonebookMems = mask;
            }
            else
            {
                // +CPBS: "SM",3,250
                m_dwPhonebookUsed = 0;
                m_dwPhonebookTotal = 0;
                const DWORD storage = TranslateMemType(std::string((*fields)[0].m_text).c_str());
                if (!storage)
                    return s_cpbsErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                m_dwPhonebookStorage = storage;
                // An answer with the storage name alone leaves both counts at 0, which
                // GetPhonebookEntries takes as the sign to use the highest location. Negative
                // counts become 0 as well, so they cannot turn into huge totals.
                if (fields->size() > 2)
                {
                    m_dwPhonebookUsed = DWORD(std::max<int64_t>((*fields)[1].Number().value_or(0), 0));
                    m_dwPhonebookTotal = DWORD(std::max<int64_t>((*fields)[2].Number().value_or(0), 0));
                }
            }
            s_cpbsErrors.Reset();
            return AT_PARSER_DONE;
        });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCSCS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              if (IsTestAnswer(text, "+CSCS"))
                              {
                                  // +CSCS: ("GSM","IRA","UCS2"), the names themselves in UCS2 on a card
                                  // already there.
                                  const CUcs2Decoder sets(text, true);
                                  // GetPhonebookEntries and WritePhonebookEntry switch the
                                  // character set only if this is set, so it has to be known
                                  // before the first transfer.
                                  m_bUcs2Offered = std::wcsstr(sets.GetWideText(), L"UCS2") != nullptr;
                                  s_cscsErrors.Reset();
                                  return AT_PARSER_DONE;
                              }
                              // The quotes are separators too, so +CSCS: "GSM" gives the prefix
                              // and then GSM at index 1.
                              const std::vector<std::string> fields = SplitTokens(FirstLine(text), " :,\"");
                              if (fields.size() < 2)
                                  return s_cscsErrors.Fail(
                                      LOG_CATEGORY,
                                      "GprsModemGeneric: Unexpected format in CSCS processing: %s", text);
                              // A card already in UCS2 names its set in UCS2 hex.
                              CString name(fields[1].c_str());
                              // In UCS2 hex the name UCS2 reads 0055004300530032. The decoded form
                              // is stored, so that the command SwitchToUcs2 builds for restoring
                              // contains the plain name.
                              const auto decoded = wan::codec::Ucs2HexToUtf16(fields[1]);
                              if (name == "UCS2")
                                  m_bUcs2InUse = 1;
                              else if (decoded && decoded->find(u"UCS2") != std::u16string::npos)
                              {
                                  name = CString(ToCStringW(*decoded));
                                  m_bUcs2InUse = 1;
                              }
                              else
                                  m_bUcs2InUse = 0;
                              {
                                  // Covers just the string, which the operations read on another
                                  // thread, and ends before the transport is called. If the lock
                                  // is not obtained the old name stays, but the mode is still
                                  // updated.
                                  CDataLock lock(m_pModemComm.get(), CSCS_LOCK_MS);
                                  if (lock.Held())
                                      m_strCharacterSet = name;
                              }
                              m_pModemComm->SetUcs2Mode(m_bUcs2InUse != 0);
                              s_cscsErrors.Reset();
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCPBR(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            static constexpr char UNEXPECTED[] =
                "GprsModemGeneric: Unexpected format in +CPBR processing: %s";
            // The entries' texts may lie beyond what a byte holds: they are read from the wide answer.
            const wchar_t* wide = m_pModemComm->GetResponseW();
            CDataLock lock(m_pModemComm.get(), DATA_LOCK_MS);
            if (!wide || !lock.Held())
                return s_cpbrErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
            // Refers to the transport's wide answer without copying it. Field positions are found
            // in the narrow copy, and the texts are then fetched from the wide one.
            const CWideFields answer(AsUtf16(wide));

            if (IsTestAnswer(answer.Narrow(), "+CPBR"))
            {
                // +CPBR: (1-250),40,18[,<glength>,<slength>,<elength>]
                m_PhonebookInfo = {};
                // The record was just zeroed, so an optional field that is missing reads as
                // unsupported and nothing is carried over from the storage described before.
                m_PhonebookInfo.dwStorage = m_dwPhonebookStorage;
                const auto fields = ReadResponseFields(answer.Narrow(), "+CPBR");
                if (!fields || fields->empty() || !(*fields)[0].m_bList)
                    return s_cpbrErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                // The range 1-250 splits into "1" and "250", and the second is the highest
                // location. A single number gives no upper end and is refused.
                const std::vector<std::string> range = SplitTokens((*fields)[0].m_text, "-, ");
                const auto highest =
                    range.size() > 1 ? wan::codec::ParseDecimalNumber(range[1]) : std::nullopt;
                if (!highest)
                    return s_cpbrErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                m_PhonebookInfo.dwHighestIndex = *highest;
                m_PhonebookInfo.dwTextFields = 1;
                auto field = [&](size_t i)
                { return i < fields->size() ? (*fields)[i].Number() : std::nullopt; };
                m_PhonebookInfo.dwNumberLength = Capped(field(1));
                m_PhonebookInfo.dwTextLength = Capped(field(2));
                CString model = GetModemIdentifyValue();
                model.MakeUpper();
                model.Trim();
                // A match on the manufacturer or on one of the models turns the group off; the
                // later places are still read at their usual positions.
                bool groupField = GetManufacturerValue().Find(NO_GROUP_FIELD_MANUFACTURER) < 0;
                for (const char* noGroup : NO_GROUP_FIELD_MODELS)
                    groupField = groupField && model != noGroup;
                if (groupField && field(3).value_or(0) > 0)
                {
                    m_PhonebookInfo.bGroupSupported = 1;
                    m_PhonebookInfo.dwGroupLength = Capped(field(3));
                }
                if (field(4).value_or(0) > 0)
                {
                    m_PhonebookInfo.bText2Supported = 1;
                    m_PhonebookInfo.dwTextFields = 2;
                    m_PhonebookInfo.dwText2Length = Capped(field(4));
                }
                if (field(5).value_or(0) > 0)
                {
                    m_PhonebookInfo.bEmailSupported = 1;
                    m_PhonebookInfo.dwEmailLength = Capped(field(5));
                }
                s_cpbrErrors.Reset();
                return AT_PARSER_DONE;
            }

            // +CPBR: <index>,<number>,<type>,<text>[,<hidden>[,<group>[,...]]]; a comma inside a quoted
            // text is part of it.
            for (const std::string_view line : wan::codec::SplitAtLines(answer.Narrow()))
            {
                if (!line.starts_with("+CPBR:"))
                    continue;
                const auto fields = ReadResponseFields(line, "+CPBR");
                if (!fields || fields->empty())
                    continue;
                const auto index = (*fields)[0].Number();
                // Checked before the narrowing to int below: 0 and negative values are no
                // locations, and anything above 0x7FFFFFFF would not fit. Just this line is
                // dropped, and the rest of the batch is still read.
                if (!index || *index <= 0 || *index > 0x7FFFFFFF)
                {
                    CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: GetPbEntries invalid index");
                    continue;
                }
                PHONEBOOK_ENTRY entry = {};
                entry.dwStorage = m_dwPhonebookStorage;
                entry.nIndex = int(*index);
                PHONEBOOK_NUMBER number = {};
                // The answer does not say what kind of number it is, so mobile is assumed unless
                // the card keeps the kind in a suffix.
                number.dwKind = PHONEBOOK_NUMBER_MOBILE;
                number.dwTag = DWORD(*index);
                // Has to come before CopyNumber, which looks at the type to decide whether a plus
                // is missing.
                if (fields->size() > 2)
                    number.dwTypeOfAddress = DWORD((*fields)[2].Number().value_or(0));
                if (fields->size() > 1)
                    CopyNumber(number, answer.Wide((*fields)[1].m_text));
                if (fields->size() > 3)
                    CopyText(entry.szName, answer.Wide((*fields)[3].m_text));
                if (fields->size() > 4)
                    entry.bHidden = (*fields)[4].Number().value_or(0) > 0;
                if (fields->size() > 5)
                    CopyText(entry.szGroup, answer.Wide((*fields)[5].m_text));

                // On these cards "Ann/H" becomes "Ann" with the kind home. "Ann" and "AC/DC" have
                // no suffix at the last two places, so they keep their full text and count as
                // other.
                if (m_dwCardType & CARD_TYPE_PHONEBOOK_SUFFIX)
                {
                    const size_t length = wcslen(entry.szName);
                    number.dwKind = PHONEBOOK_NUMBER_OTHER;
                    if (length >= SUFFIX_CHARS && entry.szName[length - 2] == L'/' &&
                        iswalpha(entry.szName[length - 1]))
                    {
                        for (const KIND_SUFFIX& suffix : KIND_SUFFIXES)
                            if (suffix.letter == entry.szName[length - 1])
                                number.dwKind = suffix.kind;
                        // The suffix is cut off even if its letter is not in the table. A text
                        // that was nothing but a suffix is then empty and is treated as an entry
                        // without a name.
                        entry.szName[length - 2] = L'\0';
                    }
                }
                // A location without a name is no entry the caller can show; an own number, though, is
                // mostly stored without one, and is read for its number alone.
                if (!entry.szName[0] && m_dwPhonebookStorage != WAN_DEV_MEM_ON)
                    continue;
                // The list lives for this pass of the loop only, so the pointer stored in the
                // entry must not be used after AddEntry has returned.
                CPhonebookNumberArray list;
                list.Add(number);
                entry.pNumbers = &list;
                entry.dwNumCount = 1;
                m_Phonebook.AddEntry(&entry);
            }
            // Lines that could not be read were skipped above, so a batch of empty locations also
            // ends here as a success and does not raise the error count.
            s_cpbrErrors.Reset();
            return AT_PARSER_DONE;
        });
}
