// Threads: CWinThread with AfxBeginThread, a start through _beginthreadex, and the bounded stop that every
// worker of the library goes through.
//
// A thread runs its procedure on the run time's thread start, so that the C run time is set up for it.
// The object owns the thread's handle and closes it when it is deleted. It does not delete itself when the
// thread ends unless m_bAutoDelete is set, so that its owner can always wait on m_hThread.
#pragma once

#include "platform/handles.h"

#include <windows.h>

#include <memory>

using AFX_THREADPROC = UINT(__cdecl*)(LPVOID pParam);

class CWinThread
{
public:
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) noexcept;
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread; with CREATE_SUSPENDED it waits for ResumeThread.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES pSecurity = nullptr);

    operator HANDLE() const noexcept { return m_hThread; }
    DWORD ResumeThread() noexcept { return ::ResumeThread(m_hThread); }
    DWORD SuspendThread() noexcept { return ::SuspendThread(m_hThread); }
    BOOL SetThreadPriority(int nPriority) noexcept { return ::SetThreadPriority(m_hThread, nPriority); }
    int GetThreadPriority() const noexcept { return ::GetThreadPriority(m_hThread); }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = FALSE;

private:
    static unsigned __stdcall ThreadEntry(void* pThis);

    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;
};

// Creates a thread object and starts it at the given priority; null when the thread could not be made.
// With CREATE_SUSPENDED in dwCreateFlags the thread waits for ResumeThread.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES pSecurity = nullptr);

// Starts a worker into its owner's slot. The thread runs only once the slot holds it, so that it may
// look at its own slot from its first line. False, with the slot empty, when it could not be made.
bool BeginOwnedThread(std::unique_ptr<CWinThread>& slot, AFX_THREADPROC pfnThreadProc, LPVOID pParam);

// A thread started through _beginthreadex, as its owned handle; empty when it could not be started.
CHandle BeginThreadEx(unsigned(__stdcall* pfnThreadProc)(void*), void* pParam, unsigned dwCreateFlags = 0,
                      unsigned* pThreadId = nullptr);

enum THREAD_STOP_RESULT
{
    THREAD_STOP_ENDED,      // the thread ended within the time (or there was none)
    THREAD_STOP_TERMINATED, // it did not, and was terminated
};

// How WaitOrTerminateThread ends a thread that did not end in time; by default TerminateThread. The log
// installs one that holds its lock meanwhile, so that a thread ended in the middle of a line cannot
// leave that lock held for good.
using THREAD_TERMINATOR = void (*)(HANDLE hThread, DWORD dwExitCode);
void SetThreadTerminator(THREAD_TERMINATOR pfnTerminator);

// Waits up to dwTimeoutMs for the thread to end and terminates it with dwExitCode when it does not.
// It logs nothing: the caller knows what the thread was and says so.
THREAD_STOP_RESULT WaitOrTerminateThread(HANDLE hThread, DWORD dwTimeoutMs, DWORD dwExitCode = 1);

// Sets hStopEvent, then waits and terminates as above.
THREAD_STOP_RESULT StopThread(HANDLE hThread, HANDLE hStopEvent, DWORD dwTimeoutMs, DWORD dwExitCode = 1);
