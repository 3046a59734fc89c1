#include "codec/hex.h"

namespace wan::codec
{

namespace
{
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kMaxHexNumberDigits = 8;
constexpr uint32_t kDecimalBase = 10;
constexpr uint32_t kHexBase = 16;
} // namespace

std::optional<uint8_t> HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

bool IsHexDigit(char c)
{
    return HexDigitValue(c).has_value();
}

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

void AppendHex(std::string& out, uint8_t byte)
{
    out.push_back(kHexDigits[byte >> kNibbleBits]);
    out.push_back(kHexDigits[byte & kNibbleMask]);
}

std::string ToHex(std::span<const uint8_t> bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes)
        AppendHex(out, byte);
    return out;
}

std::optional<std::vector<uint8_t>> FromHex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes = FromHexPrefix(text, text.size() / 2);
    if (bytes.size() * 2 != text.size())
        return std::nullopt;
    return bytes;
}

std::vector<uint8_t> FromHexPrefix(std::string_view text, size_t maxOctets)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size() && bytes.size() < maxOctets; i += 2)
    {
        auto high = HexDigitValue(text[i]);
        auto low = HexDigitValue(text[i + 1]);
        if (!high || !low)
            break;
        bytes.push_back(static_cast<uint8_t>(*high << kNibbleBits | *low));
    }
    return bytes;
}

std::optional<uint32_t> ParseHexNumber(std::string_view text)
{
    if (text.empty() || text.size() > kMaxHexNumberDigits)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : text)
    {
        auto digit = HexDigitValue(c);
        if (!digit)
            return std::nullopt;
        value = value * kHexBase + *digit;
    }
    return value;
}

std::optional<uint32_t> ParseDecimalNumber(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text)
    {
        if (!IsDecimalDigit(c))
            return std::nullopt;
        value = value * kDecimalBase + static_cast<uint32_t>(c - '0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

} // namespace wan::codec
