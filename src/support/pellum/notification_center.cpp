#include <support/pellum/notification_center.h>

#include <support/pellum/critical_section_lock.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

using Subscription = std::pair<NOTIFICATION_TYPES, INotificationSubscriber*>;

struct Center
{
    CCriticalSectionLock lock;
    std::vector<Subscription> subscriptions;

    bool IsSubscribed(const Subscription& entry) const
    {
        return std::find(subscriptions.begin(), subscriptions.end(), entry) != subscriptions.end();
    }
};

Center& State()
{
    static Center center;
    return center;
}

} // namespace

void CNotificationCenter::Subscribe(NOTIFICATION_TYPES type, INotificationSubscriber* subscriber)
{
    if (!subscriber)
        return;
    Center& center = State();
    CSingleLock guard(&center.lock, TRUE);
    if (!center.IsSubscribed({type, subscriber}))
        center.subscriptions.emplace_back(type, subscriber);
}

void CNotificationCenter::UnSubscribe(NOTIFICATION_TYPES type, INotificationSubscriber* subscriber)
{
    Center& center = State();
    CSingleLock guard(&center.lock, TRUE);
    std::erase(center.subscriptions, Subscription{type, subscriber});
}

int CNotificationCenter::Notify(NOTIFICATION_TYPES type, void* data)
{
    Center& center = State();
    CSingleLock guard(&center.lock, TRUE);
    // A subscriber may change the list from inside OnNotify: walk a copy and skip those that left.
    std::vector<Subscription> snapshot = center.subscriptions;
    int delivered = 0;
    for (const Subscription& entry : snapshot)
    {
        if (entry.first != type || !center.IsSubscribed(entry))
            continue;
        entry.second->OnNotify(type, data);
        ++delivered;
    }
    return delivered;
}
