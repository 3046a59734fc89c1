#include "codec/at_argument.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

TEST(AtArgument, KindsAcceptTheirForms)
{
    struct Case
    {
        AtArgument kind;
        std::string_view value;
        AtQuoting quoting;
    };
    const Case cases[] = {
        {AtArgument::Pin, "1234", AtQuoting::Quoted},
        {AtArgument::Pin, "12345678", AtQuoting::Quoted},
        {AtArgument::Puk, "12345678", AtQuoting::Quoted},
        {AtArgument::Control, "1234", AtQuoting::Quoted},
        {AtArgument::Control, "1234567890123456", AtQuoting::Quoted},
        {AtArgument::Msl, "000000", AtQuoting::Unquoted},
        {AtArgument::Rand, "0123456789abcdefABCDEF0123456789", AtQuoting::Quoted},
        {AtArgument::PhoneNumber, "+491721234567", AtQuoting::Quoted},
        {AtArgument::PhoneNumber, "*100#", AtQuoting::Quoted},
        {AtArgument::PhoneNumber, "12,34", AtQuoting::Quoted},
        {AtArgument::DialString, "0301234,567w#", AtQuoting::Unquoted},
        {AtArgument::Apn, "internet.t-mobile", AtQuoting::Quoted},
        {AtArgument::Apn, "", AtQuoting::Quoted},
        {AtArgument::Text, "Anna, Berlin; home", AtQuoting::Quoted},
        {AtArgument::Ussd, "*101#", AtQuoting::Quoted},
        {AtArgument::Nai, "user@realm.example", AtQuoting::Quoted},
        {AtArgument::IpAddress, "10.0.0.1", AtQuoting::Quoted},
        {AtArgument::IpAddress, "fe80::1", AtQuoting::Quoted},
        {AtArgument::Spi, "4294967295", AtQuoting::Unquoted},
        {AtArgument::Secret, "s3cr3t!", AtQuoting::Unquoted},
        {AtArgument::Secret, "with, comma; and semicolon", AtQuoting::Quoted},
        {AtArgument::Decimal, "71", AtQuoting::Unquoted},
        {AtArgument::Qos, "2,4,3,9,31", AtQuoting::Unquoted},
        {AtArgument::Qos, "2 4 3", AtQuoting::Unquoted},
        {AtArgument::ParameterList, "1,1,\"pass;word\",\"user\"", AtQuoting::Unquoted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAtArgument(c.kind, c.value, c.quoting), AtArgumentError::None) << c.value;
}

TEST(AtArgument, NothingThatCouldChangeTheCommandPasses)
{
    struct Case
    {
        AtArgument kind;
        std::string_view value;
        AtQuoting quoting;
        AtArgumentError error;
    };
    const Case cases[] = {
        {AtArgument::Pin, "123", AtQuoting::Quoted, AtArgumentError::Length},
        {AtArgument::Pin, "123456789", AtQuoting::Quoted, AtArgumentError::Length},
        {AtArgument::Pin, "12a4", AtQuoting::Quoted, AtArgumentError::Form},
        {AtArgument::Pin, "12\"4", AtQuoting::Quoted, AtArgumentError::Character},
        {AtArgument::Puk, "1234567", AtQuoting::Quoted, AtArgumentError::Length},
        {AtArgument::Control, "12345678901234567", AtQuoting::Quoted, AtArgumentError::Length},
        {AtArgument::Control, "123", AtQuoting::Quoted, AtArgumentError::Length},
        {AtArgument::Control, "12345678\"", AtQuoting::Quoted, AtArgumentError::Character},
        {AtArgument::Rand, "0123456789ABCDEF0123456789ABCDE", AtQuoting::Quoted, AtArgumentError::Length},
        {AtArgument::Rand, "0123456789ABCDEF0123456789ABCDE ", AtQuoting::Quoted, AtArgumentError::Form},
        {AtArgument::Rand, "0123456789ABCDEF0123456789ABCDEG", AtQuoting::Quoted, AtArgumentError::Form},
        {AtArgument::PhoneNumber, "", AtQuoting::Quoted, AtArgumentError::Length},
        {AtArgument::PhoneNumber, "12+34", AtQuoting::Quoted, AtArgumentError::Form},
        {AtArgument::PhoneNumber, "0301 234", AtQuoting::Quoted, AtArgumentError::Form},
        {AtArgument::PhoneNumber, "123;+CFUN=0", AtQuoting::Unquoted, AtArgumentError::Character},
        {AtArgument::PhoneNumber, "123,4", AtQuoting::Unquoted, AtArgumentError::Character},
        {AtArgument::DialString, "123;", AtQuoting::Unquoted, AtArgumentError::Character},
        {AtArgument::Apn, "internet\",\"x", AtQuoting::Quoted, AtArgumentError::Character},
        {AtArgument::Apn, "internet\r\nAT+CFUN=0", AtQuoting::Quoted, AtArgumentError::Character},
        {AtArgument::Apn, std::string_view("int\0ernet", 9), AtQuoting::Quoted, AtArgumentError::Character},
        {AtArgument::Apn, "\x7F", AtQuoting::Quoted, AtArgumentError::Character},
        {AtArgument::Ussd, "", AtQuoting::Quoted, AtArgumentError::Length},
        {AtArgument::Ussd, "*101#\x1A", AtQuoting::Quoted, AtArgumentError::Character},
        {AtArgument::Secret, "abc,1", AtQuoting::Unquoted, AtArgumentError::Character},
        {AtArgument::Secret, "abc;+CPIN?", AtQuoting::Unquoted, AtArgumentError::Character},
        {AtArgument::Msl, "12345", AtQuoting::Unquoted, AtArgumentError::Length},
        {AtArgument::Spi, "4294967296", AtQuoting::Unquoted, AtArgumentError::Form},
        {AtArgument::IpAddress, "10.0.0.256", AtQuoting::Quoted, AtArgumentError::Form},
        {AtArgument::IpAddress, "10.0.0", AtQuoting::Quoted, AtArgumentError::Form},
        {AtArgument::IpAddress, "10.0..1", AtQuoting::Quoted, AtArgumentError::Form},
        {AtArgument::Decimal, "7a", AtQuoting::Unquoted, AtArgumentError::Form},
        {AtArgument::Qos, "1,2,3,4,5,6", AtQuoting::Unquoted, AtArgumentError::Form},
        {AtArgument::Qos, "1;2", AtQuoting::Unquoted, AtArgumentError::Character},
        {AtArgument::ParameterList, "1,1,\"open", AtQuoting::Unquoted, AtArgumentError::Form},
        {AtArgument::ParameterList, "1,1;+CFUN=0", AtQuoting::Unquoted, AtArgumentError::Form},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAtArgument(c.kind, c.value, c.quoting), c.error) << c.value;
}

TEST(AtArgument, WideTextIsCheckedTheSameWay)
{
    EXPECT_TRUE(CheckAtArgument(AtArgument::Text, u"\u0416\u0443\u043A") == AtArgumentError::None);
    EXPECT_EQ(CheckAtArgument(AtArgument::Text, u"a\"b"), AtArgumentError::Character);
    EXPECT_EQ(CheckAtArgument(AtArgument::Pin, u"12\u0663\u0664"), AtArgumentError::Form);
}

TEST(AtArgument, QosNormalisesToCommas)
{
    struct Case
    {
        std::string_view text;
        std::optional<std::string> normalized;
    };
    const Case cases[] = {
        {"2,4,3,9,31", "2,4,3,9,31"},
        {"2 4  3 9 31", "2,4,3,9,31"},
        {" 2 , 4 ", "2,4"},
        {"", ""},
        {"   ", ""},
        {",3", ",3"},
        {"2,,3", "2,,3"},
        {"2,", std::nullopt},
        {"1 2 3 4 5 6", std::nullopt},
        {"2;3", std::nullopt},
        {"2-3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeQos(c.text), c.normalized) << c.text;
}

TEST(AtArgument, ANumberLosesOnlyTheSeparatorsThatGroupItsDigits)
{
    EXPECT_EQ(WithoutNumberSeparators("+49 (171) 123-45.67"), "+491711234567");
    EXPECT_EQ(WithoutNumberSeparators(u"*99 *** 1 #"), u"*99***1#");
    // What is no separator stays, for the check to refuse.
    EXPECT_EQ(WithoutNumberSeparators("0171/CALL;ME"), "0171/CALL;ME");
    EXPECT_EQ(WithoutNumberSeparators(u"030 123"), u"030 123");
}

} // namespace
} // namespace wan::codec
