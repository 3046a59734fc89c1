#include "ras_rig.h"

#include <raserror.h>

#include <stdexcept>

namespace rig
{
namespace
{

constexpr wchar_t kStandInName[] = L"RasApi32.dll";
constexpr wchar_t kWindowClass[] = L"VelnorRasDialWindow";
constexpr DWORD kPumpSliceMs = 10;

} // namespace

template <typename FUNCTION> FUNCTION CRasRig::Entry(const char* name) const
{
    const FARPROC entry = ::GetProcAddress(m_hModule, name);
    if (!entry)
        throw std::runtime_error(std::string("the stand-in RasApi32.dll has no entry ") + name);
    return reinterpret_cast<FUNCTION>(reinterpret_cast<void (*)()>(entry));
}

CRasRig::CRasRig()
{
    m_hModule = ::LoadLibraryW(kStandInName);
    if (!m_hModule || !::GetProcAddress(m_hModule, "RasRigReset"))
    {
        if (m_hModule)
            ::FreeLibrary(m_hModule);
        throw std::runtime_error("RasApi32.dll is not the stand-in: copy it beside the test and run with "
                                 "WINEDLLOVERRIDES=rasapi32=n");
    }
    Reset();
}

CRasRig::~CRasRig()
{
    Reset();
    ::FreeLibrary(m_hModule);
}

void CRasRig::Reset()
{
    Entry<decltype(&RasRigReset)>("RasRigReset")();
}

void CRasRig::ScriptNextDial(RASRIG_DIAL_MODE mode, DWORD error, DWORD delayMs, DWORD failState)
{
    Entry<decltype(&RasRigScriptNextDial)>("RasRigScriptNextDial")(mode, error, delayMs, failState);
}

void CRasRig::FailNextCall(const char* entryName, DWORD error)
{
    Entry<decltype(&RasRigFailNextCall)>("RasRigFailNextCall")(entryName, error);
}

DWORD CRasRig::CallCount(const char* entryName)
{
    return Entry<decltype(&RasRigGetCallCount)>("RasRigGetCallCount")(entryName);
}

void CRasRig::SetEntrySize(DWORD size)
{
    Entry<decltype(&RasRigSetEntrySize)>("RasRigSetEntrySize")(size);
}

void CRasRig::SetHangUpDelay(DWORD delayMs)
{
    Entry<decltype(&RasRigSetHangUpDelay)>("RasRigSetHangUpDelay")(delayMs);
}

void CRasRig::SetStatistics(DWORD bytesSent, DWORD bytesReceived, DWORD bps)
{
    Entry<decltype(&RasRigSetStatistics)>("RasRigSetStatistics")(bytesSent, bytesReceived, bps);
}

void CRasRig::SetTraffic(DWORD sentPerSecond, DWORD receivedPerSecond)
{
    Entry<decltype(&RasRigSetTraffic)>("RasRigSetTraffic")(sentPerSecond, receivedPerSecond);
}

void CRasRig::SetIpAddress(const wchar_t* ipAddress)
{
    Entry<decltype(&RasRigSetIpAddress)>("RasRigSetIpAddress")(ipAddress);
}

void CRasRig::DropConnection(DWORD error)
{
    Entry<decltype(&RasRigDropConnection)>("RasRigDropConnection")(error);
}

bool CRasRig::LastDialParams(RASDIALPARAMSW& params, std::wstring* phoneBook)
{
    wchar_t path[MAX_PATH] = {};
    if (!Entry<decltype(&RasRigGetLastDialParams)>("RasRigGetLastDialParams")(&params, path, MAX_PATH))
        return false;
    if (phoneBook)
        *phoneBook = path;
    return true;
}

bool CRasRig::TcpWindow(const wchar_t* phoneBook, const wchar_t* entryName, DWORD& window)
{
    return Entry<decltype(&RasRigGetTcpWindow)>("RasRigGetTcpWindow")(phoneBook, entryName, &window) != FALSE;
}

RASRIG_STATUS CRasRig::Status()
{
    RASRIG_STATUS status = {};
    status.dwSize = sizeof(status);
    Entry<decltype(&RasRigGetStatus)>("RasRigGetStatus")(&status);
    return status;
}

DWORD CRasRig::ReadEntry(const wchar_t* phoneBook, const wchar_t* entryName, std::vector<BYTE>& block)
{
    const auto getProperties = Entry<decltype(&RasGetEntryPropertiesW)>("RasGetEntryPropertiesW");
    DWORD size = 0;
    DWORD result = getProperties(phoneBook, entryName, nullptr, &size, nullptr, nullptr);
    if (result != ERROR_BUFFER_TOO_SMALL)
        return result;
    block.assign(size, 0);
    reinterpret_cast<RASENTRYW*>(block.data())->dwSize = size;
    return getProperties(phoneBook, entryName, reinterpret_cast<RASENTRYW*>(block.data()), &size, nullptr,
                         nullptr);
}

DWORD CRasRig::WriteEntry(const wchar_t* phoneBook, const wchar_t* entryName, const std::vector<BYTE>& block)
{
    std::vector<BYTE> copy = block;
    return Entry<decltype(&RasSetEntryPropertiesW)>("RasSetEntryPropertiesW")(
        phoneBook, entryName, reinterpret_cast<RASENTRYW*>(copy.data()), static_cast<DWORD>(copy.size()),
        nullptr, 0);
}

DWORD CRasRig::ReadCredentials(const wchar_t* phoneBook, const wchar_t* entryName,
                               RASCREDENTIALSW& credentials)
{
    credentials = {};
    credentials.dwSize = sizeof(credentials);
    credentials.dwMask = RASCM_UserName | RASCM_Password | RASCM_Domain;
    return Entry<decltype(&RasGetCredentialsW)>("RasGetCredentialsW")(phoneBook, entryName, &credentials);
}

DWORD CRasRig::ConnectStatus(HRASCONN hConn, RASCONNSTATUSW& status)
{
    status = {};
    status.dwSize = sizeof(status);
    return Entry<decltype(&RasGetConnectStatusW)>("RasGetConnectStatusW")(hConn, &status);
}

// ---------------------------------------------------------------------------------------------------

CRasDialWindow::CRasDialWindow()
{
    const UINT registered = ::RegisterWindowMessageW(L"RasDialEvent");
    m_nMessage = registered ? registered : WM_RASDIALEVENT;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassW(&windowClass); // a second window finds the class registered
    m_hWnd = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               windowClass.hInstance, this);
    if (!m_hWnd)
        throw std::runtime_error("cannot create the dial-event window");
}

CRasDialWindow::~CRasDialWindow()
{
    ::DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CRasDialWindow::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CRasDialWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (self && message == self->m_nMessage)
    {
        self->m_events.emplace_back(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        return 0;
    }
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

bool CRasDialWindow::WaitForState(DWORD state, DWORD timeoutMs, bool bStopAtError)
{
    const DWORD start = ::GetTickCount();
    for (;;)
    {
        for (const EVENT& event : m_events)
            if (event.first == state || (bStopAtError && event.second != 0))
                return event.first == state;
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        Pump(kPumpSliceMs);
    }
}

void CRasDialWindow::Pump(DWORD ms)
{
    const DWORD start = ::GetTickCount();
    do
    {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpSliceMs, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    } while (::GetTickCount() - start < ms);
}

} // namespace rig
