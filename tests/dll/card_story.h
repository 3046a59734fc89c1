// What the stories of a card in the PC start from: the card in its slot on COM7, the stand-in Remote
// Access, and the library created for a caller that notes what it is told.
#pragma once

#include "story_caller.h"

#include "rasapi32/ras_rig.h"
#include "rig/card_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

    // Opens the library and waits until the card is on the network.
    void OpenUntilRegistered()
    {
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    }
    // Hands the profile over and dials until the connection is up.
    void ConnectWith(CUsrConnProfile profile)
    {
        ASSERT_TRUE(wan->SetUsrConnProfile(profile));
        EXPECT_TRUE(wan->Connect());
        ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    }
    rig::CSimModem& Card() { return slot->Card(); }
    // The last commands the card received, one a line, and what it did on its own, for a failure's
    // message.
    std::string CardCommands(size_t last = 40)
    {
        const std::vector<std::string> received = Card().Received();
        std::string text = "card received:";
        for (size_t i = received.size() > last ? received.size() - last : 0; i < received.size(); ++i)
            text += "\n  " + received[i];
        text += "\nthe card on its own:";
        for (const std::string& event : Card().Events())
            text += "\n  " + event;
        return text;
    }
    // A message for SendSms; it points at the texts, which must outlive it.
    WAN_SMS_HEADER_STRUCT OutgoingSms(const wchar_t* to, const std::wstring& text)
    {
        WAN_SMS_HEADER_STRUCT message = {};
        message.dwVersion = wan->GetSmsInterfaceVersion();
        message.dwSize = sizeof message;
        message.dwType = WAN_SMS_TYPE_SMS;
        message.dwTextSize = DWORD((text.size() + 1) * sizeof(wchar_t));
        message.pSecondAddress = const_cast<wchar_t*>(to);
        message.pText = const_cast<wchar_t*>(text.c_str());
        return message;
    }

    rig::CRasRig ras;
    StoryCaller caller;
    std::unique_ptr<rig::CCardSlot> slot;
    CWanImplementation* wan = nullptr;
};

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

// The callbacks of names, in the order they came, leaving out the others.
inline std::vector<std::string> Only(const std::vector<std::string>& names,
                                     const std::vector<std::string>& wanted)
{
    std::vector<std::string> kept;
    for (const std::string& name : names)
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            kept.push_back(name);
    return kept;
}
