#include "platform/thread.h"

#include <process.h>

#include <atomic>

namespace
{
// TerminateThread returns before the thread is gone; this long is enough for Windows to finish it, so
// that the caller may free what the thread used.
constexpr DWORD kTerminationWaitMs = 5000;

std::atomic<THREAD_TERMINATOR> g_pfnTerminator{nullptr};
} // namespace

void SetThreadTerminator(THREAD_TERMINATOR pfnTerminator)
{
    g_pfnTerminator = pfnTerminator;
}

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) noexcept
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    if (m_hThread)
        ::CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES pSecurity)
{
    if (m_hThread || !m_pfnThreadProc)
        return FALSE;
    // Suspended until the members are set: an auto-deleting thread may end, and delete this, at once.
    unsigned threadId = 0;
    const uintptr_t handle = ::_beginthreadex(pSecurity, nStackSize, ThreadEntry, this,
                                              dwCreateFlags | CREATE_SUSPENDED, &threadId);
    if (handle == 0)
        return FALSE;
    m_hThread = reinterpret_cast<HANDLE>(handle);
    m_nThreadID = threadId;
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

unsigned __stdcall CWinThread::ThreadEntry(void* pThis)
{
    auto* pThread = static_cast<CWinThread*>(pThis);
    const UINT exitCode = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
    if (pThread->m_bAutoDelete)
        delete pThread;
    return exitCode;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES pSecurity)
{
    auto* pThread = new CWinThread(pfnThreadProc, pParam);
    // Started suspended so that the priority is in place before the procedure runs.
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, pSecurity))
    {
        delete pThread;
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}

bool BeginOwnedThread(std::unique_ptr<CWinThread>& slot, AFX_THREADPROC pfnThreadProc, LPVOID pParam)
{
    slot.reset(AfxBeginThread(pfnThreadProc, pParam, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (!slot)
        return false;
    slot->ResumeThread();
    return true;
}

CHandle BeginThreadEx(unsigned(__stdcall* pfnThreadProc)(void*), void* pParam, unsigned dwCreateFlags,
                      unsigned* pThreadId)
{
    unsigned threadId = 0;
    const uintptr_t handle = ::_beginthreadex(nullptr, 0, pfnThreadProc, pParam, dwCreateFlags, &threadId);
    if (pThreadId)
        *pThreadId = handle ? threadId : 0;
    return CHandle(reinterpret_cast<HANDLE>(handle));
}

THREAD_STOP_RESULT WaitOrTerminateThread(HANDLE hThread, DWORD dwTimeoutMs, DWORD dwExitCode)
{
    if (!WAN_KERNEL_HANDLE_TRAITS::IsHeld(hThread))
        return THREAD_STOP_ENDED;
    if (::WaitForSingleObject(hThread, dwTimeoutMs) != WAIT_TIMEOUT)
        return THREAD_STOP_ENDED;
    if (const THREAD_TERMINATOR pfnTerminator = g_pfnTerminator)
        pfnTerminator(hThread, dwExitCode);
    else
        ::TerminateThread(hThread, dwExitCode);
    ::WaitForSingleObject(hThread, kTerminationWaitMs);
    return THREAD_STOP_TERMINATED;
}

THREAD_STOP_RESULT StopThread(HANDLE hThread, HANDLE hStopEvent, DWORD dwTimeoutMs, DWORD dwExitCode)
{
    if (hStopEvent)
        ::SetEvent(hStopEvent);
    return WaitOrTerminateThread(hThread, dwTimeoutMs, dwExitCode);
}
