// The pieces that every driver on a vendor library shares: the class-wide notification queue with the
// notification thread's loop, the single-instance guard, the call that waits for its notification and
// the connection thread's wait.
#include "device/sdk/call_and_wait.h"
#include "device/sdk/connection_wait.h"
#include "device/sdk/instance_guard.h"
#include "device/sdk/notification_loop.h"
#include "device/sdk/notification_queue.h"
#include "device/sdk/swi_result.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

struct RECORD
{
    int nValue;
};

TEST(SdkNotificationQueue, RecordsReachOnlyTheRegisteredInstanceAndItsClearKeepsWhatItMust)
{
    CSdkNotificationQueue<RECORD> queue;
    CEvent queued(FALSE, TRUE);
    CEvent reset(FALSE, TRUE);
    EXPECT_FALSE(queue.Push(std::make_unique<RECORD>(RECORD{1}))) << "nobody registered: dropped";
    ASSERT_TRUE(queue.RegisterQueueEvent(queued));
    ASSERT_TRUE(queue.RegisterResetEvent(reset));
    CEvent other(FALSE, TRUE);
    EXPECT_FALSE(queue.RegisterQueueEvent(other)) << "a second instance does not take the place";

    for (int value : {2, 3, 4})
        EXPECT_TRUE(queue.Push(std::make_unique<RECORD>(RECORD{value})));
    EXPECT_TRUE(queued.IsSet());
    queue.Clear(other, reset);
    EXPECT_EQ(queue.GetCount(), 3u) << "only the owner clears";
    queue.Clear(queued, reset, [](const RECORD& r) { return r.nValue == 3; });
    ASSERT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(queue.Pop(queued)->nValue, 3);
    EXPECT_EQ(queue.Pop(queued), nullptr);
    EXPECT_FALSE(queued.IsSet()) << "an empty queue resets the event";
    queue.SignalReset();
    EXPECT_TRUE(reset.IsSet());
    EXPECT_FALSE(queue.UnregisterQueueEvent(other));
    EXPECT_TRUE(queue.UnregisterQueueEvent(queued));
}

TEST(SdkNotificationDispatcher, HandlesRecordsInOrderOneAtATimeAndStops)
{
    CSdkNotificationQueue<RECORD> queue;
    CEvent queued(FALSE, TRUE);
    CEvent stop(FALSE, TRUE);
    CEvent handledAll(FALSE, TRUE);
    queue.RegisterQueueEvent(queued);
    CSdkNotificationDispatcher dispatcher;
    std::vector<int> handled;
    SDK_LOOP_RESULT result{};
    std::thread thread(
        [&]
        {
            result = dispatcher.Run(stop, queued,
                                    [&]
                                    {
                                        std::unique_ptr<RECORD> record = queue.Pop(queued);
                                        if (!record)
                                            return false;
                                        handled.push_back(record->nValue);
                                        if (handled.size() == 3)
                                            handledAll.SetEvent();
                                        return true;
                                    });
        });
    // While paused nothing is handled; the records wait in the queue.
    dispatcher.Pause();
    for (int value : {1, 2, 3})
        queue.Push(std::make_unique<RECORD>(RECORD{value}));
    EXPECT_FALSE(handledAll.Lock(0));
    EXPECT_TRUE(handled.empty());
    dispatcher.Resume();
    ASSERT_TRUE(handledAll.Lock(10000));
    EXPECT_EQ(handled, (std::vector<int>{1, 2, 3}));
    stop.SetEvent();
    thread.join();
    EXPECT_EQ(result.End, SDK_LOOP_STOPPED);
}

// The probe builds a driver with no window while no instance is live; the real one is built before
// the probe's object goes. Only the real one's end may release the guard.
TEST(SdkSingleInstanceGuard, OnlyTheFirstWindowedInstanceHoldsAndReleasesIt)
{
    CSingleInstanceGuard guard;
    const HWND window = reinterpret_cast<HWND>(0x1234);
    const int probe = 0, live = 0, second = 0, next = 0;
    EXPECT_FALSE(guard.Enter(nullptr, &probe)) << "a probe's driver is no second instance";
    EXPECT_FALSE(guard.IsArmed());
    EXPECT_FALSE(guard.Enter(window, &live));
    guard.Leave(&probe);
    EXPECT_TRUE(guard.IsArmed()) << "the probe's object does not release the live one's guard";
    EXPECT_TRUE(guard.Enter(window, &second)) << "a second instance";
    guard.Leave(&second);
    EXPECT_TRUE(guard.IsArmed()) << "nor does a second instance";
    guard.Leave(&live);
    EXPECT_FALSE(guard.IsArmed());
    EXPECT_FALSE(guard.Enter(window, &next)) << "the next instance is the first again";
}

TEST(SdkCallAndWait, TheAnswerAnAbortOrTheTimeEndsTheWaitAndARefusedCallWaitsForNothing)
{
    CEvent answer(TRUE, TRUE); // left set by an earlier answer: the call resets it
    CEvent abort(FALSE, TRUE);
    SDK_WAIT_RESULT wait;
    EXPECT_EQ(CallAndWait(
                  answer, [] { return 7; }, {abort.operator HANDLE()}, 10000, wait),
              7);
    EXPECT_EQ(wait, SDK_WAIT_FAILED);
    EXPECT_EQ(CallAndWait(
                  answer, [] { return 0; }, {abort.operator HANDLE(), nullptr}, 0, wait),
              0);
    EXPECT_EQ(wait, SDK_WAIT_TIMED_OUT) << "the stale answer was reset before the call";
    EXPECT_EQ(CallAndWait(
                  answer, [&] { return answer.SetEvent() ? 0 : 1; }, {abort.operator HANDLE()}, 10000, wait),
              0);
    EXPECT_EQ(wait, SDK_WAIT_ANSWERED);
    abort.SetEvent();
    EXPECT_EQ(WaitForSdkAnswer(CEvent(FALSE, TRUE), {abort.operator HANDLE()}, 10000), SDK_WAIT_ABORTED);
}

TEST(SdkConnectionWait, AnAddressACancelOrTheBudgetEndsIt)
{
    CEvent confirm(TRUE, TRUE);
    CEvent cancel(FALSE, TRUE);
    int asked = 0;
    auto never = [&]
    {
        ++asked;
        return false;
    };
    EXPECT_EQ(WaitForConnection(0, confirm, cancel, [] { return true; }).End, CONNECTION_WAIT_UP);
    const CONNECTION_WAIT_RESULT unconfirmed = WaitForConnection(0, nullptr, cancel, never);
    EXPECT_EQ(unconfirmed.End, CONNECTION_WAIT_TIMED_OUT);
    EXPECT_FALSE(unconfirmed.bConfirmed);
    EXPECT_EQ(asked, 1) << "no budget after a time-out: one look";
    cancel.SetEvent();
    EXPECT_EQ(WaitForConnection(30, confirm, cancel, never).End, CONNECTION_WAIT_CANCELLED);
    EXPECT_GE(ReadNegotiateTimeSeconds(), 1u);
}

TEST(SwiResult, CodesHaveTheirTextsAndOthersAreUnknown)
{
    EXPECT_STREQ(SwiResultText(0), "response succeeded");
    EXPECT_STREQ(SwiResultText(7), "device unable to complete request within time allowed");
    EXPECT_STREQ(SwiResultText(12), "UNKNOWN");
}

} // namespace
