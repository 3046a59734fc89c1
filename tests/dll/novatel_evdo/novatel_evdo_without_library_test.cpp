// A Novatel EV-DO card in the PC whose own library is not installed beside the program: the driver
// cannot reach the card's second port, so the card is not opened; the caller hears that no card is
// there, the log names the missing library, and Close returns.
#include "novatel_evdo_card.h"
#include "story_log.h"

namespace
{

constexpr DWORD kCloseWithinMs = 20000;

using NovatelEvdoWithoutLibrary = NovatelEvdoCardStory;

TEST_F(NovatelEvdoWithoutLibrary, TheCardIsNotOpenedAndTheLogNamesTheLibrary)
{
    ASSERT_EQ(::GetModuleHandleA("nwv620.dll"), nullptr);
    const StoryLog log;
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitUntil([&] { return log.Contains("Missing Novatel nwv620.dll"); })) << log.Since();
    EXPECT_TRUE(
        caller.WaitUntil([&] { return log.Contains("CdmaModemNwtEvdo: Failed to load EVDO interface"); }))
        << log.Since();
    EXPECT_EQ(caller.Count("CardLocked") + caller.Count("NetworkAvailable"), 0u) << caller.Story();
    EXPECT_FALSE(wan->VerifyMSL("000000")) << "no card to ask";

    const DWORD start = ::GetTickCount();
    wan->Close();
    EXPECT_LT(::GetTickCount() - start, kCloseWithinMs) << "Close returns";
    DestroyWanInterface(wan);
    wan = nullptr;
}

} // namespace
