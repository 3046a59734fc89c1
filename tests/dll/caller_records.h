// What a caller's program hands the library and reads back through its exports, as a user's program
// builds it: a phonebook entry to add, the names a storage holds, and the messages a card holds.
#pragma once

#include <wan/wan.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The caller's phonebook entry with a name and one number. A tag names the stored entry that the
// number rewrites; the storage 0 leaves the choice to the library.
struct CALLER_ENTRY
{
    CALLER_ENTRY(const wchar_t* name, const wchar_t* number, DWORD tag = 0, DWORD storage = 0)
        : name(name),
          number(number), fields{{WAN_PB_FIELD_NAME, DWORD((this->name.size() + 1) * sizeof(wchar_t)),
                                  this->name.c_str(), 0},
                                 {WAN_PB_FIELD_NUMBER, DWORD((this->number.size() + 1) * sizeof(wchar_t)),
                                  this->number.c_str(), tag}}
    {
        header = {4, sizeof(WAN_PB_ENTRY_STRUCT), storage, 0, 2, fields};
    }
    CALLER_ENTRY(const CALLER_ENTRY&) = delete; // the header points into the entry itself
    CALLER_ENTRY& operator=(const CALLER_ENTRY&) = delete;

    std::wstring name;
    std::wstring number;
    WAN_PB_FIELD_STRUCT fields[2];
    WAN_PB_ENTRY_STRUCT header;
};

// The texts of one field type (a name, a number) of a phonebook storage, read as a caller does: sizes
// first, then the entries.
inline std::vector<std::wstring> PhonebookTexts(CWanImplementation* wan, WAN_DEV_MEM_ENUM storage,
                                                DWORD fieldType)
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
            if (entries[i].pFields[f].dwFieldType == fieldType)
                names.push_back(entries[i].pFields[f].pText);
    return names;
}

inline std::vector<std::wstring> PhonebookNames(CWanImplementation* wan, WAN_DEV_MEM_ENUM storage)
{
    return PhonebookTexts(wan, storage, WAN_PB_FIELD_NAME);
}

struct READ_MESSAGE
{
    std::wstring text;
    std::wstring address;
    DWORD number;
};

// Every message the card holds, read as a caller does: sizes first, then the messages.
inline std::vector<READ_MESSAGE> ReadAllSms(CWanImplementation& wan)
{
    DWORD headerBytes = 0;
    DWORD count = 0;
    DWORD textBytes = 0;
    const WAN_RESULT_ENUM sized = wan.ReadSms(&headerBytes, &count, nullptr, &textBytes, nullptr, nullptr);
    if (sized == WAN_RESULT_NO_ENTRIES)
        return {};
    EXPECT_EQ(sized, WAN_RESULT_BUFFER_TOO_SMALL);
    std::vector<BYTE> headers(headerBytes);
    std::vector<BYTE> texts(textBytes);
    auto* header = reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data());
    header->dwVersion = wan.GetSmsInterfaceVersion();
    header->dwSize = sizeof(WAN_SMS_HEADER_STRUCT);
    EXPECT_EQ(wan.ReadSms(&headerBytes, &count, header, &textBytes, texts.data(), nullptr), WAN_RESULT_OK);
    std::vector<READ_MESSAGE> messages;
    for (DWORD i = 0; i < count; ++i)
        messages.push_back({header[i].pText ? header[i].pText : L"",
                            header[i].pAddress ? header[i].pAddress : L"", header[i].dwMessageId});
    return messages;
}
