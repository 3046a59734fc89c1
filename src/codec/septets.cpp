#include "codec/septets.h"

#include <algorithm>

namespace wan::codec
{

namespace
{
constexpr uint8_t kSeptetMask = 0x7F;
}

std::vector<uint8_t> PackSeptets(std::span<const uint8_t> septets, unsigned fillBits)
{
    fillBits = std::min(fillBits, kMaxFillBits);
    std::vector<uint8_t> octets(PackedOctets(septets.size(), fillBits), 0);
    size_t bit = fillBits;
    for (uint8_t septet : septets)
    {
        unsigned value = septet & kSeptetMask;
        size_t index = bit / kOctetBits;
        unsigned shift = bit % kOctetBits;
        octets[index] |= static_cast<uint8_t>(value << shift);
        if (shift > kOctetBits - kSeptetBits)
            octets[index + 1] |= static_cast<uint8_t>(value >> (kOctetBits - shift));
        bit += kSeptetBits;
    }
    return octets;
}

std::vector<uint8_t> UnpackSeptets(std::span<const uint8_t> octets, unsigned fillBits, size_t maxSeptets)
{
    fillBits = std::min(fillBits, kMaxFillBits);
    size_t count = std::min(maxSeptets, SeptetsIn(octets.size(), fillBits));
    std::vector<uint8_t> septets;
    septets.reserve(count);
    size_t bit = fillBits;
    for (size_t i = 0; i < count; ++i, bit += kSeptetBits)
    {
        size_t index = bit / kOctetBits;
        unsigned shift = bit % kOctetBits;
        unsigned value = octets[index] >> shift;
        if (shift > kOctetBits - kSeptetBits)
            value |= static_cast<unsigned>(octets[index + 1]) << (kOctetBits - shift);
        septets.push_back(static_cast<uint8_t>(value & kSeptetMask));
    }
    return septets;
}

} // namespace wan::codec
