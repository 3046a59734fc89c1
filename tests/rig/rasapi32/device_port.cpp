// Which port an entry's device stands for, and opening it the way Remote Access does.
//
// Windows refuses a second open of a serial port, so Remote Access cannot dial while a driver still
// holds the modem's AT port. Wine lets a pseudo-terminal be opened twice, so after its own exclusive
// open the stand-in also looks through the process's handles for another one on the same device: a
// driver that forgets to let go of its port fails its dial here as it would on Windows.
#include "stand_in.h"

#include <setupapi.h>

#include <cwctype>
#include <iterator>

namespace rasrig
{
namespace
{

// The setup class of modems.
constexpr GUID kModemClass = {0x4d36e96d, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr WCHAR kAttachedTo[] = L"AttachedTo";
constexpr WCHAR kDevicePrefix[] = L"\\\\.\\";

// The kernel's handle list and object names, which the platform's headers do not declare.
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr ULONG kObjectNameInformation = 1;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr ULONG kFirstHandleListBytes = 256 * 1024;
constexpr ULONG kMaxHandleListBytes = 64 * 1024 * 1024;
constexpr ULONG kObjectNameBytes = 4096;

struct HANDLE_ENTRY
{
    PVOID pObject;
    ULONG_PTR nProcessId;
    ULONG_PTR nHandle;
    ULONG nAccess;
    USHORT nBackTrace;
    USHORT nObjectType;
    ULONG nAttributes;
    ULONG nReserved;
};

struct HANDLE_LIST
{
    ULONG_PTR nCount;
    ULONG_PTR nReserved;
    HANDLE_ENTRY entries[1];
};

struct OBJECT_NAME
{
    USHORT nLength; // in bytes
    USHORT nMaximumLength;
    PWSTR pBuffer;
};

using NT_QUERY_SYSTEM_INFORMATION = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
using NT_QUERY_OBJECT = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

bool IsPortName(const std::wstring& name)
{
    if (name.size() < 4 || ::_wcsnicmp(name.c_str(), L"COM", 3) != 0)
        return false;
    for (size_t i = 3; i < name.size(); ++i)
        if (!std::iswdigit(name[i]))
            return false;
    return true;
}

std::wstring ObjectName(NT_QUERY_OBJECT queryObject, HANDLE handle)
{
    std::vector<BYTE> buffer(kObjectNameBytes);
    ULONG returned = 0;
    if (queryObject(handle, kObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                    &returned) < 0)
        return std::wstring();
    const OBJECT_NAME* name = reinterpret_cast<const OBJECT_NAME*>(buffer.data());
    return name->pBuffer ? std::wstring(name->pBuffer, name->nLength / sizeof(WCHAR)) : std::wstring();
}

// Whether another handle of this process is open on the device that ours is open on.
bool IsHeldByAnotherHandle(HANDLE ours)
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const auto querySystem = reinterpret_cast<NT_QUERY_SYSTEM_INFORMATION>(
        reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "NtQuerySystemInformation")));
    const auto queryObject = reinterpret_cast<NT_QUERY_OBJECT>(
        reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "NtQueryObject")));
    if (!querySystem || !queryObject)
        return false;
    const std::wstring device = ObjectName(queryObject, ours);
    if (device.empty())
        return false;

    std::vector<BYTE> list;
    LONG status = kStatusInfoLengthMismatch;
    for (ULONG size = kFirstHandleListBytes;
         status == kStatusInfoLengthMismatch && size <= kMaxHandleListBytes; size *= 2)
    {
        list.assign(size, 0);
        ULONG returned = 0;
        status = querySystem(kSystemExtendedHandleInformation, list.data(), size, &returned);
    }
    if (status < 0)
        return false;

    const HANDLE_LIST* handles = reinterpret_cast<const HANDLE_LIST*>(list.data());
    const ULONG_PTR self = ::GetCurrentProcessId();
    for (ULONG_PTR i = 0; i < handles->nCount; ++i)
    {
        const HANDLE_ENTRY& entry = handles->entries[i];
        const HANDLE handle = reinterpret_cast<HANDLE>(entry.nHandle);
        // Only character devices are asked for their names: that never waits.
        if (entry.nProcessId != self || handle == ours || ::GetFileType(handle) != FILE_TYPE_CHAR)
            continue;
        if (ObjectName(queryObject, handle) == device)
            return true;
    }
    return false;
}

std::wstring ModemPort(const std::wstring& friendlyName)
{
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&kModemClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return std::wstring();
    std::wstring port;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; port.empty() && ::SetupDiEnumDeviceInfo(devices, index, &device); ++index)
    {
        bool bMatch = false;
        for (const DWORD property : {SPDRP_FRIENDLYNAME, SPDRP_DEVICEDESC})
        {
            WCHAR name[256] = {};
            if (::SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr,
                                                    reinterpret_cast<BYTE*>(name),
                                                    sizeof(name) - sizeof(WCHAR), nullptr) &&
                ::_wcsicmp(name, friendlyName.c_str()) == 0)
                bMatch = true;
        }
        if (!bMatch)
            continue;
        const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        WCHAR attachedTo[64] = {};
        DWORD size = sizeof(attachedTo) - sizeof(WCHAR);
        DWORD type = 0;
        if (::RegQueryValueExW(key, kAttachedTo, nullptr, &type, reinterpret_cast<BYTE*>(attachedTo),
                               &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            port = attachedTo;
        ::RegCloseKey(key);
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return port;
}

} // namespace

std::wstring ResolveDevicePort(const std::wstring& deviceName)
{
    // A device path ("\\.\COM7", "\\.\NUL", "\\.\C:\port") names what to open as it stands, so
    // that a test can hold a device of its own.
    if (deviceName.rfind(kDevicePrefix, 0) == 0)
        return deviceName.substr(std::size(kDevicePrefix) - 1);
    if (IsPortName(deviceName))
        return deviceName;
    return deviceName.empty() ? std::wstring() : ModemPort(deviceName);
}

DWORD OpenDevicePort(const std::wstring& port, HANDLE& hPort)
{
    const std::wstring path = kDevicePrefix + port;
    hPort = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hPort == INVALID_HANDLE_VALUE)
    {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERROR_PORT_NOT_FOUND
                                                                              : ERROR_PORT_NOT_AVAILABLE;
    }
    if (IsHeldByAnotherHandle(hPort))
    {
        ::CloseHandle(hPort);
        hPort = INVALID_HANDLE_VALUE;
        return ERROR_PORT_NOT_AVAILABLE;
    }
    return ERROR_SUCCESS;
}

} // namespace rasrig
