// The BlackBerry handhelds as a caller lives with them: the GSM and the CDMA handheld each found by
// detection, asked for its password through the caller, registered, dialled up and hung up.
#include "handheld_story.h"

namespace handheld
{
namespace
{

// The handheld asks with 10, 10, 9 and 1 attempts left: the user is asked, the password is reused
// while the count holds, asked again once it drops, and the last attempt is left to the handheld.
TEST_F(HandheldStory, TheGsmHandheldAsksReusesAsksAgainAndKeepsTheLastAttempt)
{
    Plug(GSM_HANDHELD, false);
    caller.answers = {{"first"}, {"second"}};
    rimSerial.ScriptOpening({10, 10, 9, 1});

    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();

    const auto answers = rimSerial.Answers();
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].result, PASSWORD_GIVEN);
    EXPECT_EQ(answers[1].result, PASSWORD_GIVEN);
    EXPECT_EQ(answers[1].digest, answers[0].digest);
    EXPECT_EQ(answers[2].result, PASSWORD_GIVEN);
    EXPECT_NE(answers[2].digest, answers[0].digest);
    EXPECT_EQ(answers[3].result, NO_PASSWORD);
    EXPECT_EQ(caller.Count("SpecialPasswordRequired"), 2u) << caller.Story();

    ConnectAndDisconnect(PacketProfile("internet", "*99#"));
}

TEST_F(HandheldStory, TheCdmaHandheldIsUnlockedRegisteredOnItsSidAndDialledUp)
{
    Plug(CDMA_HANDHELD, true);
    caller.answers = {{"secret"}};
    // With as many attempts as the GSM handheld had: a password given for that one is not reused.
    rimSerial.ScriptOpening({10});

    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    // "1,CA,4139" without its prefix is service on the handheld.
    EXPECT_EQ(caller.Reported().serviceType, 0x106u);
    const auto answers = rimSerial.Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, PASSWORD_GIVEN);
    EXPECT_EQ(caller.Count("SpecialPasswordRequired"), 1u) << caller.Story();

    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(profile)) << caller.Story();
    ConnectAndDisconnect(profile);
    // The modem port takes commands again once the call is over.
    slot->Card().ClearReceived();
    EXPECT_TRUE(slot->Card().WaitForCommand("AT", 30000)) << caller.Story();
}

} // namespace
} // namespace handheld
