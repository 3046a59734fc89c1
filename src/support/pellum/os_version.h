// The operating-system version value that the device layer consults, and debugger names of threads.
//
// OpSysVersion holds one of the OS_VERSION_* codes. The connection manager stores GetOSVersion() in it at
// start-up; the layers below only read it. Every system of the NT family is OS_VERSION_NT; the two older
// codes stand for the Windows 9x family, on which a handle is shared between threads instead of being
// duplicated and no handle notification exists.
#pragma once

#include <wan/wan_export.h>

#include <windows.h>

enum OS_VERSION_CODE : int
{
    OS_VERSION_WIN9X = 5, // Windows 95 and 98
    OS_VERSION_WINME = 6, // Windows Me
    OS_VERSION_NT = 7,    // Windows 2000 and every later NT system
};

extern int OpSysVersion;

// The Windows 9x family: a kernel handle is shared between threads instead of being duplicated, and a
// handle has no device notification of its own.
inline bool IsWin9xFamily()
{
    return OpSysVersion == OS_VERSION_WIN9X || OpSysVersion == OS_VERSION_WINME;
}

// The running system's code, or the posed one.
int GetOSVersion();

// Lets a test pose as another system: GetOSVersion answers version, and OpSysVersion takes it at once.
// 0 ends the pose.
void SetOSVersionOverride(int version);

// Names a thread for debuggers (-1: the calling thread). Needs SetThreadDescription, which kernel32 has
// from Windows 10 on; elsewhere nothing happens.
void SetDbgThreadName(const char* name, DWORD threadId = static_cast<DWORD>(-1));
