// A device plugged into the prefix's device tree through SetupAPI, so that the library's
// enumeration (SetupDiGetClassDevs over the classes Modem and Ports) finds it.
//
// Plugging only writes the device tree: Windows would also tell the library's window, and the test
// does that itself with the helpers of window_messages.h. Used from the test's thread; destruction
// unplugs.
#pragma once

#include "owned.h"

#include <string>
#include <vector>

namespace rig
{

enum class DeviceClass
{
    Ports,
    Modem,
    Usb, // a new prefix lacks its class key: plugging a device adds it
};

struct DeviceDescription
{
    DeviceClass Class = DeviceClass::Ports;
    // The instance's name under the class's enumerator; made unique by SetupAPI.
    std::wstring InstanceName = L"WANRIG";
    std::vector<std::wstring> HardwareIds;
    std::wstring Description;
    std::wstring FriendlyName;
    // "PortName" of the device key: a port's COM name.
    std::wstring PortName;
    // "AttachedTo" of the driver key: the COM name a modem sits on.
    std::wstring AttachedTo;
};

class CSimulatedDevice
{
public:
    // Plugs the device in; throws std::runtime_error with the failing call's error.
    explicit CSimulatedDevice(const DeviceDescription& description);
    ~CSimulatedDevice();
    CSimulatedDevice(const CSimulatedDevice&) = delete;
    CSimulatedDevice& operator=(const CSimulatedDevice&) = delete;

    // The device instance ID that SetupAPI gave it, as SetupDiGetDeviceInstanceId reports it.
    const std::wstring& InstanceId() const { return m_instanceId; }
    bool IsPlugged() const { return m_bPlugged; }
    void Unplug();

private:
    void Describe(const DeviceDescription& description);

    CDeviceInfoList m_set;
    SP_DEVINFO_DATA m_device = {};
    std::wstring m_instanceId;
    bool m_bPlugged = false;
};

// A modem of the setup class "Modem" attached to a COM name, as a modem's driver installs it.
DeviceDescription ModemDescription(const std::wstring& friendlyName, const std::wstring& attachedTo);

// The setup class identifier of a class.
const GUID& ClassGuidOf(DeviceClass deviceClass);

} // namespace rig
