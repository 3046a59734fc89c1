// The calling convention between the AT transport (CAtModemComm) and the response parsers of every
// AT-driven driver, and the three pieces every parser shares:
//
//  - the trampoline: the static function registered with the transport, which reaches the device's
//    virtual Parse<Name> so that a subclass override is called;
//  - the pending-until-OK frame: a parser answers AT_PARSER_PENDING on the information lines and reads
//    the whole answer once the final OK arrives;
//  - the format-error counter: one class-wide counter per parser, so that a card that keeps sending a
//    malformed answer fills the log with at most three lines in a row.
//
// Parsers run on the transport's receiver thread (RxAT) under its data lock and must not send.
#pragma once

#include <support/sondrel/diagnostic.h>

#include <windows.h>

#include <atomic>

// Both the kind of response handed to a parser and the code a sender waits for. An expected code is a
// combination: its low byte holds the bits OK, ERROR and ADHOC, its upper bits one parser code n x 256.
enum AT_RESPONSE_ENUM : DWORD
{
    AT_RESPONSE_LINE = 0,  // an information line; as an expected code, nothing is awaited
    AT_RESPONSE_OK = 1,    // the final result "OK"
    AT_RESPONSE_ERROR = 2, // a final result beginning with "ERROR", or a parser that reported an error
    AT_RESPONSE_ADHOC = 4, // completion code of the one-shot parser of SendWithParser
};

// The bits of an expected code that name final results; the rest is a parser code.
constexpr DWORD AT_RESPONSE_RESULT_BITS = 0xFF;
// Parser n completes with the code n x AT_PARSER_CODE_STEP.
constexpr DWORD AT_PARSER_CODE_STEP = 0x100;

constexpr AT_RESPONSE_ENUM operator|(AT_RESPONSE_ENUM left, AT_RESPONSE_ENUM right)
{
    return static_cast<AT_RESPONSE_ENUM>(static_cast<DWORD>(left) | static_cast<DWORD>(right));
}
constexpr DWORD AtParserCode(DWORD code)
{
    return code & ~AT_RESPONSE_RESULT_BITS;
}

enum AT_PARSER_RESULT_ENUM : DWORD
{
    AT_PARSER_DONE = 0,     // the response is complete; the line takes the parser's code
    AT_PARSER_CONSUMED = 1, // the line is taken (an unsolicited line) and cut from the response
    AT_PARSER_PENDING = 2,  // call again at the final OK or ERROR with the whole response
    AT_PARSER_ERROR = 3,    // the response is wrong; the line counts as ERROR
};

// Results of the send operations; callers test for AT_SEND_OK.
enum AT_SEND_RESULT_ENUM : DWORD
{
    AT_SEND_STOPPED = 0,   // the transport is stopping, or its receiver thread ended
    AT_SEND_ERROR = 1,     // ERROR, a parser error, the abort event, or a failed wait
    AT_SEND_OK = 2,        // the expected response arrived, or nothing was awaited
    AT_SEND_TIMEOUT = 258, // the time-out ran out, or the command could not be written
};

typedef AT_PARSER_RESULT_ENUM (*AT_PARSER)(const char* text, AT_RESPONSE_ENUM response, void* context);

// One row of the transport's parser table.
struct AT_PARSER_STRUCT
{
    AT_RESPONSE_ENUM code;
    void* context; // the device
    AT_PARSER function;
};

// The trampoline of a parser: a device registers &AtParserTrampoline<Device, &Device::ParseName> with
// itself as context. The member pointer dispatches through the virtual slot, so a subclass that overrides
// ParseName receives the lines.
template <typename TDevice, AT_PARSER_RESULT_ENUM (TDevice::*PARSE)(const char*, AT_RESPONSE_ENUM)>
AT_PARSER_RESULT_ENUM AtParserTrampoline(const char* text, AT_RESPONSE_ENUM response, void* context)
{
    if (context == nullptr)
        return AT_PARSER_ERROR;
    return (static_cast<TDevice*>(context)->*PARSE)(text, response);
}

// Declares, inside the class of the device, the static trampoline Parse<Name>Trampoline of the virtual
// member Parse<Name>.
#define AT_PARSER_TRAMPOLINE(DEVICE, NAME)                                                                   \
    static AT_PARSER_RESULT_ENUM Parse##NAME##Trampoline(const char* text, AT_RESPONSE_ENUM response,        \
                                                         void* context)                                      \
    {                                                                                                        \
        return AtParserTrampoline<DEVICE, &DEVICE::Parse##NAME>(text, response, context);                    \
    }

// The pending-until-OK frame: an ERROR (or a parser error in the final code) gives AT_PARSER_ERROR, an
// information line AT_PARSER_PENDING, and the final OK calls parseAnswer() with the whole answer in hand.
template <typename PARSE_ANSWER>
AT_PARSER_RESULT_ENUM ParseAtFinalOk(AT_RESPONSE_ENUM response, PARSE_ANSWER&& parseAnswer)
{
    if (response & AT_RESPONSE_ERROR)
        return AT_PARSER_ERROR;
    if (response == AT_RESPONSE_LINE)
        return AT_PARSER_PENDING;
    return parseAnswer();
}

// The format-error counter of one parser, kept class-wide (a static member or a static at namespace
// scope), so that it counts across every device of the class. Parsers of several devices may run at once
// on their own receiver threads, hence the atomic.
class CAtFormatErrorCounter
{
public:
    // How many "Unexpected format" lines are logged in a row before the parser falls silent.
    static constexpr int MAX_LOGGED_IN_A_ROW = 3;

    // A malformed answer: logs format (one %s, the whole answer) while fewer than three were logged in a
    // row, and answers AT_PARSER_ERROR.
    AT_PARSER_RESULT_ENUM Fail(const char* category, const char* format, const char* answer)
    {
        if (m_nErrors.load() < MAX_LOGGED_IN_A_ROW)
        {
            ++m_nErrors;
            CDiagnostic::Logf(category, format, answer);
        }
        return AT_PARSER_ERROR;
    }

    // A good answer: the next malformed one is logged again.
    void Reset() { m_nErrors = 0; }

    int GetCount() const { return m_nErrors.load(); }

private:
    std::atomic<int> m_nErrors{0};
};
