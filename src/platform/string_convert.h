// Text conversion between 8-bit code pages and UTF-16, for the strings, their formatter and text files.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Code page -1 stands for the system's ANSI code page, as callers that keep a code page in a signed
// setting write it.
inline constexpr UINT WAN_CP_ANSI = static_cast<UINT>(-1);

std::wstring MultiByteToWide(std::string_view text, UINT codePage = WAN_CP_ANSI);

// Characters that the code page cannot show become pDefaultChar, or the code page's own default when
// it is null.
std::string WideToMultiByte(std::wstring_view text, UINT codePage = WAN_CP_ANSI,
                            const char* pDefaultChar = nullptr);

// The same text at the other width: the one place that decides how the two widths meet.
inline std::wstring ToOtherWidth(std::string_view text)
{
    return MultiByteToWide(text);
}
inline std::string ToOtherWidth(std::wstring_view text)
{
    return WideToMultiByte(text);
}
