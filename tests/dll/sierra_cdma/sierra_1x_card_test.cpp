// A Sierra Wireless CDMA 1x card (AirCard 555) as a caller lives it, through the library's exports only:
// the shipped catalogue finds the card's port, the driver opens the card through the stand-in CDMA SDK
// beside the program, the caller hears that the card is there and in service, provisions it behind its
// MSL, and makes the card's own data call, which is connected once the card's network adapter, listed
// by the stand-in IP Helper, has both an address and a gateway.
#include "sierra_cdma_story.h"

namespace
{

using namespace sierra_story;

#define CARD(name) Export<decltype(&name)>(AIRCARD_555::kModule, #name)
#define PSA(name) Export<decltype(&name)>("SwiPsa.dll", #name)

// How the provisioning library's session ends.
constexpr int kProvisioned = 4;
constexpr int kProvisioningFailed = 3;

using Sierra1xCard = CSierraCardStory<AIRCARD_555>;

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
