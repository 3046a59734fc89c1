// The device events that an SDK driver reports to its sink, recorded for the driver tests, with the
// pair of 22, 32 and 33. The driver reports from its own threads; the test waits for what it expects.
#pragma once

#include "device/base_device.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

constexpr DWORD kEventWaitMs = 20000;

struct EVENT
{
    DWORD dwId;
    DWORD dwFirst;
    DWORD dwSecond;
};

// The device events that the driver reports, with the pair of 22, 32 and 33.
class RecordingSink : public CDeviceNotify
{
public:
    void NotifyDeviceEvent(DWORD eventId, void* data) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const DWORD* pair = static_cast<const DWORD*>(data);
        m_events.push_back({eventId, pair ? pair[0] : 0, pair ? pair[1] : 0});
        m_changed.notify_all();
    }
    // Waits for an event with that id (and that pair, when given).
    bool WaitFor(DWORD id, DWORD first = 0xFFFFFFFF, DWORD second = 0xFFFFFFFF)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                                  [&] { return Has(id, first, second); });
    }
    int Count(DWORD id, DWORD first = 0xFFFFFFFF, DWORD second = 0xFFFFFFFF)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<int>(std::count_if(m_events.begin(), m_events.end(),
                                              [&](const EVENT& e) { return Is(e, id, first, second); }));
    }
    // The events so far, "id(first,second)" each, for a failure's message.
    std::string Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::string text;
        for (const EVENT& e : m_events)
            text += std::to_string(e.dwId) + "(" + std::to_string(e.dwFirst) + "," +
                    std::to_string(e.dwSecond) + ") ";
        return text;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.clear();
    }

private:
    static bool Is(const EVENT& e, DWORD id, DWORD first, DWORD second)
    {
        return e.dwId == id && (first == 0xFFFFFFFF || e.dwFirst == first) &&
               (second == 0xFFFFFFFF || e.dwSecond == second);
    }
    bool Has(DWORD id, DWORD first, DWORD second)
    {
        return std::any_of(m_events.begin(), m_events.end(),
                           [&](const EVENT& e) { return Is(e, id, first, second); });
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<EVENT> m_events;
};
