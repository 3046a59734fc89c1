// What the transport's tests share: a cable with a scripted card at its far end, a transport whose port
// is the cable's near end, a device whose parsers record what they are given, and the captured log.
#pragma once

#include "simulated_card.h"

#include "device/comm/at_modem_comm.h"

#include "platform/handles.h"
#include "rig/null_modem_cable.h"

#include <support/sondrel/log_capture.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace comm_test
{

constexpr UINT CABLE_PORT = 7;
constexpr const char* CABLE_PORT_NAME = "COM7";
constexpr DWORD CARD_BAUD_RATE = 115200;
// Long against any answer of the simulated card, so that only a lost answer runs into it.
constexpr long ANSWER_TIMEOUT_MS = 5000;

// A parser's view of one call.
struct PARSED
{
    std::string text;
    AT_RESPONSE_ENUM response;
};

// A device with the parsers the tests register: a list read at the final OK, a single-line answer that
// completes at once, and an unsolicited line.
class CRecordingDevice
{
public:
    virtual ~CRecordingDevice() = default;

    virtual AT_PARSER_RESULT_ENUM ParseList(const char* text, AT_RESPONSE_ENUM response)
    {
        return ParseAtFinalOk(response, [&] { return Record(m_list, text, response, AT_PARSER_DONE); });
    }
    virtual AT_PARSER_RESULT_ENUM ParseCSQ(const char* text, AT_RESPONSE_ENUM response)
    {
        return Record(m_csq, text, response, AT_PARSER_DONE);
    }
    virtual AT_PARSER_RESULT_ENUM ParseCREG(const char* text, AT_RESPONSE_ENUM response)
    {
        return Record(m_creg, text, response, AT_PARSER_CONSUMED);
    }
    virtual AT_PARSER_RESULT_ENUM ParseCME(const char* text, AT_RESPONSE_ENUM response)
    {
        return Record(m_cme, text, response, AT_PARSER_ERROR);
    }

    AT_PARSER_TRAMPOLINE(CRecordingDevice, List)
    AT_PARSER_TRAMPOLINE(CRecordingDevice, CSQ)
    AT_PARSER_TRAMPOLINE(CRecordingDevice, CREG)
    AT_PARSER_TRAMPOLINE(CRecordingDevice, CME)

    std::vector<PARSED> List() const { return Copy(m_list); }
    std::vector<PARSED> Csq() const { return Copy(m_csq); }
    std::vector<PARSED> Creg() const { return Copy(m_creg); }

    // Set whenever a parser has run.
    CEvent m_Parsed{FALSE, FALSE};

private:
    AT_PARSER_RESULT_ENUM Record(std::vector<PARSED>& calls, const char* text, AT_RESPONSE_ENUM response,
                                 AT_PARSER_RESULT_ENUM result)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            calls.push_back({text, response});
        }
        m_Parsed.SetEvent();
        return result;
    }
    std::vector<PARSED> Copy(const std::vector<PARSED>& calls) const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return calls;
    }

    mutable std::mutex m_lock;
    std::vector<PARSED> m_list, m_csq, m_creg, m_cme;
};

class CTransportTest : public ::testing::Test
{
protected:
    // The parsers' codes, as the transport handed them out.
    AT_RESPONSE_ENUM m_listCode = AT_RESPONSE_LINE;
    AT_RESPONSE_ENUM m_csqCode = AT_RESPONSE_LINE;

    void MakeTransport(HANDLE hOwnersAbortEvent = nullptr)
    {
        m_comm = std::make_unique<CAtModemComm>(hOwnersAbortEvent, nullptr);
        m_comm->SetLineCompleteFn(CAtModemComm::IsLineComplete, &m_lineEnds);
        m_comm->RegisterParser("+CMGL", CRecordingDevice::ParseListTrampoline, &m_device, &m_listCode);
        m_comm->RegisterParser("+CSQ", CRecordingDevice::ParseCSQTrampoline, &m_device, &m_csqCode);
        m_comm->RegisterParser("+CREG", CRecordingDevice::ParseCREGTrampoline, &m_device, nullptr);
        m_comm->RegisterParser("+CME ERROR", CRecordingDevice::ParseCMETrampoline, &m_device, nullptr);
    }

    // Plugs a card with this script in and opens the transport on the near end.
    void Open(CSimulatedCard::SCRIPT script, bool bPolled)
    {
        if (!m_comm)
            MakeTransport();
        m_card = std::make_unique<CSimulatedCard>(m_cable.FarPort(), std::move(script));
        ASSERT_EQ(m_comm->OpenComm(CABLE_PORT_NAME, bPolled, CARD_BAUD_RATE, 8, 0, 1), 0u);
    }

    void TearDown() override
    {
        m_comm.reset();
        m_card.reset();
    }

    // Whether any captured line holds text.
    bool Logged(const char* text) const { return m_log.Contains(text); }

    CLogCapture m_log;
    rig::CNullModemCable m_cable{CABLE_PORT};
    LINE_END_STRUCT m_lineEnds = {"\r\n>", 3};
    CRecordingDevice m_device;
    std::unique_ptr<CSimulatedCard> m_card;
    std::unique_ptr<CAtModemComm> m_comm;
};

// The same tests over both kinds of port I/O.
class CTransportIoTest : public CTransportTest, public ::testing::WithParamInterface<bool>
{
protected:
    void Open(CSimulatedCard::SCRIPT script) { CTransportTest::Open(std::move(script), GetParam()); }
};

inline std::string IoModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Polled" : "Overlapped";
}

} // namespace comm_test
