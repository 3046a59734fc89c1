// The automation-server driver's action thread and event queue, without a server: actions are posted,
// waited for, abandoned, skipped and run inline as the action table says, and queued events reach the
// device state and the manager.
#include "gsmsdk/novatel/gprs_modem_nwt_phoenix.h"
#include "recording_sink.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace
{

using sdktest::RecordingSink;

constexpr DWORD kHeldId = GprsModemNwtPhoenix::PHX_RSSI;         // cancellable, no late wait
constexpr DWORD kLateWaitId = GprsModemNwtPhoenix::PHX_SEND_SMS; // cancellable, waits late
constexpr DWORD kNestedId = GprsModemNwtPhoenix::PHX_CARD_INFO;
constexpr DWORD kInnerId = GprsModemNwtPhoenix::PHX_REVISION + 100; // no operation: result 1
constexpr DWORD kSyncId = 23;                                       // no operation: result 1
constexpr DWORD kShortMs = 200;
constexpr DWORD kGenerousMs = 20000; // never reached by a passing test

// The driver with a hook around its dispatch: held actions wait for the test's release, one action
// posts another from the action thread, and every action's result is recorded as the dispatch left it.
class TestablePhoenix : public GprsModemNwtPhoenix
{
public:
    using GprsModemNwtPhoenix::GprsModemNwtPhoenix;
    using GprsModemNwtPhoenix::PostAction;
    using GprsModemNwtPhoenix::PostEventNotification;

    struct RUN
    {
        DWORD id;
        DWORD result;
        bool operator==(const RUN&) const = default;
    };

    long HandlePhoenixAction(PHOENIX_ACTION_STRUCT* action, DWORD reserved) override
    {
        if (!action)
            return GprsModemNwtPhoenix::HandlePhoenixAction(action, reserved);
        const DWORD id = action->dwActionId;
        if ((id == kHeldId || id == kLateWaitId) && !action->bAbandoned)
        {
            m_held.SetEvent();
            ::WaitForSingleObject(m_release, kGenerousMs);
        }
        if (id == kNestedId)
        {
            m_bInNested = true;
            m_nestedResult = 0;
            m_nestedOk = PostAction(kInnerId, nullptr, &m_nestedResult);
            m_bInNested = false;
            m_nestedThread = ::GetCurrentThreadId();
        }
        if (id == kInnerId)
        {
            m_innerRanInside = m_bInNested;
            m_innerThread = ::GetCurrentThreadId();
        }
        // Held until its result is read: the dispatch lets go of the queue's hold on it.
        InterlockedIncrement(&action->nRefs);
        const long answer = GprsModemNwtPhoenix::HandlePhoenixAction(action, reserved);
        {
            CSingleLock lock(&m_runsLock, TRUE);
            m_runs.push_back({id, action->dwResult});
        }
        m_recorded.SetEvent();
        ReleaseAction(action);
        return answer;
    }

    // The runs recorded once the action of this id has been: its poster is woken inside the dispatch,
    // before the hook above records it.
    std::vector<RUN> RunsThrough(DWORD id)
    {
        for (;;)
        {
            std::vector<RUN> runs = Runs();
            if ((!runs.empty() && runs.back().id == id) || !m_recorded.Lock(kGenerousMs))
                return runs;
        }
    }

    std::vector<RUN> Runs()
    {
        CSingleLock lock(&m_runsLock, TRUE);
        return m_runs;
    }
    DWORD Signal() { return GetLocked(m_dwSignalPercent); }
    int Dbm() { return GetLocked(m_nRssiDbm); }
    bool Connected() { return m_bConnected; }
    void SetConnected() { m_bConnected = true; }

    CEvent m_held{FALSE, TRUE};
    CEvent m_recorded{FALSE, FALSE};
    CEvent m_release{FALSE, TRUE};
    bool m_bInNested = false;
    bool m_nestedOk = true;
    DWORD m_nestedResult = 0;
    DWORD m_nestedThread = 0;
    bool m_innerRanInside = false;
    DWORD m_innerThread = 0;

private:
    CCriticalSection m_runsLock;
    std::vector<RUN> m_runs;
};

class PhoenixActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hWnd = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        m_features.CardType = 99; // no server identifiers: nothing here reaches a server
        m_driver = new TestablePhoenix(m_hWnd, &m_features);
        m_driver->OpenDevice("", &m_sink, 0);
    }
    void TearDown() override
    {
        m_driver->m_release.SetEvent();
        CBaseDevice::DeleteDevice(m_driver);
        ::DestroyWindow(m_hWnd);
    }

    HWND m_hWnd = nullptr;
    DEVICE_FEATURE_STRUCT m_features = {};
    RecordingSink m_sink;
    TestablePhoenix* m_driver = nullptr;
};

TEST_F(PhoenixActions, PostersWaitGiveUpAndAbandonAsTheirRowsSay)
{
    using RUN = TestablePhoenix::RUN;
    // No late wait: the poster fails at its time-out although the action later completes.
    DWORD result = 0;
    EXPECT_FALSE(m_driver->PostAction(kHeldId, nullptr, &result, kShortMs));
    ASSERT_TRUE(m_driver->m_held.Lock(kGenerousMs));

    // A late-waiting poster behind it gives up before its action started: the action is abandoned and
    // skipped with result 18 once the thread reaches it.
    m_driver->m_held.ResetEvent();
    EXPECT_FALSE(m_driver->PostAction(kLateWaitId, nullptr, &result, kShortMs));
    EXPECT_EQ(GprsModemNwtPhoenix::ACTION_RESULT_FAILED, result);
    m_driver->m_release.SetEvent();
    EXPECT_FALSE(m_driver->PostAction(kSyncId, nullptr, &result)) << "queued behind both";
    const std::vector<RUN> runs = m_driver->RunsThrough(kSyncId);
    const std::vector<RUN> expected = {{kHeldId, GprsModemNwtPhoenix::ACTION_RESULT_OK},
                                       {kLateWaitId, GprsModemNwtPhoenix::ACTION_RESULT_SKIPPED},
                                       {kSyncId, GprsModemNwtPhoenix::ACTION_RESULT_FAILED}};
    ASSERT_GE(runs.size(), expected.size());
    EXPECT_EQ(std::vector<RUN>(runs.end() - 3, runs.end()), expected);
    EXPECT_FALSE(m_driver->m_held.Lock(0)) << "the abandoned action's operation never ran";

    // Ids without an operation complete with result 1.
    for (DWORD id : {23u, 24u, 26u, 42u, 47u})
    {
        EXPECT_FALSE(m_driver->PostAction(id, nullptr, &result)) << id;
        EXPECT_EQ(GprsModemNwtPhoenix::ACTION_RESULT_FAILED, result) << id;
    }

    // A poster inside an action runs its action there and then, on the action thread, while the outer
    // action is still running: it does not queue it behind itself and wait out its time-out.
    EXPECT_FALSE(m_driver->PostAction(kNestedId, nullptr, &result));
    EXPECT_TRUE(m_driver->m_innerRanInside);
    EXPECT_EQ(m_driver->m_innerThread, m_driver->m_nestedThread);
    EXPECT_NE(::GetCurrentThreadId(), m_driver->m_nestedThread);
    EXPECT_FALSE(m_driver->m_nestedOk);
    EXPECT_EQ(GprsModemNwtPhoenix::ACTION_RESULT_FAILED, m_driver->m_nestedResult)
        << "the inner action's own result, seen by its poster";
}

TEST_F(PhoenixActions, AfterCloseEveryCancellableActionIsSkipped)
{
    m_driver->CloseDevice();
    DWORD result = 0;
    // The poster wakes on the device's own abort event at once; the thread then skips the action.
    EXPECT_FALSE(m_driver->PostAction(GprsModemNwtPhoenix::PHX_OPEN, nullptr, &result));
    EXPECT_NE(GprsModemNwtPhoenix::ACTION_RESULT_OK, result);
    EXPECT_FALSE(m_driver->IsDeviceReady());
}

TEST_F(PhoenixActions, QueuedEventsSetSignalAndReportDialAndActivation)
{
    m_driver->PostEventNotification(GprsModemNwtPhoenix::EVENT_SIGNAL, 5);
    m_driver->SetConnected();
    m_driver->PostEventNotification(GprsModemNwtPhoenix::EVENT_DEVICE_STATE, 6); // idle while connected
    ASSERT_TRUE(m_sink.WaitFor(33));
    EXPECT_EQ(100u, m_driver->Signal());
    EXPECT_EQ(-47, m_driver->Dbm());
    EXPECT_FALSE(m_driver->Connected());
    ASSERT_EQ(1u, m_sink.Dials().size());
    EXPECT_EQ(0x2001u, m_sink.Dials()[0].dwState);
    EXPECT_EQ(668u, m_sink.Dials()[0].dwError);

    // The activation state reports its start once, however often it comes.
    m_driver->PostEventNotification(GprsModemNwtPhoenix::EVENT_DEVICE_STATE, 11);
    m_driver->PostEventNotification(GprsModemNwtPhoenix::EVENT_DEVICE_STATE, 11);
    m_driver->PostEventNotification(GprsModemNwtPhoenix::EVENT_ACTIVATION, 14);
    ASSERT_TRUE(m_sink.WaitForCount(22, 2));
    EXPECT_EQ((std::vector<DWORD>{2, 4}), m_sink.RequestCodes());
}

} // namespace
