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

TEST_F(Sierra1xCard, ACallThatIsCancelledEndsWith631)
{
    NETWORK(IpRigWithhold)(TRUE, FALSE); // the call is confirmed, the address never comes
    ExpectCancelEndsTheWait();
}

} // namespace
