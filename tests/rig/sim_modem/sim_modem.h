// A simulated 3GPP TS 27.007 card on the far end of the rig's null-modem cable.
//
// The card runs in the test process: one reader thread per port reads command lines from COM(n+100),
// echoes them while echo is on, and answers from a table of command handlers that work on the card's
// own state (SIM and its codes, registration, operators, PDP contexts, identity, signal, radio power,
// USSD, calls). What it does not know it answers with ERROR.
//
// A vendor dialect derives from CSimModem and adds to or replaces rows of the table in its
// constructor (AddCommand); later features (SMS storages, phonebooks, UCS2) do the same. A test can
// replace any answer (Answer), push unsolicited lines (Inject), split or delay what the card writes,
// silence it, make it answer only at one baud rate, and wait for a command to arrive.
//
// Threads: the test's thread calls the public members; each port's reader thread runs the handlers.
// m_lock guards the card state, the table, the overrides and the received-command log; handlers run
// under it and must not call the locking members (they get the state through the CAtReply).
#pragma once

#include "stand_in/slim_lock.h"
#include "sim_modem/sim_card_state.h"

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rig
{

// One command of a command line, as the card splits it: "AT+CGDCONT=1,\"IP\",\"apn\";+CGATT?" holds
// two. Basic commands keep their letter (with '&' when present) as name and their digits as the
// argument text; a dial command keeps the rest of the line.
struct CAtCommand
{
    enum FORM
    {
        EXEC, // AT+CSQ, ATA, ATE0
        SET,  // AT+CREG=2
        READ, // AT+CREG?
        TEST, // AT+CREG=?
    };

    std::string name; // upper case: "+CPIN", "^SGAUTH", "E", "&F", "D"
    FORM form = EXEC;
    std::string arguments; // the text after '=' (or the digits of a basic command), as received

    // The arguments split at commas outside double quotes, each with its quotes removed.
    std::vector<std::string> Fields() const;
    // Field i as a number, or fallback when absent or empty.
    long Number(size_t index, long fallback = -1) const;
};

class CSimModem;
class CAtReply;

// What a command that asks for a message body (+CMGS, +CMGW) does with it: the bytes up to Ctrl-Z, or
// cancelled by ESC.
using BodyHandler = std::function<void(const std::string& body, bool cancelled, CAtReply& reply)>;

// What a handler answers. Lines are written as "\r\n<line>\r\n"; the final result ends the command.
class CAtReply
{
public:
    CAtReply(CSimModem& modem, CSimCardState& state) : m_modem(modem), m_state(state) {}

    CSimCardState& State() { return m_state; }
    CSimModem& Modem() { return m_modem; }

    void Line(const std::string& text);
    // A result code other than OK ends the whole command line.
    void Ok() { m_final = "OK"; }
    void Error() { m_final = "ERROR"; }
    void CmeError(int code) { m_final = "+CME ERROR: " + std::to_string(code); }
    void Final(const std::string& result) { m_final = result; }
    // An unsolicited line written after the final result.
    void Later(const std::string& line) { m_later.push_back(line); }
    // Answers "> " instead of a final result and hands the body that follows to handler.
    void Prompt(BodyHandler handler) { m_body = std::move(handler); }
    const BodyHandler& Body() const { return m_body; }

    const std::string& FinalResult() const { return m_final; }
    bool Failed() const { return m_final != "OK"; }
    const std::string& Text() const { return m_text; }
    const std::vector<std::string>& LaterLines() const { return m_later; }

private:
    CSimModem& m_modem;
    CSimCardState& m_state;
    std::string m_text;
    std::string m_final = "OK";
    std::vector<std::string> m_later;
    BodyHandler m_body;
};

using CommandHandler = std::function<void(const CAtCommand& command, CAtReply& reply)>;

// The answer to a listing that finds nothing: OK alone on a card that answers so, "not found" on one
// that takes an empty listing for a failed one.
void AnswerNothingToList(CAtReply& reply);

// One command line as the card heard it, with the performance-counter times at which its reader had
// the whole line and at which the card's answer had been written (0 while it has none, and for a line
// that it does not answer).
struct CHeardLine
{
    UINT port = 0; // the near-end number of the port it came in on
    std::string line;
    LONGLONG heardAt = 0;
    LONGLONG answeredAt = 0;
};
// A test's answer to a whole command line: the lines to write, the last one being the final result.
using AnswerFunction = std::function<std::string(const std::string& commandLine)>;

// CME ERROR numbers of 3GPP TS 27.007 that the card uses.
enum CME_ERROR : int
{
    CME_NOT_ALLOWED = 3,
    CME_NOT_SUPPORTED = 4,
    CME_SIM_NOT_INSERTED = 10,
    CME_SIM_PIN_REQUIRED = 11,
    CME_SIM_PUK_REQUIRED = 12,
    CME_SIM_FAILURE = 13,
    CME_INCORRECT_PASSWORD = 16,
    CME_SIM_PIN2_REQUIRED = 17,
    CME_SIM_PUK2_REQUIRED = 18,
    CME_INVALID_INDEX = 21,
    CME_NOT_FOUND = 22,
    CME_NO_NETWORK = 30,
    CME_UNKNOWN = 100,
};

class CSimModem
{
public:
    // Serves the far end of the cable whose near end is nearPort; secondPort, when not 0, is the
    // near end of a second cable on which the same card answers too (a card with two ports).
    explicit CSimModem(UINT nearPort, UINT secondPort = 0);
    virtual ~CSimModem();
    CSimModem(const CSimModem&) = delete;
    CSimModem& operator=(const CSimModem&) = delete;

    // --- what a test changes -----------------------------------------------------------------------
    // Runs f on the card state under the card's lock, for setting up or reading back.
    template <class F> auto WithState(F f)
    {
        std::lock_guard<rig::CSlimLock> guard(m_lock);
        return f(m_state);
    }
    CSimCardState State()
    {
        return WithState([](CSimCardState& s) { return s; });
    }

    // Replaces the card's answer to every command line equal to line (without "\r", compared without
    // regard to case); a line ending in '*' matches every command line that begins with the rest.
    // answer holds lines separated by '\n', the last one the final result; "" answers nothing.
    void Answer(const std::string& line, const std::string& answer);
    void Answer(const std::string& line, AnswerFunction answer);
    void ClearAnswers();

    // Writes an unsolicited line now, on the first port.
    void Inject(const std::string& line);
    // Writes raw bytes on the first port.
    void WriteRaw(const std::string& bytes);

    // A silent card reads and drops everything (no echo, no answer) until it speaks again.
    void SetSilent(bool silent);
    // The card answers only while the near end of its port runs at this rate (0: at any rate).
    // AT+IPR changes it as a real card does.
    void SetBaudRate(DWORD baud);
    // What the card writes goes out in pieces of this many bytes with a pause between them.
    void SetChunking(size_t bytes, DWORD pauseMs);
    // A pause before each answer.
    void SetAnswerDelay(DWORD ms);
    // A garbled card answers noise: everything it writes becomes a burst of binary bytes (NUL, 0xFF,
    // Ctrl-Z, stray line ends) and the first half of what it meant to write, cut before any final
    // result, so that no command it is given ever ends.
    void SetGarbled(bool garbled);
    // The next command line that begins with prefix (without regard to case) is logged, but its
    // answer is kept back until ReleaseHeld: the card is in the middle of that command. What the card
    // is by the release decides what goes out (nothing when silent, noise when garbled). WaitHeld
    // waits until a line is held.
    void HoldNextAnswer(const std::string& prefix);
    bool WaitHeld(DWORD timeoutMs);
    void ReleaseHeld();

    // A message arrives from the network: stored in the receive storage with +CMTI, or shown with +CMT,
    // as +CNMI asks. The location it was stored at, -1 when shown only or the storage is full.
    int ReceiveSms(const CSmsEntry& message);

    // Registration changes, with the unsolicited +CREG/+CGREG lines that the report modes ask for.
    void SetRegistration(int stat, unsigned lac = 0, unsigned cellId = 0);
    void SetGprsRegistration(int stat);

    // --- what a test reads back --------------------------------------------------------------------
    std::vector<std::string> Received();
    // The same lines with their times, for measuring what a caller's exchanges cost.
    std::vector<CHeardLine> Timeline();
    // Whether a received command line contains text.
    bool WasReceived(const std::string& text);
    // Waits until a command line containing text arrives (one received before counts too).
    bool WaitForCommand(const std::string& text, DWORD timeoutMs);
    // Which port (its near-end number) the last command line came in on.
    UINT LastPort();
    void ClearReceived();
    // What the card did on its own, in order: each unsolicited line with its write's outcome, and each
    // time its port closed.
    std::vector<std::string> Events();
    // Forgets those, so that a long story keeps only its last cycle's.
    void ClearEvents();
    // Waits until the card's port has read nothing for a whole read time-out after the call began.
    bool WaitForQuietLine(DWORD timeoutMs);

protected:
    // For dialects: add a row to the command table or replace one, by upper-case name ("+CSQ", "D").
    void AddCommand(const std::string& name, CommandHandler handler);

private:
    class CPort;
    friend class CPort;

    // Runs one received command line and returns the bytes to write (echo, answer, later lines).
    std::string RunLine(const std::string& line, CPort& port);
    // Notes that the answer to the last line heard on port has been written.
    void NoteAnswered(UINT port);
    std::string RunCommands(const std::string& line, CPort& port);
    std::string Write(CPort& port, const std::string& bytes); // the write's outcome
    void Note(const std::string& event);
    void NoteQuietLine();
    void AddStandardCommands();
    void AddSmsCommands();       // sms_commands.cpp
    void AddPhonebookCommands(); // phonebook_commands.cpp
    // Under m_lock: a card silent or garbled when its prompt would go out awaits no body.
    void ForgetUnsentPrompt();
    // While a body is awaited, every byte goes to it; true when c was taken. out receives what to write.
    bool TakeBodyByte(char c, std::string& out);
    std::string ReportLine(const char* name, int reportMode, int stat, bool withLocation) const;

    rig::CSlimLock m_lock;
    rig::CSlimCondition m_received;
    CSimCardState m_state;
    std::map<std::string, CommandHandler> m_commands;
    std::vector<std::pair<std::string, AnswerFunction>> m_answers;
    std::vector<CHeardLine> m_log;
    std::vector<std::string> m_events;
    unsigned m_nQuietReads = 0;
    bool m_bSilent = false;
    size_t m_chunkBytes = 0;
    DWORD m_dwChunkPauseMs = 0;
    DWORD m_dwAnswerDelayMs = 0;
    bool m_bGarbled = false;
    std::string m_holdPrefix; // upper case; empty: hold nothing
    bool m_bHolding = false;  // a reader thread keeps an answer back
    BodyHandler m_body;       // the body awaited after a prompt
    std::string m_bodyText;
    std::vector<std::unique_ptr<CPort>> m_ports;
};

} // namespace rig
