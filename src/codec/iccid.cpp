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
