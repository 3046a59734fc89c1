// A Sierra Wireless EV-DO card (AC595) as a caller lives it, through the library's exports only: the card
// in its slot is found by the shipped catalogue, the driver opens it through the stand-in EV-DO library
// beside the program, and the caller registers, dials in the network-adapter mode and through Remote
// Access, provisions the card behind its MSL, runs an over-the-air activation and hears the base
// station's position.
#include "sierra_cdma_story.h"

namespace
{

using namespace sierra_story;

constexpr DWORD kFailed = 5;
constexpr DWORD kNotScripted = 0xFFFFFFFF;
constexpr DWORD kInDataCall = 0x390;

struct AC595
{
    static constexpr wchar_t kLibrary[] = L"swi_evdomx.dll";
    static constexpr char kModule[] = "swi_evdomx.dll";
    static constexpr wchar_t kPortName[] = L"Sierra Wireless AC595 Wireless Modem (COM32)";
    static constexpr wchar_t kHardwareId[] = L"WANRIG\\SIERRAEVDO";
    static constexpr char kAdapter[] = "AC595";
    static constexpr char kDriver[] = "CdmaModemSierraEvdo";
};
#define CARD(name) Export<decltype(&name)>(AC595::kModule, #name)

// The caller also notes the position it is given.
class EvdoCaller : public StoryCaller
{
public:
    void GpsInfo(WAN_DEV_GPS_DATA* data) override
    {
        if (data)
            m_latitudeDegrees = data->Latitude.lDegrees;
        Notice("GpsInfo");
    }
    LONG m_latitudeDegrees = 0;
};

using SierraEvdoCard = CSierraCardStory<AC595, EvdoCaller>;

TEST_F(SierraEvdoCard, RegistersAndHearsTheBaseStationsPosition)
{
    OpenUntilRegistered();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiIsModemReady"), 11u);
    ASSERT_TRUE(card.WaitFor("GpsInfo")) << card.Story();
    EXPECT_EQ(card.m_latitudeDegrees, 47);
    EXPECT_TRUE(card.WaitFor("IotaStatus(1)")) << "provisioning on, no session";
}

TEST_F(SierraEvdoCard, AnAdapterCallIsConnectedOnceItsAdapterHasAnAddressAndAGateway)
{
    ExpectAdapterCallConnectsAndEnds();
}

TEST_F(SierraEvdoCard, AnAdapterCallWithoutAnAddressOrGatewayTimesOutWith718)
{
    ExpectEachUnconnectedAdapterTimesOutWith718();
}

TEST_F(SierraEvdoCard, ClosingWithTheCallUpEndsTheCall)
{
    ExpectClosingEndsTheCall();
}

TEST_F(SierraEvdoCard, AnAdapterCallThatIsCancelledEndsWith631)
{
    CARD(SwiCdmaRigSetCallComesUp)(FALSE);
    ExpectCancelEndsTheWait();
}

TEST_F(SierraEvdoCard, ACardThatKeepsItsModeDialsThroughRemoteAccess)
{
    CARD(SwiCdmaRigSetResult)("SwiSetNDISPrefMode", kInDataCall);
    OpenWithSettings();
    ASSERT_TRUE(wan->Connect()) << card.Story();
    ASSERT_TRUE(card.WaitFor("Connected")) << card.Story();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 0u) << "Remote Access made the call";
    EXPECT_GE(ras.CallCount("RasDialW"), 1u);
    wan->Disconnect();
    EXPECT_TRUE(card.WaitFor("Disconnected")) << card.Story();
}

TEST_F(SierraEvdoCard, ProvisioningWorksInOrderAndFailsOutOfOrder)
{
    ExpectProvisioningInOrderOnly();
}

TEST_F(SierraEvdoCard, AnActivationReportsItsStartSuccessAndFailure)
{
    OpenUntilRegistered();
    ASSERT_TRUE(wan->InitiateIOTA());
    EXPECT_TRUE(card.WaitFor("IotaStatus(2)")) << card.Story();
    EXPECT_TRUE(card.WaitFor("IotaStatus(4)")) << card.Story();
    CARD(SwiCdmaRigWaitDelivered)(20000);

    CARD(SwiEvdoRigSetIota)(0, 1);
    ASSERT_TRUE(wan->InitiateIOTA());
    EXPECT_TRUE(card.WaitFor("IotaStatus(3)")) << card.Story();

    CARD(SwiCdmaRigSetResult)("SwiStartIOTASession", kFailed);
    EXPECT_FALSE(wan->InitiateIOTA());
    CARD(SwiCdmaRigSetResult)("SwiStartIOTASession", kNotScripted);
}

TEST_F(SierraEvdoCard, MobileIpProfilesAreReadAndWritten)
{
    OpenUntilRegistered();
    EXPECT_EQ(wan->GetNumProfiles(), 2);
    EXPECT_EQ(wan->GetActiveProfile(), 1);
    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(1, profile));
    EXPECT_STREQ(profile.m_strMipNai, "second@evdo.example");
    EXPECT_STREQ(profile.m_strMipPrimaryHa, "0A000003");
    profile.m_strMipHomeAddr = "10.0.0.9";
    ASSERT_TRUE(wan->SetUsrConnProfile(1, profile));
    char nai[80] = {};
    DWORD home = 0;
    DWORD primary = 0;
    ASSERT_TRUE(CARD(SwiEvdoRigProfile)(1, nai, sizeof(nai), &home, &primary));
    EXPECT_EQ(home, 0x0A000009u);
    EXPECT_EQ(primary, 0x0A000003u);
}

} // namespace
