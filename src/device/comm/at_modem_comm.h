// CAtModemComm: the AT transport that every AT-driven device owns. It owns the port object, a receiver
// thread named RxAT, the table of response parsers keyed by upper-case response prefix, and the table of
// per-command time-outs read from "Wan\Timeouts".
//
// A sender writes one command and blocks until the response it expects has been recognised, an ERROR
// arrives, the transport is stopped or aborted, or the time-out runs out. RxAT splits incoming data into
// lines, recognises the final results OK and ERROR, hands every other line to the parser of its prefix
// and wakes the sender. Unsolicited result codes travel the same road: lines whose prefix has a parser,
// arriving when nobody waits.
//
// A final result always ends the exchange it belongs to and wakes its sender: a pending parser that
// completes at OK or ERROR gives its own code together with the final result's bit, and a query ends on
// its parser's code or on a final result, so a card may confirm a command with an information line or
// answer a listing with nothing but OK.
//
// Exchanges are kept apart: when a sender gives up before the card's final result (time-out, abort),
// the card still owes that result. An exchange whose final result came owes nothing, even if that
// result woke nobody. A card answers in order, so while answers are owed the first final results that
// come are theirs, and what arrives is told apart by what the card shows:
// - the echo of the command in progress: what came before it is the older answers', what follows it
//   belongs to the exchange in progress;
// - the card's prompt for a message body, as the last line held: the card has taken the command in
//   progress and waits for the body, so what came before the prompt is the older answers' and the
//   prompt the waiting sender's;
// - more final results than are owed: the owed ones are late, the rest are the waiting sender's;
// - as many final results as are owed, or fewer, while a sender waits: they are held, until more come
//   or the sender's time nearly runs out, and then the last one is the sender's (the card had dropped
//   what it owed), so that a command the card answered never runs into its time-out;
// - a line without a final result, alone or after the held final results, goes on as the older
//   exchange's once the card is quiet for ANSWER_SETTLE_MS, so that an unsolicited line (RING, +CMTI)
//   is not kept back while a slow command waits.
// Late lines reach only the registered parsers, as unsolicited lines would, never a one-shot or
// pending parser, and never the response of the exchange in progress. What is still held when its
// exchange ends is left to RxAT as the late answer it is, so that parsers run on RxAT alone. A card
// that ignores one command thus costs that command alone (the next one may be slower, never lost). The
// debts lapse once a late answer is no longer expected (LATE_ANSWER_SLACK_MS after the last abandoned
// exchange's time-out has run out a second time): text that comes later is nobody's late answer, while
// text held before then stays told apart as above.
//
// Threads: senders (the event processor, driver threads) call the operations; parsers run on RxAT.
// m_csData guards the parser table, the pending and one-shot parsers, the expected code, the exchange
// state, the echo filter and the response; RxAT holds it for a whole pass over the lines it read, so
// parsers must not send. Senders serialise their exchanges themselves (LockData across several).
#pragma once

#include "device/comm/at_parser.h"
#include "device/comm/device_comm.h"

#include "platform/containers.h"
#include "platform/handles.h"
#include "platform/thread.h"

#include <codec/at_echo.h>

#include <wan/wan_string.h>

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The line ends that a line-complete callback looks for: IsLineComplete's context.
struct LINE_END_STRUCT
{
    const char* characters;
    DWORD count;
};

// One row of the time-out table, in milliseconds; a field below 0 leaves the caller's time-out.
struct COMM_TIMEOUT_STRUCT
{
    long set;  // AT...=value
    long read; // AT...?
    long exec; // AT...
    long test; // AT...=?
};

class CAtModemComm
{
public:
    // Time-out argument of the send operations: 0 or more may be replaced from the table, NO_WAIT writes
    // without waiting, any other negative value is a fixed time-out of its absolute value.
    static constexpr long NO_WAIT = -1;
    static constexpr DWORD THREAD_STOP_TIMEOUT_MS = 3000;
    // How much later than its own time-out an abandoned exchange's answer may still be read: a polled
    // port takes up to a poll interval and a read's time-out to hand bytes over.
    static constexpr DWORD LATE_ANSWER_SLACK_MS = 1000;
    // How long the line must stay quiet, while an answer is owed, before held lines without a final
    // result go on as the older exchange's: longer than a card takes between the lines of one answer.
    static constexpr DWORD ANSWER_SETTLE_MS = 1000;
    // How long before a waiting sender's time runs out a held final result is handed to it, at most
    // half of its time: room for the receiver to wake and the sender to see its event on a loaded
    // machine, where a timer's wake can come hundreds of milliseconds late.
    static constexpr DWORD RELEASE_MARGIN_MS = 1000;
    static constexpr const char* TIMEOUTS_KEY = "Wan\\Timeouts";
    static constexpr const char* DEFAULT_TIMEOUT_VALUE = "Default";

    CAtModemComm(HANDLE hAbortEvent, CRITICAL_SECTION* pDeviceLock);
    virtual ~CAtModemComm();
    CAtModemComm(const CAtModemComm&) = delete;
    CAtModemComm& operator=(const CAtModemComm&) = delete;

    // Holds the modem across several commands; true only when the mutex was obtained.
    bool LockData(DWORD timeoutMs);
    bool UnlockData();

    void SetEchoStrip(bool bStrip);
    void SetUcs2Mode(bool bUcs2);
    // COMM_TYPE_ENUM; refused while the port is open.
    bool SetCommType(DWORD type);

    // A Win32 error; 0 when the port is open.
    DWORD OpenComm(const char* port, bool bPolled, DWORD baud, DWORD byteSize, DWORD parity, DWORD stopBits);
    bool CloseComm();
    bool IsOpen() const { return m_bOpen; }

    bool SetLineCompleteFn(LINE_COMPLETE_CALLBACK callback, void* context);
    bool SetMonitor(PORT_MONITOR_CALLBACK callback, void* context);
    bool RegisterDeviceNotification(HWND hWnd);
    bool CompareHandle(HANDLE handle);
    DWORD GetLastError();
    bool GetPortSettings(DWORD* baud, DWORD* byteSize, char* parity, DWORD* stopBits);
    bool DeviceIoControl(DWORD code, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                         LPDWORD bytesReturned, LPOVERLAPPED overlapped);

    // With a function: stores a row for prefix (replacing one) and hands out its completion code, reusing
    // a non-zero *pCode. With null: removes the prefix's row.
    bool RegisterParser(const char* prefix, AT_PARSER fn, void* context, AT_RESPONSE_ENUM* pCode);
    // The registered parsers, in no set order: each prefix (upper case) and its function.
    std::vector<std::pair<CString, AT_PARSER>> GetParsers();
    // Splits received text into lines and hands each to its parser, waking a sender, as RxAT does with
    // what the port read; takes the data lock.
    void ProcessReceived(const char* data, DWORD length);

    // Send results are AT_SEND_RESULT_ENUM values.
    DWORD SendCommand(const char* cmd, AT_RESPONSE_ENUM expected, long timeout, bool bNoAbort = false);
    // Waits for the code of the parser registered for responsePrefix, or as expected otherwise.
    DWORD SendQuery(const char* cmd, const char* responsePrefix, long timeout, bool bNoAbort = false);
    // fn sees, for this exchange only, the lines that no registered parser claims.
    DWORD SendWithParser(const char* cmd, long timeout, AT_PARSER fn, void* context,
                         AT_RESPONSE_ENUM expected, bool bNoAbort = false);
    DWORD SendCommandW(const wchar_t* cmd, AT_RESPONSE_ENUM expected, long timeout, bool bNoAbort = false);
    // The response so far as wide text; only inside a parser (on RxAT), else null.
    const wchar_t* GetResponseW();
    // The common core of the send operations: cmd is written as it stands.
    DWORD ActualSend(const char* cmd, AT_RESPONSE_ENUM expected, long timeout, bool bNoAbort = false);

    // A LINE_COMPLETE_CALLBACK whose context is a LINE_END_STRUCT: the index of the last of its
    // characters in data, or -1.
    static int IsLineComplete(void* context, BYTE* data, DWORD length);

private:
    // A CMapStringToPtr that owns its rows: a replaced or removed row is deleted, and so is every row
    // left when the map goes.
    template <typename ROW> class COwnedRowMap
    {
    public:
        explicit COwnedRowMap(INT_PTR blockSize) : m_map(blockSize) {}
        ~COwnedRowMap() { RemoveAll(); }
        COwnedRowMap(const COwnedRowMap&) = delete;
        COwnedRowMap& operator=(const COwnedRowMap&) = delete;

        ROW* Lookup(const char* key) const
        {
            void* row = nullptr;
            return m_map.Lookup(key, row) ? static_cast<ROW*>(row) : nullptr;
        }
        void SetAt(const char* key, std::unique_ptr<ROW> row)
        {
            delete Lookup(key);
            m_map.SetAt(key, row.release());
        }
        bool RemoveKey(const char* key)
        {
            ROW* row = Lookup(key);
            if (row == nullptr)
                return false;
            m_map.RemoveKey(key);
            delete row;
            return true;
        }
        std::vector<std::pair<CString, const ROW*>> Rows() const
        {
            std::vector<std::pair<CString, const ROW*>> rows;
            POSITION position = m_map.GetStartPosition();
            while (position)
            {
                CString key;
                void* row = nullptr;
                m_map.GetNextAssoc(position, key, row);
                rows.emplace_back(key, static_cast<const ROW*>(row));
            }
            return rows;
        }
        void RemoveAll()
        {
            POSITION position = m_map.GetStartPosition();
            while (position)
            {
                CString key;
                void* row = nullptr;
                m_map.GetNextAssoc(position, key, row);
                delete static_cast<ROW*>(row);
            }
            m_map.RemoveAll();
        }

    private:
        CMapStringToPtr m_map;
    };

    static std::unique_ptr<CDeviceComm> CreatePort(DWORD commType, HANDLE hAbortEvent);
    // What the log may show of a command or a received line: the secrets masked (PINs, PUKs, passwords,
    // lock codes, Mobile IP secrets, Kc), the line ends written as \r and \n. Every logged command or
    // line goes through here.
    static CString LogText(const char* text);

    // at_timeouts.cpp
    void LoadTimeouts();
    void LoadTimeoutRows(HKEY root);
    long ChooseTimeout(const char* cmd, long timeout) const;

    // at_send.cpp
    DWORD Exchange(const char* cmd, AT_RESPONSE_ENUM expected, long timeout, bool bNoAbort,
                   const AT_PARSER_STRUCT* pAdHoc);
    CString EncodeForCard(const char* cmd) const;

    // at_receiver.cpp
    static UINT __cdecl RxThreadProc(LPVOID pThis);
    void RxThread();
    // Where the echo of the command in progress splits received text: what came before it goes on as
    // the older exchanges' answer and nothing is owed any more; returns the text after it.
    std::string SplitAtEcho(std::string text);
    // Holds what arrives while an answer is owed, or hands it on to DispatchLines.
    void ReceiveText(std::string text);
    // Decides whose the held text is once it can be told, and dispatches it; returns with the text
    // still held (and m_dwSettleAt set) while it cannot be told.
    void SettleHeld();
    // Dispatches text of which the first owed final results, and what precedes them, are late.
    void DispatchOwed(const std::string& text, DWORD owed);
    // Dispatches the lines of older exchanges: registered parsers only, on a response of their own.
    void DispatchLate(const std::string& text);
    // The milliseconds RxAT may sleep before held or left-behind text must be handled, INFINITE when
    // there is none.
    DWORD HeldSettleWait();
    std::string TakeHeld();
    // The final results that the lines of text hold.
    static DWORD CountFinalResults(const std::string& text);
    // bLate: the lines belong to an older exchange than the one in progress.
    void DispatchLines(const std::string& text, bool bLate);
    void ProcessLine(const CString& prefix, int lineStart, bool bLate);
    // Calls a parser with the response from index from on: a line's own parser gets its line, the
    // pending parser the whole response.
    AT_PARSER_RESULT_ENUM CallParser(const AT_PARSER_STRUCT& row, AT_RESPONSE_ENUM response, int from);
    void WakeSender(DWORD lineCode);
    // The final results still owed, none once they are no longer expected.
    DWORD AnswersOwed();
    void ClearPendingParser();

    bool m_bUcs2Mode = false;
    bool m_bOpen = false;
    DWORD m_dwLastError = 0;
    DWORD m_dwCommType = 0;
    std::unique_ptr<CDeviceComm> m_pDeviceComm; // created by the first OpenComm, kept across reopening
    DWORD m_nNextParserCode = 1;
    CEvent m_DataReadyEvent{FALSE, FALSE};
    bool m_bStripEcho = true;
    wan::codec::EchoFilter m_Echo; // the part of the last command's echo still expected
    std::unique_ptr<CWinThread> m_pRxThread;
    CMutex m_LockDataMutex;
    CString m_strResponse;
    CStringW m_strResponseW;
    AT_PARSER_STRUCT* m_pPendingParser = nullptr;
    COwnedRowMap<AT_PARSER_STRUCT> m_ParserMap{10};
    AT_PARSER_STRUCT m_AdHocParser = {AT_RESPONSE_ADHOC, nullptr, nullptr};
    DWORD m_ExpectedResponse = AT_RESPONSE_LINE; // 0 while nobody waits
    CCriticalSection m_csData;
    CEvent m_OkEvent{FALSE, FALSE};
    CEvent m_ErrorEvent{FALSE, FALSE};
    CEvent m_StopEvent{FALSE, TRUE};
    CHandle m_hAbortEvent;
    HANDLE m_WaitList[5] = {}; // stop, ERROR, OK, RxAT, abort
    bool m_bCanWait = false;
    COwnedRowMap<COMM_TIMEOUT_STRUCT> m_TimeoutMap{10};
    long m_nDefaultTimeout = -1;
    PORT_MONITOR_CALLBACK m_pfnMonitor = nullptr;
    void* m_pMonitorContext = nullptr;
    LINE_COMPLETE_CALLBACK m_pfnLineComplete = nullptr;
    void* m_pLineCompleteContext = nullptr;
    CRITICAL_SECTION* m_pDeviceLock;

    // The final results of abandoned exchanges that the card still owes, whether the exchange in
    // progress has had a final result of its own, what arrived while it cannot yet be told whose, and
    // what an ended exchange left behind for RxAT to dispatch as late.
    DWORD m_nAnswersOwed = 0;
    DWORD m_dwOwedUntil = 0; // tick count at which the owed answers are no longer expected
    bool m_bFinalSeen = false;
    std::string m_strHeld;
    std::string m_strLeftBehind;
    DWORD m_dwQuietAt = 0;   // tick count at which held lines without a final result go on
    DWORD m_dwReleaseAt = 0; // tick count at which a held final result is the waiting sender's
    DWORD m_dwSettleAt = 0;  // tick count at which RxAT looks at the held text again
};
