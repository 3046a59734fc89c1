#pragma once

// The one reader over the octets of a PDU. Every read is checked against what is left; a read that does
// not fit fails and moves nothing, so a decoder that stops at the first failure has read nothing past the
// end of its input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace wan::codec
{

class ByteReader
{
public:
    explicit ByteReader(std::span<const uint8_t> data) : m_data(data) {}

    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_data.size() - m_position; }
    bool AtEnd() const { return Remaining() == 0; }

    std::optional<uint8_t> ReadByte();
    std::optional<uint8_t> PeekByte() const;
    // The next count octets, or nothing when fewer are left.
    std::optional<std::span<const uint8_t>> ReadBytes(size_t count);
    bool Skip(size_t count);
    // What is left, without moving.
    std::span<const uint8_t> Rest() const { return m_data.subspan(m_position); }

private:
    std::span<const uint8_t> m_data;
    size_t m_position = 0;
};

} // namespace wan::codec
