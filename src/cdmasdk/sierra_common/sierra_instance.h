// The one live instance of a Sierra Wireless CDMA driver and its notification thread. Each driver keeps
// its own class-wide objects (instance guard, notification queue, connection semaphore, reset event);
// what they do at construction and destruction, and the notification thread's loop, is the same for
// both drivers and written here once. Each driver logs with its own class name.
//
// Called on the thread that builds or deletes the driver (EnterInstance, LeaveInstance,
// StopNotificationThread) and on the driver's notification thread (RunNotificationQueue).
#pragma once

#include "cdmasdk/sierra_common/sierra_sdk_common.h"
#include "device/sdk/instance_guard.h"
#include "device/sdk/notification_queue.h"
#include "platform/handles.h"
#include "platform/thread.h"

#include <functional>
#include <memory>

namespace sierra_sdk
{

// A driver's class-wide objects, which the registered instance creates and releases.
struct SIERRA_CLASS_OBJECTS
{
    CSingleInstanceGuard& Guard;
    CSdkNotificationQueue<EVENT_NOTIFICATION_STRUCT>& Queue;
    HANDLE& hSemaphore;   // wakes the connection thread; count 0 to 1
    HANDLE& hResetEvent;  // manual reset, created signalled; signalled by the card's reset notification
    bool& bResetDetected; // a reset or power notification since the last open
};

// Registers the instance pOwner built for the window hWnd: the first one creates the semaphore and the
// reset event and hands its notification event to the queue. True when another instance already lives:
// this one is a second instance, which owns nothing and is never opened.
bool EnterInstance(const SIERRA_CLASS_OBJECTS& objects, HWND hWnd, const void* pOwner,
                   const CHandle& notificationEvent, const char* pszDriver);

// The registered instance's release of what EnterInstance created; the queued records go with the queue
// that was this instance's.
void LeaveInstance(const SIERRA_CLASS_OBJECTS& objects, const void* pOwner, const CHandle& notificationEvent);

// The notification thread: hands each queued record to handle until hAbort is signalled; 0.
int RunNotificationQueue(CSdkNotificationQueue<EVENT_NOTIFICATION_STRUCT>& queue, HANDLE hAbort,
                         const CHandle& notificationEvent, const std::function<void(UINT, LONG_PTR)>& handle,
                         const char* pszDriver);

// Signals hStop and waits up to 3,000 ms for the notification thread; one that does not end is
// terminated while the queue's and the device's locks are held, so that it dies holding neither.
void StopNotificationThread(std::unique_ptr<CWinThread>& thread, HANDLE hStop,
                            CSdkNotificationQueue<EVENT_NOTIFICATION_STRUCT>& queue,
                            CCriticalSection& propertyLock, const char* pszDriver);

} // namespace sierra_sdk
