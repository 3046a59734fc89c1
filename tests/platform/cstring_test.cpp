#include <wan/wan_string.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace
{
// The conversions below are stated for the Western code page that a new prefix runs with.
constexpr UINT kWesternCodePage = 1252;

TEST(CStringTest, NullAndCountedConstructionKeepExactlyWhatWasGiven)
{
    const char* pszNull = nullptr;
    EXPECT_TRUE(CString(pszNull).IsEmpty());
    EXPECT_TRUE(CStringW(static_cast<const wchar_t*>(nullptr)).IsEmpty());
    EXPECT_STREQ(CString().GetString(), "");

    const CString counted("ab\0cd", 5);
    EXPECT_EQ(counted.GetLength(), 5);
    EXPECT_EQ(counted.GetAt(3), 'c');
    EXPECT_EQ(CString('x', 3), "xxx");
    EXPECT_TRUE(CString('x', -1).IsEmpty());
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr), 4).IsEmpty());
}

TEST(CStringTest, CopiesAreDeepAndMovesLeaveTheSourceEmpty)
{
    CString original("modem");
    CString copy(original);
    copy.SetAt(0, 'M');
    copy.GetBuffer(64)[1] = 'O';
    copy.ReleaseBuffer();
    EXPECT_EQ(original, "modem");
    EXPECT_EQ(copy, "MOdem");
    EXPECT_NE(original.GetString(), copy.GetString());

    CString moved(std::move(copy));
    EXPECT_EQ(moved, "MOdem");
    EXPECT_TRUE(copy.IsEmpty());
    original = std::move(moved);
    EXPECT_EQ(original, "MOdem");
    original = original; // self-assignment keeps the text
    EXPECT_EQ(original, "MOdem");
}

TEST(CStringTest, WidthConversionGoesThroughTheAnsiCodePage)
{
    if (GetACP() != kWesternCodePage)
        GTEST_SKIP() << "code page " << GetACP();
    const CStringW wide(L"Caf\u00e9 \u20ac");
    const CString narrow(wide);
    EXPECT_STREQ(narrow.GetString(), "Caf\xe9 \x80");
    EXPECT_EQ(CStringW(narrow), wide);
    EXPECT_STREQ(CStringW("\xe9t\xe9").GetString(), L"\u00e9t\u00e9");
    // A character the code page lacks becomes its default character.
    EXPECT_STREQ(CString(L"\u4e2d!").GetString(), "?!");

    CString assigned;
    assigned = L"\u00fc";
    assigned += L"ber";
    EXPECT_STREQ(assigned.GetString(), "\xfc"
                                       "ber");
    EXPECT_EQ(CStringW(L"x\0y", 3).GetLength(), 3);
}

TEST(CStringTest, ExtractionClampsOutOfRangeArguments)
{
    const CString text("AT+CSQ");
    struct CASE
    {
        CString actual;
        const char* expected;
    } cases[] = {
        {text.Left(2), "AT"},
        {text.Left(-1), ""},
        {text.Left(99), "AT+CSQ"},
        {text.Right(3), "CSQ"},
        {text.Right(99), "AT+CSQ"},
        {text.Right(-2), ""},
        {text.Mid(3), "CSQ"},
        {text.Mid(-4), "AT+CSQ"},
        {text.Mid(6), ""},
        {text.Mid(99), ""},
        {text.Mid(2, 2), "+C"},
        {text.Mid(4, 99), "SQ"},
        {text.Mid(1, -1), ""},
        {text.SpanIncluding("TA"), "AT"},
        {text.SpanExcluding("+"), "AT"},
        {text.SpanExcluding(""), "AT+CSQ"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
    EXPECT_EQ(text.GetAt(6), '\0');
    EXPECT_EQ(text[-1], '\0');
}

TEST(CStringTest, SearchesAnswerIndexesOrMinusOne)
{
    const CString text("+CMGL: 1,\"REC READ\"");
    EXPECT_EQ(text.Find(','), 8);
    EXPECT_EQ(text.Find('R', 11), 14);
    EXPECT_EQ(text.Find('R', 99), -1);
    EXPECT_EQ(text.Find("READ"), 14);
    EXPECT_EQ(text.Find("REC", 11), -1);
    EXPECT_EQ(text.Find(""), 0);
    EXPECT_EQ(text.Find(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(text.ReverseFind('"'), 18);
    EXPECT_EQ(text.ReverseFind('#'), -1);
    EXPECT_EQ(text.FindOneOf(":,"), 5);
    EXPECT_EQ(text.FindOneOf("#"), -1);
}

TEST(CStringTest, EditsReportWhatTheyChanged)
{
    CString text("a-b-c");
    EXPECT_EQ(text.Replace('-', '+'), 2);
    EXPECT_EQ(text, "a+b+c");
    EXPECT_EQ(text.Replace("+", "--"), 2);
    EXPECT_EQ(text, "a--b--c");
    EXPECT_EQ(text.Replace("", "x"), 0);
    EXPECT_EQ(text.Replace("--", nullptr), 2);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(text.Remove('b'), 1);
    EXPECT_EQ(text, "ac");
    EXPECT_EQ(text.Insert(1, 'b'), 3);
    EXPECT_EQ(text.Insert(99, "de"), 5);
    EXPECT_EQ(text.Insert(-3, ">"), 6);
    EXPECT_EQ(text, ">abcde");
    EXPECT_EQ(text.Delete(0), 5);
    EXPECT_EQ(text.Delete(3, 99), 3);
    EXPECT_EQ(text.Delete(99, 1), 3);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(text.MakeReverse(), "cba");
    EXPECT_EQ(CString("Modem \xe9").MakeUpper(), "MODEM \xe9");
    EXPECT_EQ(CStringW(L"AT+CGMI").MakeLower(), L"at+cgmi");
}

TEST(CStringTest, TrimmingWithAndWithoutACharacterSet)
{
    EXPECT_EQ(CString(" \t\r\nOK\r\n ").Trim(), "OK");
    EXPECT_EQ(CString("  OK  ").TrimLeft(), "OK  ");
    EXPECT_EQ(CString("  OK  ").TrimRight(), "  OK");
    EXPECT_EQ(CString("\"quoted\"").Trim('"'), "quoted");
    EXPECT_EQ(CString("0012300").TrimLeft('0'), "12300");
    EXPECT_EQ(CString("0012300").TrimRight("0"), "00123");
    EXPECT_EQ(CString("\r\n+CREG\r\n").Trim("\r\n"), "+CREG");
    EXPECT_EQ(CString("   ").Trim(), "");
    EXPECT_EQ(CStringW(L" \u00e9 ").Trim(), L"\u00e9");
}

TEST(CStringTest, TokenizeWalksFieldsAndSkipsRepeatedDelimiters)
{
    const CString text(",,1,,\"Op\",2,");
    int iStart = 0;
    std::string seen;
    for (CString token = text.Tokenize(",", iStart); iStart != -1; token = text.Tokenize(",", iStart))
        seen += std::string(token) + "|";
    EXPECT_EQ(seen, "1|\"Op\"|2|");

    iStart = 0;
    EXPECT_EQ(text.Tokenize("", iStart), text);
    EXPECT_TRUE(text.Tokenize("", iStart).IsEmpty());
    EXPECT_EQ(iStart, -1);
    iStart = -5;
    EXPECT_TRUE(text.Tokenize(",", iStart).IsEmpty());
    EXPECT_EQ(iStart, -1);
}

TEST(CStringTest, ComparisonIsOrdinalAndCompareNoCaseFoldsAscii)
{
    const CString ok("OK");
    EXPECT_TRUE(ok == "OK");
    EXPECT_TRUE("OK" == ok);
    EXPECT_TRUE(ok != "ok");
    EXPECT_TRUE(ok < CString("Ok"));
    EXPECT_TRUE(CString("ERROR") < ok);
    EXPECT_EQ(ok.Compare("OL"), -1);
    EXPECT_EQ(ok.Compare(nullptr), 1);
    EXPECT_EQ(ok.CompareNoCase("ok"), 0);
    EXPECT_EQ(ok.CompareNoCase("OKAY"), -1);
    EXPECT_EQ(CStringW(L"End").CompareNoCase(L"END"), 0);
    EXPECT_EQ(CString("a") + "b" + 'c' + CString("d"), "abcd");
    EXPECT_EQ('>' + CString("x"), ">x");
}

TEST(CStringTest, BufferGrowsKeepsTextAndReleaseFindsTheLength)
{
    CString text("+CPIN");
    char* buffer = text.GetBuffer(300);
    EXPECT_STREQ(buffer, "+CPIN");
    std::fill(buffer, buffer + 300, 'x');
    buffer[299] = '\0';
    text.ReleaseBuffer();
    EXPECT_EQ(text.GetLength(), 299);

    text.GetBuffer(10);
    text.ReleaseBuffer(4);
    EXPECT_EQ(text, "xxxx");
    text.GetBuffer(0)[2] = '\0';
    text.ReleaseBuffer(-1);
    EXPECT_EQ(text, "xx");

    CString empty;
    empty.GetBuffer()[0] = '\0'; // the shared empty block must never be handed out for writing
    empty.ReleaseBuffer();
    EXPECT_TRUE(empty.IsEmpty());

    CStringW zeros;
    EXPECT_EQ(zeros.GetBufferSetLength(3)[3], L'\0');
    EXPECT_EQ(zeros.GetLength(), 3);

    CStringW sized;
    std::wcscpy(sized.GetBufferSetLength(5), L"12345");
    sized.ReleaseBuffer(99);
    EXPECT_EQ(sized.GetLength(), 5);
}

TEST(CStringTest, AppendingItselfSurvivesTheBlockMoving)
{
    CString text("ab");
    for (int i = 0; i < 12; ++i)
        text += text;
    EXPECT_EQ(text.GetLength(), 2 << 12);
    EXPECT_EQ(text.Right(4), "abab");

    CString part("0123456789");
    part.Append(part.GetString() + 5);
    EXPECT_EQ(part, "012345678956789");
    part = part.GetString() + 10;
    EXPECT_EQ(part, "56789");
    part.Insert(2, part);
    EXPECT_EQ(part, "5656789789");
    part.Replace("89", part);
    EXPECT_EQ(part.GetLength(), 10 - 4 + 2 * 10);
}
} // namespace
