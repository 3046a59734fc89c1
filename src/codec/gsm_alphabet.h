#pragma once

// The GSM 7-bit default alphabet and its extension table (3GPP TS 23.038), and the choice of coding for
// a text. Septets here are unpacked, one per octet; septets.h packs them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wan::codec
{

// The values are those of the caller's WAN_SMS_CODING_ENUM.
enum class SmsCoding : uint8_t
{
    None = 0,  // not decoded as text
    Gsm7 = 1,  // GSM 7-bit default alphabet
    Data8 = 2, // 8-bit data
    Ucs2 = 4,
};

constexpr uint8_t kGsmEscape = 0x1B;
constexpr uint8_t kGsmQuestionMark = 0x3F; // stands in for a character the alphabet lacks
constexpr size_t kGsmAlphabetSize = 128;
constexpr size_t kLatin1Size = 256;
constexpr uint8_t kNoGsmCode = 0xFF; // in kLatin1ToGsmDefault: the alphabet lacks the character
constexpr size_t kGsmExtensionCount = 10;

// Septet -> character. Entry 0x1B reads '?': decoders see the escape before they look here.
extern const std::array<char16_t, kGsmAlphabetSize> kGsmDefaultToUcs2;
// Septet after an escape -> character. Unassigned entries read '?', 0x1B reads a blank; the page break
// (0x0A) also reads '?', as no text control shows it.
extern const std::array<char16_t, kGsmAlphabetSize> kGsmExtensionToUcs2;

// Latin-1 character -> default-alphabet code; kGsmEscape for a character sent as the escape followed by
// its extension code, kNoGsmCode for a character the alphabet lacks.
extern const std::array<uint8_t, kLatin1Size> kLatin1ToGsmDefault;
// Each character sent after the escape, with its extension code. The page break (form feed) is among
// them: it is sent, although no decoder shows it.
extern const std::array<std::pair<char16_t, uint8_t>, kGsmExtensionCount> kGsmExtensionCodes;

// How one character goes into septets: one code, or the escape followed by an extension code.
struct GsmCode
{
    uint8_t m_septet = 0;
    bool m_bEscaped = false;

    size_t Septets() const { return m_bEscaped ? 2 : 1; }
};

// The character's code, or nothing when the alphabet lacks it.
std::optional<GsmCode> GsmCodeOf(char16_t c);

// 1 when every character has a GSM code (escaped ones included), else 4. Any character at U+0100 or
// above chooses UCS2, the euro sign too although the extension table holds it: a euro is sent in UCS2.
SmsCoding ChooseCoding(std::u16string_view text);

// The septets of a text, escapes included; a character the alphabet lacks becomes '?'.
std::vector<uint8_t> SeptetsFromText(std::u16string_view text);

// The text of unpacked septets. An escape makes the next septet read the extension table; an escape
// at the very end produces nothing.
std::u16string TextFromSeptets(std::span<const uint8_t> septets);

} // namespace wan::codec
