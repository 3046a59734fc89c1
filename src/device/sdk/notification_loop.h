// The notification thread of an SDK driver and the dispatch mutex that it shares with the driver.
//
// The thread takes one queued record at a time and hands it to the driver while it owns the dispatch
// mutex. The driver's own steps that must not be overtaken by a notification (open, close, power
// switching) hold the same mutex through Pause and Resume, so a record is handled either wholly before
// or wholly after them.
//
// Run is the thread's body; Pause, Resume and ReplaceMutex are called from the driver's other threads.
#pragma once

#include "platform/handles.h"

#include <windows.h>

enum SDK_LOOP_END
{
    SDK_LOOP_STOPPED,     // the stop event was set
    SDK_LOOP_WAIT_FAILED, // a wait answered something else; the answer is in the result's wait value
};

struct SDK_LOOP_RESULT
{
    SDK_LOOP_END End;
    DWORD dwWait; // what the failed wait returned
};

class CSdkNotificationDispatcher
{
public:
    CSdkNotificationDispatcher() : m_hMutex(::CreateMutexA(nullptr, FALSE, nullptr)) {}
    CSdkNotificationDispatcher(const CSdkNotificationDispatcher&) = delete;
    CSdkNotificationDispatcher& operator=(const CSdkNotificationDispatcher&) = delete;

    bool IsValid() const noexcept { return m_hMutex.IsValid(); }

    // Holds the dispatch mutex without limit; nothing without a mutex.
    void Pause();
    void Resume();
    // After the thread was terminated while it may have owned the mutex: a new unowned one.
    void ReplaceMutex();

    // The loop: until hStop is set, own the mutex, let handleNext() handle one record (false: the queue
    // was empty, and it reset hQueueEvent), let go, and sleep on hQueueEvent while nothing is queued.
    template <typename HANDLE_NEXT>
    SDK_LOOP_RESULT Run(HANDLE hStop, HANDLE hQueueEvent, HANDLE_NEXT&& handleNext)
    {
        for (;;)
        {
            if (IsSet(hStop))
                return {SDK_LOOP_STOPPED, 0};
            const HANDLE ownOrStop[] = {hStop, m_hMutex.Get()};
            const DWORD owned = ::WaitForMultipleObjects(2, ownOrStop, FALSE, INFINITE);
            if (owned != WAIT_OBJECT_0 + 1 && owned != WAIT_ABANDONED_0 + 1)
                return {owned == WAIT_OBJECT_0 ? SDK_LOOP_STOPPED : SDK_LOOP_WAIT_FAILED, owned};
            const bool handled = handleNext();
            ::ReleaseMutex(m_hMutex);
            if (!handled)
            {
                const HANDLE wakeOrStop[] = {hStop, hQueueEvent};
                const DWORD woken = ::WaitForMultipleObjects(2, wakeOrStop, FALSE, INFINITE);
                if (woken == WAIT_OBJECT_0)
                    return {SDK_LOOP_STOPPED, 0};
                if (woken != WAIT_OBJECT_0 + 1)
                    return {SDK_LOOP_WAIT_FAILED, woken};
            }
        }
    }

private:
    static bool IsSet(HANDLE h) { return h && ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

    CHandle m_hMutex;
};
