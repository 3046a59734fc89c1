#include <support/pellum/os_version.h>

#include <platform/string_convert.h>

#include <atomic>

namespace
{

std::atomic<int> g_nPosedVersion{0};

int DetectVersion()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info))
        return OS_VERSION_NT;
#pragma GCC diagnostic pop
    if (info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS)
        return OS_VERSION_NT;
    constexpr DWORD kWindowsMeMinor = 90;
    return info.dwMinorVersion >= kWindowsMeMinor ? OS_VERSION_WINME : OS_VERSION_WIN9X;
}

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

} // namespace

int OpSysVersion = GetOSVersion();

int GetOSVersion()
{
    int posed = g_nPosedVersion.load();
    return posed != 0 ? posed : DetectVersion();
}

void SetOSVersionOverride(int version)
{
    g_nPosedVersion.store(version);
    OpSysVersion = GetOSVersion();
}

void SetDbgThreadName(const char* name, DWORD threadId)
{
    static const auto setDescription = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetThreadDescription")));
    if (!setDescription || !name)
        return;
    std::wstring wide = MultiByteToWide(name);
    if (threadId == static_cast<DWORD>(-1) || threadId == GetCurrentThreadId())
    {
        setDescription(GetCurrentThread(), wide.c_str());
        return;
    }
    HANDLE thread = OpenThread(THREAD_SET_LIMITED_INFORMATION, FALSE, threadId);
    if (!thread)
        return;
    setDescription(thread, wide.c_str());
    CloseHandle(thread);
}
