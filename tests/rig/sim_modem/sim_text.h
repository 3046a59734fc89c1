// Small text helpers of the simulated card's command handlers: quoting, formatting and the card's
// character sets (GSM and IRA taken as Latin-1, UCS2 as four hexadecimal digits per UTF-16 unit).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

namespace rig
{

inline std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

inline std::string ToUcs2Hex(const std::u16string& text)
{
    std::string hex;
    for (char16_t unit : text)
        hex += Format("%04X", unsigned(unit));
    return hex;
}

inline std::optional<std::u16string> FromUcs2Hex(const std::string& hex)
{
    if (hex.size() % 4 != 0 || hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
        return std::nullopt;
    std::u16string text;
    for (size_t i = 0; i < hex.size(); i += 4)
        text.push_back(char16_t(std::stoul(hex.substr(i, 4), nullptr, 16)));
    return text;
}

inline std::u16string Widen(const std::string& text)
{
    std::u16string wide;
    for (unsigned char c : text)
        wide.push_back(c);
    return wide;
}

// Characters beyond Latin-1 become '?', as a card in the GSM set shows them.
inline std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(c < 0x100 ? char(c) : '?');
    return narrow;
}

// A string of a command or an answer in the card's character set.
inline std::u16string FromCardText(const std::string& characterSet, const std::string& text)
{
    if (characterSet == "UCS2")
        return FromUcs2Hex(text).value_or(std::u16string());
    return Widen(text);
}

inline std::string ToCardText(const std::string& characterSet, const std::u16string& text)
{
    return characterSet == "UCS2" ? ToUcs2Hex(text) : Narrow(text);
}

} // namespace rig
