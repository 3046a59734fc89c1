#include "codec/sms_address.h"

#include "codec/gsm_alphabet.h"
#include "codec/hex.h"
#include "codec/septets.h"

#include <algorithm>

namespace wan::codec
{

namespace
{
constexpr uint8_t kTypeOfNumberMask = 0x70;
constexpr uint8_t kTypeOfNumberInternational = 0x10;
constexpr uint8_t kTypeOfNumberAlphanumeric = 0x50;
constexpr uint8_t kFillerNibble = 0x0F;
constexpr uint8_t kDecimalDigits = 10;
// Display digits beyond what any network sends are passed over rather than grown without bound.
constexpr size_t kMaxDecodedDigits = 24;
// Semi-octet values after the decimal digits.
constexpr char16_t kSemiOctetSigns[] = {u'*', u'#', u'a', u'b', u'c'};

bool AllDigits(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Digits as swapped semi-octets, an odd last digit completed with the filler.
void AppendSemiOctets(std::vector<uint8_t>& out, std::u16string_view digits)
{
    for (size_t i = 0; i < digits.size(); i += 2)
    {
        uint8_t low = static_cast<uint8_t>(digits[i] - u'0');
        uint8_t high = i + 1 < digits.size() ? static_cast<uint8_t>(digits[i + 1] - u'0') : kFillerNibble;
        out.push_back(static_cast<uint8_t>(high << kNibbleBits | low));
    }
}

std::u16string DigitsFromSemiOctets(std::span<const uint8_t> value, size_t maxDigits)
{
    std::u16string digits;
    for (size_t i = 0; i < maxDigits && i / 2 < value.size(); ++i)
    {
        uint8_t nibble = (i % 2 == 0 ? value[i / 2] : value[i / 2] >> kNibbleBits) & kNibbleMask;
        if (nibble == kFillerNibble)
            break;
        digits.push_back(nibble < kDecimalDigits ? static_cast<char16_t>(u'0' + nibble)
                                                 : kSemiOctetSigns[nibble - kDecimalDigits]);
    }
    return digits;
}

bool IsInternational(uint8_t type)
{
    return (type & kTypeOfNumberMask) == kTypeOfNumberInternational;
}

// Packed GSM text of an alphanumeric address. A sender that counted whole octets in the length leaves
// seven zero bits at the end of the seventh octet; they are padding, not an '@'.
std::u16string AlphanumericFromValue(std::span<const uint8_t> value, size_t semiOctets)
{
    size_t septets = std::min(semiOctets * 4 / kSeptetBits, kMaxAlphanumericSeptets);
    auto unpacked = UnpackSeptets(value, 0, septets);
    if (!unpacked.empty() && unpacked.back() == 0 &&
        unpacked.size() * kSeptetBits == value.size() * kOctetBits)
        unpacked.pop_back();
    return TextFromSeptets(unpacked);
}
} // namespace

Result<std::vector<uint8_t>> EncodeAddress(std::u16string_view number, AddressOptions options)
{
    bool international = !number.empty() && number.front() == u'+';
    std::u16string_view rest = international ? number.substr(1) : number;
    if (rest.empty())
        return CodecError::InvalidAddress;

    std::vector<uint8_t> field;
    if (AllDigits(rest))
    {
        if (rest.size() > kMaxAddressDigits)
            return CodecError::InvalidAddress;
        uint8_t type = options.m_bEmailRelay ? kTypeEmailRelay
                       : international       ? kTypeInternational
                                             : kTypeUnknown;
        field = {static_cast<uint8_t>(rest.size()), type};
        AppendSemiOctets(field, rest);
        return field;
    }
    if (!options.m_bAllowAlphanumeric)
        return CodecError::InvalidAddress;
    auto septets = SeptetsFromText(rest);
    if (septets.size() > kMaxAlphanumericSeptets)
        return CodecError::InvalidAddress;
    // The length counts the semi-octets that hold septets, so that a decoder knows where the text ends.
    size_t semiOctets = (septets.size() * kSeptetBits + kNibbleBits - 1) / kNibbleBits;
    field = {static_cast<uint8_t>(semiOctets), kTypeAlphanumeric};
    auto packed = PackSeptets(septets);
    field.insert(field.end(), packed.begin(), packed.end());
    return field;
}

Result<std::vector<uint8_t>> EncodeServiceCentreAddress(std::u16string_view number)
{
    if (number.empty())
        return std::vector<uint8_t>{0};
    auto field = EncodeAddress(number);
    if (!field)
        return field.error();
    std::vector<uint8_t> bytes = std::move(field).value();
    bytes[0] = static_cast<uint8_t>(bytes.size() - 1); // octets of type and value
    return bytes;
}

Result<std::u16string> DecodeAddress(ByteReader& reader)
{
    auto semiOctets = reader.ReadByte();
    auto type = reader.ReadByte();
    if (!semiOctets || !type)
        return CodecError::Truncated;
    auto value = reader.ReadBytes((*semiOctets + 1u) / 2);
    if (!value)
        return CodecError::Truncated;
    if ((*type & kTypeOfNumberMask) == kTypeOfNumberAlphanumeric)
        return AlphanumericFromValue(*value, *semiOctets);
    std::u16string digits = DigitsFromSemiOctets(*value, std::min<size_t>(*semiOctets, kMaxDecodedDigits));
    return IsInternational(*type) ? u"+" + digits : digits;
}

Result<std::u16string> DecodeServiceCentreAddress(ByteReader& reader)
{
    auto octets = reader.ReadByte();
    if (!octets)
        return CodecError::Truncated;
    if (*octets == 0)
        return std::u16string();
    auto type = reader.ReadByte();
    auto value = reader.ReadBytes(*octets - 1u);
    if (!type || !value)
        return CodecError::Truncated;
    std::u16string digits = DigitsFromSemiOctets(*value, kMaxDecodedDigits);
    return IsInternational(*type) ? u"+" + digits : digits;
}

} // namespace wan::codec
