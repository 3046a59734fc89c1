// The connection manager and its cards, told as a caller lives them: plug a card, open, hear that
// the card is there; pull it, plug it back; suspend and resume; a port that another program holds.
// The cards are scripted drivers in the device table, on ports plugged through SetupAPI; the device
// and power broadcasts are sent to the manager's hidden window as Windows would send them.
#include "../detection/detection_fixture.h"
#include "../dll/recording_caller.h"

#include "core/power_api.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/diagnostic.h"

#include "rig/window_messages.h"
#include "support/pellum/os_version.h"

#include <setupapi.h>

#include <wan/wan.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

constexpr char kCardCatalogue[] = R"(<devices version="1.1">
    <d id="Velnor Card" matchtype="fn" partial="true" matchclass="port">
        <p id="Interface">1</p><p id="RequiresProbe">false</p>
    </d>
</devices>)";

constexpr char kProbedCatalogue[] = R"(<devices version="1.1">
    <d id="Velnor Probed" matchtype="fn" partial="true" matchclass="port">
        <p id="Interface">1</p><p id="RequiresProbe">true</p>
    </d>
</devices>)";

// A caller that also hears the internal callbacks, and keeps the names that callbacks carry.
class CardCaller : public RecordingCaller, public CWanUiInterfaceInternal
{
public:
    void CardDetected(CString name) override
    {
        Notice(("CardDetected:" + std::string(name.GetString())).c_str());
    }
    void DeviceDetected(const char* name) override
    {
        Notice(("DeviceDetected:" + std::string(name)).c_str());
    }
    void PortBlocked(CString port) override
    {
        Notice(("PortBlocked:" + std::string(port.GetString())).c_str());
    }
    void AutoDevAvailable() override { Notice("AutoDevAvailable"); }
};

class CardPresence : public ScriptedDriversTest
{
protected:
    void SetUp() override
    {
        ScriptedDriversTest::SetUp();
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
        Internal()->SetInternalCallback(&caller);
    }
    void TearDown() override
    {
        wan->Close();
        DestroyWanInterface(wan);
        ScriptedDriversTest::TearDown();
    }

    CWanImpInternal* Internal() { return static_cast<CWanImpInternal*>(wan); }

    void PlugCard(const std::wstring& port, const char* catalogue = kCardCatalogue)
    {
        WriteCatalogue(catalogue);
        m_devices.push_back(Plug(PortDescription(L"Velnor Card (" + port + L")", port)));
    }

    // The manager's hidden window: the one window of this process of the library's class.
    static HWND HiddenWindow()
    {
        for (HWND window : rig::FindProcessWindows())
        {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::wcsncmp(name, L"WanWnd:", 7) == 0)
                return window;
        }
        return nullptr;
    }

    LRESULT SendPort(WPARAM event, const std::string& port)
    {
        rig::CDeviceBroadcast broadcast = rig::CDeviceBroadcast::PortA(port);
        return rig::SendDeviceChange(HiddenWindow(), event, &broadcast);
    }

    // Dispatches this thread's messages until the condition holds; false when it did not in time.
    static bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 20000)
    {
        const DWORD start = GetTickCount();
        while (!condition())
        {
            if (GetTickCount() - start >= timeoutMs)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        return true;
    }

    // The user's choice of device, as the settings dialog stores it.
    static void StoreModemPort(const char* port)
    {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, "Wan", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, "ModemPort", 0, REG_SZ, reinterpret_cast<const BYTE*>(port),
                                 static_cast<DWORD>(std::strlen(port) + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static const DEVICE_JOURNAL& Journal() { return CScriptedDevice::s_journal; }

    CardCaller caller;
    CWanImplementation* wan = nullptr;
};

TEST_F(CardPresence, ASupportedCardIsOpenedOnItsPortWithoutAProbeAndReported)
{
    PlugCard(L"COM21");
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));
    EXPECT_EQ(Journal().openedPorts, std::vector<std::string>{"COM21"});
    ASSERT_EQ(Journal().features.size(), 1u);
    EXPECT_EQ(Journal().features[0].CreatedByManager, 1);
    EXPECT_EQ(Journal().features[0].SmsReadOnly, 0x4003u);
    EXPECT_EQ(caller.Count("CardNotDetected"), 0u);
}

TEST_F(CardPresence, UnpluggingTheCardDropsItAndPluggingItInAgainRecovers)
{
    PlugCard(L"COM22");
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));

    m_devices.back()->Unplug();
    EXPECT_EQ(SendPort(DBT_DEVICEREMOVECOMPLETE, "COM22"), TRUE);
    ASSERT_TRUE(WaitUntil([] { return Journal().deleted == 1; })) << "the driver of the pulled card stays";

    caller.Clear();
    PlugCard(L"COM22");
    EXPECT_EQ(SendPort(DBT_DEVICEARRIVAL, "COM22"), 0);
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));
    EXPECT_EQ(Journal().openedPorts, (std::vector<std::string>{"COM22", "COM22"}));
}

// The manager's own lines, as the log file would get them.
class CManagerLog : public ILogSink
{
public:
    CManagerLog() { CDiagnostic::AddSink(this); }
    ~CManagerLog() { CDiagnostic::RemoveSink(this); }
    void OnLogLine(const char* category, const char* text, const char*) override
    {
        if (std::strcmp(category, "WAN FSM") != 0)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.emplace_back(text);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// A pulled card leaves no record behind: the search that finds it again has no device to drop.
TEST_F(CardPresence, APulledSelectedCardLeavesNothingForTheNextSearchToDrop)
{
    StoreModemPort("COM24");
    PlugCard(L"COM24");
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));

    CManagerLog log;
    m_devices.back()->Unplug();
    EXPECT_EQ(SendPort(DBT_DEVICEREMOVECOMPLETE, "COM24"), TRUE);
    ASSERT_TRUE(WaitUntil([] { return Journal().deleted == 1; }));
    caller.Clear();
    PlugCard(L"COM24");
    EXPECT_EQ(SendPort(DBT_DEVICEARRIVAL, "COM24"), 0);
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));

    for (const std::string& line : log.Lines())
    {
        if (line.rfind("GetDeviceInterfaceType: removed", 0) == 0)
        {
            EXPECT_NE(line.find("[COM24]"), std::string::npos) << line;
        }
    }
}

// COM2 is not COM23: a port whose name merely begins with the card's does not take the card away.
TEST_F(CardPresence, TheRemovalOfAnotherPortLeavesTheCard)
{
    PlugCard(L"COM2");
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));
    for (const WPARAM event : {DBT_DEVICEREMOVEPENDING, DBT_DEVICEREMOVECOMPLETE})
        EXPECT_EQ(SendPort(event, "COM23"), TRUE);
    // A request waits behind whatever the broadcasts queued, a card removal included.
    EXPECT_EQ(wan->SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_NOT_SUPPORTED) << "the card is gone";
    EXPECT_EQ(Journal().deleted, 0);
    EXPECT_EQ(Journal().openedPorts, std::vector<std::string>{"COM2"});
}

TEST_F(CardPresence, ALongPortNameArrivesWholeAndTerminated)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    caller.Clear();
    const std::string sixteen = "COM1234567890123";
    ASSERT_EQ(sixteen.size(), 16u);
    EXPECT_EQ(SendPort(DBT_DEVICEARRIVAL, sixteen), 0);
    ASSERT_TRUE(caller.WaitFor("DeviceDetected:" + sixteen));
    caller.Clear();
    EXPECT_EQ(SendPort(DBT_DEVICEARRIVAL, sixteen + "4567"), 0);
    ASSERT_TRUE(caller.WaitFor("DeviceDetected:" + sixteen));
}

TEST_F(CardPresence, APortHeldByAnotherProgramIsReportedOnceAsBlocked)
{
    CScriptedDevice::s_scripts[WAN_DEV_GPRS_GENERIC].bOpens = false;
    CScriptedDevice::s_scripts[WAN_DEV_GPRS_GENERIC].eOpenError = OPEN_DEV_PORT_BUSY;
    PlugCard(L"COM24");
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("PortBlocked:COM24"));
    EXPECT_EQ(caller.Count("PortBlocked:COM24"), 1u);
    ASSERT_TRUE(WaitUntil([] { return Journal().deleted == 1; })) << "the driver that did not open stays";
    EXPECT_EQ(caller.Count("CardDetected:GPRS"), 0u);
}

TEST_F(CardPresence, SuspendReturnsOnlyOnceTheCardIsClosedAndResumeOpensItAgain)
{
    PlugCard(L"COM25");
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));

    EXPECT_EQ(rig::SendPowerBroadcast(HiddenWindow(), PBT_APMSUSPEND), TRUE);
    EXPECT_EQ(Journal().deleted, 1) << "suspend was granted while the card was open";
    EXPECT_FALSE(wan->IsEnabled());

    caller.Clear();
    EXPECT_EQ(rig::SendPowerBroadcast(HiddenWindow(), PBT_APMRESUMESUSPEND), TRUE);
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));
    EXPECT_TRUE(wan->IsEnabled());
    EXPECT_EQ(Journal().openedPorts, (std::vector<std::string>{"COM25", "COM25"}));
}

// Before Open no state machine runs that could close a card: the suspend is granted at once.
TEST_F(CardPresence, ASuspendBeforeOpenIsGrantedAtOnce)
{
    EXPECT_EQ(rig::SendPowerBroadcast(HiddenWindow(), PBT_APMQUERYSUSPEND), TRUE);
    EXPECT_EQ(rig::SendPowerBroadcast(HiddenWindow(), PBT_APMRESUMEAUTOMATIC), TRUE);
}

TEST_F(CardPresence, AModemPortSelectionProbesAndOpensOnlyThatPort)
{
    WriteCatalogue(kProbedCatalogue);
    m_devices.push_back(Plug(PortDescription(L"Velnor Probed (COM26)", L"COM26")));
    m_devices.push_back(Plug(PortDescription(L"Velnor Probed (COM27)", L"COM27")));
    StoreModemPort("COM27");

    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));
    ASSERT_FALSE(Journal().openedPorts.empty());
    for (const std::string& port : Journal().openedPorts)
        EXPECT_EQ(port, "COM27");
    CString selected;
    EXPECT_TRUE(wan->GetSelectedDevice(selected));
    EXPECT_STREQ(selected.GetString(), "COM27");
}

TEST_F(CardPresence, AnOpenCardStillWorksAfterAnotherPortIsProbed)
{
    WriteCatalogue(R"(<devices version="1.1">
        <d id="Velnor Card" matchtype="fn" partial="true" matchclass="port">
            <p id="Interface">1</p><p id="RequiresProbe">false</p></d>
        <d id="Velnor Probed" matchtype="fn" partial="true" matchclass="port">
            <p id="Interface">1</p><p id="RequiresProbe">true</p></d>
    </devices>)");
    m_devices.push_back(Plug(PortDescription(L"Velnor Card (COM29)", L"COM29")));
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));

    // Another program probes every port while the card is open.
    m_devices.push_back(Plug(PortDescription(L"Velnor Probed (COM30)", L"COM30")));
    DetectAll();
    DEVICE_LIST list = FindSupported();
    DWORD found = 0;
    ASSERT_EQ(ProbeDevices(list.count, &found, list.Records()), static_cast<DWORD>(WAN_RESULT_OK));
    EXPECT_EQ(Journal().openedPorts, (std::vector<std::string>{"COM29", "COM30"}));

    EXPECT_EQ(wan->SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_NOT_SUPPORTED) << "the card is gone";
    EXPECT_EQ(Journal().deleted, 1) << "only the probe's own driver is deleted";
}

TEST_F(CardPresence, TheSelectedCardAbsentAnotherIsOfferedAndUsedOnlyWhenAllowed)
{
    PlugCard(L"COM32");
    StoreModemPort("COM31");
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    EXPECT_EQ(caller.Count("AutoDevAvailable"), 1u);
    EXPECT_TRUE(Journal().openedPorts.empty());
    wan->Close();

    Internal()->SetAutoOverride(true);
    caller.Clear();
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));
    EXPECT_EQ(Journal().openedPorts, std::vector<std::string>{"COM32"});
}

// A card that Windows would pull while its port is still open is closed first: the removal query
// is answered only once the manager has let go of it, and the card's return starts it again.
TEST_F(CardPresence, AnOrderlyRemovalClosesTheCardBeforeItIsGrantedAndItsReturnReopensIt)
{
    // The systems whose device-node broadcasts name the card.
    struct OS_POSE
    {
        OS_POSE() { SetOSVersionOverride(OS_VERSION_WIN9X); }
        ~OS_POSE() { SetOSVersionOverride(0); }
    } pose;
    WriteCatalogue(R"(<devices version="1.1">
        <d id="Sony Ericsson GC83" matchtype="fn" partial="true" matchclass="port">
            <p id="Interface">1</p><p id="RequiresProbe">false</p></d>
    </devices>)");
    m_devices.push_back(Plug(PortDescription(L"Sony Ericsson GC83 EGPRS Modem", L"COM33")));
    // The device node that SetupAPI gives the plugged card; Windows names it in its broadcasts.
    // The node lives as long as a list holds the device.
    std::unique_ptr<void, decltype(&SetupDiDestroyDeviceInfoList)> set(
        SetupDiCreateDeviceInfoList(nullptr, nullptr), &SetupDiDestroyDeviceInfoList);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    ASSERT_TRUE(
        SetupDiOpenDeviceInfoW(set.get(), m_devices.back()->InstanceId().c_str(), nullptr, 0, &device));
    const DWORD node = device.DevInst;
    DEV_BROADCAST_DEVNODE broadcast{sizeof(broadcast), DBT_DEVTYP_DEVNODE, 0, node};
    const auto send = [&](WPARAM event)
    { return SendMessageA(HiddenWindow(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&broadcast)); };

    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected:GPRS"));
    EXPECT_EQ(send(DBT_DEVICEQUERYREMOVE), TRUE);
    EXPECT_EQ(Journal().deleted, 1) << "the removal was granted while the card was open";

    caller.Clear();
    EXPECT_EQ(send(DBT_DEVICEARRIVAL), TRUE);
    EXPECT_TRUE(caller.WaitFor("CardDetected:GPRS"));
}

TEST_F(CardPresence, NoDeviceSelectedFindsNoCardThoughOneIsThere)
{
    PlugCard(L"COM28");
    StoreModemPort("NO DEVICE");
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    EXPECT_TRUE(Journal().openedPorts.empty());
}

// --- the vendor power API at Open and Close --------------------------------------------------------------

// The module as the power API reports it, and the switches asked of it.
struct MODULE_POWER
{
    int nState = VelnorFsmGprs::SWIHW_TYPE_PowerOff;
    std::vector<int> switches;
};
MODULE_POWER g_module;

class CModulePowerApi : public VelnorFsmGprs::CPowerApiBinding
{
public:
    bool IsPowerApiLoaded() const override { return true; }
    int SwiHWGetPower(int* state) override
    {
        *state = g_module.nState;
        return 0;
    }
    int SwiHWSetPower(int state) override
    {
        g_module.switches.push_back(state);
        g_module.nState = state;
        return 0;
    }
};

std::unique_ptr<VelnorFsmGprs::CPowerApiBinding> MakeModulePowerApi(const wchar_t*)
{
    return std::make_unique<CModulePowerApi>();
}

class PowerApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_module = MODULE_POWER{};
        m_previous = VelnorFsmGprs::SetPowerApiFactory(&MakeModulePowerApi);
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
    }
    void TearDown() override
    {
        DestroyWanInterface(wan);
        VelnorFsmGprs::SetPowerApiFactory(m_previous);
        CFeatureManager::SetPath(nullptr);
        std::remove(kFeatureFile);
    }
    void WriteFeatures(const char* text)
    {
        FILE* file = std::fopen(kFeatureFile, "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
        CFeatureManager::SetPath(kFeatureFile);
    }

    static constexpr char kFeatureFile[] = "power_api_features.ini";
    RecordingCaller caller;
    CWanImplementation* wan = nullptr;
    VelnorFsmGprs::POWER_API_FACTORY m_previous = nullptr;
};

TEST_F(PowerApi, OpenSwitchesTheModuleOnAndCloseOffWhenTheKeyAsks)
{
    WriteFeatures("[WWAN]\nUseSierraPowerApi = true\n");
    wan->Open();
    EXPECT_EQ(g_module.switches, std::vector<int>{VelnorFsmGprs::SWIHW_TYPE_PowerOn});
    wan->Close();
    EXPECT_EQ(g_module.switches,
              (std::vector<int>{VelnorFsmGprs::SWIHW_TYPE_PowerOn, VelnorFsmGprs::SWIHW_TYPE_PowerOff}));
}

TEST_F(PowerApi, AModuleAlreadyOnOrInAnotherStateOrAKeyOffIsLeftAlone)
{
    struct CASE
    {
        const char* features;
        int state;
    };
    const CASE cases[] = {
        {"[WWAN]\nUseSierraPowerApi = true\n", VelnorFsmGprs::SWIHW_TYPE_PowerOn},
        {"[WWAN]\nUseSierraPowerApi = true\n", VelnorFsmGprs::SWIHW_TYPE_NotPresent},
        {"[WWAN]\nUseSierraPowerApi = false\n", VelnorFsmGprs::SWIHW_TYPE_PowerOff},
    };
    for (const CASE& c : cases)
    {
        g_module = MODULE_POWER{};
        g_module.nState = c.state;
        WriteFeatures(c.features);
        wan->Open();
        EXPECT_TRUE(g_module.switches.empty()) << c.features << " state " << c.state;
        // Close finds the module off already, or is not asked to switch it.
        g_module.nState = VelnorFsmGprs::SWIHW_TYPE_PowerOff;
        wan->Close();
        EXPECT_TRUE(g_module.switches.empty()) << c.features << " state " << c.state;
    }
}

} // namespace
