/*
 * Times command exchanges on a bare serial port and meters the CPU and heap of the running
 * process. An exchange writes its line and then appends reads to one growing text until that text
 * shows a final result, with performance counter readings around the whole. The port's operations
 * share a single event, so they run one at a time and each finishes before the next begins. For
 * CPU, a census must be taken before a window is built on it, because the window pairs its start
 * times with the census's threads by index.
 */
#include "bench_support.h"

#include "device/comm/port_comm.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace bench
{

namespace
{

// NtQueryInformationThread's class for a thread's start address, which the platform's headers leave out.
constexpr ULONG THREAD_START_ADDRESS_CLASS = 9;
using NT_QUERY_INFORMATION_THREAD = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// Final results of 3GPP TS 27.007 and V.250 that end a command's answer.
constexpr const char* FINAL_LINES[] = {"OK", "ERROR", "NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE"};
// Matched at the start of a line only, because these results can carry more text, as in "+CME
// ERROR: 10" or "CONNECT 115200".
constexpr const char* FINAL_PREFIXES[] = {"+CME ERROR", "+CMS ERROR", "CONNECT"};
constexpr char BODY_PROMPT[] = "> ";

// A FILETIME counts units of 100 ns, 10,000 to the millisecond: 156,250 units give 15.625 ms. The
// halves are joined through the union because a FILETIME need not be aligned for a 64-bit read.
double FileTimeMs(const FILETIME& time)
{
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return double(value.QuadPart) / 10000.0;
}

std::string ModuleOf(const void* address)
{
    HMODULE module = nullptr;
    // The flags make the call take an address inside a module in place of a name, and leave the
    // module's reference count alone, so nothing has to be freed here.
    if (!address || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                            GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                        static_cast<LPCSTR>(address), &module))
        return "?";
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    const char* name = std::strrchr(path, '\\');
    return name ? name + 1 : path;
}

std::string StartModule(HANDLE thread)
{
    // Looked up once, at the first call; a null result is kept too and gives "?" for each thread.
    static const auto query = reinterpret_cast<NT_QUERY_INFORMATION_THREAD>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    void* start = nullptr;
    if (!query || query(thread, THREAD_START_ADDRESS_CLASS, &start, sizeof start, nullptr) != 0)
        return "?";
    return ModuleOf(start);
}

} // namespace

LONGLONG Now()
{
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double MsBetween(LONGLONG from, LONGLONG to)
{
    // The counter's frequency is fixed while the system runs, so one query serves all calls. At
    // 10,000,000 ticks a second, a difference of 25,000 ticks gives 2.5 ms.
    static const LONGLONG frequency = []
    {
        LARGE_INTEGER value = {};
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    return double(to - from) * 1000.0 / double(frequency);
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count averages the
// middle two: {4, 1, 3, 2} sorts to 1, 2, 3, 4, middle is 2, and the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintRow(const ROW& row)
{
    // An empty bound decides the verdict first, so pass has no effect on such a row.
    std::printf("ROW %s|%s|%s|%s|%s|%s\n", row.item.c_str(), row.measured.c_str(), row.floor.c_str(),
                row.comparison.c_str(), row.bound.c_str(),
                row.bound.empty() ? "info"
                : row.pass        ? "PASS"
                                  : "MISS");
    std::fflush(stdout);
}

void PrintCause(const std::string& item, const std::string& text)
{
    std::printf("CAUSE %s|%s\n", item.c_str(), text.c_str());
    std::fflush(stdout);
}

// Leading plus signs are skipped, so "+++ATH" counts as a command, while "+++" alone does not and
// is written without waiting for an answer.
bool IsAtCommand(const std::string& line)
{
    const size_t start = line.find_first_not_of('+');
    return start != std::string::npos && line.size() >= start + 2 && std::toupper(line[start]) == 'A' &&
           std::toupper(line[start + 1]) == 'T';
}

bool HasFinalResult(const std::string& text)
{
    // The prompt has no line end after it, so the loop below would never see it as a complete
    // line.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, BODY_PROMPT) == 0)
        return true;
    // Only whole lines count: a line ends in "\r\n" and the text was split at line ends by the card.
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            break; // the last line is not complete yet
        const std::string line = text.substr(start, end - start);
        for (const char* final : FINAL_LINES)
            if (line == final)
                return true;
        for (const char* prefix : FINAL_PREFIXES)
            if (line.compare(0, std::strlen(prefix), prefix) == 0)
                return true;
        // Steps over one character, so "\r\n" yields an extra empty line that matches nothing. For
        // "\r\nOK\r\n" the lines are "", "" and then "OK".
        start = end + 1;
    }
    return false;
}

// --- CBarePort -----------------------------------------------------------------------------------------

CBarePort::CBarePort(UINT port, DWORD baud)
{
    // The device prefix is needed for port numbers above 9, which a plain COM name does not open.
    const std::string name = "\\\\.\\COM" + std::to_string(port);
    // The flags of the transport's event-driven ports.
    m_hPort = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr);
    // Manual-reset, so the event stays signalled after a completion until the next operation
    // resets it.
    m_hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (m_hPort == INVALID_HANDLE_VALUE || !m_hEvent)
        throw std::runtime_error(Format("cannot open %s: error %lu", name.c_str(), GetLastError()));
    const DWORD error = CPortComm::ApplyPortSettings(m_hPort, baud, CDeviceComm::DEFAULT_BYTE_SIZE, NOPARITY);
    if (error != ERROR_SUCCESS)
        throw std::runtime_error(Format("cannot set up %s: error %lu", name.c_str(), error));
}

CBarePort::~CBarePort()
{
    if (m_hPort != INVALID_HANDLE_VALUE)
    {
        CancelIo(m_hPort);
        CloseHandle(m_hPort);
    }
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

bool CBarePort::WriteAll(const std::string& bytes)
{
    OVERLAPPED overlapped = {};
    overlapped.hEvent = m_hEvent;
    ResetEvent(m_hEvent);
    DWORD written = 0;
    if (!WriteFile(m_hPort, bytes.data(), DWORD(bytes.size()), nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING)
        return false;
    // Waits for completion, which also keeps the stack's OVERLAPPED alive for as long as the
    // system may write to it. A short write counts as failure.
    return GetOverlappedResult(m_hPort, &overlapped, &written, TRUE) && written == bytes.size();
}

bool CBarePort::ReadSome(std::string& text)
{
    char buffer[CPortComm::IO_CHUNK];
    OVERLAPPED overlapped = {};
    overlapped.hEvent = m_hEvent;
    ResetEvent(m_hEvent);
    DWORD read = 0;
    if (!ReadFile(m_hPort, buffer, sizeof buffer, nullptr, &overlapped) && GetLastError() != ERROR_IO_PENDING)
        return false;
    if (!GetOverlappedResult(m_hPort, &overlapped, &read, TRUE))
        return false;
    // A read that timed out succeeds with zero bytes and adds nothing; callers loop and keep their
    // own time limit.
    text.append(buffer, read);
    return true;
}

double CBarePort::Exchange(const std::string& line, std::string* answer, DWORD timeoutMs)
{
    const LONGLONG start = Now();
    if (!WriteAll(line))
        return -1;
    std::string text;
    if (IsAtCommand(line))
    {
        while (!HasFinalResult(text))
        {
            // The limit is checked between reads, so the last read can run past it by the port's
            // read time-out. On failure *answer is left untouched.
            if (MsBetween(start, Now()) > timeoutMs || !ReadSome(text))
                return -1;
        }
    }
    const double ms = MsBetween(start, Now());
    if (answer)
        *answer = text;
    return ms;
}

double CBarePort::WriteOnly(const std::string& line)
{
    const LONGLONG start = Now();
    return WriteAll(line) ? MsBetween(start, Now()) : -1;
}

LONGLONG CBarePort::AwaitLine(DWORD timeoutMs)
{
    const LONGLONG start = Now();
    std::string text;
    while (MsBetween(start, Now()) < timeoutMs)
    {
        if (!ReadSome(text))
            return 0;
        const size_t end = text.find_last_of('\n');
        // Needs some text before the last line feed. A lone "\r\n" keeps the loop reading; in
        // "\r\nRING\r\n" the text starts at 2 and the last line feed is at 7, so the line is
        // complete.
        if (end != std::string::npos && text.find_first_not_of("\r\n") < end)
            return Now();
    }
    return 0;
}

bool CBarePort::AwaitCommEvent(DWORD timeoutMs)
{
    if (!SetCommMask(m_hPort, EV_RXCHAR))
        return false;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = m_hEvent;
    ResetEvent(m_hEvent);
    DWORD mask = 0;
    if (!WaitCommEvent(m_hPort, &mask, &overlapped) && GetLastError() != ERROR_IO_PENDING)
        return false;
    if (WaitForSingleObject(m_hEvent, timeoutMs) == WAIT_TIMEOUT)
    {
        // Clearing the mask ends the wait, as the transport ends its own.
        SetCommMask(m_hPort, 0);
        // The wait must have finished before this returns, because the system still refers to
        // overlapped and mask on the stack. A timeout then answers true, like an arrived
        // character.
        DWORD transferred = 0;
        GetOverlappedResult(m_hPort, &overlapped, &transferred, TRUE);
    }
    return true;
}

// --- threads and heap ----------------------------------------------------------------------------------

CThreadCensus::~CThreadCensus()
{
    for (const THREAD& thread : m_threads)
        CloseHandle(thread.handle);
}

bool CThreadCensus::Knows(DWORD id) const
{
    return std::any_of(m_threads.begin(), m_threads.end(),
                       [&](const THREAD& thread) { return thread.id == id; });
}

// Only appends, so an index into the list keeps its meaning across later calls, which CCpuWindow
// relies on.
void CThreadCensus::Take()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    const DWORD process = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        // The snapshot covers the threads of the whole system, so other processes' threads are
        // dropped here.
        if (entry.th32OwnerProcessID != process || Knows(entry.th32ThreadID))
            continue;
        HANDLE handle = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (handle)
            m_threads.push_back({entry.th32ThreadID, handle, StartModule(handle)});
    }
    CloseHandle(snapshot);
}

double ThreadCpuMs(HANDLE thread)
{
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(thread, &created, &ended, &kernel, &user))
        return 0;
    return FileTimeMs(kernel) + FileTimeMs(user);
}

double ProcessCpuMs()
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    return FileTimeMs(kernel) + FileTimeMs(user);
}

// Keeps a reference, so the census must outlive the window. Threads a later Take adds have no
// start time here and lie beyond ThreadCount().
CCpuWindow::CCpuWindow(const CThreadCensus& census) : m_census(census)
{
    for (const auto& thread : census.Threads())
        m_threadsAtStart.push_back(ThreadCpuMs(thread.handle));
    m_processAtStart = ProcessCpuMs();
    m_start = Now();
}

double CCpuWindow::ThreadMs(size_t index) const
{
    return ThreadCpuMs(m_census.Threads()[index].handle) - m_threadsAtStart[index];
}

size_t HeapBytesInUse()
{
    // Leaves room for 16 heaps created between the two calls; the second call's count then trims
    // the list.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
    size_t bytes = 0;
    for (HANDLE heap : heaps)
    {
        // The lock keeps other threads from changing the heap during the walk.
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        // A zeroed entry starts the walk at the first block. Only busy blocks are summed, so free
        // space and the heap's own overhead stay out.
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                bytes += entry.cbData;
        HeapUnlock(heap);
    }
    return bytes;
}

} // namespace bench
