// A scripted card on the far end of a null-modem cable: a thread that reads the commands the library
// writes (each ending with a carriage return) and writes back what the test's script answers.
//
// Only the card's own thread touches the port, so that what the test sends unasked (Send) is written
// between answers, in order. The script runs on that thread too.
#pragma once

#include "rig/owned.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace comm_test
{

// One piece of an answer, written after the card has been quiet for delayMs: a slow card, or an answer
// split across the library's reads.
struct REPLY
{
    std::string text;
    DWORD delayMs = 0;
};
using REPLIES = std::vector<REPLY>;

class CSimulatedCard
{
public:
    // The answer to one command (the command with its carriage return); none for a silent card.
    using SCRIPT = std::function<REPLIES(const std::string& command)>;

    CSimulatedCard(UINT farPort, SCRIPT script);
    ~CSimulatedCard();
    CSimulatedCard(const CSimulatedCard&) = delete;
    CSimulatedCard& operator=(const CSimulatedCard&) = delete;

    // Writes text unasked, as soon as the card's thread gets to it.
    void Send(const std::string& text);
    // Waits until count commands have arrived; false after timeoutMs.
    bool WaitForCommands(size_t count, DWORD timeoutMs);
    std::vector<std::string> Commands() const;

private:
    void Run();
    void Write(const std::string& text);

    rig::CHandle m_port;
    SCRIPT m_script;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_commands;
    std::deque<std::string> m_outgoing;
    bool m_bStop = false;
    std::thread m_thread;
};

// A script that answers every command with the same replies, and one that stays silent.
CSimulatedCard::SCRIPT AnswerAlways(REPLIES replies);
REPLIES Silent(const std::string& command);

} // namespace comm_test
