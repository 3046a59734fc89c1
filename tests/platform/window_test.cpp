#include "platform/window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <dbt.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
constexpr UINT WM_TEST_REQUEST = WM_APP + 1;
constexpr UINT WM_TEST_BASE_ONLY = WM_APP + 2;
constexpr UINT WM_TEST_UNHANDLED = WM_APP + 3;
constexpr UINT_PTR kTimerId = 7;
constexpr UINT kTimerPeriodMs = 10;
constexpr UINT kFirstIgnoredCommand = 0x8000;
constexpr UINT kLastIgnoredCommand = 0x8215;
constexpr WPARAM kRasConnected = 0x2000;
// Long enough for any message to arrive on a loaded machine; a passing test never waits this long.
constexpr std::chrono::seconds kArrivalTimeout{10};

// Dispatches this thread's messages until done() holds or the time runs out.
template <typename DONE> bool PumpUntil(DONE done)
{
    const auto deadline = std::chrono::steady_clock::now() + kArrivalTimeout;
    for (;;)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

class CBaseWnd : public CWnd
{
public:
    std::string m_calls;

    LRESULT OnRequest(WPARAM, LPARAM)
    {
        m_calls += "base request;";
        return 1;
    }
    LRESULT OnBaseOnly(WPARAM wParam, LPARAM lParam)
    {
        m_calls += "base only;";
        return static_cast<LRESULT>(wParam) + lParam;
    }
    virtual UINT OnPowerBroadcast(UINT, LPARAM)
    {
        m_calls += "base power;";
        return TRUE;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
ON_MESSAGE(WM_TEST_REQUEST, OnRequest)
ON_MESSAGE(WM_TEST_BASE_ONLY, OnBaseOnly)
ON_WM_POWERBROADCAST()
END_MESSAGE_MAP()

class CHiddenWnd : public CBaseWnd
{
public:
    static inline UINT s_nRasDialMessage = 0;
    static inline std::atomic<int> s_nRequestsSeen = 0;

    int m_nCreationMessages = 0;
    bool m_bHandleKnownDuringCreation = true;
    std::atomic<int> m_nTimers = 0;
    UINT m_nLastCommand = 0;

    BOOL Create()
    {
        return CreateEx(0, AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)), nullptr, WS_POPUP, 0, 0, 1,
                        1, nullptr, nullptr);
    }

    LRESULT OnRequest(WPARAM, LPARAM)
    {
        ++s_nRequestsSeen;
        m_calls += "derived request;";
        return 2;
    }
    void OnTimer(UINT nIDEvent)
    {
        if (nIDEvent == kTimerId)
            ++m_nTimers;
        KillTimer(nIDEvent);
        Default();
    }
    BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData)
    {
        m_calls += "device change " + std::to_string(nEventType) + " " + std::to_string(dwData) + ";";
        return TRUE;
    }
    UINT OnPowerBroadcast(UINT nPowerEvent, LPARAM) override
    {
        m_calls += "power " + std::to_string(nPowerEvent) + ";";
        return BROADCAST_QUERY_DENY;
    }
    LRESULT OnRasDial(WPARAM wState, LPARAM lError)
    {
        m_calls += "ras " + std::to_string(wState) + " " + std::to_string(lError) + ";";
        return 0;
    }
    void OnIgnoredCommand(UINT nId) { m_nLastCommand = nId; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCCREATE || message == WM_CREATE)
        {
            ++m_nCreationMessages;
            m_bHandleKnownDuringCreation = m_bHandleKnownDuringCreation && m_hWnd != nullptr;
        }
        return CBaseWnd::WindowProc(message, wParam, lParam);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHiddenWnd, CBaseWnd)
ON_WM_TIMER()
ON_WM_DEVICECHANGE()
ON_MESSAGE(WM_TEST_REQUEST, OnRequest)
ON_REGISTERED_MESSAGE(s_nRasDialMessage, OnRasDial)
ON_COMMAND_RANGE(kFirstIgnoredCommand, kLastIgnoredCommand, OnIgnoredCommand)
END_MESSAGE_MAP()

class CWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CHiddenWnd::s_nRasDialMessage = RegisterWindowMessageA("RasDialEvent");
        ASSERT_TRUE(m_window.Create());
    }

    CHiddenWnd m_window;
};

TEST_F(CWindowTest, CreationMessagesReachTheObjectWithItsHandle)
{
    EXPECT_TRUE(IsWindow(m_window.GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(m_window.GetSafeHwnd()));
    EXPECT_EQ(m_window.m_nCreationMessages, 2);
    EXPECT_TRUE(m_window.m_bHandleKnownDuringCreation);
    // The class is registered once for the same arguments.
    EXPECT_EQ(AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)),
              AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW)));
}

TEST_F(CWindowTest, TheMostDerivedTableWinsAndBasesServeTheRest)
{
    EXPECT_EQ(m_window.SendMessage(WM_TEST_REQUEST), 2);
    EXPECT_EQ(m_window.SendMessage(WM_TEST_BASE_ONLY, 3, 4), 7);
    EXPECT_EQ(m_window.SendMessage(WM_TEST_UNHANDLED, 1, 1), 0);
    // The base's entry reaches the override through the virtual slot.
    EXPECT_EQ(m_window.SendMessage(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), BROADCAST_QUERY_DENY);
    EXPECT_EQ(m_window.SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 42), TRUE);
    EXPECT_EQ(m_window.m_calls, "derived request;base only;power 0;device change 32768 42;");
}

TEST_F(CWindowTest, RegisteredMessagesAndCommandRangesAreFound)
{
    ASSERT_NE(CHiddenWnd::s_nRasDialMessage, 0u);
    ASSERT_TRUE(m_window.PostMessage(CHiddenWnd::s_nRasDialMessage, kRasConnected, 0));
    ASSERT_TRUE(PumpUntil([&] { return !m_window.m_calls.empty(); }));
    EXPECT_EQ(m_window.m_calls, "ras 8192 0;");

    m_window.SendMessage(WM_COMMAND, MAKEWPARAM(0x8001, 0), 0);
    EXPECT_EQ(m_window.m_nLastCommand, 0x8001u);
    m_window.SendMessage(WM_COMMAND, MAKEWPARAM(0x9000, 0), 0);
    m_window.SendMessage(WM_COMMAND, MAKEWPARAM(0x8002, BN_CLICKED + 1), 0);
    EXPECT_EQ(m_window.m_nLastCommand, 0x8001u);
}

TEST_F(CWindowTest, ATimerSetFromAnotherThreadFiresOnTheWindowsThread)
{
    const DWORD ownThread = GetCurrentThreadId();
    std::thread([&] { EXPECT_EQ(m_window.SetTimer(kTimerId, kTimerPeriodMs), kTimerId); }).join();
    ASSERT_TRUE(PumpUntil([&] { return m_window.m_nTimers > 0; }));
    EXPECT_EQ(GetCurrentThreadId(), ownThread);
    EXPECT_EQ(m_window.m_nTimers, 1);
}

TEST_F(CWindowTest, MessagesAfterDestructionReachOnlyTheDefaultProcedure)
{
    const HWND hWnd = m_window.GetSafeHwnd();
    ASSERT_TRUE(m_window.DestroyWindow());
    EXPECT_EQ(m_window.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(m_window.DestroyWindow());

    // An object deleted on another thread leaves its window to close on its own thread, and a message
    // already queued for it never reaches the freed object.
    auto* pDoomed = new CHiddenWnd;
    ASSERT_TRUE(pDoomed->Create());
    const HWND hDoomed = pDoomed->GetSafeHwnd();
    CHiddenWnd::s_nRequestsSeen = 0;
    PostMessageA(hDoomed, WM_TEST_REQUEST, 0, 0);
    std::thread([&] { delete pDoomed; }).join();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hDoomed); }));
    EXPECT_EQ(CHiddenWnd::s_nRequestsSeen, 0);
}
} // namespace
