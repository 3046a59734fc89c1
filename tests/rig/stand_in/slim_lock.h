// Locks for the rig's long-lived objects that hold no kernel object.
//
// The thread library that std::mutex stands on here makes an event the first time a mutex is contended
// and keeps it until the mutex is destroyed, which for std::mutex is never: an object of the rig that
// lives for a whole story would then add a handle to the process at whatever cycle its lock is first
// contended, and the endurance stories, which count the process's handles, would see the rig's handles
// step up at random. A slim reader/writer lock and a condition variable on it hold nothing but a word.
//
// rig::CSlimLock is a drop-in for std::mutex (std::lock_guard and std::unique_lock work with it);
// rig::CSlimCondition for std::condition_variable with a std::unique_lock<rig::CSlimLock>.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

// The rig is built for the library's target version, which predates these; Wine has them, as every
// Windows has since Vista.
#if _WIN32_WINNT < 0x0600
extern "C"
{
    WINBASEAPI VOID WINAPI AcquireSRWLockExclusive(PSRWLOCK lock);
    WINBASEAPI BOOLEAN WINAPI TryAcquireSRWLockExclusive(PSRWLOCK lock);
    WINBASEAPI VOID WINAPI ReleaseSRWLockExclusive(PSRWLOCK lock);
    WINBASEAPI VOID WINAPI WakeConditionVariable(PCONDITION_VARIABLE condition);
    WINBASEAPI VOID WINAPI WakeAllConditionVariable(PCONDITION_VARIABLE condition);
    WINBASEAPI BOOL WINAPI SleepConditionVariableSRW(PCONDITION_VARIABLE condition, PSRWLOCK lock, DWORD ms,
                                                     ULONG flags);
}
#endif

namespace rig
{

class CSlimLock
{
public:
    CSlimLock() = default;
    CSlimLock(const CSlimLock&) = delete;
    CSlimLock& operator=(const CSlimLock&) = delete;

    void lock() { AcquireSRWLockExclusive(&m_lock); }
    bool try_lock() { return TryAcquireSRWLockExclusive(&m_lock) != FALSE; }
    void unlock() { ReleaseSRWLockExclusive(&m_lock); }
    SRWLOCK* native_handle() { return &m_lock; }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
};

class CSlimCondition
{
public:
    using Lock = std::unique_lock<CSlimLock>;

    CSlimCondition() = default;
    CSlimCondition(const CSlimCondition&) = delete;
    CSlimCondition& operator=(const CSlimCondition&) = delete;

    void notify_one() { WakeConditionVariable(&m_condition); }
    void notify_all() { WakeAllConditionVariable(&m_condition); }

    // May return without a notification, as rig::CSlimCondition may.
    void wait(Lock& lock) { SleepOn(lock, INFINITE); }

    template <class Predicate> void wait(Lock& lock, Predicate ready)
    {
        while (!ready())
            wait(lock);
    }

    template <class Clock, class Duration>
    std::cv_status wait_until(Lock& lock, const std::chrono::time_point<Clock, Duration>& due)
    {
        const auto left = due - Clock::now();
        if (left <= Duration::zero())
            return std::cv_status::timeout;
        SleepOn(lock, Milliseconds(left));
        return Clock::now() < due ? std::cv_status::no_timeout : std::cv_status::timeout;
    }

    template <class Clock, class Duration, class Predicate>
    bool wait_until(Lock& lock, const std::chrono::time_point<Clock, Duration>& due, Predicate ready)
    {
        while (!ready())
        {
            if (wait_until(lock, due) == std::cv_status::timeout)
                return ready();
        }
        return true;
    }

    template <class Rep, class Period, class Predicate>
    bool wait_for(Lock& lock, const std::chrono::duration<Rep, Period>& time, Predicate ready)
    {
        return wait_until(lock, std::chrono::steady_clock::now() + time, std::move(ready));
    }

private:
    // Rounded up, so that a wait never ends before its time.
    template <class Rep, class Period>
    static DWORD Milliseconds(const std::chrono::duration<Rep, Period>& time)
    {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(time).count();
        return ms >= LONGLONG(INFINITE) ? INFINITE - 1 : DWORD(ms);
    }
    void SleepOn(Lock& lock, DWORD ms)
    {
        SleepConditionVariableSRW(&m_condition, lock.mutex()->native_handle(), ms, 0);
    }

    CONDITION_VARIABLE m_condition = CONDITION_VARIABLE_INIT;
};

} // namespace rig
