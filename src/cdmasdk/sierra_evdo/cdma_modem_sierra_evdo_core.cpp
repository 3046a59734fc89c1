// CdmaModemSierraEvdo: construction, opening, closing and destruction.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"
#include "device/sdk/swi_result.h"
#include "support/sondrel/diagnostic.h"

using namespace cdma;
using namespace sierra_evdo;

namespace
{

constexpr char kDriver[] = "CdmaModemSierraEvdo";
constexpr DWORD kModemReadyCalls = 11;
constexpr DWORD kResetWaitMs = 10000;
constexpr DWORD kCloseSettleMs = 1000;

struct NOTIFICATION_ROW
{
    DWORD dwId;
    const char* pszName;
};
// Enabled at every open, in this order, and stopped again at the close.
constexpr NOTIFICATION_ROW kNotifications[] = {
    {5, "SWI_NOTIFY_ServiceIndication"},
    {6, "SWI_NOTIFY_RoamingStatus"},
    {9, "SWI_NOTIFY_CallByteCounter"},
    {33, "SWI_NOTIFY_CallNotificationStatus"},
    {19, "SWI_NOTIFY_Prev"},
    {48, "SWI_NOTIFY_PPP"},
    {52, "SWI_NOTIFY_Rssi_Ecio"},
    {54, "SWI_NOTIFY_Hdr_Srv_State"},
    {53, "SWI_NOTIFY_Hdr_Roam_Status"},
    {17, "SWI_NOTIFY_SmsStatus"},
};
// Stopped at the close; the PPP notification stays on.
constexpr DWORD kStoppedNotifications[] = {5, 6, 9, 33, 19, 52, 54, 53, 17};
// Enabled when the card has over-the-air provisioning switched on.
constexpr NOTIFICATION_ROW kIotaNotifications[] = {
    {92, "SWI_NOTIFY_IOTA_Status"},
    {93, "SWI_NOTIFY_IOTA_WAPPush"},
};

} // namespace

CdmaModemSierraEvdo::CdmaModemSierraEvdo(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features), m_hCancelEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hNotificationEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    m_strTechnology = "CDMA";
    m_bResetDetected = false;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo constructor");

    m_bSecondInstance = sierra_sdk::EnterInstance(ClassObjects(), hWnd, this, m_hNotificationEvent, kDriver);

    m_pNotificationThread.reset(AfxBeginThread(&CdmaModemSierraEvdo::LaunchNotificationThread, this,
                                               THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (m_pNotificationThread)
        m_pNotificationThread->ResumeThread();
    else
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create notification thread!!!");

    m_dwCardType = features ? features->CardType : 0;
    m_bInRasConnect = 0;
    // The AT port is never this driver's dial port: RAS dials on the card's modem.
    m_bReleasePortForDial = 0;
    m_dwServiceType = SERVICE_TYPE_NO_SERVICE;
    m_dwIdleServiceType = SERVICE_TYPE_NO_SERVICE;
}

CdmaModemSierraEvdo::~CdmaModemSierraEvdo()
{
    sierra_sdk::StopNotificationThread(m_pNotificationThread, m_hStopEvent, s_EventQueue, m_csDevice,
                                       kDriver);
    m_bResetDetected = false;
    if (!m_bSecondInstance)
    {
        if (s_pSierraEvdoApi)
        {
            s_pSierraEvdoApi->Release();
            s_pSierraEvdoApi = nullptr;
        }
        sierra_sdk::LeaveInstance(ClassObjects(), this, m_hNotificationEvent);
    }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Destructor done");
}

sierra_sdk::SIERRA_CLASS_OBJECTS CdmaModemSierraEvdo::ClassObjects()
{
    return {s_InstanceGuard, s_EventQueue, m_hSemaphore, s_hResetEvent};
}

UINT __cdecl CdmaModemSierraEvdo::LaunchNotificationThread(void* pThis)
{
    return static_cast<UINT>(static_cast<CdmaModemSierraEvdo*>(pThis)->ProcessSierraEventQueue());
}

bool CdmaModemSierraEvdo::OpenDevice(const char* port, long baud)
{
    if (m_bSecondInstance || !m_pNotificationThread || !m_hNotificationEvent.IsValid())
        return false;
    m_strPort = port;
    m_lBaudRate = baud;
    if (!s_pSierraEvdoApi)
    {
        s_pSierraEvdoApi = CSierraEvdoApi::GetInstance();
        if (!s_pSierraEvdoApi)
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Failed to get Sierra EVDO API");
            return false;
        }
        CSierraEvdoApi::AddRef();
    }
    CSierraEvdoApi& api = *s_pSierraEvdoApi;

    m_bResetDetected = false;
    // A card opened afresh owes no call-end of a call before.
    m_nUnheardHangUps = 0;
    SWI_EVDO_OPEN_INFO info = {};
    const DWORD openCode = api.m_SwiApiOpenEx(m_dwCardType, &info);
    if (openCode != SWI_EVDO_RCODE_OK)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: SwiApiOpenEx %d failed (%d) = %s",
                          static_cast<int>(m_dwCardType), static_cast<int>(openCode),
                          SwiResultText(openCode));
        return false;
    }
    m_dwDeviceModel = info.dwDeviceModel;
    const DWORD registerCode = api.m_SwiRegisterCallback(&CdmaModemSierraEvdo::CdmaNotificationCallback);
    if (registerCode != SWI_EVDO_RCODE_OK)
    {
        api.m_SwiApiClose();
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: SwiRegisterCallback failed (%d)",
                          static_cast<int>(registerCode));
        return false;
    }
    SetNDisMode(false);

    // Eleven calls, whatever the earlier ones answer: the card may answer ready before it is.
    DWORD readyCode = SWI_EVDO_RCODE_OK;
    for (DWORD call = 0; call < kModemReadyCalls && !m_bResetDetected; ++call)
        readyCode = api.m_SwiIsModemReady(kLongTimeoutMs);
    if (readyCode != SWI_EVDO_RCODE_OK)
    {
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "CdmaModemSierraEvdo: SwiIsModemReady failed (%d), check card type (%d) in DeviceManager.xml",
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
    m_bDeviceReady = 1;
    m_bPortOpen = 1;
    GetNumNams();
    GetActiveNam();

    DWORD iotaDisabled = 0;
    if (api.m_SwiGetIOTADisable(&iotaDisabled, kShortTimeoutMs) != SWI_EVDO_RCODE_OK || iotaDisabled)
    {
        SendIotaStatus(IOTA_NOT_AVAILABLE);
    }
    else
    {
        SendIotaStatus(m_bIotaActive ? IOTA_RUNNING : IOTA_IDLE);
        m_bIotaSupported = true;
        for (const NOTIFICATION_ROW& row : kIotaNotifications)
        {
            const DWORD code = api.m_SwiNotify(row.dwId, kLongTimeoutMs);
            if (code != SWI_EVDO_RCODE_OK)
            {
                api.m_SwiApiClose();
                CDiagnostic::Logf(LOG_CATEGORY, "Notification enable failed (%s, %d).", row.pszName,
                                  static_cast<int>(code));
                return false;
            }
        }
    }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo Initialized");
    m_bNdisMode = false;
    return true;
}

bool CdmaModemSierraEvdo::EnableNotifications()
{
    CSierraEvdoApi& api = *s_pSierraEvdoApi;
    for (const NOTIFICATION_ROW& row : kNotifications)
    {
        const DWORD code = api.m_SwiNotify(row.dwId, kLongTimeoutMs);
        if (code != SWI_EVDO_RCODE_OK)
        {
            api.m_SwiApiClose();
            CDiagnostic::Logf(LOG_CATEGORY, "Notification enable failed (%s, %d).", row.pszName,
                              static_cast<int>(code));
            return false;
        }
    }
    return true;
}

void CdmaModemSierraEvdo::CloseDevice()
{
    m_bDeviceReady = 0;
    m_dwRegStatus = REG_STATUS_NOT_REGISTERED;
    m_dwGprsRegStatus = REG_STATUS_NOT_REGISTERED;
    m_dwServiceState = SERVICE_STATE_NONE;
    m_bNetworkInfoValid = 0;
    if (s_pSierraEvdoApi && m_bPortOpen)
    {
        if (!s_hResetEvent || ::WaitForSingleObject(s_hResetEvent, kResetWaitMs) != WAIT_OBJECT_0)
            CDiagnostic::Log(LOG_CATEGORY,
                             "CdmaModemSierraEvdo: wait for reset failed, something may crash!!!");
        for (const DWORD id : kStoppedNotifications)
            s_pSierraEvdoApi->m_SwiStopNotify(id, kShortTimeoutMs);
        const DWORD code = s_pSierraEvdoApi->m_SwiApiClose();
        if (code != SWI_EVDO_RCODE_OK)
            CDiagnostic::Logf(LOG_CATEGORY, "SwiApiClose failed: Returned Error Code: %d",
                              static_cast<int>(code));
        SafeSleep(kCloseSettleMs);
    }
    {
        CSingleLock lock(&s_PortLock, TRUE);
        m_bPortOpen = 0;
        if (m_bMonitorPortOpen)
        {
            m_bMonitorPortOpen = false;
            CdmaModemGeneric::CloseDevice();
        }
    }
    m_bConnected = false;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo closed");
}

void CdmaModemSierraEvdo::PreDelete()
{
    if (m_pConnectionThread)
    {
        if (sierra_sdk::StopConnectionThread(
                *m_pConnectionThread, m_hSemaphore, [this] { CancelConnect(); },
                "CdmaModemSierraEvdo::~CdmaModemSierraEvdo WARNING, a connect thread may already be running, "
                "attempting to kill it!\n",
                "CdmaModemSierraEvdo::~CdmaModemSierraEvdo ERROR!!!, a connect failed to shutdown, something "
                "may "
                "crash (Terminating thread)\n") == sierra_sdk::CONNECTION_THREAD_TERMINATED)
            m_bConnectionThreadActive = false;
        m_pConnectionThread.reset();
    }
    m_bConnected = false;
    m_bResetDetected = false;
    if (s_pSierraEvdoApi)
        CloseDevice();
    CdmaModemGeneric::PreDelete();
}
