// A stand-in provisioning library of the Sierra Wireless CDMA SDK: it counts its calls; a session that
// it starts posts its result to the window it was given, and each step of the session's machine then
// answers how the session ends (success unless the test chose otherwise).
#include "stand_in/slim_lock.h"
#include "swi_cdma_control.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace
{

rig::CSlimLock g_Lock;
rig::CSlimCondition g_Called;
std::map<std::string, DWORD> g_Calls;
int g_nSessionEnd = 4; // what a step of the session answers: 4 provisioned, 3 failed

// The library's message to its caller's window when the network has answered the session.
constexpr UINT WM_PSA_SESSION_RESULT = 0x52C;
constexpr LPARAM kSessionAnswered = 1;

void Count(const char* entry)
{
    std::lock_guard<rig::CSlimLock> lock(g_Lock);
    ++g_Calls[entry];
    g_Called.notify_all();
}

} // namespace

extern "C"
{
    DWORD __cdecl SwiPsaRigCallCount(const char* entry)
    {
        std::lock_guard<rig::CSlimLock> lock(g_Lock);
        auto it = g_Calls.find(entry);
        return it == g_Calls.end() ? 0 : it->second;
    }

    BOOL __cdecl SwiPsaRigWaitCall(const char* entry, DWORD timeoutMs)
    {
        std::unique_lock<rig::CSlimLock> lock(g_Lock);
        return g_Called.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return g_Calls[entry] > 0; });
    }

    void __cdecl SwiPsaRigSetSessionEnd(int result)
    {
        std::lock_guard<rig::CSlimLock> lock(g_Lock);
        g_nSessionEnd = result;
    }

    int __cdecl SWIPSA_Init(HWND hWnd, DWORD, DWORD, DWORD, DWORD, DWORD)
    {
        Count("SWIPSA_Init");
        ::PostMessageA(hWnd, WM_PSA_SESSION_RESULT, 0, kSessionAnswered);
        return 0;
    }

    int __cdecl SWIPSA_Close()
    {
        Count("SWIPSA_Close");
        return 0;
    }

    int __cdecl SWIPSA_RunFSM(DWORD)
    {
        Count("SWIPSA_RunFSM");
        std::lock_guard<rig::CSlimLock> lock(g_Lock);
        return g_nSessionEnd;
    }
}
