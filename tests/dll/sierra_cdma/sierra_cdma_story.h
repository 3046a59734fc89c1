// What the stories of the Sierra Wireless CDMA cards share: the card in its slot on COM32, named as the
// shipped catalogue knows it, its stand-in library beside the program and held from the program's start
// (the library's card thread runs in it), the stand-in IP Helper whose adapter list the card's library
// fills while its call is up, and the caller that opens the library through its exports.
#pragma once

#include "story_caller.h"
#include "story_log.h"

#include "iphlpapi/ip_rig.h"
#include "rasapi32/ras_rig.h"
#include "rig/kept_library.h"
#include "rig/setup_device.h"
#include "rig/swi_cdma/swi_cdma_control.h"

#include <wan/wan.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

namespace sierra_story
{

// An entry of a loaded stand-in, by its exported name; null when the module or the entry is not there.
template <typename FN> FN Export(const char* module, const char* name)
{
    const HMODULE handle = ::GetModuleHandleA(module);
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(handle ? ::GetProcAddress(handle, name) : nullptr));
}

#define NETWORK(name) sierra_story::Export<decltype(&name)>("iphlpapi.dll", #name)

inline void SetNegotiateTime(DWORD seconds)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\RasMan\\PPP", 0,
                                nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, "NegotiateTime", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds),
                     sizeof(seconds));
    ::RegCloseKey(key);
}

// A profile that carries connection settings only: the card's active Mobile IP profile takes them.
inline CUsrConnProfile SettingsProfile()
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_nProfile = -1;
    return profile;
}

// An adapter call that the card confirms each time, whose adapter lacks what the network withheld or
// whose adapter list cannot be read.
struct UNCONNECTED_ADAPTER
{
    const char* pszCase;
    BOOL bWithoutAddress;
    BOOL bWithoutGateway;
    DWORD dwListResult; // of GetAdaptersInfo; kListed: the list is read
};
constexpr DWORD kListed = 0xFFFFFFFF;
constexpr UNCONNECTED_ADAPTER kUnconnectedAdapters[] = {
    {"no address", TRUE, FALSE, kListed},
    {"no gateway", FALSE, TRUE, kListed},
    {"no adapter list", FALSE, FALSE, ERROR_NOT_SUPPORTED},
};

// CARD names the card: kLibrary and kModule (the stand-in's file), kPortName (the port's friendly name),
// kHardwareId, kAdapter (a part of its network adapter's description) and kDriver (the driver's name in
// the log). CALLER is the StoryCaller that hears the library.
template <typename CARD, typename CALLER = StoryCaller> class CSierraCardStory : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static const rig::CKeptLibrary library(CARD::kLibrary);
        ASSERT_TRUE(library.IsLoaded());
    }
    void SetUp() override
    {
        ASSERT_NE(NETWORK(IpRigReset), nullptr) << "the stand-in IP Helper is not the one loaded";
        NETWORK(IpRigReset)();
        Export<decltype(&SwiCdmaRigReset)>(CARD::kModule, "SwiCdmaRigReset")();
        SetNegotiateTime(1);
        rig::DeviceDescription port;
        port.Class = rig::DeviceClass::Ports;
        port.FriendlyName = CARD::kPortName;
        port.Description = port.FriendlyName;
        port.HardwareIds = {CARD::kHardwareId};
        port.PortName = L"COM32";
        device = std::make_unique<rig::CSimulatedDevice>(port);
        wan = CreateWanInterface(&card, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
        static_cast<CWanImpInternal*>(wan)->SetInternalCallback(&card);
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
        ASSERT_TRUE(card.WaitFor("NetworkAvailable")) << card.Story();
    }
    // Registered, with connection settings that the card's active profile took.
    void OpenWithSettings()
    {
        OpenUntilRegistered();
        CUsrConnProfile profile = SettingsProfile();
        ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << "the card's active profile takes the settings";
    }

    template <typename FN> static FN Card(const char* name) { return Export<FN>(CARD::kModule, name); }

    // MSL, number, MSID and commit work in order and fail out of it; the card's NAM holds what was
    // committed.
    void ExpectProvisioningInOrderOnly()
    {
        OpenUntilRegistered();
        EXPECT_FALSE(wan->SetPhoneNum("5559990000")) << "before the MSL";
        EXPECT_FALSE(wan->SetMSID("3105559990")) << "before the MSL";
        EXPECT_FALSE(wan->VerifyMSL("654321"));
        EXPECT_TRUE(wan->VerifyMSL("123456"));
        ASSERT_TRUE(wan->SetDeviceLock("123456"));
        EXPECT_TRUE(wan->SetPhoneNum("5559990000"));
        EXPECT_TRUE(wan->SetMSID("3105559990"));
        EXPECT_TRUE(wan->SetDeviceLock(nullptr)) << "the commit, which reaches the driver as an empty code";
        char number[20] = {};
        char msid[20] = {};
        Card<decltype(&SwiCdmaRigNam)>("SwiCdmaRigNam")(0, number, sizeof(number), msid, sizeof(msid));
        EXPECT_STREQ(number, "5559990000");
        EXPECT_STREQ(msid, "3105559990");
        EXPECT_FALSE(wan->SetPhoneNum("5550000000")) << "locked again after the commit";
        EXPECT_FALSE(wan->SetMSID("3100000000")) << "locked again after the commit";
    }

    // The card's own call, connected once its adapter has an address and a gateway, and hung up.
    void ExpectAdapterCallConnectsAndEnds()
    {
        OpenWithSettings();
        ASSERT_TRUE(wan->Connect());
        ASSERT_TRUE(card.WaitFor("Connected")) << card.Story();
        EXPECT_EQ(CallCount("SwiSetCallOriginateCmd"), 1u) << "the card's own call";
        EXPECT_EQ(ras.CallCount("RasDialW"), 0u);
        EXPECT_GE(NETWORK(IpRigCallCount)(), 1u) << "the address came from the card's adapter";
        wan->Disconnect();
        ASSERT_TRUE(card.WaitFor("Disconnected")) << card.Story();
        EXPECT_EQ(CallCount("SwiSetCallDisconnectCmd"), 1u);
        EXPECT_FALSE(NETWORK(IpRigIsListed)(CARD::kAdapter)) << "the card's adapter goes with its call";
    }

    // Each unconnected adapter ends its call with 718, never connected.
    void ExpectEachUnconnectedAdapterTimesOutWith718()
    {
        OpenWithSettings();
        for (const UNCONNECTED_ADAPTER& adapter : kUnconnectedAdapters)
        {
            SCOPED_TRACE(adapter.pszCase);
            NETWORK(IpRigWithhold)(adapter.bWithoutAddress, adapter.bWithoutGateway);
            NETWORK(IpRigSetResult)(adapter.dwListResult);
            const size_t timeOuts = card.Count("PPPStatus(718)");
            const size_t ends = card.Count("Disconnected");
            ASSERT_TRUE(wan->Connect());
            ASSERT_TRUE(card.WaitUntil([&] { return card.Count("PPPStatus(718)") > timeOuts; }))
                << card.Story();
            ASSERT_TRUE(card.WaitUntil([&] { return card.Count("Disconnected") > ends; })) << card.Story();
            EXPECT_EQ(card.Count("Connected"), 0u) << "never connected without both";
        }
        EXPECT_EQ(CallCount("SwiSetCallOriginateCmd"), std::size(kUnconnectedAdapters));
    }

    // A call that waits (the test has made it wait) is cancelled by the caller, who hears the driver's
    // 631 for it once, though the manager has left the dial by then, and never hears it connected.
    void ExpectCancelEndsTheWait()
    {
        SetNegotiateTime(30);
        OpenWithSettings();
        ASSERT_TRUE(wan->Connect());
        ASSERT_TRUE(card.WaitFor("Connecting")) << card.Story();
        StoryLog log;
        wan->Disconnect();
        ASSERT_TRUE(card.WaitFor("Disconnected")) << card.Story();
        ASSERT_TRUE(card.WaitFor("PPPStatus(631)")) << card.Story();
        EXPECT_TRUE(log.Contains(std::string(CARD::kDriver) + ": Connection attempt canceled"));
        EXPECT_EQ(card.Count("PPPStatus(631)"), 1u) << card.Story();
        EXPECT_EQ(card.Count("Connected"), 0u);
        EXPECT_FALSE(CallUp()) << "the call that the card began is ended";
        EXPECT_EQ(CallCount("SwiSetCallDisconnectCmd"), 1u) << "and hung up once";
        EXPECT_TRUE(log.Contains(std::string(CARD::kDriver) + ": Disconnecting."))
            << "by the caller's Disconnect, once the connection thread has stopped";
    }

    // The caller closes the library with the call up: the card's call ends with the device, and the
    // link to the card is not opened again while the device goes.
    void ExpectClosingEndsTheCall()
    {
        OpenWithSettings();
        ASSERT_TRUE(wan->Connect());
        ASSERT_TRUE(card.WaitFor("Connected")) << card.Story();
        ASSERT_TRUE(CallUp());
        const DWORD opens = CallCount("SwiApiOpenEx");
        wan->Close();
        EXPECT_FALSE(CallUp()) << "the call ends with the device";
        EXPECT_EQ(CallCount("SwiApiOpenEx"), opens) << "the link is not opened again while the device goes";
    }

    static DWORD CallCount(const char* entry)
    {
        return Card<decltype(&SwiCdmaRigCallCount)>("SwiCdmaRigCallCount")(entry);
    }
    static bool CallUp() { return Card<decltype(&SwiCdmaRigCallUp)>("SwiCdmaRigCallUp")() != FALSE; }

    rig::CRasRig ras;
    CALLER card;
    std::unique_ptr<rig::CSimulatedDevice> device;
    CWanImplementation* wan = nullptr;
};

// The CDMA 1x card (AirCard 555) on the stand-in CDMA SDK.
struct AIRCARD_555
{
    static constexpr wchar_t kLibrary[] = L"Swi_Cdma1x.dll";
    static constexpr char kModule[] = "Swi_Cdma1x.dll";
    static constexpr wchar_t kPortName[] = L"Sierra Wireless AirCard 555 Wireless Modem (COM32)";
    static constexpr wchar_t kHardwareId[] = L"WANRIG\\SIERRA1X";
    static constexpr char kAdapter[] = "AirCard";
    static constexpr char kDriver[] = "CdmaModemSierra";
};

} // namespace sierra_story
