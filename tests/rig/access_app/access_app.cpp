// A stand-in for the card maker's access application: a program of its own, with a hidden top-level
// window that takes the messages posted to all windows. It speaks its side of the protocol with the
// AirPrime driver: it checks an MSL against the one in its settings, and when asked to provision the
// card it asks for the data port, waits until the driver has let go of it, uses it, and gives it
// back. It quits when told to. It declares the messages on its own and shares no code with the
// driver.
#include "access_app_rig.h"

#include <windows.h>

#include <string>

namespace
{

struct MESSAGES
{
    UINT ValidateMsl = ::RegisterWindowMessageA("SprintPCS_Validate_MSL");
    UINT MslValidated = ::RegisterWindowMessageA("AAL_MSL_Valdated");
    UINT LaunchIota = ::RegisterWindowMessageA("SprintPCS_Launch_ClientInitiatedIOTA");
    UINT ReleasePort = ::RegisterWindowMessageA("AAL_Release_Data_Port");
    UINT PortReleased = ::RegisterWindowMessageA("SprintPCS_Data_Port_Released");
    UINT PortBack = ::RegisterWindowMessageA("AAL_DATA_Port_Released");
    UINT Quit = ::RegisterWindowMessageA("SprintPCS_Quit_AAL");
};

const MESSAGES& Messages()
{
    static const MESSAGES messages;
    return messages;
}

std::string Setting(const char* name)
{
    char value[64] = {};
    DWORD size = sizeof value - 1;
    if (::RegGetValueA(HKEY_LOCAL_MACHINE, ACCESS_APP_KEY, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return std::string();
    return value;
}

bool g_bAwaitingPort = false;

// Provisioning: the port is ours until we say it is back.
void Provision()
{
    const std::string port = "\\\\.\\" + Setting(ACCESS_APP_PORT_VALUE);
    const HANDLE hPort =
        ::CreateFileA(port.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hPort != INVALID_HANDLE_VALUE)
    {
        DWORD written = 0;
        ::WriteFile(hPort, ACCESS_APP_PROVISIONING_COMMAND, DWORD(sizeof ACCESS_APP_PROVISIONING_COMMAND - 1),
                    &written, nullptr);
        ::FlushFileBuffers(hPort);
        ::CloseHandle(hPort);
    }
    ::PostMessageA(HWND_BROADCAST, Messages().PortBack, 0, 0);
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const MESSAGES& m = Messages();
    if (message == m.ValidateMsl)
    {
        const std::string msl = Setting(ACCESS_APP_MSL_VALUE);
        const bool valid = !msl.empty() && std::stoul(msl) == static_cast<unsigned long>(wParam);
        ::PostMessageA(HWND_BROADCAST, m.MslValidated, valid ? 1 : 0, 0);
        return 0;
    }
    if (message == m.LaunchIota)
    {
        g_bAwaitingPort = true;
        ::PostMessageA(HWND_BROADCAST, m.ReleasePort, 0, 0);
        return 0;
    }
    if (message == m.PortReleased && g_bAwaitingPort)
    {
        g_bAwaitingPort = false;
        Provision();
        return 0;
    }
    if (message == m.Quit)
    {
        ::DestroyWindow(hWnd);
        return 0;
    }
    if (message == WM_DESTROY)
    {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    Messages();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "WanRigAccessApp";
    if (!::RegisterClassA(&windowClass))
        return 1;
    const HWND hWnd = ::CreateWindowExA(0, windowClass.lpszClassName, "Access", WS_POPUP, 0, 0, 1, 1, nullptr,
                                        nullptr, instance, nullptr);
    if (!hWnd)
        return 1;
    if (const HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, ACCESS_APP_READY_EVENT))
    {
        ::SetEvent(ready);
        ::CloseHandle(ready);
    }
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0)
    {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    return 0;
}
