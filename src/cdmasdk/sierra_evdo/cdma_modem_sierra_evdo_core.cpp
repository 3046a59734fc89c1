// CdmaModemSierraEvdo: construction, opening, closing and destruction.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"
#include "support/sondrel/diagnostic.h"

using namespace cdma;
using namespace sierra_evdo;

namespace
{

constexpr char kDriver[] = "CdmaModemSierraEvdo";

using NOTIFICATION_ROW = CSierraSdkDriver::NOTIFICATION_ROW;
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
    : CSierraSdkDriver(hWnd, features, kDriver, ClassObjects())
{
    StartNotificationThread(&CdmaModemSierraEvdo::LaunchNotificationThread);
}

CdmaModemSierraEvdo::~CdmaModemSierraEvdo()
{
    EndInstance();
}

void CdmaModemSierraEvdo::ReleaseLibrary()
{
    if (s_pSierraEvdoApi)
    {
        s_pSierraEvdoApi->Release();
        s_pSierraEvdoApi = nullptr;
    }
}

sierra_sdk::SIERRA_CLASS_OBJECTS CdmaModemSierraEvdo::ClassObjects()
{
    return {s_InstanceGuard, s_EventQueue, m_hSemaphore, s_hResetEvent, m_bResetDetected};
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

    // A card opened afresh owes no call-end of a call before.
    m_nUnheardHangUps = 0;
    SWI_EVDO_OPEN_INFO info = {};
    if (!OpenLibraryLink(api, &info, &CdmaModemSierraEvdo::CdmaNotificationCallback))
        return false;
    m_dwDeviceModel = info.dwDeviceModel;
    SetNDisMode(false);
    if (!WaitForCard(api) || !EnableNotificationRows(api, kNotifications))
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
        if (!EnableNotificationRows(api, kIotaNotifications))
            return false;
    }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo Initialized");
    m_bNdisMode = false;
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
        CloseLibraryLink(*s_pSierraEvdoApi, kStoppedNotifications,
                         "CdmaModemSierraEvdo: wait for reset failed, something may crash!!!");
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
    StopBeforeDelete();
    CdmaModemGeneric::PreDelete();
}
