// The Novatel GSM card in the PC, as a caller lives with it: detection finds it by its catalogue
// entry, the library drives it through the vendor's gateway library beside the program (the stand-in
// here, its AT port on the card's secondary port), registers it, dials through the gateway and hangs up.
// Built a second time without the gateway library beside it, and a third time with a build of it that
// lacks an entry the card's port needs, where the card must fail to open cleanly.
#include "card_story.h"
#include "story_log.h"

#include "sim_modem/novatel_modem.h"

#ifndef WAN_NOVATEL_GATEWAY_MISSING
#include "nwt_gateway_rig.h"
#endif

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The card speaks AT on its secondary port, which the gateway holds; Remote Access dials on the
// modem's own port, COM7.
constexpr UINT AT_PORT = 8;
// The driver waits a second before each command, so the card takes some 20 s to register.
constexpr DWORD REGISTERED_MS = 40000;

struct NOVATEL_CARD
{
    const char* name;
    const wchar_t* friendlyName; // as the story catalogue lists it
};

// Both device types build the same driver on the gateway; only their rows differ.
const NOVATEL_CARD kCards[] = {
    {"Type2", L"Velnor Test Novatel GSM Modem"},
    {"Type31", L"Velnor Test Novatel GSM 31 Modem"},
};

class NovatelStory : public CardStory, public ::testing::WithParamInterface<NOVATEL_CARD>
{
protected:
    void SetUp() override
    {
#ifndef WAN_NOVATEL_GATEWAY_MISSING
        gateway.emplace("COM8");
#endif
        CardStory::SetUp();
    }
    // The card goes before the cable to its AT port and the gateway that the story adds.
    void TearDown() override
    {
        CardStory::TearDown();
        slot.reset();
    }
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = GetParam().friendlyName;
        description.MakeCard = [](UINT port, UINT)
        { return std::make_unique<rig::CNovatelSimModem>(port, AT_PORT); };
        return description;
    }

    // A card that cannot be opened is no card to the caller: it hears that none is there, nothing
    // reaches the card, the log says why, and the library keeps looking until it is closed.
    void ExpectNotOpened(const std::vector<std::string>& logged)
    {
        const StoryLog log;
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
        EXPECT_EQ(caller.Count("CardDetected"), 0u) << caller.Story();
        for (const std::string& line : logged)
            EXPECT_TRUE(caller.WaitUntil([&] { return log.Contains(line); })) << line << "\n" << log.Since();
        EXPECT_EQ(caller.Count("NetworkAvailable"), 0u) << caller.Story();
        EXPECT_FALSE(slot->Card().WasReceived("AT")) << "nothing reaches the card";

        const DWORD start = GetTickCount();
        wan->Close();
        EXPECT_LT(GetTickCount() - start, 20000u) << "Close returns";
        DestroyWanInterface(wan);
        wan = nullptr;
    }

    rig::CNullModemCable atCable{AT_PORT};
#ifndef WAN_NOVATEL_GATEWAY_MISSING
    std::optional<rig::CNwtGatewayRig> gateway;
#endif
};

#if !defined(WAN_NOVATEL_GATEWAY_MISSING) && !defined(WAN_NOVATEL_GATEWAY_PARTIAL)

TEST_P(NovatelStory, IsFoundOpenedOnTheGatewayRegisteredDialledUpAndHungUp)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable", REGISTERED_MS)) << caller.Story();
    // Opened through the gateway, not on the port itself, and spoken to in the Novatel dialect.
    EXPECT_GE(gateway->Calls("OpenSecondaryPort_DLL"), 1u);
    EXPECT_EQ(slot->Card().LastPort(), AT_PORT);
    EXPECT_TRUE(slot->Card().WasReceived("AT$NW")) << caller.Story();

    CUsrConnProfile profile = PacketProfile("internet", "*99***1#");
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Connected", REGISTERED_MS)) << caller.Story();
    EXPECT_TRUE(wan->IsConnected());
    EXPECT_EQ(gateway->Calls("NwtRasDial_DLL"), 1u);
    EXPECT_EQ(gateway->LastDialEntry(), "Velnor GPRS");

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected", REGISTERED_MS)) << caller.Story();
    EXPECT_FALSE(wan->IsConnected());
    EXPECT_EQ(gateway->Calls("NwtRasHangUp_DLL"), 1u);
}

#elif defined(WAN_NOVATEL_GATEWAY_PARTIAL)

// All this program's run has logged.
const StoryLog kProgramLog;

// The gateway beside the program cannot tell whether the card is in, so its ports are never opened.
TEST_P(NovatelStory, WithAGatewayLackingAnEntryTheCardNeedsTheCardIsNotOpenedAndTheLogSaysWhy)
{
    ExpectNotOpened({"CAtModemComm: IsModemInserted failed"});
    EXPECT_EQ(gateway->Calls("OpenSecondaryPort_DLL"), 0u);
    // The library is bound once for the program, and says then what it lacks.
    EXPECT_TRUE(kProgramLog.Contains("CNwtGatewayLoader: IsModemInserted_DLL missing, not called"));
}

#else

TEST_P(NovatelStory, WithoutTheGatewayLibraryTheCardIsNotOpenedAndTheLogSaysWhy)
{
    ExpectNotOpened({"Missing Novatel NwtGatewayDLL.dll", "GprsModemNovatel: Failed to create gateway!"});
}

#endif

INSTANTIATE_TEST_SUITE_P(BothTypes, NovatelStory, ::testing::ValuesIn(kCards),
                         [](const ::testing::TestParamInfo<NOVATEL_CARD>& info) { return info.param.name; });

} // namespace
