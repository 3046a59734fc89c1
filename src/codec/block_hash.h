#pragma once

// What MD5 and SHA-1 share: 64-byte blocks, and the padding of the last one (a 0x80 byte, zeros, then the
// message length in bits as eight bytes). Derived classes give Transform(const uint8_t* block).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace wan::codec
{

template <class Derived> class BlockHash
{
public:
    // The digest of one message.
    static auto Of(std::span<const uint8_t> data)
    {
        Derived hash;
        hash.Update(data);
        return hash.Final();
    }

    void Update(std::span<const uint8_t> data)
    {
        size_t used = m_length % kBlockBytes;
        m_length += data.size();
        while (!data.empty())
        {
            size_t take = std::min(kBlockBytes - used, data.size());
            std::copy_n(data.begin(), take, m_buffer.begin() + used);
            used += take;
            data = data.subspan(take);
            if (used == kBlockBytes)
            {
                static_cast<Derived*>(this)->Transform(m_buffer.data());
                used = 0;
            }
        }
    }

protected:
    enum class LengthOrder
    {
        LittleEndian, // MD5
        BigEndian,    // SHA-1
    };

    // Pads and runs the last block; the message buffer is wiped afterwards.
    void Pad(LengthOrder order)
    {
        uint64_t bits = m_length * kBitsPerByte;
        uint8_t padding[kBlockBytes] = {kPadding};
        size_t used = m_length % kBlockBytes;
        Update({padding, used < kLengthOffset ? kLengthOffset - used : kBlockBytes + kLengthOffset - used});
        uint8_t length[kLengthBytes];
        for (size_t i = 0; i < kLengthBytes; ++i)
        {
            size_t shift = order == LengthOrder::LittleEndian ? i : kLengthBytes - 1 - i;
            length[i] = static_cast<uint8_t>(bits >> (kBitsPerByte * shift));
        }
        Update(length);
        m_buffer.fill(0);
        m_length = 0;
    }

    static constexpr size_t kBlockBytes = 64;

private:
    static constexpr size_t kLengthBytes = 8;
    static constexpr size_t kLengthOffset = kBlockBytes - kLengthBytes;
    static constexpr size_t kBitsPerByte = 8;
    static constexpr uint8_t kPadding = 0x80;

    uint64_t m_length = 0; // in bytes
    std::array<uint8_t, kBlockBytes> m_buffer{};
};

} // namespace wan::codec
