// Lists of strings packed one after the other, each with its terminator, the list ended by an empty
// string (REG_MULTI_SZ, hardware id lists).
#pragma once

#include <wan/wan_export.h>

#include <cstddef>

class CMultiStringHelper
{
public:
    // The first string, or null for a null or empty list.
    static const wchar_t* GetFirstMultiString(const wchar_t* list);
    static const char* GetFirstMultiString(const char* list);
    // The string after current, or null when current is the last one.
    static const wchar_t* GetNextMultiString(const wchar_t* current);
    static const char* GetNextMultiString(const char* current);
    // The list's length in characters with every terminator, the final one included: an empty list
    // counts 1, a null list 0.
    static size_t MultiLen(const wchar_t* list);
    static size_t MultiLen(const char* list);
};
