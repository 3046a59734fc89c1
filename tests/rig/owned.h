// Owners of the Win32 resources that the rig opens, so that a failed step unwinds by scope.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <memory>
#include <type_traits>

namespace rig
{

struct CCloseHandle
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

struct CRegCloseKey
{
    void operator()(HKEY key) const { RegCloseKey(key); }
};

struct CDestroyDeviceInfoList
{
    void operator()(HDEVINFO set) const { SetupDiDestroyDeviceInfoList(set); }
};

using CHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, CCloseHandle>;
using CRegKey = std::unique_ptr<std::remove_pointer_t<HKEY>, CRegCloseKey>;
using CDeviceInfoList = std::unique_ptr<std::remove_pointer_t<HDEVINFO>, CDestroyDeviceInfoList>;

// CreateFile and its relatives fail with INVALID_HANDLE_VALUE, which must never reach an owner.
inline CHandle OwnFileHandle(HANDLE handle)
{
    return CHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

inline CDeviceInfoList OwnDeviceInfoList(HDEVINFO set)
{
    return CDeviceInfoList(set == INVALID_HANDLE_VALUE ? nullptr : set);
}

} // namespace rig
