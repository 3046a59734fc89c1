// transport_bench: what the AT transport adds to an exchange and to an unsolicited line.
//
// A simulated card sits on the far end of a null-modem cable. In turns on the same cable, a bare Win32
// loop (the floor) and the library's transport (CAtModemComm over CPortComm, as every AT driver uses
// it) exchange the same commands with it; then the card sends unsolicited lines that a parser
// registered with the transport receives. The turns alternate, so that both see the same load.
#include "bench_support.h"

#include "device/comm/at_modem_comm.h"
#include "device/comm/port_comm.h"

#include "rig/null_modem_cable.h"
#include "sim_modem/sim_modem.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

namespace
{

constexpr UINT CARD_PORT = 7;
constexpr int TURNS = 5;
constexpr int EXCHANGES_A_TURN = 8;
constexpr int UNSOLICITED_LINES = 20;
constexpr long EXCHANGE_TIMEOUT_MS = -5000; // fixed: the registry's table is not consulted
// An unsolicited line that has not arrived within this long is counted as lost.
constexpr DWORD LINE_WAIT_MS = 1000;
// The card opens its end of the cable again once the near end was closed; until it has, what is sent
// to it is lost. Each turn begins with an exchange that it answers, tried this often.
constexpr int READY_TRIES = 20;
constexpr long READY_TIMEOUT_MS = -500;
// The transport may take this much longer than the bare loop for one exchange.
constexpr double EXCHANGE_RATIO_BOUND = 1.05;
// An unsolicited line reaches its parser within this much of the port's read interval.
constexpr double UNSOLICITED_MARGIN_MS = 5.0;

// The line ends of the generic modem, which also completes a line at a message prompt.
constexpr char LINE_ENDS[] = "\r\n>";
const LINE_END_STRUCT LINE_END = {LINE_ENDS, sizeof LINE_ENDS - 1};

struct EXCHANGE
{
    const char* name;
    const char* command;
    const char* responsePrefix; // null: the final OK is awaited
};
constexpr EXCHANGE EXCHANGES[] = {
    {"AT exchange: AT (final result only)", "AT\r", nullptr},
    {"AT exchange: AT+CSQ (answer line, parser)", "AT+CSQ\r", "+CSQ"},
};

AT_PARSER_RESULT_ENUM AnswerDone(const char*, AT_RESPONSE_ENUM, void*)
{
    return AT_PARSER_DONE;
}

// Where the parser of the unsolicited line notes its arrival.
struct ARRIVAL
{
    HANDLE hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    LONGLONG at = 0;
};

AT_PARSER_RESULT_ENUM NoteArrival(const char*, AT_RESPONSE_ENUM, void* context)
{
    auto* arrival = static_cast<ARRIVAL*>(context);
    arrival->at = bench::Now();
    SetEvent(arrival->hEvent);
    return AT_PARSER_CONSUMED;
}

// The library's transport on the card's port, opened as the generic modem opens it.
class CTransport
{
public:
    explicit CTransport(ARRIVAL* arrival = nullptr) : m_comm(nullptr, nullptr)
    {
        m_comm.SetLineCompleteFn(CAtModemComm::IsLineComplete, const_cast<LINE_END_STRUCT*>(&LINE_END));
        AT_RESPONSE_ENUM code = AT_RESPONSE_LINE;
        m_comm.RegisterParser("+CSQ", AnswerDone, nullptr, &code);
        if (arrival)
        {
            AT_RESPONSE_ENUM arrivalCode = AT_RESPONSE_LINE;
            m_comm.RegisterParser("+CREG", NoteArrival, arrival, &arrivalCode);
        }
        const std::string port = "COM" + std::to_string(CARD_PORT);
        if (m_comm.OpenComm(port.c_str(), false, CDeviceComm::DEFAULT_BAUD_RATE,
                            CDeviceComm::DEFAULT_BYTE_SIZE, NOPARITY, ONESTOPBIT) != ERROR_SUCCESS)
            throw std::runtime_error("the transport cannot open " + port);
        m_comm.SetEchoStrip(false);
        int tries = 0;
        while (m_comm.SendCommand("AT\r", AT_RESPONSE_OK, READY_TIMEOUT_MS) != AT_SEND_OK)
            if (++tries == READY_TRIES)
                throw std::runtime_error("the card does not answer the transport");
    }
    ~CTransport() { m_comm.CloseComm(); }

    // Milliseconds of one exchange, or a negative value when it failed.
    double Exchange(const EXCHANGE& exchange)
    {
        const LONGLONG start = bench::Now();
        const DWORD result =
            exchange.responsePrefix
                ? m_comm.SendQuery(exchange.command, exchange.responsePrefix, EXCHANGE_TIMEOUT_MS)
                : m_comm.SendCommand(exchange.command, AT_RESPONSE_OK, EXCHANGE_TIMEOUT_MS);
        const double ms = bench::MsBetween(start, bench::Now());
        return result == AT_SEND_OK ? ms : -1;
    }

private:
    CAtModemComm m_comm;
};

// A bare port on the card's cable, once the card answers on it, with its echo off.
std::unique_ptr<bench::CBarePort> ReadyBarePort()
{
    auto port = std::make_unique<bench::CBarePort>(CARD_PORT);
    int tries = 0;
    while (port->Exchange("ATE0\r", nullptr, DWORD(-READY_TIMEOUT_MS)) < 0)
        if (++tries == READY_TRIES)
            throw std::runtime_error("the card does not answer the bare loop");
    return port;
}

void MeasureExchanges()
{
    std::vector<double> bare[std::size(EXCHANGES)];
    std::vector<double> transport[std::size(EXCHANGES)];
    int failures = 0;
    // The process's CPU over the timed exchanges of each kind of turn; the card's share is the same in both.
    double bareCpuMs = 0;
    double transportCpuMs = 0;
    for (int turn = 0; turn < TURNS; ++turn)
    {
        {
            const std::unique_ptr<bench::CBarePort> port = ReadyBarePort();
            const double cpuAtStart = bench::ProcessCpuMs();
            for (size_t kind = 0; kind < std::size(EXCHANGES); ++kind)
                for (int i = 0; i < EXCHANGES_A_TURN; ++i)
                {
                    const double ms = port->Exchange(EXCHANGES[kind].command);
                    ms < 0 ? ++failures : (bare[kind].push_back(ms), 0);
                }
            bareCpuMs += bench::ProcessCpuMs() - cpuAtStart;
        }
        {
            CTransport comm;
            const double cpuAtStart = bench::ProcessCpuMs();
            for (size_t kind = 0; kind < std::size(EXCHANGES); ++kind)
                for (int i = 0; i < EXCHANGES_A_TURN; ++i)
                {
                    const double ms = comm.Exchange(EXCHANGES[kind]);
                    ms < 0 ? ++failures : (transport[kind].push_back(ms), 0);
                }
            transportCpuMs += bench::ProcessCpuMs() - cpuAtStart;
        }
    }
    const double exchanges = double(TURNS * EXCHANGES_A_TURN * std::size(EXCHANGES));
    bench::PrintRow({"CPU of one AT exchange (the card's included)",
                     // The platform counts CPU in 10 ms steps: the totals show how coarse a share is.
                     bench::Format("%.2f ms (%.0f ms in all)", transportCpuMs / exchanges, transportCpuMs),
                     bench::Format("%.2f ms bare (%.0f ms in all)", bareCpuMs / exchanges, bareCpuMs),
                     bench::Format("%+.2f ms", (transportCpuMs - bareCpuMs) / exchanges), bench::NO_BOUND,
                     true});
    for (size_t kind = 0; kind < std::size(EXCHANGES); ++kind)
    {
        const double floor = bench::Median(bare[kind]);
        const double measured = bench::Median(transport[kind]);
        const double ratio = floor > 0 ? measured / floor : 0;
        std::printf("%s: bare %u samples, transport %u samples, %d failed\n", EXCHANGES[kind].name,
                    unsigned(bare[kind].size()), unsigned(transport[kind].size()), failures);
        bench::PrintRow({EXCHANGES[kind].name, bench::Format("%.1f ms", measured),
                         bench::Format("%.1f ms", floor), bench::Format("x %.3f", ratio),
                         bench::Format("<= x %.2f", EXCHANGE_RATIO_BOUND),
                         failures == 0 && floor > 0 && ratio <= EXCHANGE_RATIO_BOUND});
    }
}

// The card's side of a bare turn: it writes its line once the bare loop's read is surely armed; the
// time counts from the write itself.
struct WRITER
{
    rig::CSimModem* card;
    LONGLONG sent = 0;
};
constexpr DWORD READ_ARMED_MS = 20;

DWORD WINAPI WriteLater(LPVOID context)
{
    auto* writer = static_cast<WRITER*>(context);
    Sleep(READ_ARMED_MS);
    writer->sent = bench::Now();
    writer->card->Inject("+CREG: 1");
    return 0;
}

void MeasureUnsolicited(rig::CSimModem& card)
{
    std::vector<double> bare;
    std::vector<double> transport;
    for (int turn = 0; turn < TURNS; ++turn)
    {
        {
            const std::unique_ptr<bench::CBarePort> port = ReadyBarePort();
            for (int i = 0; i < UNSOLICITED_LINES / TURNS; ++i)
            {
                // Each line follows an exchange: a second unsolicited line with no command between is
                // now and then lost on the rig's cable. The card writes from a thread of its own while
                // the bare loop waits in its read.
                port->Exchange("AT\r");
                WRITER writer = {&card};
                HANDLE thread = CreateThread(nullptr, 0, WriteLater, &writer, 0, nullptr);
                const LONGLONG arrived = port->AwaitLine(LINE_WAIT_MS);
                WaitForSingleObject(thread, INFINITE);
                CloseHandle(thread);
                const LONGLONG sent = writer.sent;
                if (arrived)
                    bare.push_back(bench::MsBetween(sent, arrived));
                else
                    std::printf("bare turn %d: line %d did not arrive\n", turn, i);
            }
        }
        {
            ARRIVAL arrival;
            CTransport comm(&arrival);
            for (int i = 0; i < UNSOLICITED_LINES / TURNS; ++i)
            {
                comm.Exchange(EXCHANGES[0]); // as in the bare loop's turns
                const LONGLONG sent = bench::Now();
                card.Inject("+CREG: 1");
                if (WaitForSingleObject(arrival.hEvent, LINE_WAIT_MS) == WAIT_OBJECT_0)
                    transport.push_back(bench::MsBetween(sent, arrival.at));
                else
                    std::printf("transport turn %d: line %d did not arrive\n", turn, i);
            }
            CloseHandle(arrival.hEvent);
        }
    }
    const double interval = CPortComm::READ_INTERVAL_MS;
    const double measured = bench::Median(transport);
    std::printf("unsolicited line: bare read returns %.1f ms after the write (median of %u), the transport's "
                "parser %.1f ms (median of %u)\n",
                bench::Median(bare), unsigned(bare.size()), measured, unsigned(transport.size()));
    // A line the cable lost in the bare loop's turns as often is the rig's loss, not the transport's.
    const bool all = transport.size() >= bare.size();
    bench::PrintRow(
        {"unsolicited line to its parser", bench::Format("%.1f ms", measured),
         bench::Format("%.0f ms read interval (bare read %.1f ms)", interval, bench::Median(bare)),
         bench::Format("+%.1f ms", measured - interval), bench::Format("< +%.0f ms", UNSOLICITED_MARGIN_MS),
         all && measured - interval < UNSOLICITED_MARGIN_MS});
    if (!all)
        bench::PrintCause("unsolicited line to its parser",
                          bench::Format("%u of %d lines reached the parser, %u the bare loop",
                                        unsigned(transport.size()), UNSOLICITED_LINES,
                                        unsigned(bare.size())));
    else if (transport.size() < size_t(UNSOLICITED_LINES))
        std::printf("the cable lost %u of %d lines in the bare loop's turns and %u in the transport's\n",
                    unsigned(UNSOLICITED_LINES - bare.size()), UNSOLICITED_LINES,
                    unsigned(UNSOLICITED_LINES - transport.size()));
}

} // namespace

int main()
{
    try
    {
        rig::CNullModemCable cable(CARD_PORT);
        rig::CSimModem card(CARD_PORT);
        MeasureExchanges();
        MeasureUnsolicited(card);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "transport_bench: %s\n", error.what());
        return 1;
    }
}
