// A card used for a long time: the library opened and closed again and again with the card in its slot,
// and the card pulled out and put back again and again while the library is open, with a second thread
// of the caller reading the library's state all the while. After every cycle the process's handles,
// threads and heap in use are measured and the heaps validated; over the run none of the figures may
// grow.
//
// WAN_ENDURANCE_CYCLES sets the number of cycles of each story (20 by default; the soak runs 200).
#include "rig/stand_in/slim_lock.h"
#include "card_story.h"
#include "process_figures.h"
#include "story_log.h"

#include "rig/heap_check.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

namespace
{

constexpr unsigned kDefaultCycles = 20;
// A cycle of the card coming up takes a few seconds; a loaded machine may take many times that.
constexpr DWORD kCycleStepMs = 90000;

unsigned Cycles()
{
    char text[16] = {};
    if (GetEnvironmentVariableA("WAN_ENDURANCE_CYCLES", text, sizeof text) > 0)
    {
        const unsigned long cycles = std::strtoul(text, nullptr, 10);
        if (cycles >= 4)
            return unsigned(cycles);
    }
    return kDefaultCycles;
}

// What a run may add over its cycles, between the mean of its first and its last quarter. A leak of
// one handle or thread a cycle shows as a quarter of the cycles. The C runtime's heap holds every
// object of the library; measured with the getters paused it stays within a few hundred bytes over a
// run, while a string lost a cycle adds a few KiB over the short run and tens over the long one.
// The process's heaps as a whole also hold what Wine keeps for itself, which moves by tens of KiB.
// Wine also keeps a few hundred bytes for good for each overlapped WaitCommEvent that waits (it runs
// the wait on a thread that ends without the loader's thread shutdown), on Windows nothing: those are
// counted from the library's port threads, each of which arms one such wait, and judged apart.
constexpr double kRuntimeHeapNoise = 8.0 * 1024;
constexpr double kProcessHeapNoise = 48.0 * 1024;
constexpr endurance::TOLERANCE kFlat{2.5, 1.5, kProcessHeapNoise, kRuntimeHeapNoise};
// Each plug and unplug of the rig's card leaves more of Wine's device tree and process start on the
// process's own heap, also with no library in the process at all; there the heaps as a whole are
// reported, not judged.
constexpr endurance::TOLERANCE kFlatBesideTheRig{2.5, 1.5, std::numeric_limits<double>::infinity(),
                                                 kRuntimeHeapNoise};

// The caller's second thread: every getter that is safe at any time, over and over, until stopped.
// None sends a request to the event processor, so none waits for the card. It pauses while the process
// is measured, so that the figures hold none of its passing copies.
class CGetterThread
{
public:
    explicit CGetterThread(CWanImpInternal* wan) : m_thread([this, wan] { Run(wan); }) {}
    ~CGetterThread()
    {
        {
            std::lock_guard<rig::CSlimLock> lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    unsigned Rounds() const { return m_rounds; }

    // Returns once the thread is between two rounds, where it stays until Resume.
    void Pause()
    {
        std::unique_lock<rig::CSlimLock> lock(m_lock);
        m_pause = true;
        m_changed.wait(lock, [this] { return m_idle; });
    }
    void Resume()
    {
        {
            std::lock_guard<rig::CSlimLock> lock(m_lock);
            m_pause = false;
        }
        m_changed.notify_all();
    }

private:
    // Waits while paused; false once stopped.
    bool Proceed()
    {
        std::unique_lock<rig::CSlimLock> lock(m_lock);
        if (m_pause)
        {
            m_idle = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_pause || m_stop; });
            m_idle = false;
        }
        return !m_stop;
    }
    void Run(CWanImpInternal* wan)
    {
        while (Proceed())
        {
            CString text;
            CWanImplementation::CONNECT_STATS_STRUCT stats{};
            CWanDeviceData data;
            DWORD word = 0;
            CWanImpInternal::WAN_POWER_LEVEL level{};
            wan->IsEnabled();
            wan->IsConnected();
            wan->IsRoaming();
            wan->GetCarrierName();
            wan->GetRssi();
            wan->GetAdapterName();
            wan->GetAdapterDescription();
            wan->GetDeviceName();
            wan->GetDeviceDescription();
            wan->GetPhoneNum();
            wan->GetMSID();
            wan->GetIMSI();
            wan->GetHomeOprId();
            wan->GetHomeOprName();
            wan->GetSimStatusBm();
            wan->GetSimStatus();
            wan->GetOperatorSelectionMode();
            wan->GetConnectStatistics(&stats);
            wan->GetConnectionSpeed();
            wan->GetServiceType();
            wan->GetCarrierId();
            wan->GetDiagnosticsData(data);
            data = wan->GetWanDeviceData();
            wan->GetSupportCircuitData();
            wan->GetSelectedDevice(text);
            wan->GetLastWanError(text);
            wan->GetPowerLevel(&word);
            wan->GetPowerLevel(level);
            wan->GetSupportedServiceTypes();
            wan->IsDeviceUsingPowerApi();
            wan->GetProcessorThreadId();
            wan->GetGenericAtResponse();
            wan->GetSmsMailStatus();
            wan->GetSdkVersion();
            ++m_rounds;
            // Leaves the processor room on a loaded machine; the thread still reads hundreds of times
            // a cycle.
            Sleep(1);
        }
    }

    rig::CSlimLock m_lock; // guards the three flags
    rig::CSlimCondition m_changed;
    bool m_stop = false;
    bool m_pause = false;
    bool m_idle = false;
    std::atomic<unsigned> m_rounds{0};
    std::thread m_thread;
};

class LongUse : public CardStory
{
protected:
    void SetUp() override
    {
        CardStory::SetUp();
        cycles = Cycles();
        waitLeftover = endurance::MeasureEndedThreadLeftover();
        std::printf("%u cycles; Wine keeps %zu bytes for each serial wait\n", cycles, waitLeftover);
        getters = std::make_unique<CGetterThread>(Internal());
    }
    void TearDown() override
    {
        getters.reset();
        CardStory::TearDown();
    }

    // Measures the process after a cycle whose log lines follow cycleLog's mark; false when a heap is
    // corrupt.
    bool Measure(endurance::CFigureSeries& series, const StoryLog& cycleLog)
    {
        const std::string lines = cycleLog.Since();
        for (size_t at = lines.find(kPortThreadStarted); at != std::string::npos;
             at = lines.find(kPortThreadStarted, at + 1))
            ++serialWaits;
        getters->Pause();
        EXPECT_TRUE(rig::FindCorruptHeaps().empty()) << "after cycle " << series.Count();
        endurance::FIGURES figures = endurance::MeasureProcess();
        figures.leftoverBytes = serialWaits * waitLeftover;
        series.Add(figures);
        getters->Resume();
        std::printf("%s", series.Line(series.Count() - 1).c_str());
        // The records of callbacks and of the card's commands and events would grow with the run; only
        // the last cycle's are kept.
        caller.Clear();
        Card().ClearReceived();
        Card().ClearEvents();
        return !HasFailure();
    }
    void Report(const char* story, const endurance::CFigureSeries& series, const endurance::TOLERANCE& flat,
                DWORD started)
    {
        std::printf("%s: %zu cycles in %lu s, the getters read %u times\n%s", story, series.Count(),
                    (GetTickCount() - started) / 1000, getters->Rounds(), series.Summary().c_str());
        EXPECT_EQ(series.Growth(flat), "");
        EXPECT_GT(getters->Rounds(), cycles) << "the getter thread ran along";
    }
    // Warm-up: the first cycles load modules and fill caches that stay.
    size_t WarmUp() const { return std::max<size_t>(2, cycles / 10); }

    // What the library logs as a port's I/O thread starts and arms its first wait for bytes.
    static constexpr char kPortThreadStarted[] = "CPortComm: IoThread running.";

    unsigned cycles = 0;
    size_t waitLeftover = 0;
    size_t serialWaits = 0;
    std::unique_ptr<CGetterThread> getters;
};

TEST_F(LongUse, OpenedAndClosedAgainAndAgainWithTheCardInItsSlot)
{
    endurance::CFigureSeries series(WarmUp(), cycles);
    const DWORD started = GetTickCount();
    for (unsigned cycle = 0; cycle < cycles; ++cycle)
    {
        const StoryLog cycleLog;
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("NetworkAvailable", kCycleStepMs)) << "cycle " << cycle << caller.Story();
        wan->Close();
        ASSERT_EQ(caller.Names().back(), "Closed") << "cycle " << cycle;
        ASSERT_EQ(Internal()->GetProcessorThreadId(), 0u) << "cycle " << cycle;
        ASSERT_TRUE(Measure(series, cycleLog));
    }
    Report("open and close", series, kFlat, started);
}

TEST_F(LongUse, PulledOutAndPutBackAgainAndAgainWhileOpen)
{
    OpenUntilRegistered();
    endurance::CFigureSeries series(WarmUp(), cycles);
    const DWORD started = GetTickCount();
    for (unsigned cycle = 0; cycle < cycles; ++cycle)
    {
        const StoryLog cycleLog;
        caller.Clear();
        slot->Unplug();
        ASSERT_TRUE(caller.WaitFor("CardNotDetected", kCycleStepMs)) << "cycle " << cycle << caller.Story();
        slot->Plug();
        ASSERT_TRUE(caller.WaitFor("NetworkAvailable", kCycleStepMs)) << "cycle " << cycle << caller.Story();
        ASSERT_TRUE(Measure(series, cycleLog));
    }
    Report("pull out and put back", series, kFlatBesideTheRig, started);
}

} // namespace
