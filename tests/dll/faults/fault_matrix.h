// What the fault stories of every card kind share: the faults a card can suffer, the points of the
// manager's life at which each strikes, the table of cases a program runs, a caller's call that is in
// flight on a thread of its own while the fault strikes, and the checks after it.
//
// The short form (the default, run by CTest) meets each point once, the faults taken in turn, so that
// every fault strikes several points; WAN_FAULTS=long runs every fault at every point,
// WAN_FAULT_ROUNDS times (default 3).
#pragma once

#include "story_caller.h"
#include "story_log.h"

#include "rig/card_slot.h"
#include "rig/outgoing_sms.h"
#include "rig/heap_check.h"

#include <windows.h>

#include <dbt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

enum class FAULT
{
    Unplug,  // the card is pulled out
    Silence, // the card answers nothing
    Garbage, // the card answers noise
    Suspend, // the PC goes to sleep
    Close,   // the caller closes the library
};

enum class FAULT_POINT
{
    Detecting,     // the card is being probed
    PinNeeded,     // the SIM asks for its PIN
    Searching,     // the card looks for a network
    Registered,    // on the network
    Connecting,    // the dial is under way
    Connected,     // the connection is up
    Disconnecting, // the hang-up is under way
    MidCommand,    // a caller's request waits for the card's answer
    MidDial,       // the dial waits for the card's answer
    MidSms,        // a message waits for the card's answer
};

struct FAULT_CASE
{
    FAULT fault;
    FAULT_POINT point;
    int round; // from 1; the long form repeats each case
};

inline const char* FaultName(FAULT fault)
{
    static const char* const kNames[] = {"Unplug", "Silence", "Garbage", "Suspend", "Close"};
    return kNames[static_cast<int>(fault)];
}

inline const char* PointName(FAULT_POINT point)
{
    static const char* const kNames[] = {"Detecting",  "PinNeeded", "Searching",     "Registered",
                                         "Connecting", "Connected", "Disconnecting", "MidCommand",
                                         "MidDial",    "MidSms"};
    return kNames[static_cast<int>(point)];
}

constexpr FAULT kFaults[] = {FAULT::Unplug, FAULT::Silence, FAULT::Garbage, FAULT::Suspend, FAULT::Close};

inline bool LongForm()
{
    const char* form = std::getenv("WAN_FAULTS");
    return form && std::string(form) == "long";
}

// The cases of a card kind that has these points.
inline std::vector<FAULT_CASE> FaultCases(const std::vector<FAULT_POINT>& points)
{
    std::vector<FAULT_CASE> cases;
    if (!LongForm())
    {
        for (size_t i = 0; i < points.size(); ++i)
            cases.push_back({kFaults[i % std::size(kFaults)], points[i], 1});
        return cases;
    }
    const char* rounds = std::getenv("WAN_FAULT_ROUNDS");
    const int roundCount = rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 3;
    for (int round = 1; round <= roundCount; ++round)
        for (FAULT_POINT point : points)
            for (FAULT fault : kFaults)
                cases.push_back({fault, point, round});
    return cases;
}

inline std::string FaultCaseName(const ::testing::TestParamInfo<FAULT_CASE>& info)
{
    std::string name = std::string(FaultName(info.param.fault)) + "While" + PointName(info.param.point);
    if (LongForm())
        name += "Round" + std::to_string(info.param.round);
    return name;
}

// Every caller call returns within its time-outs, a card that does not answer included.
constexpr DWORD kCallLimitMs = 60000;
// A fault's consequences and the card's return: detection, unlocking and registration again.
constexpr DWORD kRecoveryLimitMs = 90000;
// How often a wait looks again at a condition that no callback announces.
constexpr DWORD kLookAgainMs = 50;

// Dispatches the caller's thread's messages until the condition holds; false when it did not in time.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    while (!condition())
    {
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kLookAgainMs, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    }
    return true;
}

// A caller's call made on a thread of its own, so that the caller's thread stays free to strike and
// to dispatch the library's window messages; it wakes the caller's thread when the call returns.
class CCallInFlight
{
public:
    explicit CCallInFlight(std::function<void()> call)
        : m_callerThread(::GetCurrentThreadId()), m_thread(
                                                      [this, call]
                                                      {
                                                          call();
                                                          m_bReturned = true;
                                                          ::PostThreadMessageA(m_callerThread, WM_NULL, 0, 0);
                                                      })
    {
    }
    ~CCallInFlight()
    {
        WaitReturned(kCallLimitMs);
        m_thread.join();
    }
    CCallInFlight(const CCallInFlight&) = delete;
    CCallInFlight& operator=(const CCallInFlight&) = delete;

    bool WaitReturned(DWORD timeoutMs)
    {
        return PumpUntil([&] { return m_bReturned.load(); }, timeoutMs);
    }

private:
    DWORD m_callerThread;
    std::atomic<bool> m_bReturned{false};
    std::thread m_thread;
};

// What the library logs when it ends one of its threads by force.
inline std::string ForcedStops(const StoryLog& log)
{
    static const char* const kMarks[] = {"not eneded properly", "Terminating ProcessorThread",
                                         "terminate failed", "terminating"};
    const std::string text = log.Since();
    std::string found;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        for (const char* mark : kMarks)
            if (line.find(mark) != std::string::npos)
            {
                found += line + "\n";
                break;
            }
        start = end + 1;
    }
    return found;
}

// Whether the manager, by what it told since the fault, no longer holds a card.
inline bool NoCardHeld(const std::vector<std::string>& names)
{
    const auto gone = std::find(names.rbegin(), names.rend(), "CardNotDetected");
    return gone != names.rend() && std::find(names.rbegin(), gone, "CardDetected") == gone;
}

// The library survived the fault: no thread ended by force since the mark, every heap sound.
inline void ExpectSurvived(const StoryLog& log)
{
    EXPECT_EQ(ForcedStops(log), "") << "the library ended a thread by force";
    EXPECT_TRUE(rig::FindCorruptHeaps().empty()) << "a heap is corrupt";
}

// One case told from start to end: the manager brought to the point, the fault struck, the call in
// flight (if any) returned, then the fault mended as a user would (the card put back, the PC woken,
// the library opened again) and the card registered and dialling again. A card kind says how each
// step is done with its card.
class CFaultStory
{
public:
    virtual ~CFaultStory() = default;

    void Tell(const FAULT_CASE& c)
    {
        const StoryLog log;
        Reach(c.point);
        if (::testing::Test::HasFatalFailure())
            return;
        StoryCaller& caller = Caller();
        caller.Clear();
        const DWORD struck = ::GetTickCount();
        switch (c.fault)
        {
        case FAULT::Suspend:
            rig::BroadcastPower(PBT_APMSUSPEND);
            break;
        case FAULT::Close:
            Wan()->Close();
            EXPECT_EQ(caller.Count("Closed"), 1u) << caller.Story();
            break;
        default:
            StrikeCard(c.fault, c.point);
            break;
        }
        EXPECT_LT(::GetTickCount() - struck, kCallLimitMs) << FaultName(c.fault) << " returned late";
        LetGo();
        if (m_inFlight)
        {
            EXPECT_TRUE(m_inFlight->WaitReturned(kCallLimitMs)) << "the call in flight never returned";
            m_inFlight.reset();
        }
        ExpectSurvived(log);

        PullOut(c.fault);
        // A card is put back only once the manager has let it go, or the manager could take the card it
        // still knew for the one put back, and a dial afterwards would meet the removal on its way.
        if (c.fault != FAULT::Suspend && c.fault != FAULT::Close)
        {
            EXPECT_TRUE(caller.WaitUntil([&] { return NoCardHeld(caller.Names()); }, kRecoveryLimitMs))
                << caller.Story();
        }
        caller.Clear();
        m_bGivePin = true;
        PutBack();
        if (c.fault == FAULT::Suspend)
            rig::BroadcastPower(PBT_APMRESUMEAUTOMATIC);
        if (c.fault == FAULT::Close)
        {
            DestroyWanInterface(Wan());
            Wan() = nullptr;
            Create();
            Wan()->Open();
        }
        // What the manager still told of its state before the mend does not count: the card is back once
        // it was detected afresh (and, where its SIM asks for the PIN, unlocked) and is on the network.
        const char* const anchor = c.point == FAULT_POINT::PinNeeded ? "CardUnlocked" : "CardDetected";
        const auto backAgain = [&]
        {
            const std::vector<std::string> names = caller.Names();
            const auto since = std::find(names.rbegin(), names.rend(), anchor);
            return since != names.rend() && std::find(names.rbegin(), since, "NetworkAvailable") != since;
        };
        ASSERT_TRUE(caller.WaitUntil(backAgain, kRecoveryLimitMs)) << caller.Story();
        ExpectWorks();
        ExpectSurvived(log);
    }

protected:
    virtual StoryCaller& Caller() = 0;
    virtual CWanImplementation*& Wan() = 0;
    virtual void Create() = 0;
    // Brings the manager to the point; a point in the middle of a call leaves it in m_inFlight.
    virtual void Reach(FAULT_POINT point) = 0;
    // Unplug, Silence or Garbage, struck on the card.
    virtual void StrikeCard(FAULT fault, FAULT_POINT point) = 0;
    // Lets go of what the card held back to keep the manager at its point.
    virtual void LetGo() = 0;
    // Ends what ails the card, before the PC wakes or the library opens again; a card that fell silent
    // or answered noise is also pulled out, as its user would.
    virtual void PullOut(FAULT fault) = 0;
    // Puts a card that is out back in.
    virtual void PutBack() = 0;
    // The profile the card dials with.
    virtual CUsrConnProfile Profile() = 0;

    // The SIM's PIN is given whenever it asks, once the fault has struck.
    void OnCall(const std::string& name)
    {
        if (name == "CardLocked" && m_bGivePin && Wan())
            Wan()->SetPin(CString("1234"), CString());
    }

    // A request answers and the card dials up and hangs up.
    void ExpectWorks()
    {
        StoryCaller& caller = Caller();
        EXPECT_TRUE(Wan()->QueryAvailableOperators());
        EXPECT_TRUE(caller.WaitFor("OperatorInfoReady(list)", kCallLimitMs)) << caller.Story();
        CUsrConnProfile profile = Profile();
        ASSERT_TRUE(Wan()->SetUsrConnProfile(profile));
        EXPECT_TRUE(Wan()->Connect());
        ASSERT_TRUE(caller.WaitFor("Connected", kCallLimitMs)) << caller.Story();
        Wan()->Disconnect();
        ASSERT_TRUE(caller.WaitFor("Disconnected", kCallLimitMs)) << caller.Story();
    }

    void StartCall(std::function<void()> call)
    {
        m_inFlight = std::make_unique<CCallInFlight>(std::move(call));
    }
    // The caller's requests that a fault strikes in the middle of: a PIN change, a message sent.
    std::function<void()> ChangePinCall()
    {
        return [this] { Wan()->ChangePin(CString("4321"), CString("1234"), SIM_PIN_REQUIRED); };
    }
    std::function<void()> SendSmsCall()
    {
        return [this]
        {
            WAN_SMS_HEADER_STRUCT message = rig::OutgoingSms(L"+4917012", L"On my way");
            Wan()->SendSms(&message);
        };
    }

    std::atomic<bool> m_bGivePin{false};
    std::unique_ptr<CCallInFlight> m_inFlight;
};
