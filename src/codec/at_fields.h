#pragma once

// The one reader of AT answers (3GPP TS 27.007 syntax): fields separated by commas, strings in double
// quotes, lists in parentheses. A comma or a parenthesis inside quotes never ends a field, and a quote
// ends a string only where a separator follows it, so a quote inside a USSD text stays text.
//
//   +COPS: (2,"Op, Name","OpN","26201",2),,(0-4),(0-2)
//   +CUSD: 0,"text, with (commas)",15

#include "codec/result.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace wan::codec
{

struct AtField
{
    std::string_view m_text; // a string without its quotes; a list's text inside its parentheses
    bool m_bQuoted = false;
    bool m_bList = false;
    std::vector<AtField> m_items; // the fields of a list

    bool IsEmpty() const { return !m_bQuoted && !m_bList && m_text.empty(); }
    // The whole text as a decimal number, an optional sign first.
    std::optional<int64_t> Number() const;
    // The whole text as a hexadecimal number of up to eight digits (a location area, a cell id).
    std::optional<uint32_t> HexNumber() const;
};

// The fields of one answer, up to the first line end outside quotes (a quoted text may span lines).
// consumed, when given, receives how far the reader got. An unclosed string or list is Malformed.
Result<std::vector<AtField>> ReadAtFields(std::string_view body, size_t* consumed = nullptr);

// The body of the first line that begins with the prefix and a colon ("+CSQ" finds "+CSQ: 20,99"),
// compared without regard to case, blanks after the colon skipped; it runs to the end of the text, so
// that ReadAtFields can follow a string over a line end.
std::optional<std::string_view> FindAtResponse(std::string_view text, std::string_view prefix);

// The lines of an answer that are not empty, without their line ends.
std::vector<std::string_view> SplitAtLines(std::string_view text);

// The bits that the first list of numbers and ranges in text sets, "(0-2,4)" setting bits 0, 1, 2 and 4;
// the scan ends where the list closes. Numbers above maxBit set nothing. Blanks and commas separate; any
// other character sets malformed, and the numbers around it still count: the card does offer them.
uint32_t ScanAtValueList(std::string_view text, unsigned maxBit, bool& malformed);

} // namespace wan::codec
