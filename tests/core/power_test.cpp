// Power from the connection manager's side: the poll that maps the card's level to a power state, the
// radio switch, power changes that a driver reports, the caller's power operations, and what the caller
// hears on entering the powered state. A stand-in card answers as a driver would.
#include "core/fsm_implementation.h"
#include "device/gprs_device.h"
#include "support/sondrel/log_capture.h"

#include "../dll/recording_caller.h"
#include "manager_access.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace VelnorFsmGprs
{
namespace
{

// The card's power as the stand-in keeps it; it outlives the card, which the manager deletes.
struct POWER_SCRIPT
{
    std::atomic<bool> supportedAnswer{true};
    std::atomic<bool> levelAnswer{true};
    std::atomic<DWORD> supported{WAN_DEV_POWER_ON | WAN_DEV_POWER_OFF};
    std::atomic<DWORD> level{WAN_DEV_POWER_ON};
    // What the card's own SetPowerLevel answers, and whether its level then follows the request.
    std::atomic<WAN_RESULT_ENUM> setAnswer{WAN_RESULT_OK};
    std::atomic<bool> levelFollowsSet{true};
    std::atomic<int> sets{0};
    std::atomic<int> levelQueries{0};
    std::atomic<bool> inRasConnect{false};
};

class PowerCard : public GprsDevice
{
public:
    explicit PowerCard(POWER_SCRIPT& script) : GprsDevice(nullptr, nullptr), m_script(script) {}

    bool IsDeviceReady() override { return true; }
    bool QuerySupportedPowerLevel() override { return m_script.supportedAnswer; }
    bool QueryPowerLevel() override
    {
        ++m_script.levelQueries;
        return m_script.levelAnswer;
    }
    bool GetDevStatus(DEV_STATUS_STRUCT* status) override
    {
        *status = DEV_STATUS_STRUCT{};
        status->dwSupportedPowerLevel = m_script.supported;
        status->dwPowerLevel = m_script.level;
        return true;
    }
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override
    {
        ++m_script.sets;
        if (m_script.levelFollowsSet)
            m_script.level = level;
        return m_script.setAnswer;
    }
    bool IsInRasConnect() override { return m_script.inRasConnect; }

private:
    POWER_SCRIPT& m_script;
};

class PowerCaller : public RecordingCaller
{
public:
    void Note(const std::string& name) { Notice(name.c_str()); }
    void PowerChange(WAN_RESULT_ENUM result, WAN_DEV_POWER_LEVEL_ENUM level) override
    {
        Note("PowerChange(" + std::to_string(result) + ", " + std::to_string(level) + ")");
    }
};

std::string Completion(bool ok, DWORD reached, DWORD target)
{
    return "SetPowerComplete(" + std::string(ok ? "true" : "false") + ", " + std::to_string(reached) + ", " +
           std::to_string(target) + ")";
}

class InternalPowerCaller : public CWanUiInterfaceInternal
{
public:
    explicit InternalPowerCaller(PowerCaller& caller) : m_caller(caller) {}
    void PowerStateChange(CWanImpInternal::WAN_POWER_LEVEL level) override
    {
        m_caller.Note("PowerStateChange(" + std::to_string(level) + ")");
    }
    // By position: whether it worked, the level the card reached, the level asked for.
    void SetPowerComplete(bool ok, CWanImpInternal::WAN_POWER_LEVEL reached,
                          CWanImpInternal::WAN_POWER_LEVEL target) override
    {
        m_caller.Note(Completion(ok, reached, target));
    }

private:
    PowerCaller& m_caller;
};

class Power : public ::testing::Test
{
protected:
    void SetUp() override { m_pManager->SetInternalCallback(&internal); }
    void TearDown() override { CloseAndDelete(); }
    void CloseAndDelete()
    {
        if (!m_pManager)
            return;
        Manager().Close();
        CFsmTestAccess::DeleteDevice(Manager());
        m_pManager.reset();
    }
    void OpenAgain()
    {
        CloseAndDelete();
        caller.Clear();
        m_pManager = std::make_unique<CGprsFsmImplementation>(&caller);
        m_pManager->SetInternalCallback(&internal);
        Manager().Open();
        ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
        caller.Clear();
    }
    CGprsFsmImplementation& Manager() { return *m_pManager; }
    void InsertCard() { CFsmTestAccess::SetDevice(Manager(), new PowerCard(card)); }
    std::vector<UINT> Queued() { return CFsmTestAccess::QueuedIds(Manager()); }
    // The power callbacks, in order.
    std::vector<std::string> Reports()
    {
        std::vector<std::string> reports;
        for (const std::string& name : caller.Names())
        {
            if (name.rfind("Power", 0) == 0 || name.rfind("SetPowerComplete", 0) == 0)
                reports.push_back(name);
        }
        return reports;
    }

    POWER_SCRIPT card;
    PowerCaller caller;
    InternalPowerCaller internal{caller};
    std::unique_ptr<CGprsFsmImplementation> m_pManager = std::make_unique<CGprsFsmImplementation>(&caller);
};

// --- the poll ---------------------------------------------------------------------------------------------

// Without Open no processor takes anything, so the queue shows what each poll posted.
TEST_F(Power, ThePollMapsTheCardsLevelToAPowerState)
{
    struct CASE
    {
        bool supportedAnswer;
        DWORD supported, level;
        std::vector<UINT> posted;
    };
    constexpr DWORD kOnOff = WAN_DEV_POWER_ON | WAN_DEV_POWER_OFF;
    const CASE cases[] = {
        {true, kOnOff, WAN_DEV_POWER_ON, {ACTION_POWER_ON}},
        {true, kOnOff, WAN_DEV_POWER_OFF, {ACTION_POWER_OFF}},
        {true, kOnOff | WAN_DEV_POWER_DISABLED, WAN_DEV_POWER_DISABLED, {ACTION_POWER_DISABLED}},
        {true, WAN_DEV_POWER_OFF, WAN_DEV_POWER_NONE, {}},     // no level yet: the next poll asks again
        {true, kOnOff, 0x40, {ACTION_POWER_ON}},               // a level of its own counts as on
        {false, kOnOff, WAN_DEV_POWER_OFF, {ACTION_POWER_ON}}, // the card could not tell
        {true, WAN_DEV_POWER_DISABLED, WAN_DEV_POWER_OFF, {ACTION_POWER_ON}}, // neither on nor off known
    };
    InsertCard();
    for (const CASE& c : cases)
    {
        card.supportedAnswer = c.supportedAnswer;
        card.supported = c.supported;
        card.level = c.level;
        CFsmTestAccess::QueryPower(Manager());
        EXPECT_EQ(Queued(), c.posted)
            << c.supportedAnswer << ", 0x" << std::hex << c.supported << ", 0x" << c.level;
        CFsmTestAccess::ClearQueue(Manager());
    }
}

TEST_F(Power, APollAsksAFailingCardTwiceMoreOnlyWhenItsRetryIsArmed)
{
    InsertCard();
    CFsmTestAccess::Abort(Manager());
    card.levelAnswer = false;
    CFsmTestAccess::QueryPower(Manager());
    EXPECT_EQ(card.levelQueries, 1);

    card.levelQueries = 0;
    CFsmTestAccess::SetRetry(Manager(), true);
    CFsmTestAccess::QueryPower(Manager());
    EXPECT_EQ(card.levelQueries, 3);
    EXPECT_FALSE(CFsmTestAccess::Retry(Manager())) << "every poll disarms it";
}

// --- the radio switch -------------------------------------------------------------------------------------

TEST_F(Power, TheRadioSwitchSetsTwiceChecksTheLevelAndPostsTheStateReached)
{
    constexpr char kMismatch[] = "Warning, mismatched power levels after set execute power";
    constexpr char kSetAfterAll[] = "Warning, set power failed but query says we actually did set them";
    struct CASE
    {
        const char* name;
        bool on;
        DWORD levelBefore;
        WAN_RESULT_ENUM setAnswer;
        bool levelFollows, levelAnswer;
        bool ok;
        int sets;
        UINT posted;
        const char* warning; // null: none
        bool retryArmed;
    };
    const CASE cases[] = {
        {"SwitchedOn", true, WAN_DEV_POWER_OFF, WAN_RESULT_OK, true, true, true, 2, ACTION_POWER_ON, nullptr,
         false},
        {"SwitchedOff", false, WAN_DEV_POWER_ON, WAN_RESULT_OK, true, true, true, 2, ACTION_POWER_OFF,
         nullptr, false},
        {"AcceptedButStillOff", true, WAN_DEV_POWER_OFF, WAN_RESULT_OK, false, true, false, 2,
         ACTION_POWER_OFF, kMismatch, false},
        {"RefusedButOnAllTheSame", true, WAN_DEV_POWER_OFF, WAN_RESULT_COMMAND_FAILED, true, true, true, 1,
         ACTION_POWER_ON, kSetAfterAll, false},
        {"RefusedAndMute", true, WAN_DEV_POWER_OFF, WAN_RESULT_COMMAND_FAILED, false, false, false, 1,
         ACTION_QUERY_POWER, nullptr, true},
    };
    InsertCard();
    CFsmTestAccess::Abort(Manager());
    for (const CASE& c : cases)
    {
        card.level = c.levelBefore;
        card.setAnswer = c.setAnswer;
        card.levelFollowsSet = c.levelFollows;
        card.levelAnswer = c.levelAnswer;
        card.sets = 0;
        caller.Clear();
        CFsmTestAccess::ClearQueue(Manager());
        CFsmTestAccess::SetRetry(Manager(), false);
        Manager().PostAction(ACTION_GET_REGISTER); // the registration poll waits behind the new state
        CLogCapture log;

        EXPECT_EQ(CFsmTestAccess::ExecuteSetPower(Manager(), c.on), c.ok) << c.name;
        EXPECT_EQ(card.sets, c.sets) << c.name;
        EXPECT_EQ(Queued(), (std::vector<UINT>{c.posted, ACTION_GET_REGISTER})) << c.name;
        EXPECT_EQ(CFsmTestAccess::Retry(Manager()), c.retryArmed) << c.name;
        const DWORD target = c.on ? WAN_DEV_POWER_ON : WAN_DEV_POWER_OFF;
        EXPECT_EQ(Reports(), std::vector<std::string>{Completion(c.ok, card.level, target)}) << c.name;
        for (const char* warning : {kMismatch, kSetAfterAll})
            EXPECT_EQ(log.HasLine("WAN FSM", warning), c.warning && std::strcmp(c.warning, warning) == 0)
                << c.name;
    }
}

TEST_F(Power, TheRadioSwitchIsRefusedWithoutACard)
{
    EXPECT_FALSE(CFsmTestAccess::ExecuteSetPower(Manager(), true));
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(Reports().empty());
}

// --- power changes that a driver reports -------------------------------------------------------------------

TEST_F(Power, APowerChangeMovesToItsStateOnceAndAnUnknownOneIsPassedOn)
{
    struct CASE
    {
        DWORD state;
        std::vector<UINT> posted;
        std::vector<std::string> reports;
    };
    const CASE cases[] = {
        {WAN_DEV_POWER_ON, {ACTION_POWER_ON}, {}},
        {WAN_DEV_POWER_OFF, {ACTION_POWER_OFF}, {}},
        {WAN_DEV_POWER_DISABLED, {ACTION_POWER_DISABLED}, {}},
        {0x40, {}, {"PowerChange(17, 64)"}},
    };
    for (const CASE& c : cases)
    {
        CFsmTestAccess::ForgetPowerChanges(Manager());
        caller.Clear();
        CLogCapture log;
        CFsmTestAccess::OnPowerChange(Manager(), new POWER_CHANGE_STRUCT{c.state, WAN_RESULT_COMMAND_FAILED});
        // A known state keeps its result for the report on entering it; an unknown one has used it.
        EXPECT_EQ(CFsmTestAccess::PowerResult(Manager()),
                  c.reports.empty() ? DWORD(WAN_RESULT_COMMAND_FAILED) : DWORD(WAN_RESULT_CONNECTION_ACTIVE))
            << c.state;
        // The same state again changes nothing.
        CFsmTestAccess::OnPowerChange(Manager(), new POWER_CHANGE_STRUCT{c.state, WAN_RESULT_OK});
        EXPECT_EQ(Queued(), c.posted) << c.state;
        EXPECT_EQ(Reports(), c.reports) << c.state;
        EXPECT_EQ(log.HasLine("WAN FSM", "OnPowerChange: Unsupported power state 64"), !c.reports.empty());
        CFsmTestAccess::ClearQueue(Manager());
    }

    CLogCapture log;
    CFsmTestAccess::OnPowerChange(Manager(), nullptr);
    EXPECT_TRUE(log.HasLine("WAN FSM", "OnPowerChange: Null pointer!"));
    EXPECT_EQ(CFsmTestAccess::PowerResult(Manager()), DWORD(WAN_RESULT_FAILED));
}

// A card's power is found by the poll or reported by its driver: the machine goes from st_CheckPower to
// the state of that power, and the caller hears the level and, with the power change that led there, its
// result and level; with none, 16 and no level.
TEST_F(Power, EnteringAPowerStateReportsTheLevelAndThePowerChange)
{
    struct CASE
    {
        const char* name;
        DWORD level;
        UINT polled; // the poll's action; 0: the driver reports the change instead
        WAN_RESULT_ENUM reportedResult;
        std::vector<std::string> reports;
    };
    const CASE cases[] = {
        {"FoundOn",
         WAN_DEV_POWER_ON,
         ACTION_POWER_ON,
         WAN_RESULT_OK,
         {"PowerStateChange(2)", "PowerChange(16, 0)"}},
        {"ReportedOn", WAN_DEV_POWER_ON, 0, WAN_RESULT_OK, {"PowerStateChange(2)", "PowerChange(0, 2)"}},
        {"FoundOff",
         WAN_DEV_POWER_OFF,
         ACTION_POWER_OFF,
         WAN_RESULT_OK,
         {"PowerStateChange(16)", "PowerChange(16, 0)"}},
        {"ReportedOff", WAN_DEV_POWER_OFF, 0, WAN_RESULT_OK, {"PowerStateChange(16)", "PowerChange(0, 16)"}},
        {"ReportedDisabled",
         WAN_DEV_POWER_DISABLED,
         0,
         WAN_RESULT_COMMAND_FAILED,
         {"PowerStateChange(32768)", "PowerChange(17, 32768)"}},
    };
    for (const CASE& c : cases)
    {
        OpenAgain();
        card.level = c.level;
        card.supported = WAN_DEV_POWER_ON | WAN_DEV_POWER_OFF | WAN_DEV_POWER_DISABLED;
        InsertCard();
        Manager().SetState(FSM_STATE::st_CheckPower);
        if (c.polled)
            Manager().PostAction(c.polled);
        else
            Manager().NotifyDeviceEvent(
                ACTION_POWER_CHANGE,
                new DEVICE_EVENT_RECORD{ACTION_POWER_CHANGE,
                                        new POWER_CHANGE_STRUCT{c.level, c.reportedResult}});
        ASSERT_TRUE(caller.WaitFor(c.reports.back())) << c.name << ": " << caller.Story();
        // Queued behind whatever entering the state posted.
        Manager().QueryAvailableOperators();
        ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(null)")) << c.name;
        EXPECT_EQ(Reports(), c.reports) << c.name << ": a level already given is not given again";
    }
}

// --- the caller's operations -------------------------------------------------------------------------------

// The maker's interface asks for the state that the card is not in; the switch waits for its turn before
// the registration poll.
TEST_F(Power, TheInternalSwitchAsksOnlyForTheOtherState)
{
    using L = CWanImpInternal;
    struct CASE
    {
        const char* state;
        void (*enter)(CGprsFsmImplementation&);
        L::WAN_POWER_LEVEL asked;
        bool accepted;
        UINT posted; // 0: none
    };
    const CASE cases[] = {
        {"PowerOn", CFsmTestAccess::EnterPowerOn, L::WAN_POWER_ON, false, 0},
        {"PowerOn", CFsmTestAccess::EnterPowerOn, L::WAN_POWER_OFF, true, ACTION_SET_POWER_OFF},
        {"PowerOff", CFsmTestAccess::EnterPowerOff, L::WAN_POWER_ON, true, ACTION_SET_POWER_ON},
        {"PowerOff", CFsmTestAccess::EnterPowerOff, L::WAN_POWER_OFF, false, 0},
        {"PowerDisabled", CFsmTestAccess::EnterPowerDisabled, L::WAN_POWER_ON, false, 0},
        {"PowerDisabled", CFsmTestAccess::EnterPowerDisabled, L::WAN_POWER_OFF, false, 0},
    };
    InsertCard();
    for (const CASE& c : cases)
    {
        CFsmTestAccess::ClearPowerFlags(Manager());
        c.enter(Manager());
        CFsmTestAccess::ClearQueue(Manager());
        Manager().PostAction(ACTION_GET_REGISTER);
        EXPECT_EQ(Manager().SetPowerLevel(c.asked), c.accepted) << c.state << " " << c.asked;
        EXPECT_EQ(Manager().SetPowerLevel(c.asked), c.accepted) << c.state << " " << c.asked << " again";
        const std::vector<UINT> expected = c.posted ? std::vector<UINT>{c.posted, ACTION_GET_REGISTER}
                                                    : std::vector<UINT>{ACTION_GET_REGISTER};
        EXPECT_EQ(Queued(), expected) << c.state << " " << c.asked;
        CFsmTestAccess::ClearQueue(Manager());
    }
}

TEST_F(Power, TheCallersPowerOperationsWithAndWithoutACard)
{
    DWORD supported = 7;
    DWORD flags = 7;
    CWanImpInternal::WAN_POWER_LEVEL level = CWanImpInternal::WAN_POWER_DISABLED;
    EXPECT_FALSE(Manager().GetSupportedPower(supported, flags));
    EXPECT_EQ(supported, 7u) << "not written without a card";
    EXPECT_EQ(flags, 0u);
    EXPECT_FALSE(Manager().GetPowerLevel(level));
    EXPECT_FALSE(Manager().SetPowerLevel(CWanImpInternal::WAN_POWER_ON));
    CString text;
    EXPECT_EQ(Manager().GetLastWanError(text), CWanImplementation::WAN_ERR_NO_DEVICE);
    EXPECT_STREQ(text, "No device detected.");
    EXPECT_EQ(Manager().SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_NO_DEVICE);

    InsertCard();
    card.level = WAN_DEV_POWER_OFF;
    CFsmTestAccess::EnterPowerOff(Manager());
    EXPECT_TRUE(Manager().GetSupportedPower(supported, flags));
    EXPECT_EQ(supported, DWORD(WAN_DEV_POWER_ON | WAN_DEV_POWER_OFF));
    EXPECT_EQ(flags, DWORD(WAN_DEV_POWER_ON)) << "off: switching on is what may be asked";
    EXPECT_TRUE(Manager().GetPowerLevel(level));
    EXPECT_EQ(level, CWanImpInternal::WAN_POWER_OFF);
    DWORD levels = 0;
    EXPECT_EQ(Manager().GetPowerLevel(&levels), WAN_DEV_POWER_OFF);
    EXPECT_EQ(levels, DWORD(WAN_DEV_POWER_ON | WAN_DEV_POWER_OFF));

    EXPECT_EQ(Manager().SetPowerLevel(WAN_DEV_POWER_NONE), WAN_RESULT_INVALID_VALUE);
    card.inRasConnect = true;
    EXPECT_EQ(Manager().SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_CONNECTION_ACTIVE);
}

// The public switch runs on the processor and answers what the card's own switch answered.
TEST_F(Power, ThePublicSwitchAnswersWhatTheCardAnswered)
{
    OpenAgain();
    InsertCard();
    Manager().SetState(FSM_STATE::st_CheckSim);
    for (WAN_RESULT_ENUM answer : {WAN_RESULT_OK, WAN_RESULT_COMMAND_FAILED})
    {
        card.setAnswer = answer;
        card.sets = 0;
        EXPECT_EQ(Manager().SetPowerLevel(WAN_DEV_POWER_OFF), answer);
        EXPECT_EQ(card.sets, 1);
    }
}

} // namespace
} // namespace VelnorFsmGprs
