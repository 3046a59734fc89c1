#include <support/sondrel/diagnostic.h>

#include <platform/handles.h>
#include <platform/string_format.h>
#include <platform/thread.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{

constexpr char kLogFileVariable[] = "VELNOR_WAN_LOG_FILE";
constexpr char kLogMaxBytesVariable[] = "VELNOR_WAN_LOG_MAX_BYTES";
constexpr char kRotatedSuffix[] = ".1";
constexpr char kLineEnd[] = "\r\n";

std::string ReadEnvironment(const char* name)
{
    char value[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

// The one log file with its bound. Used only under the log's lock.
class CLogFile
{
public:
    void Configure(std::string path, DWORD maxBytes)
    {
        m_file.Close();
        m_path = std::move(path);
        m_maxBytes = std::max(maxBytes, CDiagnostic::MIN_MAX_FILE_BYTES);
    }

    void Write(const std::string& line)
    {
        if (m_path.empty())
            return;
        std::string record = line + kLineEnd;
        if (!m_file.IsValid())
            Open();
        if (m_file.IsValid() && m_size > 0 && m_size + record.size() > m_maxBytes)
            Rotate();
        if (!m_file.IsValid())
            return;
        DWORD written = 0;
        if (WriteFile(m_file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr))
            m_size += written;
    }

private:
    void Open()
    {
        HANDLE file = CreateFileA(m_path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        m_file.Attach(file);
        if (!m_file.IsValid())
            return;
        LARGE_INTEGER size{};
        m_size = GetFileSizeEx(m_file, &size) ? static_cast<ULONGLONG>(size.QuadPart) : 0;
    }

    // The full file becomes path.1; a new, empty file takes its place.
    void Rotate()
    {
        m_file.Close();
        std::string rotated = m_path + kRotatedSuffix;
        if (!MoveFileExA(m_path.c_str(), rotated.c_str(), MOVEFILE_REPLACE_EXISTING))
        {
            // The old file stays where it is; truncating it keeps the bound.
            HANDLE file = CreateFileA(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
        }
        Open();
    }

    std::string m_path;
    DWORD m_maxBytes = CDiagnostic::DEFAULT_MAX_FILE_BYTES;
    CHandle m_file;
    ULONGLONG m_size = 0;
};

struct LogState
{
    std::mutex lock;
    bool configured = false; // the file setting has been taken from the environment or SetLogFile
    CLogFile file;
    std::vector<ILogSink*> sinks;
};

LogState& State()
{
    static LogState state;
    return state;
}

// Every thread the library ends by force is ended while the log's lock is held: one ended in the middle
// of a line would leave the lock held, and every thread that logs after it would wait without end.
void TerminateUnderLogLock(HANDLE thread, DWORD exitCode)
{
    LogState& state = State();
    std::lock_guard guard(state.lock);
    ::TerminateThread(thread, exitCode);
}

[[maybe_unused]] const bool g_bTerminatorInstalled = (SetThreadTerminator(&TerminateUnderLogLock), true);

void ConfigureFromEnvironment(LogState& state)
{
    if (state.configured)
        return;
    state.configured = true;
    std::string maxBytes = ReadEnvironment(kLogMaxBytesVariable);
    DWORD bound =
        maxBytes.empty() ? CDiagnostic::DEFAULT_MAX_FILE_BYTES : std::strtoul(maxBytes.c_str(), nullptr, 10);
    state.file.Configure(ReadEnvironment(kLogFileVariable), bound);
}

// The caller's text without trailing line ends, and with no line end inside.
std::string OneLine(const char* text)
{
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    std::replace_if(
        line.begin(), line.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
    return line;
}

std::string FormatLine(const char* category, const std::string& text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[64];
    wsprintfA(stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%6lu] ", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond, now.wMilliseconds, GetCurrentThreadId());
    return std::string(stamp) + category + ": " + text;
}

} // namespace

void CDiagnostic::Log(const char* category, const char* text)
{
    if (!category)
        category = "";
    std::string body = OneLine(text);

    LogState& state = State();
    std::lock_guard guard(state.lock);
    // Stamped under the lock, so that the file's lines are in time order.
    std::string line = FormatLine(category, body);
    ConfigureFromEnvironment(state);
    OutputDebugStringA((line + kLineEnd).c_str());
    state.file.Write(line);
    for (ILogSink* sink : state.sinks)
        sink->OnLogLine(category, body.c_str(), line.c_str());
}

void CDiagnostic::LogfUnchecked(const char* category, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(category, format, args);
    va_end(args);
}

void CDiagnostic::LogV(const char* category, const char* format, va_list args)
{
    std::string text;
    if (format)
        FormatText(text, format, args);
    Log(category, text.c_str());
}

void CDiagnostic::SetLogFile(const char* path, DWORD maxBytes)
{
    LogState& state = State();
    std::lock_guard guard(state.lock);
    state.configured = true;
    state.file.Configure(path ? path : "", maxBytes);
}

void CDiagnostic::AddSink(ILogSink* sink)
{
    LogState& state = State();
    std::lock_guard guard(state.lock);
    if (sink && std::find(state.sinks.begin(), state.sinks.end(), sink) == state.sinks.end())
        state.sinks.push_back(sink);
}

void CDiagnostic::RemoveSink(ILogSink* sink)
{
    LogState& state = State();
    std::lock_guard guard(state.lock);
    std::erase(state.sinks, sink);
}

void CDiagnostic::TerminateThreadOutsideLog(HANDLE thread, DWORD exitCode)
{
    WaitOrTerminateThread(thread, 0, exitCode);
}
