// A card's phonebook as a caller meets it: the entry it hands to AddEntry (a name and one number, in
// storage 0, which leaves the choice to the device), and the names it reads back.
#pragma once

#include <wan/wan.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct CALLER_ENTRY
{
    CALLER_ENTRY(const wchar_t* name, const wchar_t* number)
        : name(name),
          number(number), fields{{WAN_PB_FIELD_NAME, DWORD((this->name.size() + 1) * sizeof(wchar_t)),
                                  this->name.c_str(), 0},
                                 {WAN_PB_FIELD_NUMBER, DWORD((this->number.size() + 1) * sizeof(wchar_t)),
                                  this->number.c_str(), 0}}
    {
        header = {4, sizeof(WAN_PB_ENTRY_STRUCT), 0, 0, 2, fields};
    }
    std::wstring name;
    std::wstring number;
    WAN_PB_FIELD_STRUCT fields[2];
    WAN_PB_ENTRY_STRUCT header;
};

// The names of a phonebook storage, read as a caller does: sizes first, then the entries.
inline std::vector<std::wstring> PhonebookNames(CWanImplementation* wan, WAN_DEV_MEM_ENUM storage)
{
    DWORD bytes = 0;
    DWORD count = 0;
    const WAN_RESULT_ENUM sized = wan->ReadPhonebook(storage, &bytes, &count, nullptr);
    // An empty storage needs no buffer.
    if (sized != WAN_RESULT_BUFFER_TOO_SMALL)
    {
        EXPECT_EQ(count, 0u) << sized;
        return {};
    }
    std::vector<BYTE> buffer(bytes);
    auto* entries = reinterpret_cast<WAN_PB_ENTRY_STRUCT*>(buffer.data());
    // The first header names the storage to copy.
    entries[0] = {4, sizeof(WAN_PB_ENTRY_STRUCT), DWORD(storage), 0, 0, nullptr};
    EXPECT_EQ(wan->ReadPhonebook(storage, &bytes, &count, entries), WAN_RESULT_OK);
    std::vector<std::wstring> names;
    for (DWORD i = 0; i < count; ++i)
        for (DWORD f = 0; f < entries[i].dwFieldCount; ++f)
            if (entries[i].pFields[f].dwFieldType == WAN_PB_FIELD_NAME)
                names.push_back(entries[i].pFields[f].pText);
    return names;
}
