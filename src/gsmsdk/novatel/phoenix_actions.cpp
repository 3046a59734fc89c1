// GprsModemNwtPhoenix: the action table, posting an action and waiting for it, the action thread and
// the dispatch of one action.
#include "gsmsdk/novatel/phoenix_internal.h"

#include "support/pellum/os_version.h"
#include "support/pellum/wait_helper.h"

using namespace phoenix;

namespace
{

constexpr DWORD kDefaultTimeoutMs = 10000;
// The action thread wakes for every message kind and takes them all, so that the apartment's objects
// are served while it waits for work.
constexpr DWORD kActionWakeMask = 0xFF;
constexpr UINT kActionRemoveFlags = 0xFF0001;

using RUN_FN = bool (GprsModemNwtPhoenix::*)(PHOENIX_ACTION_PARAM*);

// One row of the action table: what a poster waits and which operation the action thread runs.
struct ACTION_ROW
{
    DWORD dwActionId;
    DWORD dwTimeoutMs;
    bool bCancellable;
    bool bNoLateWait;
};

constexpr ACTION_ROW kActionTable[] = {
    {GprsModemNwtPhoenix::PHX_OPEN, 60000, true, true},
    {GprsModemNwtPhoenix::PHX_CONNECT, 30000, true, false},
    {GprsModemNwtPhoenix::PHX_DISCONNECT, 10000, true, true},
    {GprsModemNwtPhoenix::PHX_REG_STATUS, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_GPRS_REG_STATUS, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_RSSI, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_SIM_PIN_INFO, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_START_NOTIFICATION, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_CLOSE, 15000, false, true},
    {GprsModemNwtPhoenix::PHX_SIM_SECURITY, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_CHANGE_PIN, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_CARD_INFO, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_POWER_LEVEL, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_NETWORK_INFO, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_SMS_MEM_STATUS, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_PLMN_LOCK, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_SMS_CENTER, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_CONNECTION_STATUS, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_OPERATORS, 130000, true, true},
    {GprsModemNwtPhoenix::PHX_SEND_SMS, kDefaultTimeoutMs, true, false},
    {GprsModemNwtPhoenix::PHX_READ_SMS, kDefaultTimeoutMs, true, false},
    {GprsModemNwtPhoenix::PHX_DELETE_SMS, kDefaultTimeoutMs, true, false},
    {GprsModemNwtPhoenix::PHX_SET_PIN, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_PHONEBOOK_INFO, kDefaultTimeoutMs, true, false},
    {GprsModemNwtPhoenix::PHX_PHONEBOOK_ENTRIES, kDefaultTimeoutMs, true, false},
    {GprsModemNwtPhoenix::PHX_WRITE_PHONEBOOK, kDefaultTimeoutMs, true, false},
    {GprsModemNwtPhoenix::PHX_SET_POWER, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_SELECT_OPERATOR, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_SHUTDOWN, 4000, false, true},
    {GprsModemNwtPhoenix::PHX_IMSI, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_GSM_BAND, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_MANUFACTURER, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_MODEL, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_REVISION, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_IMEI, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_SUB_NUMBER, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_OPERATOR_ID, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_IOTA, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_SET_PROFILE, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_PIN_ENABLED, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_CARRIER, kDefaultTimeoutMs, true, true},
    {GprsModemNwtPhoenix::PHX_SET_BAND, kDefaultTimeoutMs, true, true},
};

const ACTION_ROW* FindRow(DWORD actionId)
{
    for (const ACTION_ROW& row : kActionTable)
    {
        if (row.dwActionId == actionId)
            return &row;
    }
    return nullptr;
}

// The operations that the action thread runs, by id. Ids without a row here are answered as invalid.
struct RUN_ROW
{
    DWORD dwActionId;
    RUN_FN pfnRun;
};

} // namespace

// The operations are members, so their table lives in a member function's reach.
bool GprsModemNwtPhoenix::RunAction(PHOENIX_ACTION_STRUCT* action)
{
    static const RUN_ROW kRunTable[] = {
        {PHX_OPEN, &GprsModemNwtPhoenix::DoOpen},
        {PHX_CLOSE, &GprsModemNwtPhoenix::DoClose},
        {PHX_START_NOTIFICATION, &GprsModemNwtPhoenix::DoStartNotification},
        {PHX_REVISION, &GprsModemNwtPhoenix::DoQueryRevisionNumber},
        {PHX_CARD_INFO, &GprsModemNwtPhoenix::DoQueryCardInfo},
        {PHX_MANUFACTURER, &GprsModemNwtPhoenix::DoQueryManufacturersIdentity},
        {PHX_MODEL, &GprsModemNwtPhoenix::DoQueryModemIdentity},
        {PHX_IMEI, &GprsModemNwtPhoenix::DoQueryImei},
        {PHX_SUB_NUMBER, &GprsModemNwtPhoenix::DoQuerySubNumber},
        {PHX_IMSI, &GprsModemNwtPhoenix::DoQueryIMSI},
        {PHX_RSSI, &GprsModemNwtPhoenix::DoQueryRssi},
        {PHX_REG_STATUS, &GprsModemNwtPhoenix::DoQueryRegStatus},
        {PHX_GPRS_REG_STATUS, &GprsModemNwtPhoenix::DoQueryGprsRegStatus},
        {PHX_NETWORK_INFO, &GprsModemNwtPhoenix::DoQueryNetworkInfo},
        {PHX_OPERATOR_ID, &GprsModemNwtPhoenix::DoQueryNwkOprId},
        {PHX_CARRIER, &GprsModemNwtPhoenix::DoQueryCarrier},
        {PHX_OPERATORS, &GprsModemNwtPhoenix::DoQueryAvailableOperators},
        {PHX_SELECT_OPERATOR, &GprsModemNwtPhoenix::DoSelectOperator},
        {PHX_GSM_BAND, &GprsModemNwtPhoenix::DoQueryGsmBand},
        {PHX_SET_BAND, &GprsModemNwtPhoenix::DoSetGsmBand},
        {PHX_PLMN_LOCK, &GprsModemNwtPhoenix::DoQueryPlmnLock},
        {PHX_SIM_PIN_INFO, &GprsModemNwtPhoenix::DoQuerySimPinInfo},
        {PHX_PIN_ENABLED, &GprsModemNwtPhoenix::DoQueryPinEnabled},
        {PHX_SET_PIN, &GprsModemNwtPhoenix::DoSetPin},
        {PHX_SIM_SECURITY, &GprsModemNwtPhoenix::DoSetSimSecurity},
        {PHX_CHANGE_PIN, &GprsModemNwtPhoenix::DoChgPin},
        {PHX_POWER_LEVEL, &GprsModemNwtPhoenix::DoQueryPowerLevel},
        {PHX_SET_POWER, &GprsModemNwtPhoenix::DoSetPowerLevel},
        {PHX_IOTA, &GprsModemNwtPhoenix::DoInitiateIOTA},
        {PHX_DISCONNECT, &GprsModemNwtPhoenix::DoDisconnect},
        {PHX_CONNECTION_STATUS, &GprsModemNwtPhoenix::DoQueryConnectionStatus},
        {PHX_SET_PROFILE, &GprsModemNwtPhoenix::DoSetUsrConnProfile},
        {PHX_DELETE_SMS, &GprsModemNwtPhoenix::DoSmsDeleteAction},
        {PHX_SMS_MEM_STATUS, &GprsModemNwtPhoenix::DoQuerySmsMemStatus},
        {PHX_SMS_CENTER, &GprsModemNwtPhoenix::DoQuerySmsCenterAddr},
        {PHX_PHONEBOOK_INFO, &GprsModemNwtPhoenix::DoGetPhonebookInfo},
        {PHX_PHONEBOOK_ENTRIES, &GprsModemNwtPhoenix::DoGetPhonebookEntries},
        {PHX_WRITE_PHONEBOOK, &GprsModemNwtPhoenix::DoWritePhonebookEntry},
    };
    for (const RUN_ROW& row : kRunTable)
    {
        if (row.dwActionId == action->dwActionId)
        {
            action->dwResult = (this->*row.pfnRun)(action->pParam) ? ACTION_RESULT_OK : ACTION_RESULT_FAILED;
            return true;
        }
    }
    return false;
}

void GprsModemNwtPhoenix::ReleaseAction(PHOENIX_ACTION_STRUCT* action)
{
    if (InterlockedDecrement(&action->nRefs) != 0)
        return;
    if (action->pParam)
        action->pParam->Release();
    if (action->hDoneEvent)
        ::CloseHandle(action->hDoneEvent);
    delete action;
}

bool GprsModemNwtPhoenix::PostAction(DWORD actionId, PHOENIX_ACTION_PARAM* param, DWORD* pResult,
                                     DWORD timeoutMs)
{
    const ACTION_ROW* row = FindRow(actionId);
    auto* action = new (std::nothrow) PHOENIX_ACTION_STRUCT{};
    if (!action)
        return false;
    action->nRefs = 1;
    action->dwActionId = actionId;
    action->pParam = param;
    if (param)
        param->AddRef();
    action->dwTimeoutMs = timeoutMs ? timeoutMs : (row ? row->dwTimeoutMs : kDefaultTimeoutMs);
    action->bCancellable = row ? row->bCancellable : TRUE;
    action->bNoLateWait = row ? row->bNoLateWait : TRUE;
    action->dwResult = ACTION_RESULT_FAILED;
    action->hDoneEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);

    if (m_pActionThread && ::GetCurrentThreadId() == m_pActionThread->m_nThreadID)
    {
        // A poster inside another action runs at once: the thread cannot wait on itself.
        InterlockedIncrement(&action->nRefs);
        HandlePhoenixAction(action, 0);
    }
    else if (m_hActionQueueMutex.Lock())
    {
        InterlockedIncrement(&action->nRefs);
        m_ActionQueue.push_back(action);
        m_hActionQueueEvent.SetEvent();
        m_hActionQueueMutex.Unlock();
    }

    HANDLE handles[3] = {action->hDoneEvent, nullptr, nullptr};
    DWORD count = 1;
    if (action->bCancellable)
    {
        handles[count++] = m_hStopEvent;
        if (m_hAbortEvent)
            handles[count++] = m_hAbortEvent;
    }
    bool finished = false;
    if (::WaitForMultipleObjects(count, handles, FALSE, action->dwTimeoutMs) == WAIT_OBJECT_0)
        finished = true;
    else if (!action->bNoLateWait && m_hActionQueueMutex.Lock())
    {
        if (action->bStarted)
        {
            // The action runs: it is given its time-out once more, but a server that never answers must
            // not hold the caller for good. An action left running keeps to its own record.
            m_hActionQueueMutex.Unlock();
            finished = ::WaitForSingleObject(action->hDoneEvent, action->dwTimeoutMs) == WAIT_OBJECT_0;
        }
        else
        {
            action->bAbandoned = TRUE;
            m_hActionQueueMutex.Unlock();
        }
    }

    // Until its done event is set, the result and the record belong to the action thread.
    const DWORD result = finished ? action->dwResult : ACTION_RESULT_FAILED;
    if (finished && result != ACTION_RESULT_SKIPPED && action->pParam)
        action->pParam->HandBack();
    if (pResult)
        *pResult = result;
    ReleaseAction(action);
    return result == ACTION_RESULT_OK;
}

bool GprsModemNwtPhoenix::PostWith(DWORD actionId, PHOENIX_ACTION_PARAM* param, DWORD* pResult)
{
    if (!param)
        return false;
    const bool ok = PostAction(actionId, param, pResult);
    param->Release();
    return ok;
}

UINT __cdecl GprsModemNwtPhoenix::LaunchActionThread(void* pThis)
{
    SetDbgThreadName("LaunchActionThread");
    return static_cast<GprsModemNwtPhoenix*>(pThis)->ProcessPhoenixActionQueue();
}

unsigned GprsModemNwtPhoenix::ProcessPhoenixActionQueue()
{
    for (;;)
    {
        HANDLE queued = m_hActionQueueEvent;
        CWaitHelper::WaitMessageLoopEx(&queued, 1, INFINITE, kActionWakeMask, kActionRemoveFlags);
        if (!m_hActionQueueMutex.Lock())
            continue;
        if (m_ActionQueue.empty())
        {
            m_hActionQueueEvent.ResetEvent();
            m_hActionQueueMutex.Unlock();
            continue;
        }
        PHOENIX_ACTION_STRUCT* action = m_ActionQueue.front();
        m_ActionQueue.pop_front();
        if (m_ActionQueue.empty())
            m_hActionQueueEvent.ResetEvent();
        action->bStarted = TRUE;
        m_hActionQueueMutex.Unlock();

        const DWORD actionId = action->dwActionId;
        HandlePhoenixAction(action, 0);
        if (actionId == PHX_SHUTDOWN)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: ProcessPhoenixActionQueue,  EXITING THREAD");
            return 0;
        }
    }
}

long GprsModemNwtPhoenix::HandlePhoenixAction(PHOENIX_ACTION_STRUCT* action, DWORD)
{
    if (!action)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: HandlePhoenixAction no data");
        return 0;
    }

    const DWORD actionId = action->dwActionId;
    bool signalled = false;
    if (actionId != PHX_SHUTDOWN && action->bCancellable && (IsAborted() || action->bAbandoned))
        action->dwResult = ACTION_RESULT_SKIPPED;
    else if (actionId == PHX_SEND_SMS)
    {
        const auto* sms = static_cast<const PHOENIX_SEND_PARAM*>(action->pParam);
        action->dwResult = DoSendSms(sms ? sms->Header() : nullptr);
    }
    else if (actionId == PHX_READ_SMS)
    {
        if (auto* read = static_cast<PHOENIX_MESSAGES_PARAM*>(action->pParam))
            read->status = DoSmsReadMessages(read->messages);
        action->dwResult = ACTION_RESULT_OK;
    }
    else if (actionId == PHX_CONNECT)
    {
        DoConnect(action); // signals its poster itself, once the server has taken the dial
        signalled = true;
    }
    else if (actionId == PHX_SHUTDOWN)
        ; // ends the thread; the result stays at failure
    else if (actionId == PHX_CLOSE)
        DoClose(action->pParam); // a close reports no outcome
    else if (!RunAction(action))
        CDiagnostic::Logf(LOG_CATEGORY,
                          "GprsModemNwtPhoenix::HandlePhoenixAction called with invalid Action id %d",
                          static_cast<int>(actionId));

    if (actionId == PHX_OPEN && !s_bBlazeModulePinned && ::GetModuleHandleA(kBlazeModule))
    {
        // The control's module must outlive every object of it that COM may still release late.
        ::LoadLibraryA(kBlazeModule);
        s_bBlazeModulePinned = true;
    }

    if (action->hDoneEvent && !signalled)
        ::SetEvent(action->hDoneEvent);
    ReleaseAction(action);
    return 0;
}
