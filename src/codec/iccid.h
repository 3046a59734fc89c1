#pragma once

// The ICCID as the SIM's EF-ICCID holds it: BCD digits, two per byte with the low nibble first, the
// unused nibble of the last byte an F filler.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wan::codec
{

// From the hexadecimal response data of a READ BINARY ("981032547698" gives "890123456789"). A filler
// nibble, in either case, ends the digits; any other nibble that is not a decimal digit gives nothing.
std::optional<std::string> IccidFromHex(std::string_view hex);

} // namespace wan::codec

namespace wan::codec
{

// From BCD bytes with the high nibble first, as some vendor libraries hand the ICCID out: a 0xF nibble
// ends the digits wherever it stands. Nothing when another nibble is not a decimal digit.
std::optional<std::string> IccidFromBcdHighFirst(const uint8_t* bytes, size_t count);

} // namespace wan::codec
