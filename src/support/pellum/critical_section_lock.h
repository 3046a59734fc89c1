// CCriticalSectionLock: the re-entrant lock of state shared between the caller's thread, the event
// processor and the device threads. The thread that holds it may take it again; it is free once every
// Lock has had its Unlock. A CSingleLock holds it for one scope:
//
//     CSingleLock guard(&m_QueueLock, TRUE);
#pragma once

#include <platform/handles.h>

class CCriticalSectionLock : public CCriticalSection
{
public:
    // Takes the lock only when no other thread holds it.
    bool TryLock() { return TryEnterCriticalSection(*this) != FALSE; }
};
