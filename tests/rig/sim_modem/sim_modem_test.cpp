// The simulated card as a terminal program sees it: commands typed on the near end of the cable and
// the card's answers read back.
#include "sim_modem/sim_modem.h"

#include "rig/null_modem_cable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr UINT CABLE_PORT = 11;
// The fixture's tests share CABLE_PORT; the tests that build their own cables use these two
// numbers.
constexpr UINT FIRST_OF_TWO_PORTS = 12;
constexpr UINT SECOND_OF_TWO_PORTS = 13;
constexpr DWORD ANSWER_TIMEOUT_MS = 3000;
constexpr DWORD QUIET_READ_MS = 50;

// The near end, read with short time-outs until a final result shows.
class CTerminal
{
public:
    explicit CTerminal(UINT port, DWORD baud = CBR_115200) : m_port(rig::OpenPort(port))
    {
        // The current settings are read first, so that only the rate and the 8N1 framing change.
        // The rate is a parameter because the card can be told to answer at one rate only.
        DCB dcb = {};
        dcb.DCBlength = sizeof dcb;
        GetCommState(m_port.get(), &dcb);
        dcb.BaudRate = baud;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        SetCommState(m_port.get(), &dcb);
        // The multipliers stay 0, so a read lasts at most 50 ms however large its buffer is, and
        // Collect gets to look at its clock and its condition between reads. The write time-outs
        // stay 0 too, which means that writes have none.
        COMMTIMEOUTS timeouts = {};
        timeouts.ReadIntervalTimeout = QUIET_READ_MS;
        timeouts.ReadTotalTimeoutConstant = QUIET_READ_MS;
        SetCommTimeouts(m_port.get(), &timeouts);
    }

    bool IsOpen() const { return m_port != nullptr; }

    // Writes the command and returns what came back up to and including the final result.
    std::string Send(const std::string& command, DWORD timeoutMs = ANSWER_TIMEOUT_MS)
    {
        DWORD written = 0;
        WriteFile(m_port.get(), command.data(), DWORD(command.size()), &written, nullptr);
        return ReadAnswer(timeoutMs);
    }

    std::string ReadAnswer(DWORD timeoutMs = ANSWER_TIMEOUT_MS) { return Collect(HasFinal, timeoutMs); }

    // Reads until text has come, or until the time-out.
    std::string ReadUntil(const std::string& wanted, DWORD timeoutMs = ANSWER_TIMEOUT_MS)
    {
        return Collect([&](const std::string& text) { return text.find(wanted) != std::string::npos; },
                       timeoutMs);
    }

private:
    // Reads until done says so of what has come, or until the time-out.
    template <class DONE> std::string Collect(DONE done, DWORD timeoutMs)
    {
        std::string text;
        const DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick count wraps. The condition is tested
        // before the first read and again after each one. On time-out the caller gets whatever has
        // come, possibly nothing, which is how the tests recognise a silent card.
        while (GetTickCount() - start < timeoutMs && !done(text))
        {
            char buffer[128];
            DWORD read = 0;
            // A read that times out succeeds with 0 bytes; the loop then simply goes on.
            if (ReadFile(m_port.get(), buffer, sizeof buffer, &read, nullptr) && read)
                text.append(buffer, read);
        }
        return text;
    }

    // Besides a final result, the text must end with a line end: "+CME ERROR: 1" already contains
    // "ERROR", but its code may still be arriving. OK counts only as a line of its own. An
    // unsolicited line such as +CREG is no final result, so ReadAnswer waits out its whole
    // time-out for one.
    static bool HasFinal(const std::string& text)
    {
        for (const char* final : {"\r\nOK\r\n", "ERROR", "CONNECT\r\n", "NO CARRIER\r\n"})
            if (text.find(final) != std::string::npos && text.size() >= 2 &&
                text.substr(text.size() - 2) == "\r\n")
                return true;
        return false;
    }

    rig::CHandle m_port;
};

// The member order matters: the cable is built before the card and the terminal that use its ends,
// and is destroyed after them.
class SimModem : public ::testing::Test
{
protected:
    rig::CNullModemCable m_cable{CABLE_PORT};
    rig::CSimModem m_card{CABLE_PORT};
    CTerminal m_terminal{CABLE_PORT};
};

TEST_F(SimModem, EchoesUntilToldNotToAndAnswersUnknownCommandsWithError)
{
    ASSERT_TRUE(m_terminal.IsOpen());
    EXPECT_EQ(m_terminal.Send("AT\r"), "AT\r\r\nOK\r\n");
    // The line that turns echo off is itself still echoed; the next one is not.
    EXPECT_EQ(m_terminal.Send("ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(m_terminal.Send("AT+CSQ\r"), "\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
    EXPECT_EQ(m_terminal.Send("AT+XYZZY\r"), "\r\nERROR\r\n");
    EXPECT_TRUE(m_card.WaitForCommand("AT+XYZZY", ANSWER_TIMEOUT_MS));
}

TEST_F(SimModem, ThreeWrongPinsAskForThePukAndTheRightPukSetsANewPin)
{
    m_card.WithState([](rig::CSimCardState& s) { s.sim.pinEnabled = true; });
    m_terminal.Send("ATE0\r");
    EXPECT_NE(m_terminal.Send("AT+CPIN?\r").find("+CPIN: SIM PIN"), std::string::npos);
    // The last wrong attempt is still answered with 16 (incorrect password); the PUK shows only in
    // the query that follows.
    for (int attempt = 0; attempt < rig::PIN_ATTEMPTS; ++attempt)
        EXPECT_NE(m_terminal.Send("AT+CPIN=\"0000\"\r").find("+CME ERROR: 16"), std::string::npos);
    EXPECT_NE(m_terminal.Send("AT+CPIN?\r").find("+CPIN: SIM PUK"), std::string::npos);
    EXPECT_NE(m_terminal.Send("AT+CPIN=\"12345678\",\"9999\"\r").find("OK"), std::string::npos);
    EXPECT_NE(m_terminal.Send("AT+CPIN?\r").find("+CPIN: READY"), std::string::npos);
    EXPECT_EQ(m_card.State().sim.codes.pin, "9999");
}

TEST_F(SimModem, OperatorNamesKeepTheirCommasAndConcatenatedCommandsRunInOrder)
{
    m_terminal.Send("ATE0\r");
    const std::string scan = m_terminal.Send("AT+COPS=?\r");
    EXPECT_NE(scan.find("(1,\"Test, Net (Roam)\",\"TESTNET\",\"26202\",0)"), std::string::npos) << scan;
    // The first command selects the network by number, the second sets the long name format, and
    // the third reports in it. The name appears only if they run in that order.
    EXPECT_NE(
        m_terminal.Send("AT+COPS=1,2,\"26202\";+COPS=3,0;+COPS?\r").find("+COPS: 1,0,\"Test, Net (Roam)\",0"),
        std::string::npos);
    // The semicolon inside the quotes must not split the command line.
    EXPECT_NE(m_terminal.Send("AT+CGDCONT=2,\"IP\",\"a;b\";+CGDCONT?\r").find("+CGDCONT: 2,\"IP\",\"a;b\""),
              std::string::npos);
}

TEST_F(SimModem, ACardThatAnswersAtOneRateIsSilentAtAnother)
{
    m_card.SetBaudRate(CBR_9600);
    EXPECT_EQ(m_terminal.Send("AT\r", 500), "");
    // Constructing a terminal sets the rate of the near end, so this moves the line to 9600, where
    // the card listens; the OK to +IPR is still read at that rate.
    CTerminal slow(CABLE_PORT, CBR_9600);
    EXPECT_NE(slow.Send("AT+IPR=115200\r").find("OK"), std::string::npos);
    CTerminal fast(CABLE_PORT, CBR_115200);
    EXPECT_NE(fast.Send("AT\r").find("OK"), std::string::npos);
}

TEST_F(SimModem, TestsReplaceAnswersInjectLinesAndSplitBytes)
{
    m_terminal.Send("ATE0\r");
    m_card.Answer("AT+CSQ", "+CSQ: 10,99\nOK");
    // The 21 bytes of the answer go out in 7 pieces with pauses of 20 ms, longer in all than one
    // 50 ms read, so the terminal must join several reads.
    m_card.SetChunking(3, 20);
    EXPECT_EQ(m_terminal.Send("AT+CSQ\r"), "\r\n+CSQ: 10,99\r\n\r\nOK\r\n");
    m_card.SetChunking(0, 0);
    // Report mode 2 makes the card announce registration changes together with area and cell.
    m_terminal.Send("AT+CREG=2\r");
    m_card.SetRegistration(5, 0x00C4, 0x1A2C);
    EXPECT_NE(m_terminal.ReadAnswer(500).find("+CREG: 5,\"00C4\",\"1A2C\""), std::string::npos);
    m_card.SetSilent(true);
    EXPECT_EQ(m_terminal.Send("AT\r", 500), "");
}

// A read that finds the line quiet for its whole time-out leaves the card's port open, so that what the
// card says on its own afterwards still goes out.
TEST_F(SimModem, ALineInjectedAfterAQuietSpellReachesTheTerminal)
{
    // The second round shows that the port also outlives a quiet spell that follows a write.
    for (const char* line : {"+CMTI: \"SM\",3", "+CMTI: \"SM\",4"})
    {
        ASSERT_TRUE(m_card.WaitForQuietLine(ANSWER_TIMEOUT_MS));
        m_card.Inject(line);
        EXPECT_NE(m_terminal.ReadUntil(line).find(line), std::string::npos) << line;
    }
    const std::vector<std::string> events = m_card.Events();
    // A closing of the port would be logged as an event too, so exactly two entries mean that it
    // stayed open. The assertion also guards the index below.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[1].find("+CMTI: \"SM\",4: written"), std::string::npos) << events[1];
}

TEST(SimModemPorts, ASecondPortReachesTheSameCard)
{
    rig::CNullModemCable first(FIRST_OF_TWO_PORTS);
    rig::CNullModemCable second(SECOND_OF_TWO_PORTS);
    rig::CSimModem card(FIRST_OF_TWO_PORTS, SECOND_OF_TWO_PORTS);
    CTerminal terminal(SECOND_OF_TWO_PORTS);
    EXPECT_NE(terminal.Send("AT+CGMI\r").find("Velnor Test"), std::string::npos);
    EXPECT_EQ(card.LastPort(), SECOND_OF_TWO_PORTS);
}

TEST_F(SimModem, UssdRequestIsAnsweredUnsolicitedAfterOk)
{
    m_terminal.Send("ATE0\r");
    std::string answer = m_terminal.Send("AT+CUSD=1,\"*100#\",15\r");
    // Send may stop at the OK, before the +CUSD line has come. Joining both reads lets one search
    // check the order, wherever the split fell.
    answer += m_terminal.ReadAnswer(300);
    EXPECT_NE(answer.find("\r\nOK\r\n\r\n+CUSD: 0,\"Balance: 10,00 EUR (valid)\",15\r\n"), std::string::npos)
        << answer;
    EXPECT_EQ(m_card.State().lastUssd, "*100#");
}

} // namespace

namespace
{

// A vendor's card: one command of its own, and an answer of the standard set that it words its way.
class CVendorModem : public rig::CSimModem
{
public:
    explicit CVendorModem(UINT port) : CSimModem(port)
    {
        // The handler leaves the reply alone, so the result stays the default OK.
        AddCommand("^SGAUTH",
                   [this](const rig::CAtCommand& command, rig::CAtReply&) { m_auth = command.arguments; });
        AddCommand("+CGMI",
                   [](const rig::CAtCommand&, rig::CAtReply& reply) { reply.Line("+CGMI: VENDOR"); });
    }
    std::string m_auth;
};

} // namespace

TEST(SimModemDialects, ADialectAddsAndRewordsCommands)
{
    rig::CNullModemCable cable(FIRST_OF_TWO_PORTS);
    CVendorModem card(FIRST_OF_TWO_PORTS);
    CTerminal terminal(FIRST_OF_TWO_PORTS);
    terminal.Send("ATE0\r");
    // Both commands succeed, so the line gets a single OK. The handler has run by the time that
    // arrives, and m_auth then holds the arguments with their quotes.
    EXPECT_EQ(terminal.Send("AT+CGQREQ=1,2,4,3,9,31;^SGAUTH=1,\"user\",\"pass\"\r"), "\r\nOK\r\n");
    EXPECT_EQ(card.m_auth, "1,\"user\",\"pass\"");
    EXPECT_EQ(terminal.Send("AT+CGMI\r"), "\r\n+CGMI: VENDOR\r\n\r\nOK\r\n");
}
