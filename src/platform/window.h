// CWnd: a window object with a message map, for the library's hidden windows.
//
// A class states the messages it handles as a table:
//
//     class CHiddenWnd : public CWnd
//     {
//         ...
//         DECLARE_MESSAGE_MAP()
//     };
//
//     BEGIN_MESSAGE_MAP(CHiddenWnd, CWnd)
//         ON_WM_TIMER()
//         ON_WM_DEVICECHANGE()
//         ON_MESSAGE(WM_APP + 1, OnRequest)
//         ON_REGISTERED_MESSAGE(s_nRasDialMessage, OnRasDial)
//         ON_COMMAND_RANGE(0x8000, 0x8215, OnIgnoredCommand)
//     END_MESSAGE_MAP()
//
// WindowProc looks a message up in the most derived class's table first, then in its bases' tables; a
// message that no table names goes to DefWindowProc. A handler that wants the default processing as well
// calls Default().
//
// The window belongs to the thread that creates it, which must dispatch its messages. Messages that
// arrive while the window is being created already reach the object; after DestroyWindow, or once the
// object is gone, they reach only the default window procedure.
#pragma once

#include <windows.h>

#include <type_traits>

class CWnd;

using AFX_PMSG_THUNK = LRESULT (*)(CWnd* pWnd, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;                   // the message, or 0 for a registered one
    const UINT* pnRegisteredMessage; // the variable holding a registered message's id, read on arrival
    UINT nIdFirst;                   // WM_COMMAND entries: the range of command ids
    UINT nIdLast;
    AFX_PMSG_THUNK pfnThunk; // null ends the table
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* pEntries;
};

// Registers (once per set of arguments) a window class served by the library's window procedure, and
// answers its name, which stays valid for the life of the process; null when it cannot be registered.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                           HICON hIcon = nullptr);

class CWnd
{
public:
    CWnd() noexcept = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // A null class name takes a plain class of the library's own.
    BOOL CreateEx(DWORD dwExStyle, LPCSTR pszClassName, LPCSTR pszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, LPVOID pParam = nullptr);
    virtual BOOL DestroyWindow();

    HWND GetSafeHwnd() const noexcept { return m_hWnd; }
    operator HWND() const noexcept { return GetSafeHwnd(); }

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapseMs, TIMERPROC pfnTimer = nullptr) const
    {
        return ::SetTimer(m_hWnd, nIDEvent, nElapseMs, pfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) const { return ::KillTimer(m_hWnd, nIDEvent); }

    // Run by the owner itself when it starts; nothing calls it for a plain window.
    virtual BOOL OnInitDialog() { return TRUE; }

    HWND m_hWnd = nullptr;

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Finds the message in the tables from this class to its bases; false when none names it.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The default processing of the message being handled.
    LRESULT Default();

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

private:
    struct CURRENT_MESSAGE
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    friend LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Detach() noexcept;

    CURRENT_MESSAGE m_currentMessage{};
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------------------------------
// Message-map thunks: each turns (wParam, lParam) into the arguments of one handler.

template <typename PMF> struct AFX_HANDLER_TRAITS;
template <typename CLASS, typename RESULT, typename... ARGS>
struct AFX_HANDLER_TRAITS<RESULT (CLASS::*)(ARGS...)>
{
    using OWNER = CLASS;
    using RESULT_TYPE = RESULT;
};

template <auto HANDLER, typename... ARGS> LRESULT AfxCallHandler(CWnd* pWnd, ARGS... args)
{
    using TRAITS = AFX_HANDLER_TRAITS<decltype(HANDLER)>;
    static_assert(std::is_base_of_v<CWnd, typename TRAITS::OWNER>,
                  "a message handler is a member of a window");
    auto* pOwner = static_cast<typename TRAITS::OWNER*>(pWnd);
    if constexpr (std::is_void_v<typename TRAITS::RESULT_TYPE>)
    {
        (pOwner->*HANDLER)(args...);
        return 0;
    }
    else
        return static_cast<LRESULT>((pOwner->*HANDLER)(args...));
}

// handler(WPARAM, LPARAM), or any two parameters that these convert to.
template <auto HANDLER> LRESULT AfxMessageThunk(CWnd* pWnd, WPARAM wParam, LPARAM lParam)
{
    return AfxCallHandler<HANDLER>(pWnd, wParam, lParam);
}

// OnTimer(timer id).
template <auto HANDLER> LRESULT AfxTimerThunk(CWnd* pWnd, WPARAM wParam, LPARAM)
{
    return AfxCallHandler<HANDLER>(pWnd, wParam);
}

// handler(command id).
template <auto HANDLER> LRESULT AfxCommandThunk(CWnd* pWnd, WPARAM wParam, LPARAM)
{
    return AfxCallHandler<HANDLER>(pWnd, static_cast<UINT>(LOWORD(wParam)));
}

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                        \
    {                                                                                                        \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                          \
    {                                                                                                        \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY s_messageEntries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    {                                                                                                        \
        0, nullptr, 0, 0, nullptr                                                                            \
    }                                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP s_messageMap = {&TheBaseClass::GetThisMessageMap, s_messageEntries};             \
    return &s_messageMap;                                                                                    \
    }

#define ON_MESSAGE(message, memberFxn) {message, nullptr, 0, 0, &AfxMessageThunk<&ThisClass::memberFxn>},
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                                   \
    {0, &nMessageVariable, 0, 0, &AfxMessageThunk<&ThisClass::memberFxn>},
#define ON_WM_TIMER() {WM_TIMER, nullptr, 0, 0, &AfxTimerThunk<&ThisClass::OnTimer>},
#define ON_WM_DEVICECHANGE() {WM_DEVICECHANGE, nullptr, 0, 0, &AfxMessageThunk<&ThisClass::OnDeviceChange>},
#define ON_WM_POWERBROADCAST()                                                                               \
    {WM_POWERBROADCAST, nullptr, 0, 0, &AfxMessageThunk<&ThisClass::OnPowerBroadcast>},
#define ON_COMMAND_RANGE(idFirst, idLast, memberFxn)                                                         \
    {WM_COMMAND, nullptr, idFirst, idLast, &AfxCommandThunk<&ThisClass::memberFxn>},
