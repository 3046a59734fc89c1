#pragma once

// TP address fields of 3GPP TS 23.040: a length, a type of address and the value, as semi-octet digits
// or as packed GSM text for an alphanumeric sender. The service-centre address in front of a PDU counts
// its length in octets instead.

#include "codec/byte_reader.h"
#include "codec/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wan::codec
{

constexpr uint8_t kTypeInternational = 0x91; // international number, ISDN numbering plan
constexpr uint8_t kTypeUnknown = 0x81;       // national or unknown number, ISDN numbering plan
constexpr uint8_t kTypeAlphanumeric = 0xD0;  // GSM 7-bit text
constexpr uint8_t kTypeEmailRelay = 0xB0;    // network-specific: the operator's e-mail relay
constexpr size_t kMaxAddressDigits = 20;     // ten value octets
constexpr size_t kMaxAlphanumericSeptets = 11;

struct AddressOptions
{
    bool m_bEmailRelay = false;        // the number is the operator's e-mail relay
    bool m_bAllowAlphanumeric = false; // a number that is not all digits goes as text
};

// A leading '+' marks the number international. A number that is not all digits is refused, or goes as
// alphanumeric text when the options allow it.
Result<std::vector<uint8_t>> EncodeAddress(std::u16string_view number, AddressOptions options = {});

// The service-centre part of an outgoing PDU; an empty address is the single octet 0, which leaves the
// choice to the card.
Result<std::vector<uint8_t>> EncodeServiceCentreAddress(std::u16string_view number);

// Reads one address field. International numbers come back with a leading '+'. Semi-octets 0xA to 0xE
// read as '*', '#', 'a', 'b' and 'c', and 0xF ends the digits.
Result<std::u16string> DecodeAddress(ByteReader& reader);

Result<std::u16string> DecodeServiceCentreAddress(ByteReader& reader);

} // namespace wan::codec
