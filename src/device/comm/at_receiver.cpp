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

namespace
{
// A line's prefix ends at a colon or a line end; the rest of a line runs to its line end.
constexpr const char* PREFIX_ENDS = ":\r\n";
constexpr const char* LINE_ENDS = "\r\n";
constexpr char BLANK = ' ';
constexpr const char* FINAL_OK = "OK";
constexpr const char* FINAL_ERROR = "ERROR"; // "ERROR" and every result that begins with it
constexpr int FINAL_ERROR_LENGTH = 5;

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

// Where the n-th final result of text ends (just after its line), or npos when text holds fewer.
size_t EndOfFinalResult(const std::string& text, int n)
{
    size_t end = std::string::npos;
    ForEachLine(text,
                [&](const RECEIVED_LINE& line)
                {
                    if (!IsFinalResultPrefix(
                            CString(text.data() + line.start, static_cast<int>(line.prefixEnd - line.start))))
                        return true;
                    end = line.next;
                    return --n > 0;
                });
    return n > 0 ? std::string::npos : end;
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
        if (woken == WAIT_TIMEOUT)
        {
            CSingleLock hold(&m_csData, TRUE);
            SettleHeld(true);
            continue;
        }
        if (woken != WAIT_OBJECT_0 + 1)
            break;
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
    std::string text(data, length);
    if (m_bStripEcho && m_Echo.IsPending())
    {
        const size_t before = text.size();
        text = m_Echo.Strip(text);
        // The card echoes the next command only once it has finished with the abandoned one: what
        // was held before the echo was the late answer, and what follows it belongs to the exchange
        // in progress.
        if (text.size() < before)
        {
            FlushHeld();
            m_bAnswerOwed = false;
        }
    }
    std::replace(text.begin(), text.end(), '\0', '\r');
    ReceiveText(std::move(text));
}

void CAtModemComm::ReceiveText(std::string text)
{
    if (m_strHeld.empty() && (m_ExpectedResponse == AT_RESPONSE_LINE || !IsAnswerOwed()))
    {
        DispatchLines(text);
        return;
    }
    m_strHeld += text;
    m_dwSettleAt = ::GetTickCount() + ANSWER_SETTLE_MS; // quiet counts from the last arrival
    SettleHeld(false);
}

void CAtModemComm::SettleHeld(bool bQuiet)
{
    if (m_strHeld.empty())
        return;
    if (IsAnswerOwed())
    {
        const size_t lateEnd = EndOfFinalResult(m_strHeld, 1);
        if (lateEnd == std::string::npos)
        {
            // Nothing can be told before a final result. Once the card is quiet, what came (an
            // unsolicited line, a prompt) goes on as the abandoned exchange's, as it did before
            // anything was held, and RxAT sleeps again instead of turning round for it.
            if (!bQuiet && static_cast<LONG>(::GetTickCount() - m_dwSettleAt) < 0)
                return;
            FlushHeld();
            return;
        }
        if (EndOfFinalResult(m_strHeld, 2) != std::string::npos)
        {
            // A second answer came behind the first: the first was the abandoned exchange's.
            const std::string late = m_strHeld.substr(0, lateEnd);
            m_strHeld.erase(0, lateEnd);
            DispatchLines(late);
            m_bAnswerOwed = false;
        }
        else if (!bQuiet && static_cast<LONG>(::GetTickCount() - m_dwSettleAt) < 0)
            return;
        else
            m_bAnswerOwed = false; // the card had dropped the abandoned command: this answer is ours
    }
    const std::string held = std::move(m_strHeld);
    m_strHeld.clear();
    DispatchLines(held);
}

void CAtModemComm::FlushHeld()
{
    const std::string held = std::move(m_strHeld);
    m_strHeld.clear();
    DispatchLines(held);
}

DWORD CAtModemComm::HeldSettleWait()
{
    CSingleLock hold(&m_csData, TRUE);
    if (m_strHeld.empty())
        return INFINITE;
    const LONG left = static_cast<LONG>(m_dwSettleAt - ::GetTickCount());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

void CAtModemComm::DispatchLines(const std::string& text)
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
                        lineStart);
                    if (!m_StopEvent.IsSet())
                        return true;
                    CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: Message processing aborted");
                    return false;
                });
}

void CAtModemComm::ProcessLine(const CString& linePrefix, int lineStart)
{
    CString prefix(linePrefix);
    prefix.MakeUpper();
    // A line of an abandoned exchange reaches only the registered parsers, as an unsolicited one would.
    const bool bOwed = IsAnswerOwed();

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
            if (outcome == AT_PARSER_PENDING && !bOwed)
                m_pPendingParser = row;
            else if (outcome == AT_PARSER_DONE)
                code = row->code;
            else if (outcome == AT_PARSER_ERROR)
                code = AT_RESPONSE_ERROR;
        }
    }
    else if (m_AdHocParser.function && !bOwed)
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
    if (m_pPendingParser)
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
    else if (IsFinal(code) && (outcome == AT_PARSER_PENDING || bOwed))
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
        if (!bOwed) // the parsers belong to the exchange in progress, not to the abandoned one
        {
            ClearPendingParser();
            m_AdHocParser.function = nullptr;
            m_AdHocParser.context = nullptr;
        }
        break;
    }

    if (bOwed)
    {
        if (IsFinal(code))
            m_bAnswerOwed = false; // the abandoned exchange has had its answer
        return;
    }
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

bool CAtModemComm::IsAnswerOwed()
{
    if (m_bAnswerOwed && static_cast<LONG>(::GetTickCount() - m_dwOwedUntil) >= 0)
        m_bAnswerOwed = false; // so late that it is no longer expected
    return m_bAnswerOwed;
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
