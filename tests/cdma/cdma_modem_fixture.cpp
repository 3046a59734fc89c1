#include "cdma_modem_fixture.h"

#include "device/action_ids.h"
#include "device/generic_requests.h"

#include <algorithm>
#include <cstdio>

namespace cdmatest
{

namespace
{

// The events whose data is a {DWORD, DWORD} pair on the sender's stack.
constexpr DWORD PAIR_EVENTS[] = {VelnorFsmGprs::ACTION_GENERIC_REQUEST, VelnorFsmGprs::ACTION_CONNECTED,
                                 VelnorFsmGprs::ACTION_DISCONNECTED};

} // namespace

void CCdmaEvents::NotifyDeviceEvent(DWORD eventId, void* data)
{
    EVENT event = {eventId, {}};
    if (data && std::find(std::begin(PAIR_EVENTS), std::end(PAIR_EVENTS), eventId) != std::end(PAIR_EVENTS))
        event.pair = *static_cast<DEVICE_EVENT_PAIR*>(data);
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(event);
    m_arrived.notify_all();
}

bool CCdmaEvents::WaitFor(DWORD eventId, DWORD timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] {
                                  return std::any_of(m_events.begin(), m_events.end(),
                                                     [&](const EVENT& e) { return e.id == eventId; });
                              });
}

std::vector<CCdmaEvents::EVENT> CCdmaEvents::Events()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

std::vector<DWORD> CCdmaEvents::IotaStatuses()
{
    std::vector<DWORD> statuses;
    for (const EVENT& e : Events())
        if (e.id == VelnorFsmGprs::ACTION_GENERIC_REQUEST &&
            e.pair.dwFirst == VelnorFsmGprs::GENERIC_IOTA_STATUS)
            statuses.push_back(e.pair.dwSecond);
    return statuses;
}

void CCdmaEvents::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.clear();
}

void ExplainFailure(CLogCapture& log, rig::CSimModem& card)
{
    for (const CLogCapture::LINE& line : log.GetLines())
        std::printf("log: %s\n", line.line.c_str());
    for (const std::string& line : card.Received())
        std::printf("card heard: %s\n", line.c_str());
}

} // namespace cdmatest
