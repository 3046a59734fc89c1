// Power: the card's power states (on, off, disabled) with their poll, the radio switch, the caller's
// power operations, the system's suspend and resume broadcasts, and the vendor power API that
// switches an embedded module at Open and Close.
//
// The poll, the switch, OnPowerChange and the state actions run on the event processor; the caller's
// operations and the broadcasts run on the caller's thread, which reads m_dwPowerFlags under
// m_PowerLock and the driver only under m_DeviceLock.
#include "core/fsm_implementation.h"

#include "core/power_api.h"
#include "core/sync_request.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/diagnostic.h"

#include <atomic>

namespace VelnorFsmGprs
{

namespace
{

// The power levels as m_dwPowerFlags and the drivers report them.
constexpr DWORD kPowerOn = WAN_DEV_POWER_ON;
constexpr DWORD kPowerOff = WAN_DEV_POWER_OFF;
constexpr DWORD kPowerDisabled = WAN_DEV_POWER_DISABLED;
constexpr DWORD kOnOrOffLevels = kPowerOn | kPowerOff;

constexpr int kPowerQueryRepeats = 2;
constexpr DWORD kPowerQueryRetryMs = 500;
constexpr DWORD kPowerLevelRecheckMs = 750;
constexpr DWORD kPowerSetSettleMs = 1000;

constexpr UINT kCheckPowerPollMs = 1000;
constexpr UINT kPowerOnPollMs = 5000;
constexpr UINT kLowPowerPollMs = 10000; // off or disabled: the poll and the card-information update

std::atomic<POWER_API_FACTORY> g_PowerApiFactory{nullptr};

const char* PowerStateName(int state)
{
    static constexpr const char* kNames[] = {
        "SWIHW_TYPE_PowerUnknown",  "SWIHW_TYPE_PowerOn",    "SWIHW_TYPE_PowerOff",
        "SWIHW_TYPE_PowerDisabled", "SWIHW_TYPE_NotPresent",
    };
    return state >= 0 && state < static_cast<int>(std::size(kNames)) ? kNames[state] : "!Unknown Enum Value!";
}

// The texts of the broadcasts that only log.
struct BROADCAST_LOG_ROW
{
    WPARAM nEvent;
    const char* pszText;
};
constexpr BROADCAST_LOG_ROW kSuspendBroadcasts[] = {
    {PBT_APMQUERYSUSPEND, "Received PBT_APMQUERYSUSPEND message."},
    {PBT_APMQUERYSTANDBY, "Received PBT_APMQUERYSTANDBY message."},
    {PBT_APMSUSPEND, "Received PBT_APMSUSPEND message."},
    {PBT_APMSTANDBY, "Received PBT_APMSTANDBY message."},
};
constexpr BROADCAST_LOG_ROW kResumeBroadcasts[] = {
    {PBT_APMRESUMESUSPEND, "Received PBT_APMRESUMESUSPEND."},
    {PBT_APMRESUMESTANDBY, "Received PBT_APMRESUMESTANDBY."},
    {PBT_APMRESUMEAUTOMATIC, "Received PBT_APMRESUMEAUTOMATIC message."},
};
constexpr BROADCAST_LOG_ROW kInformationBroadcasts[] = {
    {PBT_APMQUERYSUSPENDFAILED, "Received a PBT_APMQUERYSUSPENDFAILED message."},
    {PBT_APMQUERYSTANDBYFAILED, "Received a PBT_APMQUERYSTANDBYFAILED message."},
    {PBT_APMRESUMECRITICAL, "Received a PBT_APMRESUMECRITICAL message."},
    {PBT_APMBATTERYLOW, "Received PBT_APMBATTERYLOW."},
    {PBT_APMPOWERSTATUSCHANGE, "Received a PBT_APMPOWERSTATUSCHANGE message."},
    {PBT_APMOEMEVENT, "Received PBT_APMOEMEVENT message."},
};

template <size_t N> const char* FindBroadcast(const BROADCAST_LOG_ROW (&rows)[N], WPARAM event)
{
    for (const BROADCAST_LOG_ROW& row : rows)
    {
        if (row.nEvent == event)
            return row.pszText;
    }
    return nullptr;
}

} // namespace

POWER_API_FACTORY SetPowerApiFactory(POWER_API_FACTORY factory)
{
    return g_PowerApiFactory.exchange(factory);
}

// --- shared steps -------------------------------------------------------------------------------------

void CGprsFsmImplementation::AbortableWait(DWORD ms)
{
    if (m_hAbortEvent.IsValid())
        ::WaitForSingleObject(m_hAbortEvent, ms);
    else
        ::Sleep(ms);
}

void CGprsFsmImplementation::PostPowerAction(UINT id)
{
    CSingleLock lock(&m_QueueLock, TRUE);
    if (PostAction(id))
        MoveActionToEndOfQueue(ACTION_GET_REGISTER);
}

void CGprsFsmImplementation::SelfDisable()
{
    if (m_bUserDisabled)
        return;
    CDiagnostic::Log(WAN_FSM_LOG, "Self-Disable");
    Disable();
    m_bUserDisabled = false;
}

void CGprsFsmImplementation::SelfEnable()
{
    if (m_bUserDisabled)
        return;
    CDiagnostic::Log(WAN_FSM_LOG, "Self-Enable");
    Enable();
}

// --- the card's power level (event processor) -----------------------------------------------------------

void CGprsFsmImplementation::QueryPower()
{
    if (!m_pDevice)
        return;
    bool supportedKnown = m_pDevice->QuerySupportedPowerLevel();
    bool levelKnown = m_pDevice->QueryPowerLevel();
    for (int repeat = 0; m_bRetryPowerQuery && repeat < kPowerQueryRepeats && !(supportedKnown && levelKnown);
         ++repeat)
    {
        AbortableWait(kPowerQueryRetryMs);
        if (!supportedKnown)
            supportedKnown = m_pDevice->QuerySupportedPowerLevel();
        if (!levelKnown)
            levelKnown = m_pDevice->QueryPowerLevel();
    }
    m_bRetryPowerQuery = false;
    DEV_STATUS_STRUCT status{};
    m_pDevice->GetDevStatus(&status);

    // A card that cannot tell, or that knows neither level, is taken to be on.
    if (!supportedKnown || !(status.dwSupportedPowerLevel & kOnOrOffLevels) ||
        status.dwPowerLevel == kPowerOn)
    {
        PostAction(ACTION_POWER_ON);
        return;
    }
    switch (status.dwPowerLevel)
    {
    case kPowerOff:
        PostAction(ACTION_POWER_OFF);
        break;
    case kPowerDisabled:
        PostAction(ACTION_POWER_DISABLED);
        break;
    case WAN_DEV_POWER_NONE: // no level yet: the poll asks again
        break;
    default:
        PostAction(ACTION_POWER_ON);
        break;
    }
}

bool CGprsFsmImplementation::ExecuteSetPower(bool on, bool notify)
{
    if (!m_pDevice)
        return false;
    const auto target = on ? WAN_DEV_POWER_ON : WAN_DEV_POWER_OFF;
    DEV_STATUS_STRUCT status{};
    m_pDevice->GetDevStatus(&status);
    CDiagnostic::Logf(WAN_FSM_LOG, "Setting Radio!, nOn = %01d", on ? 1 : 0);

    const auto readLevel = [&]
    {
        const bool answered = m_pDevice->QueryPowerLevel();
        m_pDevice->GetDevStatus(&status);
        return answered;
    };

    bool ok = m_pDevice->SetPowerLevel(target) == WAN_RESULT_OK;
    if (ok)
    {
        readLevel();
        for (int repeat = 0; status.dwPowerLevel != target && repeat < kPowerQueryRepeats; ++repeat)
        {
            AbortableWait(kPowerLevelRecheckMs);
            readLevel();
        }
        // Some cards take the first switch only half-way; the second one settles them.
        AbortableWait(kPowerSetSettleMs);
        ok = m_pDevice->SetPowerLevel(target) == WAN_RESULT_OK;
        AbortableWait(kPowerSetSettleMs);
    }
    bool answered = readLevel();
    for (int repeat = 0; status.dwPowerLevel != target && repeat < kPowerQueryRepeats; ++repeat)
    {
        ::Sleep(kPowerLevelRecheckMs);
        answered = readLevel();
    }
    if (ok && status.dwPowerLevel != target)
    {
        ok = false;
        CDiagnostic::Log(WAN_FSM_LOG, "Warning, mismatched power levels after set execute power");
    }
    else if (!ok && status.dwPowerLevel == target)
    {
        ok = true;
        CDiagnostic::Log(WAN_FSM_LOG, "Warning, set power failed but query says we actually did set them");
    }

    {
        CSingleLock lock(&m_QueueLock, TRUE);
        UINT next = ACTION_QUERY_POWER;
        if (answered && status.dwPowerLevel == kPowerOn)
            next = ACTION_POWER_ON;
        else if (answered && status.dwPowerLevel == kPowerOff)
            next = ACTION_POWER_OFF;
        else
            m_bRetryPowerQuery = true;
        PostPowerAction(next);
    }

    CDiagnostic::Logf(WAN_FSM_LOG, "SetPowerComplete, called w/ bSuccess=%d, Pwr=0x%0.8x", ok ? 1 : 0,
                      static_cast<unsigned>(status.dwPowerLevel));
    if (notify)
    {
        if (CWanUiInterfaceInternal* internal = UiInternal())
            internal->SetPowerComplete(ok, static_cast<WAN_POWER_LEVEL>(status.dwPowerLevel),
                                       static_cast<WAN_POWER_LEVEL>(target));
    }
    return ok;
}

void CGprsFsmImplementation::SetPowerOn()
{
    ExecuteSetPower(true, true);
}

void CGprsFsmImplementation::SetPowerOff()
{
    ExecuteSetPower(false, true);
}

void CGprsFsmImplementation::OnPowerChange(POWER_CHANGE_STRUCT* change)
{
    if (!change)
    {
        m_dwPowerResult = WAN_RESULT_FAILED;
        CDiagnostic::Log(WAN_FSM_LOG, "OnPowerChange: Null pointer!");
        return;
    }
    std::unique_ptr<POWER_CHANGE_STRUCT> owned(change);
    if (m_dwPowerResult == kNoPowerResult)
        m_dwPowerResult = change->dwResult;
    if (change->dwPowerState == m_dwLastPowerState)
        return;
    m_dwLastPowerState = change->dwPowerState;
    switch (change->dwPowerState)
    {
    case kPowerOn:
        m_dwPowerOnLevel = kPowerOn;
        PostAction(ACTION_POWER_ON);
        break;
    case kPowerOff:
        m_dwPowerOffLevel = kPowerOff;
        PostAction(ACTION_POWER_OFF);
        break;
    case kPowerDisabled:
        m_dwPowerDisabledLevel = kPowerDisabled;
        PostAction(ACTION_POWER_DISABLED);
        break;
    default:
        if (CWanUiInterface* ui = Ui())
            ui->PowerChange(static_cast<WAN_RESULT_ENUM>(change->dwResult),
                            static_cast<WAN_DEV_POWER_LEVEL_ENUM>(change->dwPowerState));
        m_dwPowerResult = kNoPowerResult;
        CDiagnostic::Logf(WAN_FSM_LOG, "OnPowerChange: Unsupported power state %d",
                          static_cast<int>(change->dwPowerState));
        break;
    }
}

// --- entry and exit actions of the power states -----------------------------------------------------------

void CGprsFsmImplementation::acIn_CheckPower()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_CheckPower");
    m_bRetryPowerQuery = true;
    QueryPower();
    SetTimer(ACTION_QUERY_POWER, kCheckPowerPollMs);
}

void CGprsFsmImplementation::acOut_CheckPower()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_CheckPower");
    KillTimer(ACTION_QUERY_POWER);
}

void CGprsFsmImplementation::ReportPowerState(DWORD level, DWORD reportedLevel)
{
    if (CWanUiInterfaceInternal* internal = UiInternal())
        internal->PowerStateChange(static_cast<WAN_POWER_LEVEL>(level));
    if (CWanUiInterface* ui = Ui())
        ui->PowerChange(static_cast<WAN_RESULT_ENUM>(m_dwPowerResult),
                        static_cast<WAN_DEV_POWER_LEVEL_ENUM>(reportedLevel));
    m_dwPowerResult = kNoPowerResult;
}

void CGprsFsmImplementation::EnterLowPower(DWORD level, DWORD reportedLevel)
{
    ResetCardInfoCount();
    ReportPowerState(level, reportedLevel);
    m_bRetryPowerQuery = true;
    QueryPower();
    SetTimer(ACTION_QUERY_POWER, kLowPowerPollMs);
    SetTimer(ACTION_UPDATE_CARD_INFO, kLowPowerPollMs);
}

void CGprsFsmImplementation::LeaveLowPower()
{
    KillTimer(ACTION_QUERY_POWER);
    KillTimer(ACTION_UPDATE_CARD_INFO);
}

void CGprsFsmImplementation::acIn_PowerOff()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_PowerOff");
    {
        CSingleLock lock(&m_PowerLock, TRUE);
        m_dwPowerFlags |= kPowerOn; // the card is off: switching it on is what the caller may ask
    }
    EnterLowPower(kPowerOff, m_dwPowerOffLevel);
}

void CGprsFsmImplementation::acOut_PowerOff()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_PowerOff");
    LeaveLowPower();
    CSingleLock lock(&m_PowerLock, TRUE);
    m_dwPowerFlags &= ~kPowerOn;
}

void CGprsFsmImplementation::acIn_PowerOn()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_PowerOn");
    {
        CSingleLock lock(&m_PowerLock, TRUE);
        m_dwPowerFlags |= kPowerOff; // the card is on: switching it off is what the caller may ask
    }
    DWORD level = WAN_DEV_POWER_NONE;
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        DEV_STATUS_STRUCT status{};
        if (m_pDevice && m_pDevice->GetDevStatus(&status))
            level = status.dwPowerLevel;
    }
    m_dwReportedPowerLevel = level;
    ReportPowerState(level, m_dwPowerOnLevel);
    SetTimer(ACTION_QUERY_POWER, kPowerOnPollMs);
}

void CGprsFsmImplementation::acOut_PowerOn()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_PowerOn");
    KillTimer(ACTION_QUERY_POWER);
    CSingleLock lock(&m_PowerLock, TRUE);
    m_dwPowerFlags &= ~kPowerOff;
}

void CGprsFsmImplementation::acIn_PowerDisabled()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_PowerDisabled");
    {
        CSingleLock lock(&m_PowerLock, TRUE);
        m_dwPowerFlags = 0;
    }
    EnterLowPower(kPowerDisabled, m_dwPowerDisabledLevel);
}

void CGprsFsmImplementation::acOut_PowerDisabled()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_PowerDisabled");
    LeaveLowPower();
}

// --- the caller's power operations ---------------------------------------------------------------------

WAN_DEV_POWER_LEVEL_ENUM CGprsFsmImplementation::GetPowerLevel(DWORD* supported)
{
    if (supported)
        *supported = 0;
    CSingleLock lock(&m_DeviceLock, TRUE);
    DEV_STATUS_STRUCT status{};
    if (!m_pDevice || !m_pDevice->GetDevStatus(&status))
        return WAN_DEV_POWER_NONE;
    if (supported)
        *supported = status.dwSupportedPowerLevel;
    return static_cast<WAN_DEV_POWER_LEVEL_ENUM>(status.dwPowerLevel);
}

WAN_RESULT_ENUM CGprsFsmImplementation::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level)
{
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (!m_pDevice)
            return WAN_RESULT_NO_DEVICE;
        if (level == WAN_DEV_POWER_NONE)
            return WAN_RESULT_INVALID_VALUE;
        if (m_pDevice->IsInRasConnect())
            return WAN_RESULT_CONNECTION_ACTIVE;
    }
    m_dwPowerResult = kNoPowerResult;
    GENERIC_POWER_LEVEL_REQUEST block{level, WAN_RESULT_FAILED};
    SendTypedRequest(GENERIC_SET_POWER_LEVEL, block, REQUEST_WITH_ANSWER);
    return block.eResult;
}

bool CGprsFsmImplementation::GetPowerLevel(WAN_POWER_LEVEL& level)
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    if (!m_pDevice)
        return false;
    DEV_STATUS_STRUCT status{};
    m_pDevice->GetDevStatus(&status);
    level = static_cast<WAN_POWER_LEVEL>(status.dwPowerLevel);
    return true;
}

bool CGprsFsmImplementation::GetSupportedPower(DWORD& supported, DWORD& current)
{
    bool result = false;
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (m_pDevice)
        {
            DEV_STATUS_STRUCT status{};
            m_pDevice->GetDevStatus(&status);
            supported = status.dwSupportedPowerLevel;
            result = true;
        }
    }
    CSingleLock lock(&m_PowerLock, TRUE);
    current = m_dwPowerFlags;
    return result;
}

bool CGprsFsmImplementation::SetPowerLevel(WAN_POWER_LEVEL level)
{
    if (!HasDevice())
    {
        SetNoDeviceError();
        return false;
    }
    DWORD flags = 0;
    {
        CSingleLock lock(&m_PowerLock, TRUE);
        flags = m_dwPowerFlags;
    }
    if (level == WAN_POWER_ON && (flags & kPowerOn))
    {
        PostPowerAction(ACTION_SET_POWER_ON);
        return true;
    }
    if (level == WAN_POWER_OFF && (flags & kPowerOff))
    {
        PostPowerAction(ACTION_SET_POWER_OFF);
        return true;
    }
    return false;
}

bool CGprsFsmImplementation::IsDeviceUsingPowerApi()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    DEV_STATUS_STRUCT status{};
    return m_pDevice && m_pDevice->GetDevStatus(&status) && status.bPowerApiInUse;
}

// --- the system's suspend and resume (caller's thread) ---------------------------------------------------

LRESULT CGprsFsmImplementation::OnPowerBroadcast(WPARAM event, LPARAM)
{
    if (const char* text = FindBroadcast(kSuspendBroadcasts, event))
    {
        CDiagnostic::Log(WAN_FSM_LOG, text);
        if (m_bPowerDisableActive)
        {
            // A broadcast that arrived while an earlier one waits, through its message dispatching.
            if (!m_bPowerEnablePending)
            {
                CDiagnostic::Log(WAN_FSM_LOG,
                                 "POWER- Cannot disable becuase we are waiting for the last disable "
                                 "operation to complete.");
            }
            else
            {
                CDiagnostic::Log(
                    WAN_FSM_LOG,
                    "POWER- Currently there is a disable operation on the stack, AND! a pending power "
                    "on operaion, we will cancel the pending power on operation and simply wait for "
                    "the fsm to hit disabled as if the power on request never happened\n");
                ::ResetEvent(m_hPowerResume);
                m_bPowerEnablePending = false;
            }
            return TRUE;
        }
        CDiagnostic::Log(WAN_FSM_LOG, "POWER- We must disable the fsm because of os power \n");
        m_bPowerDisableActive = true;
        SelfDisable();
        if (m_hDeviceShutdown.IsValid())
            WaitForDeviceShutdown(m_hPowerResume);
        if (m_bPowerEnablePending)
        {
            CDiagnostic::Log(WAN_FSM_LOG,
                             "POWER- Aborted Disabled Operation - Ready for Hybernate/Standby.,  "
                             "Invoking the pending enable request\n");
            SelfEnable();
        }
        else
        {
            CDiagnostic::Log(WAN_FSM_LOG,
                             "POWER- Completed Disabled Operation - Ready for Hybernate/Standby.\n");
        }
        ::ResetEvent(m_hPowerResume);
        m_bPowerEnablePending = false;
        m_bPowerDisableActive = false;
        return TRUE;
    }
    if (const char* text = FindBroadcast(kResumeBroadcasts, event))
    {
        CDiagnostic::Log(WAN_FSM_LOG, text);
        if (m_bPowerDisableActive)
        {
            m_bPowerEnablePending = true;
            ::SetEvent(m_hPowerResume);
            CDiagnostic::Log(WAN_FSM_LOG,
                             "POWER- Currently there is a disable operation on the stack,  we will "
                             "postpone the re-enable untill stack unwinds.\n");
        }
        else
        {
            CDiagnostic::Log(WAN_FSM_LOG,
                             "POWER- We will call enable immidietly because there is no pending disable.\n");
            SelfEnable();
        }
        return TRUE;
    }
    if (const char* text = FindBroadcast(kInformationBroadcasts, event))
        CDiagnostic::Log(WAN_FSM_LOG, text);
    else
        CDiagnostic::Logf(WAN_FSM_LOG, "Received %d Power Broadcast Event.", static_cast<int>(event));
    return TRUE;
}

// --- the vendor power API (caller's thread, in Open and Close) ---------------------------------------------

int CGprsFsmImplementation::CallHpPowerApi(int on)
{
    CFeatureManager* keys = CFeatureManager::GetInstance();
    if (!FeatureOn(keys, "WWAN:UseSierraPowerApi"))
        return 0;
    const POWER_API_FACTORY factory = g_PowerApiFactory.load();
    if (!factory)
        return 0;
    const CStringW path(keys->GetValue("WWAN:SierraPowerApiPath"));
    std::unique_ptr<CPowerApiBinding> binding = factory(path.IsEmpty() ? nullptr : path.GetString());
    if (!binding || !binding->IsPowerApiLoaded())
        return 0;

    int state = -1;
    if (const int code = binding->SwiHWGetPower(&state))
    {
        CDiagnostic::Logf(
            WAN_FSM_LOG, "Cannot change card using power api because SwiHWGetPower failed. rCode=%d\n", code);
        return 0;
    }
    if (state != SWIHW_TYPE_PowerOn && state != SWIHW_TYPE_PowerOff)
    {
        CDiagnostic::Logf(
            WAN_FSM_LOG,
            "Cannot change card using power api because card is in the '%s' (%d) state.  bPowerOn=%d\n",
            PowerStateName(state), state, on);
        return 0;
    }
    const int wanted = on ? SWIHW_TYPE_PowerOn : SWIHW_TYPE_PowerOff;
    if (state == wanted)
    {
        CDiagnostic::Logf(
            WAN_FSM_LOG,
            "Did not change card using power api because card is already in the correct state.  "
            "bPowerOn=%d\n",
            on);
        return 0;
    }
    if (const int code = binding->SwiHWSetPower(wanted))
    {
        CDiagnostic::Logf(
            WAN_FSM_LOG, "Cannot change card using power api because SwiHWSetPower failed. rCode=%d\n", code);
        return 0;
    }
    CDiagnostic::Logf(WAN_FSM_LOG, "Set on/off using power api succeeded. bPowerOn=%d\n", on);
    return 1;
}

} // namespace VelnorFsmGprs
