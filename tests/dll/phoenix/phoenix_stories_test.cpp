// The Novatel cards that only the vendor's automation server reaches, as a caller lives with them:
// detection finds the card by its catalogue entry, the library registers the server beside the
// program, opens the card through it and closes it again. One story for each card type.
#include "card_story.h"
#include "phoenix_rig.h"
#include "story_log.h"

#include <gtest/gtest.h>

namespace
{

struct PHOENIX_CARD
{
    const char* name;
    const wchar_t* friendlyName; // as the story catalogue lists it
};

const PHOENIX_CARD kGenericCard{"Type20", L"Velnor Test Phoenix 20 Modem"};

class PhoenixStory : public CardStory, public ::testing::WithParamInterface<PHOENIX_CARD>
{
protected:
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = GetParam().friendlyName;
        return description;
    }
    PhoenixRig server;
};

TEST_P(PhoenixStory, IsFoundTheServerRegisteredAndTheCardOpenedAndClosed)
{
    const StoryLog log;
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story() << log.Since();
    EXPECT_EQ(server.Calls(L"Regserver"), 1u) << "the server is registered once, by the library";
    EXPECT_GE(server.Calls(L"17"), 1u) << "the device state is read";
    EXPECT_TRUE(log.Contains("GprsModemNwtPhoenix::registered phoenix exe")) << log.Since();
    EXPECT_TRUE(log.Contains("GprsModemNwtPhoenix :: SoftwareVersion 1.2.3")) << log.Since();

    const DWORD start = GetTickCount();
    wan->Close();
    EXPECT_LT(GetTickCount() - start, 30000u) << "Close returns";
    DestroyWanInterface(wan);
    wan = nullptr;
    EXPECT_TRUE(caller.WaitUntil([&] { return server.ServerEnded(); }))
        << "the server ends with its last client";
}

INSTANTIATE_TEST_SUITE_P(Cards, PhoenixStory, ::testing::Values(kGenericCard),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
