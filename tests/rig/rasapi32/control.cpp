// The stand-in's state and the control entries that script it.
#include "stand_in/slim_lock.h"
#include "stand_in.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace rasrig
{

// Keeps the process's single State and the lock that guards it, and lets a test script results
// into it and read back what was recorded. The control entries take Lock() before they touch
// GetState(), and the Ras entries take the same lock. Those entries start with EnterCall, which
// counts the call and hands over a scripted error that the entry then returns at once. Neither
// GetState nor EnterCall locks, so their callers must already hold the lock.
rig::CSlimLock& Lock()
{
    static rig::CSlimLock lock;
    return lock;
}

State& GetState()
{
    // Never destroyed: a dial thread may still be ending while the process goes.
    static State* state = new State();
    return *state;
}

// A scripted error is used up by one call: after RasRigFailNextCall("RasDeleteEntryW", 5) the next
// RasDeleteEntryW returns 5 and the one after runs normally, and both are counted.
DWORD EnterCall(const char* entryName)
{
    State& state = GetState();
    ++state.callCounts[entryName];
    const auto scripted = state.failNext.find(entryName);
    if (scripted == state.failNext.end())
        return ERROR_SUCCESS;
    const DWORD error = scripted->second;
    state.failNext.erase(scripted);
    return error;
}

Counters InitialCounters()
{
    Counters counters;
    char value[64] = {};
    const DWORD length = ::GetEnvironmentVariableA(RASRIG_TRAFFIC_VARIABLE, value, sizeof(value));
    // A zero length means unset or empty, and a length of 64 or more means the value did not fit.
    // A value of "1200,3400" gives 1200 sent and 3400 received; anything that does not yield two
    // numbers leaves the defaults.
    if (length > 0 && length < sizeof(value))
    {
        unsigned long sent = 0, received = 0;
        if (std::sscanf(value, "%lu,%lu", &sent, &received) == 2)
        {
            counters.dwSentPerSecond = sent;
            counters.dwReceivedPerSecond = received;
        }
    }
    return counters;
}

} // namespace rasrig

using namespace rasrig;

extern "C" void WINAPI RasRigReset()
{
    // Runs before the lock is taken and while the old State still exists, since the assignment
    // below drops everything recorded in it.
    EndAllConnections();
    std::lock_guard lock(Lock());
    GetState() = State();
}

extern "C" void WINAPI RasRigScriptNextDial(RASRIG_DIAL_MODE mode, DWORD error, DWORD delayMs,
                                            DWORD failState)
{
    std::lock_guard lock(Lock());
    GetState().nextDial = {mode, error, delayMs, failState};
}

extern "C" void WINAPI RasRigFailNextCall(LPCSTR entryName, DWORD error)
{
    if (!entryName)
        return;
    std::lock_guard lock(Lock());
    // Scripting the same entry again before it is called replaces the earlier error.
    GetState().failNext[entryName] = error;
}

extern "C" DWORD WINAPI RasRigGetCallCount(LPCSTR entryName)
{
    if (!entryName)
        return 0;
    std::lock_guard lock(Lock());
    const auto& counts = GetState().callCounts;
    const auto found = counts.find(entryName);
    return found == counts.end() ? 0 : found->second;
}

extern "C" void WINAPI RasRigSetEntrySize(DWORD size)
{
    std::lock_guard lock(Lock());
    // Every RASENTRYW begins with its size and options.
    GetState().dwEntrySize = std::max<DWORD>(size, 2 * sizeof(DWORD));
}

extern "C" void WINAPI RasRigSetHangUpDelay(DWORD delayMs)
{
    std::lock_guard lock(Lock());
    GetState().dwHangUpDelayMs = delayMs;
}

extern "C" BOOL WINAPI RasRigGetLastDialParams(RASDIALPARAMSW* params, LPWSTR phoneBook, DWORD phoneBookChars)
{
    std::lock_guard lock(Lock());
    const State& state = GetState();
    if (!state.dwDials)
        return FALSE;
    if (params)
        *params = state.lastDialParams;
    if (phoneBook && phoneBookChars)
    {
        // The buffer size counts the terminator, so a buffer of 4 characters receives at most 3
        // and a null; longer paths are cut without an error.
        const size_t count = std::min<size_t>(state.strLastDialPhonebook.size(), phoneBookChars - 1);
        ::wmemcpy(phoneBook, state.strLastDialPhonebook.c_str(), count);
        phoneBook[count] = L'\0';
    }
    return TRUE;
}

extern "C" BOOL WINAPI RasRigGetTcpWindow(LPCWSTR phoneBook, LPCWSTR entryName, DWORD* window)
{
    std::lock_guard lock(Lock());
    const Entry* entry = FindEntry(phoneBook, entryName);
    if (!entry || !entry->bHasTcpWindow)
        return FALSE;
    if (window)
        *window = entry->dwTcpWindow;
    return TRUE;
}
