// The AT transport over a real serial cable, against a scripted card, with both kinds of port I/O.
#include "transport_fixture.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace comm_test
{
namespace
{

// A list of SMS entries of about 20 KB, as a card answers AT+CMGL with a full store.
constexpr int LIST_ENTRIES = 220;
std::string ListEntry(int index)
{
    char entry[128];
    snprintf(entry, sizeof entry,
             "+CMGL: %d,1,,23\r\n07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F97%04d",
             index, index);
    return entry;
}

DWORD ElapsedSince(DWORD start)
{
    return GetTickCount() - start;
}

TEST_P(CTransportIoTest, ATwentyKilobyteListArrivesWhole)
{
    std::string answer = "\r\n";
    for (int i = 0; i < LIST_ENTRIES; ++i)
        answer += ListEntry(i) + "\r\n";
    ASSERT_GT(answer.size(), 20000u);
    Open(AnswerAlways({{answer + "\r\nOK\r\n"}}));

    ASSERT_EQ(m_comm->SendCommand("AT+CMGL=4\r", m_listCode | AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);

    const std::vector<PARSED> calls = m_device.List();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].response, AT_RESPONSE_OK);
    std::string expected;
    for (int i = 0; i < LIST_ENTRIES; ++i)
    {
        // Each line reaches the parser with its carriage return; the line feeds are line ends only.
        std::string entry = ListEntry(i);
        entry.replace(entry.find("\r\n"), 2, "\r");
        expected += entry + "\r";
    }
    EXPECT_EQ(calls[0].text, expected + "OK\r");
}

TEST_P(CTransportIoTest, AnUnsolicitedLineInsideAListLosesNothing)
{
    Open(AnswerAlways({{"\r\n+CMGL: 1,1,,5\r\nAA\r\n\r\n+CREG: 1\r\n+CMGL: 2,1,,5\r\nBB\r\n\r\nOK\r\n"}}));

    ASSERT_EQ(m_comm->SendCommand("AT+CMGL=4\r", m_listCode | AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);

    ASSERT_EQ(m_device.Creg().size(), 1u);
    EXPECT_EQ(m_device.Creg()[0].text, "+CREG: 1\r");
    ASSERT_EQ(m_device.List().size(), 1u);
    // The list parser sees every line that came while it was pending, its own and the others.
    EXPECT_EQ(m_device.List()[0].text, "+CMGL: 1,1,,5\rAA\r+CREG: 1\r+CMGL: 2,1,,5\rBB\rOK\r");
}

TEST_P(CTransportIoTest, AnEchoSplitAcrossReadsIsRemovedFromBoth)
{
    const std::string command = "AT+CPBW=1,\"5551234\",129,\"Tom > Jerry\"\r";
    const size_t split = command.find('>') + 1; // the port hands a read over at each '>'
    Open(AnswerAlways({{command.substr(0, split)}, {command.substr(split) + "\r\nOK\r\n", 400}}));
    m_comm->SetEchoStrip(true);

    EXPECT_EQ(m_comm->SendCommand(command.c_str(), AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    EXPECT_FALSE(Logged("No response parser")) << "a piece of the echo was taken for an answer";
}

TEST_P(CTransportIoTest, AnAnswerThatIsNoEchoKeepsEveryLetter)
{
    // The echo text begins with 'A', as does a letter inside READY: only a true echo is removed.
    m_comm = nullptr;
    MakeTransport();
    AT_RESPONSE_ENUM cpinCode = AT_RESPONSE_LINE;
    m_comm->RegisterParser("+CPIN", CRecordingDevice::ParseCSQTrampoline, &m_device, &cpinCode);
    Open(AnswerAlways({{"\r\n+CPIN: READY\r\n\r\nOK\r\n"}}));
    m_comm->SetEchoStrip(true);

    ASSERT_EQ(m_comm->SendCommand("AT+CPIN?\r", cpinCode, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    ASSERT_EQ(m_device.Csq().size(), 1u);
    EXPECT_EQ(m_device.Csq()[0].text, "+CPIN: READY\r");
}

TEST_P(CTransportIoTest, TheCsqLineWakesTheSenderBeforeTheFinalOk)
{
    Open(AnswerAlways({{"\r\n+CSQ: 20,99\r\n"}}));

    // Were the sender waiting for OK, it would run into the time-out: the OK comes only afterwards.
    ASSERT_EQ(m_comm->SendCommand("AT+CSQ\r", m_csqCode, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    ASSERT_EQ(m_device.Csq().size(), 1u);
    EXPECT_EQ(m_device.Csq()[0].text, "+CSQ: 20,99\r");
    EXPECT_EQ(m_device.Csq()[0].response, AT_RESPONSE_LINE);

    m_card->Send("\r\nOK\r\n");
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
}

TEST_P(CTransportIoTest, AnErrorWhileWaitingForAParserCodeWakesTheSenderWithError)
{
    for (const char* answer : {"\r\nERROR\r\n", "\r\n+CME ERROR: 10\r\n"})
    {
        SCOPED_TRACE(answer);
        m_comm = nullptr;
        m_card = nullptr;
        Open(AnswerAlways({{answer}}));
        const DWORD start = GetTickCount();
        EXPECT_EQ(m_comm->SendCommand("AT+CSQ\r", m_csqCode, ANSWER_TIMEOUT_MS), AT_SEND_ERROR);
        EXPECT_LT(ElapsedSince(start), static_cast<DWORD>(ANSWER_TIMEOUT_MS));
        EXPECT_TRUE(Logged("CAtModemComm: Response Error: [AT+CSQ\\r]"));
    }
}

TEST_P(CTransportIoTest, ASilentCardGivesATimeOutWithinItsTime)
{
    Open(Silent);
    constexpr long FIXED_MS = 600;
    const DWORD start = GetTickCount();
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, -FIXED_MS), AT_SEND_TIMEOUT);
    const DWORD elapsed = ElapsedSince(start);
    EXPECT_GE(elapsed + 20, static_cast<DWORD>(FIXED_MS)); // the tick count's grain
    EXPECT_LT(elapsed, static_cast<DWORD>(FIXED_MS) + 1000);
    EXPECT_TRUE(m_log.HasLine("DEVICE COMM", "CAtModemComm: Response Timeout    600: [AT\\r] "));
}

TEST_P(CTransportIoTest, AnUnpluggedCardFailsTheWriteWithinItsTime)
{
    Open(Silent);
    m_card = nullptr;
    m_cable.Unplug();
    constexpr long FIXED_MS = 3000;
    const DWORD start = GetTickCount();
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, -FIXED_MS), AT_SEND_TIMEOUT);
    EXPECT_LT(ElapsedSince(start), static_cast<DWORD>(FIXED_MS) + 1000);
    EXPECT_TRUE(Logged("CAtModemComm: ActualSend Failed: [AT\\r]") || Logged("Response Timeout"));
}

TEST_P(CTransportIoTest, ALateAnswerOfAnAbandonedExchangeCallsNothingAndWakesNobody)
{
    std::vector<std::string> firstParserLines, secondParserLines;
    const AT_PARSER first = [](const char* text, AT_RESPONSE_ENUM response, void* context)
    {
        static_cast<std::vector<std::string>*>(context)->push_back(text);
        return response == AT_RESPONSE_LINE ? AT_PARSER_PENDING : AT_PARSER_DONE;
    };
    // The card keeps the answer to AT+A back until AT+B arrives, then answers both, in order.
    Open(
        [](const std::string& command) -> REPLIES
        {
            if (command == "AT+B\r")
                return {{"\r\n+XA: late\r\n\r\nOK\r\n"}, {"\r\n+XB: fresh\r\n\r\nOK\r\n", 300}};
            return {};
        });

    EXPECT_EQ(m_comm->SendWithParser("AT+A\r", -500, first, &firstParserLines, AT_RESPONSE_OK),
              AT_SEND_TIMEOUT);
    EXPECT_EQ(m_comm->SendWithParser("AT+B\r", ANSWER_TIMEOUT_MS, first, &secondParserLines, AT_RESPONSE_OK),
              AT_SEND_OK);

    EXPECT_TRUE(firstParserLines.empty());
    ASSERT_EQ(secondParserLines.size(), 2u) << "the second exchange's parser got a line of the first";
    EXPECT_EQ(secondParserLines[0], "+XB: fresh\r");
    EXPECT_EQ(secondParserLines[1], "+XB: fresh\rOK\r");
}

TEST_P(CTransportIoTest, AFinalResultEndsItsExchangeAndLeavesNothingOwed)
{
    // Each card answers AT+X its own way; AT is always answered OK, so that whatever the first exchange
    // left owed would show in the second one.
    struct CASE
    {
        const char* name;
        const char* answer;
        enum
        {
            COMMAND_FOR_OK,
            COMMAND_FOR_LIST,
            QUERY_FOR_LIST
        } send;
        DWORD result;
    };
    const CASE cases[] = {
        // A command confirmed with an information line before its OK, as cards confirm a PIN.
        {"confirmed, waiting for OK", "\r\n+CMGL: 1\r\n\r\nOK\r\n", CASE::COMMAND_FOR_OK, AT_SEND_OK},
        {"confirmed, waiting for the list", "\r\n+CMGL: 1\r\n\r\nOK\r\n", CASE::COMMAND_FOR_LIST, AT_SEND_OK},
        // A listing with nothing to list.
        {"bare OK to a query", "\r\nOK\r\n", CASE::QUERY_FOR_LIST, AT_SEND_OK},
        {"error to a query", "\r\n+CME ERROR: 22\r\n", CASE::QUERY_FOR_LIST, AT_SEND_ERROR},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_comm = nullptr;
        m_card = nullptr;
        const std::string answer = c.answer;
        Open([answer](const std::string& command) -> REPLIES
             { return {{command == "AT+X\r" ? answer : "\r\nOK\r\n"}}; });

        const DWORD start = GetTickCount();
        DWORD result = AT_SEND_STOPPED;
        if (c.send == CASE::QUERY_FOR_LIST)
            result = m_comm->SendQuery("AT+X\r", "+CMGL", ANSWER_TIMEOUT_MS);
        else
            result = m_comm->SendCommand(
                "AT+X\r", c.send == CASE::COMMAND_FOR_OK ? AT_RESPONSE_OK : m_listCode, ANSWER_TIMEOUT_MS);
        EXPECT_EQ(result, c.result);
        EXPECT_LT(ElapsedSince(start), static_cast<DWORD>(ANSWER_TIMEOUT_MS));
        EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
        EXPECT_FALSE(Logged("Response Timeout"));
    }
}

TEST_P(CTransportIoTest, AnExchangeWhoseOkWokeNobodyOwesNothing)
{
    // The sender waits for the +CSQ line alone, and the card answers OK without one.
    Open(
        [](const std::string& command) -> REPLIES
        {
            if (command == "AT+CSQ\r")
                return {{"\r\n+CSQ: 20,99\r\n\r\nOK\r\n"}};
            return {{"\r\nOK\r\n"}};
        });

    EXPECT_EQ(m_comm->SendCommand("AT+X\r", m_csqCode, -500), AT_SEND_TIMEOUT);
    EXPECT_EQ(m_comm->SendCommand("AT+CSQ\r", m_csqCode, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    ASSERT_EQ(m_device.Csq().size(), 1u);
}

TEST_P(CTransportIoTest, ACardThatIgnoresOneCommandLosesThatCommandAlone)
{
    // The card drops AT+A without a word, then answers everything, each answer with its own line.
    Open(
        [](const std::string& command) -> REPLIES
        {
            if (command == "AT+A\r")
                return {};
            return {{"\r\n+XB: " + command.substr(3, 1) + "\r\n\r\nOK\r\n"}};
        });
    std::vector<std::string> lines;
    const AT_PARSER record = [](const char* text, AT_RESPONSE_ENUM response, void* context)
    {
        if (response == AT_RESPONSE_LINE)
            return AT_PARSER_PENDING;
        static_cast<std::vector<std::string>*>(context)->push_back(text);
        return AT_PARSER_DONE;
    };

    EXPECT_EQ(m_comm->SendWithParser("AT+A\r", -500, record, &lines, AT_RESPONSE_OK), AT_SEND_TIMEOUT);
    const DWORD start = GetTickCount();
    EXPECT_EQ(m_comm->SendWithParser("AT+B\r", ANSWER_TIMEOUT_MS, record, &lines, AT_RESPONSE_OK),
              AT_SEND_OK);
    EXPECT_LT(ElapsedSince(start), static_cast<DWORD>(ANSWER_TIMEOUT_MS));
    EXPECT_EQ(m_comm->SendWithParser("AT+C\r", ANSWER_TIMEOUT_MS, record, &lines, AT_RESPONSE_OK),
              AT_SEND_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"+XB: B\rOK\r", "+XB: C\rOK\r"}));
}

TEST_P(CTransportIoTest, AnOwedAnswerIsToldApartFromTheNextCommandsOwn)
{
    // AT+A is abandoned; whatever of its answer the card still sends comes when AT+B arrives, each
    // card its own way. AT+B gets its own answer in time, and AT+C after it is untouched.
    struct CASE
    {
        const char* name;
        REPLIES answerToB; // the end of AT+A's answer, if any, then AT+B's own
        long timeoutB;
    };
    const std::string answerB = "\r\n+XB: B\r\n\r\nOK\r\n";
    constexpr DWORD SLOW_MS = 1500; // longer than the card's quiet that held lines wait for
    const CASE cases[] = {
        {"dropped, the next answered within a short wait", {{answerB}}, -1000},
        {"dropped, the next echoed", {{"AT+B\r" + answerB}}, -1000},
        {"late, the next answered slowly",
         {{"\r\n+XA: A\r\n\r\nOK\r\n"}, {answerB, SLOW_MS}},
         ANSWER_TIMEOUT_MS},
        {"late error, the next answered slowly",
         {{"\r\n+CME ERROR: 10\r\n"}, {answerB, SLOW_MS}},
         ANSWER_TIMEOUT_MS},
        {"late, then the echo, the next answered slowly",
         {{"\r\n+XA: A\r\n\r\nOK\r\nAT+B\r"}, {answerB, SLOW_MS}},
         ANSWER_TIMEOUT_MS},
        {"late, the echo and the next answer in one read",
         {{"\r\n+XA: A\r\n\r\nOK\r\nAT+B\r" + answerB}},
         ANSWER_TIMEOUT_MS},
    };
    const AT_PARSER record = [](const char* text, AT_RESPONSE_ENUM response, void* context)
    {
        if (response == AT_RESPONSE_LINE)
            return AT_PARSER_PENDING;
        static_cast<std::vector<std::string>*>(context)->push_back(text);
        return AT_PARSER_DONE;
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_comm = nullptr;
        m_card = nullptr;
        const REPLIES answerToB = c.answerToB;
        Open(
            [answerToB](const std::string& command) -> REPLIES
            {
                if (command == "AT+B\r")
                    return answerToB;
                if (command == "AT+C\r")
                    return {{"\r\n+XC: C\r\n\r\nOK\r\n"}};
                return {};
            });
        std::vector<std::string> lines;

        EXPECT_EQ(m_comm->SendWithParser("AT+A\r", -500, record, &lines, AT_RESPONSE_OK), AT_SEND_TIMEOUT);
        EXPECT_EQ(m_comm->SendWithParser("AT+B\r", c.timeoutB, record, &lines, AT_RESPONSE_OK), AT_SEND_OK);
        EXPECT_EQ(m_comm->SendWithParser("AT+C\r", ANSWER_TIMEOUT_MS, record, &lines, AT_RESPONSE_OK),
                  AT_SEND_OK);
        EXPECT_EQ(lines, (std::vector<std::string>{"+XB: B\rOK\r", "+XC: C\rOK\r"}));
    }
}

TEST_P(CTransportIoTest, ALineHeldWhenItsSenderGivesUpIsParsedOnTheReceiverAndNeverByTheNextExchange)
{
    // AT+A is dropped; AT+B is answered with a line and no final result, and its sender gives up
    // before the card has been quiet long enough to tell whose the line is.
    struct CALLS
    {
        CAtModemComm* comm = nullptr;
        std::atomic<int> calls{0};
        std::atomic<int> offReceiver{0};
        CEvent parsed{FALSE, FALSE};
    } listing;
    const AT_PARSER parseListing = [](const char*, AT_RESPONSE_ENUM, void* context)
    {
        CALLS& seen = *static_cast<CALLS*>(context);
        // Only on the receiver has a parser the response as wide text, as a UCS2 listing needs it.
        if (seen.comm->GetResponseW() == nullptr)
            ++seen.offReceiver;
        ++seen.calls;
        seen.parsed.SetEvent();
        return AT_PARSER_DONE;
    };
    MakeTransport();
    listing.comm = m_comm.get();
    m_comm->RegisterParser("+CPBR", parseListing, &listing, nullptr);
    Open(
        [](const std::string& command) -> REPLIES
        {
            if (command == "AT+B\r")
                return {{"\r\n+CPBR: 1,\"0042\",129,\"0041\"\r\n"}};
            if (command == "AT+C\r")
                return {{"\r\nOK\r\n"}};
            return {};
        });
    std::vector<std::string> seenByC;
    const AT_PARSER recordAll = [](const char* text, AT_RESPONSE_ENUM, void* context)
    {
        static_cast<std::vector<std::string>*>(context)->push_back(text);
        return AT_PARSER_PENDING;
    };

    EXPECT_EQ(m_comm->SendCommand("AT+A\r", AT_RESPONSE_OK, -500), AT_SEND_TIMEOUT);
    EXPECT_EQ(m_comm->SendCommand("AT+B\r", AT_RESPONSE_OK, -600), AT_SEND_TIMEOUT);
    ASSERT_EQ(WaitForSingleObject(listing.parsed, ANSWER_TIMEOUT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(listing.calls, 1);
    EXPECT_EQ(listing.offReceiver, 0);
    EXPECT_EQ(m_comm->SendWithParser("AT+C\r", -1500, recordAll, &seenByC, AT_RESPONSE_OK), AT_SEND_OK);
    for (const std::string& text : seenByC)
        EXPECT_EQ(text.find("+CPBR"), std::string::npos) << text;
}

TEST_P(CTransportIoTest, ALineWithoutAFinalResultIsHandedOnOnceTheCardIsQuietWhileAnAnswerIsOwed)
{
    // The card drops AT+A, then answers AT+B with an unsolicited line, alone or behind a lone OK that
    // may be AT+A's late one or AT+B's own. Nothing tells whose the line is, so once the card is quiet
    // it is handed on as an unsolicited line would be, while the sender still waits, rather than held
    // (and the receiver kept busy) until a final result comes or the sender's time nearly runs out.
    struct CASE
    {
        const char* name;
        REPLIES answerToB;
        DWORD result; // of AT+B
    };
    const CASE cases[] = {
        {"the line alone", {{"\r\n+CSQ: 20,99\r\n"}}, AT_SEND_TIMEOUT},
        // No second final result comes: the OK is AT+B's, once its time nearly runs out.
        {"the line behind a lone OK", {{"\r\nOK\r\n"}, {"\r\n+CSQ: 20,99\r\n", 200}}, AT_SEND_OK},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_comm = nullptr;
        m_card = nullptr;
        m_device.m_Parsed.ResetEvent();
        const std::vector<PARSED> csqBefore = m_device.Csq();
        const REPLIES answerToB = c.answerToB;
        Open(
            [answerToB](const std::string& command) -> REPLIES
            {
                if (command == "AT+B\r")
                    return answerToB;
                return {};
            });
        // AT+A's answer stays owed for its time-out and a second more after it: long enough to tell.
        EXPECT_EQ(m_comm->SendCommand("AT+A\r", AT_RESPONSE_OK, -3000), AT_SEND_TIMEOUT);
        std::thread sender([&]
                           { EXPECT_EQ(m_comm->SendCommand("AT+B\r", AT_RESPONSE_OK, -6000), c.result); });
        const DWORD start = GetTickCount();
        while (m_device.Csq().size() == csqBefore.size() && ElapsedSince(start) < 2500)
            m_device.m_Parsed.Lock(100);
        EXPECT_EQ(m_device.Csq().size(), csqBefore.size() + 1) << "handed on while the sender waits";
        sender.join();
    }
}

TEST_P(CTransportIoTest, APromptWhileAnAnswerIsOwedReachesItsSender)
{
    // AT+A is dropped. The card then prompts for AT+CMGW's message body, with echo off, alone or after
    // AT+A's late OK: a card prompts only once it has taken the command in progress, and then waits
    // for the body, so nothing more comes that could tell.
    struct CASE
    {
        const char* name;
        REPLIES answerToWrite;
    };
    const CASE cases[] = {
        {"the prompt alone", {{"\r\n> "}}},
        {"a late OK and the prompt", {{"\r\nOK\r\n\r\n> "}}},
        {"a late OK, the prompt in the next read", {{"\r\nOK\r\n"}, {"\r\n> ", 200}}},
    };
    const AT_PARSER prompt = [](const char*, AT_RESPONSE_ENUM, void* context)
    {
        ++*static_cast<std::atomic<int>*>(context);
        return AT_PARSER_DONE;
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_comm = nullptr;
        m_card = nullptr;
        std::atomic<int> prompts{0};
        AT_RESPONSE_ENUM promptCode = AT_RESPONSE_LINE;
        MakeTransport();
        m_comm->RegisterParser(">", prompt, &prompts, &promptCode);
        const REPLIES answerToWrite = c.answerToWrite;
        Open(
            [answerToWrite](const std::string& command) -> REPLIES
            {
                if (command == "AT+CMGW=\"5551234\"\r")
                    return answerToWrite;
                if (command == "hello\x1a\r")
                    return {{"\r\n+CMGW: 3\r\n\r\nOK\r\n"}};
                return {};
            });

        EXPECT_EQ(m_comm->SendCommand("AT+A\r", AT_RESPONSE_OK, -500), AT_SEND_TIMEOUT);
        // As a driver waits for a prompt: for its parser, or a final result that refuses the command.
        const DWORD start = GetTickCount();
        EXPECT_EQ(m_comm->SendCommand("AT+CMGW=\"5551234\"\r",
                                      static_cast<AT_RESPONSE_ENUM>(promptCode | AT_RESPONSE_OK), -3000),
                  AT_SEND_OK);
        EXPECT_LT(ElapsedSince(start), CAtModemComm::ANSWER_SETTLE_MS) << "the prompt was held";
        EXPECT_EQ(prompts, 1) << "the sender went on before the prompt";
        EXPECT_EQ(m_comm->SendCommand("hello\x1a\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    }
}

TEST_P(CTransportIoTest, AFinalResultAfterTheSenderWasWokenEarlyReachesNoClearedParser)
{
    // The one-shot parser is pending when the +CSQ line wakes the sender; the OK comes after the
    // exchange is over, when the one-shot parser has been cleared.
    Open(
        [](const std::string& command) -> REPLIES
        {
            if (command == "AT+X\r")
                return {{"\r\n+XA: 1\r\n+CSQ: 20,99\r\n"}, {"\r\nOK\r\n\r\n+CREG: 1\r\n", 300}};
            return {{"\r\nOK\r\n"}};
        });
    struct CALLS
    {
        std::atomic<bool> exchangeOver{false};
        std::atomic<int> late{0};
    } calls;
    const AT_PARSER pending = [](const char*, AT_RESPONSE_ENUM, void* context)
    {
        CALLS& seen = *static_cast<CALLS*>(context);
        if (seen.exchangeOver)
            ++seen.late;
        return AT_PARSER_PENDING;
    };

    EXPECT_EQ(m_comm->SendWithParser("AT+X\r", ANSWER_TIMEOUT_MS, pending, &calls, m_csqCode), AT_SEND_OK);
    calls.exchangeOver = true;
    // The unsolicited line behind the late OK tells that the receiver has handled the OK.
    while (m_device.Creg().empty())
        ASSERT_EQ(WaitForSingleObject(m_device.m_Parsed, ANSWER_TIMEOUT_MS), WAIT_OBJECT_0);
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    EXPECT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    EXPECT_EQ(calls.late, 0);
}

TEST_P(CTransportIoTest, OneExchangeTakesAboutOneReadInterval)
{
    Open(AnswerAlways({{"\r\nOK\r\n"}}));
    constexpr int EXCHANGES = 20;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < EXCHANGES; ++i)
        ASSERT_EQ(m_comm->SendCommand("AT\r", AT_RESPONSE_OK, ANSWER_TIMEOUT_MS), AT_SEND_OK);
    QueryPerformanceCounter(&end);
    const double roundTripMs =
        1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart) / EXCHANGES;
    RecordProperty("at_round_trip_ms", std::to_string(roundTripMs));
    // Every answer ends with a read that finds the line quiet: that is no error.
    EXPECT_FALSE(Logged("detected ReadFile error"));
    printf("one AT exchange (%s): %.1f ms\n", GetParam() ? "polled" : "overlapped", roundTripMs);
}

INSTANTIATE_TEST_SUITE_P(BothIoModes, CTransportIoTest, ::testing::Bool(), IoModeName);

} // namespace
} // namespace comm_test
