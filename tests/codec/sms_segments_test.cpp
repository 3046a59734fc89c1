/*
 * Checks how a text is divided into SMS segments, by counting them and by looking at the pieces.
 * Room is 140 octets per segment, less the header that concatenation or a first-segment element
 * needs, and characters of two units must stay whole.
 */
#include "codec/sms_segments.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

std::u16string Letters(size_t count, char16_t letter = u'a')
{
    return std::u16string(count, letter);
}

// An error becomes 0, which cannot be mistaken for a count, since even an empty text takes one
// segment.
size_t Count(std::u16string_view text, SmsCoding coding, size_t firstElements = 0)
{
    auto count = CountSmsSegments(text, coding, firstElements);
    return count ? *count : 0;
}

TEST(SmsSegments, SevenBitTextFitsOneSegmentUpTo160Septets)
{
    struct Case
    {
        std::u16string text;
        size_t segments;
    };
    const Case cases[] = {
        {u"", 1},
        {Letters(160), 1},
        {Letters(161), 2},
        {Letters(306), 2},
        {Letters(307), 3},
        {Letters(158) + u"[", 1}, // 160 septets
        {Letters(159) + u"[", 2}, // 161 septets
        {u"[a", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Count(c.text, SmsCoding::Gsm7), c.segments) << c.text.size();
}

TEST(SmsSegments, AnEscapePairIsNeverCutAcrossSegments)
{
    // 306 septets would fill two segments of 153, but the escape would fall on the boundary.
    std::u16string text = Letters(152) + u"[" + Letters(152);
    auto segments = SplitSmsText(text, SmsCoding::Gsm7);
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->size(), 3u);
    EXPECT_EQ((*segments)[0], Letters(152));
    EXPECT_EQ((*segments)[1], u"[" + Letters(151));
    EXPECT_EQ((*segments)[2], Letters(1));
}

TEST(SmsSegments, Ucs2Takes70CharactersAloneAnd67WithAConcatenationElement)
{
    auto segments = SplitSmsText(Letters(141, u'\u0436'), SmsCoding::Ucs2);
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->size(), 3u);
    EXPECT_EQ((*segments)[0].size(), 67u);
    EXPECT_EQ((*segments)[2].size(), 7u);
    EXPECT_EQ(Count(Letters(70, u'\u0436'), SmsCoding::Ucs2), 1u);
    EXPECT_EQ(Count(Letters(71, u'\u0436'), SmsCoding::Ucs2), 2u);
}

TEST(SmsSegments, ASurrogatePairStaysInOneSegment)
{
    // The pair would be units 67 and 68, on either side of the cut, so the first segment ends one
    // unit short at 66.
    std::u16string text = Letters(66, u'\u0436') + u"\U0001F600" + Letters(10, u'\u0436');
    auto segments = SplitSmsText(text, SmsCoding::Ucs2);
    ASSERT_TRUE(segments);
    EXPECT_EQ((*segments)[0].size(), 66u);
    EXPECT_EQ((*segments)[1].substr(0, 2), u"\U0001F600");
}

TEST(SmsSegments, AFirstSegmentElementTakesRoomFromTheFirstSegmentOnly)
{
    // A reply-address element of 8 octets: one segment now holds (140 - 9) octets' worth of septets.
    EXPECT_EQ(Count(Letters(149), SmsCoding::Gsm7, 8), 1u);
    EXPECT_EQ(Count(Letters(150), SmsCoding::Gsm7, 8), 2u);
    auto segments = SplitSmsText(Letters(300), SmsCoding::Gsm7, 8);
    ASSERT_TRUE(segments);
    EXPECT_EQ((*segments)[0].size(), 144u); // a header of 14 octets ends on a septet boundary
    EXPECT_EQ((*segments)[1].size(), 153u);
}

TEST(SmsSegments, TooLongATextOrAnUnknownCodingIsAnError)
{
    // 255 parts is the most that the one-octet count allows, and one more letter is refused.
    auto longest = CountSmsSegments(Letters(255 * 153), SmsCoding::Gsm7);
    ASSERT_TRUE(longest);
    EXPECT_EQ(*longest, 255u);
    auto tooLong = CountSmsSegments(Letters(255 * 153 + 1), SmsCoding::Gsm7);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error(), CodecError::TextTooLong);
    // The coding is refused even for a single character that would need no splitting.
    for (SmsCoding coding : {SmsCoding::None, SmsCoding::Data8, static_cast<SmsCoding>(3)})
    {
        auto count = CountSmsSegments(u"x", coding);
        ASSERT_FALSE(count);
        EXPECT_EQ(count.error(), CodecError::UnsupportedCoding);
    }
}

} // namespace
} // namespace wan::codec
