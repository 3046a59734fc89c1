// A way out of Wine for the rig: runs a command of the host helper, a Linux shell script, and
// waits for its answer.
//
// Given a file that is no PE image, Wine's CreateProcess forks and executes it as a Linux program,
// but hands back no process handle. The helper therefore answers through a file: when a command
// has finished, it writes the command's exit status to a "done" file in the rig folder, and the
// caller waits for that file. The rig folder is "rig" in the prefix ($WINEPREFIX/rig); the runner
// ends every process whose pid file the helper leaves there, so a test that dies leaves nothing
// running. Called from the test's own thread; nothing here is shared between threads.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace rig
{

// How long a helper command may take: a cable is ready in a few milliseconds, well under this even
// in the emulated 32-bit machine.
constexpr DWORD HOST_COMMAND_TIMEOUT_MS = 15000;

// One argument of a command line, quoted and escaped so that a program's C run time, or Wine before
// it executes a Linux program, splits it out again as it was.
std::string QuoteArgument(const std::string& argument);

// The prefix's folder for the rig's files, as a Linux path.
std::string RigFolder();

// A Linux path as Wine's drive Z: shows it.
std::wstring DosPathOf(const std::string& unixPath);

// Runs "host_helper.sh DONE-FILE args..." and returns its exit status. Throws std::runtime_error
// when the helper cannot be started or gives no answer in time.
int RunHostCommand(const std::vector<std::string>& args, DWORD timeoutMs = HOST_COMMAND_TIMEOUT_MS);

// Polls a condition of the outside world that no Windows object signals. True once it holds,
// false when timeoutMs passed first.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);

} // namespace rig
