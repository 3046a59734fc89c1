// The single-instance guard of the drivers whose vendor library serves one card per process.
//
// The first driver object built with a window holds the guard; an object built while it is held is a
// second instance, which its driver refuses to open and which must leave the live one's class-wide
// state alone. Objects built with no window (the probe's) neither hold the guard nor count as second,
// and only the holder releases it: a probe's object deleted after the real one was built leaves the
// real one guarded. Constructors and destructors run on the connection manager's or the probe's
// thread; the guard takes its own lock.
#pragma once

#include "platform/handles.h"

#include <windows.h>

class CSingleInstanceGuard
{
public:
    // Whether the object being built is a second instance; a first one with a window holds the guard.
    bool Enter(HWND hWnd, const void* pInstance)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (m_pHolder)
            return true;
        if (hWnd)
            m_pHolder = pInstance;
        return false;
    }
    // Called by every object as it goes; only the holder releases the guard.
    void Leave(const void* pInstance)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (m_pHolder == pInstance)
            m_pHolder = nullptr;
    }
    bool IsArmed()
    {
        CSingleLock lock(&m_Lock, TRUE);
        return m_pHolder != nullptr;
    }

private:
    CCriticalSection m_Lock;
    const void* m_pHolder = nullptr;
};
