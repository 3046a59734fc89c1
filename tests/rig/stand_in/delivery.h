// The thread from which a stand-in library calls its host back: one thread, started with the first
// notification and running until the process ends, that hands the notifications over one at a time
// and in the order the card queued them, as the vendor's library does from a thread of its own.
//
// The stand-in's own lock guards the queue: the stand-in holds it around every call here, and the
// thread holds it except while it hands a notification over.
#pragma once

#include "slim_lock.h"
#include "stand_in/module.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace stand_in
{

template <typename NOTE> class CDelivery
{
public:
    // Under the lock: whether the card sends now (a held or silent card keeps its queue).
    using SENDS = std::function<bool()>;
    // Under the lock: what hands the note over to the host once the lock is released.
    using HAND_OVER = std::function<std::function<void()>(NOTE&)>;

    enum class MODULE
    {
        kStaysLoaded, // the host keeps the stand-in loaded while the process lives
        kPinned,      // pinned when the thread starts, as the host may free it while the thread runs
    };

    CDelivery(rig::CSlimLock& lock, rig::CSlimCondition& changed, SENDS sends, HAND_OVER handOver,
              MODULE module = MODULE::kStaysLoaded)
        : m_Lock(lock), m_Changed(changed), m_Sends(std::move(sends)), m_HandOver(std::move(handOver)),
          m_eModule(module)
    {
    }
    CDelivery(const CDelivery&) = delete;
    CDelivery& operator=(const CDelivery&) = delete;

    void Push(NOTE note)
    {
        if (!m_bStarted)
        {
            if (m_eModule == MODULE::kPinned)
                PinThisModule();
            // A detached thread is no longer joinable: a flag, not the thread object, says it runs.
            std::thread([this] { Run(); }).detach();
            m_bStarted = true;
        }
        m_Queue.push_back(std::move(note));
        m_Changed.notify_all();
    }

    // The note queued last, for a stand-in that fills in more of it.
    NOTE& Back() { return m_Queue.back(); }

    void Clear() { m_Queue.clear(); }

    bool Delivering() const { return m_bDelivering; }
    bool Idle() const { return m_Queue.empty() && !m_bDelivering; }

    // Waits, with the lock held in lock, until no note is being handed over: a host's callback taken
    // away is never called again once the wait ends.
    void WaitNotDelivering(std::unique_lock<rig::CSlimLock>& lock)
    {
        m_Changed.wait(lock, [&] { return !m_bDelivering; });
    }

    // Waits until all that was queued was handed over.
    void WaitIdle(std::unique_lock<rig::CSlimLock>& lock)
    {
        m_Changed.wait(lock, [&] { return Idle(); });
    }
    bool WaitIdle(std::unique_lock<rig::CSlimLock>& lock, DWORD timeoutMs)
    {
        return m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return Idle(); });
    }

private:
    void Run()
    {
        std::unique_lock<rig::CSlimLock> lock(m_Lock);
        for (;;)
        {
            m_Changed.wait(lock, [&] { return !m_Queue.empty() && m_Sends(); });
            NOTE note = std::move(m_Queue.front());
            m_Queue.pop_front();
            const std::function<void()> deliver = m_HandOver(note);
            m_bDelivering = true;
            lock.unlock();
            if (deliver)
                deliver();
            lock.lock();
            m_bDelivering = false;
            m_Changed.notify_all();
        }
    }

    rig::CSlimLock& m_Lock;
    rig::CSlimCondition& m_Changed;
    const SENDS m_Sends;
    const HAND_OVER m_HandOver;
    const MODULE m_eModule;
    std::deque<NOTE> m_Queue;
    bool m_bStarted = false;
    bool m_bDelivering = false;
};

// The usual hand-over of a stand-in with one callback: the callback registered when the note is taken
// from the queue, called with the note's record (none where nothing is registered).
template <typename CALLBACK_FN, typename RECORD>
std::function<void()> CallingBack(CALLBACK_FN callback, const RECORD* record)
{
    return [callback, record]
    {
        if (callback)
            callback(record);
    };
}

} // namespace stand_in
