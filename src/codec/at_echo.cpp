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
    const size_t start = EchoAtStart(received);
    if (start == std::string_view::npos)
    {
        m_strPending.clear();
        return std::string(received);
    }
    const std::string_view text = received.substr(start);
    if (text.size() < m_strPending.size())
    {
        // Only a piece of the echo has arrived yet.
        m_strPending.erase(0, text.size());
        return std::string(received.substr(0, start));
    }
    const size_t length = m_strPending.size();
    m_strPending.clear();
    return std::string(received.substr(0, start)) + std::string(text.substr(length));
}

size_t EchoFilter::Find(std::string_view received) const
{
    if (m_strPending.empty())
        return std::string_view::npos;
    const size_t start = EchoAtStart(received);
    if (start != std::string_view::npos && start < received.size())
        return 0;
    for (size_t at = 1; at < received.size(); ++at)
        if (IsLineEnd(received[at - 1]) && !IsLineEnd(received[at]) && IsEchoLine(received.substr(at)))
            return at;
    return std::string_view::npos;
}

size_t EchoFilter::EchoAtStart(std::string_view received) const
{
    size_t start = 0;
    while (start < received.size() && IsLineEnd(received[start]))
        ++start;
    if (start == received.size())
        return start;
    // A message body is echoed after the card's "> " prompt, whose blank comes first; a blank that the
    // echo itself begins with is the echo's.
    if (!Continues(received.substr(start)))
        while (start < received.size() && received[start] == ' ')
            ++start;
    return Continues(received.substr(start)) ? start : std::string_view::npos;
}

bool EchoFilter::IsEchoLine(std::string_view line) const
{
    // An answer line that merely begins as the command does is no echo: the echo is a line of its own.
    const size_t length = m_strPending.size();
    return Continues(line) && (line.size() <= length || IsLineEnd(line[length]));
}

bool EchoFilter::Continues(std::string_view text) const
{
    const size_t length = std::min(text.size(), m_strPending.size());
    return length > 0 && text.substr(0, length) == std::string_view(m_strPending).substr(0, length);
}

} // namespace wan::codec
