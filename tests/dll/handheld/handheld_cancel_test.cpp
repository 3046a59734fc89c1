// A user who cancels the handheld's password request: the password the handheld refused is never sent
// again, every later request is declined at once, and the handheld's library is not loaded again.
#include "handheld_story.h"

namespace handheld
{
namespace
{

TEST_F(HandheldStory, AfterACancelTheRefusedPasswordIsNeverSentAgain)
{
    Plug(CDMA_HANDHELD, true);
    const StoryLog log;
    // "old" is given at 5; the handheld refuses it (4 left), and the user cancels the new request.
    caller.answers = {{"old"}, {std::nullopt}};
    rimSerial.ScriptOpening({5, 4, 4});

    wan->Open();
    // The probe's driver opened the handheld; once the user has cancelled, the manager's own driver
    // does not load the library again, and the caller is told that no card is there.
    ASSERT_TRUE(caller.WaitFor("CardNotDetected", 60000)) << caller.Story();
    EXPECT_TRUE(log.Contains("CdmaModemRim::OpenDevice,  Rim Library not loaded."));
    EXPECT_EQ(caller.Count("CardDetected"), 0u);

    const auto answers = rimSerial.Answers();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].result, PASSWORD_GIVEN);
    for (size_t i = 1; i < answers.size(); ++i)
    {
        EXPECT_EQ(answers[i].result, NO_PASSWORD) << i;
        EXPECT_NE(answers[i].digest, answers[0].digest) << i;
    }
    EXPECT_EQ(caller.Count("SpecialPasswordRequired"), 2u) << caller.Story();
    EXPECT_EQ(rimSerial.Calls("RIM_VSPLibInitializeNotify"), 1u);
}

} // namespace
} // namespace handheld
