#include "codec/sha1.h"

#include <bit>

namespace wan::codec
{

namespace
{
constexpr std::array<uint32_t, 5> kInitialState = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                                   0xC3D2E1F0};
constexpr uint32_t kRoundConstants[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

uint32_t LoadBigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
} // namespace

Sha1::Sha1() : m_state(kInitialState) {}

void Sha1::Transform(const uint8_t* block)
{
    uint32_t w[80];
    for (size_t i = 0; i < 16; ++i)
        w[i] = LoadBigEndian(block + 4 * i);
    for (size_t i = 16; i < 80; ++i)
        w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (size_t t = 0; t < 80; ++t)
    {
        unsigned round = static_cast<unsigned>(t / 20);
        uint32_t f;
        switch (round)
        {
        case 0:
            f = (b & c) | (~b & d);
            break;
        case 2:
            f = (b & c) | (b & d) | (c & d);
            break;
        default:
            f = b ^ c ^ d;
            break;
        }
        uint32_t temp = std::rotl(a, 5) + f + e + w[t] + kRoundConstants[round];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = temp;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

Sha1Digest Sha1::Final()
{
    Pad(LengthOrder::BigEndian);

    Sha1Digest digest;
    for (size_t i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t>(m_state[i / 4] >> (8 * (3 - i % 4)));
    m_state = kInitialState;
    return digest;
}

} // namespace wan::codec
