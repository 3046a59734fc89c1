// The two voice lines that every driver shares: taking a line for a call, finding the connected one,
// and freeing disconnected lines one per call.
#include <gtest/gtest.h>

#include "test_device.h"

#include <cstring>

namespace
{
constexpr int FREE = GprsDevice::VOICE_LINE_FREE;
constexpr int DISCONNECTED = GprsDevice::VOICE_LINE_DISCONNECTED;
constexpr int CONNECTED = GprsDevice::VOICE_LINE_CONNECTED;
constexpr int TAKEN = GprsDevice::VOICE_LINE_TAKEN;

// The line states are static members and outlive a single device. Constructing a device frees both
// lines, so a test that wants its own states must call this after creating the device;
// NewDeviceFreesBothLines calls it before on purpose.
void SetLines(int line0, int line1)
{
    GprsDevice::m_VoiceCallStatus[0] = line0;
    GprsDevice::m_VoiceCallStatus[1] = line1;
}

TEST(DeviceVoice, NewDeviceFreesBothLines)
{
    SetLines(CONNECTED, TAKEN);
    GprsDevice::m_InVoiceConnect = true;
    TestDevice device;
    EXPECT_EQ(GprsDevice::m_VoiceCallStatus[0], FREE);
    EXPECT_EQ(GprsDevice::m_VoiceCallStatus[1], FREE);
    EXPECT_EQ(GprsDevice::m_CurLine, GprsDevice::kNoVoiceLine);
    EXPECT_FALSE(GprsDevice::m_InVoiceConnect);
}

TEST(DeviceVoice, IncomingCallTakesTheFirstFreeLineWithItsCallerId)
{
    TestDevice device;
    std::strcpy(GprsDevice::m_VoiceCallCallerId, "+15551234");
    SetLines(CONNECTED, FREE);

    EXPECT_EQ(device.QueryCallIndex(), 1);
    EXPECT_EQ(GprsDevice::m_CurLine, 1);
    EXPECT_EQ(GprsDevice::m_VoiceCallStatus[1], TAKEN);
    EXPECT_STREQ(device.m_strVoiceNumber[1], "+15551234");
    EXPECT_TRUE(device.m_strVoiceNumber[0].IsEmpty());
}

TEST(DeviceVoice, CallerIdFillingTheWholeBufferIsCutAtItsEnd)
{
    TestDevice device;
    // All bytes are filled and no terminator is left, so reading the caller id as an ordinary
    // string would run past the buffer. The number has to stop at kCallerIdChars characters.
    std::memset(GprsDevice::m_VoiceCallCallerId, '7', sizeof(GprsDevice::m_VoiceCallCallerId));
    EXPECT_EQ(device.QueryCallIndex(), 0);
    EXPECT_EQ(device.m_strVoiceNumber[0].GetLength(), GprsDevice::kCallerIdChars);

    device.QueryCallerId();
    EXPECT_EQ(GprsDevice::m_VoiceCallCallerId[0], '\0');
    EXPECT_EQ(device.QueryCallIndex(), 1);
    EXPECT_TRUE(device.m_strVoiceNumber[1].IsEmpty());
}

TEST(DeviceVoice, NoFreeLineAnswersTwoAndChangesNothing)
{
    TestDevice device;
    SetLines(CONNECTED, TAKEN);
    EXPECT_EQ(device.QueryCallIndex(), GprsDevice::kNoLineFits);
    // m_CurLine takes the same answer as the return value and then names neither line, so it must
    // be checked before it is used as an index.
    EXPECT_EQ(GprsDevice::m_CurLine, GprsDevice::kNoLineFits);
    EXPECT_EQ(GprsDevice::m_VoiceCallStatus[0], CONNECTED);
    EXPECT_EQ(GprsDevice::m_VoiceCallStatus[1], TAKEN);
}

struct ConnectedCase
{
    int line0, line1;
    int expected;
    int after0, after1;
};

TEST(DeviceVoice, ConnectedLineIsMarkedForDisconnection)
{
    const ConnectedCase cases[] = {
        {CONNECTED, TAKEN, 0, DISCONNECTED, TAKEN},
        {FREE, TAKEN, 1, FREE, DISCONNECTED},
        {DISCONNECTED, FREE, GprsDevice::kNoLineFits, DISCONNECTED, FREE},
    };
    TestDevice device;
    for (const ConnectedCase& c : cases)
    {
        SetLines(c.line0, c.line1);
        EXPECT_EQ(device.QueryConnectedIndex(), c.expected) << c.line0 << "," << c.line1;
        EXPECT_EQ(GprsDevice::m_CurLine, c.expected);
        EXPECT_EQ(GprsDevice::m_VoiceCallStatus[0], c.after0);
        EXPECT_EQ(GprsDevice::m_VoiceCallStatus[1], c.after1);
    }
}

// The return value says whether a line still needs handling, 1 or 0, and is not a line index. The
// line that was freed is left in m_CurLine.
TEST(DeviceVoice, DisconnectedLinesAreFreedOnePerCall)
{
    TestDevice device;
    bool unused = false;
    SetLines(DISCONNECTED, DISCONNECTED);

    // Line 0 goes first; line 1 waits, so a line still needs handling.
    EXPECT_EQ(device.QueryDisconnectedIndex(unused), 1);
    EXPECT_EQ(GprsDevice::m_CurLine, 0);
    EXPECT_EQ(GprsDevice::m_VoiceCallStatus[0], FREE);
    EXPECT_EQ(GprsDevice::m_VoiceCallStatus[1], DISCONNECTED);

    EXPECT_EQ(device.QueryDisconnectedIndex(unused), 0);
    EXPECT_EQ(GprsDevice::m_CurLine, 1);
    EXPECT_EQ(GprsDevice::m_VoiceCallStatus[1], FREE);

    // With nothing left to free, m_CurLine goes back to kNoVoiceLine and does not keep the 1 of
    // the call before.
    EXPECT_EQ(device.QueryDisconnectedIndex(unused), 0);
    EXPECT_EQ(GprsDevice::m_CurLine, GprsDevice::kNoVoiceLine);
}

// expected is the pending answer, curLine the line freed by the call, and after0 and after1 are
// the states left behind.
struct DisconnectedCase
{
    int line0, line1;
    int expected;
    int curLine;
    int after0, after1;
};

TEST(DeviceVoice, LinesInUseAreReportedAsPending)
{
    const DisconnectedCase cases[] = {
        {CONNECTED, FREE, 1, GprsDevice::kNoVoiceLine, CONNECTED, FREE},
        {CONNECTED, DISCONNECTED, 1, 1, CONNECTED, FREE},
        {FREE, TAKEN, 1, GprsDevice::kNoVoiceLine, FREE, TAKEN},
        {DISCONNECTED, CONNECTED, 1, 0, FREE, CONNECTED},
        {DISCONNECTED, FREE, 0, 0, FREE, FREE},
    };
    TestDevice device;
    bool unused = false;
    for (const DisconnectedCase& c : cases)
    {
        SetLines(c.line0, c.line1);
        EXPECT_EQ(device.QueryDisconnectedIndex(unused), c.expected) << c.line0 << "," << c.line1;
        EXPECT_EQ(GprsDevice::m_CurLine, c.curLine);
        EXPECT_EQ(GprsDevice::m_VoiceCallStatus[0], c.after0);
        EXPECT_EQ(GprsDevice::m_VoiceCallStatus[1], c.after1);
    }
}

TEST(DeviceVoice, VoiceActivityIsTestedAgainstTheMask)
{
    TestDevice device;
    device.m_byVoiceActivity = 1;
    EXPECT_TRUE(device.GetVoiceCallActivated(true));
    EXPECT_FALSE(device.GetVoiceCallActivated(false));
    // An activity of 2 is not zero and still gives false for true, so a plain test for non-zero
    // would be wrong here.
    device.m_byVoiceActivity = 2;
    EXPECT_FALSE(device.GetVoiceCallActivated(true));
}
} // namespace
