// The single-instance guard of the drivers whose vendor library serves one card per process.
//
// The first driver object built with a window arms the guard; an object built while it is armed is a
// second instance, which its driver refuses to open and which must leave the live one's class-wide
// state alone. Objects built with no window (the probe's) neither arm the guard nor count as second.
// Constructors and destructors run on the connection manager's or the probe's thread; the guard takes
// its own lock.
#pragma once

#include "platform/handles.h"

#include <windows.h>

class CSingleInstanceGuard
{
public:
    // Whether the object being built is a second instance; a first one with a window arms the guard.
    bool Enter(HWND hWnd)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (m_hInstanceWnd)
            return true;
        m_hInstanceWnd = hWnd;
        return false;
    }
    // Called by every object that Enter did not call second.
    void Leave()
    {
        CSingleLock lock(&m_Lock, TRUE);
        m_hInstanceWnd = nullptr;
    }
    bool IsArmed()
    {
        CSingleLock lock(&m_Lock, TRUE);
        return m_hInstanceWnd != nullptr;
    }

private:
    CCriticalSection m_Lock;
    HWND m_hInstanceWnd = nullptr;
};
