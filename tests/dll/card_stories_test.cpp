// A GSM card in the PC, as a caller of the library lives with it: the card is found by detection
// through the shipped device catalogue, unlocked, registered, dialled up through Remote Access and
// hung up, pulled out and put back.
#include "card_story.h"
#include "story_log.h"

#include <cstdio>

namespace
{

TEST_F(LockedCardStory, IsUnlockedFromTheCallbackRegistersDialsContextTwoAndGetsItsPortBack)
{
    Card().WithState(
        [](rig::CSimCardState& state)
        {
            state.network.rssi = 10;
            state.data.contexts = {{1, {1, "IP", "internet", "", false}}};
        });
    caller.onCall = [&](const std::string& name)
    {
        if (name == "CardLocked")
            wan->SetPin(CString("1234"), CString());
    };
    const DWORD opened = GetTickCount();
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    std::printf("Open to NetworkAvailable: %lu ms\n", GetTickCount() - opened);
    EXPECT_EQ(Only(caller.Names(), {"CardDetected", "CardLocked", "CardUnlocked", "NetworkAvailable"}),
              (std::vector<std::string>{"CardDetected", "CardLocked", "CardUnlocked", "NetworkAvailable"}));
    EXPECT_TRUE(Card().State().sim.pinVerified);
    EXPECT_STREQ(wan->GetCarrierName(), "Velnor Mobile");
    EXPECT_EQ(wan->GetRssi(), -93) << "CSQ 10 is -113 + 2 x 10 dBm";

    caller.Clear();
    ConnectWith(PacketProfile("web.velnor", "*99#"));
    EXPECT_TRUE(wan->IsConnected());
    const rig::CDataState data = Card().State().data;
    ASSERT_EQ(data.contexts.count(2), 1u) << "context 1 has another APN, so context 2 is defined";
    EXPECT_EQ(data.contexts.at(2).apn, "web.velnor");
    EXPECT_EQ(data.contexts.at(1).apn, "internet");
    RASDIALPARAMSW dialled = {};
    ASSERT_TRUE(ras.LastDialParams(dialled));
    EXPECT_STREQ(dialled.szPhoneNumber, L"*99***2#");
    EXPECT_STREQ(ras.Status().szDialPort, L"COM7") << "the library let go of its port for the dial";
    EXPECT_EQ(ras.Status().dwLastDialError, 0u);

    Card().ClearReceived();
    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_EQ(Only(caller.Names(), {"Connecting", "Connected", "Disconnecting", "Disconnected"}),
              (std::vector<std::string>{"Connecting", "Connected", "Disconnecting", "Disconnected"}));
    EXPECT_TRUE(Card().WaitForCommand("AT", 20000)) << "the port is opened again after the hang-up";
    EXPECT_EQ(ras.Status().dwConnections, 0u);
    EXPECT_FALSE(wan->IsConnected());
}

TEST_F(LockedCardStory, AWrongPinIsRefusedAndNeverLogged)
{
    StoryLog log;
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
    EXPECT_FALSE(wan->SetPin(CString("9731"), CString()));
    EXPECT_EQ(Card().State().sim.codes.pinLeft, rig::PIN_ATTEMPTS - 1);
    EXPECT_TRUE(wan->SetPin(CString("1234"), CString()));
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    const std::string written = log.Since();
    EXPECT_NE(written.find("CPIN"), std::string::npos) << "the PIN commands are logged, masked";
    EXPECT_EQ(written.find("9731"), std::string::npos);
    EXPECT_EQ(written.find("1234"), std::string::npos);
}

TEST_F(CardStory, AnUnlockedCardIsFoundAndRegistersWithoutAskingForAPin)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_EQ(caller.Count("CardDetected"), 1u);
    EXPECT_EQ(caller.Count("CardLocked"), 0u);
    EXPECT_TRUE(Card().WasReceived("AT+CPIN?"));
}

} // namespace
