// The event processor: the one thread on which actions run, one at a time, in queue order. Most
// actions deliver one state-machine event; the others are handled here directly.
#include "core/sync_request.h"

#include "support/pellum/wait_helper.h"

#include <iterator>

namespace VelnorFsmGprs
{

namespace
{
constexpr DWORD kAllInput = 0xFF;
constexpr int kSimCheckFailureLimit = 5;

using ACTION_HANDLER = void (CGprsFsmImplementation::*)(CGprsActionList&);

// An action either delivers its event or runs its handler.
struct ACTION_DISPATCH
{
    UINT nId;
    FSM_EVENT eEvent; // used when there is no handler
    ACTION_HANDLER pfnHandler;
};
} // namespace

// The dispatch of every action id. Ids that the table does not name (9, 26 and those outside 1-52)
// do nothing, but are released and re-arm their timer like any other.
struct CGprsFsmActionTable
{
    using C = CGprsFsmImplementation;
    static constexpr FSM_EVENT kNone = FSM_EVENT(0);
    static constexpr ACTION_DISPATCH kRows[] = {
        {ACTION_UPDATE_SIGNAL, kNone, &C::OnUpdateSignalAction},
        {ACTION_GET_REGISTER, tn_GetRegister, nullptr},
        {ACTION_CHECK_SMS, tn_CheckSms, nullptr},
        {ACTION_UPDATE_TIME, tn_UpdateTime, nullptr},
        {ACTION_UPDATE_DIAGNOSTICS, kNone, &C::OnUpdateDiagnosticsAction},
        {ACTION_CHECK_MODEM_INSERTED, tn_CheckModemInserted, nullptr},
        {ACTION_QUERY_POWER, tn_QueryPower, nullptr},
        {ACTION_CHECK_SIM, kNone, &C::OnCheckSimAction},
        {ACTION_CHECK_MODEM_REMOVED, tn_CheckModemRemoved, nullptr},
        {ACTION_CHECK_DEVICE_READY, kNone, &C::OnCheckDeviceReadyAction},
        {ACTION_CHECK_RAS_CONN, kNone, &C::OnCheckRasConnAction},
        {ACTION_ATTACH, tn_Attach, nullptr},
        {ACTION_CARD_LOCKED, tn_CardLocked, nullptr},
        {ACTION_DEVICE_RESET, tn_DeviceReset, nullptr},
        {ACTION_SIM_READY, kNone, &C::OnSimReadyAction},
        {ACTION_DETACH, tn_Detach, nullptr},
        {ACTION_QUERY_DEVICE, tn_QueryDevice, nullptr},
        {ACTION_DISABLE, tn_Disable, nullptr},
        {ACTION_ENABLE, tn_Enable, nullptr},
        {ACTION_REMOVAL_COMPLETE, tn_RemovalComplete, nullptr},
        {ACTION_GENERIC_REQUEST, kNone, &C::OnGenericRequestAction},
        {ACTION_CARD_REMOVED, tn_CardRemoved, nullptr},
        {ACTION_NO_SIM, tn_NoSim, nullptr},
        {ACTION_SEARCH_CARRIER, tn_SearchCarrier, nullptr},
        {ACTION_PENDING_CARD_REMOVAL, tn_PendingCardRemoval, nullptr},
        {ACTION_INTERNAL_CARD_TASK, kNone, &C::OnInternalCardTaskAction},
        {ACTION_PHONEBOOK_READY, kNone, &C::OnPhonebookReadyAction},
        {ACTION_POWER_DISABLED, tn_PowerDisabled, nullptr},
        {ACTION_POWER_OFF, tn_PowerOff, nullptr},
        {ACTION_CONNECTED, tn_Connected, nullptr},
        {ACTION_DISCONNECTED, tn_ConnectionStopped, nullptr},
        {ACTION_NETWORK_AVAILABLE, tn_NetworkAvailable, nullptr},
        {ACTION_ROAMING_CHANGED, tn_RoamingChanged, nullptr},
        {ACTION_CONNECT, kNone, &C::OnConnectAction},
        {ACTION_DISCONNECT, tn_StopConnection, nullptr},
        {ACTION_SHUTDOWN, kNone, &C::OnShutdownAction},
        {ACTION_SMS_READY, kNone, &C::OnSmsReadyAction},
        {ACTION_USSD_MESSAGE, kNone, &C::OnUssdMessageAction},
        {ACTION_UPDATE_CARD_INFO, tn_UpdateCardInfo, nullptr},
        {ACTION_CONNECTION_STOPPED, tn_ConnectionStopped, nullptr},
        {ACTION_PPP_MESSAGE, tn_PppMessage, nullptr},
        {ACTION_SMS_REQUEST, tn_SmsRequest, nullptr},
        {ACTION_QUERY_OPERATORS, kNone, &C::OnQueryOperatorsAction},
        {ACTION_POWER_ON, tn_PowerOn, nullptr},
        {ACTION_SET_POWER_ON, tn_SetPowerOn, nullptr},
        {ACTION_SET_POWER_OFF, tn_SetPowerOff, nullptr},
        {ACTION_SEND_RAW_DATA, kNone, &C::OnSendRawDataAction},
        {ACTION_CHANGE_DEVMON, kNone, &C::OnChangeDevMonitorAction},
        {ACTION_POWER_CHANGE, kNone, &C::OnPowerChangeAction},
        {ACTION_QUERY_GPS_DATA, kNone, &C::OnQueryGpsDataAction},
    };
};

UINT CGprsFsmImplementation::MainEventProcessor(void* object)
{
    static_cast<CGprsFsmImplementation*>(object)->RunEventProcessor();
    return 0;
}

void CGprsFsmImplementation::RunEventProcessor()
{
    m_dwProcessorThreadId = ::GetCurrentThreadId();
    while (!m_ExitProcessorThread)
    {
        ACTION_RECORD action;
        {
            CSingleLock lock(&m_QueueLock, TRUE);
            if (m_ActionQueue.empty())
            {
                ::ResetEvent(m_hActionEvent);
                lock.Unlock();
                HANDLE wake = m_hActionEvent;
                // Devices made here may own windows, so the thread keeps serving its messages.
                if (WaitMessageLoop(&wake, 1, INFINITE, kAllInput, PM_REMOVE | (kAllInput << 16)) ==
                    CWaitHelper::WAIT_QUIT_MESSAGE)
                    ::WaitForSingleObject(wake, INFINITE);
                continue;
            }
            action = std::move(m_ActionQueue.front());
            m_ActionQueue.pop_front();
            m_pCurrentAction = action.get();
        }

        Dispatch(*action);

        if (action->m_pCallback)
            action->m_pCallback->OnActionComplete();
        {
            CSingleLock lock(&m_QueueLock, TRUE);
            m_pCurrentAction = nullptr;
            CheckRestartTimer(action->m_nId);
        }
    }
    m_bProcessorEnded = true;
}

void CGprsFsmImplementation::Dispatch(CGprsActionList& action)
{
    for (const ACTION_DISPATCH& row : CGprsFsmActionTable::kRows)
    {
        if (row.nId != action.m_nId)
            continue;
        if (row.pfnHandler)
            (this->*row.pfnHandler)(action);
        else
            DeliverEvent(row.eEvent);
        return;
    }
}

void* CGprsFsmImplementation::TakeEventPayload(CGprsActionList& action)
{
    auto* record = static_cast<DEVICE_EVENT_RECORD*>(action.m_p1);
    if (!record)
        return nullptr;
    void* payload = record->pPayload;
    delete record;
    action.m_p1 = nullptr;
    return payload;
}

void CGprsFsmImplementation::OnUpdateSignalAction(CGprsActionList&)
{
    if (m_bDeviceOpen)
        DeliverEvent(tn_UpdateSignal);
}

void CGprsFsmImplementation::OnUpdateDiagnosticsAction(CGprsActionList&)
{
    if (m_bDeviceOpen && m_pDevice)
        m_pDevice->GetIpAddress();
    UpdateDiagnostics();
}

void CGprsFsmImplementation::OnCheckSimAction(CGprsActionList&)
{
    if (!m_pDevice)
        return;
    const bool ok = m_pDevice->QuerySimPinInfo(true);
    const DWORD status = m_pDevice->GetSimStatus();
    if (ok)
    {
        m_nSimCheckFailures = 0;
        if (status & DEV_SIM_MISSING)
            PostAction(ACTION_NO_SIM);
        else if (status & (DEV_SIM_PIN_STATE_UNKNOWN | DEV_SIM_READY))
            PostAction(ACTION_SIM_READY);
        return;
    }
    if (m_nSimCheckFailures >= kSimCheckFailureLimit)
        PostAction(ACTION_NO_SIM);
    else if ((status & DEV_SIM_MISSING) || status == 0)
        ++m_nSimCheckFailures;
}

void CGprsFsmImplementation::OnCheckDeviceReadyAction(CGprsActionList&)
{
    if (m_pDevice)
        DeliverEvent(m_pDevice->IsDeviceReady() ? tn_DeviceReady : tn_DeviceNotReady);
}

void CGprsFsmImplementation::OnCheckRasConnAction(CGprsActionList&)
{
    CancelTimer(ACTION_CHECK_RAS_CONN);
    RuleStopConnection();
    ::OutputDebugStringA("Ras is NOT connected, call RuleStopConnection()");
}

void CGprsFsmImplementation::OnSimReadyAction(CGprsActionList&)
{
    DeliverEvent(tn_SimReady);
    QueryRegistrationStatus();
}

void CGprsFsmImplementation::OnGenericRequestAction(CGprsActionList& action)
{
    auto* state = static_cast<CRequestState*>(action.m_p1);
    m_eGenericRequest = static_cast<E_GENERIC_ACTIONS>(action.m_p2);
    m_pGenericParam = state ? state->m_pParam : nullptr;
    m_bGenericResult = false;
    DeliverEvent(tn_GenericRequest);
    if (!state)
        return;
    state->m_bResult = m_bGenericResult;
    if (state->m_hDone.IsValid() && !::SetEvent(state->m_hDone))
        CDiagnostic::Log(WAN_FSM_LOG, "GprsFsmImplementation: SetEvent failed!!!");
    action.m_p1 = nullptr;
}

void CGprsFsmImplementation::OnInternalCardTaskAction(CGprsActionList&)
{
    CDiagnostic::Log(WAN_FSM_LOG, "gprs->tn_InternalCardTask()");
    DeliverEvent(tn_InternalCardTask);
}

void CGprsFsmImplementation::OnPhonebookReadyAction(CGprsActionList&)
{
    if (CWanUiInterface* ui = Ui())
        ui->PhonebookEvent(CWanUiInterface::PHONEBOOK_EVENT_READY, nullptr);
}

void CGprsFsmImplementation::OnConnectAction(CGprsActionList&)
{
    RulesConnect();
}

void CGprsFsmImplementation::OnShutdownAction(CGprsActionList&)
{
    DeliverEvent(tn_Attach);
    DeliverEvent(tn_Disable);
    ::SetEvent(m_hDeviceShutdown);
    m_ExitProcessorThread = true;
}

void CGprsFsmImplementation::OnSmsReadyAction(CGprsActionList&)
{
    if (CWanUiInterface* ui = Ui())
        ui->SmsEvent(CWanUiInterface::SMS_EVENT_STORAGE_READY, nullptr);
}

void CGprsFsmImplementation::OnUssdMessageAction(CGprsActionList& action)
{
    CDiagnostic::Log(WAN_FSM_LOG, "ACTION_USSD_MESSAGE");
    OnUssdMessage(static_cast<USSD_MESG_STRUCT*>(TakeEventPayload(action)));
}

void CGprsFsmImplementation::OnQueryOperatorsAction(CGprsActionList&)
{
    bool ok = false;
    if (m_pDevice)
    {
        ok = m_pDevice->QueryAvailableOperators(m_Operators);
        CDiagnostic::Log(WAN_FSM_LOG, "OperatorInfoReady");
    }
    if (CWanUiInterface* ui = Ui())
        ui->OperatorInfoReady(ok ? &m_Operators : nullptr);
}

void CGprsFsmImplementation::OnSendRawDataAction(CGprsActionList& action)
{
    const auto* raw = dynamic_cast<const CRawDataParams*>(action.m_pParams.get());
    if (m_pDevice && m_pDevice->IsDeviceReady() && m_bCardActive && raw && raw->GetLength())
        m_pDevice->SendRawData(raw->GetData(), raw->GetLength());
}

void CGprsFsmImplementation::OnChangeDevMonitorAction(CGprsActionList&)
{
    CDiagnostic::Logf(WAN_FSM_LOG, "ACTION_CHANGE_DEVMON %d", m_bMonitorOn ? 1 : 0);
    ChangeDevMonitor();
}

void CGprsFsmImplementation::OnPowerChangeAction(CGprsActionList& action)
{
    CDiagnostic::Log(WAN_FSM_LOG, "ACTION_POWER_CHANGE");
    OnPowerChange(static_cast<POWER_CHANGE_STRUCT*>(TakeEventPayload(action)));
}

void CGprsFsmImplementation::OnQueryGpsDataAction(CGprsActionList&)
{
    QueryGpsData();
}

} // namespace VelnorFsmGprs
