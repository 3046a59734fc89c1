// CNotificationCenter: process-wide publish and subscribe by notification type. A part of the library or
// of the host calls Notify(type, data); every subscriber of that type gets OnNotify(type, data) on the
// notifying thread, in the order of subscription.
//
// Thread-safe. Delivery runs under the center's re-entrant lock, so once UnSubscribe has returned the
// subscriber is never called again and may be destroyed; a subscriber may subscribe or unsubscribe from
// inside its own OnNotify. A subscriber must not wait in OnNotify for a thread that subscribes,
// unsubscribes or notifies.
#pragma once

#include <wan/wan_export.h>

enum NOTIFICATION_TYPES : int
{
    NOTIFY_SHOW_MESSAGE_VIEW = 15, // bring up the message viewer's message view
};

class INotificationSubscriber
{
public:
    virtual void OnNotify(NOTIFICATION_TYPES type, void* data) = 0;

protected:
    ~INotificationSubscriber() = default;
};

class CNotificationCenter
{
public:
    // Subscribing twice to one type counts once.
    static void Subscribe(NOTIFICATION_TYPES type, INotificationSubscriber* subscriber);
    static void UnSubscribe(NOTIFICATION_TYPES type, INotificationSubscriber* subscriber);
    // Answers the number of subscribers called.
    static int Notify(NOTIFICATION_TYPES type, void* data);
};
