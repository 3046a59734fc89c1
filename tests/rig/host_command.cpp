/*
 * Runs commands on the Linux side and polls for the file that reports their end. RunHostCommand
 * quotes the helper's path, the done file's path and the arguments into one command line, starts
 * it, waits through WaitUntil for the done file, then reads the exit status from it and deletes
 * it. Paths are kept in Linux form and turned by DosPathOf where a Windows call needs them.
 * RigFolder throws when WINEPREFIX is not set, so no command starts without it.
 */
#include "host_command.h"

#include "owned.h"

#include <cstdlib>
#include <stdexcept>

namespace rig
{

namespace
{

// How often WaitUntil looks again: short against a cable's start, long against a busy loop.
constexpr DWORD POLL_INTERVAL_MS = 5;

std::string EnvironmentValue(const char* name)
{
    char value[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // The call returns 0 for an unset variable and the needed size for a value that does not fit;
    // both count as unset here.
    if (length == 0 || length >= sizeof value)
        return {};
    return std::string(value, length);
}

std::string HelperPath()
{
    // The environment wins over the path built in at compile time.
    std::string path = EnvironmentValue("WAN_RIG_HOST_HELPER");
    return path.empty() ? std::string(WAN_RIG_HOST_HELPER) : path;
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Wine splits the command line by Windows' rules before it executes the Linux program.
std::wstring Quoted(const std::string& argument)
{
    return Widen(QuoteArgument(argument));
}

std::string ReadSmallFile(const std::wstring& path)
{
    CHandle file = OwnFileHandle(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return {};
    char text[64];
    DWORD read = 0;
    if (!ReadFile(file.get(), text, sizeof text - 1, &read, nullptr))
        return {};
    return std::string(text, read);
}

} // namespace

std::string QuoteArgument(const std::string& argument)
{
    // An empty argument needs the quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

std::string RigFolder()
{
    std::string prefix = EnvironmentValue("WINEPREFIX");
    if (prefix.empty())
        throw std::runtime_error("WINEPREFIX is not set: run the test through the rig's runner");
    return prefix + "/rig";
}

std::wstring DosPathOf(const std::string& unixPath)
{
    std::wstring path = L"Z:" + Widen(unixPath);
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        if (condition())
            return true;
        // Looked at after the condition, so a timeout of 0 still tests it once. The unsigned
        // difference stays right when the tick count wraps.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(POLL_INTERVAL_MS);
    }
}

int RunHostCommand(const std::vector<std::string>& args, DWORD timeoutMs)
{
    static LONG s_commandNumber = 0;
    const std::string folder = RigFolder();
    CreateDirectoryW(DosPathOf(folder).c_str(), nullptr);
    const std::string done = folder + "/command-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(InterlockedIncrement(&s_commandNumber)) + ".done";
    const std::wstring donePath = DosPathOf(done);
    // A file left by an earlier process with the same id would end the wait at once with a stale
    // status.
    DeleteFileW(donePath.c_str());

    const std::wstring helper = DosPathOf(HelperPath());
    // CreateProcessW may write into its command line, so this is a string of our own and not a
    // constant.
    std::wstring commandLine = Quoted(HelperPath()) + L" " + Quoted(done);
    for (const std::string& argument : args)
        commandLine += L" " + Quoted(argument);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        throw std::runtime_error("cannot start the host helper, error " + std::to_string(GetLastError()));
    // Wine gives no handle for a Linux program; should one come all the same, it is not needed.
    CHandle processHandle(process.hProcess);
    CHandle threadHandle(process.hThread);

    if (!WaitUntil([&] { return GetFileAttributesW(donePath.c_str()) != INVALID_FILE_ATTRIBUTES; },
                   timeoutMs))
        throw std::runtime_error("the host helper did not answer: " + args.front());
    const std::string status = ReadSmallFile(donePath);
    DeleteFileW(donePath.c_str());
    return std::atoi(status.c_str());
}

} // namespace rig
