// Every AT parser that a driver of the device table registers, fed mutated answers through the
// transport's line splitter: bit flips, cuts, doubled fields, overlong and huge numbers, lost quotes,
// stray commas and line ends, control characters. No answer may crash a parser, corrupt the heap or
// hang the receiver. The mutations come from a seeded generator, so a failure names the driver, the
// prefix and the mutation that repeat it.
//
// WAN_AT_MUTATIONS sets the mutations per parser (the default is the short form that CI runs);
// WAN_AT_MUTATION_ONLY ("CdmaModemType63 +GMR") keeps to the drivers whose class name holds its first
// word and to the prefix that is its second, to repeat a failure.
#include "at_answers.h"

#include "detection/device_table.h"
#include "device/at_device.h"
#include "rig/heap_check.h"
#include "rig/owned.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace
{

constexpr int SHORT_FORM_MUTATIONS = 2000;
constexpr int INHERITED_SHORT_FORM_MUTATIONS = 100;
// How long one answer may keep a parser busy before the test calls it a hang: a parser that loops
// spends the processor time, one that waits for ever spends the wall-clock time. A loaded machine can
// stall a process for many seconds of the latter, so processor time is the sharper measure.
constexpr uint64_t HANG_CPU_MS = 10000;
constexpr DWORD HANG_WALL_MS = 180000;
constexpr size_t MAX_ANSWER_LENGTH = 4096;

// The transport of a driver, reached as its own subclasses reach it.
struct CTransportOf : CAtDevice
{
    static CAtModemComm* Of(CAtDevice& device) { return (device.*(&CTransportOf::m_pModemComm)).get(); }
};

// splitmix64: small, and the same sequence on every width.
class CRandom
{
public:
    explicit CRandom(uint64_t seed) : m_state(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }

private:
    uint64_t m_state;
};

uint64_t Hash(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The positions of one of the characters in text.
std::vector<size_t> Find(const std::string& text, const char* characters)
{
    std::vector<size_t> at;
    for (size_t i = text.find_first_of(characters); i != std::string::npos;
         i = text.find_first_of(characters, i + 1))
        at.push_back(i);
    return at;
}

void MutateOnce(std::string& text, CRandom& random, const std::string& other)
{
    static const char* const kNumbers[] = {
        "4294967295",           "4294967296", "-2147483648", "2147483647", "-1",
        "99999999999999999999", "0",          "65536",       "255",        "256"};
    static const char kControls[] = {'\0', '\x01', '\x1A', '\x1B', '\x7F', '\xFF', '\r', '\n', '\t', '"'};
    const size_t at = random.Below(text.size() + 1);
    switch (random.Below(12))
    {
    case 0: // a bit flip
        if (!text.empty())
            text[random.Below(text.size())] ^= static_cast<char>(1u << random.Below(8));
        break;
    case 1: // cut short
        text.resize(at);
        break;
    case 2: // a field doubled
    {
        const auto commas = Find(text, ",:");
        if (commas.empty())
            break;
        const size_t start = commas[random.Below(commas.size())];
        const size_t end = std::min(text.find_first_of(",\r\n", start + 1), text.size());
        text.insert(end, text.substr(start, end - start));
        break;
    }
    case 3: // a number replaced by an overlong or huge one
    {
        const auto digits = Find(text, "0123456789");
        const std::string number = kNumbers[random.Below(std::size(kNumbers))];
        if (digits.empty())
        {
            text.insert(at, number);
            break;
        }
        const size_t start = digits[random.Below(digits.size())];
        const size_t end = std::min(text.find_first_not_of("0123456789ABCDEFabcdef", start), text.size());
        text.replace(start, end - start, number);
        break;
    }
    case 4: // a quote lost
    {
        const auto quotes = Find(text, "\"");
        if (!quotes.empty())
            text.erase(quotes[random.Below(quotes.size())], 1);
        break;
    }
    case 5: // a stray comma, parenthesis or colon
        text.insert(at, 1, ",,():-"[random.Below(6)]);
        break;
    case 6: // a control character
        text.insert(at, 1, kControls[random.Below(std::size(kControls))]);
        break;
    case 7: // many fields
        text.insert(at, std::string(random.Below(400), ','));
        break;
    case 8: // a line many times
    {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string line = text.substr(0, end + 1);
        for (size_t i = random.Below(50); i > 0 && text.size() < MAX_ANSWER_LENGTH; --i)
            text.insert(0, line);
        break;
    }
    case 9: // another answer's piece spliced in
        if (!other.empty())
        {
            const size_t start = random.Below(other.size());
            text.insert(at, other.substr(start, random.Below(other.size() - start + 1)));
        }
        break;
    case 10: // a long run of one character
        text.insert(at, std::string(random.Below(600), "A0\"F "[random.Below(5)]));
        break;
    default: // a piece dropped
        if (!text.empty())
            text.erase(random.Below(text.size()), random.Below(16));
        break;
    }
    if (text.size() > MAX_ANSWER_LENGTH)
        text.resize(MAX_ANSWER_LENGTH);
}

// What a crash or a hang reports: the driver, the prefix and the mutation in hand.
struct CURRENT
{
    std::atomic<uint64_t> progress{0};
    char driver[128] = {};
    char prefix[32] = {};
    int mutation = 0;
    std::string text;
};
CURRENT g_current;

void PrintCurrent(const char* what)
{
    std::string shown;
    for (unsigned char c : g_current.text)
    {
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), c >= 0x20 && c < 0x7F && c != '\\' ? "%c" : "\\x%02X", c);
        shown += escaped;
    }
    std::fprintf(stderr, "%s in the parser of %s for %s, mutation %d: \"%s\"\n", what, g_current.driver,
                 g_current.prefix, g_current.mutation, shown.c_str());
    std::fflush(stderr);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception)
{
    char what[64];
    std::snprintf(what, sizeof(what), "exception 0x%08lX",
                  static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
    PrintCurrent(what);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Ends the test when the parsers stop making progress: a parser that loops on an answer would hold the
// receiver thread, and with it the card, for ever.
class CWatchdog
{
public:
    CWatchdog()
    {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &m_worker, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        m_thread = std::thread([this] { Watch(); });
    }
    ~CWatchdog()
    {
        SetEvent(m_stop);
        m_thread.join();
        CloseHandle(m_stop);
        CloseHandle(m_worker);
    }
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

private:
    static constexpr DWORD WATCH_INTERVAL_MS = 200;

    // The processor time the testing thread has spent, in milliseconds.
    uint64_t WorkerCpuMs() const
    {
        FILETIME created, exited, kernel, user;
        if (!GetThreadTimes(m_worker, &created, &exited, &kernel, &user))
            return 0;
        const auto ticks = [](const FILETIME& t)
        { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
        constexpr uint64_t TICKS_PER_MS = 10000; // FILETIME counts 100 ns
        return (ticks(kernel) + ticks(user)) / TICKS_PER_MS;
    }

    void Watch()
    {
        uint64_t seen = g_current.progress.load();
        DWORD since = GetTickCount();
        uint64_t cpuSince = WorkerCpuMs();
        while (WaitForSingleObject(m_stop, WATCH_INTERVAL_MS) == WAIT_TIMEOUT)
        {
            const uint64_t now = g_current.progress.load();
            if (now != seen)
            {
                seen = now;
                since = GetTickCount();
                cpuSince = WorkerCpuMs();
            }
            else if (WorkerCpuMs() - cpuSince > HANG_CPU_MS || GetTickCount() - since > HANG_WALL_MS)
            {
                PrintCurrent("hang");
                std::abort();
            }
        }
    }

    HANDLE m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_worker = nullptr;
    std::thread m_thread;
};

int MutationsPerParser()
{
    char value[32] = {};
    if (GetEnvironmentVariableA("WAN_AT_MUTATIONS", value, sizeof(value)) == 0)
        return SHORT_FORM_MUTATIONS;
    const int count = std::atoi(value);
    return count > 0 ? count : SHORT_FORM_MUTATIONS;
}

// The driver and prefix that WAN_AT_MUTATION_ONLY keeps to; empty for all.
std::pair<std::string, std::string> OnlyPair()
{
    char value[128] = {};
    if (GetEnvironmentVariableA("WAN_AT_MUTATION_ONLY", value, sizeof(value)) == 0)
        return {};
    const std::string only = value;
    const size_t blank = only.find(' ');
    return blank == std::string::npos ? std::pair{only, std::string()}
                                      : std::pair{only.substr(0, blank), only.substr(blank + 1)};
}

struct CDeleteDevice
{
    void operator()(CBaseDevice* device) const { GprsDevice::DeleteDevice(static_cast<GprsDevice*>(device)); }
};

TEST(AtParserMutation, NoAnswerCrashesCorruptsOrHangsARegisteredParser)
{
    const int mutations = MutationsPerParser();
    const auto [onlyDriver, onlyPrefix] = OnlyPair();
    const auto& answers = mutation::AnswersByPrefix();
    const rig::CHandle abortEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    DEVICE_FEATURE_STRUCT features = {};
    features.hAbortEvent = abortEvent.get();
    features.CreatedByManager = 1;

    SetUnhandledExceptionFilter(ReportCrash);
    CWatchdog watchdog;

    std::set<std::string> covered; // driver class and prefix: a class's parsers are the same in every row
    std::set<std::string> missing;
    std::set<std::pair<std::string, AT_PARSER>> functions;
    long long fed = 0;
    for (const DEVICE_DRIVER_ROW& row : GetDeviceDriverTable())
    {
        std::unique_ptr<CBaseDevice, CDeleteDevice> device(row.Create(nullptr, &features));
        auto* atDevice = dynamic_cast<CAtDevice*>(device.get());
        CAtModemComm* transport = atDevice ? CTransportOf::Of(*atDevice) : nullptr;
        if (transport == nullptr)
            continue;
        const std::string driver = typeid(*atDevice).name();
        for (const auto& [prefixText, function] : transport->GetParsers())
        {
            const std::string prefix = prefixText.GetString();
            if (driver.find(onlyDriver) == std::string::npos || (!onlyPrefix.empty() && prefix != onlyPrefix))
                continue;
            if (!covered.insert(driver + " " + prefix).second)
                continue;
            // A driver that inherits a parser reaches it through the same function; it has a share of
            // the mutations, enough for an override of its own to show its faults.
            const bool bFirst = functions.insert({prefix, function}).second;
            const int count =
                bFirst || mutations != SHORT_FORM_MUTATIONS ? mutations : INHERITED_SHORT_FORM_MUTATIONS;
            const auto found = answers.find(prefix);
            if (found == answers.end())
            {
                missing.insert(prefix);
                continue;
            }
            std::snprintf(g_current.driver, sizeof(g_current.driver), "%s", driver.c_str());
            std::snprintf(g_current.prefix, sizeof(g_current.prefix), "%s", prefix.c_str());
            CRandom random(Hash(driver + prefix));
            const std::vector<std::string>& samples = found->second;
            for (int i = 0; i < count; ++i)
            {
                std::string text = samples[random.Below(samples.size())];
                const std::string& other = samples[random.Below(samples.size())];
                for (size_t n = 1 + random.Below(4); n > 0; --n)
                    MutateOnce(text, random, other);
                // The final result ends the answer, so that a pending parser reads it whole.
                text += random.Below(8) == 0 ? "\r\nERROR\r\n" : "\r\nOK\r\n";
                g_current.mutation = i;
                g_current.text = text;
                transport->SetUcs2Mode(random.Below(8) == 0);
                try
                {
                    transport->ProcessReceived(text.data(), static_cast<DWORD>(text.size()));
                }
                catch (const std::exception& e)
                {
                    // On the receiver thread an exception ends the process.
                    PrintCurrent(e.what());
                    ADD_FAILURE() << e.what() << " thrown by the parser of " << driver << " for " << prefix;
                    return;
                }
                ++g_current.progress;
                ++fed;
            }
            transport->SetUcs2Mode(false);
            const auto corrupt = rig::FindCorruptHeaps();
            ASSERT_TRUE(corrupt.empty())
                << "heap corrupt after the parser of " << driver << " for " << prefix;
        }
    }

    std::printf("%zu parsers in %zu pairs of driver class and prefix, %lld mutated answers\n",
                functions.size(), covered.size() - missing.size(), fed);
    EXPECT_GT(fed, 0);
    std::string names;
    for (const std::string& prefix : missing)
        names += " " + prefix;
    EXPECT_TRUE(missing.empty()) << "prefixes without answers to start from:" << names;
}

} // namespace
