// A Novatel EV-DO card in the PC, as a caller lives with it through the library's exports: found by
// the shipped catalogue, registered, dialled up and hung up; its phone number and MSID programmed
// after the code unlocked it, and refused before; its over-the-air activation reported as it starts,
// succeeds and fails; and a call into the card's library that hangs given up on once.
#include "card_story.h"

#include "nwv_rig.h"
#include "rig/kept_library.h"
#include "sim_cdma/sim_nwt_evdo_cdma.h"

namespace
{

constexpr const char* SPC = "000000";

class NovatelEvdoStory : public CardStory
{
protected:
    // The library of the card is loaded before any port is (see kept_library.h), and the service query
    // is given a short time-out before the binding, made once for the program, reads it.
    static void SetUpTestSuite()
    {
        static const rig::CKeptLibrary library(L"nwv620.dll");
        ASSERT_TRUE(library.IsLoaded());
        static rig::CTimeoutValues timeouts;
        timeouts.Set(HKEY_CURRENT_USER, "GetNetworkServiceInfo", "1000");
    }
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = L"Novatel Wireless CDMA EV-DO Modem";
        description.MakeCard = [](UINT port, UINT)
        { return std::make_unique<rig::CSimNwtEvdoCdmaModem>(port); };
        return description;
    }

    rig::CSimNwtEvdoCdmaModem& Card() { return static_cast<rig::CSimNwtEvdoCdmaModem&>(slot->Card()); }
    rig::CNwvRig nwv;
};

TEST_F(NovatelEvdoStory, IsFoundRegistersDialsUpAndHangsUp)
{
    OpenUntilRegistered();
    EXPECT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    // The card had activation off: the driver turned it on and said so.
    EXPECT_TRUE(caller.WaitFor("IotaStatus(0)")) << caller.Story();
    EXPECT_TRUE(Card().WasReceived("AT+IOTA=1"));
    // EV-DO data service at home.
    EXPECT_EQ(caller.Reported().serviceType, 0x906u);

    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(profile)) << caller.Story();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << caller.Story();
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    EXPECT_TRUE(wan->IsConnected());

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    // The AT port is opened again once the call is over.
    Card().ClearReceived();
    EXPECT_TRUE(Card().WaitForCommand("AT", 30000)) << caller.Story();
}

TEST_F(NovatelEvdoStory, TheNumberAndMsidAreProgrammedOnlyOnceTheCodeUnlockedTheCard)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("DeviceInfoReady")) << caller.Story();
    EXPECT_EQ(std::string(wan->GetPhoneNum().GetString()), "5551230000");
    EXPECT_EQ(std::string(wan->GetMSID().GetString()), "5551239999");
    EXPECT_FALSE(wan->SetPhoneNum("5557654321")) << "the card is still locked";
    EXPECT_FALSE(wan->VerifyMSL("123456"));
    EXPECT_FALSE(wan->SetDeviceLock("123456"));
    EXPECT_EQ(nwv.Nam().number, "5551230000");

    EXPECT_TRUE(wan->VerifyMSL(SPC));
    ASSERT_TRUE(wan->SetDeviceLock(SPC));
    EXPECT_TRUE(wan->SetPhoneNum("5557654321"));
    EXPECT_TRUE(wan->SetMSID("3105550000"));
    const rig::CNwvRig::NAM nam = nwv.Nam();
    EXPECT_EQ(nam.number, "5557654321");
    EXPECT_EQ(nam.msid, "3105550000");
    EXPECT_EQ(nam.checksums, 2);
}

TEST_F(NovatelEvdoStory, ActivationIsReportedAsItStartsSucceedsAndFails)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(0)")) << caller.Story();
    ASSERT_TRUE(wan->InitiateIOTA()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(2)")) << caller.Story();
    Card().EndActivation(true);
    ASSERT_TRUE(caller.WaitFor("IotaStatus(4)")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(1)")) << caller.Story();

    caller.Clear();
    ASSERT_TRUE(wan->InitiateIOTA()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(2)")) << caller.Story();
    Card().EndActivation(false);
    ASSERT_TRUE(caller.WaitFor("IotaStatus(1)")) << caller.Story();
    EXPECT_EQ(Only(caller.Names(), {"IotaStatus(1)", "IotaStatus(2)", "IotaStatus(3)", "IotaStatus(4)"}),
              (std::vector<std::string>{"IotaStatus(2)", "IotaStatus(3)", "IotaStatus(1)"}));
}

TEST_F(NovatelEvdoStory, AHungLibraryCallIsGivenUpOnOnce)
{
    OpenUntilRegistered();
    const int before = nwv.Calls("GetNetworkServiceInfo");
    nwv.HangNext("GetNetworkServiceInfo");
    ASSERT_TRUE(caller.WaitUntil([&] { return nwv.Calls("NotifyDeviceRemoval") >= 1; })) << caller.Story();
    // The card is asked again after that, and nothing more is given up on.
    ASSERT_TRUE(caller.WaitUntil([&] { return nwv.Calls("GetNetworkServiceInfo") >= before + 3; }))
        << caller.Story();
    EXPECT_EQ(nwv.Calls("NotifyDeviceRemoval"), 1);
}

} // namespace
