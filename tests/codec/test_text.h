#pragma once

// Small helpers for writing codec fixtures: UTF-8 literals as UTF-16, and hexadecimal PDUs as bytes.

#include "codec/hex.h"

#include <string>
#include <string_view>
#include <vector>

namespace wan::codec::test
{

// ASCII or Latin-1 text as UTF-16 (each byte one character).
inline std::u16string Wide(std::string_view text)
{
    std::u16string out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

inline std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

inline std::vector<uint8_t> Bytes(std::string_view hex)
{
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits.push_back(c);
    return FromHex(digits).value();
}

} // namespace wan::codec::test
