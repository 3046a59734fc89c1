#include "codec/ucs2_hex.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

TEST(Ucs2Hex, RoundTrip)
{
    EXPECT_EQ(Utf16ToUcs2Hex(u"+1\u0436\U0001F600"), "002B00310436D83DDE00");
    EXPECT_EQ(Ucs2HexToUtf16("002b00310436D83DDE00"), u"+1\u0436\U0001F600");
    EXPECT_EQ(Ucs2HexToUtf16(""), u"");
    EXPECT_FALSE(Ucs2HexToUtf16("002"));
    EXPECT_FALSE(Ucs2HexToUtf16("00G1"));
}

TEST(Ucs2Hex, AnswerDecodesOnlyTheQuotedStrings)
{
    struct Case
    {
        std::string_view answer;
        std::u16string text;
    };
    const Case cases[] = {
        {"+CSCA: \"002B0031\",145", u"+CSCA: \"+1\",145"},
        {"+CPBR: 1,\"00310032\",129,\"0416\"", u"+CPBR: 1,\"12\",129,\"\u0416\""},
        // A card that answers plain text in a quoted string is shown as it answered, not half decoded.
        {"+CSCS: \"UCS2\"", u"+CSCS: \"UCS2\""},
        {"+CUSD: 0,\"004", u"+CUSD: 0,\"004"},
        {"+CSQ: 20,99", u"+CSQ: 20,99"},
        {"\"\"", u"\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeUcs2QuotedStrings(c.answer), c.text) << c.answer;
}

TEST(Ucs2Hex, WholeTextDecodesEveryRunOfDigitsInGroupsOfFour)
{
    struct Case
    {
        std::string_view text;
        std::u16string decoded;
    };
    const Case cases[] = {
        {"002B0031", u"+1"},
        {"0416,0443:043A", u"\u0416,\u0443:\u043A"},
        // A group of fewer than four digits is dropped where its run ends; the count starts again after.
        {"0041004", u"A"},
        {"004 0042", u" B"},
        {"xyz", u"xyz"},
        {"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeUcs2HexRuns(c.text), c.decoded) << c.text;
}

TEST(Ucs2Hex, CommandEncodesOnlyTheQuotedStrings)
{
    EXPECT_EQ(EncodeUcs2QuotedStrings(std::string_view("AT+CSCA=\"+1\",145\r")),
              "AT+CSCA=\"002B0031\",145\r");
    EXPECT_EQ(EncodeUcs2QuotedStrings(u"AT+CPBW=,\"1\",129,\"\u0416\"\r"),
              "AT+CPBW=,\"0031\",129,\"0416\"\r");
    // A narrow byte above 0x7F is its Latin-1 character; an unclosed quote runs to the end.
    EXPECT_EQ(EncodeUcs2QuotedStrings(std::string_view("AT+X=\"\xE4")), "AT+X=\"00E4");
}

} // namespace
} // namespace wan::codec
