// Synchronous requests: a generic request posted as action 22 and, unless it is made on the event
// processor, waited for while the caller's windows keep receiving sent messages.
#include "core/sync_request.h"

#include "support/pellum/wait_helper.h"

namespace VelnorFsmGprs
{

namespace
{

// Keeps the request's state alive for as long as its action record exists.
class CRequestParams : public CDataParams
{
public:
    explicit CRequestParams(std::shared_ptr<CRequestState> state) : m_pState(std::move(state)) {}

private:
    std::shared_ptr<CRequestState> m_pState;
};
} // namespace

bool CGprsFsmImplementation::IsProcessorThread() const
{
    return ::GetCurrentThreadId() == m_dwProcessorThreadId;
}

bool CGprsFsmImplementation::SendRequest(E_GENERIC_ACTIONS request, void* param, bool wait)
{
    auto state = std::make_shared<CRequestState>();
    state->m_pParam = param;
    return RunRequest(request, std::move(state), wait && !IsProcessorThread());
}

bool CGprsFsmImplementation::RunRequest(E_GENERIC_ACTIONS request, std::shared_ptr<CRequestState> state,
                                        bool wait)
{
    if (!m_pProcessorThread || !m_hAbortEvent.IsValid())
        return false;
    if (wait)
    {
        state->m_hDone.Attach(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
        if (!state->m_hDone.IsValid())
            return false;
    }

    auto owner = std::make_unique<CRequestParams>(state);
    const bool posted = PostAction(ACTION_GENERIC_REQUEST, state.get(), request, nullptr, owner.get(), 0);
    if (posted)
        owner.release(); // the record owns it now
    if (!wait)
        return true;

    // A refused post leaves only the cancel event to end the wait, as for a request that never runs.
    const HANDLE handles[] = {m_hCancelRequest, state->m_hDone};
    const DWORD outcome = CWaitHelper::WaitNoBlockSend(handles, 2, INFINITE);
    if (outcome == WAIT_OBJECT_0)
    {
        CDiagnostic::Log(WAN_FSM_LOG, "Post request canceled");
        return false;
    }
    if (outcome == WAIT_OBJECT_0 + 1)
        return state->m_bResult;
    CDiagnostic::Logf(WAN_FSM_LOG, "Post request Wait Error = 0x%08x", outcome);
    return false;
}

DWORD CGprsFsmImplementation::WaitMessageLoop(HANDLE* handles, int count, DWORD timeoutMs, DWORD wakeMask,
                                              UINT removeFlags)
{
    return CWaitHelper::WaitMessageLoopEx(handles, static_cast<DWORD>(count), timeoutMs, wakeMask,
                                          removeFlags);
}

} // namespace VelnorFsmGprs
