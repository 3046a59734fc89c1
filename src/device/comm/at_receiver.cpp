// The receiver thread RxAT of CAtModemComm: reads the complete lines the port has queued, removes the
// echo of the last command, splits the text into lines, hands each to its parser and wakes the sender.
#include "device/comm/at_modem_comm.h"

#include "device/comm/ucs2_text.h"

#include <support/sondrel/diagnostic.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace
{
// A line's prefix ends at a colon or a line end; the rest of a line runs to its line end.
constexpr const char* PREFIX_ENDS = ":\r\n";
constexpr const char* LINE_ENDS = "\r\n";
constexpr char BLANK = ' ';
constexpr const char* FINAL_OK = "OK";
constexpr const char* FINAL_ERROR = "ERROR"; // "ERROR" and every result that begins with it
constexpr int FINAL_ERROR_LENGTH = 5;
constexpr std::string_view PROMPT = ">";

// The error results of 3GPP TS 27.007 and 27.005 that end a command as ERROR does; their parsers say
// so when they run, but held text must be told apart before any parser sees it.
constexpr const char* FINAL_ERROR_RESULTS[] = {"+CME ERROR", "+CMS ERROR"};

bool IsFinal(DWORD code)
{
    return (code & (AT_RESPONSE_OK | AT_RESPONSE_ERROR)) != 0;
}

bool IsFinalResultPrefix(CString prefix)
{
    prefix.MakeUpper();
    if (prefix == FINAL_OK || prefix.Left(FINAL_ERROR_LENGTH) == FINAL_ERROR)
        return true;
    return std::any_of(std::begin(FINAL_ERROR_RESULTS), std::end(FINAL_ERROR_RESULTS),
                       [&](const char* result) { return prefix == result; });
}

// One line of received text: its prefix runs from start to prefixEnd (at a colon or a line end), the
// whole line with its line end from start to next.
struct RECEIVED_LINE
{
    size_t start;
    size_t prefixEnd;
    size_t next;
};

// Calls f for each line of text, blanks before a line and empty tokens skipped, until f returns false.
template <class F> void ForEachLine(const std::string& text, F f)
{
    size_t position = 0;
    while (position < text.size())
    {
        position = text.find_first_not_of(BLANK, position);
        if (position == std::string::npos)
            return;
        size_t prefixEnd = text.find_first_of(PREFIX_ENDS, position);
        if (prefixEnd == position)
        {
            ++position; // an empty token
            continue;
        }
        if (prefixEnd == std::string::npos)
            prefixEnd = text.size();
        size_t lineEnd = prefixEnd;
        if (prefixEnd < text.size() && text[prefixEnd] == ':')
            lineEnd = std::min(text.find_first_of(LINE_ENDS, prefixEnd), text.size());
        const RECEIVED_LINE line = {position, prefixEnd, std::min(lineEnd + 1, text.size())};
        if (!f(line))
            return;
        position = line.next;
    }
}

bool IsFinalResultLine(const std::string& text, const RECEIVED_LINE& line)
{
    return IsFinalResultPrefix(
        CString(text.data() + line.start, static_cast<int>(line.prefixEnd - line.start)));
}

// Where the n-th final result of text ends (just after its line), or npos when text holds fewer; 0 for
// none.
size_t EndOfFinalResult(const std::string& text, DWORD n)
{
    if (n == 0)
        return 0;
    size_t end = std::string::npos;
    ForEachLine(text,
                [&](const RECEIVED_LINE& line)
                {
                    if (!IsFinalResultLine(text, line))
                        return true;
                    end = line.next;
                    return --n > 0;
                });
    return n > 0 ? std::string::npos : end;
}

// Where the card's prompt for a message body (3GPP TS 27.005: "> ") begins, when it is the last line of
// text; npos otherwise. A card prompts only once it has taken the command in progress, and then waits
// for the body: nothing comes after a prompt.
size_t StartOfLastPrompt(const std::string& text)
{
    size_t start = std::string::npos;
    ForEachLine(text,
                [&](const RECEIVED_LINE& line)
                {
                    std::string_view prefix(text.data() + line.start, line.prefixEnd - line.start);
                    while (!prefix.empty() && prefix.back() == BLANK)
                        prefix.remove_suffix(1);
                    start = prefix == PROMPT ? line.start : std::string::npos;
                    return true;
                });
    return start;
}

bool HasLines(const std::string& text, size_t from)
{
    return text.find_first_not_of(" \r\n", from) != std::string::npos;
}

bool HasPassed(DWORD tick)
{
    return static_cast<LONG>(::GetTickCount() - tick) >= 0;
}

} // namespace

UINT __cdecl CAtModemComm::RxThreadProc(LPVOID pThis)
{
    static_cast<CAtModemComm*>(pThis)->RxThread();
    return 0;
}

void CAtModemComm::RxThread()
{
    if (!m_DataReadyEvent.IsValid() || !m_StopEvent.IsValid())
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: RxAT thread terminating, event failed");
    CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: RxAT thread running");

    std::unique_ptr<BYTE[]> buffer;
    DWORD bufferSize = 0;
    const HANDLE waits[] = {m_StopEvent, m_DataReadyEvent};
    for (;;)
    {
        const DWORD woken = ::WaitForMultipleObjects(std::size(waits), waits, FALSE, HeldSettleWait());
        if (woken != WAIT_TIMEOUT && woken != WAIT_OBJECT_0 + 1)
            break;
        {
            // What an ended exchange left behind goes first, in the order it came.
            CSingleLock hold(&m_csData, TRUE);
            DispatchLate(std::exchange(m_strLeftBehind, std::string()));
            SettleHeld();
        }
        if (woken == WAIT_TIMEOUT)
            continue;
        CDeviceComm* port = m_pDeviceComm.get();
        if (port == nullptr)
            continue;
        DWORD needed = 0;
        port->GetBufferCounts(nullptr, &needed, nullptr, nullptr);
        for (;;)
        {
            // Room for the ring's whole contents and the NUL; the ring may have grown since.
            if (needed + 1 > bufferSize)
            {
                bufferSize = needed + 1;
                buffer.reset(new (std::nothrow) BYTE[bufferSize]);
                if (!buffer)
                {
                    CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: Failed to create RX buffer");
                    return;
                }
            }
            DWORD length = bufferSize;
            if (port->ReadLine(buffer.get(), &length))
            {
                ProcessReceived(reinterpret_cast<const char*>(buffer.get()), length);
                break;
            }
            if (length < bufferSize)
                break; // no complete line queued
            needed = length;
        }
    }
}

void CAtModemComm::ProcessReceived(const char* data, DWORD length)
{
    CSingleLock hold(&m_csData, TRUE);
    DispatchLate(std::exchange(m_strLeftBehind, std::string()));
    std::string text(data, length);
    if (m_bStripEcho && m_Echo.IsPending())
        text = SplitAtEcho(std::move(text));
    std::replace(text.begin(), text.end(), '\0', '\r');
    ReceiveText(std::move(text));
}

std::string CAtModemComm::SplitAtEcho(std::string text)
{
    const size_t echoAt = m_Echo.Find(text);
    if (echoAt == std::string::npos)
    {
        // While an answer is owed, what came may be that answer, and the echo may still follow it.
        if (AnswersOwed() == 0 && m_strHeld.empty())
            return m_Echo.Strip(text);
        return text;
    }
    // The card echoes a command once it has finished with those before it: what came before the echo
    // is their answer, and what follows it belongs to the exchange in progress.
    std::string earlier = TakeHeld() + text.substr(0, echoAt);
    std::replace(earlier.begin(), earlier.end(), '\0', '\r');
    m_nAnswersOwed = 0;
    DispatchLate(earlier);
    return m_Echo.Strip(std::string_view(text).substr(echoAt));
}

void CAtModemComm::ReceiveText(std::string text)
{
    if (m_strHeld.empty() && AnswersOwed() == 0)
    {
        DispatchLines(text, false);
        return;
    }
    m_strHeld += text;
    m_dwQuietAt = ::GetTickCount() + ANSWER_SETTLE_MS; // quiet counts from the last arrival
    SettleHeld();
}

void CAtModemComm::SettleHeld()
{
    if (m_strHeld.empty())
        return;
    const DWORD owed = AnswersOwed();
    if (owed > 0 && m_ExpectedResponse != AT_RESPONSE_LINE)
    {
        const size_t promptAt = StartOfLastPrompt(m_strHeld);
        if (promptAt != std::string::npos)
        {
            // The card has taken the command in progress and waits for its body: what came before
            // the prompt answers the older commands, and nothing is owed any more.
            const std::string held = TakeHeld();
            m_nAnswersOwed = 0;
            DispatchLate(held.substr(0, promptAt));
            DispatchLines(held.substr(promptAt), false);
            return;
        }
        const DWORD finals = CountFinalResults(m_strHeld);
        if (finals == 0)
        {
            // Nothing can be told before a final result. Once the card is quiet, what came (an
            // unsolicited line, a prompt) goes on as the abandoned exchange's, and RxAT sleeps again
            // instead of turning round for it.
            if (!HasPassed(m_dwQuietAt))
            {
                m_dwSettleAt = m_dwQuietAt;
                return;
            }
            DispatchLate(TakeHeld());
            return;
        }
        if (finals <= owed)
        {
            // Lines after the last final result are told as lines without one are: an unsolicited
            // line (RING, +CMTI) goes on once the card is quiet, not when the sender's time runs out.
            const size_t lastFinalEnd = EndOfFinalResult(m_strHeld, finals);
            const bool bTail = HasLines(m_strHeld, lastFinalEnd);
            if (bTail && HasPassed(m_dwQuietAt) && !HasPassed(m_dwReleaseAt))
            {
                DispatchLate(m_strHeld.substr(lastFinalEnd));
                m_strHeld.resize(lastFinalEnd);
            }
            // Each may be a late one or the waiting sender's: wait for more, but not beyond the
            // sender's time.
            if (!HasPassed(m_dwReleaseAt))
            {
                const bool bQuietFirst =
                    bTail && static_cast<LONG>(m_dwReleaseAt - m_dwQuietAt) > 0 && !HasPassed(m_dwQuietAt);
                m_dwSettleAt = bQuietFirst ? m_dwQuietAt : m_dwReleaseAt;
                return;
            }
            // No more came: the card had dropped what it still owed, and the last final result is the
            // sender's.
            const std::string held = TakeHeld();
            const size_t lateEnd = EndOfFinalResult(held, finals - 1);
            m_nAnswersOwed = 0;
            DispatchLate(held.substr(0, lateEnd));
            DispatchLines(held.substr(lateEnd), false);
            return;
        }
    }
    DispatchOwed(TakeHeld(), owed);
}

void CAtModemComm::DispatchOwed(const std::string& text, DWORD owed)
{
    const size_t lateEnd = EndOfFinalResult(text, owed);
    if (lateEnd == std::string::npos)
    {
        // Not all that is owed has come yet: all of this is late.
        m_nAnswersOwed = owed - CountFinalResults(text);
        DispatchLate(text);
        return;
    }
    m_nAnswersOwed = 0;
    DispatchLate(text.substr(0, lateEnd));
    DispatchLines(text.substr(lateEnd), false);
}

void CAtModemComm::DispatchLate(const std::string& text)
{
    if (text.empty())
        return;
    // The exchange in progress keeps its response: the late lines are parsed on one of their own.
    const CString response = m_strResponse;
    m_strResponse.Empty();
    DispatchLines(text, true);
    m_strResponse = response;
}

std::string CAtModemComm::TakeHeld()
{
    return std::exchange(m_strHeld, std::string());
}

DWORD CAtModemComm::CountFinalResults(const std::string& text)
{
    DWORD finals = 0;
    ForEachLine(text,
                [&](const RECEIVED_LINE& line)
                {
                    finals += IsFinalResultLine(text, line) ? 1 : 0;
                    return true;
                });
    return finals;
}

DWORD CAtModemComm::HeldSettleWait()
{
    CSingleLock hold(&m_csData, TRUE);
    if (!m_strLeftBehind.empty())
        return 0;
    if (m_strHeld.empty())
        return INFINITE;
    const LONG left = static_cast<LONG>(m_dwSettleAt - ::GetTickCount());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

void CAtModemComm::DispatchLines(const std::string& text, bool bLate)
{
    ForEachLine(text,
                [&](const RECEIVED_LINE& line)
                {
                    // The response gains the whole line: its prefix, the colon and the rest up to the
                    // line end, with that line end.
                    const int lineStart = m_strResponse.GetLength();
                    m_strResponse.Append(text.data() + line.start, static_cast<int>(line.next - line.start));
                    ProcessLine(
                        CString(text.data() + line.start, static_cast<int>(line.prefixEnd - line.start)),
                        lineStart, bLate);
                    if (!m_StopEvent.IsSet())
                        return true;
                    CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: Message processing aborted");
                    return false;
                });
}

void CAtModemComm::ProcessLine(const CString& linePrefix, int lineStart, bool bLate)
{
    CString prefix(linePrefix);
    prefix.MakeUpper();
    // A line of an abandoned exchange reaches only the registered parsers, as an unsolicited one would,
    // and leaves the pending parser of the exchange in progress alone.

    DWORD code = AT_RESPONSE_LINE;
    AT_PARSER_RESULT_ENUM outcome = AT_PARSER_PENDING; // keep the line
    if (prefix == FINAL_OK)
        code = AT_RESPONSE_OK;
    else if (prefix.Left(FINAL_ERROR_LENGTH) == FINAL_ERROR)
        code = AT_RESPONSE_ERROR;
    else if (AT_PARSER_STRUCT* row = m_ParserMap.Lookup(prefix))
    {
        if (row->function == nullptr)
            CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: No response parser function for \"%s\"",
                              LogText(m_strResponse).GetString());
        else
        {
            outcome = CallParser(*row, AT_RESPONSE_LINE, lineStart);
            if (outcome == AT_PARSER_PENDING && !bLate)
                m_pPendingParser = row;
            else if (outcome == AT_PARSER_DONE)
                code = row->code;
            else if (outcome == AT_PARSER_ERROR)
                code = AT_RESPONSE_ERROR;
        }
    }
    else if (m_AdHocParser.function && !bLate)
    {
        outcome = CallParser(m_AdHocParser, AT_RESPONSE_LINE, lineStart);
        if (outcome == AT_PARSER_PENDING)
            m_pPendingParser = &m_AdHocParser;
        else if (outcome == AT_PARSER_DONE)
            code = AT_RESPONSE_ADHOC;
        else if (outcome == AT_PARSER_ERROR)
            code = AT_RESPONSE_ERROR;
    }
    else if (m_pPendingParser == nullptr)
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: No response parser for \"%s\"",
                          LogText(m_strResponse).GetString());

    if (m_pPendingParser && m_pPendingParser->function == nullptr)
        m_pPendingParser = nullptr; // a one-shot parser cleared while it was pending
    if (m_pPendingParser && !bLate)
    {
        if (IsFinal(code))
        {
            const AT_PARSER_STRUCT pending = *m_pPendingParser;
            outcome = CallParser(pending, static_cast<AT_RESPONSE_ENUM>(code), 0);
            // The final result stays in the code: a sender waiting for OK is woken by a parser that
            // completed at OK, as is one waiting for that parser.
            if (outcome == AT_PARSER_DONE)
                code = pending.code | code;
            else if (outcome == AT_PARSER_ERROR)
                code = AT_RESPONSE_ERROR;
        }
        else
            outcome = AT_PARSER_PENDING;
    }
    else if (IsFinal(code) && (outcome == AT_PARSER_PENDING || bLate))
        outcome = AT_PARSER_DONE; // a final result nobody parses ends the response

    switch (outcome)
    {
    case AT_PARSER_CONSUMED:
        m_strResponse.Delete(lineStart, m_strResponse.GetLength() - lineStart);
        break;
    case AT_PARSER_PENDING:
        break;
    case AT_PARSER_DONE:
    case AT_PARSER_ERROR:
        m_strResponse.Empty();
        if (!bLate) // the parsers belong to the exchange in progress, not to the abandoned one
        {
            ClearPendingParser();
            m_AdHocParser.function = nullptr;
            m_AdHocParser.context = nullptr;
        }
        break;
    }

    if (bLate)
        return; // the debts were settled when the text was told apart
    if (IsFinal(code))
        m_bFinalSeen = true;
    WakeSender(code);
}

AT_PARSER_RESULT_ENUM CAtModemComm::CallParser(const AT_PARSER_STRUCT& row, AT_RESPONSE_ENUM response,
                                               int from)
{
    const char* text = m_strResponse.GetString() + from;
    if (!m_bUcs2Mode)
        return row.function(text, response, row.context);
    // What a card sends in UCS2 mode has its quoted strings in UCS2 hex.
    CUcs2Decoder decoded(text, true);
    return row.function(decoded.GetText(), response, row.context);
}

void CAtModemComm::WakeSender(DWORD lineCode)
{
    const DWORD expected = m_ExpectedResponse;
    if (expected == AT_RESPONSE_LINE)
        return;
    const DWORD parserCode = AtParserCode(expected);
    const bool bWake = (parserCode != 0 && parserCode == AtParserCode(lineCode)) ||
                       (lineCode & expected & AT_RESPONSE_RESULT_BITS) != 0 ||
                       (lineCode & AT_RESPONSE_ERROR) != 0;
    if (!bWake)
        return;
    m_ExpectedResponse = AT_RESPONSE_LINE;
    if (lineCode & AT_RESPONSE_ERROR)
        m_ErrorEvent.SetEvent();
    else
        m_OkEvent.SetEvent();
}

DWORD CAtModemComm::AnswersOwed()
{
    // So late that they are no longer expected; what is held came before then and is told apart as
    // it would have been.
    if (m_nAnswersOwed > 0 && m_strHeld.empty() && HasPassed(m_dwOwedUntil))
        m_nAnswersOwed = 0;
    return m_nAnswersOwed;
}

void CAtModemComm::ClearPendingParser()
{
    m_pPendingParser = nullptr;
}

const wchar_t* CAtModemComm::GetResponseW()
{
    if (!m_pRxThread || ::GetCurrentThreadId() != m_pRxThread->m_nThreadID)
        return nullptr;
    if (m_bUcs2Mode)
        m_strResponseW = CUcs2Decoder(m_strResponse, true).GetWideText();
    else
        m_strResponseW = m_strResponse;
    return m_strResponseW;
}
