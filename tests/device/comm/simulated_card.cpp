#include "simulated_card.h"

#include "rig/null_modem_cable.h"

#include <stdexcept>

namespace comm_test
{

namespace
{
// The card's thread looks for new bytes and for text to send this often.
constexpr DWORD POLL_MS = 10;
constexpr char COMMAND_END = '\r';
} // namespace

CSimulatedCard::CSimulatedCard(UINT farPort, SCRIPT script)
    : m_port(rig::OpenPort(farPort)), m_script(std::move(script))
{
    if (!m_port)
        throw std::runtime_error("the far end of the cable cannot be opened");
    COMMTIMEOUTS timeouts = {};
    // A read returns at once with what has arrived, or after POLL_MS with nothing.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = POLL_MS;
    timeouts.WriteTotalTimeoutConstant = 5000;
    SetCommTimeouts(m_port.get(), &timeouts);
    m_thread = std::thread([this] { Run(); });
}

CSimulatedCard::~CSimulatedCard()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bStop = true;
    }
    m_thread.join();
}

void CSimulatedCard::Send(const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_outgoing.push_back(text);
}

bool CSimulatedCard::WaitForCommands(size_t count, DWORD timeoutMs)
{
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_commands.size() >= count; });
}

std::vector<std::string> CSimulatedCard::Commands() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_commands;
}

void CSimulatedCard::Write(const std::string& text)
{
    DWORD written = 0;
    WriteFile(m_port.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void CSimulatedCard::Run()
{
    std::string pending;
    for (;;)
    {
        std::deque<std::string> outgoing;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_bStop)
                return;
            outgoing.swap(m_outgoing);
        }
        for (const std::string& text : outgoing)
            Write(text);

        char buffer[512];
        DWORD received = 0;
        if (!ReadFile(m_port.get(), buffer, sizeof buffer, &received, nullptr) || received == 0)
            continue;
        pending.append(buffer, received);
        size_t end;
        while ((end = pending.find(COMMAND_END)) != std::string::npos)
        {
            const std::string command = pending.substr(0, end + 1);
            pending.erase(0, end + 1);
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_commands.push_back(command);
            }
            m_changed.notify_all();
            for (const REPLY& reply : m_script(command))
            {
                if (reply.delayMs)
                    Sleep(reply.delayMs);
                Write(reply.text);
            }
        }
    }
}

CSimulatedCard::SCRIPT AnswerAlways(REPLIES replies)
{
    return [replies](const std::string&) { return replies; };
}

REPLIES Silent(const std::string&)
{
    return {};
}

} // namespace comm_test
