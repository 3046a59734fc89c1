// GprsModemSierra: construction, opening, notification enabling, closing and destruction.
#include "gsmsdk/sierra/modem_sierra_internal.h"

#include "device/sdk/swi_result.h"
#include "support/pellum/os_version.h"

using namespace sierra;

namespace
{

constexpr DWORD kInitialServiceType = 0x11; // no service
constexpr DWORD kSierraCapabilities = 0x1D;
constexpr DWORD kResetWaitMs = 5000;
constexpr DWORD kThreadStopMs = 3000;
constexpr DWORD kOpenSettleMs = 2000;
constexpr DWORD kCloseSettleMs = 1000;
constexpr int kProbeAttempts = 29;
constexpr DWORD kProbeBufferBytes = 256;
constexpr DWORD kProbeSize = 10;

// A notification id and the name that a failure to enable it is logged with.
struct NOTIFICATION_ROW
{
    DWORD dwId;
    const char* pszName;
};

constexpr NOTIFICATION_ROW kFirstList[] = {
    {SWI_NOTIFY_NetworkStatus, "SWI_NOTIFY_NetworkStatus"},
    {SWI_NOTIFY_Rssi, "SWI_NOTIFY_Rssi"},
    {SWI_NOTIFY_SmsStatus, "SWI_NOTIFY_SmsStatus"},
    {SWI_NOTIFY_SmsSimFull, "SWI_NOTIFY_SmsSimFull"},
    {SWI_NOTIFY_Band, "SWI_NOTIFY_Band"},
    {SWI_NOTIFY_BandWrite, "SWI_NOTIFY_BandWrite"},
    {SWI_NOTIFY_SimStatusExp, "SWI_NOTIFY_SimStatusExp"},
    {SWI_NOTIFY_RegistrationExp, "SWI_NOTIFY_RegistrationExp"},
    {SWI_NOTIFY_SmsReady, "SWI_NOTIFY_SmsReady"},
    {SWI_NOTIFY_PlmnMode, "SWI_NOTIFY_PlmnMode"},
    {SWI_NOTIFY_PlmnAvailable, "SWI_NOTIFY_PlmnAvailable"},
    {SWI_NOTIFY_ModemDisabled, "SWI_NOTIFY_ModemDisabled"},
    {SWI_NOTIFY_PlmnReady, "SWI_NOTIFY_PlmnReady"},
    {SWI_NOTIFY_PhonebookReady, "SWI_NOTIFY_PhonebookReady"},
};
constexpr NOTIFICATION_ROW kAirCard775List[] = {
    {SWI_NOTIFY_SmsSendExp, "SWI_NOTIFY_SmsSendExp"},
    {SWI_NOTIFY_SmsStoreExp, "SWI_NOTIFY_SmsStoreExp"},
    {SWI_NOTIFY_ServiceIcon, "SWI_NOTIFY_ServiceIcon"},
    {SWI_NOTIFY_SmsSubmit, "SWI_NOTIFY_SmsSubmit"},
};
constexpr NOTIFICATION_ROW kUmtsList[] = {
    {SWI_NOTIFY_SmsSendExp, "SWI_NOTIFY_SmsSendExp"},
    {SWI_NOTIFY_SmsStoreExp, "SWI_NOTIFY_SmsStoreExp"},
    {SWI_NOTIFY_ByteCounter, "SWI_NOTIFY_ByteCounter"},
    {SWI_NOTIFY_PktSessionCall, "SWI_NOTIFY_PktSessionCall"},
    {SWI_NOTIFY_ServiceIcon, "SWI_NOTIFY_ServiceIcon"},
};
constexpr NOTIFICATION_ROW kCommonList[] = {
    {SWI_NOTIFY_ByteCounter, "SWI_NOTIFY_ByteCounter"},
    {SWI_NOTIFY_PktSessionStatus, "SWI_NOTIFY_PktSessionStatus"},
    {SWI_NOTIFY_DataRate, "SWI_NOTIFY_DataRate"},
};

// The TCP settings that the UMTS models are given after an open.
constexpr SWI_STRUCT_Tcp kTcpSettings = {65535, 1, 1, {}};

} // namespace

GprsModemSierra::GprsModemSierra(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features)
{
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra constructor");
    m_bSecondInstance = s_InstanceGuard.Enter(hWnd, this);
    if (m_bSecondInstance)
        CDiagnostic::Log(LOG_CATEGORY, "!!!!! WARNING! Only one instance of GprsModemSierra allowed!!!!!");

    m_dwServiceType = kInitialServiceType;
    m_dwIdleServiceType = kInitialServiceType;
    m_dwCardType = features ? features->CardType : 0;
    m_bUsePowerApi = features && features->UseSierraPowerApi;
    // The record's path lives only while the device is built.
    if (features && features->SierraPowerApiPath && features->SierraPowerApiPath[0])
        m_strPowerApiPath = features->SierraPowerApiPath;
    m_bPortOpen = 0;
    m_bSmsReady = 0;
    m_bPhonebookReady = 0;
    m_bReleasePortForDial = 0;
    m_dwCapabilities = kSierraCapabilities;
    SetSupportCircuitData(true);

    const struct
    {
        const CEvent& event;
        const char* pszFailure;
    } events[] = {
        {m_hPinStatusEvent, "GprsModemSierra: failed to create PIN status event!!!"},
        {m_hBandChangeEvent, "GprsModemSierra: failed to create band change event!!!"},
        {m_hPlmnSearchEvent, "GprsModemSierra: failed to create PLMN search event!!!"},
        {m_hPlmnSelectEvent, "GprsModemSierra: failed to create PLMN select event!!!"},
        {m_hSmsEvent, "GprsModemSierra: failed to create SMS event!!!"},
        {m_hResetEvent, "GprsModemSierra: failed to create reset event!!!"},
        {m_hNotificationEvent, "GprsModemSierra: failed to create notification event!!!"},
    };
    for (const auto& row : events)
    {
        if (!row.event.IsValid())
            CDiagnostic::Log(LOG_CATEGORY, row.pszFailure);
    }

    // A second instance must not take the live one's place in the queue.
    if (!m_bSecondInstance)
    {
        CSingleLock lock(&s_EventQueue.GetLock(), TRUE);
        if (!s_EventQueue.RegisterResetEvent(m_hResetEvent))
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: A wait for reset event already exists!!! !!");
        if (!s_EventQueue.RegisterQueueEvent(m_hNotificationEvent))
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: A notification event already exists!!! !!");
    }

    if (!m_NotifyDispatch.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: failed to create m_hNotifyDispatchMutex!!!");
    if (!m_hDisconnectEvent.IsValid())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: failed to create disconnect event!!!");

    if (!BeginOwnedThread(m_pNotificationThread, &GprsModemSierra::LaunchThread, this))
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create notification thread!!!");

    if (!m_bSecondInstance)
    {
        CSingleLock lock(&s_InstanceLock, TRUE);
        s_pThis = this;
    }
}

GprsModemSierra::~GprsModemSierra()
{
    {
        CSingleLock lock(&s_InstanceLock, TRUE);
        if (s_pThis == this)
            s_pThis = nullptr;
    }
    if (!m_hResetEvent.Lock(kResetWaitMs))
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: wait for reset failed, something may crash!!!");
    if (m_hStopEvent.IsValid())
        ::SetEvent(m_hStopEvent);

    if (m_pNotificationThread)
    {
        if (::WaitForSingleObject(*m_pNotificationThread, kThreadStopMs) != WAIT_OBJECT_0)
        {
            CDiagnostic::Log(LOG_CATEGORY,
                             "GprsModemSierra: Proper thread terminate failed, something may crash!!!");
            CSingleLock queueLock(&s_EventQueue.GetLock(), TRUE);
            CSingleLock propertyLock(&m_csDevice, TRUE);
            CDiagnostic::TerminateThreadOutsideLog(*m_pNotificationThread, static_cast<DWORD>(-1));
            m_NotifyDispatch.ReplaceMutex();
        }
        m_pNotificationThread.reset();
    }

    m_bResetDetected = false;
    if (m_pSierraGsmApi)
    {
        // A driver switched off keeps its power watch through the close; it must not outlive us.
        if (m_bPowerCallbackRegistered && m_pSierraGsmApi->m_bPowerApiReady)
            m_pSierraGsmApi->SwiHWRegisterCallback(nullptr);
        m_bPowerCallbackRegistered = FALSE;
        m_pSierraGsmApi->Release();
        m_pSierraGsmApi = nullptr;
    }

    s_InstanceGuard.Leave(this);

    CSingleLock lock(&s_EventQueue.GetLock(), TRUE);
    const bool bOwnedQueue = s_EventQueue.IsOwnedBy(m_hNotificationEvent, m_hResetEvent);
    s_EventQueue.UnregisterResetEvent(m_hResetEvent);
    if (s_EventQueue.UnregisterQueueEvent(m_hNotificationEvent) && bOwnedQueue)
        s_EventQueue.ClearAll();
}

UINT __cdecl GprsModemSierra::LaunchThread(void* pThis)
{
    return static_cast<GprsModemSierra*>(pThis)->SwNotificationThread();
}

// --- open
// ---------------------------------------------------------------------------------------------------

bool GprsModemSierra::IsSdkOpen()
{
    CSingleLock lock(&s_InstanceLock, TRUE);
    return m_bPortOpen != 0;
}

void GprsModemSierra::SetSdkOpen(bool open)
{
    CSingleLock lock(&s_InstanceLock, TRUE);
    m_bPortOpen = open ? 1 : 0;
}

bool GprsModemSierra::IsPowerApiRoad()
{
    return m_pSierraGsmApi && m_pSierraGsmApi->m_bPowerApiReady && m_bHpPowerSupported;
}

void GprsModemSierra::UnregisterPowerCallback()
{
    if (m_pSierraGsmApi && m_pSierraGsmApi->m_bPowerApiReady && m_bPowerCallbackRegistered)
    {
        m_pSierraGsmApi->SwiHWRegisterCallback(nullptr);
        m_bPowerCallbackRegistered = FALSE;
    }
}

void GprsModemSierra::AbandonOpen(bool bUnregisterCallback)
{
    UnregisterPowerCallback();
    PauseEventDispatchThread();
    if (bUnregisterCallback)
        m_pSierraGsmApi->m_SwiRegisterCallback(nullptr);
    m_pSierraGsmApi->SwiApiClose();
    SetSdkOpen(false);
    ClearNotifyQueue();
    ResumeEventDispatchThread();
}

bool GprsModemSierra::OpenDevice(const char* port, long param)
{
    if (m_bSecondInstance || !m_hPlmnSearchEvent.IsValid() || !m_hPinStatusEvent.IsValid() ||
        !m_hBandChangeEvent.IsValid() || !m_hPlmnSelectEvent.IsValid() || !m_hStopEvent.IsValid() ||
        !m_hNotificationEvent.IsValid() || !m_pNotificationThread)
        return false;

    m_strPort = port ? port : "";
    m_lPortParam = param;
    m_bSubNumberDone = false;
    m_bSmsMemStatusStale = true;
    m_bSmsListStale = true;
    m_eSmsReadStatus = 0;

    if (!m_pSierraGsmApi)
    {
        m_pSierraGsmApi = CSierraGsmApi::GetInstance(
            m_bUsePowerApi, m_strPowerApiPath.IsEmpty() ? nullptr : m_strPowerApiPath.GetString());
        if (!m_pSierraGsmApi)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: Failed to get Sierra GSm API");
            return false;
        }
    }
    CSierraGsmApi& api = *m_pSierraGsmApi;

    PauseEventDispatchThread();
    m_bHpPowerSupported = FALSE;
    m_bPowerApiInUse = 0;
    if (api.m_bPowerApiReady && m_bUsePowerApi)
    {
        int state = SWIHW_TYPE_NotPresent;
        if (const int code = api.SwiHWGetPower(&state))
            CDiagnostic::Logf(LOG_CATEGORY,
                              "GprsModemSierra: OpenDevice, SwiHWGetPower failed with an error code of %d "
                              "(0x%0.8x), we will not use sierra power api.",
                              code, code);
        else if (state == SWIHW_TYPE_PowerUnknown)
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: OpenDevice, SwiHWGetPower retrieved "
                                           "SWIHW_TYPE_PowerUnknown, we will not use sierra power api.");
        else if (state == SWIHW_TYPE_NotPresent)
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: OpenDevice, SwiHWGetPower retrieved "
                                           "SWIHW_TYPE_NotPresent, we will not use sierra power api.");
        else if (state < SWIHW_TYPE_PowerOn || state > SWIHW_TYPE_PowerDisabled)
            CDiagnostic::Logf(
                LOG_CATEGORY,
                "GprsModemSierra: OpenDevice, SwiHWGetPower retrieved and unknown power code of %d "
                "(0x%0.8x), we will not use sierra power api.",
                state, state);
        else
        {
            m_bHpPowerSupported = TRUE;
            m_bPowerApiInUse = 1;
        }
    }

    if (api.m_bPowerApiReady && m_bHpPowerSupported && !m_bPowerCallbackRegistered)
    {
        if (const int code = api.SwiHWRegisterCallback(&GprsModemSierra::GsmPowerNotificationCallback))
        {
            CDiagnostic::Logf(LOG_CATEGORY,
                              "GprsModemSierra: SwiHWRegisterCallback failed: Returned Error Code: %d", code);
            ResumeEventDispatchThread();
            return false;
        }
        m_bPowerCallbackRegistered = TRUE;
    }

    if (IsPowerDisabled())
    {
        m_bPowerDisabled = TRUE;
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: OpenSierra Device, power is disabled=TRUE");
        ResumeEventDispatchThread();
        return true;
    }
    m_bPowerDisabled = FALSE;
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: OpenSierra Device, power is disabled=FALSE");

    m_bResetDetected = false;
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiApiOpenEx %d", static_cast<int>(m_dwCardType));
    if (const SWI_RCODE code = api.SwiApiOpenEx(m_dwCardType, 0))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiApiOpenEx %d failed (%d) = %s",
                          static_cast<int>(m_dwCardType), static_cast<int>(code), SwiResultText(code));
        UnregisterPowerCallback();
        ClearNotifyQueue();
        ResumeEventDispatchThread();
        return false;
    }

    SetSdkOpen(true);
    ResumeEventDispatchThread();
    if (const SWI_RCODE code = api.m_SwiRegisterCallback(&GprsModemSierra::GsmNotificationCallback))
    {
        AbandonOpen(false);
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiRegisterCallback failed (%d)",
                          static_cast<int>(code));
        return false;
    }

    SafeSleep(kOpenSettleMs);

    if (s_bHostStartupPending && !m_bResetDetected)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SwiSetHostStartup");
        if (const SWI_RCODE code = api.m_SwiSetHostStartup(1, kHostStartupOnTimeoutMs))
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSetHostStartup failed (%d)",
                              static_cast<int>(code));
        else
            s_bHostStartupPending = false;
    }

    // The card answers its firmware date once it is ready for the library.
    bool bCalled = false;
    SWI_RCODE probe = SWI_RCODE_OK;
    for (int attempt = 0; attempt < kProbeAttempts && !m_bResetDetected && !m_bPowerLost; ++attempt)
    {
        char buffer[kProbeBufferBytes] = {};
        bCalled = true;
        probe = api.m_SwiGetFirmwareBuildDate(buffer, kProbeSize, kQuickTimeoutMs);
        if (probe == SWI_RCODE_OK || IsAborted())
            break;
    }
    if (bCalled && probe != SWI_RCODE_OK)
    {
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "GprsModemSierra: SwiGetFirmwareBuildDate failed (%d), check card type (%d) in 3Gdevice.xml",
            static_cast<int>(probe), static_cast<int>(m_dwCardType));
        AbandonOpen(true);
        return false;
    }

    SetSdkOpen(true);
    SetComPortValue(m_strPort);

    if (OpSysVersion == OS_VERSION_WIN9X)
    {
        if (m_hIpHelper.Attach(::LoadLibraryA("iphlpapi")), !m_hIpHelper.IsValid())
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: Unable to load iphlpapi");
        else
        {
            const struct
            {
                FARPROC& pfn;
                const char* pszName;
                const char* pszFailure;
            } entries[] = {
                {m_pfnGetAdaptersInfo, "GetAdaptersInfo",
                 "GprsModemSierra: Unable to resolve GetAdaptersInfo"},
                {m_pfnGetInterfaceInfo, "GetInterfaceInfo",
                 "GprsModemSierra: Unable to resolve GetInterfaceInfo"},
                {m_pfnIpRenewAddress, "IpRenewAddress", "GprsModemSierra: Unable to resolve IpRenewAddress"},
            };
            for (const auto& entry : entries)
            {
                entry.pfn = ::GetProcAddress(m_hIpHelper, entry.pszName);
                if (!entry.pfn)
                    CDiagnostic::Log(LOG_CATEGORY, entry.pszFailure);
            }
        }
    }

    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra Initialized");
    QueryModemIdentity();
    if (IsUmtsAirCard(m_dwAirCardType) && api.m_SwiOptimizeTcp(kTcpSettings) != SWI_RCODE_OK)
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SwiOptimizeTcp failed");

    PauseEventDispatchThread();
    StartStage1Notifications();
    StartNotification(true);
    ResumeEventDispatchThread();
    return true;
}

bool GprsModemSierra::StartStage1Notifications()
{
    if (IsSdkOpen())
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: Stage1 Notifications Started");
    return true;
}

bool GprsModemSierra::EnableNotification(DWORD id, const char* pszName)
{
    SWI_RCODE code = m_pSierraGsmApi->m_SwiNotify(id, kNotifyTimeoutMs);
    if (code == SWI_RCODE_BUSY_RETRY)
        code = m_pSierraGsmApi->m_SwiNotify(id, kNotifyRetryTimeoutMs);
    if (code == SWI_RCODE_OK)
        return true;
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: Notification enable failed (%s, %d).", pszName,
                      static_cast<int>(code));
    return false;
}

namespace
{
template <size_t N, typename ENABLE> bool EnableAll(const NOTIFICATION_ROW (&rows)[N], ENABLE&& enable)
{
    for (const NOTIFICATION_ROW& row : rows)
    {
        if (!enable(row.dwId, row.pszName))
            return false;
    }
    return true;
}
} // namespace

bool GprsModemSierra::StartNotification(bool)
{
    if (!IsSdkOpen() || !m_pSierraGsmApi)
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: StartNotification");
    m_bNotificationsStarted = true;
    auto enable = [this](DWORD id, const char* pszName) { return EnableNotification(id, pszName); };
    if (!EnableAll(kFirstList, enable))
        return false;
    if (m_dwAirCardType == AIRCARD_775)
        return EnableAll(kAirCard775List, enable) && EnableAll(kCommonList, enable);
    if (IsUmtsAirCard(m_dwAirCardType))
        return EnableAll(kUmtsList, enable);
    return EnableAll(kCommonList, enable);
}

// --- close
// ---------------------------------------------------------------------------------------------------

void GprsModemSierra::CloseDevice()
{
    m_strPort.Empty();
    m_lPortParam = 0;
    SetSubNumberValue(CString());
    CloseDevice(0);
}

void GprsModemSierra::CloseDevice(int bKeepPowerWatch)
{
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: Closing device (%d)", bKeepPowerWatch);
    const bool bPowerApiReady = m_pSierraGsmApi && m_pSierraGsmApi->m_bPowerApiReady;
    if (bPowerApiReady && !bKeepPowerWatch)
    {
        if (m_bPowerCallbackRegistered)
        {
            if (const int code = m_pSierraGsmApi->SwiHWRegisterCallback(nullptr))
                CDiagnostic::Logf(
                    LOG_CATEGORY,
                    "GprsModemSierra: Clear SwiHWRegisterCallback failed: Returned Error Code: %d", code);
        }
        m_bPowerCallbackRegistered = FALSE;
        m_bPowerDisabled = FALSE;
    }
    else
    {
        m_bPowerDisabled = bKeepPowerWatch && m_bPowerCallbackRegistered;
    }

    m_bDeviceReady = 0;
    m_bDevInfoValid = 0;
    m_dwRegStatus = 0;
    m_dwGprsRegStatus = 0;
    m_dwServiceState = SERVICE_STATE_NONE;

    PauseEventDispatchThread();
    if (IsSdkOpen() && m_pSierraGsmApi)
    {
        CSierraGsmApi& api = *m_pSierraGsmApi;
        if (const SWI_RCODE code = api.m_SwiRegisterCallback(nullptr))
            CDiagnostic::Logf(LOG_CATEGORY,
                              "GprsModemSierra: Clear m_SwiRegisterCallback failed: Returned Error Code: %d",
                              static_cast<int>(code));
        if (!m_bResetDetected)
        {
            if (const SWI_RCODE code = api.m_SwiSetHostStartup(0, kHostStartupOffTimeoutMs))
                CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSetHostStartup failed (%d)",
                                  static_cast<int>(code));
            else
                s_bHostStartupPending = true;
        }
        if (const SWI_RCODE code = api.m_SwiStopAllNotif(kLongTimeoutMs))
            CDiagnostic::Logf(LOG_CATEGORY,
                              "GprsModemSierra: SwiStopAllNotif failed: Returned Error Code: %d",
                              static_cast<int>(code));
        if (const SWI_RCODE code = api.SwiApiClose())
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiApiClose failed: Returned Error Code: %d",
                              static_cast<int>(code));
        SafeSleep(kCloseSettleMs);
        // A power-off report must survive the close: it is what tells the manager the card went.
        s_EventQueue.Clear(m_hNotificationEvent, m_hResetEvent,
                           [](const NOTIFY_QUEUE_RECORD& record)
                           {
                               return record.dwKind == NOTIFY_QUEUE_RECORD::KIND_POWER_API &&
                                      record.As<SWIHW_NOTIFY_Power>().dwType == SWIHW_NOTIFY_TYPE_POWER;
                           });
    }
    {
        CSingleLock lock(&s_InstanceLock, TRUE);
        m_bPortOpen = 0;
        CloseGenericPortLocked();
    }
    ResumeEventDispatchThread();
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra closed");
}

void GprsModemSierra::PreDelete()
{
    m_hDisconnectEvent.SetEvent();
    if (!m_hResetEvent.Lock(kResetWaitMs))
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: wait for reset failed, something may crash!!!");
    if (IsSdkOpen())
    {
        if (m_bInRasConnect)
            Disconnect(GprsDevice::m_hWnd, false);
        CloseDevice();
        SetSdkOpen(false);
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: Destructor done");
    GprsModemGeneric::PreDelete();
}

void GprsModemSierra::PauseEventDispatchThread()
{
    m_NotifyDispatch.Pause();
}

void GprsModemSierra::ResumeEventDispatchThread()
{
    m_NotifyDispatch.Resume();
}

void GprsModemSierra::ClearNotifyQueue()
{
    s_EventQueue.Clear(m_hNotificationEvent, m_hResetEvent);
}

// --- answers from the pushed state ------------------------------------------------------------------------

bool GprsModemSierra::IsDeviceReady()
{
    return true;
}
bool GprsModemSierra::IsSmsOkDuringRasConn()
{
    return true;
}
bool GprsModemSierra::QueryPlmnLock()
{
    return true;
}
bool GprsModemSierra::QueryRegStatus()
{
    return true;
}
bool GprsModemSierra::QueryGprsRegStatus()
{
    return true;
}
bool GprsModemSierra::QueryNetworkInfo()
{
    return true;
}
bool GprsModemSierra::QueryRssi()
{
    return true;
}
bool GprsModemSierra::QueryGsmBand()
{
    return true;
}
bool GprsModemSierra::QueryBatteryStatus()
{
    return false;
}
bool GprsModemSierra::QueryCarrier()
{
    return false;
}
bool GprsModemSierra::QueryCarrierInfo()
{
    return false;
}
