// CPhonebook: entries read from or destined for a card's phonebook storages.
#include <wan/wan_phonebook.h>

#include <cwchar>

namespace
{
// A new heap list holding a copy of the source's numbers (none when the source has no list).
CPhonebookNumberArray* CopyNumbers(const CPhonebookNumberArray* source)
{
    auto* copy = new CPhonebookNumberArray;
    if (source)
        copy->Copy(*source);
    return copy;
}
} // namespace

CPhonebook::CPhonebook() : m_dwStorageTypes(0) {}

CPhonebook::~CPhonebook()
{
    Erase();
    for (INT_PTR i = 0; i < m_Limits.GetSize(); ++i)
        delete m_Limits[i].pInfo;
    m_Limits.RemoveAll();
}

int CPhonebook::GetCount()
{
    return static_cast<int>(m_Entries.GetSize());
}

DWORD CPhonebook::GetStorageTypes()
{
    return m_dwStorageTypes;
}

bool CPhonebook::SetStorageTypes(DWORD mask)
{
    m_dwStorageTypes = mask;
    return true;
}

bool CPhonebook::SetLimits(DWORD storage, PHONEBOOK_INFO* info)
{
    if (storage == 0 || !info)
        return false;
    for (INT_PTR i = 0; i < m_Limits.GetSize(); ++i)
    {
        if (m_Limits[i].dwStorage == storage)
        {
            *m_Limits[i].pInfo = *info;
            return true;
        }
    }
    LimitSlot slot{storage, new PHONEBOOK_INFO(*info)};
    m_Limits.Add(slot);
    return true;
}

bool CPhonebook::GetLimits(DWORD storage, PHONEBOOK_INFO* info)
{
    if (!info)
        return false;
    for (INT_PTR i = 0; i < m_Limits.GetSize(); ++i)
    {
        if (m_Limits[i].dwStorage == storage)
        {
            *info = *m_Limits[i].pInfo;
            return true;
        }
    }
    return false;
}

bool CPhonebook::GetEntry(int i, PHONEBOOK_ENTRY* out)
{
    if (i < 0 || i >= GetCount())
        return false;
    if (!out || !out->pNumbers)
        return true;
    CPhonebookNumberArray* callersList = out->pNumbers;
    const PHONEBOOK_ENTRY& entry = m_Entries[i];
    *out = entry;
    out->pNumbers = callersList;
    if (entry.pNumbers)
        callersList->Copy(*entry.pNumbers);
    else
        callersList->RemoveAll();
    return true;
}

int CPhonebook::AddEntry(PHONEBOOK_ENTRY* e)
{
    if (!e)
        return -1;
    PHONEBOOK_ENTRY added = *e;

    // Merge: every live entry of the same name and storage receives the numbers.
    for (int j = GetCount() - 1; j >= 0; --j)
    {
        PHONEBOOK_ENTRY& stored = m_Entries[j];
        if (stored.bMerged || stored.bDelete || stored.dwStorage != added.dwStorage ||
            std::wcscmp(stored.szName, added.szName) != 0)
            continue;
        if (!stored.pNumbers)
            stored.pNumbers = new CPhonebookNumberArray;
        if (added.pNumbers)
            stored.pNumbers->Append(*added.pNumbers);
        stored.dwNumCount = static_cast<DWORD>(stored.pNumbers->GetSize());
        stored.bModified = 1;
        added.bMerged = 1;
    }

    // Replace: the entry at the same location takes all the new values.
    if (added.nIndex > 0)
    {
        for (int j = GetCount() - 1; j >= 0; --j)
        {
            PHONEBOOK_ENTRY& stored = m_Entries[j];
            if (stored.dwStorage != added.dwStorage || stored.nIndex != added.nIndex)
                continue;
            CPhonebookNumberArray* list = stored.pNumbers ? stored.pNumbers : new CPhonebookNumberArray;
            stored = added;
            stored.pNumbers = list;
            if (added.pNumbers)
                list->Copy(*added.pNumbers);
            else
                list->RemoveAll();
            stored.bModified = 1;
            return j;
        }
    }

    // Append, with a list of its own.
    added.pNumbers = CopyNumbers(e->pNumbers);
    return static_cast<int>(m_Entries.Add(added));
}

bool CPhonebook::RemoveEntry(int i)
{
    if (i < 0 || i >= GetCount())
        return true;
    delete m_Entries[i].pNumbers;
    m_Entries.RemoveAt(i);
    return true;
}

bool CPhonebook::Erase()
{
    for (INT_PTR i = 0; i < m_Entries.GetSize(); ++i)
        delete m_Entries[i].pNumbers;
    m_Entries.RemoveAll();
    return true;
}

bool CPhonebook::MarkAllDelete(DWORD mask)
{
    for (INT_PTR i = 0; i < m_Entries.GetSize(); ++i)
    {
        if (m_Entries[i].dwStorage & mask)
            m_Entries[i].bDelete = 1;
    }
    return true;
}

bool CPhonebook::Append(CPhonebook& other)
{
    for (int i = 0; i < other.GetCount(); ++i)
    {
        if (!other.m_Entries[i].bMerged)
            AddEntry(&other.m_Entries[i]);
    }
    return true;
}
