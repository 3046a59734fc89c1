#pragma once

// Removing a card's echo of the command just sent. Only a true echo goes: received text that begins,
// after any line ends and blanks (the blank of a "> " prompt before a message body), with the whole
// command (its own line end aside). An echo split across reads is
// removed from each read in turn. Anything else is the card's answer and is left alone: a partial match
// elsewhere ("READY" holds the A of "AT") is never cut out.

#include <string>
#include <string_view>

namespace wan::codec
{

class EchoFilter
{
public:
    // The command just written; replaces an echo still expected.
    void Expect(std::string_view command);
    void Clear() { m_strPending.clear(); }
    bool IsPending() const { return !m_strPending.empty(); }

    // The received text without the echo. Once text arrives that is not the echo, none is expected.
    std::string Strip(std::string_view received);
    // Where the echo begins in received, so that Strip removes it from there on: 0 when received
    // begins with it, as Strip takes it; else the start of the first line that is the rest of the echo
    // (a whole line, or the first piece of one at the end of received); npos when none is. Text before
    // it was sent before the card read the command.
    size_t Find(std::string_view received) const;

private:
    // Where the echo (or its first piece) begins when received begins with it, after line ends and the
    // blank of a prompt; the end of received when it holds nothing more; npos when it begins otherwise.
    size_t EchoAtStart(std::string_view received) const;
    // Whether line, which begins just after a line end, is the rest of the echo.
    bool IsEchoLine(std::string_view line) const;
    // Whether text begins as the rest of the echo does.
    bool Continues(std::string_view text) const;

    std::string m_strPending; // the part of the echo still to come
};

} // namespace wan::codec
