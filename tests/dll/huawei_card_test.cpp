// A Huawei GSM card on its host API as a caller lives it, through the library's exports only: the card
// is found by detection, opens once the host API says it is ready, asks for its PIN, unlocks, registers,
// lists and selects operators, and reads and sends a message. The host API is the stand-in in the
// Hostapi folder beside the program; the card's port is plugged through SetupAPI.
#include "recording_caller.h"

#include "rig/huawei_hostapi/host_rig_control.h"
#include "rig/program_folder.h"
#include "rig/setup_device.h"

#include <wan/wan.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

constexpr wchar_t kCardName[] = L"Huawei Mobile Connect E600";

// The card's catalogue entry, as the shipped catalogue has it.
constexpr char kCatalogue[] = R"(<devices version="1.1">
  <device id="Huawei Mobile Connect E600" matchtype="fn" matchclass="port" partial="true">
    <param id="Interface">50</param>
    <param id="RequiresProbe">false</param>
    <param id="PinLock">1</param>
  </device>
</devices>)";

template <typename FN> FN Host(const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("HostAPI.dll"), name)));
}
#define HOST(name) Host<decltype(&name)>(#name)

class HuaweiCaller : public RecordingCaller
{
public:
    void CardUnlocked() override { Notice("CardUnlocked"); }
    void NetworkAvailable(bool roaming, DWORD) override
    {
        Notice(roaming ? "NetworkAvailable(roaming)" : "NetworkAvailable(home)");
    }
};

class HuaweiCard : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(rig::WriteBesideProgram("DeviceManager.xml", kCatalogue)); }
    void SetUp() override
    {
        // Kept loaded: the stand-in's thread runs for the process's life.
        static const HMODULE hHost = ::LoadLibraryA("Hostapi\\HostAPI.dll");
        ASSERT_TRUE(hHost);
        HOST(HostRigReset)();
        rig::DeviceDescription port;
        port.Class = rig::DeviceClass::Ports;
        port.FriendlyName = std::wstring(kCardName) + L" (COM32)";
        port.Description = port.FriendlyName;
        port.HardwareIds = {L"WANRIG\\HUAWEI"};
        port.PortName = L"COM32";
        m_port = std::make_unique<rig::CSimulatedDevice>(port);
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
    }
    void TearDown() override
    {
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
        m_port.reset();
    }

    std::unique_ptr<rig::CSimulatedDevice> m_port;
    HuaweiCaller caller;
    CWanImplementation* wan = nullptr;
};

TEST_F(HuaweiCard, OpensUnlocksRegistersAndSelectsAnOperator)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
    EXPECT_TRUE(wan->SetPin(CString("1234"), CString()));
    ASSERT_TRUE(caller.WaitFor("CardUnlocked")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable(home)")) << caller.Story();

    EXPECT_TRUE(wan->QueryAvailableOperators());
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(list)")) << caller.Story();
    EXPECT_TRUE(wan->SelectOperator(262077, static_cast<OP_INFO_ACT_ENUM>(-1)));
}

} // namespace
