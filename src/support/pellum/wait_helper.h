// Waits of a thread that owns windows and must keep serving them while it waits.
//
// Both waits answer WAIT_OBJECT_0 + i (that is i) when handle i was set, and otherwise the wait's own
// outcome: WAIT_TIMEOUT, WAIT_ABANDONED_0 + i, WAIT_FAILED (also for a count of 0 or above the limit), or
// WAIT_QUIT_MESSAGE. A failed wait is never reported as a set handle.
#pragma once

#include <wan/wan_export.h>

#include <windows.h>

class CWaitHelper
{
public:
    // The pumping wait found WM_QUIT: it has been posted again for the thread's own message loop.
    static constexpr DWORD WAIT_QUIT_MESSAGE = 0x000001FF;
    // The largest count of handles: one slot of the system's limit is kept for the message queue.
    static constexpr DWORD MAX_WAIT_HANDLES = MAXIMUM_WAIT_OBJECTS - 1;

    // Waits for one of the handles while messages that other threads send to this thread's windows are
    // delivered; posted messages stay queued.
    static DWORD WaitNoBlockSend(const HANDLE* handles, DWORD count, DWORD timeoutMs);

    // Waits for one of the handles while dispatching the thread's messages (without translation):
    // wakeMask selects the queue states that wake the wait (QS_*), removeFlags the messages taken
    // (PM_QS_* in the upper word; PM_REMOVE is always added, since a dispatched message must leave the
    // queue). WM_QUIT ends the wait: it is posted again with its exit code and WAIT_QUIT_MESSAGE answered.
    static DWORD WaitMessageLoopEx(const HANDLE* handles, DWORD count, DWORD timeoutMs = INFINITE,
                                   DWORD wakeMask = QS_ALLINPUT, UINT removeFlags = PM_REMOVE);
};
