// CPhonebook: the container in which the connection manager and the devices exchange phonebook
// entries. Entries own their number lists; the limits of each storage are kept as owned copies.
#pragma once

#include <wan/wan_records.h>

enum PHONEBOOK_NUMBER_KIND : DWORD
{
    PHONEBOOK_NUMBER_HOME = 0,
    PHONEBOOK_NUMBER_MOBILE = 1,
    PHONEBOOK_NUMBER_WORK = 2,
    PHONEBOOK_NUMBER_FAX = 3,
    PHONEBOOK_NUMBER_OTHER = 4,
};

// Type-of-address octets of 3GPP TS 24.008.
constexpr DWORD PHONEBOOK_TOA_INTERNATIONAL = 145;
constexpr DWORD PHONEBOOK_TOA_OTHER = 129;

constexpr int PHONEBOOK_NUMBER_CHARS = 42;
constexpr int PHONEBOOK_NAME_CHARS = 206;
constexpr int PHONEBOOK_TEXT_CHARS = 41;

struct PHONEBOOK_NUMBER
{
    DWORD dwTag;  // from the caller's field descriptor, else 0
    DWORD dwKind; // PHONEBOOK_NUMBER_KIND
    WCHAR szNumber[PHONEBOOK_NUMBER_CHARS];
    DWORD dwTypeOfAddress; // 145 when the number begins with '+', else 129
};
WAN_ASSERT_LAYOUT32(sizeof(PHONEBOOK_NUMBER) == 96);

typedef CArray<PHONEBOOK_NUMBER, PHONEBOOK_NUMBER&> CPhonebookNumberArray;

struct PHONEBOOK_ENTRY
{
    DWORD dwStorage;  // one WAN_DEV_MEM_ENUM bit
    int nIndex;       // location in the storage; 0 or less when not yet on the card
    DWORD dwNumCount; // entries of the number list, as far as the writer keeps it
    WCHAR szName[PHONEBOOK_NAME_CHARS];
    CPhonebookNumberArray* pNumbers;
    WCHAR szText2[PHONEBOOK_TEXT_CHARS];
    WCHAR szGroup[PHONEBOOK_TEXT_CHARS];
    BYTE bHidden;
    BYTE bDelete;   // to be deleted from the card at the next write
    BYTE bModified; // to be written to the card at the next write
    BYTE bMerged;   // numbers merged into another entry of the same name; left out of merged views
};
WAN_ASSERT_LAYOUT32(sizeof(PHONEBOOK_ENTRY) == 596);

struct PHONEBOOK_INFO
{
    DWORD dwStorage;
    DWORD dwHighestIndex;
    DWORD dwTextFields; // 1, or 2 with a second text
    DWORD dwTextLength; // characters, at most 40
    DWORD dwText2Length;
    DWORD adwReserved[3];
    DWORD dwNumberLength;
    DWORD dwGroupLength;
    DWORD dwEmailLength;
    BYTE bGroupSupported;
    BYTE bText2Supported;
    BYTE bReserved;
    BYTE bEmailSupported;
    DWORD dwReserved;
};
WAN_ASSERT_LAYOUT32(sizeof(PHONEBOOK_INFO) == 13 * 4);

// Storage mask with which the viewer synchronisation marks entries for deletion: the nine
// phonebook storages SM to FD and bit 0x8000.
constexpr DWORD PHONEBOOK_ALL_STORAGES_MASK = 0x81FF;

class WAN_API CPhonebook
{
public:
    CPhonebook();
    ~CPhonebook();
    CPhonebook(const CPhonebook&) = delete;
    CPhonebook& operator=(const CPhonebook&) = delete;

    int GetCount();
    DWORD GetStorageTypes();
    bool SetStorageTypes(DWORD mask);
    bool SetLimits(DWORD storage, PHONEBOOK_INFO* info);
    bool GetLimits(DWORD storage, PHONEBOOK_INFO* info);
    bool GetEntry(int i, PHONEBOOK_ENTRY* out);
    int AddEntry(PHONEBOOK_ENTRY* entry);
    bool RemoveEntry(int i);
    bool Erase();
    bool MarkAllDelete(DWORD mask);
    bool Append(CPhonebook& other);

private:
    struct LimitSlot
    {
        DWORD dwStorage;
        PHONEBOOK_INFO* pInfo; // owned
    };

    CArray<PHONEBOOK_ENTRY, PHONEBOOK_ENTRY&> m_Entries; // elements copied as plain bytes
    DWORD m_dwStorageTypes;
    CArray<LimitSlot, LimitSlot&> m_Limits; // one owned record per storage bit
};
