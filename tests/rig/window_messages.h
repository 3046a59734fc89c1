// The system's device and power broadcasts, sent by the test to a window of the library.
//
// Under the rig nothing tells a window that a device came or went: after plugging or unplugging a
// simulated device, the test sends the message itself, on any thread (SendMessage runs the handler
// on the window's thread and returns its answer).
#pragma once

#include <windows.h>
#include <dbt.h>

#include <string>
#include <vector>

namespace rig
{

// A DEV_BROADCAST_* record with its variable-length name, kept in storage of its own.
class CDeviceBroadcast
{
public:
    // DBT_DEVTYP_PORT with the port's name ("COM7").
    static CDeviceBroadcast Port(const std::wstring& name);
    // The same as a window registered with the 8-bit functions receives it: the name in 8 bits.
    static CDeviceBroadcast PortA(const std::string& name);
    // DBT_DEVTYP_DEVICEINTERFACE with the interface class and the device's symbolic name.
    static CDeviceBroadcast Interface(const GUID& interfaceClass, const std::wstring& name);
    // DBT_DEVTYP_HANDLE for a handle registered with RegisterDeviceNotification.
    static CDeviceBroadcast Handle(HANDLE handle, HDEVNOTIFY notification);

    DEV_BROADCAST_HDR* Header() { return reinterpret_cast<DEV_BROADCAST_HDR*>(m_storage.data()); }

private:
    explicit CDeviceBroadcast(size_t size);

    // DWORD elements keep the record aligned as the system's are.
    std::vector<DWORD> m_storage;
};

// WM_DEVICECHANGE with an event (DBT_DEVICEARRIVAL, ...) and its record, or none (DBT_DEVNODES_CHANGED).
LRESULT SendDeviceChange(HWND window, WPARAM event, CDeviceBroadcast* broadcast = nullptr);

// WM_POWERBROADCAST with an event (PBT_APMSUSPEND, ...) and its data.
LRESULT SendPowerBroadcast(HWND window, WPARAM event, LPARAM data = 0);

// The top-level windows of this process of a class, or of every class when className is null,
// the library's hidden window among them.
std::vector<HWND> FindProcessWindows(const wchar_t* className = nullptr);

} // namespace rig
