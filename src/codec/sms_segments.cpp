#include "codec/sms_segments.h"

#include "codec/septets.h"

namespace wan::codec
{

namespace
{
constexpr size_t kUcs2UnitOctets = 2;

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// The room one character takes: septets for 7-bit, octets for UCS2. A high surrogate takes the room of
// the pair, so that the pair stays together.
size_t CharacterCost(std::u16string_view text, size_t index, SmsCoding coding, size_t& characters)
{
    characters = 1;
    if (coding == SmsCoding::Gsm7)
    {
        auto code = GsmCodeOf(text[index]);
        return code ? code->Septets() : 1;
    }
    if (IsHighSurrogate(text[index]) && index + 1 < text.size())
        characters = 2;
    return characters * kUcs2UnitOctets;
}

size_t TextCost(std::u16string_view text, SmsCoding coding)
{
    size_t cost = 0;
    for (size_t i = 0, characters = 0; i < text.size(); i += characters)
        cost += CharacterCost(text, i, coding, characters);
    return cost;
}
} // namespace

size_t CharactersThatFit(std::u16string_view text, SmsCoding coding, size_t room)
{
    size_t end = 0;
    for (size_t used = 0, characters = 0; end < text.size(); end += characters)
    {
        size_t cost = CharacterCost(text, end, coding, characters);
        if (used + cost > room)
            break;
        used += cost;
    }
    return end;
}

size_t TextCapacity(SmsCoding coding, size_t headerOctets)
{
    if (headerOctets >= kMaxUserDataOctets)
        return 0;
    if (coding == SmsCoding::Gsm7)
        return SeptetsIn(kMaxUserDataOctets - headerOctets, FillBitsAfter(headerOctets));
    return kMaxUserDataOctets - headerOctets;
}

Result<std::vector<std::u16string_view>> SplitSmsText(std::u16string_view text, SmsCoding coding,
                                                      size_t firstSegmentElements)
{
    if (coding != SmsCoding::Gsm7 && coding != SmsCoding::Ucs2)
        return CodecError::UnsupportedCoding;

    std::vector<std::u16string_view> segments;
    if (TextCost(text, coding) <= TextCapacity(coding, UserDataHeaderOctets(firstSegmentElements)))
    {
        segments.push_back(text);
        return segments;
    }

    size_t start = 0;
    while (start < text.size())
    {
        size_t elements = kConcatElementOctets + (segments.empty() ? firstSegmentElements : 0);
        size_t room = TextCapacity(coding, UserDataHeaderOctets(elements));
        size_t end = start + CharactersThatFit(text.substr(start), coding, room);
        if (end == start)
            return CodecError::TextTooLong; // not even one character fits beside the header
        segments.push_back(text.substr(start, end - start));
        if (segments.size() > kMaxSegments)
            return CodecError::TextTooLong;
        start = end;
    }
    return segments;
}

Result<size_t> CountSmsSegments(std::u16string_view text, SmsCoding coding, size_t firstSegmentElements)
{
    auto segments = SplitSmsText(text, coding, firstSegmentElements);
    if (!segments)
        return segments.error();
    return segments->size();
}

} // namespace wan::codec
