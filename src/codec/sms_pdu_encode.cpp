#include "codec/sms_pdu.h"

#include "codec/hex.h"
#include "codec/septets.h"
#include "codec/sms_segments.h"

namespace wan::codec
{

namespace
{
constexpr uint8_t kFirstOctetSubmit = 0x01;
constexpr uint8_t kMessageReferenceByCard = 0x00;
constexpr uint8_t kProtocolIdPlain = 0x00;
constexpr uint8_t kDcsGsm7 = 0x00;
constexpr uint8_t kDcsUcs2 = 0x08;
constexpr uint8_t kDcsClassIndicator = 0x10;
constexpr unsigned kMessageClasses = 4;

uint8_t DcsFor(SmsCoding coding, uint32_t classMask)
{
    uint8_t dcs = coding == SmsCoding::Ucs2 ? kDcsUcs2 : kDcsGsm7;
    for (unsigned messageClass = 0; messageClass < kMessageClasses; ++messageClass)
        if (classMask & (1u << messageClass))
            return static_cast<uint8_t>(dcs | kDcsClassIndicator | messageClass);
    return dcs;
}

// The reply-address element (identifier, length, address field), or nothing when there is no reply
// address or no address field holds it (more than 11 letters, more than 20 digits, a bare "+"): the
// element is only a wish of the sender, and the message goes without it.
std::vector<uint8_t> ReplyAddressElement(std::u16string_view replyAddress)
{
    std::vector<uint8_t> element;
    if (replyAddress.empty())
        return element;
    auto field = EncodeAddress(replyAddress, {.m_bAllowAlphanumeric = true});
    if (!field)
        return element;
    element = {kElementReplyAddress, static_cast<uint8_t>(field->size())};
    element.insert(element.end(), field->begin(), field->end());
    return element;
}

struct Validity
{
    uint8_t m_nFormat = 0; // first-octet bits
    std::vector<uint8_t> m_octets;
};

Result<Validity> EncodeValidity(const ValidityPeriod& period)
{
    Validity validity;
    if (period.m_bAbsolute)
    {
        auto stamp = EncodeAbsoluteTime(period.m_absolute);
        if (!stamp)
            return stamp.error();
        validity = {kValidityAbsolute, {stamp->m_octets.begin(), stamp->m_octets.end()}};
    }
    else if (period.m_nRelativeSeconds != 0)
    {
        auto octet = EncodeRelativeValidity(period.m_nRelativeSeconds);
        if (!octet)
            return octet.error();
        validity = {kValidityRelative, {*octet}};
    }
    return validity;
}

// TP-UDL and TP-UD of one segment.
void AppendUserData(std::vector<uint8_t>& out, std::u16string_view text, SmsCoding coding,
                    const std::vector<uint8_t>& elements)
{
    std::vector<uint8_t> header;
    if (!elements.empty())
    {
        header.push_back(static_cast<uint8_t>(elements.size()));
        header.insert(header.end(), elements.begin(), elements.end());
    }
    std::vector<uint8_t> body;
    size_t length = 0;
    if (coding == SmsCoding::Gsm7)
    {
        unsigned fill = FillBitsAfter(header.size());
        auto septets = SeptetsFromText(text);
        body = PackSeptets(septets, fill);
        // Header and fill bits count as septets in TP-UDL.
        length = (header.size() * kOctetBits + fill) / kSeptetBits + septets.size();
    }
    else
    {
        for (char16_t unit : text)
        {
            body.push_back(static_cast<uint8_t>(unit >> 8));
            body.push_back(static_cast<uint8_t>(unit & 0xFF));
        }
        length = header.size() + body.size();
    }
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), body.begin(), body.end());
}

SmsCoding CodingOf(const SubmitRequest& request)
{
    return request.m_coding == SmsCoding::None ? ChooseCoding(request.m_text) : request.m_coding;
}
} // namespace

std::string SubmitPdu::Hex() const
{
    return ToHex(m_bytes);
}

bool CarriesReplyAddress(std::u16string_view replyAddress)
{
    return !ReplyAddressElement(replyAddress).empty();
}

Result<size_t> CountSubmitSegments(const SubmitRequest& request)
{
    return CountSmsSegments(request.m_text, CodingOf(request),
                            ReplyAddressElement(request.m_replyAddress).size());
}

Result<SubmitTail> BuildSubmitTail(const SubmitTailRequest& request)
{
    if (request.m_coding != SmsCoding::Gsm7 && request.m_coding != SmsCoding::Ucs2)
        return CodecError::UnsupportedCoding;
    if (request.m_nSegments == 0 || request.m_nSegments > kMaxSegments || request.m_nSegment == 0 ||
        request.m_nSegment > request.m_nSegments)
        return CodecError::InvalidArgument;
    auto validity = EncodeValidity(request.m_validity);
    if (!validity)
        return validity.error();

    std::vector<uint8_t> elements;
    if (request.m_nSegments > 1)
        elements = {kElementConcat8, kConcat8DataOctets, request.m_nReference,
                    static_cast<uint8_t>(request.m_nSegments), static_cast<uint8_t>(request.m_nSegment)};
    if (request.m_nSegment == 1)
    {
        const std::vector<uint8_t> reply = ReplyAddressElement(request.m_replyAddress);
        elements.insert(elements.end(), reply.begin(), reply.end());
    }
    const size_t room = TextCapacity(request.m_coding, UserDataHeaderOctets(elements.size()));
    const size_t taken = CharactersThatFit(request.m_text, request.m_coding, room);
    if (taken == 0 && !request.m_text.empty())
        return CodecError::TextTooLong;

    SubmitTail tail;
    tail.m_nCharacters = taken;
    tail.m_nValidityFormat = validity->m_nFormat;
    tail.m_bUserDataHeader = !elements.empty();
    tail.m_bytes.push_back(DcsFor(request.m_coding, request.m_nClassMask));
    tail.m_bytes.insert(tail.m_bytes.end(), validity->m_octets.begin(), validity->m_octets.end());
    AppendUserData(tail.m_bytes, request.m_text.substr(0, taken), request.m_coding, elements);
    return tail;
}

Result<std::vector<SubmitPdu>> BuildSubmitPdus(const SubmitRequest& request)
{
    SmsCoding coding = CodingOf(request);
    auto segments = SplitSmsText(request.m_text, coding, ReplyAddressElement(request.m_replyAddress).size());
    if (!segments)
        return segments.error();
    auto serviceCentre = EncodeServiceCentreAddress(request.m_serviceCentre);
    if (!serviceCentre)
        return serviceCentre.error();
    auto destination = EncodeAddress(request.m_destination, request.m_destinationOptions);
    if (!destination)
        return destination.error();

    std::vector<SubmitPdu> pdus;
    for (size_t index = 0; index < segments->size(); ++index)
    {
        SubmitTailRequest part{(*segments)[index],
                               coding,
                               index + 1,
                               segments->size(),
                               request.m_nReference,
                               request.m_nClassMask,
                               request.m_validity,
                               request.m_replyAddress};
        auto tail = BuildSubmitTail(part);
        if (!tail)
            return tail.error();
        // The split and the tail measure room alike, so each segment goes whole.
        if (tail->m_nCharacters != (*segments)[index].size())
            return CodecError::TextTooLong;
        uint8_t firstOctet = kFirstOctetSubmit | tail->m_nValidityFormat |
                             (tail->m_bUserDataHeader || segments->size() > 1 ? kUserDataHeaderIndicator : 0);

        SubmitPdu pdu;
        pdu.m_bytes = *serviceCentre;
        pdu.m_bytes.push_back(firstOctet);
        pdu.m_bytes.push_back(kMessageReferenceByCard);
        pdu.m_bytes.insert(pdu.m_bytes.end(), destination->begin(), destination->end());
        pdu.m_bytes.push_back(kProtocolIdPlain);
        pdu.m_bytes.insert(pdu.m_bytes.end(), tail->m_bytes.begin(), tail->m_bytes.end());
        pdu.m_nTpduOctets = pdu.m_bytes.size() - serviceCentre->size();
        pdus.push_back(std::move(pdu));
    }
    return pdus;
}

} // namespace wan::codec
