// CdmaModemSierra: construction, opening, closing and destruction; the host window's hook and the
// port hand-over to the vendor's menu application.
#include "cdmasdk/sierra/cdma_modem_sierra.h"
#include "cdmasdk/sierra/cdma_modem_sierra_internal.h"

#include "cdmasdk/sierra/sierra_cdma_api.h"
#include "device/action_ids.h"
#include "support/sondrel/diagnostic.h"

using namespace VelnorFsmGprs;

#include <cstring>
#include <vector>

using namespace sierra_cdma;

namespace
{

constexpr char kDriver[] = "CdmaModemSierra";
constexpr DWORD kEvdoWrapperCardType = 14;
constexpr DWORD kReleasePortSettleMs = 1000;

// The menu application's requests in wParam of "SwiMenuToClient".
constexpr UINT kMenuReleasePort = 1;
constexpr UINT kMenuPortReleased = 2;

// The IOTA status that an open reports.
constexpr DWORD kIotaUnsupported = 0;
constexpr DWORD kIotaIdle = 1;
constexpr DWORD kIotaRunning = 2;

// A notification id, the name that a failure to enable it is logged with, and the modes that enable it.
enum NOTIFY_WHEN
{
    NOTIFY_ALWAYS,
    NOTIFY_WRAPPER,
    NOTIFY_WRAPPER_WITH_IOTA,
    NOTIFY_1X,
};
struct MODE_NOTIFICATION_ROW
{
    DWORD dwId;
    const char* pszName;
    NOTIFY_WHEN eWhen;
};
constexpr MODE_NOTIFICATION_ROW kNotifications[] = {
    {5, "SWI_NOTIFY_ServiceIndication", NOTIFY_ALWAYS},
    {6, "SWI_NOTIFY_RoamingStatus", NOTIFY_ALWAYS},
    {9, "SWI_NOTIFY_CallByteCounter", NOTIFY_ALWAYS},
    {33, "SWI_NOTIFY_CallNotificationStatus", NOTIFY_ALWAYS},
    {19, "SWI_NOTIFY_Prev", NOTIFY_ALWAYS},
    {52, "SWI_NOTIFY_Rssi_Ecio", NOTIFY_WRAPPER},
    {54, "SWI_NOTIFY_Hdr_Srv_State", NOTIFY_WRAPPER},
    {53, "SWI_NOTIFY_Hdr_Roam_Status", NOTIFY_WRAPPER},
    {17, "SWI_NOTIFY_SmsStatus", NOTIFY_WRAPPER_WITH_IOTA},
    {2, "SWI_NOTIFY_Rssi", NOTIFY_1X},
};

// The host application's window that is kept from refusing a suspend, and the property and atom that
// mark it hooked.
constexpr char kHostWindowText[] = "Generic Application";
constexpr char kHostWindowClass[] = "GenericAppClass";
constexpr int kClassNameChars = 24;
constexpr char kOldProcProperty[] = "SubclassHackOldWndProc423";

LRESULT CALLBACK HostWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto oldProc = reinterpret_cast<WNDPROC>(::GetPropA(hWnd, kOldProcProperty));
    if (message == WM_POWERBROADCAST)
        return TRUE;
    if (message == WM_NCDESTROY)
    {
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc));
        ::RemovePropA(hWnd, kOldProcProperty);
        if (const ATOM atom = ::GlobalFindAtomA(kOldProcProperty))
            ::GlobalDeleteAtom(atom);
    }
    return oldProc ? ::CallWindowProcA(oldProc, hWnd, message, wParam, lParam)
                   : ::DefWindowProcA(hWnd, message, wParam, lParam);
}

BOOL CALLBACK HookIfHostWindow(HWND hWnd, LPARAM)
{
    DWORD processId = 0;
    ::GetWindowThreadProcessId(hWnd, &processId);
    if (processId != ::GetCurrentProcessId())
        return TRUE;
    char text[64] = {};
    char className[kClassNameChars + 1] = {};
    ::GetWindowTextA(hWnd, text, sizeof(text));
    ::GetClassNameA(hWnd, className, kClassNameChars);
    if (::lstrcmpiA(text, kHostWindowText) != 0 || ::lstrcmpiA(className, kHostWindowClass) != 0)
        return TRUE;
    const LONG_PTR oldProc = ::GetWindowLongPtrA(hWnd, GWLP_WNDPROC);
    if (!oldProc || ::GetPropA(hWnd, kOldProcProperty))
        return TRUE;
    ::SetPropA(hWnd, kOldProcProperty, reinterpret_cast<HANDLE>(oldProc));
    if (::GetPropA(hWnd, kOldProcProperty) != reinterpret_cast<HANDLE>(oldProc))
        return TRUE;
    ::GlobalAddAtomA(kOldProcProperty);
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostWindowProc));
    return TRUE;
}

} // namespace

CdmaModemSierra::CdmaModemSierra(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CSierraSdkDriver(hWnd, features, kDriver, ClassObjects())
{
    StartNotificationThread(&CdmaModemSierra::LaunchNotificationThread);

    m_bEvdoWrapper = m_dwCardType == kEvdoWrapperCardType;
    if (!m_bEvdoWrapper)
        m_dwSupportedSecurity = 0; // a profile of the library offers no RAS security choices

    m_uSwiMenuToClient = ::RegisterWindowMessageA("SwiMenuToClient");
    m_uClientToSwiMenu = ::RegisterWindowMessageA("ClientToSwiMenu");
    m_bMenuMessagesRegistered = m_uSwiMenuToClient != 0 && m_uClientToSwiMenu != 0;
    if (!m_bMenuMessagesRegistered)
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Failed to register some messages");
}

CdmaModemSierra::~CdmaModemSierra()
{
    EndInstance();
}

void CdmaModemSierra::ReleaseLibrary()
{
    if (s_pSierraCdmaApi)
    {
        s_pSierraCdmaApi->Release();
        s_pSierraCdmaApi = nullptr;
    }
}

sierra_sdk::SIERRA_CLASS_OBJECTS CdmaModemSierra::ClassObjects()
{
    return {s_InstanceGuard, s_EventQueue, m_hSemaphore, s_hResetEvent, m_bResetDetected};
}

UINT __cdecl CdmaModemSierra::LaunchNotificationThread(void* pThis)
{
    return static_cast<UINT>(static_cast<CdmaModemSierra*>(pThis)->ProcessSierraEventQueue());
}

bool CdmaModemSierra::OpenDevice(const char* port, long baud)
{
    if (m_bSecondInstance || !m_pNotificationThread || !m_hNotificationEvent.IsValid())
        return false;
    if (!s_pSierraCdmaApi)
    {
        s_pSierraCdmaApi = CSierraCdmaApi::GetInstance(m_bEvdoWrapper);
        if (!s_pSierraCdmaApi)
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Failed to get Sierra CDMA API");
            return false;
        }
        CSierraCdmaApi::AddRef();
    }
    CSierraCdmaApi& api = *s_pSierraCdmaApi;

    if (!OpenLibraryLink(api, 0, &CdmaModemSierra::CdmaNotificationCallback) || !WaitForCard(api))
        return false;
    if (!EnableNotifications())
        return false;

    SetComPortValue(port);
    m_dwBaudRate = static_cast<DWORD>(baud); // kept for the take-back after the menu application
    m_bDeviceReady = 1;
    GetNumNams();
    GetActiveNam();
    HookHostWindow();
    SendIotaStatus(!api.m_bIotaSupported ? kIotaUnsupported : m_bIotaActive ? kIotaRunning : kIotaIdle);

    if (m_pModemComm)
        RegisterRegistrationParsers();
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra Initialized");
    return true;
}

bool CdmaModemSierra::EnableNotifications()
{
    CSierraCdmaApi& api = *s_pSierraCdmaApi;
    std::vector<NOTIFICATION_ROW> rows;
    for (const MODE_NOTIFICATION_ROW& row : kNotifications)
    {
        const bool bWanted =
            row.eWhen == NOTIFY_ALWAYS || (row.eWhen == NOTIFY_WRAPPER && m_bEvdoWrapper) ||
            (row.eWhen == NOTIFY_WRAPPER_WITH_IOTA && m_bEvdoWrapper && api.m_bIotaSupported) ||
            (row.eWhen == NOTIFY_1X && !m_bEvdoWrapper);
        if (bWanted)
            rows.push_back({row.dwId, row.pszName});
    }
    return EnableNotificationRows(api, rows);
}

void CdmaModemSierra::HookHostWindow()
{
    ::EnumWindows(&HookIfHostWindow, 0);
}

void CdmaModemSierra::CloseDevice()
{
    m_bDeviceReady = 0;
    m_dwRegStatus = REG_NOT_REGISTERED;
    m_dwGprsRegStatus = REG_NOT_REGISTERED;
    m_dwServiceState = SERVICE_STATE_NONE;
    m_bNetworkInfoValid = 0;
    if (s_pSierraCdmaApi && !m_bSecondInstance)
    {
        // SMS status is stopped in the wrapper mode whether or not it was enabled.
        std::vector<DWORD> stopped;
        for (const MODE_NOTIFICATION_ROW& row : kNotifications)
            if (row.eWhen == NOTIFY_ALWAYS || (row.eWhen == NOTIFY_1X) != m_bEvdoWrapper)
                stopped.push_back(row.dwId);
        CloseLibraryLink(*s_pSierraCdmaApi, stopped, "CdmaModemSierra: wait for reset failed");
    }
    m_bPortOpen = 0;
    CdmaModemGeneric::CloseDevice();
    m_bConnected = false;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra closed");
}

void CdmaModemSierra::PreDelete()
{
    StopBeforeDelete();
    CdmaModemGeneric::PreDelete();
}

void CdmaModemSierra::ResetCard()
{
    CdmaModemGeneric::CloseDevice();
    if (s_hResetEvent)
        ::ResetEvent(s_hResetEvent);
    if (s_pSierraCdmaApi)
        s_pSierraCdmaApi->m_SwiResetModem();
}

long CdmaModemSierra::DriverWindowProc(UINT message, UINT wParam, long lParam)
{
    if (IsProvisioningMessage(message))
        return OnProvisioningMessage(message, lParam);
    if (!m_bMenuMessagesRegistered || message != m_uSwiMenuToClient)
        return CdmaModemGeneric::DriverWindowProc(message, wParam, lParam);
    if (wParam == kMenuReleasePort)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Request to release port");
        if (m_bDeviceReady)
        {
            CloseDevice();
            m_bDeviceReady = 0;
        }
        NotifyEvent(ACTION_DETACH);
        SafeSleep(kReleasePortSettleMs);
        ::PostMessageA(HWND_BROADCAST, m_uClientToSwiMenu, kMenuReleasePort, 0);
    }
    else if (wParam == kMenuPortReleased)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: port is released");
        if (!m_bDeviceReady && !m_bInRasConnect)
        {
            if (OpenDevice(GetComPortValue(), static_cast<long>(m_dwBaudRate)))
            {
                NotifyEvent(ACTION_ATTACH);
                ResetCard();
            }
            else
            {
                CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Open device failed.");
            }
        }
        m_dwRegStatus = REG_SEARCHING;
        m_dwGprsRegStatus = REG_SEARCHING;
    }
    return 0;
}
