#include "codec/byte_reader.h"

#include <gtest/gtest.h>

namespace wan::codec
{
namespace
{

TEST(ByteReader, ReadsInOrderAndRefusesToReadPastTheEnd)
{
    const uint8_t data[] = {1, 2, 3};
    ByteReader reader(data);
    EXPECT_EQ(reader.ReadByte(), 1);
    EXPECT_EQ(reader.PeekByte(), 2);
    auto two = reader.ReadBytes(2);
    ASSERT_TRUE(two);
    EXPECT_EQ((*two)[1], 3);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.ReadByte());
    EXPECT_FALSE(reader.PeekByte());
}

TEST(ByteReader, AFailedReadMovesNothing)
{
    const uint8_t data[] = {1, 2, 3};
    ByteReader reader(data);
    EXPECT_FALSE(reader.ReadBytes(4));
    EXPECT_FALSE(reader.Skip(4));
    EXPECT_EQ(reader.Position(), 0u);
    EXPECT_TRUE(reader.Skip(3));
    EXPECT_TRUE(reader.ReadBytes(0));
}

} // namespace
} // namespace wan::codec
