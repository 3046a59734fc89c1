/*
 * Checks how signal readings, operator ids and packed BCD digits turn into numbers and text,
 * mostly through tables of inputs and expected results. The operator tests share one form, six
 * digits in which a two-digit MNC is padded with a zero on the right, and go both into that form
 * and back out of it. Refused input shows as an empty result, while a percentage beyond the scale
 * takes the nearest end.
 */
#include "codec/iccid.h"
#include "codec/operator_id.h"
#include "codec/signal.h"

#include <gtest/gtest.h>

#include <climits>

namespace wan::codec
{
namespace
{

TEST(Signal, CsqToDbmAndPercent)
{
    struct Case
    {
        int rssi;
        int dbm;
        int percent;
    };
    // dBm is 2 * rssi - 113, and percent rises two points per dB from -110 to -60: rssi 10 gives
    // -93, then (110 - 93) * 2 = 34. Readings 99 and -1 give -113, the same as 0.
    const Case cases[] = {{99, -113, 0}, {31, -51, 100}, {10, -93, 34},
                          {0, -113, 0},  {25, -63, 94},  {-1, -113, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CsqToDbm(c.rssi), c.dbm) << c.rssi;
        EXPECT_EQ(GsmSignalPercent(CsqToDbm(c.rssi)), c.percent) << c.rssi;
    }
    EXPECT_EQ(GsmSignalPercent(-110), 0);
    EXPECT_EQ(GsmSignalPercent(-60), 100);
}

TEST(Signal, CdmaAndPercentScales)
{
    EXPECT_EQ(CdmaCsqPercent(31), 100);
    EXPECT_EQ(CdmaCsqPercent(15), 48);
    EXPECT_EQ(CdmaCsqPercent(1), 3);
    EXPECT_EQ(CdmaCsqPercent(0), 0);
    EXPECT_EQ(CdmaCsqPercent(99), 100);
    EXPECT_EQ(PercentToDbm(100), -47);
    // The scale spans 63 dB, and the fraction is cut before the offset is added: 63 * 64 / 100 =
    // 40, so -110 + 40 = -70.
    EXPECT_EQ(PercentToDbm(64), -70);
    EXPECT_EQ(PercentToDbm(50), -79);
    EXPECT_EQ(PercentToDbm(20), -98);
    EXPECT_EQ(PercentToDbm(0), -110);
    // A library's reading beyond the scale, at either end (the first overflowed the scaling).
    EXPECT_EQ(PercentToDbm(654512166), -47);
    EXPECT_EQ(PercentToDbm(101), -47);
    EXPECT_EQ(PercentToDbm(-1), -110);
    EXPECT_EQ(PercentToDbm(INT_MIN), -110);
    // The pairs pin the edges of the steps: -75 still gives 100 and -76 drops to 70, -124 still
    // gives 10 and -125 gives 0.
    const std::pair<int, int> steps[] = {{-75, 100}, {-76, 70},  {-80, 50}, {-85, 30},
                                         {-90, 10},  {-124, 10}, {-125, 0}};
    for (auto [dbm, percent] : steps)
        EXPECT_EQ(SteppedSignalPercent(dbm), percent) << dbm;
}

TEST(OperatorId, TheMncIsPaddedOnTheRight)
{
    struct Case
    {
        std::string_view id;
        std::string_view mcc;
        std::string_view mnc;
    };
    const Case cases[] = {
        {"26201", "262", "010"}, {"23415", "234", "150"}, {"310260", "310", "260"},
        {"31026", "310", "260"}, {"262", "262", ""},      {"", "", ""},
    };
    for (const auto& c : cases)
    {
        auto split = SplitOperatorId(c.id);
        EXPECT_EQ(split.m_strMcc, c.mcc) << c.id;
        EXPECT_EQ(split.m_strMnc, c.mnc) << c.id;
    }
    EXPECT_EQ(OperatorIdNumber("31026"), 310260u);
    EXPECT_EQ(OperatorIdNumber("310260"), 310260u);
    EXPECT_FALSE(OperatorIdNumber("3102600"));
    EXPECT_FALSE(OperatorIdNumber("31O26"));
}

TEST(OperatorId, HomeNetworkFromImsi)
{
    struct Case
    {
        std::string_view imsi;
        std::optional<uint32_t> network;
    };
    // 616004 keeps three MNC digits, but 616001 keeps only 00 and pads it, so the country code
    // alone does not settle the length. Five digits give no network, though 26201 is a complete
    // operator id.
    const Case cases[] = {
        {"262011234567890", 262010}, {"310410123456789", 310410},     {"302720123456789", 302720},
        {"302001234567890", 302000}, {"616004123456789", 616004},     {"616001123456789", 616000},
        {"334020123456789", 334020}, {"\r\n262011234567890", 262010}, {"26201", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomeNetworkFromImsi(c.imsi), c.network) << c.imsi;
}

// A scanned id, padded to six digits, goes back to the network in the digits it uses.
TEST(OperatorId, OperatorIdTextUndoesThePaddingWhereNetworkCodesHaveTwoDigits)
{
    struct Case
    {
        uint32_t network;
        std::string_view text;
    };
    // The last zero goes only where it is padding: 302720 keeps it, 302000 becomes 30200.
    const Case cases[] = {
        {262010, "26201"},  {310410, "310410"}, {302720, "302720"}, {302000, "30200"},
        {616004, "616004"}, {616010, "61601"},  {12345, "12345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OperatorIdText(c.network), c.text) << c.network;
}

} // namespace
} // namespace wan::codec

TEST(OperatorText, TheMncTakesThreeCharactersWhereTheCountryOrTheNumberAsks)
{
    struct CASE
    {
        uint32_t mcc, mnc;
        const char* text;
    };
    const CASE cases[] = {
        {262, 1, "262010"}, {310, 26, "310026"}, {302, 0, "302000"},   {302, 5, "302005"},
        {616, 4, "616004"}, {616, 3, "616030"},  {234, 123, "234123"}, // three digits never make seven
    };
    for (const CASE& c : cases)
        EXPECT_EQ(wan::codec::FormatOperatorText(c.mcc, c.mnc).value_or("none"), c.text)
            << c.mcc << " " << c.mnc;
    EXPECT_FALSE(wan::codec::FormatOperatorText(1000, 1));
}

TEST(OperatorText, ThreeBcdDigitsReadAsANumber)
{
    // Each nibble is one decimal digit, so 0x2A2 fails on its A and 0x1262 on its fourth digit.
    EXPECT_EQ(wan::codec::DecodeBcd3(0x262), 262u);
    EXPECT_EQ(wan::codec::DecodeBcd3(0x007), 7u);
    EXPECT_FALSE(wan::codec::DecodeBcd3(0x2A2));
    EXPECT_FALSE(wan::codec::DecodeBcd3(0x1262));
}

TEST(Iccid, BcdHighNibbleFirstEndsAtTheFirstFiller)
{
    const uint8_t lowFiller[] = {0x89, 0x49, 0x9F};
    EXPECT_EQ(wan::codec::IccidFromBcdHighFirst(lowFiller, sizeof(lowFiller)), "89499");
    // Reading stops at the filler, so the 0x12 behind it never reaches the text.
    const uint8_t fullFiller[] = {0x89, 0xFF, 0x12};
    EXPECT_EQ(wan::codec::IccidFromBcdHighFirst(fullFiller, sizeof(fullFiller)), "89")
        << "no 'f' is appended";
    const uint8_t notDecimal[] = {0x8A};
    EXPECT_FALSE(wan::codec::IccidFromBcdHighFirst(notDecimal, sizeof(notDecimal)));
}
