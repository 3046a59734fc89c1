#pragma once

// SHA-1 (FIPS 180-1). A handheld's unlock password is handed to its library as this digest, never as text.

#include "codec/block_hash.h"

#include <array>
#include <cstdint>
#include <span>

namespace wan::codec
{

using Sha1Digest = std::array<uint8_t, 20>;

class Sha1 : public BlockHash<Sha1>
{
public:
    Sha1();
    // The digest of everything given so far; the state, which held the message, is then wiped.
    Sha1Digest Final();

private:
    friend class BlockHash<Sha1>;
    void Transform(const uint8_t* block);

    std::array<uint32_t, 5> m_state;
};

} // namespace wan::codec
