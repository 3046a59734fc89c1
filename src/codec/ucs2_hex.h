#pragma once

// The hexadecimal UCS2 form that a card uses for strings once its character set is "UCS2": four
// upper-case hexadecimal digits per UTF-16 unit ("+1" is "002B0031").

#include <optional>
#include <string>
#include <string_view>

namespace wan::codec
{

std::string Utf16ToUcs2Hex(std::u16string_view text);

// Strict: a multiple of four hexadecimal digits and nothing else, or nothing.
std::optional<std::u16string> Ucs2HexToUtf16(std::string_view hex);

// An answer line as text: what lies outside double quotes is copied (each byte as its Latin-1
// character), and each quoted string whose content is UCS2 hex is decoded. A quoted string that is
// not (a card answering plain text) is copied as it stands rather than half decoded.
std::u16string DecodeUcs2QuotedStrings(std::string_view text);

// A whole text read as UCS2 hex: each run of hexadecimal digits gives one UTF-16 unit for every four
// digits, a group of fewer left at a run's end is dropped, and every other character is copied as its
// Latin-1 character.
std::u16string DecodeUcs2HexRuns(std::string_view text);

// A command for a card in UCS2 mode: the content of each quoted string is written as UCS2 hex, the rest
// is copied. A quote that is never closed runs to the end of the text.
std::string EncodeUcs2QuotedStrings(std::u16string_view command);
std::string EncodeUcs2QuotedStrings(std::string_view command);

} // namespace wan::codec
