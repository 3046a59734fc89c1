#include "device/sdk/call_and_wait.h"

SDK_WAIT_RESULT WaitForSdkAnswer(HANDLE hAnswer, std::initializer_list<HANDLE> abortEvents, DWORD timeoutMs)
{
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    DWORD count = 0;
    handles[count++] = hAnswer;
    for (HANDLE h : abortEvents)
    {
        if (h && count < MAXIMUM_WAIT_OBJECTS)
            handles[count++] = h;
    }
    const DWORD result = ::WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    if (result == WAIT_OBJECT_0)
        return SDK_WAIT_ANSWERED;
    if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count)
        return SDK_WAIT_ABORTED;
    if (result == WAIT_TIMEOUT)
        return SDK_WAIT_TIMED_OUT;
    return SDK_WAIT_FAILED;
}
