#include "setup_device.h"

#include <stdexcept>

namespace rig
{

namespace
{

// The system's setup classes of modems and of COM and LPT ports.
constexpr GUID GUID_CLASS_MODEM = {
    0x4d36e96d, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr GUID GUID_CLASS_PORTS = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

constexpr GUID GUID_CLASS_USB = {
    0x36fc9e60, 0xc465, 0x11cf, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The longest device instance ID that SetupAPI makes.
constexpr DWORD MAX_INSTANCE_ID_CHARS = 200;

[[noreturn]] void Fail(const char* step)
{
    throw std::runtime_error(std::string("simulated device: ") + step + " failed, error " +
                             std::to_string(GetLastError()));
}

std::vector<BYTE> MultiString(const std::vector<std::wstring>& strings)
{
    std::wstring joined;
    for (const std::wstring& text : strings)
        joined += text + L'\0';
    joined += L'\0';
    const BYTE* bytes = reinterpret_cast<const BYTE*>(joined.c_str());
    return std::vector<BYTE>(bytes, bytes + joined.size() * sizeof(wchar_t));
}

std::vector<BYTE> String(const std::wstring& text)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

void SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    const std::vector<BYTE> data = String(value);
    if (RegSetValueExW(key, name, 0, REG_SZ, data.data(), static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
        Fail("RegSetValueEx");
}

} // namespace

const GUID& ClassGuidOf(DeviceClass deviceClass)
{
    switch (deviceClass)
    {
    case DeviceClass::Modem:
        return GUID_CLASS_MODEM;
    case DeviceClass::Usb:
        return GUID_CLASS_USB;
    default:
        return GUID_CLASS_PORTS;
    }
}

namespace
{

// A new prefix has no class key for "USB", and the handheld search looks the class up by that name.
void EnsureUsbClassKey()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                        L"System\\CurrentControlSet\\Control\\Class\\{36fc9e60-c465-11cf-8056-444553540000}",
                        0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot make the USB class key");
    const wchar_t name[] = L"USB";
    RegSetValueExW(key, L"Class", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
    RegCloseKey(key);
}

} // namespace

CSimulatedDevice::CSimulatedDevice(const DeviceDescription& description)
{
    if (description.Class == DeviceClass::Usb)
        EnsureUsbClassKey();
    const GUID& classGuid = ClassGuidOf(description.Class);
    m_set = OwnDeviceInfoList(SetupDiCreateDeviceInfoList(&classGuid, nullptr));
    if (!m_set)
        Fail("SetupDiCreateDeviceInfoList");
    m_device.cbSize = sizeof m_device;
    if (!SetupDiCreateDeviceInfoW(m_set.get(), description.InstanceName.c_str(), &classGuid, nullptr, nullptr,
                                  DICD_GENERATE_ID, &m_device))
        Fail("SetupDiCreateDeviceInfo");
    if (!SetupDiRegisterDeviceInfo(m_set.get(), &m_device, 0, nullptr, nullptr, nullptr))
        Fail("SetupDiRegisterDeviceInfo");
    m_bPlugged = true;
    try
    {
        Describe(description);
    }
    catch (...)
    {
        Unplug();
        throw;
    }
}

void CSimulatedDevice::Describe(const DeviceDescription& description)
{
    struct Property
    {
        DWORD Id;
        std::vector<BYTE> Data;
    };
    std::vector<Property> properties;
    if (!description.HardwareIds.empty())
        properties.push_back({SPDRP_HARDWAREID, MultiString(description.HardwareIds)});
    if (!description.Description.empty())
        properties.push_back({SPDRP_DEVICEDESC, String(description.Description)});
    if (!description.FriendlyName.empty())
        properties.push_back({SPDRP_FRIENDLYNAME, String(description.FriendlyName)});
    for (const Property& property : properties)
        if (!SetupDiSetDeviceRegistryPropertyW(m_set.get(), &m_device, property.Id, property.Data.data(),
                                               static_cast<DWORD>(property.Data.size())))
            Fail("SetupDiSetDeviceRegistryProperty");

    struct Value
    {
        DWORD KeyType;
        const wchar_t* Name;
        const std::wstring& Text;
    };
    const Value values[] = {
        {DIREG_DEV, L"PortName", description.PortName},
        {DIREG_DRV, L"AttachedTo", description.AttachedTo},
    };
    for (const Value& value : values)
    {
        if (value.Text.empty())
            continue;
        HKEY created = SetupDiCreateDevRegKeyW(m_set.get(), &m_device, DICS_FLAG_GLOBAL, 0, value.KeyType,
                                               nullptr, nullptr);
        if (created == INVALID_HANDLE_VALUE)
            Fail("SetupDiCreateDevRegKey");
        CRegKey key(created);
        SetStringValue(key.get(), value.Name, value.Text);
    }

    wchar_t instanceId[MAX_INSTANCE_ID_CHARS];
    if (!SetupDiGetDeviceInstanceIdW(m_set.get(), &m_device, instanceId, MAX_INSTANCE_ID_CHARS, nullptr))
        Fail("SetupDiGetDeviceInstanceId");
    m_instanceId = instanceId;
}

CSimulatedDevice::~CSimulatedDevice()
{
    Unplug();
}

void CSimulatedDevice::Unplug()
{
    if (!m_bPlugged)
        return;
    m_bPlugged = false;
    SetupDiRemoveDevice(m_set.get(), &m_device);
}

DeviceDescription ModemDescription(const std::wstring& friendlyName, const std::wstring& attachedTo)
{
    DeviceDescription description;
    description.Class = DeviceClass::Modem;
    description.FriendlyName = friendlyName;
    description.Description = friendlyName;
    description.HardwareIds = {L"WANRIG\\MODEM"};
    description.AttachedTo = attachedTo;
    return description;
}

} // namespace rig
