// A Sierra Wireless CDMA 1x card as a caller lives it, through the library's exports only: the card's
// port is found by detection through its catalogue entry, the driver opens the card through the
// stand-in CDMA SDK beside the program, and the caller hears that the card is there and in service, and
// provisions the card behind its MSL.
#include "recording_caller.h"

#include "rig/program_folder.h"
#include "rig/setup_device.h"
#include "rig/swi_cdma/swi_cdma_control.h"

#include <wan/wan.h>
#include <wan/wan_detection.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// The card's catalogue entry: device type 13 on the 1x library.
constexpr char kCatalogue[] = R"(<devices version="1.1">
  <device id="Sierra Wireless AirCard" matchtype="fn" matchclass="port" partial="true">
    <param id="Interface">13</param>
    <param id="RequiresProbe">false</param>
    <param id="CardType">1</param>
  </device>
</devices>)";

class CdmaCaller : public RecordingCaller
{
public:
    void CardDetected(CString) override { Notice("CardDetected"); }
    void NetworkAvailable(bool, DWORD) override { Notice("NetworkAvailable"); }
};

template <typename FN> FN Control(const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("Swi_Cdma1x.dll"), name)));
}
#define CARD(name) Control<decltype(&name)>(#name)

class SierraCdmaCard : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(rig::WriteBesideProgram("DeviceManager.xml", kCatalogue));
        // Held for the whole program: the card's own thread runs in the library.
        static const HMODULE hSdk = ::LoadLibraryA("Swi_Cdma1x.dll");
        ASSERT_NE(hSdk, nullptr);
    }
    void SetUp() override
    {
        CARD(SwiCdmaRigReset)();
        rig::DeviceDescription port;
        port.Class = rig::DeviceClass::Ports;
        port.FriendlyName = L"Sierra Wireless AirCard (COM32)";
        port.Description = port.FriendlyName;
        port.HardwareIds = {L"WANRIG\\SIERRACDMA"};
        port.PortName = L"COM32";
        device = std::make_unique<rig::CSimulatedDevice>(port);
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
    }
    void TearDown() override
    {
        if (!wan)
            return;
        wan->Close();
        DestroyWanInterface(wan);
    }
    void OpenUntilRegistered()
    {
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << ::testing::PrintToString(caller.Names());
    }

    CdmaCaller caller;
    std::unique_ptr<rig::CSimulatedDevice> device;
    CWanImplementation* wan = nullptr;
};

TEST_F(SierraCdmaCard, IsFoundOpenedThroughItsLibraryAndReportsItsService)
{
    wan->Open();
    EXPECT_TRUE(caller.WaitFor("CardDetected")) << ::testing::PrintToString(caller.Names());
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiApiOpenEx"), 1u);
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiIsModemReady"), 11u);
    EXPECT_TRUE(caller.WaitFor("NetworkAvailable")) << ::testing::PrintToString(caller.Names());
    wan->Close();
    DestroyWanInterface(wan);
    wan = nullptr;
    EXPECT_GE(CARD(SwiCdmaRigCallCount)("SwiApiClose"), 1u)
        << "the link to the card is closed with the manager";
}

TEST_F(SierraCdmaCard, ProvisioningWorksInOrderAndFailsOutOfOrder)
{
    OpenUntilRegistered();
    EXPECT_FALSE(wan->SetMSID("3105559990")) << "before the MSL";
    EXPECT_FALSE(wan->VerifyMSL("654321"));
    EXPECT_TRUE(wan->VerifyMSL("123456"));
    ASSERT_TRUE(wan->SetDeviceLock("123456"));
    EXPECT_TRUE(wan->SetPhoneNum("5559990000"));
    EXPECT_TRUE(wan->SetMSID("3105559990"));
    EXPECT_TRUE(wan->SetDeviceLock(nullptr)) << "the commit";
    char number[20] = {};
    char msid[20] = {};
    CARD(SwiCdmaRigNam)(0, number, sizeof(number), msid, sizeof(msid));
    EXPECT_STREQ(number, "5559990000");
    EXPECT_STREQ(msid, "3105559990");
    EXPECT_FALSE(wan->SetPhoneNum("5550000000")) << "locked again after the commit";
}

} // namespace
