#include <wan/wan_string.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr UINT kWesternCodePage = 1252;

// FormatV carries no compile-time check, so the table may hold cases that the check would refuse.
template <typename XCHAR> CStringT<XCHAR> Fmt(const XCHAR* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    CStringT<XCHAR> text;
    text.FormatV(pszFormat, args);
    va_end(args);
    return text;
}

template <typename STRING, typename XCHAR> struct FORMAT_CASE
{
    STRING actual;
    std::basic_string<XCHAR> expected;
};

std::string PointerText(const char* pszDigits)
{
    const std::string digits(pszDigits);
    return std::string(2 * sizeof(void*) - digits.size(), '0') + digits;
}

TEST(CStringFormatTest, EightBitConversions)
{
    int written = 7;
    const std::vector<FORMAT_CASE<CString, char>> cases = {
        {Fmt("%d|%i", 42, -42), "42|-42"},
        {Fmt("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
        {Fmt("%+d|% d|%+d", 7, 7, -7), "+7| 7|-7"},
        {Fmt("%0.1d|%.0d|%.3d|%5.3d", 0, 0, 7, 7), "0||007|  007"},
        {Fmt("%u|%lu", 4294967295u, 4000000000ul), "4294967295|4000000000"},
        {Fmt("%x|%X|%#x|%#X|%#x", 255, 255, 255, 255, 0), "ff|FF|0xff|0XFF|0"},
        {Fmt("%08X|%02X|%04x", 0xBEEFu, 0x7u, 0xABu), "0000BEEF|07|00ab"},
        {Fmt("%o|%#o", 8, 8), "10|010"},
        {Fmt("%I64d|%lld", -1234567890123LL, LLONG_MIN), "-1234567890123|-9223372036854775808"},
        {Fmt("%I64u|%llx|%I64X", ULLONG_MAX, 0x1122334455667788ULL, 0xABCDEF0123ULL),
         "18446744073709551615|1122334455667788|ABCDEF0123"},
        {Fmt("%ld|%I32d", -2147483647L - 1, 5), "-2147483648|5"},
        {Fmt("%hd|%hu|%hhu", 65537, 65535 + 3, 257), "1|2|1"},
        {Fmt("%Iu|%zu|%Id", static_cast<std::size_t>(SIZE_MAX), std::size_t{3},
             static_cast<std::ptrdiff_t>(-3)),
         std::to_string(SIZE_MAX) + "|3|-3"},
        {Fmt("[%*d][%-*d][%*d]", 5, 42, 4, 1, -4, 2), "[   42][1   ][2   ]"},
        {Fmt("[%.*s][%.*s]", 3, "abcdef", -1, "ab"), "[abc][ab]"},
        {Fmt("100%% sure%%"), "100% sure%"},
        {Fmt("%c%3c%-3c|", 'A', 'b', 'c'), "A  bc  |"},
        {Fmt("%s|%8s|%-8s|%.2s", "text", "right", "left", "cut"), "text|   right|left    |cu"},
        {Fmt("%s|%S", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)),
         "(null)|(null)"},
        {Fmt("%S|%ls|%ws|%hs|%hS", L"wide", L"long", L"ws", "short", "hS"), "wide|long|ws|short|hS"},
        {Fmt("%lc%C%hc", L'w', L'W', 'h'), "wWh"},
        {Fmt("%6S|%-6S|%.2S", L"ab", L"cd", L"efgh"), "    ab|cd    |ef"},
        {Fmt("%p", reinterpret_cast<void*>(0x1234)), PointerText("1234")},
        {Fmt("[%20p]", reinterpret_cast<void*>(0xAB)),
         "[" + std::string(20 - 2 * sizeof(void*), ' ') + PointerText("AB") + "]"},
        {Fmt("%.2f|%5.1f|%-6.2f|%+.0f", 3.14159, 3.14159, 2.5, 2.0), "3.14|  3.1|2.50  |+2"},
        {Fmt("%y%d", 1), "%y1"},
        {Fmt("end%"), "end%"},
        {Fmt("a%nb%d", &written, 3), "ab3"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(std::string(cases[i].actual.GetString(), cases[i].actual.GetLength()), cases[i].expected)
            << "case " << i;
    EXPECT_EQ(written, 7) << "%n must never write";
}

TEST(CStringFormatTest, SixteenBitConversionsSwapTheMeaningOfSAndC)
{
    const std::vector<FORMAT_CASE<CStringW, wchar_t>> cases = {
        {Fmt(L"%s|%S", L"own", "other"), L"own|other"},
        {Fmt(L"%hs|%ls|%hS|%lS", "h", L"l", "hS", L"lS"), L"h|l|hS|lS"},
        {Fmt(L"%c%C%hc%lc", L'\u20ac', 'a', 'b', L'c'), L"\u20acabc"},
        {Fmt(L"[%-6s][%6S][%.1s]", L"ab", "cd", L"xyz"), L"[ab    ][    cd][x]"},
        {Fmt(L"%d|%05d|%I64d|%llu|%08lX", -5, 42, -1234567890123LL, ULLONG_MAX, 0xDEADBEEFul),
         L"-5|00042|-1234567890123|18446744073709551615|DEADBEEF"},
        {Fmt(L"%*d|%.*S", 4, 1, 2, "abc"), L"   1|ab"},
        {Fmt(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {Fmt(L"%.1f%%", 99.44), L"99.4%"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(std::wstring(cases[i].actual.GetString(), cases[i].actual.GetLength()), cases[i].expected)
            << "case " << i;
    const std::string pointer = PointerText("BEEF");
    EXPECT_EQ(Fmt(L"%p", reinterpret_cast<void*>(0xBEEF)), CStringW(pointer.c_str()));
}

TEST(CStringFormatTest, TextOfTheOtherWidthIsConvertedThroughTheAnsiCodePage)
{
    if (GetACP() != kWesternCodePage)
        GTEST_SKIP() << "code page " << GetACP();
    EXPECT_STREQ(Fmt("%S|%C", L"Caf\u00e9", L'\u00fc').GetString(), "Caf\xe9|\xfc");
    EXPECT_STREQ(Fmt(L"%S|%C", "Caf\xe9", '\xfc').GetString(), L"Caf\u00e9|\u00fc");
    EXPECT_STREQ(Fmt("%S", L"\u4e2d").GetString(), "?");
}

TEST(CStringFormatTest, FormatReplacesAndAppendFormatAppends)
{
    CString text("old");
    text.Format("%s:%d", "CSQ", 17);
    EXPECT_EQ(text, "CSQ:17");
    text.AppendFormat(",%S", L"99");
    EXPECT_EQ(text, "CSQ:17,99");
    // The string itself may be an argument of its own format.
    text.Format("[%s]", text.GetString());
    EXPECT_EQ(text, "[CSQ:17,99]");

    CStringW wide;
    wide.Format(L"%s %S", L"Port", "COM7");
    wide.AppendFormat(L" %d", 115200);
    EXPECT_EQ(wide, L"Port COM7 115200");

    const std::string longText(5000, 'z');
    text.Format("%s%s", longText.c_str(), longText.c_str());
    EXPECT_EQ(text.GetLength(), 10000);
}
} // namespace
