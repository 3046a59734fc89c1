// The receiver thread RxAT of CAtModemComm: reads the complete lines the port has queued, removes the
// echo of the last command, splits the text into lines, hands each to its parser and wakes the sender.
#include "device/comm/at_modem_comm.h"

#include "device/comm/ucs2_text.h"

#include <support/sondrel/diagnostic.h>

#include <algorithm>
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

bool IsFinal(DWORD code)
{
    return (code & (AT_RESPONSE_OK | AT_RESPONSE_ERROR)) != 0;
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
    while (::WaitForMultipleObjects(std::size(waits), waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
    {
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
        // follows the echo belongs to the exchange in progress.
        if (text.size() < before)
            m_bAnswerOwed = false;
    }
    std::replace(text.begin(), text.end(), '\0', '\r');

    size_t position = 0;
    while (position < text.size())
    {
        position = text.find_first_not_of(BLANK, position);
        if (position == std::string::npos)
            break;
        size_t prefixEnd = text.find_first_of(PREFIX_ENDS, position);
        if (prefixEnd == position)
        {
            ++position; // an empty token
            continue;
        }
        if (prefixEnd == std::string::npos)
            prefixEnd = text.size();

        // The response gains the whole line: its prefix, the colon and the rest up to the line end,
        // with that line end.
        const int lineStart = m_strResponse.GetLength();
        size_t lineEnd = prefixEnd;
        if (prefixEnd < text.size() && text[prefixEnd] == ':')
            lineEnd = std::min(text.find_first_of(LINE_ENDS, prefixEnd), text.size());
        const size_t next = std::min(lineEnd + 1, text.size());
        m_strResponse.Append(text.data() + position, static_cast<int>(next - position));

        ProcessLine(CString(text.data() + position, static_cast<int>(prefixEnd - position)), lineStart);
        if (m_StopEvent.IsSet())
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: Message processing aborted");
            break;
        }
        position = next;
    }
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

    if (m_pPendingParser)
    {
        if (IsFinal(code))
        {
            const AT_PARSER_STRUCT pending = *m_pPendingParser;
            outcome = CallParser(pending, static_cast<AT_RESPONSE_ENUM>(code), 0);
            if (outcome == AT_PARSER_DONE)
                code = pending.code;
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
        {
            m_bAnswerOwed = false; // the abandoned exchange has had its answer
            m_bDebtSettled = true;
        }
        return;
    }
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
