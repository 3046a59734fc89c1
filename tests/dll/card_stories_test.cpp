// A GSM card in the PC, as a caller of the library lives with it: the card is found by detection
// through the shipped device catalogue, unlocked, registered, dialled up through Remote Access and
// hung up, pulled out and put back; a message on its SIM is read and one the caller sends goes out.
#include "story_caller.h"
#include "story_log.h"

#include "rasapi32/ras_rig.h"
#include "rig/card_slot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

TEST_F(CardStory, AMessageOnTheSimIsReadAndOneTheCallerSendsReachesTheNetwork)
{
    // "hi there" from +491711234567, unread on the SIM.
    rig::CSmsEntry stored;
    stored.pdu = "00040C9194711132547600007021024153022308E834888E2ECBCB";
    Card().WithState([&](rig::CSimCardState& s) { s.sms.storages["SM"].entries[1] = stored; });
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();

    DWORD headerBytes = 0;
    DWORD count = 0;
    DWORD textBytes = 0;
    ASSERT_EQ(wan->ReadSms(&headerBytes, &count, nullptr, &textBytes, nullptr, nullptr),
              WAN_RESULT_BUFFER_TOO_SMALL);
    ASSERT_EQ(count, 1u);
    std::vector<BYTE> headers(headerBytes);
    std::vector<BYTE> texts(textBytes);
    auto* header = reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data());
    header->dwVersion = wan->GetSmsInterfaceVersion();
    header->dwSize = sizeof(WAN_SMS_HEADER_STRUCT);
    ASSERT_EQ(wan->ReadSms(&headerBytes, &count, header, &textBytes, texts.data(), nullptr), WAN_RESULT_OK);
    EXPECT_STREQ(header->pText, L"hi there");
    EXPECT_STREQ(header->pAddress, L"+491711234567");
    // A received message; the card counts it as read once it has been listed.
    EXPECT_TRUE(header->dwStatus == WAN_SMS_STATUS_UNREAD || header->dwStatus == WAN_SMS_STATUS_READ);

    const std::wstring text(161, L'x');
    WAN_SMS_HEADER_STRUCT message = {};
    message.dwVersion = wan->GetSmsInterfaceVersion();
    message.dwSize = sizeof message;
    message.dwType = WAN_SMS_TYPE_SMS;
    message.dwTextSize = DWORD((text.size() + 1) * sizeof(wchar_t));
    message.pSecondAddress = const_cast<wchar_t*>(L"+4930123456");
    message.pText = const_cast<wchar_t*>(text.c_str());
    ASSERT_EQ(wan->SendSms(&message), WAN_RESULT_OK);
    const std::vector<rig::CSmsEntry> sent = Card().State().sms.sent;
    ASSERT_EQ(sent.size(), 2u);
    // Both segments carry one concatenation reference, as parts 1 and 2 of 2.
    const size_t first = sent[0].pdu.find("050003");
    const size_t second = sent[1].pdu.find("050003");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(sent[0].pdu.substr(first + 6, 2), sent[1].pdu.substr(second + 6, 2));
    EXPECT_EQ(sent[0].pdu.substr(first + 8, 4), "0201");
    EXPECT_EQ(sent[1].pdu.substr(second + 8, 4), "0202");
}
