// The action queue: one FIFO of actions for the event processor, with front insertion for the ids
// that must overtake the polls, dropped repeats, and the shutdown that closes it.
#include "core/fsm_implementation.h"

#include <algorithm>

namespace VelnorFsmGprs
{

namespace
{
// Ids put at the head of the queue: removals and carrier searches overtake the polls.
constexpr UINT kFrontActions[] = {ACTION_CHECK_MODEM_REMOVED, ACTION_QUERY_DEVICE, ACTION_CARD_REMOVED,
                                  ACTION_SEARCH_CARRIER};
// Ids that may be queued more than once: every request, PPP message, raw-data block and USSD message
// carries its own data. Any other id is dropped while one of it is still queued.
constexpr UINT kRepeatableActions[] = {ACTION_GENERIC_REQUEST, ACTION_USSD_MESSAGE, ACTION_PPP_MESSAGE,
                                       ACTION_SEND_RAW_DATA};

bool IsIn(const UINT (&ids)[4], UINT id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}
} // namespace

CDataParams::~CDataParams() = default;

CRawDataParams::CRawDataParams(const BYTE* data, DWORD length)
    : m_pData(new BYTE[length + kZeroTail]()), m_dwLength(length)
{
    if (data && length)
        std::copy(data, data + length, m_pData.get());
}

CRawDataParams::~CRawDataParams() = default;

void ReleaseActionData(UINT id, void* data)
{
    if (!data)
        return;
    if (id == ACTION_USSD_MESSAGE || id == ACTION_POWER_CHANGE)
    {
        auto* record = static_cast<DEVICE_EVENT_RECORD*>(data);
        if (id == ACTION_USSD_MESSAGE)
        {
            if (auto* message = static_cast<USSD_MESG_STRUCT*>(record->pPayload))
            {
                delete[] message->pText;
                delete message;
            }
        }
        else
            delete static_cast<POWER_CHANGE_STRUCT*>(record->pPayload);
        delete record;
        return;
    }
    // Other events carry plain records made with new; only their storage is released.
    ::operator delete(data);
}

CGprsActionList::~CGprsActionList()
{
    if (m_nFreeP1)
        ReleaseActionData(m_nId, m_p1);
}

bool CGprsFsmImplementation::IsQueued(UINT id) const
{
    return std::any_of(m_ActionQueue.begin(), m_ActionQueue.end(),
                       [id](const ACTION_RECORD& record) { return record->m_nId == id; });
}

bool CGprsFsmImplementation::PostAction(UINT id, void* p1, UINT p2, CWanCallback* callback,
                                        CDataParams* params, int freeP1)
{
    CSingleLock lock(&m_QueueLock, TRUE);
    const bool refused =
        (!IsIn(kRepeatableActions, id) && IsQueued(id)) || (m_bClosing && id != ACTION_SHUTDOWN);
    if (!refused)
    {
        auto record = std::make_unique<CGprsActionList>(id, p1, p2, callback, params, freeP1);
        if (id == ACTION_SHUTDOWN)
        {
            m_bClosing = true;
            m_ActionQueue.push_front(std::move(record));
        }
        else if (IsIn(kFrontActions, id))
            m_ActionQueue.push_front(std::move(record));
        else
            m_ActionQueue.push_back(std::move(record));
    }
    ::SetEvent(m_hActionEvent);
    return !refused;
}

ACTION_RECORD CGprsFsmImplementation::RemoveAction(UINT id)
{
    CSingleLock lock(&m_QueueLock, TRUE);
    auto found = std::find_if(m_ActionQueue.begin(), m_ActionQueue.end(),
                              [id](const ACTION_RECORD& record) { return record->m_nId == id; });
    if (found == m_ActionQueue.end())
        return nullptr;
    ACTION_RECORD record = std::move(*found);
    m_ActionQueue.erase(found);
    return record;
}

bool CGprsFsmImplementation::MoveActionToEndOfQueue(UINT id)
{
    CSingleLock lock(&m_QueueLock, TRUE);
    ACTION_RECORD record = RemoveAction(id);
    if (!record)
        return false;
    m_ActionQueue.push_back(std::move(record));
    return true;
}

void CGprsFsmImplementation::EmptyActionQueue()
{
    std::deque<ACTION_RECORD> released;
    {
        CSingleLock lock(&m_QueueLock, TRUE);
        released.swap(m_ActionQueue);
    }
    // Records go outside the lock: their data may own further records.
}

} // namespace VelnorFsmGprs
