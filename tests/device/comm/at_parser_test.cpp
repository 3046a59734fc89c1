// The pieces every AT parser shares: the trampoline, the pending-until-OK frame and the format-error
// counter.
#include "device/comm/at_parser.h"

#include <support/sondrel/log_capture.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

// Its handler returns AT_PARSER_DONE and the override below returns AT_PARSER_CONSUMED, so the
// value that comes back through the trampoline tells which of the two ran.
class CBaseCard
{
public:
    virtual ~CBaseCard() = default;
    virtual AT_PARSER_RESULT_ENUM ParseCSQ(const char*, AT_RESPONSE_ENUM) { return AT_PARSER_DONE; }
    AT_PARSER_TRAMPOLINE(CBaseCard, CSQ)
};

class CVendorCard : public CBaseCard
{
public:
    AT_PARSER_RESULT_ENUM ParseCSQ(const char* text, AT_RESPONSE_ENUM) override
    {
        // Kept as a copy so that the test can compare the text after the call has returned.
        m_strSeen = text;
        return AT_PARSER_CONSUMED;
    }
    std::string m_strSeen;
};

TEST(ParserTrampoline, ReachesTheOverrideAndRefusesANullDevice)
{
    CVendorCard card;
    // The trampoline is given the base pointer, so only virtual dispatch can lead it to the
    // override.
    CBaseCard* base = &card;
    EXPECT_EQ(CBaseCard::ParseCSQTrampoline("+CSQ: 9,99", AT_RESPONSE_LINE, base), AT_PARSER_CONSUMED);
    EXPECT_EQ(card.m_strSeen, "+CSQ: 9,99");
    // AT_PARSER_ERROR is returned by neither handler, so it can only come from the trampoline
    // itself.
    EXPECT_EQ(CBaseCard::ParseCSQTrampoline("+CSQ: 9,99", AT_RESPONSE_LINE, nullptr), AT_PARSER_ERROR);
}

TEST(PendingUntilOk, ParsesOnlyTheWholeAnswer)
{
    struct CASE
    {
        AT_RESPONSE_ENUM response;
        AT_PARSER_RESULT_ENUM result;
        bool bParsed;
    };
    const CASE cases[] = {
        {AT_RESPONSE_LINE, AT_PARSER_PENDING, false},
        {AT_RESPONSE_OK, AT_PARSER_DONE, true},
        {AT_RESPONSE_ERROR, AT_PARSER_ERROR, false},
    };
    for (const CASE& c : cases)
    {
        // Fresh for each row: a parse in the OK row must not carry over into the ERROR row, which
        // expects none.
        bool bParsed = false;
        EXPECT_EQ(ParseAtFinalOk(c.response,
                                 [&]
                                 {
                                     // Runs only for the OK row, whose AT_PARSER_DONE is this
                                     // callback's own return value; the other two results come
                                     // without it.
                                     bParsed = true;
                                     return AT_PARSER_DONE;
                                 }),
                  c.result);
        EXPECT_EQ(bParsed, c.bParsed);
    }
}

TEST(FormatErrorCounter, LogsThreeInARowThenAgainAfterAGoodAnswer)
{
    static CAtFormatErrorCounter s_counter;
    CLogCapture log;
    const auto lines = [&] { return log.GetLines().size(); };
    // Failures 1 to 3 are logged, 4 and 5 are silent, yet each of the five still returns
    // AT_PARSER_ERROR.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s_counter.Fail("GSM DEVICE", "GprsModemGeneric: Unexpected format in +CSQ processing: %s",
                                 "+CSQ"),
                  AT_PARSER_ERROR);
    EXPECT_EQ(lines(), 3u);
    EXPECT_TRUE(log.HasLine("GSM DEVICE", "GprsModemGeneric: Unexpected format in +CSQ processing: +CSQ"));

    s_counter.Reset();
    s_counter.Fail("GSM DEVICE", "GprsModemGeneric: Unexpected format in +CSQ processing: %s", "+CSQ: x");
    // The log is not emptied by the reset, so this is the 3 earlier lines plus 1 new one.
    EXPECT_EQ(lines(), 4u);
}

} // namespace
