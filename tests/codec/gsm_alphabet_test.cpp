/*
 * Checks 7-bit coding in two layers: characters to septets and back, then septets to octets and
 * back. The alphabet cases feed SeptetsFromText straight into TextFromSeptets, so packing plays no
 * part in their results; the Septets cases add PackSeptets and UnpackSeptets, which must be given
 * the same fill.
 */
#include "codec/gsm_alphabet.h"
#include "codec/septets.h"
#include "test_text.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{
using test::Bytes;
using test::Wide;

TEST(GsmAlphabet, EveryDefaultCharacterCodesBackToItsSeptet)
{
    for (uint8_t septet = 0; septet < kGsmAlphabetSize; ++septet)
    {
        // The escape only introduces an extension code, so it has no character to code back.
        if (septet == kGsmEscape)
            continue;
        auto code = GsmCodeOf(kGsmDefaultToUcs2[septet]);
        ASSERT_TRUE(code) << int(septet);
        EXPECT_EQ(code->m_septet, septet);
        EXPECT_FALSE(code->m_bEscaped);
    }
}

TEST(GsmAlphabet, ExtensionCharactersTakeTheEscape)
{
    const std::u16string text = u"^{}\\[~]|\u20AC\f";
    const uint8_t codes[] = {0x14, 0x28, 0x29, 0x2F, 0x3C, 0x3D, 0x3E, 0x40, 0x65, 0x0A};
    for (size_t i = 0; i < text.size(); ++i)
    {
        auto code = GsmCodeOf(text[i]);
        ASSERT_TRUE(code);
        EXPECT_TRUE(code->m_bEscaped);
        EXPECT_EQ(code->m_septet, codes[i]);
    }
    // Escape + 0x0A is a page break that no text shows; it reads back as '?'.
    EXPECT_EQ(TextFromSeptets(SeptetsFromText(text)), u"^{}\\[~]|\u20AC?");
}

TEST(GsmAlphabet, ChoosesUcs2ForWhatTheAlphabetLacksAndForTheEuro)
{
    struct Case
    {
        std::u16string text;
        SmsCoding coding;
    };
    // The braces and the euro both need the escape, yet only the euro moves a text to UCS2, so
    // needing the escape does not decide the coding.
    const Case cases[] = {
        {u"", SmsCoding::Gsm7},
        {u"Hello @ [world] {~}", SmsCoding::Gsm7},
        {u"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF \u00A3\u00A5\u00A7", SmsCoding::Gsm7},
        {u"\u00E7a va", SmsCoding::Ucs2}, // c cedilla lower case is not in the alphabet
        {u"\u00FF", SmsCoding::Ucs2},
        {u"\u0100", SmsCoding::Ucs2},
        {u"\u0394", SmsCoding::Ucs2},   // Greek letters of the alphabet are above U+00FF
        {u"5 \u20AC", SmsCoding::Ucs2}, // the euro goes in UCS2
        {u"`", SmsCoding::Ucs2},
        {u"tab\there", SmsCoding::Ucs2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseCoding(c.text), c.coding) << test::Narrow(c.text);
}

TEST(GsmAlphabet, ForcedIntoSevenBitsALackingCharacterBecomesAQuestionMark)
{
    EXPECT_EQ(TextFromSeptets(SeptetsFromText(u"a\u00E7b\u00FFc\u0100d")), u"a?b?c?d");
}

TEST(GsmAlphabet, AnEscapeAtTheEndProducesNothing)
{
    const uint8_t septets[] = {0x41, kGsmEscape};
    EXPECT_EQ(TextFromSeptets(septets), u"A");
    // The first escape takes the second as its extension code, which shows as one space. The 0x41
    // is then read plainly; were the second escape to open a new pair, the 'A' would be lost.
    const uint8_t doubled[] = {kGsmEscape, kGsmEscape, 0x41};
    EXPECT_EQ(TextFromSeptets(doubled), u" A");
}

TEST(Septets, PackTheWayTheStandardShowsIt)
{
    EXPECT_EQ(PackSeptets(SeptetsFromText(u"hello")), Bytes("E8329BFD06"));
    // "[a": escape, 0x3C, 'a' in three septets.
    EXPECT_EQ(SeptetsFromText(u"[a"), (std::vector<uint8_t>{0x1B, 0x3C, 0x61}));
    // After a six-octet header one fill bit comes first.
    auto packed = PackSeptets(SeptetsFromText(u"hello"), 1);
    // The fill moves every septet up one bit: 'h', 0x68, now starts the octets as 0xD0.
    EXPECT_EQ(packed, Bytes("D06536FB0D"));
}

TEST(Septets, UnpackIsBoundedByTheOctetsThere)
{
    auto octets = Bytes("E8329BFD06");
    EXPECT_EQ(TextFromSeptets(UnpackSeptets(octets, 0, 5)), u"hello");
    EXPECT_EQ(TextFromSeptets(UnpackSeptets(octets, 0, 2)), u"he");
    // Asking for more than five octets hold gives what they hold.
    EXPECT_EQ(UnpackSeptets(octets, 0, 1000).size(), 5u);
    // Six fill bits leave 34 of the 40, so four whole septets.
    EXPECT_EQ(UnpackSeptets(octets, 6, 1000).size(), 4u);
    EXPECT_TRUE(UnpackSeptets({}, 0, 10).empty());
}

TEST(Septets, RoundTripWithEveryFill)
{
    std::vector<uint8_t> septets;
    for (uint8_t s = 0; s < 100; ++s)
        septets.push_back(static_cast<uint8_t>(s * 37 % 128));
    for (unsigned fill = 0; fill <= kMaxFillBits; ++fill)
    {
        auto packed = PackSeptets(septets, fill);
        EXPECT_EQ(packed.size(), PackedOctets(septets.size(), fill));
        // The count must be passed: with fill 5, 100 septets take 705 bits in 89 octets, and the 7
        // spare bits would read as one more septet.
        EXPECT_EQ(UnpackSeptets(packed, fill, septets.size()), septets) << fill;
    }
}

TEST(Septets, FillBitsAfterAHeader)
{
    EXPECT_EQ(FillBitsAfter(0), 0u);
    EXPECT_EQ(FillBitsAfter(6), 1u); // UDHL 5: the concatenation element
    EXPECT_EQ(FillBitsAfter(7), 0u);
    EXPECT_EQ(FillBitsAfter(12), 2u);
    EXPECT_EQ(SeptetsIn(140), 160u);
    // 134 octets are 1072 bits; less the fill bit, 1071 make exactly 153 septets.
    EXPECT_EQ(SeptetsIn(134, 1), 153u);
}

} // namespace
} // namespace wan::codec
