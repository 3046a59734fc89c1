/*
 * Checks the strict and the lenient hex readers, the number parsers with their 32-bit limit, and
 * the ICCID reader, which works on hex text with the digits of each pair swapped.
 */
#include "codec/hex.h"
#include "codec/iccid.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

TEST(Hex, RoundTripsInUpperCase)
{
    const std::vector<uint8_t> bytes = {0x00, 0x0A, 0xFF, 0x7E};
    EXPECT_EQ(ToHex(bytes), "000AFF7E");
    EXPECT_EQ(FromHex("000aff7E"), bytes);
}

TEST(Hex, StrictFormRefusesOddLengthsAndStrayCharacters)
{
    EXPECT_FALSE(FromHex("ABC"));
    EXPECT_FALSE(FromHex("AB G0"));
    EXPECT_EQ(FromHex(""), std::vector<uint8_t>());
}

TEST(Hex, ListingFormStopsAtTheFirstNonDigitAndAtItsLimit)
{
    EXPECT_EQ(FromHexPrefix("0791AB\r\nOK", 100), (std::vector<uint8_t>{0x07, 0x91, 0xAB}));
    // The seventh digit has no partner and is dropped, where FromHex would refuse the whole text.
    EXPECT_EQ(FromHexPrefix("0102030", 100), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(FromHexPrefix("01020304", 2), (std::vector<uint8_t>{1, 2}));
}

TEST(Hex, Numbers)
{
    EXPECT_EQ(ParseHexNumber("00C3"), 0xC3u);
    EXPECT_EQ(ParseHexNumber("1a2b"), 0x1A2Bu);
    EXPECT_FALSE(ParseHexNumber(""));
    // Nine hex digits need more than 32 bits, so the number is refused rather than cut.
    EXPECT_FALSE(ParseHexNumber("123456789"));
    EXPECT_FALSE(ParseHexNumber("12G"));
    EXPECT_EQ(ParseDecimalNumber("4294967295"), 4294967295u);
    EXPECT_FALSE(ParseDecimalNumber("4294967296"));
    EXPECT_FALSE(ParseDecimalNumber("-1"));
}

TEST(Iccid, SwapsTheDigitsOfEachByteAndStopsAtTheFiller)
{
    struct Case
    {
        std::string_view hex;
        // No value means the text was refused; an empty string is a successful reading of empty
        // input.
        std::optional<std::string> iccid;
    };
    // In the second row 98 gives 89, 10 gives 01, and F2 gives 2 before the filler ends it.
    const Case cases[] = {
        {"981032547698", "890123456789"},
        {"9810F2", "89012"}, // the last pair holds one digit and the filler
        {"9810f2", "89012"}, // a lower-case filler is a filler too, never an "f"
        {"98103254769810325476F8", "890123456789012345678"},
        {"98A0", std::nullopt}, // not a decimal digit
        {"", std::string()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IccidFromHex(c.hex), c.iccid) << c.hex;
}

} // namespace
} // namespace wan::codec
