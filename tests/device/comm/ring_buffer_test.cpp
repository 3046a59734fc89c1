// The rings between a port's I/O thread and its reader, and the port interface's line reading.
#include "device/comm/device_comm.h"

#include "platform/handles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

bool Put(CRingBuffer& ring, const std::string& text, bool bMarkLine)
{
    return ring.Put(reinterpret_cast<const BYTE*>(text.data()), bMarkLine, static_cast<DWORD>(text.size()));
}

std::string Get(CRingBuffer& ring, DWORD length, bool bUpToMark)
{
    std::string text(length, '\0');
    if (!ring.Get(reinterpret_cast<BYTE*>(text.data()), &length, bUpToMark))
        return "<none: " + std::to_string(length) + ">";
    text.resize(length);
    return text;
}

TEST(RingBuffer, TakesCompleteLinesAtOnceAndLeavesTheRestForLater)
{
    CRingBuffer ring;
    ASSERT_TRUE(ring.Allocate(16, false));
    ASSERT_TRUE(Put(ring, "OK\r\n", true));
    ASSERT_TRUE(Put(ring, "+CS", false));
    EXPECT_EQ(Get(ring, 16, true), "OK\r\n");
    EXPECT_EQ(Get(ring, 16, true), "<none: 0>") << "the partial line has no mark";
    EXPECT_EQ(ring.GetCount(), 3u);
    EXPECT_EQ(Get(ring, 16, false), "+CS");
}

TEST(RingBuffer, AFullRingThatCannotGrowRefusesAndKeepsItsContents)
{
    CRingBuffer ring;
    ASSERT_TRUE(ring.Allocate(8, false));
    ASSERT_TRUE(Put(ring, "ABCDEF", false));
    EXPECT_FALSE(Put(ring, "GHI", true));
    EXPECT_EQ(Get(ring, 8, false), "ABCDEF");
    EXPECT_FALSE(ring.Allocate(8, false)) << "storage is given once";
}

TEST(RingBuffer, GrowingAPartlyReadRingKeepsTheOrderAndTheMark)
{
    CRingBuffer ring;
    ASSERT_TRUE(ring.Allocate(8, true));
    ASSERT_TRUE(Put(ring, "xxxxy", false));
    EXPECT_EQ(Get(ring, 4, false), "xxxx");
    // The queue now wraps: "ab\r" ends at the storage's end, "cd" starts over at its beginning.
    ASSERT_TRUE(Put(ring, "ab\r", true));
    ASSERT_TRUE(Put(ring, "cd", false));
    ASSERT_TRUE(Put(ring, "efghij", false)); // 12 bytes in an 8-byte ring: it grows
    EXPECT_EQ(ring.GetSize(), 12u);
    EXPECT_EQ(Get(ring, 64, true), "yab\r");
    EXPECT_EQ(Get(ring, 64, false), "cdefghij");
}

TEST(RingBuffer, AGrowthThatStillFallsShortTakesHalfAgainOfWhatIsNeeded)
{
    CRingBuffer ring;
    ASSERT_TRUE(ring.Allocate(4, true));
    ASSERT_TRUE(Put(ring, std::string(20, 'z'), false));
    EXPECT_EQ(ring.GetSize(), 30u);
}

// The base class alone, for its line reading.
class CLinePort : public CDeviceComm
{
public:
    CLinePort() : CDeviceComm(nullptr) {}
    DWORD OpenPort(const char*, DWORD, DWORD, DWORD, DWORD, bool) override { return 0; }
    bool ClosePort() override { return true; }
    bool Write(const BYTE*, DWORD, DWORD, bool) override { return true; }
    void Receive(const std::string& text)
    {
        std::string chunk = text;
        HandOverReceived(reinterpret_cast<BYTE*>(chunk.data()), static_cast<DWORD>(chunk.size()));
    }
};

int LastLineEnd(void*, BYTE* data, DWORD length)
{
    for (DWORD i = length; i-- > 0;)
        if (data[i] == '\n')
            return static_cast<int>(i);
    return -1;
}

TEST(DeviceComm, ReadLineFailsWithTheSizeNeededAndLeavesTheRing)
{
    CLinePort port;
    CEvent dataReady(FALSE, FALSE);
    port.SetLineCompleteFn(LastLineEnd, nullptr, dataReady);
    port.Receive("+CSQ: 20,99\r\nOK\r\n+CR");
    EXPECT_TRUE(dataReady.IsSet());

    char small[8];
    DWORD length = sizeof small;
    EXPECT_FALSE(port.ReadLine(reinterpret_cast<BYTE*>(small), &length));
    EXPECT_EQ(length, 17u);

    char line[32];
    length = sizeof line;
    ASSERT_TRUE(port.ReadLine(reinterpret_cast<BYTE*>(line), &length));
    EXPECT_EQ(length, 17u);
    EXPECT_STREQ(line, "+CSQ: 20,99\r\nOK\r\n");
    DWORD rxUsed = 0;
    port.GetBufferCounts(&rxUsed, nullptr, nullptr, nullptr);
    EXPECT_EQ(rxUsed, 3u) << "the partial line waits for its end";
}

TEST(DeviceComm, SettingsAreReportedWithTheParityAsALetter)
{
    CLinePort port;
    DWORD baud = 0, byteSize = 0, stopBits = 0;
    char parity = 0;
    EXPECT_FALSE(port.GetPortSettings(&baud, nullptr, &parity, &stopBits));
    ASSERT_TRUE(port.GetPortSettings(&baud, &byteSize, &parity, &stopBits));
    EXPECT_EQ(baud, 115200u);
    EXPECT_EQ(byteSize, 8u);
    EXPECT_EQ(parity, 'N');
    EXPECT_EQ(stopBits, 1u);
}

} // namespace
