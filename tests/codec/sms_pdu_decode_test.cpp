#include "codec/sms_pdu.h"
#include "test_text.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{
using test::Bytes;

// The classic listing entry: "How are you?" from +31641600986 through the centre +31624000000.
constexpr std::string_view kListedDeliver =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";

// Part 1 of 2 (reference 0x42): a six-octet header, one fill bit, then 153 characters.
constexpr std::string_view kConcatenatedDeliver =
    "440B919471123254F6000070210241530223A0050003420201A8E832285E4F8FD720B1FC7D7783CC6F3C485D6FC3E7A0B7BD2C0"
    "7D1D165103BACCF83C8EFB30B44459741F17A7ABC0689E5EFBB1B647EE341EA7A1B3E07BDED6539888E2E83D8617D1E447E9F5D2"
    "02ABA0C8AD7D3E335482C7FDFDD20F31B0F52D7DBF039E86D2FCB41747419C40EEBF320F2FBEC0251D16550BC9E1EAF4162F9FB"
    "EE0699DF";

// UCS2 part 3 of 3 with a 16-bit reference 0x1234.
constexpr std::string_view kUcs2Deliver = "400B919471123254F60008702102415302230D0608041234030304160443043A";

// A reply address +4917 in the header, then "Re".
constexpr std::string_view kReplyDeliver = "440B919471123254F60000702102415302230A06220404919471D232";

// The seven-letter sender "Selecta", its length counting whole octets (14 semi-octets).
constexpr std::string_view kAlphanumericDeliver = "040ED0D332BB3CA6870100007021024153022302EF35";

constexpr std::string_view kStatusReport = "062A0B919471123254F670210241530223702102415302230007000002EF35";

Result<SmsDeliver> Deliver(std::string_view hex)
{
    auto bytes = Bytes(hex);
    return DecodeDeliver(bytes);
}

TEST(SmsPduDecode, ListedDeliverGivesCentreSenderTimeAndText)
{
    auto bytes = Bytes(kListedDeliver);
    auto listed = SplitServiceCentre(bytes);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->m_strServiceCentre, u"+31624000000");
    ASSERT_EQ(MessageTypeOf(listed->m_tpdu[0]), SmsMessageType::Deliver);

    auto pdu = DecodeDeliver(listed->m_tpdu);
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->m_strOrigin, u"+31641600986");
    EXPECT_EQ(pdu->m_serviceCentreTime.Text(), u"02/08/26,19:37:41-00");
    EXPECT_EQ(pdu->m_userData.m_strText, u"How are you?");
    EXPECT_EQ(pdu->m_userData.m_coding, SmsCoding::Gsm7);
    EXPECT_FALSE(pdu->m_userData.m_concat);
    // Twelve septets: the eleven packed octets and the zero that the listing's buffer reads after them.
    EXPECT_EQ(pdu->m_userData.m_digest, Md5::Of(Bytes("C8F71D14969741F977FD0700")));
}

// "abcdefg" and "abcdefg@" pack to the same seven octets ('@' is septet 0); only their lengths differ,
// and so do their digests, so that the two are never taken for one part stored twice.
TEST(SmsPduDecode, PartsThatDifferOnlyInTheirSeptetCountHaveDifferentDigests)
{
    auto seven = Deliver("040B919471123254F60000702102415302230761F1985C369F01");
    auto eight = Deliver("040B919471123254F60000702102415302230861F1985C369F01");
    ASSERT_TRUE(seven);
    ASSERT_TRUE(eight);
    EXPECT_EQ(seven->m_userData.m_strText, u"abcdefg");
    EXPECT_EQ(eight->m_userData.m_strText, u"abcdefg@");
    EXPECT_NE(seven->m_userData.m_digest, eight->m_userData.m_digest);
}

TEST(SmsPduDecode, ConcatenatedSevenBitTextStartsAfterTheHeaderAndItsFillBit)
{
    auto pdu = Deliver(kConcatenatedDeliver);
    ASSERT_TRUE(pdu);
    const auto& data = pdu->m_userData;
    ASSERT_TRUE(data.m_concat);
    EXPECT_EQ(data.m_concat->m_nReference, 0x42);
    EXPECT_EQ(data.m_concat->m_nCount, 2);
    EXPECT_EQ(data.m_concat->m_nNumber, 1);
    EXPECT_FALSE(data.m_concat->m_b16BitReference);
    ASSERT_EQ(data.m_strText.size(), 153u);
    EXPECT_EQ(data.m_strText.substr(0, 20), u"The quick brown fox ");
    EXPECT_EQ(data.m_strText.substr(135), u"The quick brown fo");
}

TEST(SmsPduDecode, Ucs2WithASixteenBitReference)
{
    auto pdu = Deliver(kUcs2Deliver);
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->m_userData.m_coding, SmsCoding::Ucs2);
    EXPECT_EQ(pdu->m_userData.m_strText, u"\u0416\u0443\u043A");
    ASSERT_TRUE(pdu->m_userData.m_concat);
    EXPECT_EQ(pdu->m_userData.m_concat->m_nReference, 0x1234);
    EXPECT_EQ(pdu->m_userData.m_concat->m_nNumber, 3);
    EXPECT_TRUE(pdu->m_userData.m_concat->m_b16BitReference);
    EXPECT_EQ(pdu->m_serviceCentreTime.Text(), u"07/12/20,14:35:20+32");
}

TEST(SmsPduDecode, ReplyAddressElement)
{
    auto pdu = Deliver(kReplyDeliver);
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->m_userData.m_strReplyAddress, u"+4917");
    EXPECT_FALSE(pdu->m_userData.m_bReplyAddressInvalid);
    EXPECT_EQ(pdu->m_userData.m_strText, u"Re");

    // The same element claiming more digits than it holds is marked, and the message still decodes.
    auto broken = Deliver("440B919471123254F60000702102415302230A06220409919471D232");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->m_userData.m_bReplyAddressInvalid);
    EXPECT_TRUE(broken->m_userData.m_strReplyAddress.empty());
    EXPECT_EQ(broken->m_userData.m_strText, u"Re");
}

TEST(SmsPduDecode, ASevenLetterSenderGainsNoAtSign)
{
    auto pdu = Deliver(kAlphanumericDeliver);
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->m_strOrigin, u"Selecta");
    EXPECT_EQ(pdu->m_userData.m_strText, u"ok");
}

TEST(SmsPduDecode, CodingAndClassFromTheDataCodingScheme)
{
    struct Case
    {
        std::string_view hex;
        SmsCoding coding;
        uint32_t classMask;
        std::u16string text;
    };
    const Case cases[] = {
        {"040B919471123254F600F17021024153022302C834", SmsCoding::Gsm7, 1u << 1, u"Hi"},
        {"040B919471123254F600F6702102415302230241FF", SmsCoding::Data8, 1u << 2, u"A\u00FF"},
        // Message waiting: not read as text, each octet shows low nibble then high nibble.
        {"040B919471123254F600C870210241530223021A2B", SmsCoding::None, 0, u":1;2"},
    };
    for (const auto& c : cases)
    {
        auto pdu = Deliver(c.hex);
        ASSERT_TRUE(pdu) << c.hex;
        EXPECT_EQ(pdu->m_userData.m_coding, c.coding);
        EXPECT_EQ(pdu->m_userData.m_nClassMask, c.classMask);
        EXPECT_EQ(pdu->m_userData.m_strText, c.text);
    }
    EXPECT_EQ(CodingFromDcs(0x08), SmsCoding::Ucs2);
    EXPECT_EQ(CodingFromDcs(0x18), SmsCoding::Ucs2);
    EXPECT_EQ(CodingFromDcs(0x20), SmsCoding::None); // compressed
    EXPECT_EQ(CodingFromDcs(0x11), SmsCoding::Gsm7);
    EXPECT_EQ(ClassMaskFromDcs(0x03), 0u);
}

TEST(SmsPduDecode, EveryTruncatedPrefixFailsCleanly)
{
    for (std::string_view hex : {kConcatenatedDeliver, kUcs2Deliver, kReplyDeliver, kAlphanumericDeliver})
    {
        auto bytes = Bytes(hex);
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            // A copy of exactly that length, so that a read past its end is a sanitizer error.
            std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
            auto pdu = DecodeDeliver(prefix);
            ASSERT_FALSE(pdu) << hex << " cut at " << length;
            EXPECT_EQ(pdu.error(), CodecError::Truncated) << hex << " cut at " << length;
        }
        EXPECT_TRUE(DecodeDeliver(bytes)) << hex;
    }
}

TEST(SmsPduDecode, LengthsFromTheCardAreBoundedByTheFormat)
{
    // A user-data length beyond one PDU, a header longer than the user data, an element running past
    // its header: each is malformed, whatever follows in the buffer.
    const std::string padding(400, '0');
    for (std::string_view hex :
         {"040B919471123254F6000070210241530223A1", "440B919471123254F6000070210241530223020501",
          "440B919471123254F6000070210241530223070200050003", "440B919471123254F600087021024153022303050001"})
    {
        auto bytes = Bytes(std::string(hex) + padding);
        auto pdu = DecodeDeliver(bytes);
        ASSERT_FALSE(pdu) << hex;
        EXPECT_EQ(pdu.error(), CodecError::Malformed) << hex;
    }
    // A concatenation element naming part 3 of 2, or part 0, is ignored rather than trusted.
    for (std::string_view element : {"0003420203", "0003420200"})
    {
        auto pdu = Deliver("440B919471123254F60004702102415302230805" + std::string(element) + "4142");
        ASSERT_TRUE(pdu) << element;
        EXPECT_FALSE(pdu->m_userData.m_concat);
        EXPECT_EQ(pdu->m_userData.m_strText, u"AB");
    }
}

TEST(SmsPduDecode, OtherMessageTypesAreRefused)
{
    auto bytes = Bytes(kStatusReport);
    auto deliver = DecodeDeliver(bytes);
    ASSERT_FALSE(deliver);
    EXPECT_EQ(deliver.error(), CodecError::WrongMessageType);
    auto submit = DecodeSubmit(Bytes(kReplyDeliver));
    ASSERT_FALSE(submit);
    EXPECT_EQ(submit.error(), CodecError::WrongMessageType);
}

TEST(SmsPduDecode, StatusReport)
{
    auto bytes = Bytes(kStatusReport);
    auto report = DecodeStatusReport(bytes);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->m_nReference, 0x2A);
    EXPECT_EQ(report->m_strRecipient, u"+49172123456");
    EXPECT_EQ(report->m_dischargeTime.Text(), u"07/12/20,14:35:20+32");
    EXPECT_EQ(report->m_nStatus, 0);
    ASSERT_TRUE(report->m_userData);
    EXPECT_EQ(report->m_userData->m_strText, u"ok");

    // Without the optional parameters the report ends after its status.
    const size_t withoutParameters = 1 + 1 + 8 + 7 + 7 + 1;
    auto shortReport = DecodeStatusReport(std::span(bytes).first(withoutParameters));
    ASSERT_TRUE(shortReport);
    EXPECT_FALSE(shortReport->m_userData);
    for (size_t length = 0; length < withoutParameters; ++length)
    {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
        EXPECT_FALSE(DecodeStatusReport(prefix)) << length;
    }
}

} // namespace
} // namespace wan::codec
