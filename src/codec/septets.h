#pragma once

// Packing GSM septets into octets and back (3GPP TS 23.038): least significant bit first, the first
// septet starting after fill bits, which align text after a user-data header to a septet boundary.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wan::codec
{

constexpr unsigned kSeptetBits = 7;
constexpr unsigned kOctetBits = 8;
constexpr unsigned kMaxFillBits = kSeptetBits - 1;

// Octets that fill bits and count septets cover.
constexpr size_t PackedOctets(size_t septets, unsigned fillBits = 0)
{
    return (fillBits + septets * kSeptetBits + kOctetBits - 1) / kOctetBits;
}

// Septets that fit in a number of octets after fill bits.
constexpr size_t SeptetsIn(size_t octets, unsigned fillBits = 0)
{
    size_t bits = octets * kOctetBits;
    return bits > fillBits ? (bits - fillBits) / kSeptetBits : 0;
}

// Fill bits that bring text after a header of headerOctets octets onto a septet boundary.
constexpr unsigned FillBitsAfter(size_t headerOctets)
{
    return static_cast<unsigned>((kSeptetBits - (headerOctets * kOctetBits) % kSeptetBits) % kSeptetBits);
}

// Fill bits above kMaxFillBits are taken as kMaxFillBits; each septet keeps its low seven bits.
std::vector<uint8_t> PackSeptets(std::span<const uint8_t> septets, unsigned fillBits = 0);

// At most maxSeptets septets, and never more than the octets hold.
std::vector<uint8_t> UnpackSeptets(std::span<const uint8_t> octets, unsigned fillBits, size_t maxSeptets);

} // namespace wan::codec
