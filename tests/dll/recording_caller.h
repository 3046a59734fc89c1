// A caller of the library as a user's program is one: it keeps the callbacks it receives, with the
// thread each arrived on, and waits for them while its thread goes on dispatching its messages, as
// the library's hidden window needs.
#pragma once

#include "rig/stand_in/slim_lock.h"
#include <wan/wan.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class RecordingCaller : public CWanUiInterface
{
public:
    // Bounds a wait that ends as soon as its callback arrives, so only a failing story sits it out: a
    // slow machine (an emulated processor, a host shared with other builds) takes many times the
    // seconds that a card takes to come up, register or dial on a quick one.
    static constexpr DWORD kWaitLimitMs = 120000;

    struct CALL
    {
        std::string name;
        DWORD threadId;
    };

    // Run on the thread of the callback, just after it is recorded.
    std::function<void(const std::string&)> onCall;

    RecordingCaller() : m_hCalled(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
    ~RecordingCaller() { CloseHandle(m_hCalled); }

    std::vector<std::string> Names() const
    {
        std::lock_guard<rig::CSlimLock> lock(m_lock);
        std::vector<std::string> names;
        for (const CALL& call : m_calls)
            names.push_back(call.name);
        return names;
    }
    std::vector<CALL> Calls() const
    {
        std::lock_guard<rig::CSlimLock> lock(m_lock);
        return m_calls;
    }
    // The callbacks so far whose names begin with the prefix, in order.
    std::vector<std::string> NamesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const std::string& name : Names())
        {
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        }
        return names;
    }
    // The callbacks so far, for a failure's message.
    std::string Story() const
    {
        std::string story;
        for (const std::string& name : Names())
            story += (story.empty() ? "" : ", ") + name;
        return "callbacks: " + story;
    }
    void Clear()
    {
        std::lock_guard<rig::CSlimLock> lock(m_lock);
        m_calls.clear();
    }
    size_t Count(const std::string& name) const
    {
        std::lock_guard<rig::CSlimLock> lock(m_lock);
        return std::count_if(m_calls.begin(), m_calls.end(),
                             [&](const CALL& call) { return call.name == name; });
    }

    // Dispatches this thread's messages until the callback has arrived; false when it did not in time.
    bool WaitFor(const std::string& name, DWORD timeoutMs = kWaitLimitMs)
    {
        return WaitUntil([&] { return Count(name) > 0; }, timeoutMs);
    }

    // Dispatches this thread's messages until the condition holds, looking again after every callback;
    // false when it did not hold in time.
    bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kWaitLimitMs)
    {
        const DWORD start = GetTickCount();
        while (!condition())
        {
            const DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs)
                return false;
            MsgWaitForMultipleObjects(1, &m_hCalled, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        return true;
    }

    void Initializing() override { Record("Initializing"); }
    void Disabled() override { Record("Disabled"); }
    void CardNotDetected() override { Record("CardNotDetected"); }
    void CardLocked() override { Record("CardLocked"); }
    void UpdateRssi(int, int) override { Record("UpdateRssi"); }
    void UpdateBattery(int) override { Record("UpdateBattery"); }
    void Closed() override { Record("Closed"); }
    void NoService() override { Record("NoService"); }
    void OperatorInfoReady(CArray<OPERATOR_INFO_STRUCT, OPERATOR_INFO_STRUCT>* operators) override
    {
        Record(operators ? "OperatorInfoReady(list)" : "OperatorInfoReady(null)");
    }

protected:
    // Records a callback that a derived caller handles itself.
    void Notice(const char* name) { Record(name); }

private:
    void Record(const char* name)
    {
        {
            std::lock_guard<rig::CSlimLock> lock(m_lock);
            m_calls.push_back({name, GetCurrentThreadId()});
        }
        if (onCall)
            onCall(name);
        SetEvent(m_hCalled);
    }

    mutable rig::CSlimLock m_lock;
    std::vector<CALL> m_calls;
    HANDLE m_hCalled;
};
