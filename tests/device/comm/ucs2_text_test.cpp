#include "device/comm/ucs2_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(Ucs2Text, AnAnswerLineHasItsQuotedStringsDecodedAndItsNarrowCopyKept)
{
    CUcs2Decoder answer("+CSCA: \"002B0031\",145", true);
    EXPECT_STREQ(answer.GetWideText(), L"+CSCA: \"+1\",145");
    const char* narrow = answer.GetText();
    EXPECT_STREQ(narrow, "+CSCA: \"+1\",145");
    EXPECT_EQ(answer.GetText(), narrow) << "the copy is made once";

    CUcs2Decoder whole("00480069", false);
    EXPECT_STREQ(whole.GetWideText(), L"Hi");
    EXPECT_STREQ(whole.GetText(), "Hi");
}

TEST(Ucs2Text, NullTextsHaveNoBuffers)
{
    CUcs2Decoder nothing(nullptr, true);
    EXPECT_EQ(nothing.GetWideText(), nullptr);
    EXPECT_EQ(nothing.GetText(), nullptr);
    EXPECT_STREQ(CUcs2Encoder(static_cast<const char*>(nullptr)).GetBuffer(), "");
}

TEST(Ucs2Text, ACommandHasItsQuotedStringsEncodedFromEitherWidth)
{
    EXPECT_STREQ(CUcs2Encoder("AT+CSCA=\"+1\",145").GetBuffer(), "AT+CSCA=\"002B0031\",145");
    EXPECT_STREQ(CUcs2Encoder(L"AT+CPBW=,\"1\",129,\"\u0416\"").GetBuffer(),
                 "AT+CPBW=,\"0031\",129,\"0416\"");
}

} // namespace
