// A stand-in provisioning library of the Sierra Wireless CDMA SDK: it counts its calls and answers a
// session that starts and succeeds.
#include "swi_cdma_control.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace
{

std::mutex g_Lock;
std::condition_variable g_Called;
std::map<std::string, DWORD> g_Calls;

void Count(const char* entry)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    ++g_Calls[entry];
    g_Called.notify_all();
}

} // namespace

extern "C"
{
    DWORD __cdecl SwiPsaRigCallCount(const char* entry)
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        auto it = g_Calls.find(entry);
        return it == g_Calls.end() ? 0 : it->second;
    }

    BOOL __cdecl SwiPsaRigWaitCall(const char* entry, DWORD timeoutMs)
    {
        std::unique_lock<std::mutex> lock(g_Lock);
        return g_Called.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return g_Calls[entry] > 0; });
    }

    int __cdecl SWIPSA_Init(HWND, DWORD, DWORD, DWORD, DWORD, DWORD)
    {
        Count("SWIPSA_Init");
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
        return 4;
    }
}
