// Entry and exit actions of the device, card, SIM and registration states, with the small actions
// that belong to them. All run on the event processor, except those of st_Initialize that the start
// event reaches during Open, on the caller's thread.
#include "core/fsm_implementation.h"

#include "support/sondrel/diagnostic.h"

#include <utility>

namespace VelnorFsmGprs
{

namespace
{

constexpr int kUnknownBattery = -1;
constexpr UINT kSignalPollMs = 3000;
constexpr UINT kRegistrationPollMs = 6000;
constexpr UINT kModemInsertedPollMs = 10000;
constexpr UINT kSimCheckMs = 3000;
constexpr UINT kDeviceReadyPollMs = 1000;
} // namespace

// --- shared steps -----------------------------------------------------------------------------------------

void CGprsFsmImplementation::DeleteDevice()
{
    if (!m_pDevice)
        return;
    DeviceManagerClearActive();
    CBaseDevice* device = nullptr;
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        device = std::exchange(m_pDevice, nullptr);
    }
    // A dial still under way would go on holding the card's port, and RAS its connection, after the
    // driver is gone, whatever state let the card go: it is hung up first. Outside the lock, as the
    // driver's PreDelete: both may wait for threads that report through the sink.
    if (device->IsInRasConnect())
        device->Disconnect(m_hWnd, false);
    CBaseDevice::DeleteDevice(device);
}

void CGprsFsmImplementation::ClearDeviceSelection()
{
    m_eDeviceType = WAN_DEV_NONE;
    m_bDeviceOpen = false;
    m_dwRegStatus = 0;
    m_dwRoamingStatus = 0;
}

void CGprsFsmImplementation::EmptyPppQueue()
{
    CSingleLock lock(&m_PppLock, TRUE);
    m_PppMessages.clear();
}

void CGprsFsmImplementation::StartSignalTimer()
{
    if (!m_bSignalTimerRunning)
        m_bSignalTimerRunning = SetTimer(ACTION_UPDATE_SIGNAL, kSignalPollMs) != 0;
}

void CGprsFsmImplementation::StopSignalTimer()
{
    CancelTimer(ACTION_UPDATE_SIGNAL);
    m_bSignalTimerRunning = false;
}

void CGprsFsmImplementation::StartGpsPoll()
{
    if (m_dwGpsPollPeriod != 0 && !m_bGpsPollRunning)
    {
        SetTimer(ACTION_QUERY_GPS_DATA, m_dwGpsPollPeriod);
        m_bGpsPollRunning = true;
    }
}

void CGprsFsmImplementation::StopGpsPoll()
{
    if (!m_bGpsPollRunning)
        return;
    CancelTimer(ACTION_QUERY_GPS_DATA);
    m_bGpsPollRunning = false;
}

DEV_NET_INFO_STRUCT CGprsFsmImplementation::ReadNetworkInfo()
{
    DEV_NET_INFO_STRUCT info{};
    info.nRssiDbm = kNoSignalDbm;
    if (m_pDevice)
        m_pDevice->GetNetworkInfo(&info);
    return info;
}

// --- st_Initialize, st_NoCardOrPower, st_DeviceIsNotReady ------------------------------------------------

void CGprsFsmImplementation::acIn_Initialize()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_Initialize");
    if (CWanUiInterface* ui = Ui())
        ui->Initializing();
    PostAction(ACTION_CHECK_MODEM_INSERTED);
}

void CGprsFsmImplementation::acIn_NoCard()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_NoCard");
    if (CWanUiInterface* ui = Ui())
    {
        m_nLastRssi = kNoSignalDbm;
        ui->UpdateRssi(kNoSignalDbm, 0);
    }
    // The caller is told the level is unknown, so the next card's level is news to it, whatever it is.
    {
        CSingleLock lock(&m_csDeviceData, TRUE);
        m_DeviceData.m_nBatteryLevel = kUnknownBattery;
    }
    m_nLastBatteryLevel = kUnknownBattery;
    if (CWanUiInterface* ui = Ui())
        ui->UpdateBattery(kUnknownBattery);
    DeleteDevice();
    SendSmsInfoToViewer();
    UpdateDiagnostics();
    if (CWanUiInterface* ui = Ui())
        ui->CardNotDetected();
    ClearDeviceSelection();
    SetTimer(ACTION_CHECK_MODEM_INSERTED, kModemInsertedPollMs);
    SetCardStatus(CARD_STATUS_NO_CARD);
}

void CGprsFsmImplementation::acOut_NoCard()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_NoCard");
    CancelTimer(ACTION_CHECK_MODEM_INSERTED);
}

void CGprsFsmImplementation::acIn_DeviceIsNotReady()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_DeviceIsNotReady");
    SetTimer(ACTION_CHECK_DEVICE_READY, kDeviceReadyPollMs);
}

void CGprsFsmImplementation::acOut_DeviceIsNotReady()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_DeviceIsNotReady");
    CancelTimer(ACTION_CHECK_DEVICE_READY);
}

// --- st_Disabled, st_PendingCardRemoval -----------------------------------------------------------------

void CGprsFsmImplementation::acIn_Disabled()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_Disabled");
    DeleteDevice();
    ::SetEvent(m_hDeviceShutdown);
    UpdateDiagnostics();
    ClearDeviceSelection();
    if (CWanUiInterface* ui = Ui())
        ui->Disabled();
}

void CGprsFsmImplementation::acOut_Disabled()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_Disabled");
    ::ResetEvent(m_hAbortEvent);
    ::ResetEvent(m_hDeviceShutdown);
}

void CGprsFsmImplementation::acIn_PendingCardRemoval()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_PendingCardRemoval");
    DeleteDevice();
    ::SetEvent(m_hDeviceShutdown);
    UpdateDiagnostics();
    ClearDeviceSelection();
    if (CWanUiInterfaceInternal* ui = UiInternal())
        ui->PendingDeviceRemove();
}

void CGprsFsmImplementation::acOut_PendingCardRemoval()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_PendingCardRemoval");
    ::ResetEvent(m_hDeviceShutdown);
}

// --- st_Detached: the card is in use by another program --------------------------------------------------

void CGprsFsmImplementation::acIn_Detached()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_Detached");
    m_dwRegStatus = 0;
    m_dwRoamingStatus = 0;
    StopSignalTimer();
    CancelTimer(ACTION_GET_REGISTER);
    CancelTimer(ACTION_CHECK_SMS);
    StopGpsPoll();
    if (m_pDevice)
    {
        const DEV_NET_INFO_STRUCT info = ReadNetworkInfo();
        if (info.dwRegStatus == REG_IOTA)
            m_bIotaMode = true;
        m_dwReportedServiceType = info.dwServiceType | kServiceNotValid;
        m_bServiceChanged = false;
    }
    if (CWanUiInterface* ui = Ui())
        ui->NoService();
    m_bDetachedArrival = m_bDetachedRemoval = m_bDetachedChange = false;
}

void CGprsFsmImplementation::DetachedDeviceArrival()
{
    CDiagnostic::Log(WAN_FSM_LOG, "Detached - arrival detected");
    m_bDetachedArrival = true;
}

void CGprsFsmImplementation::DetachedDeviceRemoval()
{
    CDiagnostic::Log(WAN_FSM_LOG, "Detached - removal detected");
    m_bDetachedRemoval = true;
}

void CGprsFsmImplementation::DetachedDeviceChange()
{
    CDiagnostic::Log(WAN_FSM_LOG, "Detached - change detected");
    m_bDetachedChange = true;
}

void CGprsFsmImplementation::acOut_Detached()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_Detached");
    if (m_pDevice && ReadNetworkInfo().dwRegStatus != REG_IOTA)
        m_bIotaMode = false;
    if (m_bDetachedArrival || m_bDetachedRemoval || m_bDetachedChange)
    {
        ::SetEvent(m_hFindDevices);
        if (m_bDetachedArrival)
            PostAction(ACTION_QUERY_DEVICE);
        else if (m_bDetachedRemoval)
            PostAction(ACTION_CARD_REMOVED);
        else
            PostAction(ACTION_CHECK_MODEM_REMOVED);
    }
    PostAction(ACTION_CHECK_DEVICE_READY);
}

// --- Card ------------------------------------------------------------------------------------------------

void CGprsFsmImplementation::acIn_Card()
{
    m_bCardActive = true;
    m_nSimCheckFailures = 0;
    m_dwLastPowerState = 0;
    m_dwPowerResult = kNoPowerResult;
    m_dwPowerOnLevel = m_dwPowerOffLevel = m_dwPowerDisabledLevel = 0;
    ResetPerCardState();
    m_CardPhonebook.Erase();
    // A new card gets its own tries: queries that failed on the last one are made again.
    m_nIccIdRetries = m_nPlmnLockRetries = m_nBatteryRetries = 0;
    ResetCardInfoCount();
    m_dwCircuitErrors = m_dwPacketErrors = 0;

    CDiagnostic::Log(WAN_FSM_LOG, "acIn_Card");

    DEV_ACCESS_INFO_STRUCT access;
    if (m_pDevice)
    {
        m_pDevice->QueryIMSI();
        m_pDevice->GetNetAccessInfo(&access);
    }
    const bool valid = m_pDevice && m_pDevice->IsDevInfoValid();
    if (!valid && access.strImsi.IsEmpty())
        UpdateDiagnostics();
    else
    {
        if (valid)
            m_bDevInfoReported = true;
        UpdateDiagnostics();
        if (CWanUiInterface* ui = Ui())
            ui->DeviceInfoReady(&m_DeviceData);
    }

    // The operator the caller chose last is selected again on the new card.
    m_PendingOperator.bPending = true;
    m_bSmsDeleteCheckPending = true;
}

void CGprsFsmImplementation::acOut_Card()
{
    m_nSimCheckFailures = 0;
    ResetPerCardState();
    // Empty, not merely zeroed: a zeroed record would count as a device in use that the next search
    // with a selection drops again.
    ClearCurDevInfo();
    m_bCardActive = false;
    ::SetEvent(m_hFindDevices);
    m_CardPhonebook.Erase();
    {
        CSingleLock lock(&m_csDeviceData, TRUE);
        m_DeviceData.SetValid(false);
    }
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_Card");
    if (m_bPollSignal)
        StopSignalTimer();
    StopGpsPoll();
}

// --- st_CheckSim, st_CardLocked, st_NoSim ---------------------------------------------------------------

void CGprsFsmImplementation::acIn_CheckSim()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_CheckSim");
    SetRoamingStatus();
    if (m_CurDevInfo.Features[WAN_DEV_FEAT_PIN_LOCK] == 0)
    {
        PostAction(ACTION_SIM_READY);
        return;
    }
    // A device that answers reports the SIM state itself (card locked, SIM ready or no SIM).
    if (m_pDevice && !m_pDevice->QuerySimPinInfo(true))
        SetTimer(ACTION_CHECK_SIM, kSimCheckMs);
}

void CGprsFsmImplementation::acOut_CheckSim()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_CheckSim");
    CancelTimer(ACTION_CHECK_SIM);
}

void CGprsFsmImplementation::acIn_CardLocked()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_CardLocked");
    m_bRetryPowerQuery = true;
    if (CWanUiInterface* ui = Ui())
        ui->CardLocked();
    SetCardStatus(CARD_STATUS_CARD_LOCKED);
}

void CGprsFsmImplementation::acOut_CardLocked()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_CardLocked");
    if (!m_pDevice)
        return;
    if (m_pDevice->IsDeviceReady() && !m_pDevice->StartNotification(true))
        CDiagnostic::Log(WAN_FSM_LOG, "acOut_CardLocked: Device StartNotification failed");
    if (m_pDevice->GetSimStatus() & (DEV_SIM_PIN_STATE_UNKNOWN | DEV_SIM_READY))
    {
        if (CWanUiInterface* ui = Ui())
            ui->CardUnlocked();
    }
}

void CGprsFsmImplementation::acIn_NoSim()
{
    StartSignalTimer();
    m_bRetryPowerQuery = true;
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_NoSim");
    if (CWanUiInterface* ui = Ui())
        ui->NoSimDetected();
    SetCardStatus(CARD_STATUS_NO_SIM);
}

// --- PowerOnAndCardUnlocked, CheckRegStatus --------------------------------------------------------------

void CGprsFsmImplementation::acIn_PowerOnAndCardUnlocked()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_PowerOnAndCardUnlocked");
    QueryPower();
    if (!m_pDevice)
        return;
    DEV_STATUS_STRUCT status{};
    m_pDevice->GetDevStatus(&status);
    if (status.dwPowerLevel != m_dwReportedPowerLevel)
    {
        m_dwReportedPowerLevel = status.dwPowerLevel;
        if (CWanUiInterfaceInternal* ui = UiInternal())
            ui->PowerStateChange(static_cast<CWanImpInternal::WAN_POWER_LEVEL>(status.dwPowerLevel));
    }
}

void CGprsFsmImplementation::acOut_PowerOnAndCardUnlocked()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_PowerOnAndCardUnlocked");
}

void CGprsFsmImplementation::acIn_CheckRegStatus()
{
    if (m_bPollRegistration)
        SetTimer(ACTION_GET_REGISTER, kRegistrationPollMs);
}

void CGprsFsmImplementation::acOut_CheckRegStatus()
{
    if (m_bPollRegistration)
        CancelTimer(ACTION_GET_REGISTER);
}

// --- st_SearchingForCarrier, st_AvailableNetwork ---------------------------------------------------------

void CGprsFsmImplementation::acIn_SearchingForCarrier()
{
    EmptyPppQueue();
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_SearchingForCarrier");
    if (m_pDevice)
    {
        const DEV_NET_INFO_STRUCT info = ReadNetworkInfo();
        DEV_STATUS_STRUCT status{};
        m_pDevice->GetDevStatus(&status);
        m_dwReportedServiceType = info.dwServiceType | kServiceNotValid;
        m_bServiceChanged = false;
        if (CWanUiInterface* ui = Ui())
            ui->SearchingForCarrier(status.bPinState != 0);
    }
    SetCardStatus(GetCarrierName().IsEmpty() ? CARD_STATUS_SEARCHING : CARD_STATUS_SEARCHING_NAMED);
    QueryRssi();
    StartSignalTimer();
    StartGpsPoll();
    ::UpdateWindow(m_hWnd);
    m_dwRegStatus = 0;
}

void CGprsFsmImplementation::acIn_AvailableNetwork()
{
    StartSignalTimer();
    EmptyPppQueue();
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_AvailableNetwork");
    SetCardStatus(CARD_STATUS_NETWORK_AVAILABLE);
    QueryRegistrationStatus();
    m_bServiceChanged = true;
    SetServiceIndication();
    if (m_bSmsReadAllPending)
    {
        EmptyDeletedSmsList();
        PostAction(ACTION_CHECK_SMS);
    }
    if ((m_bPollSms || (m_pDevice && m_bSmsSendReceivePending) || m_bSmsReadAllPending) &&
        m_dwSmsPollPeriod != 0)
        SetTimer(ACTION_CHECK_SMS, m_dwSmsPollPeriod);
    // One GPS query at once, whatever the poll period.
    PostAction(ACTION_QUERY_GPS_DATA);
    StartGpsPoll();
}

void CGprsFsmImplementation::acOut_AvailableNetwork()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_AvailableNetwork");
    CancelTimer(ACTION_CHECK_SMS);
}

// --- small actions ---------------------------------------------------------------------------------------

void CGprsFsmImplementation::DeviceResetDetected()
{
    CDiagnostic::Log(WAN_FSM_LOG, "Device reset detected");
    PostAction(ACTION_CHECK_MODEM_REMOVED);
}

LRESULT CGprsFsmImplementation::OnQueryGprsRegistrationStatus(WPARAM, LPARAM)
{
    QueryRegistrationStatus();
    return 0;
}

void CGprsFsmImplementation::CheckCallStatus() {}
void CGprsFsmImplementation::StartNotification() {}
void CGprsFsmImplementation::SetStartTime() {}

} // namespace VelnorFsmGprs
