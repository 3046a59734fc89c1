// What the benchmark programs share: the clock, medians, the table rows they print, the bare Win32
// exchange that is the floor of every AT exchange, and the meters of the library's threads and heap.
//
// Every program prints one row an item, "ROW <item>|<measured>|<floor>|<comparison>|<bound>|<verdict>",
// and for a miss one or more "CAUSE <item>|<text>" lines; scripts/bench lays them out as one table.
// Other lines are detail for the program's log. Used from one thread, the program's own.
#pragma once

#include "sim_modem/sim_text.h"

#include <windows.h>

#include <string>
#include <vector>

namespace bench
{

// --- time ---------------------------------------------------------------------------------------------

LONGLONG Now();
double MsBetween(LONGLONG from, LONGLONG to);
double Median(std::vector<double> values);

// --- the table --------------------------------------------------------------------------------------------

// One item of the table. The verdict is PASS when the comparison holds against the bound; a row
// without a bound is shown for what it explains, with the verdict "info".
struct ROW
{
    std::string item;
    std::string measured;
    std::string floor;
    std::string comparison;
    std::string bound;
    bool pass = false;
};
constexpr char NO_BOUND[] = "";

void PrintRow(const ROW& row);
void PrintCause(const std::string& item, const std::string& text);
using rig::Format;

// --- the bare exchange ---------------------------------------------------------------------------------

// A COM port opened and set up as the library's transport opens its ports (the same flags, queues,
// time-outs and line settings), driven by the simplest loop Win32 allows: write the command, read
// until its final result. No thread, ring or parser stands between the caller and the port, so what
// one exchange costs here is what the platform and the card cost: the floor of the transport's.
class CBarePort
{
public:
    // Opens COMn; throws std::runtime_error when it cannot.
    explicit CBarePort(UINT port, DWORD baud = 115200);
    ~CBarePort();
    CBarePort(const CBarePort&) = delete;
    CBarePort& operator=(const CBarePort&) = delete;

    // Writes line as it stands; for an AT command also reads until its final result (or the prompt of
    // a message body). Answers the milliseconds it took, or a negative value when no final result came
    // within timeoutMs. The bytes read go to *answer.
    double Exchange(const std::string& line, std::string* answer = nullptr, DWORD timeoutMs = 10000);
    // Writes line and waits for nothing; the milliseconds the write took, or a negative value.
    double WriteOnly(const std::string& line);
    // Reads until a whole line has arrived unasked; the time at which the read returned with it, or 0.
    LONGLONG AwaitLine(DWORD timeoutMs);
    // Awaits a received character as a comm event, as the transport's port thread does while the card
    // is quiet, for at most timeoutMs; false when the wait could not be armed.
    bool AwaitCommEvent(DWORD timeoutMs);

private:
    bool WriteAll(const std::string& bytes);
    // One read of what the port holds, bounded by the port's read time-outs; false on failure.
    bool ReadSome(std::string& text);

    HANDLE m_hPort = INVALID_HANDLE_VALUE;
    HANDLE m_hEvent = nullptr;
};

// Whether text (what a card sent after a command) holds the command's final result.
bool HasFinalResult(const std::string& text);
bool IsAtCommand(const std::string& line);

// --- threads and heap ------------------------------------------------------------------------------------

// The process's threads as they stand, with their CPU times; threads that end keep their times as long
// as the handle opened here is held.
class CThreadCensus
{
public:
    CThreadCensus() = default;
    ~CThreadCensus();
    CThreadCensus(const CThreadCensus&) = delete;
    CThreadCensus& operator=(const CThreadCensus&) = delete;

    struct THREAD
    {
        DWORD id = 0;
        HANDLE handle = nullptr;
        std::string startModule; // the module holding the thread's start address
    };

    // Adds the threads that run now and were not known yet.
    void Take();
    const std::vector<THREAD>& Threads() const { return m_threads; }
    bool Knows(DWORD id) const;

private:
    std::vector<THREAD> m_threads;
};

// User and kernel time of a thread, or of the process, in milliseconds.
double ThreadCpuMs(HANDLE thread);
double ProcessCpuMs();

// The CPU that the process, and each thread a census knew at the start, spent since the start.
class CCpuWindow
{
public:
    explicit CCpuWindow(const CThreadCensus& census);
    double ElapsedMs() const { return MsBetween(m_start, Now()); }
    double ProcessMs() const { return ProcessCpuMs() - m_processAtStart; }
    // Thread index of the census as it was at the start.
    double ThreadMs(size_t index) const;
    size_t ThreadCount() const { return m_threadsAtStart.size(); }

private:
    const CThreadCensus& m_census;
    std::vector<double> m_threadsAtStart;
    double m_processAtStart;
    LONGLONG m_start;
};

// Bytes in use in all of the process's heaps, summed over their busy blocks.
size_t HeapBytesInUse();

} // namespace bench
