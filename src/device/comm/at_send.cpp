// The send operations of CAtModemComm: one command written, one response awaited.
#include "device/comm/at_modem_comm.h"

#include "device/comm/ucs2_text.h"

#include <support/sondrel/diagnostic.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// Indexes of the senders' wait list.
enum SENDER_WAIT_ENUM : DWORD
{
    WAIT_STOP = 0,
    WAIT_ERROR = 1,
    WAIT_OK = 2,
    WAIT_RX_THREAD = 3,
    WAIT_ABORT = 4,
    WAIT_COUNT = 5,
};

// Only a command line earns a final result; a bare carriage return, an escape or "+++" does not, so
// giving up on one of them leaves nothing owed.
bool IsAtCommand(const char* cmd)
{
    return cmd && (cmd[0] == 'A' || cmd[0] == 'a') && (cmd[1] == 'T' || cmd[1] == 't');
}

} // namespace

CString CAtModemComm::EncodeForCard(const char* cmd) const
{
    if (!m_bUcs2Mode)
        return CString(cmd);
    return CString(CUcs2Encoder(cmd).GetBuffer());
}

DWORD CAtModemComm::ActualSend(const char* cmd, AT_RESPONSE_ENUM expected, long timeout, bool bNoAbort)
{
    return Exchange(cmd, expected, timeout, bNoAbort, nullptr);
}

DWORD CAtModemComm::Exchange(const char* cmd, AT_RESPONSE_ENUM expected, long timeout, bool bNoAbort,
                             const AT_PARSER_STRUCT* pAdHoc)
{
    const DWORD waitMs = static_cast<DWORD>(ChooseTimeout(cmd, timeout));
    DWORD awaited;
    {
        // The one-shot parser is set with the rest of the exchange, so that no line of the previous one
        // can reach it.
        CSingleLock hold(&m_csData, TRUE);
        m_ExpectedResponse = expected;
        if (pAdHoc)
        {
            m_AdHocParser = *pAdHoc;
            m_ExpectedResponse |= AT_RESPONSE_ADHOC;
        }
        m_strResponse.Empty();
        m_OkEvent.ResetEvent();
        m_ErrorEvent.ResetEvent();
        m_pPendingParser = nullptr;
        m_bFinalSeen = false;
        m_dwReleaseAt = ::GetTickCount() + waitMs - std::min(RELEASE_MARGIN_MS, waitMs / 2);
        if (m_bStripEcho)
            m_Echo.Expect(cmd);
        awaited = m_ExpectedResponse;
    }

    DWORD result = AT_SEND_OK;
    bool bWaited = false;
    if (!m_pDeviceComm || !m_pDeviceComm->Write(reinterpret_cast<const BYTE*>(cmd),
                                                static_cast<DWORD>(strlen(cmd)), waitMs, bNoAbort))
    {
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: ActualSend Failed: [%s]",
                          LogText(cmd).GetString());
        result = AT_SEND_TIMEOUT;
    }
    else if (awaited != AT_RESPONSE_LINE && waitMs > 0)
    {
        if (!m_bCanWait)
            result = AT_SEND_ERROR;
        else
        {
            bWaited = true;
            const DWORD count = bNoAbort ? WAIT_ABORT : WAIT_COUNT;
            switch (::WaitForMultipleObjects(count, m_WaitList, FALSE, waitMs))
            {
            case WAIT_OBJECT_0 + WAIT_STOP:
            case WAIT_OBJECT_0 + WAIT_RX_THREAD:
                result = AT_SEND_STOPPED;
                break;
            case WAIT_OBJECT_0 + WAIT_ERROR:
                CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: Response Error: [%s]",
                                  LogText(cmd).GetString());
                result = AT_SEND_ERROR;
                break;
            case WAIT_OBJECT_0 + WAIT_OK:
                result = AT_SEND_OK;
                break;
            case WAIT_TIMEOUT:
                CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: Response Timeout % 6d: [%s] ",
                                  static_cast<int>(waitMs), LogText(cmd).GetString());
                result = AT_SEND_TIMEOUT;
                break;
            default: // the abort event, or a failed wait
                result = AT_SEND_ERROR;
                break;
            }
        }
    }

    CSingleLock hold(&m_csData, TRUE);
    const bool bGivenUp = bWaited && m_ExpectedResponse != AT_RESPONSE_LINE && result != AT_SEND_STOPPED;
    m_ExpectedResponse = AT_RESPONSE_LINE;
    // A pending parser belongs to this exchange: a final result that comes later must not reach it,
    // least of all the one-shot parser, whose function is cleared here.
    if (bGivenUp || m_pPendingParser == &m_AdHocParser)
        m_pPendingParser = nullptr;
    m_AdHocParser.function = nullptr;
    m_AdHocParser.context = nullptr;
    if (!m_strHeld.empty())
    {
        // Nobody waits any more for what is held: its final results pay what was owed before, and RxAT
        // dispatches it as the late answer it is, so that no parser runs here and the next exchange
        // never sees it.
        const DWORD finals = CountFinalResults(m_strHeld);
        const DWORD owed = AnswersOwed();
        if (finals > owed)
            m_bFinalSeen = true;
        m_nAnswersOwed = owed - std::min(finals, owed);
        m_strLeftBehind += TakeHeld();
        m_DataReadyEvent.SetEvent();
    }
    if (bGivenUp && IsAtCommand(cmd) && !m_bFinalSeen)
    {
        // Given up before the card's final result: what it still sends belongs to this exchange.
        ++m_nAnswersOwed;
        m_dwOwedUntil = ::GetTickCount() + waitMs + LATE_ANSWER_SLACK_MS;
    }
    return result;
}

DWORD CAtModemComm::SendCommand(const char* cmd, AT_RESPONSE_ENUM expected, long timeout, bool bNoAbort)
{
    return ActualSend(EncodeForCard(cmd), expected, timeout, bNoAbort);
}

DWORD CAtModemComm::SendCommandW(const wchar_t* cmd, AT_RESPONSE_ENUM expected, long timeout, bool bNoAbort)
{
    if (!m_bUcs2Mode)
        return ActualSend(CString(cmd), expected, timeout, bNoAbort);
    return ActualSend(CUcs2Encoder(cmd).GetBuffer(), expected, timeout, bNoAbort);
}

DWORD CAtModemComm::SendQuery(const char* cmd, const char* responsePrefix, long timeout, bool bNoAbort)
{
    AT_RESPONSE_ENUM expected = AT_RESPONSE_LINE;
    if (responsePrefix && timeout != 0 && timeout != NO_WAIT)
    {
        CString key(responsePrefix);
        key.MakeUpper();
        CSingleLock hold(&m_csData, TRUE);
        // A final result ends a query too: a card answers OK alone where it has nothing to list.
        if (const AT_PARSER_STRUCT* row = m_ParserMap.Lookup(key))
            expected = static_cast<AT_RESPONSE_ENUM>(row->code | AT_RESPONSE_OK);
        else
        {
            CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: Send error, no parser for [%s] %s",
                              LogText(cmd).GetString(), responsePrefix);
            timeout = NO_WAIT;
        }
    }
    return SendCommand(cmd, expected, timeout, bNoAbort);
}

DWORD CAtModemComm::SendWithParser(const char* cmd, long timeout, AT_PARSER fn, void* context,
                                   AT_RESPONSE_ENUM expected, bool bNoAbort)
{
    const AT_PARSER_STRUCT adHoc = {AT_RESPONSE_ADHOC, context, fn};
    return Exchange(EncodeForCard(cmd), expected, timeout, bNoAbort, &adHoc);
}
