/*
 * Checks SMS time stamps against their printed text and validity periods against their one-octet
 * code. Periods are tested in both directions, at the edges where the step size changes, since
 * encoding rounds up to the next step.
 */
#include "codec/sms_time.h"
#include "test_text.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

// Needs at least kTimeStampOctets bytes of hex. Each octet holds its tens in the low nibble: 70
// reads 07, and 7A reads 10 * 10 + 7 = 107.
SmsTimeStamp Stamp(std::string_view hex)
{
    auto bytes = test::Bytes(hex);
    return TimeStampFromOctets(std::span(bytes).first<kTimeStampOctets>());
}

TEST(SmsTime, TimeStampTextAndZone)
{
    EXPECT_EQ(Stamp("70210241530223").Text(), u"07/12/20,14:35:20+32");
    EXPECT_EQ(Stamp("70210241530223").ZoneQuarters(), 32);
    // The sign is bit 3 of the zone's tens digit: 0x29 is minus 12 quarter hours.
    EXPECT_EQ(Stamp("70210241530229").Text(), u"07/12/20,14:35:20-12");
    EXPECT_EQ(Stamp("70210241530229").ZoneQuarters(), -12);
    // A nibble that is not a digit shows as its value rather than vanishing.
    EXPECT_EQ(Stamp("7A210241530200").Text(), u"107/12/20,14:35:20+00");
}

TEST(SmsTime, RelativeValiditySteps)
{
    struct Case
    {
        uint32_t seconds;
        uint8_t octet;
    };
    // Steps are 5 minutes up to 143, half hours up to 167, days up to 196, then weeks. So 12 hours
    // is 43200 / 300 - 1 = 143 (0x8F), and one second more takes 144, which is 12.5 hours.
    const Case cases[] = {
        {1, 0},
        {300, 0},
        {301, 1},
        {12 * 3600, 0x8F},
        {12 * 3600 + 1, 0x90},
        {24 * 3600, 0xA7},
        {2 * 24 * 3600, 0xA8},
        {30 * 24 * 3600, 0xC4},
        {5 * 7 * 24 * 3600, 0xC5},
        {kMaxRelativeValiditySeconds, 0xFF},
    };
    for (const auto& c : cases)
    {
        auto octet = EncodeRelativeValidity(c.seconds);
        ASSERT_TRUE(octet) << c.seconds;
        EXPECT_EQ(*octet, c.octet) << c.seconds;
        // Every period decodes to at least what was asked for.
        EXPECT_GE(RelativeValiditySeconds(*octet), c.seconds);
    }
    for (uint32_t seconds : {0u, kMaxRelativeValiditySeconds + 1, 40000000u})
    {
        auto refused = EncodeRelativeValidity(seconds);
        ASSERT_FALSE(refused) << seconds;
        EXPECT_EQ(refused.error(), CodecError::InvalidValidity);
    }
}

TEST(SmsTime, RelativeValidityReadsBackAtEachStep)
{
    EXPECT_EQ(RelativeValiditySeconds(0), 300u);
    EXPECT_EQ(RelativeValiditySeconds(143), 12u * 3600);
    EXPECT_EQ(RelativeValiditySeconds(144), 12u * 3600 + 1800);
    EXPECT_EQ(RelativeValiditySeconds(168), 2u * 24 * 3600);
    EXPECT_EQ(RelativeValiditySeconds(197), 5u * 7 * 24 * 3600);
    // The counter is wider than an octet, since a uint8_t would wrap after 255 and the loop would
    // not end.
    for (unsigned octet = 0; octet <= 0xFF; ++octet)
    {
        auto again = EncodeRelativeValidity(RelativeValiditySeconds(static_cast<uint8_t>(octet)));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, octet);
    }
}

TEST(SmsTime, AbsoluteTimeRefusesWhatTheSemiOctetsCannotHold)
{
    // The zone's tens digit shares its nibble with the sign bit, leaving 0 to 7, so 79 is the
    // largest zone and -80 below is refused. A month of 100 needs a third digit.
    auto stamp = EncodeAbsoluteTime({.m_wYear = 2099, .m_nMonth = 1, .m_nDay = 2, .m_nZoneQuarters = 79});
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->Text(), u"99/01/02,00:00:00+79");
    EXPECT_FALSE(EncodeAbsoluteTime({.m_wYear = 2007, .m_nMonth = 100, .m_nDay = 1}));
    EXPECT_FALSE(EncodeAbsoluteTime({.m_wYear = 2007, .m_nMonth = 1, .m_nDay = 1, .m_nZoneQuarters = -80}));
}

} // namespace
} // namespace wan::codec
