// The range lists of 3GPP test answers, the lowest set bit, and the own number as the user sees it.
#include <gtest/gtest.h>

#include "test_device.h"

namespace
{
struct RangeCase
{
    const char* text;
    int maxBit;
    DWORD expected;
};

TEST(DeviceRanges, ParseRangeTurnsRangeListsIntoMasks)
{
    const RangeCase cases[] = {
        {"(0-3)", 31, 0x0F},
        {"(1,3)", 2, 0x02},
        {"(a)", 31, 0},
        {"(1-5,7)", 31, 0xBE},
        {"( 1 , 3 )", 31, 0x0A},
        {"(0-2),(0-4)", 31, 0x07},  // the walk ends with the first list
        {"((1),2)", 31, 0x06},      // an inner list does not end it
        {"(2-4", 31, 0x1C},         // the end of the text returns what was built
        {"-3", 31, 0x0F},           // a range with no start counts from bit 0
        {"(5-3)", 31, 0x20},        // a range that runs backwards adds nothing
        {"(0-40)", 31, 0xFFFFFFFF}, // bits past the mask are left out
        {"(4294967296)", 31, 0},    // so are numbers too large to hold
        {"(1-3)", 0, 0},            // no bit may be set at all
        {"(1-3x)", 31, 0},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(GprsDevice::ParseRange(c.text, c.maxBit), c.expected)
            << c.text << " up to bit " << c.maxBit;
    EXPECT_EQ(GprsDevice::ParseRange(nullptr, 31), 0u);
}

struct BitCase
{
    DWORD mask;
    int count;
    int expected;
};

TEST(DeviceRanges, GetBitSetFindsTheLowestBitInRange)
{
    const BitCase cases[] = {
        {0x00, 32, -1}, {0x01, 32, 0}, {0x0C, 32, 2}, {0x80000000, 32, 31},
        {0x10, 4, -1},  {0x10, 5, 4},  {0x01, 0, -1}, {0x80000000, 64, 31},
    };
    for (const BitCase& c : cases)
        EXPECT_EQ(GprsDevice::GetBitSet(c.mask, c.count), c.expected)
            << std::hex << c.mask << " in " << c.count;
}

struct NumberCase
{
    const char* number;
    const char* formatted;
};

TEST(DeviceRanges, OwnNumberIsGroupedFromTheRight)
{
    const NumberCase cases[] = {
        {"", ""},
        {"1234", "1234"},
        {"12345", "1-2345"},
        {"5551234", "555-1234"},
        {"4155551234", "415-555-1234"},
        {"14155551234", "1-415-555-1234"},
        {"+14155551234", "+1-415-555-1234"},
        {"+4155551234", "+415-555-1234"}, // never a separator right after the plus sign
    };
    TestDevice device;
    for (const NumberCase& c : cases)
    {
        device.SetSubNumberValue(c.number);
        EXPECT_STREQ(device.GetFormatedSubscriberNumber(), c.formatted) << c.number;
    }
}
} // namespace
