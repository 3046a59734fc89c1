// CCriticalSectionLock: a re-entrant lock over a Win32 critical section, for state shared between the
// caller's thread, the event processor and the device threads. The thread that holds it may take it again;
// it is free once every Lock has had its Unlock.
//
// CScopedLock holds any lock with Lock/Unlock for one scope, so that an early return or an exception
// never leaves it held.
#pragma once

#include <windows.h>

class CCriticalSectionLock
{
public:
    CCriticalSectionLock() { InitializeCriticalSection(&m_section); }
    ~CCriticalSectionLock() { DeleteCriticalSection(&m_section); }
    CCriticalSectionLock(const CCriticalSectionLock&) = delete;
    CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

    void Lock() { EnterCriticalSection(&m_section); }
    void Unlock() { LeaveCriticalSection(&m_section); }
    bool TryLock() { return TryEnterCriticalSection(&m_section) != FALSE; }

private:
    CRITICAL_SECTION m_section;
};

template <typename LOCK> class CScopedLock
{
public:
    explicit CScopedLock(LOCK& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CScopedLock() { m_lock.Unlock(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    LOCK& m_lock;
};
