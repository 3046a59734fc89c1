// The codec reads and writes UTF-16 as char16_t; the class library's wide strings hold the same 16-bit
// units as wchar_t. These views cross between the two without copying.
#pragma once

#include <wan/wan_string.h>

#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide strings are UTF-16 on this platform");

// A null text reads as an empty one.
inline std::u16string_view AsUtf16(const wchar_t* text)
{
    return text ? std::u16string_view(reinterpret_cast<const char16_t*>(text)) : std::u16string_view();
}

inline std::u16string_view AsUtf16(const CStringW& text)
{
    return {reinterpret_cast<const char16_t*>(text.GetString()), static_cast<size_t>(text.GetLength())};
}

inline CStringW ToCStringW(std::u16string_view text)
{
    return CStringW(reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()));
}
