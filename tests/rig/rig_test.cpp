// The rig's simulated devices, window messages, registry sandbox and heap check do what the
// library's tests will rely on.
#include "rig/heap_check.h"
#include "rig/host_command.h"
#include "rig/owned.h"
#include "rig/registry_sandbox.h"
#include "rig/setup_device.h"
#include "rig/window_messages.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

struct SeenDevice
{
    std::wstring HardwareIds;
    std::wstring FriendlyName;
    std::wstring Description;
    std::wstring PortName;
    std::wstring AttachedTo;
};

std::wstring Property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    wchar_t value[512] = {};
    SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, reinterpret_cast<BYTE*>(value),
                                      sizeof value - sizeof(wchar_t), nullptr);
    return value;
}

std::wstring KeyValue(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD keyType, const wchar_t* name)
{
    HKEY opened = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, keyType, KEY_READ);
    if (opened == INVALID_HANDLE_VALUE)
        return {};
    rig::CRegKey key(opened);
    wchar_t value[256] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    return value;
}

// What the library's enumeration will see of a device: the present devices of its class.
std::optional<SeenDevice> FindPresentDevice(rig::DeviceClass deviceClass, const std::wstring& instanceId)
{
    rig::CDeviceInfoList set = rig::OwnDeviceInfoList(SetupDiGetClassDevsW(
        &rig::ClassGuidOf(deviceClass), nullptr, nullptr, DIGCF_PRESENT | DIGCF_PROFILE));
    if (!set)
        return std::nullopt;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set.get(), index, &device); ++index)
    {
        wchar_t id[200] = {};
        if (!SetupDiGetDeviceInstanceIdW(set.get(), &device, id, 200, nullptr) || instanceId != id)
            continue;
        return SeenDevice{Property(set.get(), device, SPDRP_HARDWAREID),
                          Property(set.get(), device, SPDRP_FRIENDLYNAME),
                          Property(set.get(), device, SPDRP_DEVICEDESC),
                          KeyValue(set.get(), device, DIREG_DEV, L"PortName"),
                          KeyValue(set.get(), device, DIREG_DRV, L"AttachedTo")};
    }
    return std::nullopt;
}

// The platform's own splitter is the judge of what a quoted argument comes back as.
TEST(HostCommand, QuotedArgumentsComeBackWholeFromACommandLine)
{
    const std::vector<std::string> arguments = {
        "plain", "", "two words", "say \"hi\"", "C:\\dir name\\", "trail\\", "a\\\\\"b", "tab\there",
    };
    std::string commandLine = "program.exe";
    for (const std::string& argument : arguments)
        commandLine += " " + rig::QuoteArgument(argument);

    int count = 0;
    const std::wstring wide(commandLine.begin(), commandLine.end());
    LPWSTR* split = CommandLineToArgvW(wide.c_str(), &count);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1) << commandLine;
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(split[i + 1], std::wstring(arguments[i].begin(), arguments[i].end())) << commandLine;
    LocalFree(split);
}

TEST(SimulatedDevice, APortIsListedWithItsNameUntilUnplugged)
{
    rig::DeviceDescription description;
    description.Class = rig::DeviceClass::Ports;
    description.HardwareIds = {L"USB\\VID_1410&PID_4100&MI_00", L"USB\\VID_1410&PID_4100"};
    description.Description = L"Simulated Control Port";
    description.FriendlyName = L"Simulated Control Port (COM7)";
    description.PortName = L"COM7";
    rig::CSimulatedDevice port(description);

    std::optional<SeenDevice> seen = FindPresentDevice(rig::DeviceClass::Ports, port.InstanceId());
    ASSERT_TRUE(seen) << "not listed: " << std::string(port.InstanceId().begin(), port.InstanceId().end());
    EXPECT_EQ(seen->HardwareIds, L"USB\\VID_1410&PID_4100&MI_00");
    EXPECT_EQ(seen->FriendlyName, description.FriendlyName);
    EXPECT_EQ(seen->Description, description.Description);
    EXPECT_EQ(seen->PortName, L"COM7");
    EXPECT_EQ(seen->AttachedTo, L"");

    port.Unplug();
    EXPECT_FALSE(FindPresentDevice(rig::DeviceClass::Ports, port.InstanceId()));
}

TEST(SimulatedDevice, AModemIsListedWithThePortItIsAttachedTo)
{
    rig::DeviceDescription description;
    description.Class = rig::DeviceClass::Modem;
    description.HardwareIds = {L"PCMCIA\\SIMULATED-WWAN-1"};
    description.FriendlyName = L"Simulated WWAN Modem";
    description.AttachedTo = L"COM8";
    std::wstring instanceId;
    {
        rig::CSimulatedDevice modem(description);
        instanceId = modem.InstanceId();
        std::optional<SeenDevice> seen = FindPresentDevice(rig::DeviceClass::Modem, instanceId);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->AttachedTo, L"COM8");
        EXPECT_EQ(seen->FriendlyName, description.FriendlyName);
    }
    EXPECT_FALSE(FindPresentDevice(rig::DeviceClass::Modem, instanceId));
}

// A window that notes the last message of the kinds the library's hidden window handles.
struct Received
{
    UINT Message = 0;
    WPARAM Event = 0;
    DWORD DeviceType = 0;
    std::wstring Name;
};
Received g_received;

LRESULT CALLBACK NotingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVICECHANGE || message == WM_POWERBROADCAST)
    {
        g_received = {message, wParam, 0, {}};
        auto* header = reinterpret_cast<DEV_BROADCAST_HDR*>(lParam);
        if (message == WM_DEVICECHANGE && header)
        {
            g_received.DeviceType = header->dbch_devicetype;
            if (header->dbch_devicetype == DBT_DEVTYP_PORT)
                g_received.Name = reinterpret_cast<DEV_BROADCAST_PORT_W*>(header)->dbcp_name;
            if (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
                g_received.Name = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(header)->dbcc_name;
        }
        return message == WM_POWERBROADCAST ? TRUE : BROADCAST_QUERY_DENY;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowMessages : public ::testing::Test
{
protected:
    static constexpr const wchar_t* CLASS_NAME = L"WanRigNotingWindow";

    void SetUp() override
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = NotingWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = CLASS_NAME;
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, CLASS_NAME, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_window, nullptr);
        g_received = {};
    }
    void TearDown() override { DestroyWindow(m_window); }

    HWND m_window = nullptr;
};

TEST_F(WindowMessages, DeviceChangesArriveWithTheirRecords)
{
    rig::CDeviceBroadcast port = rig::CDeviceBroadcast::Port(L"COM7");
    EXPECT_EQ(rig::SendDeviceChange(m_window, DBT_DEVICEARRIVAL, &port), BROADCAST_QUERY_DENY);
    EXPECT_EQ(g_received.Event, static_cast<WPARAM>(DBT_DEVICEARRIVAL));
    EXPECT_EQ(g_received.DeviceType, static_cast<DWORD>(DBT_DEVTYP_PORT));
    EXPECT_EQ(g_received.Name, L"COM7");

    const GUID modemInterface = {
        0x2c7089aa, 0x2e0e, 0x11d1, {0xb1, 0x14, 0x00, 0xc0, 0x4f, 0xc2, 0xaa, 0xe4}};
    rig::CDeviceBroadcast device =
        rig::CDeviceBroadcast::Interface(modemInterface, L"\\\\?\\ROOT#MODEM#0000");
    rig::SendDeviceChange(m_window, DBT_DEVICEREMOVECOMPLETE, &device);
    EXPECT_EQ(g_received.DeviceType, static_cast<DWORD>(DBT_DEVTYP_DEVICEINTERFACE));
    EXPECT_EQ(g_received.Name, L"\\\\?\\ROOT#MODEM#0000");

    rig::SendDeviceChange(m_window, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(g_received.Event, static_cast<WPARAM>(DBT_DEVNODES_CHANGED));
    EXPECT_EQ(g_received.DeviceType, 0u);
}

TEST_F(WindowMessages, PowerBroadcastsReturnTheWindowsAnswer)
{
    EXPECT_EQ(rig::SendPowerBroadcast(m_window, PBT_APMQUERYSUSPEND), TRUE);
    EXPECT_EQ(g_received.Message, static_cast<UINT>(WM_POWERBROADCAST));
    EXPECT_EQ(g_received.Event, static_cast<WPARAM>(PBT_APMQUERYSUSPEND));
}

TEST_F(WindowMessages, TheProcessWindowsOfAClassAreFound)
{
    const std::vector<HWND> found = rig::FindProcessWindows(CLASS_NAME);
    EXPECT_EQ(found, std::vector<HWND>{m_window});
    const std::vector<HWND> all = rig::FindProcessWindows();
    EXPECT_NE(std::find(all.begin(), all.end(), m_window), all.end());
}

bool KeyExists(HKEY hive, const wchar_t* path)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(hive, path, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

void CreateKey(HKEY hive, const wchar_t* path)
{
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hive, path, 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);
}

TEST(RegistrySandbox, DeletesTheKeysMadeSinceAndKeepsTheOthers)
{
    struct Case
    {
        HKEY Hive;
        const wchar_t* Path;
    };
    const Case made[] = {
        {HKEY_CURRENT_USER, L"Software\\Velnor\\WAN\\Settings"},
        {HKEY_LOCAL_MACHINE, L"Software\\Velnor\\WAN"},
        {HKEY_LOCAL_MACHINE, L"Software\\Classes\\Velnor.Rig.Test"},
    };
    const Case kept[] = {
        {HKEY_CURRENT_USER, L"Software\\Wine"},
        {HKEY_LOCAL_MACHINE, L"Software\\Classes"},
        {HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows"},
    };
    {
        rig::CRegistrySandbox sandbox;
        for (const Case& key : made)
            CreateKey(key.Hive, key.Path);
        for (const Case& key : made)
            ASSERT_TRUE(KeyExists(key.Hive, key.Path));
    }
    for (const Case& key : made)
        EXPECT_FALSE(KeyExists(key.Hive, key.Path));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Velnor"));
    for (const Case& key : kept)
        EXPECT_TRUE(KeyExists(key.Hive, key.Path));
}

TEST(HeapCheck, FindsAHeapWhoseBlockWasOverrun)
{
    EXPECT_TRUE(rig::FindCorruptHeaps().empty());

    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    constexpr SIZE_T BLOCK_SIZE = 24;
    auto* block = static_cast<unsigned char*>(HeapAlloc(heap, 0, BLOCK_SIZE));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(rig::FindCorruptHeaps().empty());

    // Four bytes past the end land on the tail that Wine's checks fill and watch.
    std::memset(block + BLOCK_SIZE, 0, 4);
    const std::vector<HANDLE> corrupt = rig::FindCorruptHeaps();
    EXPECT_EQ(corrupt, std::vector<HANDLE>{heap});
    HeapDestroy(heap);
    EXPECT_TRUE(rig::FindCorruptHeaps().empty());
}

} // namespace
