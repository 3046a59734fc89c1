#include "window_messages.h"

#include <cstring>
#include <cwchar>

namespace rig
{

CDeviceBroadcast::CDeviceBroadcast(size_t size) : m_storage((size + sizeof(DWORD) - 1) / sizeof(DWORD))
{
    Header()->dbch_size = static_cast<DWORD>(size);
}

CDeviceBroadcast CDeviceBroadcast::Port(const std::wstring& name)
{
    const size_t size = offsetof(DEV_BROADCAST_PORT_W, dbcp_name) + (name.size() + 1) * sizeof(wchar_t);
    CDeviceBroadcast broadcast(size);
    auto* port = reinterpret_cast<DEV_BROADCAST_PORT_W*>(broadcast.Header());
    port->dbcp_devicetype = DBT_DEVTYP_PORT;
    std::memcpy(port->dbcp_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return broadcast;
}

CDeviceBroadcast CDeviceBroadcast::PortA(const std::string& name)
{
    const size_t size = offsetof(DEV_BROADCAST_PORT_A, dbcp_name) + name.size() + 1;
    CDeviceBroadcast broadcast(size);
    auto* port = reinterpret_cast<DEV_BROADCAST_PORT_A*>(broadcast.Header());
    port->dbcp_devicetype = DBT_DEVTYP_PORT;
    std::memcpy(port->dbcp_name, name.c_str(), name.size() + 1);
    return broadcast;
}

CDeviceBroadcast CDeviceBroadcast::Interface(const GUID& interfaceClass, const std::wstring& name)
{
    const size_t size =
        offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (name.size() + 1) * sizeof(wchar_t);
    CDeviceBroadcast broadcast(size);
    auto* device = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(broadcast.Header());
    device->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    device->dbcc_classguid = interfaceClass;
    std::memcpy(device->dbcc_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return broadcast;
}

CDeviceBroadcast CDeviceBroadcast::Handle(HANDLE handle, HDEVNOTIFY notification)
{
    CDeviceBroadcast broadcast(sizeof(DEV_BROADCAST_HANDLE));
    auto* record = reinterpret_cast<DEV_BROADCAST_HANDLE*>(broadcast.Header());
    record->dbch_devicetype = DBT_DEVTYP_HANDLE;
    record->dbch_handle = handle;
    record->dbch_hdevnotify = notification;
    return broadcast;
}

LRESULT SendDeviceChange(HWND window, WPARAM event, CDeviceBroadcast* broadcast)
{
    return SendMessageW(window, WM_DEVICECHANGE, event,
                        reinterpret_cast<LPARAM>(broadcast ? broadcast->Header() : nullptr));
}

LRESULT SendPowerBroadcast(HWND window, WPARAM event, LPARAM data)
{
    return SendMessageW(window, WM_POWERBROADCAST, event, data);
}

namespace
{

struct WindowSearch
{
    const wchar_t* ClassName;
    std::vector<HWND> Found;
};

// The longest window class name.
constexpr int MAX_CLASS_NAME_CHARS = 256;

BOOL CALLBACK NoteProcessWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId())
        return TRUE;
    wchar_t name[MAX_CLASS_NAME_CHARS];
    if (search->ClassName &&
        (!GetClassNameW(window, name, MAX_CLASS_NAME_CHARS) || std::wcscmp(name, search->ClassName) != 0))
        return TRUE;
    search->Found.push_back(window);
    return TRUE;
}

} // namespace

std::vector<HWND> FindProcessWindows(const wchar_t* className)
{
    WindowSearch search{className, {}};
    EnumWindows(NoteProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

} // namespace rig
