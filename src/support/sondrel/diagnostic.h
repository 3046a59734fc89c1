// Sondrel: the library's log.
//
// Every layer writes through CDiagnostic::Log and CDiagnostic::Logf with a literal category ("WAN FSM",
// "DEVICE COMM", ...). Each call becomes one whole line,
//
//     2024-05-17 14:03:22.481 [  1234] WAN FSM: Open
//
// (local time, the writing thread's id, the category, the text without its trailing line ends; a line end
// inside the text becomes a blank, so that one call never spreads over several lines). The line goes to
// the debugger (OutputDebugStringA), to the log file when one is configured, and to every installed sink.
//
// The log file is configured by the environment of the host process, read once at the first line:
//     VELNOR_WAN_LOG_FILE       path of the file; lines are appended
//     VELNOR_WAN_LOG_MAX_BYTES  bound of the file in bytes (decimal; default 1 MiB, at least 4 KiB)
// or by SetLogFile, which wins over the environment. When the next line would take the file past its
// bound, the file is renamed to the same path followed by ".1" (replacing an older one) and a new file is
// begun, so at most twice the bound is ever kept.
//
// Any thread may log. One lock serialises the lines: a line is formatted, written to each target and
// handed to the sinks while it is held. A sink therefore must not log.
#pragma once

#include <wan/wan_export.h>
#include <wan/wan_string.h>

#include <windows.h>

#include <cstdarg>

// A receiver of the log lines, installed with CDiagnostic::AddSink. Called under the log's lock on the
// writing thread; text is the caller's text, line the whole line as written to the file (no line end).
class ILogSink
{
public:
    virtual void OnLogLine(const char* category, const char* text, const char* line) = 0;

protected:
    ~ILogSink() = default;
};

class CDiagnostic
{
public:
    static constexpr DWORD DEFAULT_MAX_FILE_BYTES = 1024 * 1024;
    static constexpr DWORD MIN_MAX_FILE_BYTES = 4 * 1024;

    static void Log(const char* category, const char* text);
    // Refuses at compile time anything but numbers, enumerators and pointers, which catches a CString
    // passed whole; a string goes as text.GetString().
    template <typename... ARGS> static void Logf(const char* category, const char* format, ARGS... args)
    {
        static_assert((FormatArgument<ARGS> && ...), "a string goes to a format as text.GetString()");
        LogfUnchecked(category, format, args...);
    }
    static void LogfUnchecked(const char* category, const char* format, ...);
    static void LogV(const char* category, const char* format, va_list args);

    // Sends the lines to path (null or empty: to no file), bounded by maxBytes. Replaces what the
    // environment configured.
    static void SetLogFile(const char* path, DWORD maxBytes = DEFAULT_MAX_FILE_BYTES);

    static void AddSink(ILogSink* sink);
    static void RemoveSink(ILogSink* sink);

    // Ends a thread that did not stop in time by force, holding the log's lock meanwhile: a thread
    // ended in the middle of writing a line would leave the lock held for good, and every thread that
    // logs after it would wait without end.
    static void TerminateThreadOutsideLog(HANDLE thread, DWORD exitCode);
};
