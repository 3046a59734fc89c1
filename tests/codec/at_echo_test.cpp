#include "codec/at_echo.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

TEST(AtEcho, RemovesATrueEcho)
{
    EchoFilter filter;
    filter.Expect("AT+CSQ\r");
    EXPECT_EQ(filter.Strip("AT+CSQ\r\r\n+CSQ: 20,99\r\n\r\nOK\r\n"), "\r\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
    EXPECT_FALSE(filter.IsPending());
    // The echo is gone; the same text later is an answer.
    EXPECT_EQ(filter.Strip("AT+CSQ\r"), "AT+CSQ\r");
}

TEST(AtEcho, AMessageBodyEchoedAfterThePromptsBlankIsRemoved)
{
    EchoFilter filter;
    filter.Expect("0011000A\x1A\r");
    EXPECT_EQ(filter.Strip(" 0011000A\x1A\r\n+CMGW: 1\r\n"), " \r\n+CMGW: 1\r\n");
}

TEST(AtEcho, AnAnswerThatOnlyResemblesTheCommandStays)
{
    struct Case
    {
        std::string_view command;
        std::string_view received;
    };
    const Case cases[] = {
        {"AT+CPIN?\r", "\r\n+CPIN: READY\r\n\r\nOK\r\n"}, // "READY" keeps its A
        {"AT\r", "\r\nOK\r\n"},
        {"AT+CSQ\r", "AT+CSX\r\nOK\r\n"},
        {"ATE0\r", "\r\nERROR\r\n"},
    };
    for (const auto& c : cases)
    {
        EchoFilter filter;
        filter.Expect(c.command);
        EXPECT_EQ(filter.Strip(c.received), c.received) << c.command;
        EXPECT_FALSE(filter.IsPending());
    }
}

TEST(AtEcho, AnEchoSplitAcrossReadsIsRemovedFromEach)
{
    EchoFilter filter;
    filter.Expect("AT+CMGS=23\r");
    EXPECT_EQ(filter.Strip("AT+CM"), "");
    EXPECT_TRUE(filter.IsPending());
    EXPECT_EQ(filter.Strip("GS=23\r\r\n> "), "\r\r\n> ");
    EXPECT_FALSE(filter.IsPending());
}

TEST(AtEcho, LeadingLineEndsAreKeptAndNothingIsExpectedWithoutACommand)
{
    EchoFilter filter;
    EXPECT_EQ(filter.Strip("AT\r"), "AT\r");
    filter.Expect("AT\r");
    EXPECT_EQ(filter.Strip("\r\nAT\r\nOK"), "\r\n\r\nOK");
}

TEST(AtEcho, TheEchoIsFoundWhereItsLineBegins)
{
    // What the card sent before it read the command comes first: the end of an older answer.
    struct Case
    {
        std::string_view command;
        std::string_view received;
        size_t at;
    };
    const Case cases[] = {
        {"AT+CSQ\r", "\r\nAT+CSQ\r\r\n+CSQ: 20,99\r\n", 0},
        {"AT+CSQ\r", "\r\nOK\r\nAT+CSQ\r\r\n+CSQ: 20,99\r\n", 6},
        {"AT+CSQ\r", "\r\n+CME ERROR: 10\r\nAT+CS", 18}, // the rest of the echo comes in the next read
        {"AT+CSQ\r", "\r\nOK\r\n", std::string_view::npos},
        {"AT\r", "\r\n+CPBR: 1\r\nATTIC\r\nOK\r\n", std::string_view::npos}, // a line that only begins so
        {"AT+CPIN?\r", "\r\n+CPIN: READY\r\n", std::string_view::npos},
    };
    for (const auto& c : cases)
    {
        EchoFilter filter;
        filter.Expect(c.command);
        EXPECT_EQ(filter.Find(c.received), c.at) << c.received;
        EXPECT_TRUE(filter.IsPending()) << "finding takes nothing";
    }

    EchoFilter filter;
    filter.Expect("AT+CSQ\r");
    EXPECT_EQ(filter.Strip(std::string_view("\r\nOK\r\nAT+CSQ\r\r\nOK\r\n").substr(6)), "\r\r\nOK\r\n");
    EXPECT_EQ(filter.Find("AT+CSQ\r"), std::string_view::npos) << "nothing expected once it is removed";
}

} // namespace
} // namespace wan::codec
