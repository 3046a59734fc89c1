#include <support/pellum/wait_helper.h>

namespace
{

bool IsValidWait(const HANDLE* handles, DWORD count)
{
    if (handles && count > 0 && count <= CWaitHelper::MAX_WAIT_HANDLES)
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// The time left of a wait that began at construction.
class CDeadline
{
public:
    explicit CDeadline(DWORD timeoutMs) : m_start(GetTickCount()), m_timeout(timeoutMs) {}

    DWORD Remaining() const
    {
        if (m_timeout == INFINITE)
            return INFINITE;
        DWORD elapsed = GetTickCount() - m_start;
        return elapsed >= m_timeout ? 0 : m_timeout - elapsed;
    }
    bool Expired() const { return Remaining() == 0; }

private:
    DWORD m_start;
    DWORD m_timeout;
};

// The handles' state now: a set handle's index, or WAIT_TIMEOUT, or the failure.
DWORD TestHandles(const HANDLE* handles, DWORD count)
{
    return WaitForMultipleObjects(count, handles, FALSE, 0);
}

} // namespace

DWORD CWaitHelper::WaitNoBlockSend(const HANDLE* handles, DWORD count, DWORD timeoutMs)
{
    if (!IsValidWait(handles, count))
        return WAIT_FAILED;
    const DWORD messageIndex = WAIT_OBJECT_0 + count;
    CDeadline deadline(timeoutMs);
    for (;;)
    {
        DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, deadline.Remaining(), QS_SENDMESSAGE);
        if (result != messageIndex)
            return result;
        // Peeking delivers the messages sent to this thread; nothing posted is taken.
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (deadline.Expired())
            return TestHandles(handles, count);
    }
}

DWORD CWaitHelper::WaitMessageLoopEx(const HANDLE* handles, DWORD count, DWORD timeoutMs, DWORD wakeMask,
                                     UINT removeFlags)
{
    if (!IsValidWait(handles, count))
        return WAIT_FAILED;
    const DWORD messageIndex = WAIT_OBJECT_0 + count;
    removeFlags |= PM_REMOVE;
    CDeadline deadline(timeoutMs);
    for (;;)
    {
        // Messages already queued would not wake the wait below, so they are served first.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, removeFlags))
        {
            if (msg.message == WM_QUIT)
            {
                // The thread's own loop must still see it, or the thread would never end.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return WAIT_QUIT_MESSAGE;
            }
            DispatchMessageA(&msg);
            DWORD state = TestHandles(handles, count);
            if (state != WAIT_TIMEOUT)
                return state;
            if (deadline.Expired())
                return WAIT_TIMEOUT;
        }
        DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, deadline.Remaining(), wakeMask);
        if (result != messageIndex)
            return result;
    }
}
