// A Novatel EV-DO card in the PC, as a caller lives with it through the library's exports: found by
// the shipped catalogue, registered, dialled up and hung up, or cancelled while it dials; its phone
// number and MSID programmed after the code unlocked it, refused before, and committed by the card's
// reset; its over-the-air activation reported as it starts, succeeds and fails; and a call into the
// card's library that hangs given up on once.
#include "novatel_evdo_card.h"

#include "nwv_rig.h"
#include "rig/kept_library.h"

namespace
{

constexpr const char* SPC = "000000";

class NovatelEvdoStory : public NovatelEvdoCardStory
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
    // The caller's connection settings, as the card's driver hands them out.
    void TakeTheCardsProfile()
    {
        CUsrConnProfile profile;
        ASSERT_TRUE(wan->GetUsrConnProfile(profile)) << caller.Story();
        ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << caller.Story();
    }
    // The AT port, closed for the call, is opened again once the call is over.
    void ExpectTheAtPortBack()
    {
        Card().ClearReceived();
        EXPECT_TRUE(Card().WaitForCommand("AT", 30000)) << caller.Story();
    }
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

    TakeTheCardsProfile();
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    EXPECT_TRUE(wan->IsConnected());

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    ExpectTheAtPortBack();
}

// Remote Access makes this card's call, and a cancel is its hang-up: the caller hears the call end and
// never hears it connected.
TEST_F(NovatelEvdoStory, ADialThatIsCancelledEndsUnconnected)
{
    OpenUntilRegistered();
    TakeTheCardsProfile();
    ras.ScriptNextDial(RASRIG_DIAL_HANG);
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Connecting")) << caller.Story();
    ASSERT_TRUE(caller.WaitUntil([&] { return ras.CallCount("RasDialW") >= 1; })) << caller.Story();

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_GE(ras.CallCount("RasHangUpW"), 1u);
    EXPECT_EQ(caller.Count("Connected"), 0u) << caller.Story();
    EXPECT_FALSE(wan->IsConnected());
    ExpectTheAtPortBack();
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

    // The commit, which the manager hands on as an empty code, resets the card; the card that comes
    // back is locked again.
    const size_t registrations = caller.Count("NetworkAvailable");
    EXPECT_TRUE(wan->SetDeviceLock(nullptr)) << caller.Story();
    EXPECT_EQ(nwv.Calls("Diag_Mode_Change"), 1);
    ASSERT_TRUE(caller.WaitUntil([&] { return caller.Count("NetworkAvailable") > registrations; }, 60000))
        << caller.Story();
    EXPECT_FALSE(wan->SetPhoneNum("5550000000")) << "locked again after the commit";
    EXPECT_EQ(nwv.Nam().number, "5557654321");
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
