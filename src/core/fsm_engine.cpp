// The engine's one transition routine over the state hierarchy.
#include "core/fsm_engine.h"

#include "core/fsm_states.h"

namespace VelnorFsmGprs
{

namespace
{
// The deepest nesting of the table is four superstates and a state.
constexpr int kMaxDepth = 8;

bool Contains(const FSM_NODE* outer, const FSM_NODE* node)
{
    for (; node; node = node->pParent)
    {
        if (node == outer)
            return true;
    }
    return false;
}

// The innermost superstate that holds both; null is the top. A state that moves to itself leaves
// and enters itself, so its own superstate is the common one.
const FSM_NODE* CommonSuperstate(const FSM_NODE* source, const FSM_NODE* target)
{
    for (const FSM_NODE* outer = source->pParent; outer; outer = outer->pParent)
    {
        if (Contains(outer, target))
            return outer;
    }
    return nullptr;
}
} // namespace

FsmEngineGprs::FsmEngineGprs() : m_pCurrentState(&CFsmState::Get(FSM_STATE::st_InitFsm)) {}

FsmEngineGprs::~FsmEngineGprs() = default;

void FsmEngineGprs::DeliverEvent(FSM_EVENT event)
{
    const CFsmState& state = *m_pCurrentState.load();
    if (const FSM_REACTION* reaction = state.Find(event))
        React(state, *reaction);
}

void FsmEngineGprs::React(const CFsmState& source, const FSM_REACTION& reaction)
{
    if (reaction.pfnAction)
        (this->*reaction.pfnAction)();
    if (!reaction.pTarget)
    {
        if (reaction.pfnSecondAction)
            (this->*reaction.pfnSecondAction)();
        return;
    }

    // The target is stored first: exit and entry actions already see the state being entered.
    const FSM_NODE* target = reaction.pTarget;
    m_pCurrentState = &CFsmState::FromNode(*target);

    const FSM_NODE* common = CommonSuperstate(&source.GetNode(), target);
    for (const FSM_NODE* node = &source.GetNode(); node != common; node = node->pParent)
    {
        if (node->pfnExit)
            (this->*node->pfnExit)();
    }

    const FSM_NODE* entries[kMaxDepth];
    int depth = 0;
    for (const FSM_NODE* node = target; node != common && depth < kMaxDepth; node = node->pParent)
        entries[depth++] = node;
    while (depth > 0)
    {
        const FSM_NODE* node = entries[--depth];
        if (node->pfnEntry)
            (this->*node->pfnEntry)();
    }
}

void FsmEngineGprs::SetState(FSM_STATE state)
{
    m_pCurrentState = &CFsmState::Get(state);
}

FSM_STATE FsmEngineGprs::GetState() const
{
    return m_pCurrentState.load()->GetId();
}

const char* FsmEngineGprs::GetStateName() const
{
    return m_pCurrentState.load()->GetName();
}

} // namespace VelnorFsmGprs
