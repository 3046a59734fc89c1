#pragma once

// How a text is cut into the segments of a concatenated SMS. Counting and sending use this one split,
// so the count always matches what is sent: a segment holds what fits beside its user-data header, an
// escaped character (two septets) or a surrogate pair (two UTF-16 units) is never cut in two, and a
// text that needs more segments than the concatenation element can number is refused.

#include "codec/gsm_alphabet.h"
#include "codec/result.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wan::codec
{

constexpr size_t kMaxUserDataOctets = 140;
constexpr size_t kMaxSegments = 255;
// The 8-bit concatenation element: identifier, length, reference, count, number.
constexpr size_t kConcatElementOctets = 5;
constexpr size_t kUserDataHeaderLengthOctets = 1;

// Octets of user-data header that precede the text, UDHL included; 0 for no header.
constexpr size_t UserDataHeaderOctets(size_t elementOctets)
{
    return elementOctets == 0 ? 0 : kUserDataHeaderLengthOctets + elementOctets;
}

// Septets (7-bit) or octets (UCS2) of text that fit beside a header of headerOctets octets.
size_t TextCapacity(SmsCoding coding, size_t headerOctets);

// How many UTF-16 units from the start of text fit in room septets (7-bit) or octets (UCS2). An
// escaped character or a surrogate pair fits whole or not at all.
size_t CharactersThatFit(std::u16string_view text, SmsCoding coding, size_t room);

// The segments' texts in order. firstSegmentElements is the size of information elements other than
// concatenation that travel in the first segment only (a reply address). Only 7-bit and UCS2 text is
// cut; another coding is UnsupportedCoding, and more than 255 segments is TextTooLong.
Result<std::vector<std::u16string_view>> SplitSmsText(std::u16string_view text, SmsCoding coding,
                                                      size_t firstSegmentElements = 0);

Result<size_t> CountSmsSegments(std::u16string_view text, SmsCoding coding, size_t firstSegmentElements = 0);

} // namespace wan::codec
