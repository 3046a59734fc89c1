// A Sierra Wireless CDMA 1x card as a caller lives it, through the library's exports only: the card's
// port is found by detection through its catalogue entry, the driver opens the card through the
// stand-in CDMA SDK beside the program, and the caller hears that the card is there and in service.
#include "recording_caller.h"

#include "rig/program_folder.h"
#include "rig/setup_device.h"
#include "rig/swi_cdma/swi_cdma_control.h"

#include <wan/wan.h>
#include <wan/wan_detection.h>

#include <gtest/gtest.h>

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

TEST(SierraCdmaCard, IsFoundOpenedThroughItsLibraryAndReportsItsService)
{
    ASSERT_TRUE(rig::WriteBesideProgram("DeviceManager.xml", kCatalogue));
    // Held for the whole program: the card's own thread runs in the library.
    const HMODULE hSdk = ::LoadLibraryA("Swi_Cdma1x.dll");
    ASSERT_NE(hSdk, nullptr);
    CARD(SwiCdmaRigReset)();

    rig::DeviceDescription port;
    port.Class = rig::DeviceClass::Ports;
    port.FriendlyName = L"Sierra Wireless AirCard (COM32)";
    port.Description = port.FriendlyName;
    port.HardwareIds = {L"WANRIG\\SIERRACDMA"};
    port.PortName = L"COM32";
    rig::CSimulatedDevice device(port);

    CdmaCaller caller;
    CWanImplementation* wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
    ASSERT_NE(wan, nullptr);
    wan->Open();
    EXPECT_TRUE(caller.WaitFor("CardDetected")) << ::testing::PrintToString(caller.Names());
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiApiOpenEx"), 1u);
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiIsModemReady"), 11u);
    EXPECT_TRUE(caller.WaitFor("NetworkAvailable")) << ::testing::PrintToString(caller.Names());
    wan->Close();
    DestroyWanInterface(wan);
    EXPECT_GE(CARD(SwiCdmaRigCallCount)("SwiApiClose"), 1u)
        << "the link to the card is closed with the manager";
}

} // namespace
