// The state machine as one table: the hierarchy of states and superstates with their entry and exit
// actions, then, state by state, what each does with the events it does not ignore. Every event that
// a state's list does not name is ignored there.
#include "core/fsm_states.h"

#include <array>

namespace VelnorFsmGprs
{

namespace
{
using E = FsmEngineGprs;

// --- the hierarchy ----------------------------------------------------------------------------------------

// Superstates.
constexpr FSM_NODE kCard{"Card", nullptr, &E::acIn_Card, &E::acOut_Card};
constexpr FSM_NODE kPowerOn{"PowerOn", &kCard, &E::acIn_PowerOn, &E::acOut_PowerOn};
constexpr FSM_NODE kPowerOnAndCardUnlocked{"PowerOnAndCardUnlocked", &kPowerOn,
                                           &E::acIn_PowerOnAndCardUnlocked, &E::acOut_PowerOnAndCardUnlocked};
constexpr FSM_NODE kCheckRegStatus{"CheckRegStatus", &kPowerOnAndCardUnlocked, &E::acIn_CheckRegStatus,
                                   &E::acOut_CheckRegStatus};

// States.
constexpr FSM_NODE kInitFsm{"st_InitFsm", nullptr, nullptr, nullptr};
// Leaving start-up has nothing to undo, so no transition out of it runs an exit action.
constexpr FSM_NODE kInitialize{"st_Initialize", nullptr, &E::acIn_Initialize, nullptr};
constexpr FSM_NODE kNoCardOrPower{"st_NoCardOrPower", nullptr, &E::acIn_NoCard, &E::acOut_NoCard};
constexpr FSM_NODE kDeviceIsNotReady{"st_DeviceIsNotReady", nullptr, &E::acIn_DeviceIsNotReady,
                                     &E::acOut_DeviceIsNotReady};
constexpr FSM_NODE kDisabled{"st_Disabled", nullptr, &E::acIn_Disabled, &E::acOut_Disabled};
constexpr FSM_NODE kPendingCardRemoval{"st_PendingCardRemoval", nullptr, &E::acIn_PendingCardRemoval,
                                       &E::acOut_PendingCardRemoval};
constexpr FSM_NODE kDetached{"st_Detached", nullptr, &E::acIn_Detached, &E::acOut_Detached};
constexpr FSM_NODE kCheckPower{"st_CheckPower", &kCard, &E::acIn_CheckPower, &E::acOut_CheckPower};
constexpr FSM_NODE kPowerOff{"st_PowerOff", &kCard, &E::acIn_PowerOff, &E::acOut_PowerOff};
constexpr FSM_NODE kPowerDisabled{"st_PowerDisabled", &kCard, &E::acIn_PowerDisabled,
                                  &E::acOut_PowerDisabled};
constexpr FSM_NODE kCheckSim{"st_CheckSim", &kPowerOn, &E::acIn_CheckSim, &E::acOut_CheckSim};
constexpr FSM_NODE kCardLocked{"st_CardLocked", &kPowerOn, &E::acIn_CardLocked, &E::acOut_CardLocked};
constexpr FSM_NODE kNoSim{"st_NoSim", &kPowerOn, &E::acIn_NoSim, nullptr};
constexpr FSM_NODE kSearchingForCarrier{"st_SearchingForCarrier", &kCheckRegStatus,
                                        &E::acIn_SearchingForCarrier, &E::acOut_SearchingForCarrier};
constexpr FSM_NODE kAvailableNetwork{"st_AvailableNetwork", &kCheckRegStatus, &E::acIn_AvailableNetwork,
                                     &E::acOut_AvailableNetwork};
constexpr FSM_NODE kProcessPPP{"st_ProcessPPP", &kPowerOnAndCardUnlocked, &E::acIn_ProcessPPP, nullptr};
constexpr FSM_NODE kConnected{"st_Connected", &kPowerOnAndCardUnlocked, &E::acIn_Connected,
                              &E::acOut_Connected};

// --- the rows ---------------------------------------------------------------------------------------------

// An internal reaction: the state stays and runs one or two actions.
constexpr FSM_REACTION Do(FSM_EVENT event, FSM_ACTION action, FSM_ACTION second = nullptr)
{
    return {event, action, second, nullptr};
}
// A transition to target, with an action of its own run first.
constexpr FSM_REACTION Go(FSM_EVENT event, FSM_ACTION action, const FSM_NODE& target)
{
    return {event, action, nullptr, &target};
}
constexpr FSM_REACTION Go(FSM_EVENT event, const FSM_NODE& target)
{
    return {event, nullptr, nullptr, &target};
}

constexpr FSM_REACTION kInitFsmReactions[] = {
    Go(tn_Start, kInitialize),
};
constexpr FSM_REACTION kInitializeReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_DeviceReady, kCheckPower),
    Go(tn_DeviceNotReady, kDeviceIsNotReady),
    Do(tn_GetRegister, &E::te_GetRegister),
    Do(tn_DeviceReset, &E::IsModemInserted),
    Do(tn_GenericRequest, &E::GenericQueryFailure),
    Do(tn_CheckModemInserted, &E::IsModemInserted),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
};
constexpr FSM_REACTION kNoCardOrPowerReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Do(tn_CheckInserted, &E::IsModemInserted),
    Go(tn_DeviceReady, kCheckPower),
    Do(tn_CheckModemRemoved, &E::IsModemInserted),
    Go(tn_DeviceNotReady, kDeviceIsNotReady),
    Do(tn_GetRegister, &E::te_GetRegister),
    Do(tn_DeviceReset, &E::IsModemInserted),
    Do(tn_GenericRequest, &E::GenericQueryFailure),
    Do(tn_SmsRequest, &E::SmsReqHandlerQueued),
    Do(tn_QueryDevice, &E::QueryDevice),
    Do(tn_CheckModemInserted, &E::IsModemInserted),
    Go(tn_Disable, kDisabled),
};
constexpr FSM_REACTION kDeviceIsNotReadyReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Do(tn_CheckInserted, &E::IsModemInserted),
    Go(tn_DeviceReady, kCheckPower),
    Do(tn_GetRegister, &E::te_GetRegister),
    Do(tn_DeviceReset, &E::IsModemInserted),
    Do(tn_GenericRequest, &E::GenericQueryFailure),
    Do(tn_SmsRequest, &E::SmsReqHandlerQueued),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
};
constexpr FSM_REACTION kDisabledReactions[] = {
    Go(tn_Enable, kInitialize),
};
constexpr FSM_REACTION kPendingCardRemovalReactions[] = {
    Go(tn_RemovalComplete, kInitialize),
    Go(tn_Disable, kDisabled),
};
constexpr FSM_REACTION kDetachedReactions[] = {
    Go(tn_Attach, &E::IsModemInserted, kSearchingForCarrier),
    Do(tn_CheckModemRemoved, &E::DetachedDeviceChange),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_QueryDevice, &E::DetachedDeviceArrival),
    Do(tn_CardRemoved, &E::DetachedDeviceRemoval),
};
constexpr FSM_REACTION kCheckPowerReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Go(tn_PowerDisabled, kPowerDisabled),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Do(tn_QueryPower, &E::QueryPower),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Go(tn_PowerOn, kCheckSim),
    Do(tn_CheckSms, &E::te_CheckSmsStatus),
    Do(tn_GetRegister, &E::te_GetRegister),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandlerQueued),
    Go(tn_CloseAdapter, &E::CloseAdapter, kNoCardOrPower),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
    Go(tn_PowerOff, kPowerOff),
};
constexpr FSM_REACTION kPowerOffReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Do(tn_SetPowerOn, &E::SetPowerOn),
    Go(tn_PowerDisabled, kPowerDisabled),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Do(tn_QueryPower, &E::QueryPower),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Go(tn_PowerOn, kCheckSim),
    Do(tn_CheckSms, &E::te_CheckSmsStatus),
    Do(tn_GetRegister, &E::te_GetRegister),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandlerQueued),
    Go(tn_CloseAdapter, &E::CloseAdapter, kNoCardOrPower),
    Do(tn_UpdateCardInfo, &E::te_UpdateCardInfo),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
};
constexpr FSM_REACTION kPowerDisabledReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Do(tn_QueryPower, &E::QueryPower),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Go(tn_PowerOn, kCheckSim),
    Do(tn_CheckSms, &E::te_CheckSmsStatus),
    Do(tn_GetRegister, &E::te_GetRegister),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandlerQueued),
    Go(tn_CloseAdapter, &E::CloseAdapter, kNoCardOrPower),
    Do(tn_UpdateCardInfo, &E::te_UpdateCardInfo),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
    Go(tn_PowerOff, kPowerOff),
};
constexpr FSM_REACTION kCheckSimReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Go(tn_PowerDisabled, kPowerDisabled),
    Go(tn_SimReady, &E::acOut_CardLocked, kSearchingForCarrier),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Do(tn_QueryPower, &E::QueryPower),
    Do(tn_UpdateSignal, &E::SetSignalLevel),
    Do(tn_SetPowerOff, &E::SetPowerOff),
    Go(tn_CardLocked, kCardLocked),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Do(tn_CheckSms, &E::te_CheckSmsStatus),
    Do(tn_GetRegister, &E::te_GetRegister),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandlerQueued),
    Go(tn_NoSim, kNoSim),
    Go(tn_CloseAdapter, &E::CloseAdapter, kNoCardOrPower),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
    Go(tn_PowerOff, kPowerOff),
};
constexpr FSM_REACTION kCardLockedReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Go(tn_PowerDisabled, kPowerDisabled),
    Go(tn_SimReady, kSearchingForCarrier),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Do(tn_RoamingChanged, &E::SetRoamingStatus),
    Do(tn_QueryPower, &E::QueryPower),
    Do(tn_UpdateSignal, &E::SetSignalLevel),
    Do(tn_SetPowerOff, &E::SetPowerOff),
    Do(tn_CardLocked, &E::acIn_CardLocked),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Do(tn_CheckSms, &E::te_CheckSmsStatus),
    Do(tn_GetRegister, &E::te_GetRegister),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandlerQueued),
    Go(tn_CloseAdapter, &E::CloseAdapter, kNoCardOrPower),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
    Go(tn_PowerOff, kPowerOff),
};
constexpr FSM_REACTION kNoSimReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Go(tn_PowerDisabled, kPowerDisabled),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Do(tn_RoamingChanged, &E::SetRoamingStatus),
    Do(tn_QueryPower, &E::QueryPower),
    Do(tn_UpdateSignal, &E::SetSignalLevel, &E::UpdateDiagnostics),
    Do(tn_SetPowerOff, &E::SetPowerOff),
    Go(tn_CardLocked, kCardLocked),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Do(tn_CheckSms, &E::te_CheckSmsStatus),
    Do(tn_GetRegister, &E::te_GetRegister),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandlerQueued),
    Go(tn_CloseAdapter, &E::CloseAdapter, kNoCardOrPower),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
    Go(tn_PowerOff, kPowerOff),
};
constexpr FSM_REACTION kSearchingForCarrierReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Go(tn_SearchCarrier, kSearchingForCarrier),
    Go(tn_PowerDisabled, kPowerDisabled),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Do(tn_RoamingChanged, &E::SetRoamingStatus),
    Do(tn_QueryPower, &E::QueryPower),
    Do(tn_UpdateSignal, &E::SetSignalLevel),
    Do(tn_SetPowerOff, &E::SetPowerOff),
    Go(tn_CardLocked, kCardLocked),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Do(tn_CheckSms, &E::te_CheckSmsStatus),
    Go(tn_Connected, kConnected),
    Do(tn_GetRegister, &E::te_GetRegister),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandlerQueued),
    Go(tn_CloseAdapter, &E::CloseAdapter, kNoCardOrPower),
    Go(tn_NetworkAvailable, kAvailableNetwork),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
    Go(tn_PowerOff, kPowerOff),
};
constexpr FSM_REACTION kAvailableNetworkReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Go(tn_SearchCarrier, kSearchingForCarrier),
    Go(tn_PowerDisabled, kPowerDisabled),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Do(tn_RoamingChanged, &E::SetRoamingStatus),
    Do(tn_QueryPower, &E::QueryPower),
    Do(tn_UpdateSignal, &E::SetSignalLevel),
    Do(tn_SetPowerOff, &E::SetPowerOff),
    Go(tn_CardLocked, kCardLocked),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Go(tn_StartConnection, &E::RuleStartConnection, kProcessPPP),
    Do(tn_CheckSms, &E::te_CheckSmsStatus),
    Go(tn_Connected, kConnected),
    Do(tn_GetRegister, &E::te_GetRegister),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandler),
    Go(tn_CloseAdapter, &E::CloseAdapter, kNoCardOrPower),
    Do(tn_NetworkAvailable, &E::SetServiceIndication),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
    Go(tn_PowerOff, kPowerOff),
};
constexpr FSM_REACTION kProcessPPPReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Go(tn_SearchCarrier, &E::ForceDisconnect, kAvailableNetwork),
    Go(tn_PowerDisabled, &E::ForceDisconnect, kPowerDisabled),
    Go(tn_PppMessage, kProcessPPP),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Go(tn_ConnectionStopped, kAvailableNetwork),
    Do(tn_RoamingChanged, &E::SetRoamingStatus),
    Go(tn_StopConnection, &E::ForceDisconnect, kAvailableNetwork),
    Go(tn_CardLocked, kCardLocked),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Go(tn_Connected, &E::SetStartTime, kConnected),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandlerInRasDialState),
    Go(tn_CloseAdapter, &E::DisconnectAndCloseAdapter, kNoCardOrPower),
    // A dial under way is hung up before the card is let go, or it would go on holding the card's
    // port after Close or Disable, and the next dial would find the port taken.
    Go(tn_Disable, &E::ForceDisconnect, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
    Go(tn_PowerOff, &E::ForceDisconnect, kPowerOff),
};
constexpr FSM_REACTION kConnectedReactions[] = {
    Go(tn_PendingCardRemoval, kPendingCardRemoval),
    Go(tn_Detach, kDetached),
    Go(tn_SearchCarrier, kSearchingForCarrier),
    Go(tn_PowerDisabled, &E::ForceDisconnect, kPowerDisabled),
    Go(tn_PppMessage, kProcessPPP),
    Do(tn_InternalCardTask, &E::te_PerformInternalCardTask),
    Go(tn_ConnectionStopped, kAvailableNetwork),
    Do(tn_RoamingChanged, &E::SetRoamingStatus),
    Do(tn_StopConnection, &E::RuleStopConnection),
    Do(tn_QueryPower, &E::QueryPower),
    Do(tn_UpdateSignal, &E::SetSignalLevel),
    Go(tn_CardLocked, kCardLocked),
    Do(tn_CheckModemRemoved, &E::IsModemRemoved),
    Do(tn_CheckSms, &E::te_CheckSmsStatus),
    Do(tn_GetRegister, &E::te_GetRegister),
    Go(tn_DeviceReset, &E::DeviceResetDetected, kNoCardOrPower),
    Do(tn_GenericRequest, &E::ExecuteGenericQuery),
    Do(tn_SmsRequest, &E::SmsReqHandlerInRasDialState),
    Go(tn_CloseAdapter, &E::DisconnectAndCloseAdapter, kNoCardOrPower),
    Do(tn_UpdateTime, &E::UpdateTime),
    Go(tn_Disable, kDisabled),
    Go(tn_CardRemoved, kNoCardOrPower),
    Go(tn_PowerOff, &E::ForceDisconnect, kPowerOff),
};

// In FSM_STATE order.
constexpr std::array<CFsmState, FSM_STATE_COUNT> kStates = {{
    {FSM_STATE::st_InitFsm, kInitFsm, kInitFsmReactions},
    {FSM_STATE::st_Initialize, kInitialize, kInitializeReactions},
    {FSM_STATE::st_NoCardOrPower, kNoCardOrPower, kNoCardOrPowerReactions},
    {FSM_STATE::st_DeviceIsNotReady, kDeviceIsNotReady, kDeviceIsNotReadyReactions},
    {FSM_STATE::st_Disabled, kDisabled, kDisabledReactions},
    {FSM_STATE::st_PendingCardRemoval, kPendingCardRemoval, kPendingCardRemovalReactions},
    {FSM_STATE::st_Detached, kDetached, kDetachedReactions},
    {FSM_STATE::st_CheckPower, kCheckPower, kCheckPowerReactions},
    {FSM_STATE::st_PowerOff, kPowerOff, kPowerOffReactions},
    {FSM_STATE::st_PowerDisabled, kPowerDisabled, kPowerDisabledReactions},
    {FSM_STATE::st_CheckSim, kCheckSim, kCheckSimReactions},
    {FSM_STATE::st_CardLocked, kCardLocked, kCardLockedReactions},
    {FSM_STATE::st_NoSim, kNoSim, kNoSimReactions},
    {FSM_STATE::st_SearchingForCarrier, kSearchingForCarrier, kSearchingForCarrierReactions},
    {FSM_STATE::st_AvailableNetwork, kAvailableNetwork, kAvailableNetworkReactions},
    {FSM_STATE::st_ProcessPPP, kProcessPPP, kProcessPPPReactions},
    {FSM_STATE::st_Connected, kConnected, kConnectedReactions},
}};
} // namespace

const FSM_REACTION* CFsmState::Find(FSM_EVENT event) const
{
    for (const FSM_REACTION& reaction : m_reactions)
    {
        if (reaction.event == event)
            return &reaction;
    }
    return nullptr;
}

const CFsmState& CFsmState::Get(FSM_STATE id)
{
    return kStates[static_cast<size_t>(id)];
}

const CFsmState& CFsmState::FromNode(const FSM_NODE& node)
{
    for (const CFsmState& state : kStates)
    {
        if (&state.GetNode() == &node)
            return state;
    }
    // Every target of the table is a state; a superstate is never one.
    return kStates.front();
}

} // namespace VelnorFsmGprs
