/*
 * Checks the building of SMS-SUBMIT PDUs, both as exact hex and by decoding the result again. A
 * request goes through Build, which yields one PDU per segment, and Reread takes such a PDU apart
 * into its service-centre part and TPDU to compare text, destination and header elements. The
 * segment count computed beforehand must agree with the number of PDUs built. The last tests cover
 * the tail of a single segment, from the data coding scheme onwards, which is built without a
 * destination.
 */
#include "codec/hex.h"
#include "codec/sms_pdu.h"
#include "test_text.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{
using test::Bytes;

// On failure the error code is reported and an empty vector returned, so the caller's size check
// stops the test before it indexes a PDU.
std::vector<SubmitPdu> Build(const SubmitRequest& request)
{
    auto pdus = BuildSubmitPdus(request);
    EXPECT_TRUE(pdus) << int(pdus ? CodecError::Malformed : pdus.error());
    return pdus ? std::move(pdus).value() : std::vector<SubmitPdu>();
}

// Decodes a built PDU back, past its service-centre part.
SmsSubmit Reread(const SubmitPdu& pdu)
{
    auto listed = SplitServiceCentre(pdu.m_bytes);
    EXPECT_TRUE(listed);
    // The octet count of a PDU leaves out the service-centre part, so it must equal what remains
    // after the split.
    EXPECT_EQ(listed->m_tpdu.size(), pdu.m_nTpduOctets);
    auto submit = DecodeSubmit(listed->m_tpdu);
    EXPECT_TRUE(submit);
    return submit ? std::move(submit).value() : SmsSubmit();
}

TEST(SmsPduEncode, ASingleSevenBitSegment)
{
    auto pdus = Build({.m_text = u"hello", .m_destination = u"+4917"});
    ASSERT_EQ(pdus.size(), 1u);
    // No centre, SMS-SUBMIT, reference by the card, +4917, PID 0, DCS 0, no validity, 5 septets.
    EXPECT_EQ(pdus[0].Hex(), "00010004919471000005E8329BFD06");
    // The hex has 15 octets; the leading 00 for the absent centre is not counted.
    EXPECT_EQ(pdus[0].m_nTpduOctets, 14u);
}

TEST(SmsPduEncode, ServiceCentreClassAndRelativeValidity)
{
    SubmitRequest request{.m_text = u"hi", .m_destination = u"15", .m_serviceCentre = u"+491710760000"};
    // With bits 1 and 3 both set, the lower one decides: the data coding scheme below is 11, class
    // 1.
    request.m_nClassMask = 1u << 1 | 1u << 3;
    // In the relative format, values 144 to 167 mean 12 hours plus (value - 143) half hours, so 24
    // hours become 143 + 24 = 167, or A7. The first octet gains 0x10 to announce this format.
    request.m_validity.m_nRelativeSeconds = 24 * 3600;
    auto pdus = Build(request);
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(pdus[0].Hex(), "0791947101670000"
                             "11"
                             "00"
                             "028151"
                             "00"
                             "11"
                             "A7"
                             "02E834");
    EXPECT_EQ(pdus[0].m_nTpduOctets, 11u);
}

TEST(SmsPduEncode, AbsoluteValidityInSemiOctets)
{
    SubmitRequest request{.m_text = u"x", .m_destination = u"15"};
    request.m_validity.m_bAbsolute = true;
    // Each field is written with its digits swapped. The 80 seconds come out as 20, their
    // remainder after 60, with no carry into the minute, and appear as 02. Zone -12 swaps to 21
    // and takes the sign bit 0x08, giving 29.
    request.m_validity.m_absolute = {.m_wYear = 2007,
                                     .m_nMonth = 12,
                                     .m_nDay = 20,
                                     .m_nHour = 14,
                                     .m_nMinute = 35,
                                     .m_nSecond = 80,
                                     .m_nZoneQuarters = -12};
    auto pdus = Build(request);
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(pdus[0].Hex(), "00"
                             "19"
                             "00"
                             "028151"
                             "00"
                             "00"
                             "70210241530229"
                             "0178");
}

TEST(SmsPduEncode, A161LetterTextGoesAsTwoPdusWithOneReference)
{
    std::u16string text(161, u'a');
    // This is the concatenation reference inside the user-data header. The message reference in
    // the PDU's third octet stays 00.
    auto pdus = Build({.m_text = text, .m_destination = u"+4917", .m_nReference = 0x37});
    ASSERT_EQ(pdus.size(), 2u);
    for (size_t i = 0; i < pdus.size(); ++i)
    {
        std::string hex = pdus[i].Hex();
        EXPECT_EQ(hex.substr(0, 6), "004100") << i; // no centre, SMS-SUBMIT with a header
        auto submit = Reread(pdus[i]);
        ASSERT_TRUE(submit.m_userData.m_concat);
        EXPECT_EQ(submit.m_userData.m_concat->m_nReference, 0x37);
        EXPECT_EQ(submit.m_userData.m_concat->m_nCount, 2);
        // Parts are numbered from 1.
        EXPECT_EQ(submit.m_userData.m_concat->m_nNumber, i + 1);
    }
    EXPECT_EQ(Reread(pdus[0]).m_userData.m_strText, std::u16string(153, u'a'));
    EXPECT_EQ(Reread(pdus[1]).m_userData.m_strText, std::u16string(8, u'a'));
    // TP-UDL, after centre, first octet, reference, destination, PID and DCS, counts the header and its
    // fill bit as seven septets: 7 + 153.
    EXPECT_EQ(pdus[0].m_bytes[9], 160);
}

TEST(SmsPduEncode, SegmentsCarryTheWholeTextAndTheReplyAddressOnlyFirst)
{
    std::u16string text;
    // Brackets take two septets each, so a piece costs 10 septets plus its digits: 10 * 11 + 30 *
    // 12 = 470.
    for (int i = 0; i < 40; ++i)
        text += u"line [" + test::Wide(std::to_string(i)) + u"] ";
    SubmitRequest request{.m_text = text, .m_destination = u"+4917", .m_replyAddress = u"+4930123"};
    auto count = CountSubmitSegments(request);
    ASSERT_TRUE(count);
    auto pdus = Build(request);
    ASSERT_EQ(pdus.size(), *count);
    ASSERT_EQ(pdus.size(), 4u); // 470 septets: 144 beside the reply address, then 153 each
    std::u16string joined;
    for (size_t i = 0; i < pdus.size(); ++i)
    {
        auto submit = Reread(pdus[i]);
        joined += submit.m_userData.m_strText;
        // The reply element takes room from the text, so it travels in the first part alone and
        // the later ones keep their full 153 septets.
        EXPECT_EQ(submit.m_userData.m_strReplyAddress, i == 0 ? u"+4930123" : u"");
        EXPECT_EQ(submit.m_userData.m_concat->m_nNumber, i + 1);
    }
    EXPECT_EQ(joined, text);
}

TEST(SmsPduEncode, AReplyAddressNoAddressFieldHoldsIsLeftOutAndTheMessageGoes)
{
    constexpr uint8_t kUserDataHeaderIndicator = 0x40;
    // Twelve letters and 21 digits are too long for an address field, and a lone '+' has no
    // digits. CarriesReplyAddress, the segment count, the full PDU and the tail must all agree to
    // leave the address out; otherwise room would be reserved for an element that is not written.
    for (const std::u16string_view reply : {u"TwelveLetter", u"+123456789012345678901", u"+"})
    {
        EXPECT_FALSE(CarriesReplyAddress(reply));
        SubmitRequest request{.m_text = u"call me", .m_destination = u"+4917", .m_replyAddress = reply};
        auto count = CountSubmitSegments(request);
        ASSERT_TRUE(count);
        EXPECT_EQ(*count, 1u);
        auto pdus = Build(request);
        ASSERT_EQ(pdus.size(), 1u);
        // Past the service-centre octet "00": no header is announced for the element left out.
        EXPECT_EQ(pdus[0].m_bytes[1] & kUserDataHeaderIndicator, 0) << test::Narrow(reply);
        auto submit = Reread(pdus[0]);
        EXPECT_EQ(submit.m_userData.m_strText, u"call me");
        EXPECT_EQ(submit.m_userData.m_strReplyAddress, u"");
        auto tail = BuildSubmitTail({.m_text = u"call me", .m_replyAddress = reply});
        ASSERT_TRUE(tail);
        EXPECT_FALSE(tail->m_bUserDataHeader);
    }
    EXPECT_TRUE(CarriesReplyAddress(u"+4930123"));
    EXPECT_FALSE(CarriesReplyAddress(u""));
}

TEST(SmsPduEncode, Ucs2SegmentsOf67Characters)
{
    // No coding is requested, so the Cyrillic letter itself brings about UCS2. Two octets per
    // character leave (140 - 6) / 2 = 67 beside the six-octet header.
    std::u16string text(100, u'\u0436');
    auto pdus = Build({.m_text = text, .m_destination = u"15"});
    ASSERT_EQ(pdus.size(), 2u);
    auto first = Reread(pdus[0]);
    EXPECT_EQ(first.m_userData.m_coding, SmsCoding::Ucs2);
    EXPECT_EQ(first.m_userData.m_strText.size(), 67u);
    EXPECT_EQ(Reread(pdus[1]).m_userData.m_strText.size(), 33u);

    // The euro sign alone also selects UCS2 when no coding is given: scheme 08, then a length of 2
    // octets.
    auto single = Build({.m_text = u"\u20AC", .m_destination = u"15"});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].Hex(), "0001000281510008"
                               "0220AC");
}

TEST(SmsPduEncode, ForcedSevenBitKeepsTheEuroThroughTheExtensionTable)
{
    // The coding has to be named here, because by default the same text goes out as UCS2.
    auto pdus = Build({.m_text = u"\u20AC", .m_coding = SmsCoding::Gsm7, .m_destination = u"15"});
    ASSERT_EQ(pdus.size(), 1u);
    EXPECT_EQ(Reread(pdus[0]).m_userData.m_strText, u"\u20AC");
}

TEST(SmsPduEncode, DestinationForms)
{
    auto relay =
        Build({.m_text = u"a", .m_destination = u"6245", .m_destinationOptions = {.m_bEmailRelay = true}});
    ASSERT_EQ(relay.size(), 1u);
    // Six hex characters for the centre, first octet and reference come before the address field,
    // which is four octets long.
    EXPECT_EQ(relay[0].Hex().substr(6, 8), "04B02654");
    auto text = Build(
        {.m_text = u"a", .m_destination = u"Info", .m_destinationOptions = {.m_bAllowAlphanumeric = true}});
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(Reread(text[0]).m_strDestination, u"Info");
}

TEST(SmsPduEncode, RefusalsAreErrorsAndBuildNothing)
{
    struct Case
    {
        SubmitRequest request;
        CodecError error;
    };
    SubmitRequest tooLate{.m_text = u"a", .m_destination = u"15"};
    // About 463 days, beyond the 63 weeks that the relative format can express.
    tooLate.m_validity.m_nRelativeSeconds = 40000000;
    // This would need 256 parts, but the header holds the part count in one octet.
    const std::u16string tooLong(256 * 153, u'a');
    // A service centre must be a number, unlike a destination, which may be a name if its options
    // allow it. Data8 is accepted when decoding but not when building.
    const Case cases[] = {
        {{.m_text = u"a", .m_destination = u"+49 172"}, CodecError::InvalidAddress},
        {{.m_text = u"a", .m_destination = u""}, CodecError::InvalidAddress},
        {{.m_text = u"a", .m_destination = u"15", .m_serviceCentre = u"centre"}, CodecError::InvalidAddress},
        {{.m_text = u"a", .m_coding = SmsCoding::Data8, .m_destination = u"15"},
         CodecError::UnsupportedCoding},
        {{.m_text = tooLong, .m_destination = u"15"}, CodecError::TextTooLong},
        {tooLate, CodecError::InvalidValidity},
    };
    for (const auto& c : cases)
    {
        auto pdus = BuildSubmitPdus(c.request);
        ASSERT_FALSE(pdus);
        EXPECT_EQ(pdus.error(), c.error);
    }
}

TEST(SmsPduEncode, OneSegmentsTailTakesWhatFitsBesideItsHeader)
{
    struct Case
    {
        SmsCoding coding;
        size_t segment;
        size_t segments;
        size_t taken;
        std::string start; // TP-DCS, TP-UDL and what follows
    };
    // Longer than a single segment can hold in either coding, so each tail is filled and
    // m_nCharacters reports how much of the text it took.
    const std::u16string text(200, u'x');
    // The length covers the header as well: for 7-bit text 7 + 153 septets give A0, for UCS2 6 +
    // 67 * 2 octets give 8C. After 050003 come the reference, the part count and the part number,
    // so 090302 is part 2 of 3.
    const Case cases[] = {
        {SmsCoding::Gsm7, 1, 1, 160, "00A0"},
        {SmsCoding::Gsm7, 2, 3, 153, "00A0050003090302"},
        {SmsCoding::Ucs2, 1, 1, 70, "088C0078"},
        {SmsCoding::Ucs2, 3, 3, 67, "088C0500030903030078"},
    };
    for (const Case& c : cases)
    {
        auto tail = BuildSubmitTail({.m_text = text,
                                     .m_coding = c.coding,
                                     .m_nSegment = c.segment,
                                     .m_nSegments = c.segments,
                                     .m_nReference = 9});
        ASSERT_TRUE(tail);
        EXPECT_EQ(tail->m_nCharacters, c.taken);
        EXPECT_EQ(ToHex(tail->m_bytes).substr(0, c.start.size()), c.start);
        EXPECT_EQ(tail->m_bUserDataHeader, c.segments > 1);
    }
}

TEST(SmsPduEncode, ATailsRefusalsBuildNothing)
{
    const struct
    {
        SubmitTailRequest request;
        CodecError error;
    } cases[] = {
        {{.m_text = u"a", .m_coding = SmsCoding::Data8}, CodecError::UnsupportedCoding},
        {{.m_text = u"a", .m_nSegment = 0}, CodecError::InvalidArgument},
        {{.m_text = u"a", .m_nSegment = 3, .m_nSegments = 2}, CodecError::InvalidArgument},
        {{.m_text = u"a", .m_nSegment = 1, .m_nSegments = 256}, CodecError::InvalidArgument},
    };
    for (const auto& c : cases)
    {
        auto tail = BuildSubmitTail(c.request);
        ASSERT_FALSE(tail);
        EXPECT_EQ(tail.error(), c.error);
    }
}

} // namespace
} // namespace wan::codec
