// GprsModemSierra: the SIM phonebook through the library's phonebook entries.
#include "gsmsdk/sierra/modem_sierra_internal.h"

#include <cstring>

using namespace sierra;

namespace
{

constexpr DWORD kPhonebookTimeoutMs = 6000;
constexpr DWORD kLoggedFailures = 5;
constexpr DWORD kMaxNameChars = 31;     // on the card
constexpr DWORD kMaxReadNameChars = 40; // as the caller is given it
constexpr DWORD kMaxNumberChars = 40;
constexpr DWORD kMaxStoredDigits = 39;
constexpr DWORD kInternational = 145;
constexpr DWORD kNational = 129;

// The storages of the library and their bits; the first bit of the table that a mask has decides.
struct STORAGE_ROW
{
    DWORD dwBit;
    SWI_TYPE_Phonebook eType;
};
constexpr STORAGE_ROW kStorages[] = {
    {WAN_DEV_MEM_SM, SWI_PHONEBOOK_SIM},          {WAN_DEV_MEM_ME, SWI_PHONEBOOK_DEVICE},
    {WAN_DEV_MEM_LD, SWI_PHONEBOOK_LAST_DIALLED}, {WAN_DEV_MEM_MC, SWI_PHONEBOOK_MISSED},
    {WAN_DEV_MEM_RC, SWI_PHONEBOOK_RECEIVED},     {WAN_DEV_MEM_SD, SWI_PHONEBOOK_SERVICE_DIALLING},
    {WAN_DEV_MEM_ON, SWI_PHONEBOOK_OWN_NUMBERS},
};
constexpr DWORD kTranslatedBits = 0xFF;

} // namespace

bool GprsModemSierra::TranslateMemType(DWORD storage, SWI_TYPE_Phonebook* type)
{
    for (const STORAGE_ROW& row : kStorages)
    {
        if (storage & kTranslatedBits & row.dwBit)
        {
            if (type)
                *type = row.eType;
            return true;
        }
    }
    return false;
}

DWORD GprsModemSierra::TranslateMemType(SWI_TYPE_Phonebook type)
{
    for (const STORAGE_ROW& row : kStorages)
    {
        if (row.eType == type)
            return row.dwBit;
    }
    return 0;
}

bool GprsModemSierra::IsPhonebookUsable(bool needsOpen)
{
    if (m_bPhonebookReady && m_pSierraGsmApi && (!needsOpen || IsSdkOpen()))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: Phonebook not ready");
    return false;
}

bool GprsModemSierra::CountPhonebookFailure()
{
    return m_dwPhonebookErrors++ < kLoggedFailures;
}

bool GprsModemSierra::ReadPhonebookSize(SWI_STRUCT_PhonebookSize& size, bool count)
{
    size = {};
    size.dwSize = sizeof(size);
    const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetPhonebookSize(&size, kPhonebookTimeoutMs);
    if (code == SWI_RCODE_OK)
        return true;
    if (!count || CountPhonebookFailure())
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetPhonebookSize: ERROR (%08x)\n",
                          static_cast<unsigned>(code));
    return false;
}

DWORD GprsModemSierra::GetPhonebookMems()
{
    if (!IsPhonebookUsable(false))
        return 0;
    SWI_STRUCT_PhonebookAvailable available = {};
    available.dwSize = sizeof(available);
    if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetPhonebookAvailable(&available, kPhonebookTimeoutMs))
    {
        if (CountPhonebookFailure())
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetPhonebookAvailable: ERROR (%08x)\n",
                              static_cast<unsigned>(code));
        return 0;
    }
    return available.bSimAvailable ? DWORD(WAN_DEV_MEM_SM) : DWORD(0);
}

bool GprsModemSierra::GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info)
{
    if (!IsPhonebookUsable(true))
        return false;
    m_PhonebookInfo = {};
    m_PhonebookInfo.dwStorage = storage;
    if (!(storage & GetPhonebookMems()))
        return false;
    SWI_STRUCT_PhonebookSize size;
    if (!ReadPhonebookSize(size, true))
        return false;
    if (storage & WAN_DEV_MEM_SM)
        m_PhonebookInfo.dwHighestIndex = size.dwSimEntries;
    m_PhonebookInfo.dwTextFields = 1;
    m_PhonebookInfo.dwTextLength = kMaxNameChars;
    m_PhonebookInfo.dwNumberLength = kMaxNumberChars;
    if (info)
        *info = m_PhonebookInfo;
    return true;
}

bool GprsModemSierra::GetPhonebookEntries(DWORD storage, CPhonebook& phonebook)
{
    if (!IsPhonebookUsable(true) || !(storage & GetPhonebookMems()))
        return false;
    SWI_STRUCT_PhonebookSize size;
    bool result = ReadPhonebookSize(size, true);
    int expected = result && (storage & WAN_DEV_MEM_SM)
                       ? static_cast<int>(size.dwSimEntries) - static_cast<int>(size.dwSimFree)
                       : 0;
    SWI_TYPE_Phonebook type = SWI_PHONEBOOK_SIM;
    if (!TranslateMemType(storage, &type))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: TranslateMemType unknown (0x%08X)\n",
                          static_cast<unsigned>(storage));
        return false;
    }
    if (expected <= 0)
    {
        if (result)
            m_dwPhonebookErrors = 0;
        return result;
    }

    SWI_STRUCT_PhonebookEntry record = {};
    record.dwSize = sizeof(record);
    record.ePhonebookType = type;
    record.bFirst = 1;
    bool bMore = true;
    // A failed read is passed over, and the walk goes on as the last good record said (with none yet, it
    // stops); a card that keeps failing is given up on once as many reads failed as entries are expected.
    int failuresLeft = expected;
    while (expected > 0 && bMore)
    {
        const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetPhonebookEntry(&record, kPhonebookTimeoutMs);
        record.bFirst = 0;
        if (code != SWI_RCODE_OK)
        {
            if (CountPhonebookFailure())
                CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetPhonebookEntry: ERROR (%08x)\n",
                                  static_cast<unsigned>(code));
            result = false;
            bMore = record.bMore != 0 && --failuresLeft > 0;
            continue;
        }
        bMore = record.bMore != 0;
        if (!record.bPresent)
            continue;
        --expected;
        PHONEBOOK_ENTRY entry = {};
        entry.dwStorage = storage;
        entry.nIndex = static_cast<int>(record.dwIndex) + 1;
        entry.dwNumCount = 1;
        const int nameBytes = static_cast<int>(strnlen(record.szName, sizeof(record.szName)));
        ::MultiByteToWideChar(CP_ACP, 0, record.szName, nameBytes, entry.szName,
                              static_cast<int>(kMaxReadNameChars));
        PHONEBOOK_NUMBER number = {};
        number.dwTag = static_cast<DWORD>(entry.nIndex);
        number.dwKind = PHONEBOOK_NUMBER_MOBILE;
        DWORD chars = 0;
        if (record.bInternational)
            number.szNumber[chars++] = L'+';
        // The count comes from the card: it is held to the digits the record has.
        const DWORD digits = std::min<DWORD>(record.dwNumberLength, kPhonebookDigits);
        for (DWORD i = 0; i < digits && chars < kMaxNumberChars; ++i)
        {
            if (record.abDigits[i] > 9)
                break;
            number.szNumber[chars++] = static_cast<WCHAR>(L'0' + record.abDigits[i]);
        }
        number.dwTypeOfAddress = record.bInternational ? kInternational : kNational;
        CPhonebookNumberArray numbers;
        numbers.Add(number);
        entry.pNumbers = &numbers;
        phonebook.AddEntry(&entry);
    }
    if (expected > 0)
        CDiagnostic::Logf(LOG_CATEGORY,
                          "GprsModemSierra: GetPhonebookEntries failed to find %d entries in 0x%08X.",
                          expected, static_cast<unsigned>(storage));
    else if (bMore)
        CDiagnostic::Logf(LOG_CATEGORY,
                          "GprsModemSierra: GetPhonebookEntries failed to find %d entries in 0x%08X.", -1,
                          static_cast<unsigned>(storage));
    if (result)
        m_dwPhonebookErrors = 0;
    return result;
}

void GprsModemSierra::RefusePhonebookNumber(PHONEBOOK_ENTRY& entry, const char* pszReason)
{
    // Refused before the card was asked to store it: no failure of the card's, so not counted among them.
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: WritePhonebookEntry refused a number, %s", pszReason);
    entry.bMerged = 1;
}

bool GprsModemSierra::WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO*)
{
    if (!entry || !entry->pNumbers || entry->pNumbers->GetSize() == 0)
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "GprsModemSierra: No Address Book numbers were found to send to the Phonebook");
        return false;
    }
    if (!IsPhonebookUsable(true) || !(entry->dwStorage & GetPhonebookMems()))
        return false;
    // True only when every number of the entry reached the card.
    bool result = true;
    SWI_TYPE_Phonebook type = SWI_PHONEBOOK_SIM;
    const bool bTranslated = TranslateMemType(entry->dwStorage, &type);
    for (int i = 0; i < entry->pNumbers->GetSize(); ++i)
    {
        const PHONEBOOK_NUMBER& field = entry->pNumbers->GetAt(i);
        if (entry->bDelete)
        {
            if (entry->nIndex <= 0 || !bTranslated || field.dwTag == 0)
            {
                result = false;
                continue;
            }
            SWI_STRUCT_PhonebookDelete remove = {sizeof(SWI_STRUCT_PhonebookDelete), type, field.dwTag - 1,
                                                 0};
            if (const SWI_RCODE code =
                    m_pSierraGsmApi->m_SwiDeletePhonebookEntry(&remove, kPhonebookTimeoutMs))
            {
                result = false;
                if (CountPhonebookFailure())
                    CDiagnostic::Logf(LOG_CATEGORY,
                                      "GprsModemSierra: SwiDeletePhonebookEntry: ERROR (%08x)\n",
                                      static_cast<unsigned>(code));
            }
            continue;
        }
        if (!bTranslated)
        {
            result = false;
            continue;
        }
        SWI_STRUCT_PhonebookEntry record = {};
        record.dwSize = sizeof(record);
        record.ePhonebookType = type;
        if (field.dwTag != 0)
        {
            record.dwIndex = field.dwTag - 1;
        }
        else
        {
            // A new entry goes after the used ones; without the count there is no safe place for it.
            SWI_STRUCT_PhonebookSize size;
            if (!ReadPhonebookSize(size, false))
            {
                // The size query has logged its failure; the entry is not written at a guessed place.
                CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: WritePhonebookEntry wrote no new entry, "
                                               "SwiGetPhonebookSize gave no place for it");
                entry->bMerged = 1;
                result = false;
                continue;
            }
            record.dwIndex = size.dwSimEntries - size.dwSimFree;
        }
        const WCHAR* text = field.szNumber;
        if (field.dwTypeOfAddress == kInternational)
        {
            record.bInternational = 1;
            if (*text == L'+')
                ++text;
        }
        DWORD digits = 0;
        bool bStorable = true;
        for (; *text && bStorable; ++text)
        {
            // The card stores decimal digits only; any other character would become a wrong digit.
            if (*text < L'0' || *text > L'9' || digits == kMaxStoredDigits)
                bStorable = false;
            else
                record.abDigits[digits++] = static_cast<BYTE>(*text - L'0');
        }
        if (!bStorable)
        {
            RefusePhonebookNumber(*entry,
                                  "the number holds more than 39 digits or a character that is no digit");
            result = false;
            continue;
        }
        record.dwNumberLength = digits;
        ::WideCharToMultiByte(CP_ACP, 0, entry->szName, -1, record.szName, static_cast<int>(kMaxNameChars),
                              nullptr, nullptr);
        record.szName[kMaxNameChars] = '\0';
        record.bPresent = 1;
        const bool bEdit = entry->bModified && field.dwTag > 0;
        const SWI_RCODE code = bEdit ? m_pSierraGsmApi->m_SwiEditPhonebookEntry(&record, kPhonebookTimeoutMs)
                                     : m_pSierraGsmApi->m_SwiAddPhonebookEntry(&record, kPhonebookTimeoutMs);
        if (code != SWI_RCODE_OK)
        {
            // The log names the call that was made: a modified entry without an index is added.
            if (CountPhonebookFailure())
                CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: %s failed: ERROR (%08x)\n",
                                  bEdit ? "SwiEditPhonebookEntry" : "SwiAddPhonebookEntry",
                                  static_cast<unsigned>(code));
            entry->bMerged = 1;
            result = false;
        }
    }
    return result;
}
