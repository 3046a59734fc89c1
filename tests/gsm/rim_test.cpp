// The BlackBerry handheld as a GSM modem: found among the USB devices, its serial library loaded and
// initialised, and its password requests answered without ever spending the last attempt.
#include "rim_fixture.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <vector>

using namespace gsmtest;

namespace
{

constexpr int NO_PASSWORD = -1;

// The user interface's callback: counts the requests and answers at once through the reply function
// it is handed, with the password the story gives.
std::atomic<int> g_asked{0};
std::string g_password;

MFD_RESULT AnswerAtOnce(MESSAGE_FROM_DEVICE kind, void* data, int size)
{
    if (kind != MFD_PASSWORD_REQUEST || size != int(sizeof(MESSAGE_TO_DEVICE_FN)))
        return MFD_RESULT_NOT_HANDLED;
    ++g_asked;
    const MESSAGE_TO_DEVICE_FN reply = *static_cast<MESSAGE_TO_DEVICE_FN*>(data);
    RIM_PASSWORD_ANSWER answer = {g_password.c_str(), 0};
    reply(MTD_PASSWORD_ANSWER, &answer, sizeof answer);
    return MFD_RESULT_WAIT;
}

// A user interface that declines the request; with a password to give, it hands it over through the
// reply function first and still declines to wait.
MFD_RESULT Decline(MESSAGE_FROM_DEVICE kind, void* data, int)
{
    ++g_asked;
    if (kind == MFD_PASSWORD_REQUEST && !g_password.empty())
    {
        RIM_PASSWORD_ANSWER answer = {g_password.c_str(), 0};
        (*static_cast<MESSAGE_TO_DEVICE_FN*>(data))(MTD_PASSWORD_ANSWER, &answer, sizeof answer);
    }
    return static_cast<MFD_RESULT>(2);
}

// Every story starts before any password was given or cancelled in this process.
class RimHandheldTest : public RimTest
{
protected:
    RimHandheldTest()
    {
        GprsModemRim::s_PasswordState = {};
        g_asked = 0;
        g_password = "bb-secret";
    }
};

TEST_F(RimHandheldTest, AHandheldFoundByAnyOfItsIdsInCapitalsOpensWithTheFirstLibrary)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(
        m_log.Contains("GprsModemRim: Blackberry device matched with hardware Id USB\\Vid_0fca&Pid_0004"));
    EXPECT_TRUE(m_log.Contains("Loading rim_serial.dll"));
    EXPECT_EQ(m_rimSerial.Calls("RIM_VSPLibInitializeNotify"), 1u);
    EXPECT_EQ(m_rimSerialV2.Calls("RIM_VSPLibInitializeNotify"), 0u);
    EXPECT_TRUE(m_card.WasReceived("ATE0"));

    // No SMS and no phonebook on the handheld.
    EXPECT_FALSE(m_device->SmsSend(L"+491711234567", L"hello", false));
    EXPECT_EQ(m_device->GetPhonebookMems(), 0u);
    EXPECT_FALSE(m_device->QuerySmsCenterAddr());

    // The library's log lines reach ours from its own thread.
    ASSERT_TRUE(m_rimSerial.Log("serial link up"));
    ASSERT_TRUE(m_rimSerial.AskPassword(1)); // the thread has run the log job before this one
    EXPECT_TRUE(m_log.Contains("RIM : serial link up"));

    // Destruction disconnects the library with 1 and lets it go.
    m_device.reset();
    EXPECT_EQ(m_rimSerial.Calls("RIM_VSPLibDisconnect"), 1u);
    EXPECT_EQ(m_rimSerial.LastDisconnectArgument(), 1);
    EXPECT_TRUE(m_log.Contains("UnLoading rim_serial.dll"));
}

TEST_F(RimHandheldTest, AFirstLibraryThatRefusesInitialisationGivesWayToTheSecond)
{
    m_rimSerial.SetInitResult(5);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_log.Contains("The RIM init call returned a failure code -> 5"));
    EXPECT_EQ(m_rimSerial.Calls("RIM_VSPLibDisconnect"), 1u);
    EXPECT_EQ(m_rimSerial.LastDisconnectArgument(), 1);
    EXPECT_TRUE(m_log.Contains("Loading rim_serialV2.dll"));
    EXPECT_EQ(m_rimSerialV2.Calls("RIM_VSPLibInitializeNotify"), 1u);
}

TEST_F(RimHandheldTest, AttemptsTenTenNineOneAskReuseAskAndSaveTheLastOne)
{
    ASSERT_TRUE(Open());
    m_device->SetMessageFromDevice(AnswerAtOnce);
    const auto expected = DigestOf("bb-secret");

    struct STEP
    {
        int attemptsLeft;
        int asked; // requests the user has seen afterwards
        int result;
    };
    const STEP steps[] = {{10, 1, 0}, {10, 1, 0}, {9, 2, 0}, {1, 2, NO_PASSWORD}};
    for (const STEP& step : steps)
    {
        SCOPED_TRACE(step.attemptsLeft);
        const auto answer = m_rimSerial.AskPassword(step.attemptsLeft);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result, step.result);
        EXPECT_EQ(g_asked.load(), step.asked);
        if (step.result == 0)
        {
            EXPECT_EQ(answer->digest, expected);
        }
    }
    EXPECT_TRUE(m_log.Contains("RIM DEVICE: Saving last password attempt for user to unlock the device."));
    EXPECT_FALSE(m_log.Contains("bb-secret")); // the password itself is never logged
}

TEST_F(RimHandheldTest, WithoutAUserInterfaceTheRequestBecomesEvent34AndTheAnswerComesThroughTheDevice)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_rimSerial.StartAsking(5));
    ASSERT_TRUE(m_sink.WaitFor(CRimHandheld::DEVICE_EVENT_SPECIAL_PASSWORD));
    m_device->SetSpecialPassword(false, "");
    const auto answer = m_rimSerial.WaitForAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, 0);
    EXPECT_EQ(answer->digest, DigestOf("")); // the SHA-1 of no bytes at all
    EXPECT_TRUE(m_log.Contains("RIM DEVICE: Sleeping RIM thread for password response."));

    // Through the caller's record on the device, and through the handed-out reply function.
    RIM_PASSWORD_ANSWER record = {"other", 0};
    EXPECT_EQ(m_device->MessageToDevice(static_cast<MESSAGE_TO_DEVICE>(3), &record, sizeof record),
              MTD_RESULT_IGNORED);
    EXPECT_EQ(m_device->MessageToDevice(MTD_PASSWORD_ANSWER, &record, int(sizeof record) - 1),
              MTD_RESULT_BAD_RECORD);
    EXPECT_EQ(m_device->MessageToDevice(MTD_PASSWORD_ANSWER, nullptr, sizeof record), MTD_RESULT_BAD_RECORD);
    EXPECT_EQ(std::memcmp(GprsModemRim::s_PasswordState.m_hash, DigestOf("").data(), 20), 0);
    EXPECT_EQ(m_device->MessageToDevice(MTD_PASSWORD_ANSWER, &record, sizeof record), MTD_RESULT_DONE);
    EXPECT_EQ(std::memcmp(GprsModemRim::s_PasswordState.m_hash, DigestOf("other").data(), 20), 0);
}

TEST_F(RimHandheldTest, AClosedDeviceNeverHandsBackTheDigestTheHandheldRefused)
{
    ASSERT_TRUE(Open());
    m_device->SetMessageFromDevice(AnswerAtOnce);
    ASSERT_TRUE(m_rimSerial.AskPassword(5));
    // The handheld refused it: one attempt less, and this time the user does not answer.
    m_device->SetMessageFromDevice(nullptr);
    ASSERT_TRUE(m_rimSerial.StartAsking(4));
    ASSERT_TRUE(m_sink.WaitFor(CRimHandheld::DEVICE_EVENT_SPECIAL_PASSWORD));
    m_device->CloseDevice();
    const auto answer = m_rimSerial.WaitForAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, NO_PASSWORD);
}

TEST_F(RimHandheldTest, AnAnswerWithoutPasswordTextIsNoPasswordAndTheRefusedDigestStaysBack)
{
    ASSERT_TRUE(Open());
    m_device->SetMessageFromDevice(AnswerAtOnce);
    ASSERT_TRUE(m_rimSerial.AskPassword(5));
    const auto stored = std::vector<BYTE>(std::begin(GprsModemRim::s_PasswordState.m_hash),
                                          std::end(GprsModemRim::s_PasswordState.m_hash));
    // The handheld refused it, and the user interface answers with no text at all.
    m_device->SetMessageFromDevice(nullptr);
    ASSERT_TRUE(m_rimSerial.StartAsking(4));
    ASSERT_TRUE(m_sink.WaitFor(CRimHandheld::DEVICE_EVENT_SPECIAL_PASSWORD));
    RIM_PASSWORD_ANSWER record = {nullptr, 0};
    EXPECT_EQ(m_device->MessageToDevice(MTD_PASSWORD_ANSWER, &record, sizeof record), MTD_RESULT_DONE);
    const auto answer = m_rimSerial.WaitForAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, NO_PASSWORD);
    // Nothing was hashed: the stored digest is still the one given first, not that of "".
    EXPECT_EQ(std::vector<BYTE>(std::begin(GprsModemRim::s_PasswordState.m_hash),
                                std::end(GprsModemRim::s_PasswordState.m_hash)),
              stored);
}

TEST_F(RimHandheldTest, ADeclinedRequestNeverHandsBackTheDigestTheHandheldRefused)
{
    ASSERT_TRUE(Open());
    m_device->SetMessageFromDevice(AnswerAtOnce);
    ASSERT_TRUE(m_rimSerial.AskPassword(5));
    // The handheld refused it (4 left), and the user interface declines the new request.
    m_device->SetMessageFromDevice(Decline);
    g_password.clear();
    auto answer = m_rimSerial.AskPassword(4);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, NO_PASSWORD);
    // One that gives a new password before it declines has that one sent.
    g_password = "new-secret";
    answer = m_rimSerial.AskPassword(3);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, 0);
    EXPECT_EQ(answer->digest, DigestOf("new-secret"));
    EXPECT_EQ(g_asked.load(), 3);
}

TEST_F(RimHandheldTest, TheReplyFunctionNeverReachesADeviceThatIsGone)
{
    ASSERT_TRUE(Open());
    m_device->SetMessageFromDevice(AnswerAtOnce);
    ASSERT_TRUE(m_rimSerial.AskPassword(5));
    EXPECT_EQ(GprsModemRim::s_PasswordState.m_pPasswordDevice, m_device.get());
    m_device.reset();
    EXPECT_EQ(GprsModemRim::s_PasswordState.m_pPasswordDevice, nullptr);
    RIM_PASSWORD_ANSWER record = {"late", 0};
    EXPECT_EQ(GprsModemRim::PasswordReply(MTD_PASSWORD_ANSWER, &record, sizeof record), MTD_RESULT_IGNORED);
}

} // namespace
