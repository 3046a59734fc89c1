// Window timers keyed by action id. A timer fires once, posts its action and stays stopped until the
// processor has run that action and re-armed it with its stored period.
#include "core/fsm_implementation.h"

#include "support/sondrel/diagnostic.h"

namespace VelnorFsmGprs
{

namespace
{
// Window timers carry the ids of the polling actions, 1-12, 41 and 52; any other id but
// kUnlistedTimerId is a fault.
bool IsPollingTimer(UINT id)
{
    return (id >= ACTION_UPDATE_SIGNAL && id <= ACTION_CHECK_RAS_CONN) || id == ACTION_UPDATE_CARD_INFO ||
           id == ACTION_QUERY_GPS_DATA;
}
// A timer that nothing here starts but the window may see; it passes without a word.
constexpr UINT kUnlistedTimerId = 275;
constexpr UINT kVoiceSignalPollMs = 5000;
} // namespace

UINT CGprsFsmImplementation::SetTimer(UINT id, UINT periodMs, TIMERPROC)
{
    CSingleLock lock(&m_TimerLock, TRUE);
    auto found = m_Timers.find(id);
    if (found == m_Timers.end())
    {
        const UINT_PTR handle = ::SetTimer(m_hWnd, id, periodMs, nullptr);
        m_Timers[id] = {id, handle, periodMs};
    }
    else if (found->second.nHandle != 0)
    {
        // The new period holds once; the stored one returns with the next re-arm.
        ::SetTimer(m_hWnd, id, periodMs, nullptr);
    }
    return id;
}

BOOL CGprsFsmImplementation::KillTimer(UINT id)
{
    CSingleLock lock(&m_TimerLock, TRUE);
    auto found = m_Timers.find(id);
    if (found == m_Timers.end())
        return TRUE;
    const BOOL result = found->second.nHandle != 0 ? ::KillTimer(m_hWnd, id) : TRUE;
    m_Timers.erase(found);
    return result;
}

void CGprsFsmImplementation::CheckRestartTimer(UINT id)
{
    CSingleLock lock(&m_TimerLock, TRUE);
    auto found = m_Timers.find(id);
    if (found != m_Timers.end())
        ::SetTimer(m_hWnd, id, found->second.nPeriodMs, nullptr);
}

bool CGprsFsmImplementation::IsTimerSet(UINT id)
{
    CSingleLock lock(&m_TimerLock, TRUE);
    return m_Timers.count(id) != 0;
}

void CGprsFsmImplementation::CancelTimer(UINT id)
{
    KillTimer(id);
    ACTION_RECORD queued = RemoveAction(id);
}

void CGprsFsmImplementation::KillAllTimers()
{
    CSingleLock lock(&m_TimerLock, TRUE);
    for (const auto& [id, timer] : m_Timers)
    {
        if (timer.nHandle != 0)
            ::KillTimer(m_hWnd, id);
    }
    m_Timers.clear();
}

void CGprsFsmImplementation::HandleOnTimer(UINT id)
{
    CSingleLock queueLock(&m_QueueLock, TRUE);
    CSingleLock timerLock(&m_TimerLock, TRUE);
    auto found = m_Timers.find(id);
    if (found == m_Timers.end())
        return;
    if (found->second.nHandle != 0)
        ::KillTimer(m_hWnd, id);
    if (!m_pCurrentAction || m_pCurrentAction->m_nId != id)
        PostAction(id);
}

void CGprsFsmImplementation::OnTimer(UINT id)
{
    if (IsPollingTimer(id))
        HandleOnTimer(id);
    else if (id != kUnlistedTimerId)
        CDiagnostic::Log(WAN_FSM_LOG, "Error: Unknown Timer expired");
    Default();
}

void CGprsFsmImplementation::VoiceCallKillTimers()
{
    CancelTimer(ACTION_UPDATE_SIGNAL);
    CancelTimer(ACTION_GET_REGISTER);
    CancelTimer(ACTION_CHECK_SMS);
}

void CGprsFsmImplementation::VoiceCallSetTimers()
{
    if (m_bPollSignal)
        SetTimer(ACTION_UPDATE_SIGNAL, kVoiceSignalPollMs);
    if (m_bPollSms && m_dwSmsPollPeriod != 0)
        SetTimer(ACTION_CHECK_SMS, m_dwSmsPollPeriod);
}

LRESULT CGprsFsmImplementation::OnVoiceCallAction(WPARAM id, LPARAM data)
{
    PostAction(static_cast<UINT>(id), reinterpret_cast<void*>(data));
    return 0;
}

} // namespace VelnorFsmGprs
