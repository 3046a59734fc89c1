// A phonebook entry as a caller hands it to AddEntry: a name and one number, in storage 0 (the device
// chooses).
#pragma once

#include <wan/wan.h>

#include <string>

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
