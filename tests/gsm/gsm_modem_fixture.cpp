#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"

#include <algorithm>
#include <cstdio>

namespace gsmtest
{

namespace
{

// The events whose data is a {DWORD, DWORD} pair on the sender's stack; 32 is the RAS connected event.
constexpr DWORD PAIR_EVENTS[] = {VelnorFsmGprs::ACTION_GENERIC_REQUEST, 32,
                                 VelnorFsmGprs::ACTION_DISCONNECTED};

} // namespace

void CEventSink::NotifyDeviceEvent(DWORD eventId, void* data)
{
    EVENT event = {eventId, {}, {}, {}};
    if (data && std::find(std::begin(PAIR_EVENTS), std::end(PAIR_EVENTS), eventId) != std::end(PAIR_EVENTS))
        event.pair = *static_cast<DEVICE_EVENT_PAIR*>(data);
    if (data && eventId == VelnorFsmGprs::ACTION_USSD_MESSAGE)
    {
        // The connection manager owns the record, the message and its text from here on.
        std::unique_ptr<DEVICE_EVENT_RECORD> record(static_cast<DEVICE_EVENT_RECORD*>(data));
        std::unique_ptr<USSD_MESG_STRUCT> message(static_cast<USSD_MESG_STRUCT*>(record->pPayload));
        std::unique_ptr<BYTE[]> text(message->pText);
        event.ussd = *message;
        if (text)
            event.ussdText = reinterpret_cast<const char*>(text.get());
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(event);
    m_arrived.notify_all();
}

bool CEventSink::WaitFor(DWORD eventId, DWORD timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_arrived.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] {
                                  return std::any_of(m_events.begin(), m_events.end(),
                                                     [&](const EVENT& e) { return e.id == eventId; });
                              });
}

int CEventSink::Count(DWORD eventId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(
        std::count_if(m_events.begin(), m_events.end(), [&](const EVENT& e) { return e.id == eventId; }));
}

std::vector<CEventSink::EVENT> CEventSink::Events()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

void CEventSink::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.clear();
}

void SetManagerFeatures(DEVICE_FEATURE_STRUCT& features, HANDLE abortEvent)
{
    // The connection manager's defaults for a card it built the record for.
    features.PhonebookRead = 3;
    features.PhonebookWriteDefault = 1;
    features.PhonebookWriteOnly = 3;
    features.SmsReceiveDefault = 1;
    features.SmsReadOnly = 0x4003;
    features.hAbortEvent = abortEvent;
    features.CreatedByManager = 1;
}

void PrintStory(CLogCapture& log, rig::CSimModem& card)
{
    for (const CLogCapture::LINE& line : log.GetLines())
        std::printf("log: %s\n", line.line.c_str());
    for (const std::string& line : card.Received())
        std::printf("card heard: %s\n", line.c_str());
}

GsmModemTest::GsmModemTest() : m_abort(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    SetManagerFeatures(m_features, m_abort.get());
    CDiagnostic::AddSink(&m_log);
}

GsmModemTest::~GsmModemTest()
{
    if (HasFailure())
        PrintStory(m_log, m_card);
    // The owner shuts down: the driver's pauses end at once.
    SetEvent(m_abort.get());
    m_device.reset();
    CDiagnostic::RemoveSink(&m_log);
}

const char* GsmModemTest::PortName(UINT port)
{
    return CardPortName(port);
}

const char* CardPortName(UINT port)
{
    static char names[2][16];
    char* name = names[port == SECOND_CARD_PORT ? 1 : 0];
    std::snprintf(name, sizeof names[0], "COM%u", port);
    return name;
}

void GsmModemTest::Create()
{
    m_device.reset(new CTestModem(m_hWnd, &m_features));
}

void GsmModemTest::Start()
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->StartNotification(true));
    ASSERT_TRUE(m_device->QueryCardInfo(true));
}

bool GsmModemTest::Open(long baud)
{
    Create();
    return m_device->OpenDevice(PortName(CARD_PORT), &m_sink, baud);
}

} // namespace gsmtest
