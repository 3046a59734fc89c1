#pragma once

// Numeric operator ids (MCC and MNC, "26201") and the home network an IMSI belongs to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wan::codec
{

struct OperatorId
{
    std::string m_strMcc;
    std::string m_strMnc;
};

// The MCC is the first three characters; the MNC the rest, at most three, with a "0" appended on the
// right when it has only one or two ("23415" gives 234 and 150), as operator tables list them.
OperatorId SplitOperatorId(std::string_view id);

// The id as a six-digit number: a five-digit id is multiplied by ten, the same right-hand padding.
std::optional<uint32_t> OperatorIdNumber(std::string_view id);

// The home network number MCC * 1000 + MNC that an IMSI's first six digits give. Where the country uses
// two-digit network codes, the sixth digit belongs to the subscriber and reads as 0. Nothing when the
// IMSI does not start with six digits; characters before the first digit are passed over.
std::optional<uint32_t> HomeNetworkFromImsi(std::string_view imsi);

// The operator id that a six-digit network number (MCC * 1000 + MNC, padded as OperatorIdNumber pads)
// stands for: all six digits where the country uses three-digit network codes, the first five elsewhere.
std::string OperatorIdText(uint32_t network);

} // namespace wan::codec

namespace wan::codec
{

// Three BCD digits, hundreds in bits 8-11, tens in 4-7, units in 0-3, as a number; nothing when a
// nibble is not a decimal digit or a bit above 11 is set.
std::optional<uint32_t> DecodeBcd3(uint32_t value);

// The six-character operator text of an MCC and MNC. The MNC takes three characters in the countries
// that number their networks so (and always when it has three digits); elsewhere two, with a 0 after
// them. Nothing for an MCC above 999 or an MNC above 999.
std::optional<std::string> FormatOperatorText(uint32_t mcc, uint32_t mnc);

} // namespace wan::codec
