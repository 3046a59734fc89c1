#include "codec/ucs2_hex.h"

#include "codec/hex.h"

#include <type_traits>

namespace wan::codec
{

namespace
{
constexpr size_t kDigitsPerUnit = 4;
constexpr char kQuote = '"';

void AppendUnit(std::string& out, char16_t unit)
{
    AppendHex(out, static_cast<uint8_t>(unit >> 8));
    AppendHex(out, static_cast<uint8_t>(unit & 0xFF));
}

template <class Char> std::string EncodeQuoted(std::basic_string_view<Char> command)
{
    std::string out;
    bool quoted = false;
    for (Char c : command)
    {
        auto unit = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(c));
        if (unit == kQuote)
        {
            quoted = !quoted;
            out.push_back(kQuote);
        }
        else if (quoted)
            AppendUnit(out, unit);
        else
            out.push_back(static_cast<char>(unit));
    }
    return out;
}

std::u16string Latin1(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

std::string Utf16ToUcs2Hex(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * kDigitsPerUnit);
    for (char16_t unit : text)
        AppendUnit(out, unit);
    return out;
}

std::optional<std::u16string> Ucs2HexToUtf16(std::string_view hex)
{
    if (hex.size() % kDigitsPerUnit != 0)
        return std::nullopt;
    std::u16string text;
    text.reserve(hex.size() / kDigitsPerUnit);
    for (size_t i = 0; i < hex.size(); i += kDigitsPerUnit)
    {
        char16_t unit = 0;
        for (size_t j = 0; j < kDigitsPerUnit; ++j)
        {
            auto digit = HexDigitValue(hex[i + j]);
            if (!digit)
                return std::nullopt;
            unit = static_cast<char16_t>(unit << kNibbleBits | *digit);
        }
        text.push_back(unit);
    }
    return text;
}

std::u16string DecodeUcs2QuotedStrings(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t position = 0;
    while (position < text.size())
    {
        size_t open = text.find(kQuote, position);
        out += Latin1(text.substr(position, open == std::string_view::npos ? open : open + 1 - position));
        if (open == std::string_view::npos)
            break;
        size_t close = text.find(kQuote, open + 1);
        std::string_view content =
            text.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
        auto decoded = Ucs2HexToUtf16(content);
        out += decoded ? *decoded : Latin1(content);
        if (close == std::string_view::npos)
            break;
        out.push_back(kQuote);
        position = close + 1;
    }
    return out;
}

std::u16string DecodeUcs2HexRuns(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    char16_t unit = 0;
    size_t digits = 0;
    for (char c : text)
    {
        auto digit = HexDigitValue(c);
        if (!digit)
        {
            unit = 0;
            digits = 0;
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
            continue;
        }
        unit = static_cast<char16_t>(unit << kNibbleBits | *digit);
        if (++digits == kDigitsPerUnit)
        {
            out.push_back(unit);
            unit = 0;
            digits = 0;
        }
    }
    return out;
}

std::string EncodeUcs2QuotedStrings(std::u16string_view command)
{
    return EncodeQuoted(command);
}

std::string EncodeUcs2QuotedStrings(std::string_view command)
{
    return EncodeQuoted(command);
}

} // namespace wan::codec
