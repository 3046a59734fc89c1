// The state table's own types: the nodes of the hierarchy (states and superstates with their entry
// and exit actions) and the rows that say what a state does with an event. Only the engine and the
// table itself see them.
#pragma once

#include "core/fsm_engine.h"

#include <span>

namespace VelnorFsmGprs
{

// A state or a superstate. Superstates have no state object; they exist only as parents.
struct FSM_NODE
{
    const char* pszName;
    const FSM_NODE* pParent; // the enclosing superstate, or null at the top
    FSM_ACTION pfnEntry;     // null: none
    FSM_ACTION pfnExit;
};

// What a state does with one event: an internal action (one or two actions, no target), or a
// transition (an optional action of its own, then the move to the target).
struct FSM_REACTION
{
    FSM_EVENT event;
    FSM_ACTION pfnAction;
    FSM_ACTION pfnSecondAction; // internal reactions only
    const FSM_NODE* pTarget;    // null: the state stays
};

class CFsmState
{
public:
    constexpr CFsmState(FSM_STATE id, const FSM_NODE& node, std::span<const FSM_REACTION> reactions)
        : m_id(id), m_node(node), m_reactions(reactions)
    {
    }

    FSM_STATE GetId() const { return m_id; }
    const char* GetName() const { return m_node.pszName; }
    const FSM_NODE& GetNode() const { return m_node; }
    // The row for this event, or null when the state ignores it.
    const FSM_REACTION* Find(FSM_EVENT event) const;

    static const CFsmState& Get(FSM_STATE id);
    // The state object of a node that is a state (not a superstate).
    static const CFsmState& FromNode(const FSM_NODE& node);

private:
    FSM_STATE m_id;
    const FSM_NODE& m_node;
    std::span<const FSM_REACTION> m_reactions;
};

} // namespace VelnorFsmGprs
