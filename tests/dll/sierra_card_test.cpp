// A Sierra Wireless GSM card as a caller lives it, through the library's exports only: the module is
// found while switched off and switched on through the power thread at Open; a card on its port opens
// with its notifications enabled in order, unlocks, registers and lists and selects operators. The
// card is the stand-in SWI library and power API beside the program; the port is plugged through
// SetupAPI as Windows would list it.
#include "recording_caller.h"

#include "rig/setup_device.h"
#include "rig/swi_gsm/swi_rig_access.h"

#include <wan/wan.h>
#include <wan/wan_detection.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr wchar_t kModuleName[] = L"HP hs2300 HSDPA Broadband Wireless AT Command Port";

std::string ExeDir()
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path);
    return dir.substr(0, dir.find_last_of('\\'));
}

void WriteBesideExe(const char* name, const char* text)
{
    FILE* file = std::fopen((ExeDir() + "\\" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
}

// The card's catalogue entry, as the shipped catalogue has it.
constexpr char kCatalogue[] = R"(<devices version="1.1">
  <device id="HP hs2300 HSDPA Broadband Wireless AT Command Port" matchtype="fn" matchclass="port" partial="true">
    <param id="Interface">3</param>
    <param id="RequiresProbe">false</param>
    <param id="CardType">5</param>
  </device>
</devices>)";

class SierraCaller : public RecordingCaller
{
public:
    void CardUnlocked() override { Notice("CardUnlocked"); }
    void NetworkAvailable(bool roaming, DWORD) override
    {
        Notice(roaming ? "NetworkAvailable(roaming)" : "NetworkAvailable(home)");
    }
};

class SierraCard : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WriteBesideExe("DeviceManager.xml", kCatalogue);
        WriteBesideExe("Features.ini", "[WWAN]\nUseSierraPowerApi = true\n");
    }
    void SetUp() override
    {
        m_hSwi = ::LoadLibraryA("Swi32_ac710.dll");
        m_hPower = ::LoadLibraryA("SwiHpAux.dll");
        ASSERT_TRUE(m_hSwi && m_hPower);
        SWI(SwiRigReset)();
        POWER(SwiRigPowerReset)(1);
    }
    void TearDown() override
    {
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
        m_port.reset();
        ::FreeLibrary(m_hPower);
        ::FreeLibrary(m_hSwi);
    }
    void Create()
    {
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
    }

    HMODULE m_hSwi = nullptr;
    HMODULE m_hPower = nullptr;
    std::unique_ptr<rig::CSimulatedDevice> m_port;
    SierraCaller caller;
    CWanImplementation* wan = nullptr;
};

TEST_F(SierraCard, IsFoundWhileSwitchedOffAndSwitchedOnThroughThePowerThread)
{
    POWER(SwiRigPowerReset)(2);
    DWORD newCount = 0;
    DWORD removed = 0;
    DWORD count = 0;
    ASSERT_EQ(DetectDevices(&newCount, &removed, &count, nullptr), 0u);
    DWORD bytes = 0;
    DWORD records = 0;
    GetDeviceInfo(&bytes, &records, nullptr);
    ASSERT_GT(records, 0u);
    std::vector<BYTE> buffer(bytes);
    auto* list = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.data());
    list[0].Version = WAN_DEVICE_INFO_VERSION;
    list[0].Size = sizeof(WAN_DEVICE_INFO_STRUCT);
    ASSERT_EQ(GetDeviceInfo(&bytes, &records, list), 0u);
    bool found = false;
    for (DWORD i = 0; i < records; ++i)
    {
        const wchar_t* name = list[i].Strings[WAN_DEV_STR_FRIENDLY_NAME];
        found = found || (name && std::wstring(name) == kModuleName);
    }
    EXPECT_TRUE(found) << "the switched-off module is listed by its power API";

    Create();
    wan->Open();
    EXPECT_EQ(POWER(SwiRigPowerState)(), 1) << "Open switched the module on";
    EXPECT_EQ(POWER(SwiRigPowerWrongThreadCalls)(), 0u) << "on the power API's own thread";
    wan->Close();
    EXPECT_EQ(POWER(SwiRigPowerState)(), 2) << "Close switched it off again";
}

TEST_F(SierraCard, OpensUnlocksRegistersAndSelectsAnOperator)
{
    rig::DeviceDescription port;
    port.Class = rig::DeviceClass::Ports;
    port.FriendlyName = std::wstring(kModuleName) + L" (COM31)";
    port.Description = port.FriendlyName;
    port.HardwareIds = {L"WANRIG\\SIERRA"};
    port.PortName = L"COM31";
    m_port = std::make_unique<rig::CSimulatedDevice>(port);

    Create();
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked"));
    std::vector<DWORD> enabled(64);
    enabled.resize(SWI(SwiRigEnabledNotifications)(enabled.data(), 64));
    // The open enables them, and the manager's start of the notifications enables them once more.
    const std::vector<DWORD> inOrder = {2, 3, 5, 6, 8, 9, 17, 18, 27, 30, 31, 32, 33, 28, 42, 41, 21, 84, 43};
    ASSERT_GE(enabled.size(), inOrder.size());
    EXPECT_EQ(std::vector<DWORD>(enabled.begin(), enabled.begin() + static_cast<long>(inOrder.size())),
              inOrder);

    EXPECT_TRUE(wan->SetPin(CString("1234"), CString()));
    ASSERT_TRUE(caller.WaitFor("CardUnlocked"));
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable(home)")) << ::testing::PrintToString(caller.Names());

    EXPECT_TRUE(wan->QueryAvailableOperators());
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(list)"));
    EXPECT_TRUE(wan->SelectOperator(262070, static_cast<OP_INFO_ACT_ENUM>(-1)));
}

} // namespace
