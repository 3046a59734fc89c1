#include "codec/sms_pdu.h"

#include "codec/byte_reader.h"
#include "codec/hex.h"
#include "codec/septets.h"
#include "codec/sms_segments.h"

#include <algorithm>
#include <vector>

namespace wan::codec
{

namespace
{
constexpr uint8_t kClassIndicatorBit = 0x10;
constexpr uint8_t kClassMask = 0x03;
constexpr uint8_t kDcsGeneralMask = 0xEC; // general group, uncompressed: bits 7-5 and the alphabet
constexpr uint8_t kDcsGroupFMask = 0xF4;  // group 0xF: the group and its alphabet bit
constexpr uint8_t kDcsGeneralGsm7 = 0x00;
constexpr uint8_t kDcsGeneralData8 = 0x04;
constexpr uint8_t kDcsGeneralUcs2 = 0x08;
constexpr uint8_t kDcsGroupFGsm7 = 0xF0;
constexpr uint8_t kDcsGroupFData8 = 0xF4;

constexpr size_t kMaxTextSeptets = 160;
// The last octet of a TPDU that a part's digest may cover: a listing's PDU buffer holds 512.
constexpr size_t kLastDigestOctet = 511;

// Status-report parameter indicator bits.
constexpr uint8_t kParameterProtocolId = 0x01;
constexpr uint8_t kParameterDcs = 0x02;
constexpr uint8_t kParameterUserData = 0x04;

constexpr size_t kUcs2UnitOctets = 2;

std::optional<ConcatInfo> ConcatFromElement(uint8_t identifier, std::span<const uint8_t> data)
{
    ConcatInfo info;
    if (identifier == kElementConcat8 && data.size() == kConcat8DataOctets)
        info = {data[0], data[1], data[2], false};
    else if (identifier == kElementConcat16 && data.size() == kConcat16DataOctets)
        info = {static_cast<uint16_t>(data[0] << 8 | data[1]), data[2], data[3], true};
    else
        return std::nullopt;
    // A receiver ignores an element whose part number is 0 or beyond the count.
    if (info.m_nNumber == 0 || info.m_nNumber > info.m_nCount)
        return std::nullopt;
    return info;
}

Result<Done> ReadHeaderElements(std::span<const uint8_t> header, SmsUserData& data)
{
    ByteReader reader(header);
    while (!reader.AtEnd())
    {
        auto identifier = reader.ReadByte();
        auto length = reader.ReadByte();
        if (!identifier || !length)
            return CodecError::Malformed;
        auto element = reader.ReadBytes(*length);
        if (!element)
            return CodecError::Malformed;
        if (*identifier == kElementReplyAddress)
        {
            ByteReader address(*element);
            auto reply = DecodeAddress(address);
            data.m_bReplyAddressInvalid = !reply;
            data.m_strReplyAddress = reply ? std::move(reply).value() : std::u16string();
        }
        else if (auto concat = ConcatFromElement(*identifier, *element))
            data.m_concat = concat;
    }
    return Done{};
}

std::u16string TextFromOctets(std::span<const uint8_t> octets, SmsCoding coding)
{
    std::u16string text;
    switch (coding)
    {
    case SmsCoding::Ucs2:
        for (size_t i = 0; i + 1 < octets.size(); i += kUcs2UnitOctets)
            text.push_back(static_cast<char16_t>(octets[i] << 8 | octets[i + 1]));
        break;
    case SmsCoding::Data8:
        for (uint8_t octet : octets)
            text.push_back(octet);
        break;
    default:
        // Not text: each octet shows as its low and then its high nibble.
        for (uint8_t octet : octets)
        {
            text.push_back(static_cast<char16_t>(u'0' + (octet & kNibbleMask)));
            text.push_back(static_cast<char16_t>(u'0' + (octet >> kNibbleBits)));
        }
        break;
    }
    return text;
}

// The digest by which a part is known when it is listed again. It covers TP-UDL octets from the first
// octet of TP-UD, header included; for 7-bit text TP-UDL counts septets, so the range runs on past the
// packed text over whatever follows in the PDU and then over zeros, as a listing's zero-filled buffer
// reads there. Two parts whose packed octets agree but whose lengths differ ("abcdefg" and
// "abcdefg@") are thus told apart. The range ends by the TPDU's octet kLastDigestOctet.
Md5Digest UserDataDigest(const ByteReader& reader, size_t userDataLength)
{
    const size_t end = std::min(reader.Position() + userDataLength, kLastDigestOctet + 1);
    if (end <= reader.Position())
        return {};
    std::vector<uint8_t> range(end - reader.Position(), 0);
    const std::span<const uint8_t> present = reader.Rest();
    std::copy_n(present.begin(), std::min(range.size(), present.size()), range.begin());
    return Md5::Of(range);
}

// TP-UDL and TP-UD. The user-data length is bounded by what a single PDU can carry and by what is there.
Result<SmsUserData> ReadUserData(ByteReader& reader, uint8_t dcs, bool hasHeader)
{
    SmsUserData data;
    data.m_nDcs = dcs;
    data.m_coding = CodingFromDcs(dcs);
    data.m_nClassMask = ClassMaskFromDcs(dcs);

    auto length = reader.ReadByte();
    if (!length)
        return CodecError::Truncated;
    bool septets = data.m_coding == SmsCoding::Gsm7;
    if (*length > (septets ? kMaxTextSeptets : kMaxUserDataOctets))
        return CodecError::Malformed;
    data.m_digest = UserDataDigest(reader, *length);
    auto userData = reader.ReadBytes(septets ? PackedOctets(*length) : *length);
    if (!userData)
        return CodecError::Truncated;

    size_t headerOctets = 0;
    if (hasHeader)
    {
        if (userData->empty() || userData->front() + kUserDataHeaderLengthOctets > userData->size())
            return CodecError::Malformed;
        headerOctets = userData->front() + kUserDataHeaderLengthOctets;
        auto header = ReadHeaderElements(userData->subspan(1, headerOctets - 1), data);
        if (!header)
            return header.error();
    }

    std::span<const uint8_t> rest = userData->subspan(headerOctets);
    if (septets)
    {
        unsigned fill = FillBitsAfter(headerOctets);
        size_t headerSeptets = (headerOctets * kOctetBits + fill) / kSeptetBits;
        if (headerSeptets > *length)
            return CodecError::Malformed;
        data.m_strText = TextFromSeptets(UnpackSeptets(rest, fill, *length - headerSeptets));
    }
    else
        data.m_strText = TextFromOctets(rest, data.m_coding);
    return data;
}

Result<SmsTimeStamp> ReadTimeStamp(ByteReader& reader)
{
    auto octets = reader.ReadBytes(kTimeStampOctets);
    if (!octets)
        return CodecError::Truncated;
    return TimeStampFromOctets(octets->first<kTimeStampOctets>());
}

Result<uint8_t> ReadOctet(ByteReader& reader)
{
    auto byte = reader.ReadByte();
    if (!byte)
        return CodecError::Truncated;
    return *byte;
}

size_t ValidityOctets(uint8_t firstOctet)
{
    switch (firstOctet & kValidityFormatMask)
    {
    case kValidityRelative:
        return 1;
    case kValidityEnhanced:
    case kValidityAbsolute:
        return kTimeStampOctets;
    default:
        return 0;
    }
}

// Reads a field into out, or leaves the function with the field's error.
#define WAN_READ(out, expression)                                                                            \
    do                                                                                                       \
    {                                                                                                        \
        auto result_ = (expression);                                                                         \
        if (!result_)                                                                                        \
            return result_.error();                                                                          \
        out = std::move(result_).value();                                                                    \
    } while (false)

Result<uint8_t> ReadFirstOctet(ByteReader& reader, SmsMessageType expected)
{
    auto first = reader.ReadByte();
    if (!first)
        return CodecError::Truncated;
    if (MessageTypeOf(*first) != expected)
        return CodecError::WrongMessageType;
    return *first;
}
} // namespace

SmsMessageType MessageTypeOf(uint8_t firstOctet)
{
    return static_cast<SmsMessageType>(firstOctet & kMessageTypeMask);
}

SmsCoding CodingFromDcs(uint8_t dcs)
{
    if ((dcs & kDcsGeneralMask) == kDcsGeneralData8 || (dcs & kDcsGroupFMask) == kDcsGroupFData8)
        return SmsCoding::Data8;
    if ((dcs & kDcsGeneralMask) == kDcsGeneralGsm7 || (dcs & kDcsGroupFMask) == kDcsGroupFGsm7)
        return SmsCoding::Gsm7;
    if ((dcs & kDcsGeneralMask) == kDcsGeneralUcs2)
        return SmsCoding::Ucs2;
    return SmsCoding::None;
}

uint32_t ClassMaskFromDcs(uint8_t dcs)
{
    return dcs & kClassIndicatorBit ? 1u << (dcs & kClassMask) : 0;
}

Result<ListedPdu> SplitServiceCentre(std::span<const uint8_t> pdu)
{
    ByteReader reader(pdu);
    ListedPdu listed;
    WAN_READ(listed.m_strServiceCentre, DecodeServiceCentreAddress(reader));
    listed.m_tpdu = reader.Rest();
    return listed;
}

Result<SmsDeliver> DecodeDeliver(std::span<const uint8_t> tpdu)
{
    ByteReader reader(tpdu);
    SmsDeliver pdu;
    WAN_READ(pdu.m_nFirstOctet, ReadFirstOctet(reader, SmsMessageType::Deliver));
    WAN_READ(pdu.m_strOrigin, DecodeAddress(reader));
    WAN_READ(pdu.m_nProtocolId, ReadOctet(reader));
    uint8_t dcs = 0;
    WAN_READ(dcs, ReadOctet(reader));
    WAN_READ(pdu.m_serviceCentreTime, ReadTimeStamp(reader));
    WAN_READ(pdu.m_userData, ReadUserData(reader, dcs, pdu.m_nFirstOctet & kUserDataHeaderIndicator));
    return pdu;
}

Result<SmsSubmit> DecodeSubmit(std::span<const uint8_t> tpdu)
{
    ByteReader reader(tpdu);
    SmsSubmit pdu;
    WAN_READ(pdu.m_nFirstOctet, ReadFirstOctet(reader, SmsMessageType::Submit));
    WAN_READ(pdu.m_nReference, ReadOctet(reader));
    WAN_READ(pdu.m_strDestination, DecodeAddress(reader));
    WAN_READ(pdu.m_nProtocolId, ReadOctet(reader));
    uint8_t dcs = 0;
    WAN_READ(dcs, ReadOctet(reader));
    auto validity = reader.ReadBytes(ValidityOctets(pdu.m_nFirstOctet));
    if (!validity)
        return CodecError::Truncated;
    pdu.m_validity.assign(validity->begin(), validity->end());
    WAN_READ(pdu.m_userData, ReadUserData(reader, dcs, pdu.m_nFirstOctet & kUserDataHeaderIndicator));
    return pdu;
}

Result<SmsStatusReport> DecodeStatusReport(std::span<const uint8_t> tpdu)
{
    ByteReader reader(tpdu);
    SmsStatusReport pdu;
    WAN_READ(pdu.m_nFirstOctet, ReadFirstOctet(reader, SmsMessageType::StatusReport));
    WAN_READ(pdu.m_nReference, ReadOctet(reader));
    WAN_READ(pdu.m_strRecipient, DecodeAddress(reader));
    WAN_READ(pdu.m_serviceCentreTime, ReadTimeStamp(reader));
    WAN_READ(pdu.m_dischargeTime, ReadTimeStamp(reader));
    WAN_READ(pdu.m_nStatus, ReadOctet(reader));
    // The parameter indicator and what it announces are optional and may be cut off by the network.
    auto parameters = reader.ReadByte();
    if (!parameters)
        return pdu;
    if (*parameters & kParameterProtocolId && !reader.Skip(1))
        return CodecError::Truncated;
    uint8_t dcs = 0;
    if (*parameters & kParameterDcs)
        WAN_READ(dcs, ReadOctet(reader));
    if (*parameters & kParameterUserData)
        WAN_READ(pdu.m_userData, ReadUserData(reader, dcs, pdu.m_nFirstOctet & kUserDataHeaderIndicator));
    return pdu;
}

#undef WAN_READ

} // namespace wan::codec
