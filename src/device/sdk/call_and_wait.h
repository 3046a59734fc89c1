// Calls into a vendor library whose answer comes later, as a notification on another thread.
//
// The operation resets the event that the notification sets, makes the call and, when the library
// accepted it, waits for the event, for one of the device's abort events or for the time-out. The
// answer itself is read afterwards from the state that the notification handler left.
#pragma once

#include <windows.h>

#include <initializer_list>

enum SDK_WAIT_RESULT
{
    SDK_WAIT_ANSWERED,  // the answer's event was set
    SDK_WAIT_ABORTED,   // an abort event was set first
    SDK_WAIT_TIMED_OUT, // neither within the time
    SDK_WAIT_FAILED,    // the wait itself failed (a handle was bad)
};

// Waits for hAnswer or any of the abort events (null handles are skipped).
SDK_WAIT_RESULT WaitForSdkAnswer(HANDLE hAnswer, std::initializer_list<HANDLE> abortEvents, DWORD timeoutMs);

// Resets hAnswer, makes the call and, when it returns 0 (accepted), waits as WaitForSdkAnswer does.
// Returns the call's code; wait tells what the wait saw (SDK_WAIT_FAILED when the call was refused).
template <typename CALL>
auto CallAndWait(HANDLE hAnswer, CALL&& call, std::initializer_list<HANDLE> abortEvents, DWORD timeoutMs,
                 SDK_WAIT_RESULT& wait)
{
    ::ResetEvent(hAnswer);
    const auto code = call();
    wait = code == 0 ? WaitForSdkAnswer(hAnswer, abortEvents, timeoutMs) : SDK_WAIT_FAILED;
    return code;
}
