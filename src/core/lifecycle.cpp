// The connection manager's life: construction, Open, Close and destruction, on the caller's thread.
#include "core/fsm_implementation.h"

#include "detection/device_record.h"

#include "support/pellum/os_version.h"
#include "support/pellum/wait_helper.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/diagnostic.h"

#include <dbt.h>
#include <setupapi.h>

#include <ctime>

namespace VelnorFsmGprs
{

std::atomic<bool> CGprsFsmImplementation::m_ExitProcessorThread{false};

namespace
{
constexpr DWORD kThreadStopMs = 45000;
constexpr DWORD kTerminatedExitCode = 1;
constexpr DWORD kDefaultSmsPollMs = 30000;
constexpr DWORD kDefaultGpsPollMs = 10000;

// Cards whose removal query is answered by closing the card in order first.
constexpr const char* kOrderlyRemovalCards[] = {"Sony Ericsson GC83 EGPRS Modem",
                                                "Sony Ericsson GC82 EGPRS Modem"};

// The device-interface classes whose arrivals and removals the hidden window hears of.
constexpr GUID kNotificationClasses[] = {
    {0xAD498944, 0x762F, 0x11D0, {0x8D, 0xCB, 0x00, 0xC0, 0x4F, 0xC3, 0x35, 0x8C}}, // NDIS LAN
    {0x2C7089AA, 0x2E0E, 0x11D1, {0xB1, 0x14, 0x00, 0xC0, 0x4F, 0xC2, 0xAA, 0xE4}}, // modem
    {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}}, // USB device
};
static_assert(std::size(kNotificationClasses) == 3);

HANDLE NewEvent(BOOL manualReset, BOOL initiallySet)
{
    return ::CreateEventA(nullptr, manualReset, initiallySet, nullptr);
}

bool FindClassGuid(const char* className, GUID* guid)
{
    DWORD required = 0;
    return ::SetupDiClassGuidsFromNameA(className, guid, 1, &required) && required >= 1;
}
} // namespace

CGprsFsmImplementation::CGprsFsmImplementation(CWanUiInterface* ui)
    : CWanImpInternal(ui), m_pUi(ui), m_pUiKept(ui)
{
    PreInit(ui, 0);
}

CGprsFsmImplementation::CGprsFsmImplementation(CWanUiInterface* ui, int value)
    : CWanImpInternal(ui), m_pUi(ui), m_pUiKept(ui)
{
    m_szNewDevicePort[0] = '\0';
    m_bCardActive = false;
    m_dwPowerFlags = 0;
    m_dwReportedPowerLevel = 0;
    m_bRetryPowerQuery = false;
    PreInit(ui, value);
    // This form starts with a profile name, the empty one, so that the maker's user interface is
    // asked for the profile from the first connection on.
    m_bProfileName = true;
    m_szProfileName[0] = '\0';
    m_strSmsEmailRelay.Empty();
}

void CGprsFsmImplementation::PreInit(CWanUiInterface* ui, int)
{
    m_hPowerResume.Attach(NewEvent(TRUE, FALSE));
    m_nSimCheckFailures = 0;
    m_bCardActive = false;
    // The first registration query makes the card's operator selection, automatic until the caller
    // chooses one.
    m_PendingOperator.bPending = true;

    DeviceManagerClearActive();

    m_hActionEvent.Attach(NewEvent(TRUE, FALSE));
    m_hDeviceShutdown.Attach(NewEvent(TRUE, FALSE));
    m_hAbortEvent.Attach(NewEvent(TRUE, FALSE));
    m_hMonitorEvent.Attach(NewEvent(TRUE, FALSE));
    m_dwSmsPollPeriod = kDefaultSmsPollMs;
    m_dwGpsPollPeriod = kDefaultGpsPollMs;
    m_hFindDevices.Attach(NewEvent(FALSE, TRUE));
    if (!m_hFindDevices.IsValid())
        CDiagnostic::Log(WAN_FSM_LOG, "Failed to create m_hFindDevices event");
    m_hCancelRequest.Attach(NewEvent(TRUE, FALSE));
    if (!m_hCancelRequest.IsValid())
        CDiagnostic::Log(WAN_FSM_LOG, "Failed to create m_hCancelRequest event");

    // A pop-up of one pixel that is never shown: it exists for its timers and messages.
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    if (!className)
        CDiagnostic::Log(WAN_FSM_LOG, "Couldn't register class! (Already registered?)");
    CreateEx(0, className, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);

    m_pUi = ui;
    m_pUiKept = ui;
    m_pUiInternal = nullptr;
    m_pUiInternalKept = nullptr;

    CFeatureManager* features = CFeatureManager::GetInstance();
    m_bArchiveInbox = FeatureOn(features, "SMS:ArchiveInbox");
    m_bSupportSmsUnicode = FeatureOn(features, "SMS:SupportSMSUnicode");
    if (features)
    {
        const CString period = features->GetValue("WWAN:UserRatePeriod");
        if (!period.IsEmpty())
            m_nUserRatePeriod = static_cast<int>(strtol(period, nullptr, 10));
    }

    CreateMessageViewer();
    m_tStartTime = _time64(nullptr);
    CNotificationCenter::Subscribe(NOTIFY_SHOW_MESSAGE_VIEW, this);
}

BOOL CGprsFsmImplementation::OnInitDialog()
{
    // A failure here costs the caller the setup classes or the viewer, not the card: Open goes on.
    try
    {
        OpSysVersion = GetOSVersion();
        if (!FindClassGuid("Modem", &m_guidModemClass))
            CDiagnostic::Log(WAN_FSM_LOG, "Can't find GUID for Modem class");
        if (!FindClassGuid("Ports", &m_guidPortsClass))
            CDiagnostic::Log(WAN_FSM_LOG, "Can't find GUID for Ports class");
        m_bAlwaysOn = FeatureOn(CFeatureManager::GetInstance(), "RulesEngine:AlwaysOn") ? 1 : 0;
        HookMessageViewer();
    }
    catch (...)
    {
        SetWanError(WAN_ERR_INIT_FAILED, "Error in FSM Implementation initialization.");
    }
    LoadOperatorNames();
    return TRUE;
}

void CGprsFsmImplementation::Open()
{
    ::ResetEvent(m_hAbortEvent);
    ::ResetEvent(m_hCancelRequest);
    // The last Close left it set; a wait for the card to close must not find it so before it has.
    ::ResetEvent(m_hDeviceShutdown);
    m_szNewDevicePort[0] = '\0';
    CDiagnostic::Log(WAN_FSM_LOG, "Open");

    // Each name once, however often the caller opens: the list is only searched, and a caller that
    // opens and closes for months must not see it grow.
    for (const char* card : kOrderlyRemovalCards)
        if (!IsInPendingRemoveTable(CString(card)))
            m_arrOrderlyRemovalCards.Add(card);

    SetWanError(WAN_ERR_NONE, "");
    m_pUi = m_pUiKept;
    m_pUiInternal = m_pUiInternalKept;

    m_nSimCheckFailures = 0;
    OnInitDialog();

    m_bServiceChanged = false;
    m_bClosing = false;
    m_ExitProcessorThread = false;
    m_bProcessorEnded = false;
    m_bRetryPowerQuery = false;
    m_dwPowerFlags = 0;
    m_dwReportedPowerLevel = 0;
    KillAllTimers();

    EmptyActionQueue();
    {
        CSingleLock lock(&m_MonitorLock, TRUE);
        m_MonitorQueue.clear();
        m_pCurrentAction = nullptr;
        ::ResetEvent(m_hMonitorEvent);
    }
    m_bCardActive = false;
    ResetCardInfoCount();

    CallHpPowerApi(1);

    if (!BeginOwnedThread(m_pAtMonitorThread, AtMonitorThread, this))
        SetWanError(WAN_ERR_THREAD_FAILED, "Event AtMonitorThread thread failed.");

    for (HDEVNOTIFY& notification : m_hDevNotify)
        notification = nullptr;
    if (!BeginOwnedThread(m_pProcessorThread, MainEventProcessor, this))
        SetWanError(WAN_ERR_THREAD_FAILED, "Event processor thread failed.");

    ::SetEvent(m_hFindDevices);

    SetState(FSM_STATE::st_InitFsm);
    DeliverEvent(tn_Start);

    for (size_t i = 0; i < std::size(kNotificationClasses); ++i)
    {
        DEV_BROADCAST_DEVICEINTERFACE_A filter = DeviceInterfaceFilter(kNotificationClasses[i]);
        m_hDevNotify[i] = ::RegisterDeviceNotificationA(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
}

DEV_BROADCAST_DEVICEINTERFACE_A CGprsFsmImplementation::DeviceInterfaceFilter(const GUID& classGuid)
{
    // Windows reads as many bytes as the size says: the record's own size, name included, no more.
    static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) == 32);
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = classGuid;
    return filter;
}

bool CGprsFsmImplementation::WaitForThread(HANDLE thread, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    DWORD result = WaitMessageLoop(&thread, 1, timeoutMs, QS_SENDMESSAGE, PM_REMOVE | PM_QS_SENDMESSAGE);
    if (result == CWaitHelper::WAIT_QUIT_MESSAGE)
    {
        // The caller's loop still has its WM_QUIT; go on waiting while sent messages are delivered.
        const DWORD elapsed = ::GetTickCount() - start;
        result = CWaitHelper::WaitNoBlockSend(&thread, 1, elapsed >= timeoutMs ? 0 : timeoutMs - elapsed);
    }
    return result == WAIT_OBJECT_0;
}

void CGprsFsmImplementation::Close()
{
    CDiagnostic::Log(WAN_FSM_LOG, "Executing Close");

    if (m_pAtMonitorThread)
    {
        {
            CSingleLock lock(&m_MonitorLock, TRUE);
            ::SetEvent(m_hMonitorEvent);
            auto stop = std::make_unique<MONITOR_RECORD>();
            stop->dwType = MONITOR_RECORD::MONITOR_STOP;
            m_MonitorQueue.push_back(std::move(stop));
        }
        if (!WaitForThread(*m_pAtMonitorThread, kThreadStopMs))
        {
            CSingleLock lock(&m_MonitorLock, TRUE);
            CDiagnostic::Log(WAN_FSM_LOG, "m_pAtMonitorThread Thread is not eneded properly!!!");
            CDiagnostic::TerminateThreadOutsideLog(*m_pAtMonitorThread, kTerminatedExitCode);
        }
        m_pAtMonitorThread.reset();
    }

    // From here on no callback reaches the caller until Closed.
    m_pUi = nullptr;
    m_pUiInternal = nullptr;

    if (m_pProcessorThread)
    {
        ::SetEvent(m_hAbortEvent);
        DeviceManagerAbort(true);
        PostAction(ACTION_SHUTDOWN);
        m_bClosing = true;
        if (!WaitForThread(*m_pProcessorThread, kThreadStopMs))
        {
            CDiagnostic::Log(WAN_FSM_LOG, "Terminating ProcessorThread ... possible memory leaks/crash");
            CSingleLock queueLock(&m_QueueLock, TRUE);
            CSingleLock timerLock(&m_TimerLock, TRUE);
            CDiagnostic::Log(WAN_FSM_LOG, "Thread is not eneded properly!!!");
            CDiagnostic::TerminateThreadOutsideLog(*m_pProcessorThread, kTerminatedExitCode);
            m_pCurrentAction = nullptr;
        }
        m_pProcessorThread.reset();
        m_dwProcessorThreadId = 0;

        KillAllTimers();
        ::SetEvent(m_hCancelRequest);
        CallHpPowerApi(0);
        DeviceManagerAbort(false);
    }
    else
    {
        m_bClosing = true;
    }

    for (HDEVNOTIFY& notification : m_hDevNotify)
    {
        if (notification)
            ::UnregisterDeviceNotification(notification);
        notification = nullptr;
    }

    if (m_pUiKept)
        m_pUiKept->Closed();
}

void CGprsFsmImplementation::ThreadsStopped()
{
    if (m_pUiKept)
        m_pUiKept->Closed();
}

CGprsFsmImplementation::~CGprsFsmImplementation()
{
    ReleaseMessageViewer();
    ::SetEvent(m_hAbortEvent);
    ::SetEvent(m_hDeviceShutdown);
    ::SetEvent(m_hCancelRequest);
    DestroyWindow();

    if (m_pProcessorThread)
    {
        CDiagnostic::Log(WAN_FSM_LOG, "Thread is not eneded properly!!!");
        CDiagnostic::TerminateThreadOutsideLog(*m_pProcessorThread, kTerminatedExitCode);
        m_pProcessorThread.reset();
    }

    EmptyActionQueue();
    {
        CSingleLock lock(&m_MonitorLock, TRUE);
        m_MonitorQueue.clear();
    }
    CNotificationCenter::UnSubscribe(NOTIFY_SHOW_MESSAGE_VIEW, this);
    m_CardPhonebook.Erase();
    m_CallerPhonebook.Erase();
    FreeDevicePool(m_CurDevInfo);
}

void CGprsFsmImplementation::SetInternalCallback(CWanUiInterfaceInternal* callback)
{
    m_pUiInternal = callback;
    m_pUiInternalKept = callback;
}

DWORD CGprsFsmImplementation::GetProcessorThreadId()
{
    return m_dwProcessorThreadId;
}

UINT CGprsFsmImplementation::GetConnectionSpeed()
{
    return m_dwConnectionSpeed;
}

DWORD CGprsFsmImplementation::GetSmsMailStatus()
{
    return m_dwSmsMailStatus;
}

CString CGprsFsmImplementation::GetGenericAtResponse()
{
    return m_strGenericAtResponse;
}

void CGprsFsmImplementation::UpdateMenuItems(CMenu&) {}

} // namespace VelnorFsmGprs
