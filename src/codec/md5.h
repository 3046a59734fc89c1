#pragma once

// MD5 (RFC 1321). Messages are recognised by the digest of their user data when a card lists them again.

#include "codec/block_hash.h"

#include <array>
#include <cstdint>
#include <span>

namespace wan::codec
{

using Md5Digest = std::array<uint8_t, 16>;

class Md5 : public BlockHash<Md5>
{
public:
    Md5();
    // The digest of everything given so far; the object is then reset for a new message.
    Md5Digest Final();

private:
    friend class BlockHash<Md5>;
    void Transform(const uint8_t* block);

    std::array<uint32_t, 4> m_state;
};

} // namespace wan::codec
