#include "device/sdk/notification_loop.h"

void CSdkNotificationDispatcher::Pause()
{
    if (m_hMutex.IsValid())
        ::WaitForSingleObject(m_hMutex, INFINITE);
}

void CSdkNotificationDispatcher::Resume()
{
    if (m_hMutex.IsValid())
        ::ReleaseMutex(m_hMutex);
}

void CSdkNotificationDispatcher::ReplaceMutex()
{
    m_hMutex.Attach(::CreateMutexA(nullptr, FALSE, nullptr));
}
