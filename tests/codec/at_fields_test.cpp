#include "codec/at_fields.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

std::vector<AtField> Read(std::string_view body)
{
    auto fields = ReadAtFields(body);
    EXPECT_TRUE(fields) << body;
    return fields ? std::move(fields).value() : std::vector<AtField>();
}

TEST(AtFields, QuotedCommasAndParenthesesNeverCutAField)
{
    auto fields = Read("0,\"text, with (commas)\",15");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].Number(), 0);
    EXPECT_TRUE(fields[1].m_bQuoted);
    EXPECT_EQ(fields[1].m_text, "text, with (commas)");
    EXPECT_EQ(fields[2].Number(), 15);
}

TEST(AtFields, OperatorScanWithListsEmptyFieldsAndRanges)
{
    auto fields =
        Read("(2,\"Op, Name\",\"OpN\",\"26201\",2),(1,\"Other (x)\",\"O\",\"26202\",0),,(0-4),(0-2)");
    ASSERT_EQ(fields.size(), 5u);
    ASSERT_TRUE(fields[0].m_bList);
    ASSERT_EQ(fields[0].m_items.size(), 5u);
    EXPECT_EQ(fields[0].m_items[1].m_text, "Op, Name");
    EXPECT_EQ(fields[0].m_items[3].Number(), 26201);
    EXPECT_EQ(fields[1].m_items[1].m_text, "Other (x)");
    EXPECT_TRUE(fields[2].IsEmpty());
    bool malformed = true;
    EXPECT_EQ(ScanAtValueList(fields[3].m_text, 31, malformed), 0x1Fu);
    EXPECT_FALSE(malformed);
    EXPECT_EQ(fields[4].m_text, "0-2");
}

TEST(AtFields, BlanksHexAndQuotedNumbers)
{
    auto fields = Read(" 2 , \"00C3\",\"1A2B\" ,7");
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].Number(), 2);
    EXPECT_EQ(fields[1].HexNumber(), 0xC3u);
    EXPECT_EQ(fields[2].HexNumber(), 0x1A2Bu);
    EXPECT_EQ(fields[3].Number(), 7);
    EXPECT_EQ(fields[1].Number(), std::nullopt);
    EXPECT_EQ(Read("-5")[0].Number(), -5);
    EXPECT_FALSE(Read("5a")[0].Number());
}

TEST(AtFields, EmptyFieldsCount)
{
    EXPECT_TRUE(Read("").empty());
    EXPECT_EQ(Read(",").size(), 2u);
    EXPECT_EQ(Read("1,,3,").size(), 4u);
    auto list = Read("(),(,)");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].m_items.empty());
    EXPECT_EQ(list[1].m_items.size(), 2u);
}

TEST(AtFields, AQuoteEndsAStringOnlyBeforeASeparator)
{
    auto fields = Read("0,\"He said \"hi\" to me\",15");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[1].m_text, "He said \"hi\" to me");
}

TEST(AtFields, AQuotedStringMaySpanLinesAndTheFieldsEndAtTheLineEnd)
{
    size_t consumed = 0;
    std::string_view text = "1,\"Balance: 5\r\nValid: May\",15\r\n\r\nOK\r\n";
    auto fields = ReadAtFields(text, &consumed);
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 3u);
    EXPECT_EQ((*fields)[1].m_text, "Balance: 5\r\nValid: May");
    EXPECT_EQ(text.substr(consumed, 2), "\r\n");
}

TEST(AtFields, UnclosedStringsAndListsAreMalformed)
{
    for (std::string_view bad : {"0,\"open", "(1,2", "((((((((((1))))))))))", "(1)x"})
    {
        auto fields = ReadAtFields(bad);
        ASSERT_FALSE(fields) << bad;
        EXPECT_EQ(fields.error(), CodecError::Malformed);
    }
}

TEST(AtFields, FindsTheResponseLineByPrefix)
{
    std::string_view text = "\r\n+CREG: 2,1,\"00C3\",\"1A2B\"\r\n+CSQ: 20,99\r\n\r\nOK\r\n";
    auto body = FindAtResponse(text, "+csq");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->substr(0, 5), "20,99");
    EXPECT_FALSE(FindAtResponse(text, "+CS"));
    EXPECT_FALSE(FindAtResponse(text, "+COPS"));
    auto lines = SplitAtLines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "OK");
}

TEST(AtFields, BitsFromRanges)
{
    struct Case
    {
        std::string_view body;
        uint32_t bits;
        bool malformed;
    };
    const Case cases[] = {
        {"(0-2)", 0x7, false},
        {"(1,3)", 0xA, false},
        {"(0,1,4)", 0x13, false},
        {"(0-1,4)", 0x13, false},
        {"(0-6)", 0x1F, false},
        {"(7)", 0, false},
        {"(a)", 0, true},
        {"2", 0x4, false},
        {"(0,a,2)", 0x5, true},
        {"(1 - 3)", 0xE, false},
        // Only the first list counts; the scan ends where it closes.
        {" (1),(0-4)", 0x2, false},
    };
    for (const auto& c : cases)
    {
        bool malformed = !c.malformed;
        EXPECT_EQ(ScanAtValueList(c.body, 4, malformed), c.bits) << c.body;
        EXPECT_EQ(malformed, c.malformed) << c.body;
    }
}

} // namespace
} // namespace wan::codec
