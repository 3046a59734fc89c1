// story_bench: the library as a caller meets it, through CreateWanInterface on the built DLL, against
// floors measured in the same run on the same cable.
//
//   story_bench timing      sessions of a card in COM7: Open until NetworkAvailable, the card's
//                           messages and phonebook read, Connect until Connected, Disconnect, Close;
//                           each followed by the floor: the same command lines replayed by a bare Win32
//                           loop to a fresh card, and a bare dial of the same entry on the stand-in
//                           Remote Access
//   story_bench resources   the library open with no card, then with a registered card: its threads'
//                           CPU and its heap over a quiet period of each
//
// The simulated card stamps every command line it hears and every answer it writes; the caller stamps
// every callback; both use the performance counter, so the card's timeline and the caller's meet.
#include "bench_support.h"

#include "story_caller.h"

#include "rasapi32/ras_rig.h"
#include "rig/card_slot.h"

#include <wan/wan.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr UINT CARD_PORT = 7;
constexpr DWORD STEP_TIMEOUT_MS = 120000;
constexpr double SESSION_RATIO_BOUND = 1.05;
constexpr double PER_ITEM_RATIO_BOUND = 1.05;
constexpr double CPU_PERCENT_BOUND = 0.1;
constexpr double HEAP_BYTES_BOUND = 2.0 * 1024 * 1024;
constexpr DWORD QUIET_PERIOD_MS = 30000;
constexpr DWORD BARE_WAIT_PERIOD_MS = 15000;
constexpr char LOG_FILE[] = "wan.log";
constexpr char LOG_MAX_BYTES[] = "268435456";
// What the library's log says of a port it opened and of a response it waited for in vain (with the
// time-out it waited).
constexpr char LOG_PORT_OPENED[] = "CPortComm: OpenPort";
constexpr char LOG_RESPONSE_TIMEOUT[] = "CAtModemComm: Response Timeout";

// The sleeps that the generic GSM card's driver prescribes on these paths (src/gsm/modem_core.cpp,
// src/gsm/modem_dial.cpp): the settle after each opening of its port, and the one after closing it,
// before anything may open it again. The library's log shows which were taken (its port openings).
constexpr double OPEN_SETTLE_MS = 1000;  // GprsModemGeneric::OpenDevice, SETTLE_MS
constexpr double CLOSE_SETTLE_MS = 2000; // GprsModemGeneric::CloseDevice, CLOSE_SETTLE_MS
// Open: the probe's driver opens the port and is deleted (closing it), then the connection manager's
// driver opens it.
constexpr int OPEN_PATH_PORT_OPENINGS = 2;
constexpr int OPEN_PATH_CLOSINGS = 1;
// Connect: the driver lets go of its port for the dial (CloseDevice in DialEntry).
constexpr int CONNECT_PATH_CLOSINGS = 1;

// "hi there" from +491711234567: one stored message.
constexpr char STORED_PDU[] = "00040C9194711132547600007021024153022308E834888E2ECBCB";

// What a session's card holds.
struct CONTENT
{
    const char* name;
    int messages;
    int contacts;
};
constexpr CONTENT EMPTY = {"empty", 0, 0};
constexpr CONTENT TENTH = {"a tenth", 25, 50};
constexpr CONTENT FULL = {"full", 255, 500};
// The sessions of a timing run: the empty card is the base the reading costs are counted from.
constexpr const CONTENT* SESSIONS[] = {&EMPTY, &TENTH, &FULL, &EMPTY, &TENTH, &FULL};

// A caller that stamps every callback with the performance counter.
class CBenchCaller : public StoryCaller
{
public:
    CBenchCaller()
    {
        onCall = [this](const std::string& name)
        {
            const LONGLONG now = bench::Now();
            std::lock_guard<std::mutex> lock(m_stampLock);
            m_stamps[name].push_back(now);
        };
    }
    // The time of the first callback of this name, or 0.
    LONGLONG First(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_stampLock);
        auto found = m_stamps.find(name);
        return found == m_stamps.end() || found->second.empty() ? 0 : found->second.front();
    }
    void Require(const char* name)
    {
        if (!WaitFor(name, STEP_TIMEOUT_MS))
            throw std::runtime_error(std::string("no ") + name + " (" + Story() + ")");
    }

private:
    std::mutex m_stampLock;
    std::map<std::string, std::vector<LONGLONG>> m_stamps;
};

void Fill(rig::CSimModem& card, const CONTENT& content)
{
    card.WithState(
        [&](rig::CSimCardState& state)
        {
            rig::CSmsStorage& sms = state.sms.storages["SM"];
            sms.capacity = std::max<size_t>(sms.capacity, size_t(FULL.messages));
            for (int i = 1; i <= content.messages; ++i)
            {
                rig::CSmsEntry entry;
                entry.stat = rig::SMS_REC_READ;
                entry.pdu = STORED_PDU;
                sms.entries[i] = entry;
            }
            rig::CPhonebookStorage& phonebook = state.phonebook.storages["SM"];
            phonebook.capacity = std::max(phonebook.capacity, FULL.contacts);
            for (int i = 1; i <= content.contacts; ++i)
            {
                const std::string digits = std::to_string(4930000000 + i);
                std::u16string name = u"Contact ";
                for (char c : std::to_string(i))
                    name += char16_t(c);
                phonebook.entries[i] = {"+" + digits, 145, name};
            }
        });
}

// A fresh card in COM7, holding content.
std::unique_ptr<rig::CCardSlot> PlugCard(const CONTENT& content)
{
    rig::CardSlotDescription description;
    description.Port = CARD_PORT;
    auto slot = std::make_unique<rig::CCardSlot>(description);
    Fill(slot->Card(), content);
    return slot;
}

// The library's log, read back for what it shows of the path it took. Its lines carry the local time
// in milliseconds; the performance counter is mapped onto that clock once.
class CLibraryLog
{
public:
    CLibraryLog()
    {
        SYSTEMTIME now;
        GetLocalTime(&now);
        m_counterAt = bench::Now();
        m_localMsAt = MsOfDay(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    }
    // The lines that contain text and were logged between the two counter times.
    int Count(const char* text, LONGLONG from, LONGLONG to) const
    {
        int count = 0;
        Each(text, from, to, [&](const std::string&) { ++count; });
        return count;
    }
    // The time-outs the transport waited out between the two counter times, as it logged them.
    double TimeoutsWaitedMs(LONGLONG from, LONGLONG to) const
    {
        double ms = 0;
        Each(LOG_RESPONSE_TIMEOUT, from, to,
             [&](const std::string& line) {
                 ms += std::atof(line.c_str() + line.find(LOG_RESPONSE_TIMEOUT) +
                                 std::strlen(LOG_RESPONSE_TIMEOUT));
             });
        return ms;
    }

private:
    template <class F> void Each(const char* text, LONGLONG from, LONGLONG to, F found) const
    {
        const double first = LocalMs(from);
        const double last = LocalMs(to);
        std::ifstream file(LOG_FILE);
        std::string line;
        unsigned year, month, day, hour, minute, second, ms;
        while (std::getline(file, line))
        {
            if (std::sscanf(line.c_str(), "%u-%u-%u %u:%u:%u.%u", &year, &month, &day, &hour, &minute,
                            &second, &ms) != 7)
                continue;
            const double at = MsOfDay(hour, minute, second, ms);
            if (at >= first && at <= last && line.find(text) != std::string::npos)
                found(line);
        }
    }

    static double MsOfDay(unsigned hour, unsigned minute, unsigned second, unsigned ms)
    {
        return ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + ms;
    }
    double LocalMs(LONGLONG counter) const { return m_localMsAt + bench::MsBetween(m_counterAt, counter); }

    LONGLONG m_counterAt;
    double m_localMsAt;
};

// One measured window of a session: what it took, and what its floor is made of.
struct WINDOW
{
    LONGLONG from = 0;
    LONGLONG to = 0;
    double Ms() const { return bench::MsBetween(from, to); }
    bool Holds(LONGLONG at) const { return at >= from && at <= to; }
};

struct SESSION
{
    const CONTENT* content;
    WINDOW open;     // Open() called .. NetworkAvailable
    WINDOW connect;  // Connect() called .. Connected
    WINDOW sms;      // the caller's first ReadSms, which has the card's messages read
    WINDOW contacts; // the caller's first ReadPhonebook of the SIM's phonebook, likewise
    DWORD messagesRead = 0;
    DWORD contactsRead = 0;
    std::vector<rig::CHeardLine> timeline;
    int openPortOpenings = 0;
    int connectPortOpenings = 0;
    // Time-outs the library waited out for answers that no card gives (a lone carriage return).
    double openTimeoutsMs = 0;
    double connectTimeoutsMs = 0;
    // The floor's parts.
    double openExchangesMs = 0;
    double connectExchangesMs = 0;
    double smsExchangesMs = 0;
    double contactsExchangesMs = 0;
    double bareDialMs = 0;
    int unansweredLines = 0;
    // The gaps in each window between an answer and the next command, largest first, for a miss's cause.
    std::vector<std::pair<double, std::string>> openGaps;
    std::vector<std::pair<double, std::string>> connectGaps;
};

// The library's session with one card: the measured windows and the card's timeline.
SESSION RunSession(const CONTENT& content, rig::CRasRig& ras, const CLibraryLog& log)
{
    SESSION session;
    session.content = &content;
    const std::unique_ptr<rig::CCardSlot> slot = PlugCard(content);
    ras.Reset();

    CBenchCaller caller;
    CWanImplementation* wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanBench");
    if (!wan)
        throw std::runtime_error("CreateWanInterface gave no library");
    static_cast<CWanImpInternal*>(wan)->SetInternalCallback(&caller);
    try
    {
        session.open.from = bench::Now();
        wan->Open();
        caller.Require("NetworkAvailable");
        session.open.to = caller.First("NetworkAvailable");
        caller.Require("SmsStorageReady");
        caller.Require("PhonebookReady");

        // The first read of each asks the card: the library keeps what it read.
        DWORD headerBytes = 0, textBytes = 0, bytes = 0;
        session.sms.from = bench::Now();
        wan->ReadSms(&headerBytes, &session.messagesRead, nullptr, &textBytes, nullptr, nullptr);
        session.sms.to = bench::Now();
        session.contacts.from = bench::Now();
        wan->ReadPhonebook(WAN_DEV_MEM_SM, &bytes, &session.contactsRead, nullptr);
        session.contacts.to = bench::Now();

        CUsrConnProfile profile = PacketProfile("web.velnor", "*99#");
        if (!wan->SetUsrConnProfile(profile))
            throw std::runtime_error("the profile was refused");
        session.connect.from = bench::Now();
        if (!wan->Connect())
            throw std::runtime_error("Connect refused");
        caller.Require("Connected");
        session.connect.to = caller.First("Connected");
        wan->Disconnect();
        caller.Require("Disconnected");
    }
    catch (...)
    {
        wan->Close();
        DestroyWanInterface(wan);
        throw;
    }
    wan->Close();
    DestroyWanInterface(wan);

    session.timeline = slot->Card().Timeline();
    session.openPortOpenings = log.Count(LOG_PORT_OPENED, session.open.from, session.open.to);
    session.connectPortOpenings = log.Count(LOG_PORT_OPENED, session.connect.from, session.connect.to);
    session.openTimeoutsMs = log.TimeoutsWaitedMs(session.open.from, session.open.to);
    session.connectTimeoutsMs = log.TimeoutsWaitedMs(session.connect.from, session.connect.to);

    // Where each window's time goes between the card's answers and the library's next commands.
    for (size_t i = 1; i < session.timeline.size(); ++i)
    {
        const rig::CHeardLine& before = session.timeline[i - 1];
        const rig::CHeardLine& next = session.timeline[i];
        const LONGLONG answered = before.answeredAt ? before.answeredAt : before.heardAt;
        const std::pair<double, std::string> gap = {bench::MsBetween(answered, next.heardAt),
                                                    "\"" + before.line + "\" -> \"" + next.line + "\""};
        if (session.open.Holds(next.heardAt))
            session.openGaps.push_back(gap);
        if (session.connect.Holds(next.heardAt))
            session.connectGaps.push_back(gap);
    }
    std::sort(session.openGaps.rbegin(), session.openGaps.rend());
    std::sort(session.connectGaps.rbegin(), session.connectGaps.rend());
    return session;
}

// The floor of a session: its command lines, up to the end of its connect window, replayed in order
// to a fresh card by the bare loop; then a bare dial of the entry the library dialled.
void MeasureFloor(SESSION& session, rig::CRasRig& ras)
{
    const std::unique_ptr<rig::CCardSlot> slot = PlugCard(*session.content);
    {
        bench::CBarePort port(CARD_PORT);
        for (const rig::CHeardLine& heard : session.timeline)
        {
            if (heard.heardAt > session.connect.to)
                break;
            const std::string line = heard.line + "\r";
            double ms = 0;
            if (heard.answeredAt == 0 && bench::IsAtCommand(heard.line))
            {
                // The card kept silent then; the bare loop does not wait for it either.
                ++session.unansweredLines;
                ms = port.WriteOnly(line);
            }
            else
                ms = port.Exchange(line);
            if (ms < 0)
                throw std::runtime_error("the replayed card gave no answer to " + heard.line);
            if (session.open.Holds(heard.heardAt))
                session.openExchangesMs += ms;
            if (session.connect.Holds(heard.heardAt))
                session.connectExchangesMs += ms;
            if (session.sms.Holds(heard.heardAt))
                session.smsExchangesMs += ms;
            if (session.contacts.Holds(heard.heardAt))
                session.contactsExchangesMs += ms;
        }
    }

    // The stand-in Remote Access dials the same entry with the same parameters as the library did.
    RASDIALPARAMSW params = {};
    std::wstring phoneBook;
    if (!ras.LastDialParams(params, &phoneBook))
        throw std::runtime_error("the library dialled nothing");
    HMODULE remoteAccess = GetModuleHandleW(L"RasApi32.dll");
    using RAS_DIAL =
        DWORD(WINAPI*)(LPRASDIALEXTENSIONS, LPCWSTR, LPRASDIALPARAMSW, DWORD, LPVOID, LPHRASCONN);
    using RAS_HANG_UP = DWORD(WINAPI*)(HRASCONN);
    const auto dial =
        reinterpret_cast<RAS_DIAL>(reinterpret_cast<void*>(GetProcAddress(remoteAccess, "RasDialW")));
    const auto hangUp =
        reinterpret_cast<RAS_HANG_UP>(reinterpret_cast<void*>(GetProcAddress(remoteAccess, "RasHangUpW")));
    if (!dial || !hangUp)
        throw std::runtime_error("the stand-in Remote Access has no RasDialW");
    rig::CRasDialWindow window;
    constexpr DWORD NOTIFY_WINDOW = 0xFFFFFFFF;
    HRASCONN connection = nullptr;
    const LONGLONG start = bench::Now();
    const DWORD error = dial(nullptr, phoneBook.empty() ? nullptr : phoneBook.c_str(), &params, NOTIFY_WINDOW,
                             window.Handle(), &connection);
    if (error != 0 || !window.WaitForState(RASCS_Connected, STEP_TIMEOUT_MS))
        throw std::runtime_error(bench::Format("the bare dial failed (%lu)", error));
    session.bareDialMs = bench::MsBetween(start, bench::Now());
    hangUp(connection);
    ras.Reset();
}

void Report(const std::vector<SESSION>& sessions)
{
    std::vector<double> openMeasured, openFloor, connectMeasured, connectFloor;
    std::vector<std::pair<double, std::string>> openGaps, connectGaps;
    int unexpectedPath = 0;
    for (const SESSION& s : sessions)
    {
        const double openSleeps =
            s.openPortOpenings * OPEN_SETTLE_MS + OPEN_PATH_CLOSINGS * CLOSE_SETTLE_MS + s.openTimeoutsMs;
        const double connectSleeps = CONNECT_PATH_CLOSINGS * CLOSE_SETTLE_MS + s.connectTimeoutsMs;
        openMeasured.push_back(s.open.Ms());
        openFloor.push_back(s.openExchangesMs + openSleeps);
        connectMeasured.push_back(s.connect.Ms());
        connectFloor.push_back(s.connectExchangesMs + connectSleeps + s.bareDialMs);
        if (s.openPortOpenings != OPEN_PATH_PORT_OPENINGS || s.connectPortOpenings != 0)
            ++unexpectedPath;
        std::printf(
            "session (%s card): open %.0f ms (exchanges %.0f + sleeps and time-outs %.0f, %d port openings), "
            "connect %.0f ms (exchanges %.0f + sleeps and time-outs %.0f + bare dial %.0f), %u lines heard, "
            "%d unanswered\n",
            s.content->name, s.open.Ms(), s.openExchangesMs, openSleeps, s.openPortOpenings, s.connect.Ms(),
            s.connectExchangesMs, connectSleeps, s.bareDialMs, unsigned(s.timeline.size()),
            s.unansweredLines);
        for (const rig::CHeardLine& heard : s.timeline)
            std::printf(
                "    %+9.1f ms heard, %+9.1f ms answered: %s\n", bench::MsBetween(s.open.from, heard.heardAt),
                heard.answeredAt ? bench::MsBetween(s.open.from, heard.answeredAt) : 0.0, heard.line.c_str());
        for (size_t i = 0; i < s.openGaps.size() && i < 3; ++i)
            std::printf("    open gap %.0f ms: %s\n", s.openGaps[i].first, s.openGaps[i].second.c_str());
        openGaps.insert(openGaps.end(), s.openGaps.begin(), s.openGaps.end());
        connectGaps.insert(connectGaps.end(), s.connectGaps.begin(), s.connectGaps.end());
    }

    const auto sessionRow =
        [&](const char* item, const std::vector<double>& measured, const std::vector<double>& floor)
    {
        const double m = bench::Median(measured);
        const double f = bench::Median(floor);
        const double ratio = f > 0 ? m / f : 0;
        const bool pass = unexpectedPath == 0 && f > 0 && ratio <= SESSION_RATIO_BOUND;
        bench::PrintRow({item, bench::Format("%.0f ms", m), bench::Format("%.0f ms", f),
                         bench::Format("x %.3f", ratio), bench::Format("<= x %.2f", SESSION_RATIO_BOUND),
                         pass});
        if (unexpectedPath)
            bench::PrintCause(item,
                              bench::Format("%d sessions opened the port other than twice during Open or "
                                            "during Connect: the sleeps counted may not be the ones taken",
                                            unexpectedPath));
        return pass;
    };
    // A miss names how far beyond its floor the window ran and the largest waits between an answer
    // and the next command, which the floor counts only as far as they are prescribed.
    const auto explain = [](const char* item, const std::vector<double>& measured,
                            const std::vector<double>& floor,
                            std::vector<std::pair<double, std::string>> gaps)
    {
        std::sort(gaps.rbegin(), gaps.rend());
        bench::PrintCause(
            item, bench::Format("%.0f ms beyond the floor; the largest gaps between an answer and the "
                                "next command:",
                                bench::Median(measured) - bench::Median(floor)));
        for (size_t i = 0; i < gaps.size() && i < 5; ++i)
            bench::PrintCause(item,
                              bench::Format("  %.0f ms after %s", gaps[i].first, gaps[i].second.c_str()));
    };
    if (!sessionRow("Open to NetworkAvailable", openMeasured, openFloor))
        explain("Open to NetworkAvailable", openMeasured, openFloor, openGaps);
    if (!sessionRow("Connect to Connected", connectMeasured, connectFloor))
        explain("Connect to Connected", connectMeasured, connectFloor, connectGaps);

    // Reading: the cost of each item beyond what the empty card's reading costs.
    const auto readingRow = [&](const char* item, WINDOW SESSION::*window, int CONTENT::*items,
                                DWORD SESSION::*read, double SESSION::*exchanges)
    {
        std::map<const CONTENT*, std::vector<double>> phases;
        int wrongCounts = 0;
        for (const SESSION& s : sessions)
        {
            phases[s.content].push_back((s.*window).Ms());
            std::printf("%s (%s card): %.1f ms for %lu items, %.1f ms of it the card's exchanges\n", item,
                        s.content->name, (s.*window).Ms(), s.*read, s.*exchanges);
            if (s.*read != DWORD(s.content->*items))
                ++wrongCounts;
        }
        const double base = bench::Median(phases[&EMPTY]);
        const double tenth = (bench::Median(phases[&TENTH]) - base) / TENTH.*items;
        const double full = (bench::Median(phases[&FULL]) - base) / FULL.*items;
        std::printf("%s: empty %.1f ms, %d items %.1f ms, %d items %.1f ms\n", item, base, TENTH.*items,
                    bench::Median(phases[&TENTH]), FULL.*items, bench::Median(phases[&FULL]));
        const double ratio = tenth > 0 ? full / tenth : 0;
        bench::PrintRow({item, bench::Format("%.2f ms/item at %d", full, FULL.*items),
                         bench::Format("%.2f ms/item at %d", tenth, TENTH.*items),
                         bench::Format("x %.3f", ratio), bench::Format("<= x %.2f", PER_ITEM_RATIO_BOUND),
                         wrongCounts == 0 && tenth > 0 && ratio <= PER_ITEM_RATIO_BOUND});
        if (wrongCounts)
            bench::PrintCause(
                item,
                bench::Format("%d sessions read another number of items than the card held", wrongCounts));
    };
    readingRow("stored messages read, cost per message", &SESSION::sms, &CONTENT::messages,
               &SESSION::messagesRead, &SESSION::smsExchangesMs);
    readingRow("contacts read, cost per contact", &SESSION::contacts, &CONTENT::contacts,
               &SESSION::contactsRead, &SESSION::contactsExchangesMs);
}

int RunTiming()
{
    // The library's log is read back for the path it took: a file of this run alone, never cut short.
    DeleteFileA(LOG_FILE);
    SetEnvironmentVariableA("VELNOR_WAN_LOG_FILE", LOG_FILE);
    SetEnvironmentVariableA("VELNOR_WAN_LOG_MAX_BYTES", LOG_MAX_BYTES);
    rig::CRasRig ras;
    CLibraryLog log;
    std::vector<SESSION> sessions;
    for (const CONTENT* content : SESSIONS)
    {
        SESSION session = RunSession(*content, ras, log);
        MeasureFloor(session, ras);
        sessions.push_back(std::move(session));
    }
    Report(sessions);
    return 0;
}

// --- resources --------------------------------------------------------------------------------------------

struct QUIET_READING
{
    double libraryCpuMs = 0;
    double mainCpuMs = 0;
    double periodMs = 0;
    size_t heapBytes = 0;
    std::vector<std::pair<double, std::string>> threads; // CPU ms, description
};

// CPU of everything but the rig's threads (known before the library was created) over a quiet period:
// the library's own threads, the platform's threads that serve its calls, and the caller's thread,
// which runs nothing but the library's window while it waits.
QUIET_READING MeasureQuiet(CBenchCaller& caller, bench::CThreadCensus& census, size_t rigThreads,
                           size_t heapBaseline)
{
    census.Take();
    const bench::CCpuWindow window(census);
    // Waits with the caller's messages dispatched, as a caller's program does.
    caller.WaitUntil([] { return false; }, QUIET_PERIOD_MS);
    QUIET_READING reading;
    reading.periodMs = window.ElapsedMs();
    const double process = window.ProcessMs();
    double rig = 0;
    for (size_t i = 0; i < window.ThreadCount(); ++i)
    {
        const auto& thread = census.Threads()[i];
        const double used = window.ThreadMs(i);
        if (i < rigThreads && thread.id != GetCurrentThreadId())
            rig += used;
        else if (thread.id == GetCurrentThreadId())
            reading.mainCpuMs = used;
        else
            reading.threads.push_back(
                {used, bench::Format("thread %lu (%s)", thread.id, thread.startModule.c_str())});
    }
    // Threads that began during the period are in the process's times only.
    reading.libraryCpuMs = process - rig;
    const size_t heap = bench::HeapBytesInUse();
    reading.heapBytes = heap > heapBaseline ? heap - heapBaseline : 0;
    std::sort(reading.threads.rbegin(), reading.threads.rend());
    return reading;
}

// platformPercent: what the platform alone spends, in the same state, on what the library waits for.
void ReportQuiet(const char* state, const QUIET_READING& reading, double platformPercent)
{
    const double percent = reading.libraryCpuMs * 100.0 / reading.periodMs;
    std::printf("%s: %.0f ms of CPU in %.0f ms (the caller's thread %.0f ms)\n", state, reading.libraryCpuMs,
                reading.periodMs, reading.mainCpuMs);
    for (const auto& [ms, thread] : reading.threads)
        std::printf("    %s: %.0f ms\n", thread.c_str(), ms);

    const std::string heapItem = std::string(state) + ": the library's heap";
    bench::PrintRow({heapItem, bench::Format("%.2f MB", reading.heapBytes / 1048576.0),
                     "caller-only baseline", "", bench::Format("< %.0f MB", HEAP_BYTES_BOUND / 1048576.0),
                     reading.heapBytes < HEAP_BYTES_BOUND});

    const std::string cpuItem = std::string(state) + ": the library's threads, CPU";
    const bool platform = platformPercent > 0;
    bench::PrintRow({cpuItem, bench::Format("%.3f %% of a core", percent),
                     platform ? bench::Format("bare comm wait %.3f %%", platformPercent) : "",
                     platform ? bench::Format("%+.3f %%", percent - platformPercent) : "",
                     bench::Format("< %.1f %%", CPU_PERCENT_BOUND), percent < CPU_PERCENT_BOUND});
    if (percent < CPU_PERCENT_BOUND)
        return;
    double inThreads = reading.mainCpuMs;
    for (const auto& thread : reading.threads)
        inThreads += thread.first;
    bench::PrintCause(cpuItem,
                      bench::Format("%.0f of the %.0f ms ran on the library's own threads (the busiest: "
                                    "%s, %.0f ms); the rest on threads the platform runs for it",
                                    inThreads, reading.libraryCpuMs,
                                    reading.threads.empty() ? "none" : reading.threads[0].second.c_str(),
                                    reading.threads.empty() ? 0.0 : reading.threads[0].first));
    if (platform)
        bench::PrintCause(cpuItem,
                          bench::Format("a bare Win32 comm-event wait on the same port, with no library, "
                                        "costs %.3f %% of a core by itself",
                                        platformPercent));
}

int RunResources()
{
    const std::unique_ptr<rig::CCardSlot> slot = PlugCard(FULL);
    slot->Unplug();
    CBenchCaller caller;
    rig::CRasRig ras;
    // Everything that runs now is the caller's and the rig's.
    bench::CThreadCensus census;
    census.Take();
    const size_t rigThreads = census.Threads().size();
    const size_t heapBaseline = bench::HeapBytesInUse();

    CWanImplementation* wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanBench");
    if (!wan)
        throw std::runtime_error("CreateWanInterface gave no library");
    static_cast<CWanImpInternal*>(wan)->SetInternalCallback(&caller);
    wan->Open();
    caller.Require("CardNotDetected");
    const QUIET_READING idle = MeasureQuiet(caller, census, rigThreads, heapBaseline);

    slot->Plug();
    caller.Require("NetworkAvailable");
    caller.Require("SmsStorageReady");
    caller.Require("PhonebookReady");
    // The caller has read the card's messages and contacts, so that the library holds them too.
    DWORD headerBytes = 0, textBytes = 0, bytes = 0, messages = 0, contacts = 0;
    wan->ReadSms(&headerBytes, &messages, nullptr, &textBytes, nullptr, nullptr);
    wan->ReadPhonebook(WAN_DEV_MEM_SM, &bytes, &contacts, nullptr);
    std::printf("the library read %lu messages and %lu contacts\n", messages, contacts);
    const QUIET_READING registered = MeasureQuiet(caller, census, rigThreads, heapBaseline);
    wan->Close();
    DestroyWanInterface(wan);

    // What the platform alone spends on a port whose comm event is awaited, as the library's port
    // thread awaits it while the card is quiet: the floor of a registered library's CPU.
    double bareWaitPercent = 0;
    {
        bench::CBarePort port(CARD_PORT);
        bench::CThreadCensus rig;
        rig.Take();
        const bench::CCpuWindow window(rig);
        const bool armed = port.AwaitCommEvent(BARE_WAIT_PERIOD_MS);
        const double periodMs = window.ElapsedMs();
        double others = 0;
        for (size_t i = 0; i < window.ThreadCount(); ++i)
            others += window.ThreadMs(i);
        bareWaitPercent = (window.ProcessMs() - others) * 100.0 / periodMs;
        std::printf(
            "a bare comm-event wait on COM%u for %.0f ms (%s): %.3f %% of a core outside the program's "
            "threads\n",
            CARD_PORT, periodMs, armed ? "armed" : "not armed", bareWaitPercent);
    }

    ReportQuiet("idle, no card", idle, 0);
    ReportQuiet("registered, full card", registered, bareWaitPercent);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "timing";
    try
    {
        if (mode == "timing")
            return RunTiming();
        if (mode == "resources")
            return RunResources();
        std::fprintf(stderr, "usage: story_bench [timing|resources]\n");
        return 64;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "story_bench: %s\n", error.what());
        return 1;
    }
}
