// The transport's rules that do not depend on the kind of port I/O: the time-out table, what reaches
// the log, UCS2 mode, the parser table and the data lock.
#include "transport_fixture.h"

#include <support/pellum/reg_entry.h>

#include <thread>

namespace comm_test
{
namespace
{

void SetTimeoutRow(HKEY root, const char* name, const char* fields)
{
    CQDRegEntry(CAtModemComm::TIMEOUTS_KEY, root).SetValue(name, fields);
}

class CTimeoutTable : public CTransportTest
{
protected:
    void SetUp() override
    {
        // The machine's row is replaced by the user's; the user's default fills the empty field.
        SetTimeoutRow(HKEY_LOCAL_MACHINE, "AT+COPS", "9,9,9,9");
        SetTimeoutRow(HKEY_CURRENT_USER, "AT+COPS", "1000,2000,,45000");
        SetTimeoutRow(HKEY_CURRENT_USER, CAtModemComm::DEFAULT_TIMEOUT_VALUE, "300");
        SetTimeoutRow(HKEY_LOCAL_MACHINE, "AT+CFUN", "0x64");
    }
    void TearDown() override
    {
        CTransportTest::TearDown();
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            CQDRegEntry(root).DeleteSubKey("Wan");
    }
};

TEST_F(CTimeoutTable, EachFormOfACommandTakesItsField)
{
    // A card that answers only the test form, and only after longer than the default.
    Open(
        [](const std::string& command) -> REPLIES
        {
            if (command == "AT+COPS=?\r")
                return {{"\r\nOK\r\n", 1000}};
            return {};
        },
        false);

    struct CASE
    {
        const char* command;
        const char* timeoutLine; // what the time-out logs, or null when the answer arrives
    };
    // The answered one first: after a time-out the card's next answer may be taken for a late one.
    const CASE cases[] = {
        {"AT+COPS=?\r", nullptr},
        {"AT+COPS=0\r", "CAtModemComm: Response Timeout   1000: [AT+COPS=0\\r] "},
        {"AT+COPS?\r", "CAtModemComm: Response Timeout   2000: [AT+COPS?\\r] "},
        {"AT+COPS\r", "CAtModemComm: Response Timeout    300: [AT+COPS\\r] "},
        {"AT+CFUN=1\r", "CAtModemComm: Response Timeout    100: [AT+CFUN=1\\r] "},
        {"AT+CGMI\r", "CAtModemComm: Response Timeout    300: [AT+CGMI\\r] "},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.command);
        const DWORD result = m_comm->SendCommand(c.command, AT_RESPONSE_OK, ANSWER_TIMEOUT_MS);
        if (c.timeoutLine)
        {
            EXPECT_EQ(result, AT_SEND_TIMEOUT);
            EXPECT_TRUE(m_log.HasLine("DEVICE COMM", c.timeoutLine));
        }
        else
            EXPECT_EQ(result, AT_SEND_OK);
    }
}

TEST_F(CTimeoutTable, NegativeTimeOutsAreNeverReplaced)
{
    SetTimeoutRow(HKEY_CURRENT_USER, "AT+SLOW", "100,100,100,100");
    // The card answers AT+SLOW late, and nothing else.
    Open(
        [](const std::string& command) -> REPLIES
        {
            if (command == "AT+SLOW\r")
                return {{"\r\nOK\r\n", 800}};
            return {};
        },
        false);

    // No wait: the write alone, and success at once.
    EXPECT_EQ(m_comm->SendCommand("AT+QUIET\r", AT_RESPONSE_OK, CAtModemComm::NO_WAIT), AT_SEND_OK);
    ASSERT_TRUE(m_card->WaitForCommands(1, ANSWER_TIMEOUT_MS));

    // A fixed 25 s: the row's 100 ms would give up long before the card's answer.
    EXPECT_EQ(m_comm->SendCommand("AT+SLOW\r", AT_RESPONSE_OK, -25000), AT_SEND_OK);
    EXPECT_FALSE(Logged("Response Timeout"));
}

TEST_F(CTransportTest, FailedCommandsAndUnclaimedLinesReachTheLogOnlyMasked)
{
    // The card answers ERROR to the PIN, echoes the lock command back, and ignores the new password.
    Open(
        [](const std::string& command) -> REPLIES
        {
            if (command.rfind("AT+CPIN=", 0) == 0)
                return {{"\r\nERROR\r\n"}};
            if (command.rfind("AT+CLCK=", 0) == 0)
                return {{command + "\r\nOK\r\n"}};
            return {};
        },
        false);
    m_comm->SetEchoStrip(false); // so that the echo reaches the table as an unclaimed line

    EXPECT_EQ(m_comm->SendCommand("AT+CPIN=\"1234\"\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_ERROR);
    EXPECT_EQ(m_comm->SendCommand("AT+CLCK=\"SC\",1,\"4321\"\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS),
              AT_SEND_OK);
    EXPECT_EQ(m_comm->SendCommand("AT+CPWD=\"SC\",\"4321\",\"8765\"\r", AT_RESPONSE_OK, -300),
              AT_SEND_TIMEOUT);
    m_comm->CloseComm();
    EXPECT_EQ(m_comm->SendCommand("AT+CPIN=\"1234\"\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_TIMEOUT);

    EXPECT_TRUE(Logged("CAtModemComm: Response Error: [AT+CPIN=\"****\"\\r]"));
    EXPECT_TRUE(Logged("CAtModemComm: No response parser for \"AT+CLCK=\"SC\",1,\"****\"\\r\""));
    EXPECT_TRUE(Logged("CAtModemComm: Response Timeout    300: [AT+CPWD=\"SC\",\"****\",\"****\"\\r] "));
    EXPECT_TRUE(Logged("CAtModemComm: ActualSend Failed: [AT+CPIN=\"****\"\\r]"));
    for (const char* secret : {"1234", "4321", "8765"})
        EXPECT_FALSE(Logged(secret)) << secret << " reached the log";
}

TEST_F(CTransportTest, Ucs2ModeEncodesCommandsAndDecodesAnswersForParsers)
{
    std::wstring seenWide;
    bool bWideOutsideParser = true;
    m_comm = std::make_unique<CAtModemComm>(nullptr, nullptr);
    m_comm->SetLineCompleteFn(CAtModemComm::IsLineComplete, &m_lineEnds);
    struct CONTEXT
    {
        CAtModemComm* comm;
        std::wstring* wide;
        std::string text;
    } context{m_comm.get(), &seenWide, {}};
    const AT_PARSER parser = [](const char* text, AT_RESPONSE_ENUM response, void* pContext)
    {
        auto* c = static_cast<CONTEXT*>(pContext);
        if (response == AT_RESPONSE_LINE)
            return AT_PARSER_PENDING;
        c->text = text;
        *c->wide = c->comm->GetResponseW();
        return AT_PARSER_DONE;
    };
    Open(AnswerAlways({{"\r\n+CSCA: \"002B0031\",145\r\n\r\nOK\r\n"}}), false);
    m_comm->SetUcs2Mode(true);

    EXPECT_EQ(m_comm->SendWithParser("AT+CSCA=\"+1\"\r", ANSWER_TIMEOUT_MS, parser, &context, AT_RESPONSE_OK),
              AT_SEND_OK);
    EXPECT_EQ(m_comm->SendCommandW(L"AT+CSCA=\"+1\"\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    bWideOutsideParser = m_comm->GetResponseW() != nullptr;

    ASSERT_TRUE(m_card->WaitForCommands(2, ANSWER_TIMEOUT_MS));
    EXPECT_EQ(m_card->Commands()[0], "AT+CSCA=\"002B0031\"\r");
    EXPECT_EQ(m_card->Commands()[1], "AT+CSCA=\"002B0031\"\r");
    EXPECT_EQ(context.text, "+CSCA: \"+1\",145\rOK\r");
    EXPECT_EQ(seenWide, L"+CSCA: \"+1\",145\rOK\r");
    EXPECT_FALSE(bWideOutsideParser);
}

TEST_F(CTransportTest, TheOwnersAbortEndsASendUnlessTheSendKeepsItOut)
{
    CHandle owner(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    MakeTransport(owner);
    Open(AnswerAlways({{"\r\nOK\r\n"}}), false);
    ASSERT_TRUE(::SetEvent(owner));

    // The owner's event reaches the transport and its port: the send gives up, whether the write or
    // the wait for the answer sees it first.
    EXPECT_NE(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS, true), AT_SEND_OK);
}

TEST(ParserTable, ARegisteredPrefixIsReplacedAndItsCodeCanBeKept)
{
    CLogCapture log;
    CAtModemComm comm(nullptr, nullptr);
    CRecordingDevice device;
    AT_RESPONSE_ENUM first = AT_RESPONSE_LINE, second = AT_RESPONSE_LINE;
    ASSERT_TRUE(comm.RegisterParser("+CSQ", CRecordingDevice::ParseCSQTrampoline, &device, &first));
    ASSERT_TRUE(comm.RegisterParser("+CREG", CRecordingDevice::ParseCREGTrampoline, &device, &second));
    EXPECT_EQ(first, 1 * AT_PARSER_CODE_STEP);
    EXPECT_EQ(second, 2 * AT_PARSER_CODE_STEP);

    AT_RESPONSE_ENUM kept = first;
    ASSERT_TRUE(comm.RegisterParser("+CSQ", CRecordingDevice::ParseListTrampoline, &device, &kept));
    EXPECT_EQ(kept, first);
    EXPECT_TRUE(log.HasLine("DEVICE COMM", "CAtModemComm: Replacing parser for +CSQ"));

    EXPECT_TRUE(comm.RegisterParser("+CSQ", nullptr, nullptr, nullptr));
    EXPECT_FALSE(comm.RegisterParser("+CSQ", nullptr, nullptr, nullptr));
    EXPECT_TRUE(log.HasLine("DEVICE COMM", "CAtModemComm: Removed parser for +CSQ"));
}

TEST(ParserTable, AQueryForAPrefixWithoutParserWritesWithoutWaiting)
{
    CLogCapture log;
    CAtModemComm comm(nullptr, nullptr);
    // No port: the write fails, and the query said why it would not wait.
    EXPECT_EQ(comm.SendQuery("AT+CSQ\r", "+csq", ANSWER_TIMEOUT_MS), AT_SEND_TIMEOUT);
    EXPECT_TRUE(log.HasLine("DEVICE COMM", "CAtModemComm: Send error, no parser for [AT+CSQ\\r] +csq"));
}

TEST(DataLock, OnlyOneThreadHoldsTheModemAtATime)
{
    CLogCapture log;
    CAtModemComm comm(nullptr, nullptr);
    ASSERT_TRUE(comm.LockData(ANSWER_TIMEOUT_MS));
    bool bOtherLocked = true, bOtherUnlocked = true;
    std::thread other(
        [&]
        {
            bOtherLocked = comm.LockData(100);
            bOtherUnlocked = comm.UnlockData();
        });
    other.join();
    EXPECT_FALSE(bOtherLocked);
    EXPECT_FALSE(bOtherUnlocked);
    EXPECT_TRUE(log.HasLine("DEVICE COMM", "CAtModemComm: LockData wait failed 258"));
    EXPECT_TRUE(log.Contains("CAtModemComm: UnlockData release failed 288"));
    EXPECT_TRUE(comm.UnlockData());
}

} // namespace
} // namespace comm_test
