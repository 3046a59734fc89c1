#include <support/pellum/notification_center.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

constexpr auto kOtherType = static_cast<NOTIFICATION_TYPES>(16);

class CRecorder : public INotificationSubscriber
{
public:
    void OnNotify(NOTIFICATION_TYPES type, void* data) override
    {
        m_types.push_back(type);
        m_data.push_back(data);
        if (m_bLeaveOnNotify)
            CNotificationCenter::UnSubscribe(type, this);
    }

    std::vector<NOTIFICATION_TYPES> m_types;
    std::vector<void*> m_data;
    bool m_bLeaveOnNotify = false;
};

} // namespace

TEST(NotificationCenter, DeliversToTheSubscribersOfTheType)
{
    CRecorder viewer, other;
    CNotificationCenter::Subscribe(NOTIFY_SHOW_MESSAGE_VIEW, &viewer);
    CNotificationCenter::Subscribe(NOTIFY_SHOW_MESSAGE_VIEW, &viewer);
    CNotificationCenter::Subscribe(kOtherType, &other);
    int payload = 0;

    EXPECT_EQ(CNotificationCenter::Notify(NOTIFY_SHOW_MESSAGE_VIEW, &payload), 1)
        << "subscribing twice counts once";
    ASSERT_EQ(viewer.m_types.size(), 1u);
    EXPECT_EQ(viewer.m_types[0], NOTIFY_SHOW_MESSAGE_VIEW);
    EXPECT_EQ(viewer.m_data[0], &payload);
    EXPECT_TRUE(other.m_types.empty());

    CNotificationCenter::UnSubscribe(NOTIFY_SHOW_MESSAGE_VIEW, &viewer);
    EXPECT_EQ(CNotificationCenter::Notify(NOTIFY_SHOW_MESSAGE_VIEW, nullptr), 0);
    EXPECT_EQ(viewer.m_types.size(), 1u);
    CNotificationCenter::UnSubscribe(kOtherType, &other);
}

TEST(NotificationCenter, ASubscriberMayLeaveWhileItIsNotified)
{
    CRecorder leaving, staying;
    leaving.m_bLeaveOnNotify = true;
    CNotificationCenter::Subscribe(NOTIFY_SHOW_MESSAGE_VIEW, &leaving);
    CNotificationCenter::Subscribe(NOTIFY_SHOW_MESSAGE_VIEW, &staying);
    EXPECT_EQ(CNotificationCenter::Notify(NOTIFY_SHOW_MESSAGE_VIEW, nullptr), 2);
    EXPECT_EQ(CNotificationCenter::Notify(NOTIFY_SHOW_MESSAGE_VIEW, nullptr), 1);
    EXPECT_EQ(leaving.m_types.size(), 1u);
    EXPECT_EQ(staying.m_types.size(), 2u);
    CNotificationCenter::UnSubscribe(NOTIFY_SHOW_MESSAGE_VIEW, &staying);
}

TEST(NotificationCenter, NoCallAfterUnSubscribeReturns)
{
    struct CCounter : INotificationSubscriber
    {
        void OnNotify(NOTIFICATION_TYPES, void*) override
        {
            if (m_bGone)
                ++m_nLateCalls;
            Sleep(1);
        }
        std::atomic<bool> m_bGone{false};
        std::atomic<int> m_nLateCalls{0};
    } counter;
    CNotificationCenter::Subscribe(NOTIFY_SHOW_MESSAGE_VIEW, &counter);
    std::atomic<bool> stop{false};
    std::thread notifier(
        [&]
        {
            while (!stop)
                CNotificationCenter::Notify(NOTIFY_SHOW_MESSAGE_VIEW, nullptr);
        });
    Sleep(20);
    CNotificationCenter::UnSubscribe(NOTIFY_SHOW_MESSAGE_VIEW, &counter);
    counter.m_bGone = true;
    Sleep(20);
    stop = true;
    notifier.join();
    EXPECT_EQ(counter.m_nLateCalls, 0);
}
