// A stand-in power API for a Sierra Wireless module: a power state of its own, a thread of its own from
// which it reports each change to its host, and the check that every call comes from the thread that
// initialised it, as the vendor's API demands.
#include "stand_in_module.h"
#include "swi_rig_control.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace
{

typedef void(__cdecl* POWER_FN)(const void*);

struct POWER_NOTIFICATION
{
    DWORD dwType; // 0 power
    DWORD dwReserved;
    DWORD dwState;
};

struct STATE
{
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<POWER_NOTIFICATION> Queue;
    bool bDelivering = false;
    std::thread Worker;
    POWER_FN pfnCallback = nullptr;
    int nState = 1;
    DWORD dwInitThread = 0;
    DWORD dwWrongThreadCalls = 0;
    std::map<std::string, int> Results;
};

STATE& State()
{
    static STATE* s = new STATE;
    return *s;
}

void Worker()
{
    STATE& s = State();
    std::unique_lock<std::mutex> lock(s.Lock);
    for (;;)
    {
        s.Changed.wait(lock, [&] { return !s.Queue.empty(); });
        POWER_NOTIFICATION n = s.Queue.front();
        s.Queue.pop_front();
        const POWER_FN callback = s.pfnCallback;
        s.bDelivering = true;
        lock.unlock();
        if (callback)
            callback(&n);
        lock.lock();
        s.bDelivering = false;
        s.Changed.notify_all();
    }
}

// Counts a call from the wrong thread; the scripted result, if any.
bool Enter(const char* entry, int& code)
{
    STATE& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    if (s.dwInitThread && ::GetCurrentThreadId() != s.dwInitThread)
        ++s.dwWrongThreadCalls;
    auto it = s.Results.find(entry);
    if (it == s.Results.end())
        return false;
    code = it->second;
    return true;
}

void Report(int state)
{
    STATE& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    s.nState = state;
    if (!s.Worker.joinable())
    {
        swi_rig::PinThisModule();
        s.Worker = std::thread(Worker);
    }
    s.Queue.push_back({0, 0, static_cast<DWORD>(state)});
    s.Changed.notify_all();
}

} // namespace

extern "C"
{

    void __cdecl SwiRigPowerReset(int state)
    {
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
        s.Changed.wait(lock, [&] { return !s.bDelivering; });
        s.Queue.clear();
        s.nState = state;
        s.dwWrongThreadCalls = 0;
        s.Results.clear();
    }

    DWORD __cdecl SwiRigPowerWrongThreadCalls()
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        return s.dwWrongThreadCalls;
    }

    void __cdecl SwiRigPowerSetResult(const char* entry, int code)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (code == -1)
            s.Results.erase(entry);
        else
            s.Results[entry] = code;
    }

    int __cdecl SwiRigPowerState()
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        return s.nState;
    }

    void __cdecl SwiRigPowerSwitch(int state)
    {
        Report(state);
    }

    BOOL __cdecl SwiRigPowerCallbackSet()
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        return s.pfnCallback != nullptr;
    }

    BOOL __cdecl SwiRigPowerWaitDelivered(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
        return s.Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return s.Queue.empty() && !s.bDelivering; });
    }

    int __cdecl SwiHWInitialize()
    {
        int code = 0;
        if (Enter("SwiHWInitialize", code))
            return code;
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.dwInitThread = ::GetCurrentThreadId();
        return 0;
    }

    int __cdecl SwiHWUnInitialize()
    {
        int code = 0;
        if (Enter("SwiHWUnInitialize", code))
            return code;
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.dwInitThread = 0;
        return 0;
    }

    int __cdecl SwiHWGetPower(int* state)
    {
        int code = 0;
        if (Enter("SwiHWGetPower", code))
            return code;
        *state = SwiRigPowerState();
        return 0;
    }

    int __cdecl SwiHWSetPower(int state)
    {
        int code = 0;
        if (Enter("SwiHWSetPower", code))
            return code;
        Report(state);
        return 0;
    }

    int __cdecl SwiHWGetOEMIDStrA(char* buffer)
    {
        int code = 0;
        if (Enter("SwiHWGetOEMIDStrA", code))
            return code;
        lstrcpyA(buffer, "VELNOR");
        return 0;
    }

    int __cdecl SwiHWRegisterCallback(POWER_FN callback)
    {
        int code = 0;
        if (Enter("SwiHWRegisterCallback", code))
            return code;
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
        s.Changed.wait(lock, [&] { return !s.bDelivering; });
        s.pfnCallback = callback;
        return 0;
    }

} // extern "C"
