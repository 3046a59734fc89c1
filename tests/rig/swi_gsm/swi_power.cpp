// A stand-in power API for a Sierra Wireless module: a power state of its own, a thread of its own from
// which it reports each change to its host, and the check that every call comes from the thread that
// initialised it, as the vendor's API demands.
#include "stand_in/slim_lock.h"
#include "stand_in/call_recorder.h"
#include "stand_in/delivery.h"
#include "swi_rig_control.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>

namespace
{

// Keeps one lock-guarded power state that two groups of exported entries share: the SwiRig ones,
// with which a test drives and reads it, and the SwiHW ones, which the host calls. Each SwiHW
// entry first goes through Enter, which checks the thread and may answer with a scripted result,
// ending the call before it has any effect. A state change from either side goes through Report,
// which stores it and queues a notification for the registered callback.
typedef void(__cdecl* POWER_FN)(const void*);

struct POWER_NOTIFICATION
{
    DWORD dwType; // 0 power
    DWORD dwReserved;
    DWORD dwState;
};

struct STATE
{
    rig::CSlimLock Lock;
    rig::CSlimCondition Changed;
    POWER_FN pfnCallback = nullptr;
    // Declared after Lock and Changed because it is built from them. The second lambda captures
    // this, so a STATE must stay at its address.
    stand_in::CDelivery<POWER_NOTIFICATION> Delivery{
        Lock, Changed, [] { return true; },
        [this](POWER_NOTIFICATION& n) { return stand_in::CallingBack(pfnCallback, &n); },
        stand_in::CDelivery<POWER_NOTIFICATION>::MODULE::kPinned};
    int nState = 1;
    // 0 while no thread is remembered; calls are then not checked.
    DWORD dwInitThread = 0;
    DWORD dwWrongThreadCalls = 0;
    stand_in::CCallRecorder<int> Recorder; // results only: the power API's calls are not counted
};

STATE& State()
{
    // Never deleted, so no destructor runs at exit while the delivery may still use it.
    static STATE* s = new STATE;
    return *s;
}

// Counts a call from the wrong thread; the scripted result, if any.
bool Enter(const char* entry, int& code)
{
    STATE& s = State();
    std::lock_guard<rig::CSlimLock> lock(s.Lock);
    // Only counts, never refuses: initialised on thread 100, a call from thread 200 adds 1 and
    // still goes on.
    if (s.dwInitThread && ::GetCurrentThreadId() != s.dwInitThread)
        ++s.dwWrongThreadCalls;
    const int* scripted = s.Recorder.Scripted(entry);
    if (!scripted)
        return false;
    // Copied while the lock is held; without a script, code stays as the caller set it.
    code = *scripted;
    return true;
}

void Report(int state)
{
    STATE& s = State();
    std::lock_guard<rig::CSlimLock> lock(s.Lock);
    s.nState = state;
    // Pushed under the lock that guards nState, so the queue has the order of the changes. Setting
    // the same state twice queues two notifications.
    s.Delivery.Push({0, 0, static_cast<DWORD>(state)});
}

} // namespace

extern "C"
{

    void __cdecl SwiRigPowerReset(int state)
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // Must come before the clearing, so that no delivery is under way when the state is
        // replaced. The callback and the remembered thread outlive a reset.
        s.Delivery.WaitNotDelivering(lock);
        s.Delivery.Clear();
        s.nState = state;
        s.dwWrongThreadCalls = 0;
        s.Recorder.Clear();
    }

    DWORD __cdecl SwiRigPowerWrongThreadCalls()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.dwWrongThreadCalls;
    }

    void __cdecl SwiRigPowerSetResult(const char* entry, int code)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Recorder.Script(entry, code, -1);
    }

    int __cdecl SwiRigPowerState()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.nState;
    }

    void __cdecl SwiRigPowerSwitch(int state)
    {
        // Skips Enter, so a switch by the test is neither checked for its thread nor answered by a
        // script.
        Report(state);
    }

    BOOL __cdecl SwiRigPowerCallbackSet()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.pfnCallback != nullptr;
    }

    BOOL __cdecl SwiRigPowerWaitDelivered(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        return s.Delivery.WaitIdle(lock, timeoutMs);
    }

    int __cdecl SwiHWInitialize()
    {
        int code = 0;
        if (Enter("SwiHWInitialize", code))
            return code;
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // Reached only without a scripted result, so a scripted initialisation leaves the
        // remembered thread as it was.
        s.dwInitThread = ::GetCurrentThreadId();
        return 0;
    }

    int __cdecl SwiHWUnInitialize()
    {
        int code = 0;
        if (Enter("SwiHWUnInitialize", code))
            return code;
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // Ends the thread check until the next initialisation.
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
        // Writes 7 bytes with the terminator; the caller's buffer must hold them.
        lstrcpyA(buffer, "VELNOR");
        return 0;
    }

    int __cdecl SwiHWRegisterCallback(POWER_FN callback)
    {
        int code = 0;
        if (Enter("SwiHWRegisterCallback", code))
            return code;
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // Waits with the lock held on return, so the pointer is not swapped during a delivery to
        // the old callback.
        s.Delivery.WaitNotDelivering(lock);
        s.pfnCallback = callback;
        return 0;
    }

} // extern "C"
