// A Sierra Wireless EV-DO card (AC595) as a caller lives it, through the library's exports only: the card
// in its slot is found by the shipped catalogue, the driver opens it through the stand-in EV-DO library
// beside the program, and the caller registers, dials in the network-adapter mode and through Remote
// Access, provisions the card behind its MSL, runs an over-the-air activation and hears the base
// station's position.
#include "story_caller.h"
#include "story_log.h"

#include "iphlpapi/ip_rig.h"
#include "rasapi32/ras_rig.h"
#include "rig/kept_library.h"
#include "rig/setup_device.h"
#include "rig/swi_cdma/swi_cdma_control.h"

#include <wan/wan.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

constexpr DWORD kFailed = 5;
constexpr DWORD kNotScripted = 0xFFFFFFFF;
constexpr DWORD kInDataCall = 0x390;

template <typename FN> FN Control(const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("swi_evdomx.dll"), name)));
}
#define CARD(name) Control<decltype(&name)>(#name)

// The stand-in IP Helper, loaded in place of the system's with the library that imports it.
template <typename FN> FN Network(const char* name)
{
    const HMODULE module = ::GetModuleHandleA("iphlpapi.dll");
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(module ? ::GetProcAddress(module, name) : nullptr));
}
#define NETWORK(name) Network<decltype(&name)>(#name)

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

void SetNegotiateTime(DWORD seconds)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\RasMan\\PPP", 0,
                                nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, "NegotiateTime", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds),
                     sizeof(seconds));
    ::RegCloseKey(key);
}

// A profile that carries connection settings only: the card's active Mobile IP profile stays.
CUsrConnProfile SettingsProfile()
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_nProfile = -1;
    return profile;
}

// The card's port, named as the shipped catalogue knows it: the driver reaches the card through the
// library only.
rig::DeviceDescription CardPort()
{
    rig::DeviceDescription port;
    port.Class = rig::DeviceClass::Ports;
    port.FriendlyName = L"Sierra Wireless AC595 Wireless Modem (COM32)";
    port.Description = port.FriendlyName;
    port.HardwareIds = {L"WANRIG\\SIERRAEVDO"};
    port.PortName = L"COM32";
    return port;
}

class SierraEvdoCard : public ::testing::Test
{
protected:
    // The library's card thread runs in the stand-in, which is held from the program's start.
    static void SetUpTestSuite()
    {
        static const rig::CKeptLibrary library(L"swi_evdomx.dll");
        ASSERT_TRUE(library.IsLoaded());
    }
    void SetUp() override
    {
        ASSERT_NE(NETWORK(IpRigReset), nullptr) << "the stand-in IP Helper is not the one loaded";
        NETWORK(IpRigReset)();
        CARD(SwiCdmaRigReset)();
        SetNegotiateTime(1);
        device = std::make_unique<rig::CSimulatedDevice>(CardPort());
        wan = CreateWanInterface(&evdo, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
        static_cast<CWanImpInternal*>(wan)->SetInternalCallback(&evdo);
    }
    void TearDown() override
    {
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
    }
    void OpenUntilRegistered()
    {
        wan->Open();
        ASSERT_TRUE(evdo.WaitFor("NetworkAvailable")) << evdo.Story();
    }

    rig::CRasRig ras;
    EvdoCaller evdo;
    std::unique_ptr<rig::CSimulatedDevice> device;
    CWanImplementation* wan = nullptr;
};

TEST_F(SierraEvdoCard, RegistersAndHearsTheBaseStationsPosition)
{
    OpenUntilRegistered();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiIsModemReady"), 11u);
    ASSERT_TRUE(evdo.WaitFor("GpsInfo")) << evdo.Story();
    EXPECT_EQ(evdo.m_latitudeDegrees, 47);
    EXPECT_TRUE(evdo.WaitFor("IotaStatus(1)")) << "provisioning on, no session";
}

TEST_F(SierraEvdoCard, AnAdapterCallIsConnectedOnceItsAdapterHasAnAddressAndAGateway)
{
    OpenUntilRegistered();
    CUsrConnProfile profile = SettingsProfile();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    ASSERT_TRUE(wan->Connect());
    ASSERT_TRUE(evdo.WaitFor("Connected")) << evdo.Story();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 1u) << "the card's own call";
    EXPECT_EQ(ras.CallCount("RasDialW"), 0u);
    EXPECT_GE(NETWORK(IpRigCallCount)(), 1u) << "the address came from the card's adapter";
    wan->Disconnect();
    ASSERT_TRUE(evdo.WaitFor("Disconnected")) << evdo.Story();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u);
    EXPECT_FALSE(NETWORK(IpRigIsListed)("AC595")) << "the card's adapter goes with its call";
}

// The card confirms the call each time; the adapter lacks what the network withheld, or cannot be read.
struct UNCONNECTED_ADAPTER
{
    const char* pszCase;
    BOOL bWithoutAddress;
    BOOL bWithoutGateway;
    DWORD dwListResult;
};
constexpr DWORD kListed = 0xFFFFFFFF;
constexpr UNCONNECTED_ADAPTER kUnconnectedAdapters[] = {
    {"no address", TRUE, FALSE, kListed},
    {"no gateway", FALSE, TRUE, kListed},
    {"no adapter list", FALSE, FALSE, ERROR_NOT_SUPPORTED},
};

TEST_F(SierraEvdoCard, AnAdapterCallWithoutAnAddressOrGatewayTimesOutWith718)
{
    OpenUntilRegistered();
    CUsrConnProfile profile = SettingsProfile();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    for (const UNCONNECTED_ADAPTER& adapter : kUnconnectedAdapters)
    {
        SCOPED_TRACE(adapter.pszCase);
        NETWORK(IpRigWithhold)(adapter.bWithoutAddress, adapter.bWithoutGateway);
        NETWORK(IpRigSetResult)(adapter.dwListResult);
        const size_t timeOuts = evdo.Count("PPPStatus(718)");
        const size_t ends = evdo.Count("Disconnected");
        ASSERT_TRUE(wan->Connect());
        ASSERT_TRUE(evdo.WaitUntil([&] { return evdo.Count("PPPStatus(718)") > timeOuts; })) << evdo.Story();
        ASSERT_TRUE(evdo.WaitUntil([&] { return evdo.Count("Disconnected") > ends; })) << evdo.Story();
        EXPECT_EQ(evdo.Count("Connected"), 0u) << "never connected without both";
    }
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 3u);
}

TEST_F(SierraEvdoCard, AnAdapterCallThatIsCancelledEndsWith631)
{
    SetNegotiateTime(30);
    CARD(SwiEvdoRigSetCallComesUp)(FALSE);
    OpenUntilRegistered();
    CUsrConnProfile profile = SettingsProfile();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    ASSERT_TRUE(wan->Connect());
    ASSERT_TRUE(evdo.WaitFor("Connecting")) << evdo.Story();
    StoryLog log;
    wan->Disconnect();
    ASSERT_TRUE(evdo.WaitFor("Disconnected")) << evdo.Story();
    // The manager has left the dial by then, so the driver's 631 shows in the log, not as a dial result.
    EXPECT_TRUE(log.Contains("acIn_ProcessPPP - Msg 8193, Err 631") ||
                log.Contains("CdmaModemSierraEvdo: Connection attempt canceled"));
    EXPECT_EQ(evdo.Count("Connected"), 0u);
}

TEST_F(SierraEvdoCard, ACardThatKeepsItsModeDialsThroughRemoteAccess)
{
    CARD(SwiCdmaRigSetResult)("SwiSetNDISPrefMode", kInDataCall);
    OpenUntilRegistered();
    CUsrConnProfile profile = SettingsProfile();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    ASSERT_TRUE(wan->Connect()) << evdo.Story();
    ASSERT_TRUE(evdo.WaitFor("Connected")) << evdo.Story();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 0u) << "Remote Access made the call";
    EXPECT_GE(ras.CallCount("RasDialW"), 1u);
    wan->Disconnect();
    EXPECT_TRUE(evdo.WaitFor("Disconnected")) << evdo.Story();
}

TEST_F(SierraEvdoCard, ProvisioningWorksInOrderAndFailsOutOfOrder)
{
    OpenUntilRegistered();
    EXPECT_FALSE(wan->SetPhoneNum("5559990000")) << "before the MSL";
    EXPECT_FALSE(wan->VerifyMSL("654321"));
    EXPECT_TRUE(wan->VerifyMSL("123456"));
    ASSERT_TRUE(wan->SetDeviceLock("123456"));
    EXPECT_TRUE(wan->SetPhoneNum("5559990000"));
    EXPECT_TRUE(wan->SetMSID("3105559990"));
    EXPECT_TRUE(wan->SetDeviceLock(nullptr)) << "the commit, which reaches the driver as an empty code";
    char number[20] = {};
    char msid[20] = {};
    CARD(SwiCdmaRigNam)(0, number, sizeof(number), msid, sizeof(msid));
    EXPECT_STREQ(number, "5559990000");
    EXPECT_STREQ(msid, "3105559990");
    EXPECT_FALSE(wan->SetMSID("3100000000")) << "locked again after the commit";
}

TEST_F(SierraEvdoCard, AnActivationReportsItsStartSuccessAndFailure)
{
    OpenUntilRegistered();
    ASSERT_TRUE(wan->InitiateIOTA());
    EXPECT_TRUE(evdo.WaitFor("IotaStatus(2)")) << evdo.Story();
    EXPECT_TRUE(evdo.WaitFor("IotaStatus(4)")) << evdo.Story();
    CARD(SwiCdmaRigWaitDelivered)(20000);

    CARD(SwiEvdoRigSetIota)(0, 1);
    ASSERT_TRUE(wan->InitiateIOTA());
    EXPECT_TRUE(evdo.WaitFor("IotaStatus(3)")) << evdo.Story();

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
