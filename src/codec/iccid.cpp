#include "codec/iccid.h"

#include "codec/hex.h"

namespace wan::codec
{

std::optional<std::string> IccidFromHex(std::string_view hex)
{
    std::string digits;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        for (char c : {hex[i + 1], hex[i]})
        {
            if (c == 'F' || c == 'f')
                return digits;
            if (!IsDecimalDigit(c))
                return std::nullopt;
            digits.push_back(c);
        }
    return digits;
}

} // namespace wan::codec

namespace wan::codec
{

std::optional<std::string> IccidFromBcdHighFirst(const uint8_t* bytes, size_t count)
{
    constexpr uint8_t kFiller = 0xF;
    std::string digits;
    for (size_t i = 0; i < count; ++i)
    {
        for (uint8_t nibble : {static_cast<uint8_t>(bytes[i] >> 4), static_cast<uint8_t>(bytes[i] & 0xF)})
        {
            if (nibble == kFiller)
                return digits;
            if (nibble > 9)
                return std::nullopt;
            digits += static_cast<char>('0' + nibble);
        }
    }
    return digits;
}

} // namespace wan::codec
