// The typed synchronous request: how every caller operation that must run on the event processor
// hands its parameter block over and gets its answer back.
//
// The request's state (the block, the event the caller waits on and the result) is shared between
// the waiting caller and the queued action, so neither can free it under the other: a wait that
// ends early, or a request queued without waiting, leaves the action with a block that is still
// there. The block is a copy of the caller's, taken when the request is made; a caller that waited
// gets the copy back once the request has run.
//
// On the event processor itself a request cannot wait: a request that only carries inputs is queued
// and answered true, while one whose caller needs what it writes is refused with false there.
#pragma once

#include "core/fsm_implementation.h"
#include "platform/handles.h"
#include "support/sondrel/diagnostic.h"

#include <memory>

namespace VelnorFsmGprs
{

class CRequestState
{
public:
    CRequestState() = default;
    virtual ~CRequestState() = default;
    CRequestState(const CRequestState&) = delete;
    CRequestState& operator=(const CRequestState&) = delete;

    void* m_pParam = nullptr;
    CHandle m_hDone; // null when nobody waits
    bool m_bResult = false;
};

template <typename TBLOCK> class CTypedRequestState : public CRequestState
{
public:
    explicit CTypedRequestState(const TBLOCK& block) : m_Block(block) { m_pParam = &m_Block; }

    TBLOCK m_Block;
};

template <typename TBLOCK>
bool CGprsFsmImplementation::SendTypedRequest(E_GENERIC_ACTIONS request, TBLOCK& block, REQUEST_ANSWER kind)
{
    const bool wait = !IsProcessorThread();
    if (!wait && kind == REQUEST_WITH_ANSWER)
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "Request %d needs an answer and cannot wait on the event processor",
                          static_cast<int>(request));
        return false;
    }
    auto state = std::make_shared<CTypedRequestState<TBLOCK>>(block);
    const bool result = RunRequest(request, state, wait);
    // Once the request has run, what it wrote is the caller's.
    if (wait && ::WaitForSingleObject(state->m_hDone, 0) == WAIT_OBJECT_0)
        block = state->m_Block;
    return result;
}

} // namespace VelnorFsmGprs
