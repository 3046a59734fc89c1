// A Sierra Wireless CDMA 1x card (AirCard 555) as a caller lives it, through the library's exports only:
// the shipped catalogue finds the card's port, the driver opens the card through the stand-in CDMA SDK
// beside the program, the caller hears that the card is there and in service, sees the Mobile IP
// profiles that the driver reads over the card's AT port, provisions it behind its MSL, and makes the
// card's own data call, which is connected once the card's network adapter, listed
// by the stand-in IP Helper, has both an address and a gateway.
#include "sierra_cdma_story.h"

#include "rig/null_modem_cable.h"
#include "sim_cdma/sim_cdma_modem.h"

namespace
{

using namespace sierra_story;

#define CARD(name) Export<decltype(&name)>(AIRCARD_555::kModule, #name)
#define PSA(name) Export<decltype(&name)>("SwiPsa.dll", #name)

// How the provisioning library's session ends.
constexpr int kProvisioned = 4;
constexpr int kProvisioningFailed = 3;

// The card with its AT port: the simulated CDMA card on the cable whose near end is the card's COM32.
// The driver's binding loads the provisioning library at each open and unloads it with the device; once
// a story has used the AT port, loading it again could hang the program (see kept_library.h), so it is
// held from the start too.
class Sierra1xCard : public CSierraCardStory<AIRCARD_555>
{
protected:
    static void SetUpTestSuite()
    {
        CSierraCardStory::SetUpTestSuite();
        static const rig::CKeptLibrary provisioning(L"SwiPsa.dll");
        ASSERT_TRUE(provisioning.IsLoaded());
    }
    static constexpr UINT kAtPort = 32;
    // The card is registered, and neither a profile nor the active one is there for the caller.
    void ExpectNoProfiles()
    {
        OpenUntilRegistered();
        CUsrConnProfile profile;
        EXPECT_FALSE(wan->GetUsrConnProfile(0, profile));
        EXPECT_FALSE(wan->GetUsrConnProfile(-1, profile)) << "nor is there an active one";
        CUsrConnProfile settings = SettingsProfile();
        EXPECT_FALSE(wan->SetUsrConnProfile(settings)) << "no profile takes the settings";
    }

    rig::CNullModemCable cable{kAtPort};
    rig::CSimCdmaModem atPort{kAtPort};
};

TEST_F(Sierra1xCard, IsFoundOpenedThroughItsLibraryAndReportsItsService)
{
    wan->Open();
    EXPECT_TRUE(card.WaitFor("CardDetected")) << card.Story();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiApiOpenEx"), 1u);
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiIsModemReady"), 11u);
    EXPECT_TRUE(card.WaitFor("NetworkAvailable")) << card.Story();
    wan->Close();
    DestroyWanInterface(wan);
    wan = nullptr;
    EXPECT_GE(CARD(SwiCdmaRigCallCount)("SwiApiClose"), 1u)
        << "the link to the card is closed with the manager";
}

TEST_F(Sierra1xCard, ALockedCardOpensWithItsLockCodeOnly)
{
    CARD(SwiCdmaRigSetLock)(1, 1);
    wan->Open();
    ASSERT_TRUE(card.WaitFor("CardLocked")) << card.Story();
    EXPECT_FALSE(wan->SetPin(CString("9731"), CString()));
    EXPECT_EQ(card.Count("NetworkAvailable"), 0u);
    EXPECT_TRUE(wan->SetPin(CString("1234"), CString()));
    ASSERT_TRUE(card.WaitFor("NetworkAvailable")) << card.Story();
}

TEST_F(Sierra1xCard, ProvisioningWorksInOrderAndFailsOutOfOrder)
{
    ExpectProvisioningInOrderOnly();
}

TEST_F(Sierra1xCard, ItsOwnCallIsConnectedOnceItsAdapterHasAnAddressAndAGateway)
{
    ExpectAdapterCallConnectsAndEnds();
}

TEST_F(Sierra1xCard, ACallWithoutAnAddressOrGatewayTimesOutWith718)
{
    ExpectEachUnconnectedAdapterTimesOutWith718();
}

TEST_F(Sierra1xCard, ClosingWithTheCallUpEndsTheCall)
{
    ExpectClosingEndsTheCall();
}

TEST_F(Sierra1xCard, ACallThatIsCancelledEndsWith631)
{
    NETWORK(IpRigWithhold)(TRUE, FALSE); // the call is confirmed, the address never comes
    ExpectCancelEndsTheWait();
}

// The card's Mobile IP profiles are read over its AT port, as the card holds them, and the active one
// takes the caller's connection settings; a card whose profiles cannot be read shows none rather than
// one made up for it, and has no profile to take the settings.
TEST_F(Sierra1xCard, ItsProfilesAreReadThroughItsAtPort)
{
    atPort.WithCdma(
        [](rig::CCdmaState& s)
        {
            s.profileRange = 3;
            s.profiles[1].nai = "one@velnor.example";
        });
    OpenUntilRegistered();
    EXPECT_EQ(wan->GetNumProfiles(), 3);
    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(1, profile)) << card.Story();
    EXPECT_STREQ(profile.m_strMipNai, "one@velnor.example");
    EXPECT_FALSE(wan->GetUsrConnProfile(3, profile)) << "the card holds three";
    ASSERT_TRUE(wan->GetUsrConnProfile(-1, profile)) << card.Story();
    EXPECT_EQ(profile.m_nProfile, 0) << "the library's active profile";
    CUsrConnProfile settings = SettingsProfile();
    EXPECT_TRUE(wan->SetUsrConnProfile(settings));
}

TEST_F(Sierra1xCard, ACardWhoseFirstProfileCannotBeReadShowsNone)
{
    atPort.WithCdma([](rig::CCdmaState& s) { s.unreadable = {0}; });
    ExpectNoProfiles();
    EXPECT_EQ(wan->GetNumProfiles(), 0) << "the profiles read";
}

TEST_F(Sierra1xCard, ACardThatRefusesItsProfileListShowsNone)
{
    atPort.WithCdma([](rig::CCdmaState& s) { s.refused = {"$QCMIPP"}; });
    ExpectNoProfiles();
}

// The session's call to the network, then the provisioning library's session, which reports to the
// manager's window; the card is restarted after each session and found again.
TEST_F(Sierra1xCard, AnActivationReportsItsStartSuccessAndFailure)
{
    OpenUntilRegistered();
    ASSERT_TRUE(card.WaitFor("IotaStatus(1)")) << card.Story();
    PSA(SwiPsaRigSetSessionEnd)(kProvisioned);
    ASSERT_TRUE(wan->InitiateIOTA()) << card.Story();
    EXPECT_TRUE(card.WaitFor("IotaStatus(2)")) << card.Story();
    ASSERT_TRUE(card.WaitFor("IotaStatus(4)")) << card.Story();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 1u);
    EXPECT_EQ(PSA(SwiPsaRigCallCount)("SWIPSA_Close"), 1u);
    EXPECT_GE(CARD(SwiCdmaRigCallCount)("SwiResetModem"), 1u) << "the card takes what was provisioned";

    card.Clear();
    ASSERT_TRUE(card.WaitFor("NetworkAvailable")) << card.Story();
    PSA(SwiPsaRigSetSessionEnd)(kProvisioningFailed);
    ASSERT_TRUE(wan->InitiateIOTA()) << card.Story();
    EXPECT_TRUE(card.WaitFor("IotaStatus(2)")) << card.Story();
    EXPECT_TRUE(card.WaitFor("IotaStatus(3)")) << card.Story();
    EXPECT_EQ(card.Count("IotaStatus(4)"), 0u);
}

} // namespace
