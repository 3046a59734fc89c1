#include "process_figures.h"

#include <malloc.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

namespace endurance
{

namespace
{

// Handle values are multiples of four from 4 up, handed out lowest first.
constexpr ULONG_PTR kHandleStep = 4;
constexpr ULONG_PTR kHighestHandleLooked = 0x40000;

// What Wine leaves open for the rig itself at each plug and unplug of a card, measured with no library
// in the process: the file of the host helper that starts and stops a cable, once for each start, and
// a key of the device tree at each device the rig makes.
constexpr const wchar_t* kRigLeftovers[] = {L"\\host_helper.sh",
                                            L"\\REGISTRY\\Machine\\System\\CurrentControlSet\\Enum"};

constexpr ULONG OBJECT_NAME_INFORMATION_CLASS = 1;
using QUERY_OBJECT_FN = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

// The object's name as Wine's object manager spells it; empty when it has none.
std::wstring ObjectName(QUERY_OBJECT_FN query, HANDLE handle)
{
    struct NAME
    {
        USHORT Length;
        USHORT MaximumLength;
        PWSTR Buffer;
    };
    alignas(8) BYTE buffer[1024] = {};
    ULONG length = 0;
    if (query == nullptr || query(handle, OBJECT_NAME_INFORMATION_CLASS, buffer, sizeof buffer, &length) != 0)
        return {};
    const NAME* name = reinterpret_cast<const NAME*>(buffer);
    return name->Buffer ? std::wstring(name->Buffer, name->Length / sizeof(wchar_t)) : std::wstring();
}

bool IsRigLeftover(const std::wstring& name)
{
    for (const wchar_t* leftover : kRigLeftovers)
    {
        const std::wstring tail(leftover);
        if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

DWORD CountHandles()
{
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
        return count;
    // Wine answers 0 handles; each handle value is asked about instead, which also tells the rig's
    // leftovers apart.
    const auto query = reinterpret_cast<QUERY_OBJECT_FN>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    DWORD flags = 0;
    for (ULONG_PTR value = kHandleStep; value <= kHighestHandleLooked; value += kHandleStep)
    {
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        if (GetHandleInformation(handle, &flags) && !IsRigLeftover(ObjectName(query, handle)))
            ++count;
    }
    return count;
}

DWORD CountThreads()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    DWORD count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self)
            ++count;
    CloseHandle(snapshot);
    return count;
}

// With its heap checks on, Wine fills a freed block with this pattern and holds it back a while, still
// walked as busy (its own records may come to lie inside it later); a block that begins with two
// words of it is such a free block, however many the heap holds at the moment.
constexpr DWORD kFreedFill = 0xFEEEFEEE;
constexpr size_t kFillWordsLooked = 2;

bool IsFreedFill(const PROCESS_HEAP_ENTRY& entry)
{
    const auto* words = static_cast<const DWORD*>(entry.lpData);
    const size_t count = std::min<size_t>(entry.cbData / sizeof(DWORD), kFillWordsLooked);
    if (count == 0)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (words[i] != kFreedFill)
            return false;
    return true;
}

size_t BusyBytes(HANDLE heap)
{
    size_t bytes = 0;
    if (!HeapLock(heap))
        return 0;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry))
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && !IsFreedFill(entry))
            bytes += entry.cbData;
    HeapUnlock(heap);
    return bytes;
}

size_t BusyHeapBytes()
{
    // Heaps may be made between the two calls; a few more slots than counted are asked for.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(std::min<size_t>(GetProcessHeaps(DWORD(heaps.size()), heaps.data()), heaps.size()));
    size_t bytes = 0;
    for (HANDLE heap : heaps)
        bytes += BusyBytes(heap);
    return bytes;
}

// A thread that tells it runs, then waits to be ended.
DWORD WINAPI RunUntilEnded(void* running)
{
    SetEvent(static_cast<HANDLE>(running));
    Sleep(INFINITE);
    return 0;
}

} // namespace

FIGURES MeasureProcess()
{
    FIGURES figures;
    figures.handles = CountHandles();
    figures.threads = CountThreads();
    figures.heapBytes = BusyHeapBytes();
    figures.runtimeHeapBytes = BusyBytes(reinterpret_cast<HANDLE>(_get_heap_handle()));
    return figures;
}

size_t ProcessHeapBusyBytes()
{
    return BusyBytes(GetProcessHeap());
}

// The process heap's bytes that stay for each thread ended by force. The thread's procedure is a
// function of its own: a lambda converts only to the default calling convention, which at 32 bits is not
// the one CreateThread calls.
size_t MeasureEndedThreadLeftover()
{
    constexpr int kThreads = 8;
    const auto endOne = [&]
    {
        const HANDLE running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const HANDLE thread =
            running ? CreateThread(nullptr, 0, RunUntilEnded, running, 0, nullptr) : nullptr;
        // Ended once it runs its procedure, so that its start-up is complete.
        if (thread && WaitForSingleObject(running, INFINITE) == WAIT_OBJECT_0)
        {
            TerminateThread(thread, 1);
            WaitForSingleObject(thread, INFINITE);
        }
        if (thread)
            CloseHandle(thread);
        if (running)
            CloseHandle(running);
    };
    // The first one may settle lists of the loader's that then stay.
    endOne();
    const size_t before = ProcessHeapBusyBytes();
    for (int i = 0; i < kThreads; ++i)
        endOne();
    const size_t after = ProcessHeapBusyBytes();
    return after > before ? (after - before) / kThreads : 0;
}

template <class GET> CFigureSeries::QUARTERS CFigureSeries::Means(GET get) const
{
    const size_t start = std::min(m_warmUp, m_figures.size());
    const size_t measured = m_figures.size() - start;
    const size_t quarter = std::max<size_t>(1, measured / 4);
    QUARTERS means{0, 0};
    if (measured == 0)
        return means;
    for (size_t i = 0; i < quarter; ++i)
    {
        means.first += double(get(m_figures[start + i]));
        means.last += double(get(m_figures[m_figures.size() - 1 - i]));
    }
    means.first /= double(quarter);
    means.last /= double(quarter);
    return means;
}

std::string CFigureSeries::Growth(const TOLERANCE& tolerance) const
{
    std::string growth;
    char line[160];
    auto check = [&](const char* what, double allowed, auto get)
    {
        const QUARTERS means = Means(get);
        if (means.last - means.first > allowed)
        {
            std::snprintf(line, sizeof line, "%s grew from %.1f to %.1f (allowed: %.0f)\n", what, means.first,
                          means.last, allowed);
            growth += line;
        }
    };
    check("handles", tolerance.handles, [](const FIGURES& f) { return f.handles; });
    check("threads", tolerance.threads, [](const FIGURES& f) { return f.threads; });
    check("heap bytes less Wine's leftovers", tolerance.heapBytes,
          [](const FIGURES& f) { return f.heapBytes - f.leftoverBytes; });
    check("C runtime heap bytes", tolerance.runtimeHeapBytes,
          [](const FIGURES& f) { return f.runtimeHeapBytes; });
    return growth;
}

std::string CFigureSeries::Line(size_t cycle) const
{
    char line[160];
    const FIGURES& f = m_figures.at(cycle);
    std::snprintf(line, sizeof line,
                  "cycle %zu: %lu handles, %lu threads, %zu heap bytes (%zu of the C runtime, %zu Wine's "
                  "leftovers)\n",
                  cycle, static_cast<unsigned long>(f.handles), static_cast<unsigned long>(f.threads),
                  f.heapBytes, f.runtimeHeapBytes, f.leftoverBytes);
    return line;
}

std::string CFigureSeries::Summary() const
{
    if (m_figures.empty())
        return "no cycles\n";
    std::string summary;
    char line[200];
    auto describe = [&](const char* what, auto get)
    {
        double low = double(get(m_figures.front()));
        double high = low;
        for (const FIGURES& f : m_figures)
        {
            low = std::min(low, double(get(f)));
            high = std::max(high, double(get(f)));
        }
        const QUARTERS means = Means(get);
        std::snprintf(line, sizeof line,
                      "  %-10s first %.0f, last %.0f; quarter means %.1f -> %.1f; range %.0f .. %.0f\n", what,
                      double(get(m_figures.front())), double(get(m_figures.back())), means.first, means.last,
                      low, high);
        summary += line;
    };
    describe("handles", [](const FIGURES& f) { return f.handles; });
    describe("threads", [](const FIGURES& f) { return f.threads; });
    describe("heap bytes", [](const FIGURES& f) { return f.heapBytes; });
    describe("less Wine", [](const FIGURES& f) { return f.heapBytes - f.leftoverBytes; });
    describe("C runtime", [](const FIGURES& f) { return f.runtimeHeapBytes; });
    return summary;
}

} // namespace endurance
