// The live instance of a Sierra Wireless CDMA driver: its class-wide objects and its notification thread.
#include "cdmasdk/sierra_common/sierra_instance.h"

#include "cdma/cdma_internal.h"
#include "support/sondrel/diagnostic.h"

namespace sierra_sdk
{

namespace
{

constexpr DWORD kThreadStopMs = 3000;

void LogFor(const char* pszDriver, const char* pszFormat)
{
    CDiagnostic::Logf(cdma::LOG_CATEGORY, pszFormat, pszDriver);
}

} // namespace

bool EnterInstance(const SIERRA_CLASS_OBJECTS& objects, HWND hWnd, const void* pOwner,
                   const CHandle& notificationEvent, const char* pszDriver)
{
    const bool bSecondInstance = objects.Guard.Enter(hWnd, pOwner);
    if (bSecondInstance)
    {
        LogFor(pszDriver, "!!!!! WARNING! Only one instance of %s allowed!!!!!");
    }
    else
    {
        objects.hSemaphore = ::CreateSemaphoreA(nullptr, 0, 1, nullptr);
        if (!objects.hSemaphore)
            LogFor(pszDriver, "%s: failed to create semaphore!!!");
        if (!objects.hResetEvent)
        {
            objects.hResetEvent = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
            if (!objects.hResetEvent)
                LogFor(pszDriver, "%s: failed to create reset event!!!");
        }
    }

    CSingleLock lock(&objects.Queue.GetLock(), TRUE);
    if (!notificationEvent.IsValid())
        LogFor(pszDriver, "%s: failed to create notification event!!!");
    // A second instance must not take the live one's place in the queue.
    else if (bSecondInstance || !objects.Queue.RegisterQueueEvent(notificationEvent))
        LogFor(pszDriver, "%s: A notification event already exists!!! !!");
    if (!bSecondInstance)
        objects.Queue.RegisterResetEvent(objects.hResetEvent);
    return bSecondInstance;
}

void LeaveInstance(const SIERRA_CLASS_OBJECTS& objects, const void* pOwner, const CHandle& notificationEvent)
{
    objects.Guard.Leave(pOwner);
    if (objects.hSemaphore)
        ::CloseHandle(objects.hSemaphore);
    objects.hSemaphore = nullptr;
    CSingleLock lock(&objects.Queue.GetLock(), TRUE);
    const bool bOwnedQueue = objects.Queue.IsOwnedBy(notificationEvent, objects.hResetEvent);
    objects.Queue.UnregisterResetEvent(objects.hResetEvent);
    if (objects.Queue.UnregisterQueueEvent(notificationEvent) && bOwnedQueue)
        objects.Queue.ClearAll();
    if (objects.hResetEvent)
        ::CloseHandle(objects.hResetEvent);
    objects.hResetEvent = nullptr;
}

int RunNotificationQueue(CSdkNotificationQueue<EVENT_NOTIFICATION_STRUCT>& queue, HANDLE hAbort,
                         const CHandle& notificationEvent, const std::function<void(UINT, LONG_PTR)>& handle,
                         const char* pszDriver)
{
    if (::WaitForSingleObject(hAbort, 0) == WAIT_OBJECT_0)
        return 0;
    for (;;)
    {
        if (std::unique_ptr<EVENT_NOTIFICATION_STRUCT> record = queue.Pop(notificationEvent))
        {
            handle(record->id, record->param);
            record.reset();
        }
        else
        {
            const HANDLE waits[] = {hAbort, notificationEvent};
            const DWORD woken = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            if (woken == WAIT_OBJECT_0)
                return 0;
            if (woken != WAIT_OBJECT_0 + 1)
            {
                CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: notification wait failed (%d)", pszDriver,
                                  static_cast<int>(woken));
                return 0;
            }
        }
        if (::WaitForSingleObject(hAbort, 0) == WAIT_OBJECT_0)
            return 0;
    }
}

void StopNotificationThread(std::unique_ptr<CWinThread>& thread, HANDLE hStop,
                            CSdkNotificationQueue<EVENT_NOTIFICATION_STRUCT>& queue,
                            CCriticalSection& propertyLock, const char* pszDriver)
{
    if (hStop)
        ::SetEvent(hStop);
    if (!thread)
        return;
    if (::WaitForSingleObject(*thread, kThreadStopMs) != WAIT_OBJECT_0)
    {
        LogFor(pszDriver, "%s: Proper thread terminate failed, something may crash!!!");
        CSingleLock queueLock(&queue.GetLock(), TRUE);
        CSingleLock deviceLock(&propertyLock, TRUE);
        CDiagnostic::TerminateThreadOutsideLog(*thread, static_cast<DWORD>(-1));
    }
    thread.reset();
}

} // namespace sierra_sdk
