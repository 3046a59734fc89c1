#pragma once

// Hexadecimal text as cards speak it: two upper-case digits per octet, high nibble first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wan::codec
{

constexpr unsigned kNibbleBits = 4;
constexpr uint8_t kNibbleMask = 0x0F;

// The value of one hexadecimal digit (either case), or nothing.
std::optional<uint8_t> HexDigitValue(char c);
bool IsHexDigit(char c);
bool IsDecimalDigit(char c);

// "00" .. "FF" for each octet, upper case.
std::string ToHex(std::span<const uint8_t> bytes);
void AppendHex(std::string& out, uint8_t byte);

// Strict: an even number of hexadecimal digits and nothing else, or nothing.
std::optional<std::vector<uint8_t>> FromHex(std::string_view text);

// Lenient, as a listing line holds it: pairs of digits up to the first character that is not one
// (a line end, a blank), at most maxOctets octets. An odd last digit is dropped.
std::vector<uint8_t> FromHexPrefix(std::string_view text, size_t maxOctets);

// A whole text of 1 to 8 hexadecimal digits as a number (location areas, cell ids, file sizes).
std::optional<uint32_t> ParseHexNumber(std::string_view text);
// A whole text of decimal digits that fits in 32 bits.
std::optional<uint32_t> ParseDecimalNumber(std::string_view text);

} // namespace wan::codec
