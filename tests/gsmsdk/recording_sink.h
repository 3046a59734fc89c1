// The device-event sink of the SDK drivers' tests: it keeps the events a driver reports, in order, and
// lets a test wait for one. Data that the driver hands over with an event is freed as the manager would.
#pragma once

#include "device/base_device.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace sdktest
{

constexpr DWORD kEventWaitMs = 20000;
constexpr DWORD kGenericRequest = 22;
constexpr DWORD kIotaStatusRequest = 33;

class RecordingSink : public CDeviceNotify
{
public:
    void NotifyDeviceEvent(DWORD eventId, void* data) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(eventId);
        if (data && (eventId == 32 || eventId == 33))
        {
            const DWORD* pair = static_cast<const DWORD*>(data);
            m_dials.push_back({eventId, pair[0], pair[1]});
        }
        else if (data && eventId == kGenericRequest)
        {
            // A request's pair lives on the sender's stack, as the manager allows.
            const DWORD* pair = static_cast<const DWORD*>(data);
            m_requests.push_back({pair[0], pair[1]});
        }
        else if (data)
            std::free(data);
        m_changed.notify_all();
    }
    bool WaitFor(DWORD eventId)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(kEventWaitMs),
            [&] { return std::find(m_events.begin(), m_events.end(), eventId) != m_events.end(); });
    }
    // Waits until the event has come count times.
    bool WaitForCount(DWORD eventId, size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(kEventWaitMs),
            [&]
            { return static_cast<size_t>(std::count(m_events.begin(), m_events.end(), eventId)) >= count; });
    }
    // The codes of the activation-status requests, in order.
    std::vector<DWORD> RequestCodes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<DWORD> codes;
        for (const auto& request : m_requests)
        {
            if (request.first == kIotaStatusRequest)
                codes.push_back(request.second);
        }
        return codes;
    }
    bool Saw(DWORD eventId)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::find(m_events.begin(), m_events.end(), eventId) != m_events.end();
    }
    size_t Count(DWORD eventId)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return static_cast<size_t>(std::count(m_events.begin(), m_events.end(), eventId));
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.clear();
        m_dials.clear();
    }
    std::vector<DWORD> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    struct DIAL
    {
        DWORD dwEvent, dwState, dwError;
        bool operator==(const DIAL&) const = default;
    };
    // Waits for a dial report of that state.
    bool WaitForDial(DWORD state)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                                  [&] {
                                      return std::any_of(m_dials.begin(), m_dials.end(),
                                                         [&](const DIAL& d) { return d.dwState == state; });
                                  });
    }
    std::vector<DIAL> Dials()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_dials;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<DWORD> m_events;
    std::vector<DIAL> m_dials;
    std::vector<std::pair<DWORD, DWORD>> m_requests;
};

} // namespace sdktest
