#include "codec/hex.h"
#include "codec/md5.h"
#include "codec/sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace wan::codec
{
namespace
{

std::span<const uint8_t> Octets(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The test suites of RFC 1321 and FIPS 180-1, and the block boundaries around the length field.
TEST(Md5, ReferenceSuite)
{
    struct Case
    {
        std::string message;
        std::string_view digest;
    };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHex(Md5::Of(Octets(c.message))), c.digest) << c.message;
}

TEST(Md5, PiecewiseUpdatesAgreeWithOneUpdate)
{
    std::string message(200, 'x');
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>('a' + i % 26);
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u})
    {
        auto whole = Md5::Of(Octets(std::string_view(message).substr(0, length)));
        Md5 pieces;
        for (size_t i = 0; i < length; i += 7)
            pieces.Update(Octets(std::string_view(message).substr(i, std::min<size_t>(7, length - i))));
        EXPECT_EQ(pieces.Final(), whole) << length;
        // After Final the object starts a new message.
        pieces.Update(Octets("abc"));
        EXPECT_EQ(ToHex(pieces.Final()), "900150983CD24FB0D6963F7D28E17F72");
    }
}

TEST(Sha1, ReferenceSuite)
{
    EXPECT_EQ(ToHex(Sha1::Of(Octets("abc"))), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(ToHex(Sha1::Of(Octets("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
    EXPECT_EQ(ToHex(Sha1::Of(Octets(""))), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    Sha1 million;
    const std::string thousand(1000, 'a');
    for (int i = 0; i < 1000; ++i)
        million.Update(Octets(thousand));
    EXPECT_EQ(ToHex(million.Final()), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
}

TEST(Sha1, MessagesAroundTheLengthFieldPadIntoOneOrTwoBlocks)
{
    // 55 bytes leave room for the padding byte and the length; 56 do not.
    EXPECT_EQ(ToHex(Sha1::Of(Octets(std::string(55, 'a')))), "C1C8BBDC22796E28C0E15163D20899B65621D65A");
    EXPECT_EQ(ToHex(Sha1::Of(Octets(std::string(56, 'a')))), "C2DB330F6083854C99D4B5BFB6E8F29F201BE699");
    EXPECT_EQ(ToHex(Sha1::Of(Octets(std::string(64, 'a')))), "0098BA824B5C16427BD7A1122A5A442A25EC644D");
}

} // namespace
} // namespace wan::codec
