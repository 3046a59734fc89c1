/*
 * Checks how SMS bodies are cut into lines or refused, which texts count as e-mail addresses, and
 * how address, subject and body join into one text. A result that can fail is asserted before it
 * is dereferenced, so an unexpected refusal ends the test there.
 */
#include "codec/sms_text.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

TEST(SmsText, TextModeBodyIsCutAtLineFeeds)
{
    auto lines = TextModeBodyLines("first line\nsecond line");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string_view>{"first line", "second line"}));
    // An empty body succeeds with one line, not with an empty list.
    auto single = TextModeBodyLines("");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->size(), 1u);
}

// The literals are split after the escape because \x takes every hex digit that follows: unsplit,
// the A of AT would join 1A.
TEST(SmsText, ABodyThatWouldEndItselfIsRefused)
{
    // Ctrl-Z would send the body there and ESC drop it; what follows would run as commands.
    for (std::string_view body : {std::string_view("hi\x1A"
                                                   "AT+CFUN=0\r"),
                                  std::string_view("hi\x1B"
                                                   "ATD123;")})
    {
        auto lines = TextModeBodyLines(body);
        ASSERT_FALSE(lines);
        EXPECT_EQ(lines.error(), CodecError::InvalidArgument);
    }
}

TEST(SmsText, EmailAddresses)
{
    struct Case
    {
        std::u16string_view text;
        bool email;
    };
    // After the @ there must be a dot with text on both sides: "ex.ample." has one despite its
    // trailing dot, "example." has none.
    const Case cases[] = {
        {u"anna@example.org", true}, {u"@example.org", false},
        {u"anna@.org", false},       {u"anna@example.", false},
        {u"anna@ex.ample.", true},   {u"anna", false},
        {u"@a@b.c", true},           {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEmailAddress(c.text), c.email);
}

TEST(SmsText, EmailTextKeepsAddressSubjectAndTheWholeBody)
{
    auto plain = ComposeEmailSms(u"anna@example.org", u"", u"Hello");
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, u"anna@example.org Hello");
    auto subject = ComposeEmailSms(u"anna@example.org", u"Hi", u"Hello");
    ASSERT_TRUE(subject);
    EXPECT_EQ(*subject, u"anna@example.org(Hi)Hello");
    // A body shortened on the way would no longer match the last 500 characters.
    std::u16string body(500, u'x');
    auto longer = ComposeEmailSms(u"a@b.c", u"s", body);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->substr(longer->size() - body.size()), body);
    EXPECT_FALSE(ComposeEmailSms(u"anna", u"", u"Hello"));
}

} // namespace
} // namespace wan::codec
