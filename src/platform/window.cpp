#include "platform/window.h"

#include "platform/handles.h"

#include <wan/wan_string.h>

#include <set>
#include <string>
#include <utility>

namespace
{
// The object whose window this thread is creating: the window procedure ties the two together at the
// first message, which arrives before CreateWindowEx returns.
thread_local CWnd* t_pWndInit = nullptr;

HINSTANCE OwnInstance()
{
    HMODULE hModule = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&AfxWndProc), &hModule);
    return hModule;
}

CWnd* FromHandle(HWND hWnd)
{
    return reinterpret_cast<CWnd*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
}

bool Matches(const AFX_MSGMAP_ENTRY& entry, UINT message, WPARAM wParam)
{
    if (entry.pnRegisteredMessage)
        return message != 0 && *entry.pnRegisteredMessage == message;
    if (entry.nMessage != message)
        return false;
    if (message == WM_COMMAND && (entry.nIdFirst != 0 || entry.nIdLast != 0))
    {
        // Menu and accelerator commands only; control notifications carry a code in the high word.
        const UINT nId = LOWORD(wParam);
        return HIWORD(wParam) == 0 && nId >= entry.nIdFirst && nId <= entry.nIdLast;
    }
    return true;
}
} // namespace

LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static CCriticalSection s_lock;
    static std::set<std::string> s_registered; // nodes never move, so the names handed out stay valid

    const HINSTANCE hInstance = OwnInstance();
    CString name;
    name.Format("WanWnd:%p:%x:%p:%p:%p", static_cast<void*>(hInstance), nClassStyle,
                static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));

    CSingleLock lock(&s_lock, TRUE);
    if (const auto found = s_registered.find(name.GetString()); found != s_registered.end())
        return found->c_str();

    WNDCLASSA windowClass{};
    windowClass.style = nClassStyle;
    windowClass.lpfnWndProc = AfxWndProc;
    windowClass.hInstance = hInstance;
    windowClass.hCursor = hCursor;
    windowClass.hbrBackground = hbrBackground;
    windowClass.hIcon = hIcon;
    windowClass.lpszClassName = name;
    if (!::RegisterClassA(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return s_registered.insert(name.GetString()).first->c_str();
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = FromHandle(hWnd);
    if (!pWnd && t_pWndInit)
    {
        pWnd = std::exchange(t_pWndInit, nullptr);
        pWnd->m_hWnd = hWnd;
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pWnd));
    }
    if (!pWnd)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);

    // Handlers may send messages to their own window; each keeps its own default processing.
    const CWnd::CURRENT_MESSAGE previous = std::exchange(pWnd->m_currentMessage, {message, wParam, lParam});
    const LRESULT lResult = pWnd->WindowProc(message, wParam, lParam);
    pWnd->m_currentMessage = previous;
    if (message == WM_NCDESTROY)
        pWnd->Detach();
    return lResult;
}

CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    // Cut the tie first: from here on messages reach only the default procedure.
    const HWND hWnd = m_hWnd;
    Detach();
    // Only the owning thread may destroy a window; from elsewhere it is asked to close itself, which its
    // default procedure does on its own thread.
    if (::GetWindowThreadProcessId(hWnd, nullptr) == ::GetCurrentThreadId())
        ::DestroyWindow(hWnd);
    else
        ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
}

void CWnd::Detach() noexcept
{
    if (m_hWnd && FromHandle(m_hWnd) == this)
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    m_hWnd = nullptr;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR pszClassName, LPCSTR pszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, LPVOID pParam)
{
    if (m_hWnd)
        return FALSE;
    if (!pszClassName)
        pszClassName = AfxRegisterWndClass(0);
    if (!pszClassName)
        return FALSE;
    CWnd* pOuter = std::exchange(t_pWndInit, this);
    const HWND hWnd = ::CreateWindowExA(dwExStyle, pszClassName, pszWindowName, dwStyle, x, y, nWidth,
                                        nHeight, hWndParent, hMenu, OwnInstance(), pParam);
    t_pWndInit = pOuter;
    return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* pEntry = pMap->pEntries; pEntry && pEntry->pfnThunk; ++pEntry)
        {
            if (Matches(*pEntry, message, wParam))
            {
                *pResult = pEntry->pfnThunk(this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_currentMessage.message, m_currentMessage.wParam, m_currentMessage.lParam);
}

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY s_messageEntries[] = {{0, nullptr, 0, 0, nullptr}};
    static const AFX_MSGMAP s_messageMap = {nullptr, s_messageEntries};
    return &s_messageMap;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}
