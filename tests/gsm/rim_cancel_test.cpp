// A USB device of the maker that is no handheld, then a user who cancels the handheld's password
// request: for the rest of the process every request is declined and no handheld opens again. A
// program of its own, since the cancel lasts as long as it; the stories run in this order.
#include "rim_fixture.h"

using namespace gsmtest;

namespace
{

MFD_RESULT CancelAtOnce(MESSAGE_FROM_DEVICE, void* data, int)
{
    const MESSAGE_TO_DEVICE_FN reply = *static_cast<MESSAGE_TO_DEVICE_FN*>(data);
    RIM_PASSWORD_ANSWER answer = {nullptr, RIM_PASSWORD_CANCELLED};
    reply(MTD_PASSWORD_ANSWER, &answer, sizeof answer);
    return MFD_RESULT_WAIT;
}

class OtherUsbDeviceTest : public RimTest
{
protected:
    OtherUsbDeviceTest() : RimTest(L"USB\\Vid_0fca&Pid_0005") {}
};

TEST_F(OtherUsbDeviceTest, AnotherProductOfTheMakerIsNoHandheld)
{
    EXPECT_FALSE(Open());
    EXPECT_TRUE(m_log.Contains("GprsModemRim::Device not plugged in and not attempted to open"));
    EXPECT_EQ(m_rimSerial.Calls("RIM_VSPLibInitializeNotify"), 0u);
}

TEST_F(RimTest, AfterACancelEveryRequestIsDeclinedAndNoHandheldOpensAgain)
{
    ASSERT_TRUE(Open());
    m_device->SetMessageFromDevice(CancelAtOnce);
    auto answer = m_rimSerial.AskPassword(8);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, -1);
    EXPECT_TRUE(m_log.Contains("RIM DEVICE: User cancelled PASSWORD request"));

    answer = m_rimSerial.AskPassword(8);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, -1);
    EXPECT_TRUE(m_log.Contains("RIM DEVICE: User has already cancelled the password request"));

    m_device.reset();
    EXPECT_FALSE(Open());
    EXPECT_TRUE(m_log.Contains("GprsModemRim::OpenDevice,  Rim Library not loaded."));
    EXPECT_EQ(m_rimSerial.Calls("RIM_VSPLibInitializeNotify"), 1u);
}

} // namespace
