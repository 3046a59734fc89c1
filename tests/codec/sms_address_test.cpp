/*
 * Checks SMS address fields in both directions, comparing encoded fields as hex and decoded ones
 * as UTF-16 text. An ordinary address starts with a count of semi-octets and a type octet, while a
 * service-centre address counts octets instead, so the two have separate functions. Decoding goes
 * through a ByteReader, which must end up just past the field so that whatever follows can be read
 * next.
 */
#include "codec/sms_address.h"
#include "test_text.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{
using test::Bytes;

// The result owns its text, so it stays valid after the local octets are gone.
Result<std::u16string> Decode(std::string_view hex)
{
    auto bytes = Bytes(hex);
    ByteReader reader(bytes);
    return DecodeAddress(reader);
}

TEST(SmsAddress, EncodesDigitsAsSwappedSemiOctets)
{
    struct Case
    {
        std::u16string number;
        AddressOptions options;
        std::string hex;
    };
    // The count is of digits, not octets, and an odd number of digits is filled up with F: 468
    // gives count 03 and the octets 64 F8. A leading '+' selects type 91 instead of 81, but makes
    // no difference for an e-mail relay, which has type B0.
    const Case cases[] = {
        {u"+97", {}, "029179"},
        {u"15", {}, "028151"},
        {u"468", {}, "038164F8"},
        {u"+491721234567", {}, "0C91947112325476"},
        {u"6245", {.m_bEmailRelay = true}, "04B02654"},
        {u"+6245", {.m_bEmailRelay = true}, "04B02654"},
    };
    for (const auto& c : cases)
    {
        auto field = EncodeAddress(c.number, c.options);
        ASSERT_TRUE(field) << test::Narrow(c.number);
        EXPECT_EQ(ToHex(*field), c.hex);
    }
}

TEST(SmsAddress, AlphanumericWhenAllowedAndRefusedOtherwise)
{
    auto field = EncodeAddress(u"Vodafone", {.m_bAllowAlphanumeric = true});
    ASSERT_TRUE(field);
    EXPECT_EQ(ToHex(*field), "0ED0D637396C7EBBCB");
    // Seven letters take 49 bits: 13 semi-octets say so, not 14.
    field = EncodeAddress(u"Selecta", {.m_bAllowAlphanumeric = true});
    ASSERT_TRUE(field);
    EXPECT_EQ((*field)[0], 13);

    // The last of these has 21 digits; the others hold no digit at all or a character that is not
    // allowed.
    for (std::u16string_view bad : {u"", u"+", u"+49 172", u"12;34", u"123456789012345678901"})
    {
        auto refused = EncodeAddress(bad);
        ASSERT_FALSE(refused) << test::Narrow(bad);
        EXPECT_EQ(refused.error(), CodecError::InvalidAddress);
    }
    // Twelve letters need 84 bits, which is 21 semi-octets, so the field is refused even with
    // letters allowed.
    EXPECT_FALSE(EncodeAddress(u"TwelveLetter", {.m_bAllowAlphanumeric = true}));
}

TEST(SmsAddress, DecodesEachTypeOfNumber)
{
    struct Case
    {
        std::string hex;
        std::u16string text;
    };
    // With length 0E, 56 bits have room for eight septets; for a seven-letter name the eighth is
    // zero and must not show up as '@'.
    const Case cases[] = {
        {"0B919471123254F6", u"+49172123456"},
        {"0B819471123254F6", u"49172123456"},
        {"0B909471123254F6", u"+49172123456"}, // international with an unknown plan keeps its '+'
        {"04A12A3B", u"*2#3"},                 // semi-octets A and B are '*' and '#'
        {"0ED0D637396C7EBBCB", u"Vodafone"},
        {"0DD0D332BB3CA68701", u"Selecta"}, // 7 letters, length counting the septets' semi-octets
        {"0ED0D332BB3CA68701", u"Selecta"}, // 7 letters, length counting whole octets
        {"00D0", u""},
        {"0081", u""},
    };
    for (const auto& c : cases)
    {
        auto text = Decode(c.hex);
        ASSERT_TRUE(text) << c.hex;
        EXPECT_EQ(*text, c.text) << c.hex;
    }
}

TEST(SmsAddress, DecodingIsBoundedByTheFieldAndByWhatIsThere)
{
    // 30 digits: the first 24 are shown, the rest passed over, and the reader is past the field.
    auto bytes = Bytes("1E81" + std::string(30, '1') + "FF");
    ByteReader reader(bytes);
    auto digits = DecodeAddress(reader);
    ASSERT_TRUE(digits);
    EXPECT_EQ(digits->size(), 24u);
    EXPECT_EQ(reader.Remaining(), 1u);

    // Ten octets of text give at most eleven characters.
    auto text = Decode("14D0" + std::string(20, '8'));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 11u);

    // Cut in turn before the length, before the type, before the digits and inside the digits or
    // packed letters.
    for (std::string_view truncated : {"", "0B", "0B91", "0B919471123254", "0ED0D637396C7EBB"})
    {
        auto failed = Decode(truncated);
        ASSERT_FALSE(failed) << truncated;
        EXPECT_EQ(failed.error(), CodecError::Truncated);
    }
}

TEST(SmsAddress, ServiceCentreCountsOctets)
{
    // Length 07 is the type octet plus six octets for twelve digits. An empty centre is the single
    // octet 00, with no type after it.
    auto field = EncodeServiceCentreAddress(u"+491710760000");
    ASSERT_TRUE(field);
    EXPECT_EQ(ToHex(*field), "0791947101670000");
    field = EncodeServiceCentreAddress(u"");
    ASSERT_TRUE(field);
    EXPECT_EQ(ToHex(*field), "00");

    for (auto [hex, number] : {std::pair{"0791947101670000", u"+491710760000"}, {"00", u""}})
    {
        auto bytes = Bytes(hex);
        ByteReader reader(bytes);
        auto decoded = DecodeServiceCentreAddress(reader);
        ASSERT_TRUE(decoded) << hex;
        EXPECT_EQ(*decoded, number);
    }
}

} // namespace
} // namespace wan::codec
