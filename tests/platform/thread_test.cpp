#include "platform/thread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace
{
constexpr DWORD kGenerousMs = 10000; // never reached by a passing test
constexpr DWORD kStopWaitMs = 3000;
constexpr DWORD kShortStopWaitMs = 100;
constexpr UINT kWorkerExitCode = 5;
constexpr DWORD kTerminatedExitCode = 1;

struct WORKER
{
    CEvent started{FALSE, TRUE};
    CEvent stop{FALSE, TRUE};
    CEvent never{FALSE, TRUE}; // nobody sets it: a worker waiting on it has to be terminated
    std::atomic<int> nRuns = 0;
};

UINT __cdecl CooperativeWorker(LPVOID pParam)
{
    auto* pWorker = static_cast<WORKER*>(pParam);
    ++pWorker->nRuns;
    pWorker->started.SetEvent();
    WaitForSingleObject(pWorker->stop, INFINITE);
    return kWorkerExitCode;
}

UINT __cdecl StubbornWorker(LPVOID pParam)
{
    auto* pWorker = static_cast<WORKER*>(pParam);
    pWorker->started.SetEvent();
    WaitForSingleObject(pWorker->never, INFINITE);
    return kWorkerExitCode;
}

DWORD ExitCodeOf(HANDLE hThread)
{
    DWORD dwExitCode = 0;
    GetExitCodeThread(hThread, &dwExitCode);
    return dwExitCode;
}

TEST(ThreadTest, ASuspendedThreadWaitsWithItsPriorityForResume)
{
    WORKER worker;
    CWinThread* pThread =
        AfxBeginThread(CooperativeWorker, &worker, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(pThread, nullptr);
    EXPECT_NE(pThread->m_nThreadID, 0u);
    EXPECT_EQ(pThread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_FALSE(worker.started.Lock(0));
    EXPECT_EQ(worker.nRuns, 0);

    pThread->ResumeThread();
    ASSERT_TRUE(worker.started.Lock(kGenerousMs));
    EXPECT_EQ(StopThread(pThread->m_hThread, worker.stop, kStopWaitMs), THREAD_STOP_ENDED);
    EXPECT_EQ(ExitCodeOf(pThread->m_hThread), kWorkerExitCode);
    delete pThread;
}

TEST(ThreadTest, AThreadThatIgnoresItsStopIsTerminated)
{
    WORKER worker;
    CWinThread* pThread = AfxBeginThread(StubbornWorker, &worker);
    ASSERT_NE(pThread, nullptr);
    ASSERT_TRUE(worker.started.Lock(kGenerousMs));
    EXPECT_EQ(StopThread(pThread->m_hThread, worker.stop, kShortStopWaitMs, kTerminatedExitCode),
              THREAD_STOP_TERMINATED);
    EXPECT_EQ(WaitForSingleObject(pThread->m_hThread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(pThread->m_hThread), kTerminatedExitCode);
    delete pThread;

    EXPECT_EQ(WaitOrTerminateThread(nullptr, kShortStopWaitMs), THREAD_STOP_ENDED);
    EXPECT_EQ(WaitOrTerminateThread(INVALID_HANDLE_VALUE, kShortStopWaitMs), THREAD_STOP_ENDED);
}

class CObservedThread : public CWinThread
{
public:
    CObservedThread(AFX_THREADPROC pfn, LPVOID pParam, HANDLE hDeleted)
        : CWinThread(pfn, pParam), m_hDeleted(hDeleted)
    {
    }
    ~CObservedThread() override { SetEvent(m_hDeleted); }

private:
    HANDLE m_hDeleted;
};

TEST(ThreadTest, OnlyAnAutoDeletingThreadDeletesItsObject)
{
    WORKER worker;
    worker.stop.SetEvent();
    CEvent deleted(FALSE, TRUE);
    auto* pKept = new CObservedThread(CooperativeWorker, &worker, deleted);
    ASSERT_TRUE(pKept->CreateThread());
    EXPECT_FALSE(pKept->CreateThread()) << "one object, one thread";
    ASSERT_EQ(WaitForSingleObject(pKept->m_hThread, kGenerousMs), WAIT_OBJECT_0);
    EXPECT_FALSE(deleted.Lock(0));
    delete pKept;
    EXPECT_TRUE(deleted.Lock(0));

    deleted.ResetEvent();
    auto* pAutoDeleting = new CObservedThread(CooperativeWorker, &worker, deleted);
    pAutoDeleting->m_bAutoDelete = TRUE;
    ASSERT_TRUE(pAutoDeleting->CreateThread());
    EXPECT_TRUE(deleted.Lock(kGenerousMs));
}

unsigned __stdcall CountingEntry(void* pParam)
{
    ++*static_cast<std::atomic<int>*>(pParam);
    return kWorkerExitCode;
}

TEST(ThreadTest, BeginThreadExHandsOverAnOwnedHandle)
{
    std::atomic<int> nRuns = 0;
    unsigned threadId = 0;
    const CHandle thread = BeginThreadEx(CountingEntry, &nRuns, 0, &threadId);
    ASSERT_TRUE(thread.IsValid());
    EXPECT_NE(threadId, 0u);
    EXPECT_EQ(WaitOrTerminateThread(thread, kGenerousMs), THREAD_STOP_ENDED);
    EXPECT_EQ(nRuns, 1);
    EXPECT_EQ(ExitCodeOf(thread), kWorkerExitCode);
}
} // namespace
