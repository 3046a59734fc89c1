#include "codec/byte_reader.h"

namespace wan::codec
{

std::optional<uint8_t> ByteReader::ReadByte()
{
    if (AtEnd())
        return std::nullopt;
    return m_data[m_position++];
}

std::optional<uint8_t> ByteReader::PeekByte() const
{
    if (AtEnd())
        return std::nullopt;
    return m_data[m_position];
}

std::optional<std::span<const uint8_t>> ByteReader::ReadBytes(size_t count)
{
    if (count > Remaining())
        return std::nullopt;
    auto bytes = m_data.subspan(m_position, count);
    m_position += count;
    return bytes;
}

bool ByteReader::Skip(size_t count)
{
    return ReadBytes(count).has_value();
}

} // namespace wan::codec
