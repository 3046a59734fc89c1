// A GSM card in the PC, as a caller of the library lives with it: the card is found by detection
// through the shipped device catalogue, unlocked, registered, dialled up through Remote Access and
// hung up, pulled out and put back.
#include "story_caller.h"
#include "story_log.h"

#include "rasapi32/ras_rig.h"
#include "rig/card_slot.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr UINT CARD_PORT = 7;

class CardStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        slot = std::make_unique<rig::CCardSlot>(Description());
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
        Internal()->SetInternalCallback(&caller);
    }
    void TearDown() override
    {
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
    }

    virtual rig::CardSlotDescription Description()
    {
        rig::CardSlotDescription description;
        description.Port = CARD_PORT;
        return description;
    }

    CWanImpInternal* Internal() { return static_cast<CWanImpInternal*>(wan); }
    rig::CSimModem& Card() { return slot->Card(); }

    rig::CRasRig ras;
    StoryCaller caller;
    std::unique_ptr<rig::CCardSlot> slot;
    CWanImplementation* wan = nullptr;
};

TEST_F(CardStory, ACardInTheSlotIsFoundByDetection)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected"));
    EXPECT_TRUE(Card().WaitForCommand("AT", 5000));
}

class LockedCardStory : public CardStory
{
protected:
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.PinLocked = true;
        return description;
    }
};

TEST_F(CardStory, AnUnlockedCardRegisters)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
}

TEST_F(LockedCardStory, IsFoundAskedForItsPinAndRegistersOnceGivenIt)
{
    caller.onCall = [&](const std::string& name)
    {
        if (name == "CardLocked")
            wan->SetPin(CString("1234"), CString());
    };
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("CardUnlocked")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
}

} // namespace
