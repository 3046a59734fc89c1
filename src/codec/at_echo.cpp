#include "codec/at_echo.h"

#include "codec/ascii.h"

#include <algorithm>

namespace wan::codec
{

void EchoFilter::Expect(std::string_view command)
{
    while (!command.empty() && IsLineEnd(command.back()))
        command.remove_suffix(1);
    m_strPending.assign(command);
}

std::string EchoFilter::Strip(std::string_view received)
{
    if (m_strPending.empty())
        return std::string(received);
    size_t start = 0;
    while (start < received.size() && IsLineEnd(received[start]))
        ++start;
    if (start == received.size())
        return std::string(received);
    // A message body is echoed after the card's "> " prompt, whose blank comes first; a blank that the
    // echo itself begins with is the echo's.
    if (!Continues(received.substr(start)))
        while (start < received.size() && received[start] == ' ')
            ++start;
    std::string_view text = received.substr(start);

    std::string_view pending = m_strPending;
    if (text.size() < pending.size())
    {
        // Only a piece of the echo has arrived yet.
        if (pending.substr(0, text.size()) == text)
        {
            m_strPending.erase(0, text.size());
            return std::string(received.substr(0, start));
        }
    }
    else if (text.substr(0, pending.size()) == pending)
    {
        m_strPending.clear();
        return std::string(received.substr(0, start)) + std::string(text.substr(pending.size()));
    }
    m_strPending.clear();
    return std::string(received);
}

bool EchoFilter::Continues(std::string_view text) const
{
    const size_t length = std::min(text.size(), m_strPending.size());
    return length > 0 && text.substr(0, length) == std::string_view(m_strPending).substr(0, length);
}

} // namespace wan::codec
