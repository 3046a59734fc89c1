#include "codec/gsm_alphabet.h"

#include <utility>

namespace wan::codec
{

namespace
{
constexpr char16_t kEuroSign = u'\u20AC';
constexpr char16_t kFormFeed = u'\f';
constexpr char16_t kFirstNonLatin1 = 0x0100;
} // namespace

// Character <-> extension code, in one table that serves both directions.
// clang-format off
constexpr std::array<std::pair<char16_t, uint8_t>, kGsmExtensionCount> kGsmExtensionCodes = {{
    {u'|', 0x40}, {u'^', 0x14}, {u'{', 0x28},  {u'}', 0x29},      {u'[', 0x3C},
    {u'~', 0x3D}, {u']', 0x3E}, {u'\\', 0x2F}, {kEuroSign, 0x65}, {kFormFeed, 0x0A},
}};
// clang-format on

namespace
{
// clang-format off
constexpr std::array<char16_t, kGsmAlphabetSize> kDefaultTable = {
    u'@',     u'\u00A3', u'$',     u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC', // 0x00
    u'\u00F2', u'\u00C7', u'\n',    u'\u00D8', u'\u00F8', u'\r',    u'\u00C5', u'\u00E5', // 0x08
    u'\u0394', u'_',     u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8', // 0x10
    u'\u03A3', u'\u0398', u'\u039E', u'?',     u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9', // 0x18
    u' ',     u'!',     u'"',     u'#',     u'\u00A4', u'%',     u'&',     u'\'',     // 0x20
    u'(',     u')',     u'*',     u'+',     u',',     u'-',     u'.',     u'/',      // 0x28
    u'0',     u'1',     u'2',     u'3',     u'4',     u'5',     u'6',     u'7',      // 0x30
    u'8',     u'9',     u':',     u';',     u'<',     u'=',     u'>',     u'?',      // 0x38
    u'\u00A1', u'A',     u'B',     u'C',     u'D',     u'E',     u'F',     u'G',      // 0x40
    u'H',     u'I',     u'J',     u'K',     u'L',     u'M',     u'N',     u'O',      // 0x48
    u'P',     u'Q',     u'R',     u'S',     u'T',     u'U',     u'V',     u'W',      // 0x50
    u'X',     u'Y',     u'Z',     u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7', // 0x58
    u'\u00BF', u'a',     u'b',     u'c',     u'd',     u'e',     u'f',     u'g',      // 0x60
    u'h',     u'i',     u'j',     u'k',     u'l',     u'm',     u'n',     u'o',      // 0x68
    u'p',     u'q',     u'r',     u's',     u't',     u'u',     u'v',     u'w',      // 0x70
    u'x',     u'y',     u'z',     u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0', // 0x78
};
// clang-format on

constexpr std::array<uint8_t, kLatin1Size> MakeLatin1ToGsm()
{
    std::array<uint8_t, kLatin1Size> table{};
    for (auto& entry : table)
        entry = kNoGsmCode;
    for (size_t septet = 0; septet < kGsmAlphabetSize; ++septet)
    {
        char16_t c = kDefaultTable[septet];
        if (septet != kGsmEscape && c < kLatin1Size)
            table[c] = static_cast<uint8_t>(septet);
    }
    for (auto [c, code] : kGsmExtensionCodes)
        if (c < kLatin1Size)
            table[c] = kGsmEscape;
    return table;
}

constexpr std::array<char16_t, kGsmAlphabetSize> MakeExtensionToUcs2()
{
    std::array<char16_t, kGsmAlphabetSize> table{};
    for (auto& entry : table)
        entry = u'?';
    for (auto [c, code] : kGsmExtensionCodes)
        if (c != kFormFeed)
            table[code] = c;
    table[kGsmEscape] = u' ';
    return table;
}

} // namespace

constexpr std::array<uint8_t, kLatin1Size> kLatin1ToGsmDefault = MakeLatin1ToGsm();

const std::array<char16_t, kGsmAlphabetSize> kGsmDefaultToUcs2 = kDefaultTable;
const std::array<char16_t, kGsmAlphabetSize> kGsmExtensionToUcs2 = MakeExtensionToUcs2();

std::optional<GsmCode> GsmCodeOf(char16_t c)
{
    if (c < kLatin1Size)
    {
        if (kLatin1ToGsmDefault[c] != kGsmEscape && kLatin1ToGsmDefault[c] != kNoGsmCode)
            return GsmCode{kLatin1ToGsmDefault[c], false};
    }
    else
    {
        // The Greek capitals of the default alphabet.
        for (size_t septet = 0; septet < kGsmAlphabetSize; ++septet)
            if (kDefaultTable[septet] == c)
                return GsmCode{static_cast<uint8_t>(septet), false};
    }
    for (auto [extended, code] : kGsmExtensionCodes)
        if (extended == c)
            return GsmCode{code, true};
    return std::nullopt;
}

SmsCoding ChooseCoding(std::u16string_view text)
{
    for (char16_t c : text)
        if (c >= kFirstNonLatin1 || kLatin1ToGsmDefault[c] == kNoGsmCode)
            return SmsCoding::Ucs2;
    return SmsCoding::Gsm7;
}

std::vector<uint8_t> SeptetsFromText(std::u16string_view text)
{
    std::vector<uint8_t> septets;
    septets.reserve(text.size());
    for (char16_t c : text)
    {
        auto code = GsmCodeOf(c);
        if (!code)
            septets.push_back(kGsmQuestionMark);
        else
        {
            if (code->m_bEscaped)
                septets.push_back(kGsmEscape);
            septets.push_back(code->m_septet);
        }
    }
    return septets;
}

std::u16string TextFromSeptets(std::span<const uint8_t> septets)
{
    std::u16string text;
    text.reserve(septets.size());
    bool escaped = false;
    for (uint8_t septet : septets)
    {
        septet &= kGsmAlphabetSize - 1;
        if (escaped)
        {
            text.push_back(kGsmExtensionToUcs2[septet]);
            escaped = false;
        }
        else if (septet == kGsmEscape)
            escaped = true;
        else
            text.push_back(kGsmDefaultToUcs2[septet]);
    }
    return text;
}

} // namespace wan::codec
