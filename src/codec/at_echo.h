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

private:
    // Whether text begins as the rest of the echo does.
    bool Continues(std::string_view text) const;

    std::string m_strPending; // the part of the echo still to come
};

} // namespace wan::codec
