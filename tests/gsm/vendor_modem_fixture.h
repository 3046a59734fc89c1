// What every story about a GSM vendor driver starts from: the generic modem's rig (cable, event sink,
// log capture, the connection manager's feature record) with the vendor's driver on the near end and
// its dialect of the simulated card on the far end of both of the card's ports.
#pragma once

#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"

#include <algorithm>
#include <string>

namespace gsmtest
{

template <class DRIVER, class CARD> class VendorModemTest : public ::testing::Test
{
protected:
    VendorModemTest() : m_abort(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        SetManagerFeatures(m_features, m_abort.get());
        CDiagnostic::AddSink(&m_log);
    }
    ~VendorModemTest() override
    {
        if (HasFailure())
            PrintStory(m_log, m_card);
        // The owner shuts down: the driver's pauses end at once.
        SetEvent(m_abort.get());
        m_device.reset();
        CDiagnostic::RemoveSink(&m_log);
    }

    void Create() { m_device.reset(new DRIVER(m_hWnd, &m_features)); }
    bool Open()
    {
        Create();
        return m_device->OpenDevice(CardPortName(CARD_PORT), &m_sink, CALLER_BAUD);
    }
    // The commands the card heard since the last call, and forgets them.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> heard = m_card.Received();
        m_card.ClearReceived();
        return heard;
    }

    // How many log lines, and how many commands the card heard, contain text.
    int LoggedCount(const char* text)
    {
        const auto lines = m_log.GetLines();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const CLogCapture::LINE& line)
                                 { return line.line.find(text) != std::string::npos; }));
    }
    int HeardCount(const char* text)
    {
        const auto heard = m_card.Received();
        return int(std::count_if(heard.begin(), heard.end(),
                                 [&](const std::string& line)
                                 { return line.find(text) != std::string::npos; }));
    }

    DEVICE_FEATURE_STRUCT m_features = {};
    HWND m_hWnd = nullptr;
    rig::CHandle m_abort;
    rig::CNullModemCable m_cable{CARD_PORT};
    rig::CNullModemCable m_secondCable{SECOND_CARD_PORT};
    // The card answers on both ports, as the cards with a second port do.
    CARD m_card{CARD_PORT, SECOND_CARD_PORT};
    CLogCapture m_log;
    CEventSink m_sink;
    std::unique_ptr<DRIVER, CDeleteDevice> m_device;
};

} // namespace gsmtest
