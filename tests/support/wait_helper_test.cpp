#include <support/pellum/wait_helper.h>

#include <platform/handles.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

constexpr UINT WM_TEST_PING = WM_APP + 1;

// A manual-reset event, clear at first.
class CTestEvent : public CEvent
{
public:
    CTestEvent() : CEvent(FALSE, TRUE) {}
    HANDLE Get() const { return *this; }
};

// A message-only window of the test's thread that counts WM_TEST_PING and sets an event on it.
class CPingWindow
{
public:
    CPingWindow()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &CPingWindow::Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "WanWaitTestWindow";
        RegisterClassA(&windowClass);
        m_hWnd = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 windowClass.hInstance, nullptr);
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CPingWindow() { DestroyWindow(m_hWnd); }

    HWND Get() const { return m_hWnd; }
    std::atomic<int> m_nPings{0};
    HANDLE m_hOnPing = nullptr;

private:
    static LRESULT CALLBACK Procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CPingWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (message == WM_TEST_PING && self)
        {
            ++self->m_nPings;
            if (self->m_hOnPing)
                SetEvent(self->m_hOnPing);
            return 1;
        }
        return DefWindowProcA(hWnd, message, wParam, lParam);
    }

    HWND m_hWnd;
};

void DrainQueue()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ;
}

} // namespace

TEST(WaitNoBlockSend, AnswersTheIndexOfTheSetHandle)
{
    CTestEvent cancel, done;
    done.SetEvent();
    HANDLE handles[] = {cancel.Get(), done.Get()};
    EXPECT_EQ(CWaitHelper::WaitNoBlockSend(handles, 2, INFINITE), WAIT_OBJECT_0 + 1);
}

TEST(WaitNoBlockSend, TimesOut)
{
    CTestEvent never;
    HANDLE handles[] = {never.Get()};
    DWORD start = GetTickCount();
    EXPECT_EQ(CWaitHelper::WaitNoBlockSend(handles, 1, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(GetTickCount() - start, 90u);
}

TEST(WaitNoBlockSend, DeliversSentMessagesButKeepsPostedOnes)
{
    CPingWindow window;
    CTestEvent done;
    PostMessageA(window.Get(), WM_TEST_PING, 0, 0);
    // The other thread's SendMessage returns only once this thread has handled it: without delivery
    // during the wait, the event would never be set.
    std::thread sender(
        [&]
        {
            SendMessageA(window.Get(), WM_TEST_PING, 0, 0);
            done.SetEvent();
        });
    HANDLE handles[] = {done.Get()};
    DWORD result = CWaitHelper::WaitNoBlockSend(handles, 1, 10000);
    sender.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(window.m_nPings, 1) << "the posted ping waits for the thread's own loop";
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, window.Get(), WM_TEST_PING, WM_TEST_PING, PM_REMOVE));
    DrainQueue();
}

TEST(WaitNoBlockSend, AFailedWaitIsNoSetHandle)
{
    CTestEvent event;
    HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    HANDLE handles[] = {closed};
    EXPECT_EQ(CWaitHelper::WaitNoBlockSend(handles, 1, 100), WAIT_FAILED);
    HANDLE valid[] = {event.Get()};
    EXPECT_EQ(CWaitHelper::WaitNoBlockSend(valid, 0, 100), WAIT_FAILED);
    EXPECT_EQ(CWaitHelper::WaitNoBlockSend(nullptr, 1, 100), WAIT_FAILED);
    EXPECT_EQ(CWaitHelper::WaitMessageLoopEx(handles, 1, 100), WAIT_FAILED);
}

TEST(WaitMessageLoopEx, DispatchesPostedMessagesWhileItWaits)
{
    CPingWindow window;
    CTestEvent done;
    window.m_hOnPing = done.Get();
    std::thread poster(
        [&]
        {
            Sleep(50);
            PostMessageA(window.Get(), WM_TEST_PING, 0, 0);
        });
    HANDLE handles[] = {done.Get()};
    DWORD result = CWaitHelper::WaitMessageLoopEx(handles, 1, 10000);
    poster.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(window.m_nPings, 1);

    // Messages queued before the wait began are served as well.
    ResetEvent(done.Get());
    PostMessageA(window.Get(), WM_TEST_PING, 0, 0);
    EXPECT_EQ(CWaitHelper::WaitMessageLoopEx(handles, 1, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(window.m_nPings, 2);
}

TEST(WaitMessageLoopEx, GivesBackWmQuit)
{
    CTestEvent never;
    HANDLE handles[] = {never.Get()};
    PostQuitMessage(7);
    EXPECT_EQ(CWaitHelper::WaitMessageLoopEx(handles, 1, INFINITE), CWaitHelper::WAIT_QUIT_MESSAGE);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "WM_QUIT is queued again";
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(WaitMessageLoopEx, TimesOutWhileMessagesKeepComing)
{
    CPingWindow window;
    CTestEvent never;
    std::atomic<bool> stop{false};
    std::thread poster(
        [&]
        {
            while (!stop)
            {
                PostMessageA(window.Get(), WM_TEST_PING, 0, 0);
                Sleep(5);
            }
        });
    HANDLE handles[] = {never.Get()};
    EXPECT_EQ(CWaitHelper::WaitMessageLoopEx(handles, 1, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    stop = true;
    poster.join();
    EXPECT_GT(window.m_nPings, 0);
    DrainQueue();
}
