#include "codec/at_mask.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

TEST(AtMask, SecretArgumentsReadAsStars)
{
    struct Case
    {
        std::string_view line;
        std::string_view logged;
    };
    const Case cases[] = {
        {"AT+CPIN=\"1234\"\r", "AT+CPIN=\"****\"\r"},
        {"AT+CPIN=\"12345678\",\"4321\"\r", "AT+CPIN=\"****\",\"****\"\r"},
        {"at+cpin=\"1234\"", "at+cpin=\"****\""},
        {"AT+CPWD=\"SC\",\"1234\",\"5678\"\r", "AT+CPWD=\"SC\",\"****\",\"****\"\r"},
        {"AT+CLCK=\"SC\",1,\"1234\"\r", "AT+CLCK=\"SC\",1,\"****\"\r"},
        {"AT+CLCK=\"SC\",2\r", "AT+CLCK=\"SC\",2\r"},
        {"AT+CGAUTH=1,1,\"user\",\"pass\"\r", "AT+CGAUTH=1,1,\"user\",\"****\"\r"},
        {"AT^SGAUTH=1,2,\"pass\",\"user\"\r", "AT^SGAUTH=1,2,\"****\",\"****\"\r"},
        {"AT+CGQREQ=1,2,4,3,9,31;^SGAUTH=1,1,\"pw\",\"me\"\r",
         "AT+CGQREQ=1,2,4,3,9,31;^SGAUTH=1,1,\"****\",\"****\"\r"},
        {"AT$QCMIPMASS=secret,1\r", "AT$QCMIPMASS=****,1\r"},
        {"AT$QCMIPMHSS=\"se,cr;et\",0\r", "AT$QCMIPMHSS=\"****\",0\r"},
        {"AT$QCMIPMHSSX=0A0B,1\r", "AT$QCMIPMHSSX=****,1\r"},
        {"AT+NCODE=1,0,123456\r", "AT+NCODE=1,0,****\r"},
        {"$QCMIPMASS: topsecret", "$QCMIPMASS: ****"},
        {"+CSIM: 28,\"0123456789ABCDEF01234567890A9000\"", "+CSIM: 28,\"****\""},
        // A command cut off inside its string, as an echo split across reads shows it.
        {"AT+CPIN=\"12", "AT+CPIN=\"****"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskSecrets(c.line), c.logged) << c.line;
}

TEST(AtMask, EverythingElseStaysAsItWas)
{
    for (std::string_view line :
         {"AT+CPIN?\r", "AT+CPIN=?\r", "+CPIN: SIM PIN", "AT+CSIM=14,\"A0A40000023F00\"\r",
          "AT+CGDCONT=1,\"IP\",\"internet\"\r", "AT$QCMIPMASS?\r", "OK", "", "+CUSD: 0,\"pin 1234\",15",
          "AT+COPS=1,2,\"26201\"\r"})
        EXPECT_EQ(MaskSecrets(line), line);
}

TEST(AtMask, EveryLineOfAnExchangeIsMaskedEchoIncluded)
{
    EXPECT_EQ(MaskSecrets("AT+CPIN=\"1234\"\r\r\nOK\r\n"), "AT+CPIN=\"****\"\r\r\nOK\r\n");
    EXPECT_EQ(LoggableAtText("AT+CLCK=\"SC\",0,\"0000\"\r\r\n+CME ERROR: 16\r\n"),
              "AT+CLCK=\"SC\",0,\"****\"\\r\\r\\n+CME ERROR: 16\\r\\n");
    EXPECT_EQ(EscapeLineEnds("a\rb\nc"), "a\\rb\\nc");
}

} // namespace
} // namespace wan::codec
