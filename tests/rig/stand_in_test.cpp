// The stand-ins' delivery thread hands notes over one at a time, in the order they were queued, and
// keeps them while the card does not send.
#include "stand_in/slim_lock.h"
#include "stand_in/delivery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

// Records what its delivery thread hands over. Members are built in the order of their
// declaration, so Delivery stays last: its lambdas use the lock, the flags, the lists and the
// counters above it.
struct Card
{
    rig::CSlimLock Lock;
    rig::CSlimCondition Changed;
    bool bSends = true;
    bool bReleased = false; // set under the lock when the card starts to send again
    std::vector<int> Delivered;
    std::vector<bool> SentWhileReleased;
    std::atomic<int> nInside{0};
    std::atomic<int> nOverlaps{0};
    stand_in::CDelivery<int> Delivery{Lock, Changed, [this] { return bSends; },
                                      [this](int& note) -> std::function<void()>
                                      {
                                          // Read when the function for the note is made, not when
                                          // it runs, so a later change of bReleased does not alter
                                          // what is recorded.
                                          const bool released = bReleased;
                                          // The note is captured by reference and has to stay
                                          // alive until the returned function has run.
                                          return [this, &note, released]
                                          {
                                              // fetch_add returns the count before the addition: 0
                                              // for a lone hand-over, 1 for a second that enters
                                              // before the first has left, which counts as an
                                              // overlap.
                                              if (nInside.fetch_add(1) != 0)
                                                  ++nOverlaps;
                                              // Gives other threads a chance to run in
                                              // mid-hand-over, so that an overlap is likelier to
                                              // show.
                                              std::this_thread::yield();
                                              // The lists are filled without taking the lock here;
                                              // the tests read them only once WaitIdle has
                                              // succeeded.
                                              Delivered.push_back(note);
                                              SentWhileReleased.push_back(released);
                                              nInside.fetch_sub(1);
                                          };
                                      }};
};

TEST(StandInDelivery, HandsNotesOverOneAtATimeInTheOrderQueuedFromManyThreads)
{
    static Card card; // the delivery thread runs until the process ends
    std::vector<int> queued;
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
    {
        callers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 50; ++i)
                {
                    std::lock_guard<rig::CSlimLock> lock(card.Lock);
                    // Both pushes stay under one lock, so queued holds the order in which the card
                    // got the notes, however the threads interleave. Values do not collide: thread
                    // 2's note 7 is 2007.
                    queued.push_back(t * 1000 + i);
                    card.Delivery.Push(t * 1000 + i);
                }
            });
    }
    for (std::thread& caller : callers)
        caller.join();

    std::unique_lock<rig::CSlimLock> lock(card.Lock);
    // A timeout ends the test here, before it reads lists that may still be growing.
    ASSERT_TRUE(card.Delivery.WaitIdle(lock, 10000));
    EXPECT_EQ(card.Delivered, queued);
    EXPECT_EQ(card.nOverlaps.load(), 0);
}

TEST(StandInDelivery, KeepsTheQueueWhileTheCardDoesNotSendAndSendsItInOrderAfter)
{
    static Card card;
    {
        std::lock_guard<rig::CSlimLock> lock(card.Lock);
        card.bSends = false;
        for (int note : {1, 2, 3})
            card.Delivery.Push(note);
        EXPECT_FALSE(card.Delivery.Idle());
        // Set before the lock is let go, together with bSends, so that whoever sees the card
        // sending under the lock also sees it released.
        card.bReleased = true;
        card.bSends = true;
        // Changing bSends wakes nobody by itself; a thread asleep on Changed looks again only when
        // notified.
        card.Changed.notify_all();
    }
    std::unique_lock<rig::CSlimLock> lock(card.Lock);
    ASSERT_TRUE(card.Delivery.WaitIdle(lock, 10000));
    EXPECT_EQ(card.Delivered, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(card.SentWhileReleased, (std::vector<bool>{true, true, true}));
}

TEST(StandInDelivery, ClearedNotesAreNeverHandedOver)
{
    static Card card;
    {
        std::lock_guard<rig::CSlimLock> lock(card.Lock);
        card.bSends = false;
        card.Delivery.Push(1);
        card.Delivery.Push(2);
        // Drops 1 and 2 while the card is not sending; 3, queued afterwards, must still arrive, so
        // the expected list is just {3}.
        card.Delivery.Clear();
        card.Delivery.Push(3);
        card.bSends = true;
        card.Changed.notify_all();
    }
    std::unique_lock<rig::CSlimLock> lock(card.Lock);
    ASSERT_TRUE(card.Delivery.WaitIdle(lock, 10000));
    EXPECT_EQ(card.Delivered, (std::vector<int>{3}));
}

} // namespace
