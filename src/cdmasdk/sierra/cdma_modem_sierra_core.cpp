// CdmaModemSierra: construction, opening, closing and destruction; the host window's hook and the
// port hand-over to the vendor's menu application.
#include "cdmasdk/sierra/cdma_modem_sierra.h"
#include "cdmasdk/sierra/cdma_modem_sierra_internal.h"

#include "cdmasdk/sierra/sierra_cdma_api.h"
#include "device/action_ids.h"
#include "device/sdk/swi_result.h"
#include "support/sondrel/diagnostic.h"

using namespace VelnorFsmGprs;

#include <cstring>

using namespace sierra_cdma;

namespace
{

constexpr char kDriver[] = "CdmaModemSierra";
constexpr DWORD kEvdoWrapperCardType = 14;
constexpr DWORD kModemReadyCalls = 11;
constexpr DWORD kModemReadyTimeoutMs = 5000;
constexpr DWORD kNotifyTimeoutMs = 5000;
constexpr DWORD kStopNotifyTimeoutMs = 1000;
constexpr DWORD kResetWaitMs = 10000;
constexpr DWORD kCloseSettleMs = 1000;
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
struct NOTIFICATION_ROW
{
    DWORD dwId;
    const char* pszName;
    NOTIFY_WHEN eWhen;
};
constexpr NOTIFICATION_ROW kNotifications[] = {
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
    : CdmaModemGeneric(hWnd, features), m_hCancelEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hNotificationEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    m_strTechnology = "CDMA";
    m_bResetDetected = false;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra constructor");

    m_bSecondInstance = sierra_sdk::EnterInstance(ClassObjects(), hWnd, this, m_hNotificationEvent, kDriver);

    m_pNotificationThread.reset(AfxBeginThread(&CdmaModemSierra::LaunchNotificationThread, this,
                                               THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (m_pNotificationThread)
        m_pNotificationThread->ResumeThread();
    else
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create notification thread!!!");

    m_dwCardType = features ? features->CardType : 0;
    m_bEvdoWrapper = m_dwCardType == kEvdoWrapperCardType;
    m_bInRasConnect = 0;
    // The base's dial never gives the AT port up: the library makes the 1x call, and around the wrapper
    // mode's RAS dial the driver closes and reopens the port itself.
    m_bReleasePortForDial = 0;
    if (!m_bEvdoWrapper)
        m_dwSupportedSecurity = 0; // a profile of the library offers no RAS security choices
    m_dwServiceType = SERVICE_TYPE_NO_SERVICE;
    m_dwIdleServiceType = SERVICE_TYPE_NO_SERVICE;

    m_uSwiMenuToClient = ::RegisterWindowMessageA("SwiMenuToClient");
    m_uClientToSwiMenu = ::RegisterWindowMessageA("ClientToSwiMenu");
    m_bMenuMessagesRegistered = m_uSwiMenuToClient != 0 && m_uClientToSwiMenu != 0;
    if (!m_bMenuMessagesRegistered)
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Failed to register some messages");
}

CdmaModemSierra::~CdmaModemSierra()
{
    sierra_sdk::StopNotificationThread(m_pNotificationThread, m_hStopEvent, s_EventQueue, m_csDevice,
                                       kDriver);
    m_bResetDetected = false;
    if (!m_bSecondInstance)
    {
        if (s_pSierraCdmaApi)
        {
            s_pSierraCdmaApi->Release();
            s_pSierraCdmaApi = nullptr;
        }
        sierra_sdk::LeaveInstance(ClassObjects(), this, m_hNotificationEvent);
    }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Destructor done");
}

sierra_sdk::SIERRA_CLASS_OBJECTS CdmaModemSierra::ClassObjects()
{
    return {s_InstanceGuard, s_EventQueue, m_hSemaphore, s_hResetEvent};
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

    m_bResetDetected = false;
    const DWORD openCode = api.m_SwiApiOpenEx(m_dwCardType, 0);
    if (openCode != SWI_CDMA_RCODE_OK)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: SwiApiOpenEx %d failed (%d) = %s",
                          static_cast<int>(m_dwCardType), static_cast<int>(openCode),
                          SwiResultText(openCode));
        return false;
    }
    const DWORD registerCode = api.m_SwiRegisterCallback(&CdmaModemSierra::CdmaNotificationCallback);
    if (registerCode != SWI_CDMA_RCODE_OK)
    {
        api.m_SwiApiClose();
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: SwiRegisterCallback failed (%d)",
                          static_cast<int>(registerCode));
        return false;
    }

    // Eleven calls, whatever the earlier ones answer: the card may answer ready before it is.
    DWORD readyCode = SWI_CDMA_RCODE_OK;
    for (DWORD call = 0; call < kModemReadyCalls && !m_bResetDetected; ++call)
        readyCode = api.m_SwiIsModemReady(kModemReadyTimeoutMs);
    if (readyCode != SWI_CDMA_RCODE_OK)
    {
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "CdmaModemSierra: SwiIsModemReady failed (%d), check card type (%d) in DeviceManager.xml",
            static_cast<int>(readyCode), static_cast<int>(m_dwCardType));
        api.m_SwiApiClose();
        return false;
    }
    if (m_bResetDetected)
    {
        api.m_SwiApiClose();
        return false;
    }
    if (!EnableNotifications())
        return false;

    SetComPortValue(port);
    m_dwBaudRate = static_cast<DWORD>(baud); // kept for the take-back after the menu application
    m_bDeviceReady = 1;
    GetNumNams();
    GetActiveNam();
    if (!m_bEvdoWrapper)
        KeepActiveProfile();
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
    for (const NOTIFICATION_ROW& row : kNotifications)
    {
        const bool bWanted =
            row.eWhen == NOTIFY_ALWAYS || (row.eWhen == NOTIFY_WRAPPER && m_bEvdoWrapper) ||
            (row.eWhen == NOTIFY_WRAPPER_WITH_IOTA && m_bEvdoWrapper && api.m_bIotaSupported) ||
            (row.eWhen == NOTIFY_1X && !m_bEvdoWrapper);
        if (!bWanted)
            continue;
        const DWORD code = api.m_SwiNotify(row.dwId, kNotifyTimeoutMs);
        if (code != SWI_CDMA_RCODE_OK)
        {
            api.m_SwiApiClose();
            CDiagnostic::Logf(LOG_CATEGORY, "Notification enable failed (%s, %d).", row.pszName,
                              static_cast<int>(code));
            return false;
        }
    }
    return true;
}

void CdmaModemSierra::StopNotifications()
{
    CSierraCdmaApi& api = *s_pSierraCdmaApi;
    for (const NOTIFICATION_ROW& row : kNotifications)
    {
        // SMS status is stopped in the wrapper mode whether or not it was enabled.
        const bool bEnabled = row.eWhen == NOTIFY_ALWAYS || (row.eWhen == NOTIFY_1X) != m_bEvdoWrapper;
        if (bEnabled)
            api.m_SwiStopNotify(row.dwId, kStopNotifyTimeoutMs);
    }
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
        if (!s_hResetEvent || ::WaitForSingleObject(s_hResetEvent, kResetWaitMs) != WAIT_OBJECT_0)
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: wait for reset failed");
        StopNotifications();
        const DWORD code = s_pSierraCdmaApi->m_SwiApiClose();
        if (code != SWI_CDMA_RCODE_OK)
            CDiagnostic::Logf(LOG_CATEGORY, "SwiApiClose failed: Returned Error Code: %d",
                              static_cast<int>(code));
        SafeSleep(kCloseSettleMs);
    }
    m_bPortOpen = 0;
    CdmaModemGeneric::CloseDevice();
    m_bConnected = false;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra closed");
}

void CdmaModemSierra::PreDelete()
{
    if (m_pConnectionThread)
    {
        if (sierra_sdk::StopConnectionThread(
                *m_pConnectionThread, m_hSemaphore, [this] { CancelConnect(); },
                "CdmaModemSierra::~CdmaModemSierra WARNING, a connect thread may already be running, "
                "attempting "
                "to kill it!\n",
                "CdmaModemSierra::~CdmaModemSierra ERROR!!!, a connect failed to shutdown, something may "
                "crash "
                "(Terminating thread)\n") == sierra_sdk::CONNECTION_THREAD_TERMINATED)
            m_bConnectionThreadActive = false;
        m_pConnectionThread.reset();
    }
    m_bConnected = false;
    m_bResetDetected = false;
    if (s_pSierraCdmaApi)
        CloseDevice();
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
