// A Sierra Wireless CDMA 1x card (AirCard 555) making its own data call, as a caller lives it through the
// library's exports only: the shipped catalogue finds the card's port, the driver opens the card through
// the stand-in CDMA SDK beside the program, and the call is connected once the card's network adapter,
// listed by the stand-in IP Helper, has both an address and a gateway.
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

template <typename FN> FN Export(const char* module, const char* name)
{
    const HMODULE handle = ::GetModuleHandleA(module);
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(handle ? ::GetProcAddress(handle, name) : nullptr));
}
#define CARD(name) Export<decltype(&name)>("Swi_Cdma1x.dll", #name)
#define NETWORK(name) Export<decltype(&name)>("iphlpapi.dll", #name)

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

// Connection settings only: they go to the card's active Mobile IP profile.
CUsrConnProfile SettingsProfile()
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_nProfile = -1;
    return profile;
}

rig::DeviceDescription CardPort()
{
    rig::DeviceDescription port;
    port.Class = rig::DeviceClass::Ports;
    port.FriendlyName = L"Sierra Wireless AirCard 555 Wireless Modem (COM32)";
    port.Description = port.FriendlyName;
    port.HardwareIds = {L"WANRIG\\SIERRA1X"};
    port.PortName = L"COM32";
    return port;
}

class Sierra1xCard : public ::testing::Test
{
protected:
    // The card's thread runs in the stand-in library, which is held from the program's start.
    static void SetUpTestSuite()
    {
        static const rig::CKeptLibrary library(L"Swi_Cdma1x.dll");
        ASSERT_TRUE(library.IsLoaded());
    }
    void SetUp() override
    {
        ASSERT_NE(NETWORK(IpRigReset), nullptr) << "the stand-in IP Helper is not the one loaded";
        NETWORK(IpRigReset)();
        CARD(SwiCdmaRigReset)();
        SetNegotiateTime(1);
        device = std::make_unique<rig::CSimulatedDevice>(CardPort());
        wan = CreateWanInterface(&card, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
    }
    void TearDown() override
    {
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
    }
    void OpenWithSettings()
    {
        wan->Open();
        ASSERT_TRUE(card.WaitFor("NetworkAvailable")) << card.Story();
        CUsrConnProfile profile = SettingsProfile();
        ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << "the card's active profile takes the settings";
    }

    rig::CRasRig ras;
    StoryCaller card;
    std::unique_ptr<rig::CSimulatedDevice> device;
    CWanImplementation* wan = nullptr;
};

TEST_F(Sierra1xCard, ItsOwnCallIsConnectedOnceItsAdapterHasAnAddressAndAGateway)
{
    OpenWithSettings();
    ASSERT_TRUE(wan->Connect());
    ASSERT_TRUE(card.WaitFor("Connected")) << card.Story();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 1u);
    EXPECT_EQ(ras.CallCount("RasDialW"), 0u) << "the card's library made the call";
    wan->Disconnect();
    ASSERT_TRUE(card.WaitFor("Disconnected")) << card.Story();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u);
    EXPECT_FALSE(NETWORK(IpRigIsListed)("AirCard")) << "the adapter goes with the call";
}

// The card confirms the call each time; its adapter lacks what the network withheld.
struct WITHHELD
{
    const char* pszCase;
    BOOL bAddress;
    BOOL bGateway;
};
constexpr WITHHELD kWithheld[] = {{"no address", TRUE, FALSE}, {"no gateway", FALSE, TRUE}};

TEST_F(Sierra1xCard, ACallWithoutAnAddressOrGatewayTimesOutWith718)
{
    OpenWithSettings();
    for (const WITHHELD& withheld : kWithheld)
    {
        SCOPED_TRACE(withheld.pszCase);
        NETWORK(IpRigWithhold)(withheld.bAddress, withheld.bGateway);
        const size_t timeOuts = card.Count("PPPStatus(718)");
        const size_t ends = card.Count("Disconnected");
        ASSERT_TRUE(wan->Connect());
        ASSERT_TRUE(card.WaitUntil([&] { return card.Count("PPPStatus(718)") > timeOuts; })) << card.Story();
        ASSERT_TRUE(card.WaitUntil([&] { return card.Count("Disconnected") > ends; })) << card.Story();
        EXPECT_EQ(card.Count("Connected"), 0u) << "never connected without both";
    }
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 2u);
}

TEST_F(Sierra1xCard, ACallThatIsCancelledEndsWith631)
{
    SetNegotiateTime(30);
    NETWORK(IpRigWithhold)(TRUE, FALSE); // the call is confirmed, the address never comes
    OpenWithSettings();
    ASSERT_TRUE(wan->Connect());
    ASSERT_TRUE(card.WaitFor("Connecting")) << card.Story();
    StoryLog log;
    wan->Disconnect();
    ASSERT_TRUE(card.WaitFor("Disconnected")) << card.Story();
    // The manager has left the dial by then, so the driver's 631 is a dial event that it no longer takes;
    // the wait for the address ended at once all the same.
    EXPECT_TRUE(log.Contains("acIn_ProcessPPP - Msg 8193, Err 631") ||
                log.Contains("CdmaModemSierra: Connection attempt canceled"));
    EXPECT_EQ(card.Count("Connected"), 0u);
}

} // namespace
