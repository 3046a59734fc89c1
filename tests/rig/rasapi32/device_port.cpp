// Which port an entry's device stands for, and opening it the way Remote Access does.
//
// Windows refuses a second open of a serial port, so Remote Access cannot dial while a driver still
// holds the modem's AT port. Wine lets a pseudo-terminal be opened twice, so after its own exclusive
// open the stand-in also looks through the process's handles for another one on the same device: a
// driver that forgets to let go of its port fails its dial here as it would on Windows.
#include "stand_in/slim_lock.h"
#include "stand_in.h"

#include <setupapi.h>

#include <cstring>
#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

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

// The present modems of the setup class "Modem", with their names (friendly name, else description)
// and the ports they are attached to.
struct MODEM
{
    std::wstring strName;
    std::wstring strPort;
};

std::vector<MODEM> PresentModems()
{
    std::vector<MODEM> modems;
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&kModemClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return modems;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(devices, index, &device); ++index)
    {
        MODEM modem;
        for (const DWORD property : {SPDRP_FRIENDLYNAME, SPDRP_DEVICEDESC})
        {
            WCHAR name[256] = {};
            if (modem.strName.empty() &&
                ::SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr,
                                                    reinterpret_cast<BYTE*>(name),
                                                    sizeof(name) - sizeof(WCHAR), nullptr))
                modem.strName = name;
        }
        const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
        if (key != INVALID_HANDLE_VALUE)
        {
            WCHAR attachedTo[64] = {};
            DWORD size = sizeof(attachedTo) - sizeof(WCHAR);
            DWORD type = 0;
            if (::RegQueryValueExW(key, kAttachedTo, nullptr, &type, reinterpret_cast<BYTE*>(attachedTo),
                                   &size) == ERROR_SUCCESS &&
                type == REG_SZ)
                modem.strPort = attachedTo;
            ::RegCloseKey(key);
        }
        modems.push_back(modem);
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return modems;
}

std::wstring ModemPort(const std::wstring& friendlyName)
{
    for (const MODEM& modem : PresentModems())
        if (!modem.strPort.empty() && ::_wcsicmp(modem.strName.c_str(), friendlyName.c_str()) == 0)
            return modem.strPort;
    return std::wstring();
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

// Remote Access lists every installed modem as a device of type "modem", by its name.
extern "C" DWORD WINAPI RasEnumDevicesA(LPRASDEVINFOA devices, LPDWORD bytes, LPDWORD count)
{
    using namespace rasrig;
    {
        std::lock_guard<rig::CSlimLock> lock(Lock());
        if (const DWORD scripted = EnterCall("RasEnumDevicesA"))
            return scripted;
    }
    if (!bytes || !count || (devices && devices->dwSize != sizeof(RASDEVINFOA)))
        return devices ? ERROR_INVALID_SIZE : ERROR_INVALID_PARAMETER;
    const std::vector<MODEM> modems = PresentModems();
    const DWORD needed = DWORD(modems.size() * sizeof(RASDEVINFOA));
    *count = DWORD(modems.size());
    if (!devices || *bytes < needed)
    {
        *bytes = needed;
        return ERROR_BUFFER_TOO_SMALL;
    }
    for (size_t i = 0; i < modems.size(); ++i)
    {
        RASDEVINFOA& record = devices[i];
        std::memset(&record, 0, sizeof record);
        record.dwSize = sizeof(RASDEVINFOA);
        lstrcpynA(record.szDeviceType, RASDT_Modem, int(sizeof record.szDeviceType));
        const std::wstring& name = modems[i].strName;
        const std::string narrow(name.begin(), name.end());
        lstrcpynA(record.szDeviceName, narrow.c_str(), int(sizeof record.szDeviceName));
    }
    *bytes = needed;
    return ERROR_SUCCESS;
}
