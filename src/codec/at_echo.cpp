#include "codec/at_echo.h"

#include "codec/ascii.h"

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
    std::string_view text = received.substr(start);
    if (text.empty())
        return std::string(received);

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

} // namespace wan::codec
