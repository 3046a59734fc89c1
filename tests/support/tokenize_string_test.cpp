#include <support/pellum/tokenize_string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct SPLIT_CASE
{
    const char* text;
    const char* delimiters;
    bool merge;
    std::vector<std::string> tokens;
    std::string endedBy; // the delimiter after each token, '0' for the end of the text
};

std::vector<SPLIT_CASE> SplitCases()
{
    return {
        {"+CSS: 1,A,1234", " :,", true, {"+CSS", "1", "A", "1234"}, ":,,0"},
        {"+CSS: 1,A,1234", " :,", false, {"+CSS", "", "1", "A", "1234"}, ": ,,0"},
        {"a,,b", ",", false, {"a", "", "b"}, ",,0"},
        {"a,,b", ",", true, {"a", "b"}, ",0"},
        {",a,", ",", false, {"", "a", ""}, ",,0"},
        {",a,", ",", true, {"a"}, ","},
        {"", ",", false, {}, ""},
        {",,,", ",", true, {}, ""},
        {"no delimiter", ",", false, {"no delimiter"}, "0"},
        {"10 0 0 0 0 7", " ,", false, {"10", "0", "0", "0", "0", "7"}, "     0"},
    };
}

} // namespace

TEST(TokenizeString, SplitsByTheTable)
{
    for (const SPLIT_CASE& example : SplitCases())
    {
        SCOPED_TRACE(std::string("\"") + example.text + "\" merge " + (example.merge ? "on" : "off"));
        CTokenizeString tokenizer(example.text, example.delimiters, example.merge);
        EXPECT_EQ(tokenizer.GetCount(), static_cast<int>(example.tokens.size()));
        std::vector<std::string> tokens;
        std::string endedBy;
        for (const char* token = tokenizer.GetFirst(); token; token = tokenizer.GetNext())
        {
            tokens.push_back(token);
            char delimiter = tokenizer.GetTokenDelimiter();
            endedBy += delimiter ? delimiter : '0';
        }
        EXPECT_EQ(tokens, example.tokens);
        EXPECT_EQ(endedBy, example.endedBy);
        EXPECT_EQ(tokenizer.GetNext(), nullptr) << "the end stays the end";
        EXPECT_EQ(tokenizer.GetTokenDelimiter(), 0);
    }
}

TEST(TokenizeString, NewDelimitersApplyFromTheCallThatGivesThem)
{
    CTokenizeString tokenizer("Anna Maria von Berg", " ", true);
    EXPECT_STREQ(tokenizer.GetNext(), "Anna");
    EXPECT_STREQ(tokenizer.GetNext(nullptr), "Maria");
    EXPECT_EQ(tokenizer.GetCount(), 4) << "counting does not move the position";
    EXPECT_STREQ(tokenizer.GetNext(""), "von Berg") << "no delimiters: the rest of the text";
    EXPECT_EQ(tokenizer.GetNext(""), nullptr);

    CTokenizeString runs("Anna   Maria", " ", true);
    runs.GetNext();
    EXPECT_STREQ(runs.GetNext(""), "Maria") << "a run of delimiters ends the token before it";

    CTokenizeString one("Anna", " ", true);
    EXPECT_STREQ(one.GetNext(), "Anna");
    EXPECT_EQ(one.GetNext(""), nullptr);
}

TEST(TokenizeString, FindStrStrContinuesAfterTheFoundToken)
{
    CTokenizeString tokenizer("\r\n+CSS: ?,Z,99999\r\n", " :,\r\n", true);
    EXPECT_STREQ(tokenizer.FindStrStr("CSS"), "+CSS");
    EXPECT_STREQ(tokenizer.GetNext(), "?");
    EXPECT_EQ(tokenizer.FindStrStr("+CSS"), nullptr);

    tokenizer.SetString("OK", nullptr);
    EXPECT_EQ(tokenizer.FindStrStr("+CSS"), nullptr);
    tokenizer.SetString("a;b", ";");
    tokenizer.TreatConsecutiveAsOne(false);
    EXPECT_EQ(tokenizer.GetCount(), 2);
}

TEST(TokenizeString, WideTextSplitsTheSameWay)
{
    CTokenizeString tokenizer(L"Jan  de Vries", L" ", true);
    EXPECT_EQ(tokenizer.GetCountW(), 3);
    EXPECT_STREQ(tokenizer.GetNextW(nullptr), L"Jan");
    EXPECT_STREQ(tokenizer.GetNextW(nullptr), L"de");
    EXPECT_STREQ(tokenizer.GetNextW(L""), L"Vries");
    EXPECT_EQ(tokenizer.GetNextW(L""), nullptr);
    EXPECT_EQ(tokenizer.GetCount(), 0) << "the 8-bit side holds no text";
}
