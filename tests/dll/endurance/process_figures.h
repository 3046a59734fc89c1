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
};

FIGURES MeasureProcess();

// How far a figure may rise over a run before it counts as growth.
struct TOLERANCE
{
    double handles;
    double threads;
    double heapBytes;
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
