// What a long run watches of its own process: open handles, threads and the bytes in use on every heap,
// and whether a series of such figures, taken once a cycle, grows.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace endurance
{

struct FIGURES
{
    DWORD handles = 0;
    DWORD threads = 0;
    size_t heapBytes = 0;        // busy blocks of every heap of the process
    size_t runtimeHeapBytes = 0; // of them, the C runtime's heap, where the library's objects live
    // Of heapBytes, what Wine keeps for good for the threads it ran the library's serial waits on.
    size_t leftoverBytes = 0;
};

FIGURES MeasureProcess();

// The busy bytes of the process's default heap, where Wine keeps its own records.
size_t ProcessHeapBusyBytes();

// What a thread that ends without the loader's thread shutdown leaves on the process's heap for good
// under Wine: its thread-local storage and fiber-local slots. Wine runs each overlapped WaitCommEvent
// that has to wait on a thread of its own that ends so, and a thread ended by force ends so too;
// measured here on threads ended by force, which cost the same. Zero where nothing is left.
size_t MeasureEndedThreadLeftover();

// How far a figure may rise over a run before it counts as growth.
struct TOLERANCE
{
    double handles;
    double threads;
    double heapBytes; // judged less Wine's leftovers
    double runtimeHeapBytes;
};

// The figures of a run, one a cycle, and the verdict on them.
class CFigureSeries
{
public:
    // The first warmUp cycles settle caches, pools and lazily loaded modules and are left out of the
    // verdict.
    // The series reserves its room, so that its own growth stays out of the figures.
    CFigureSeries(size_t warmUp, size_t cycles) : m_warmUp(warmUp) { m_figures.reserve(cycles); }

    void Add(const FIGURES& figures) { m_figures.push_back(figures); }
    size_t Count() const { return m_figures.size(); }

    // Empty when no figure grows; otherwise one line for each that does. A leak of a few bytes a cycle
    // hides in the noise of one cycle but not in a mean: the mean of the last quarter of the cycles
    // after the warm-up is compared with the mean of the first quarter.
    std::string Growth(const TOLERANCE& tolerance) const;
    // The figures of one cycle, counted from 0, as a line.
    std::string Line(size_t cycle) const;
    // The first and last figures, the quarter means and the extremes, for the run's record.
    std::string Summary() const;

private:
    struct QUARTERS
    {
        double first;
        double last;
    };
    template <class GET> QUARTERS Means(GET get) const;

    size_t m_warmUp;
    std::vector<FIGURES> m_figures;
};

} // namespace endurance
