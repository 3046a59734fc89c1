// The queue between a vendor library's callback threads and a driver's notification thread.
//
// A vendor library calls its driver back on threads of its own, through plain functions that know no
// object. Such a callback only copies what it was given into an owned record and queues it here; the
// driver's notification thread (notification_loop.h) takes the records one at a time. The queue is
// class-wide, so it reaches the one registered instance only through the events that instance
// registered: the queue event, set whenever a record is added, and the reset event, which a card reset
// sets. Records that arrive while no instance is registered are dropped.
//
// Every member takes the queue's lock, which also guards the registered events. A driver that must hold
// the queue still across a step of its own takes GetLock() first.
#pragma once

#include "platform/handles.h"

#include <windows.h>

#include <deque>
#include <memory>
#include <utility>

template <typename RECORD> class CSdkNotificationQueue
{
public:
    CSdkNotificationQueue() = default;
    CSdkNotificationQueue(const CSdkNotificationQueue&) = delete;
    CSdkNotificationQueue& operator=(const CSdkNotificationQueue&) = delete;

    // Registers an instance's event; false, and nothing changed, when another event is registered.
    bool RegisterQueueEvent(HANDLE hEvent) { return Register(m_hQueueEvent, hEvent); }
    bool RegisterResetEvent(HANDLE hEvent) { return Register(m_hResetEvent, hEvent); }
    // Clears the registration when it is hEvent's; true when it was.
    bool UnregisterQueueEvent(HANDLE hEvent) { return Unregister(m_hQueueEvent, hEvent); }
    bool UnregisterResetEvent(HANDLE hEvent) { return Unregister(m_hResetEvent, hEvent); }

    // Both events are the instance's: it owns what is queued.
    bool IsOwnedBy(HANDLE hQueueEvent, HANDLE hResetEvent)
    {
        CSingleLock lock(&m_Lock, TRUE);
        return hQueueEvent && m_hQueueEvent == hQueueEvent && m_hResetEvent == hResetEvent;
    }

    // Sets the registered reset event, if any.
    void SignalReset()
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (m_hResetEvent)
            ::SetEvent(m_hResetEvent);
    }

    // Adds the record at the tail and sets the queue event; false (the record freed) when no instance
    // is registered.
    bool Push(std::unique_ptr<RECORD> record)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (!m_hQueueEvent || !record)
            return false;
        m_Records.push_back(std::move(record));
        ::SetEvent(m_hQueueEvent);
        return true;
    }

    // The head record; when the queue is empty, null after hQueueEvent was reset under the lock, so that
    // no record added meanwhile goes unnoticed.
    std::unique_ptr<RECORD> Pop(HANDLE hQueueEvent)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (m_Records.empty())
        {
            if (hQueueEvent)
                ::ResetEvent(hQueueEvent);
            return nullptr;
        }
        std::unique_ptr<RECORD> record = std::move(m_Records.front());
        m_Records.pop_front();
        return record;
    }

    // Frees every record for which keep(record) is false, when the instance owns the queue.
    template <typename KEEP> void Clear(HANDLE hQueueEvent, HANDLE hResetEvent, KEEP&& keep)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (!hQueueEvent || m_hQueueEvent != hQueueEvent || m_hResetEvent != hResetEvent)
            return;
        std::deque<std::unique_ptr<RECORD>> kept;
        for (std::unique_ptr<RECORD>& record : m_Records)
        {
            if (keep(*record))
                kept.push_back(std::move(record));
        }
        m_Records.swap(kept);
    }
    void Clear(HANDLE hQueueEvent, HANDLE hResetEvent)
    {
        Clear(hQueueEvent, hResetEvent, [](const RECORD&) { return false; });
    }
    // Frees every record, whoever owns them.
    void ClearAll()
    {
        CSingleLock lock(&m_Lock, TRUE);
        m_Records.clear();
    }

    size_t GetCount()
    {
        CSingleLock lock(&m_Lock, TRUE);
        return m_Records.size();
    }

    CCriticalSection& GetLock() noexcept { return m_Lock; }

private:
    bool Register(HANDLE& slot, HANDLE hEvent)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (slot)
            return false;
        slot = hEvent;
        return true;
    }
    bool Unregister(HANDLE& slot, HANDLE hEvent)
    {
        CSingleLock lock(&m_Lock, TRUE);
        if (!hEvent || slot != hEvent)
            return false;
        slot = nullptr;
        return true;
    }

    CCriticalSection m_Lock;
    HANDLE m_hQueueEvent = nullptr; // not owned: the registered instance's
    HANDLE m_hResetEvent = nullptr; // not owned
    std::deque<std::unique_ptr<RECORD>> m_Records;
};
