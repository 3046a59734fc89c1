// FsmEngineGprs: the hierarchical state machine of the connection manager. The engine holds the
// current state and runs the one transition routine; the states and what each does with each event
// are one table (fsm_states.cpp). The connection manager derives from the engine and implements its
// actions.
//
// Events are delivered on the event-processor thread, except the start event, which Open delivers on
// the caller's thread. An action may deliver a further event while it runs (a presence check reports
// the card ready); a transition therefore works from the state that handled its event, never from
// the current state that an action may already have moved on. The current state is read on the
// caller's thread too (IsConnected, IsEnabled), so it is atomic.
#pragma once

#include <atomic>

namespace VelnorFsmGprs
{

// Events, numbered as the state handlers' slots.
enum FSM_EVENT : int
{
    tn_PendingCardRemoval = 1,
    tn_Detach = 2,
    tn_SetPowerOn = 3,
    tn_SearchCarrier = 4,
    tn_PowerDisabled = 5,
    tn_SimReady = 6,
    tn_PppMessage = 7,
    tn_InternalCardTask = 8,
    tn_CheckInserted = 9,
    tn_DeviceReady = 10,
    tn_ConnectionStopped = 11,
    tn_RoamingChanged = 12,
    tn_StopConnection = 13,
    tn_QueryPower = 14,
    tn_UpdateSignal = 15,
    tn_RemovalComplete = 16,
    tn_SetPowerOff = 17,
    tn_Attach = 18,
    tn_CardLocked = 19,
    tn_CheckModemRemoved = 20,
    tn_DeviceNotReady = 21,
    tn_PowerOn = 22,
    tn_StartConnection = 23,
    tn_CheckSms = 24,
    tn_Connected = 25,
    tn_GetRegister = 26,
    tn_DeviceReset = 27,
    tn_GenericRequest = 28,
    tn_Start = 29,
    tn_SmsRequest = 30,
    tn_NoSim = 31,
    tn_QueryDevice = 32,
    tn_CloseAdapter = 33,
    tn_CheckModemInserted = 34,
    tn_UpdateCardInfo = 35,
    tn_NetworkAvailable = 36,
    tn_UpdateTime = 37,
    tn_Disable = 38,
    tn_CardRemoved = 39,
    tn_PowerOff = 40,
    tn_Enable = 41,
};

// The seventeen states that the machine can be in; superstates have no id.
enum class FSM_STATE : int
{
    st_InitFsm,
    st_Initialize,
    st_NoCardOrPower,
    st_DeviceIsNotReady,
    st_Disabled,
    st_PendingCardRemoval,
    st_Detached,
    st_CheckPower,
    st_PowerOff,
    st_PowerDisabled,
    st_CheckSim,
    st_CardLocked,
    st_NoSim,
    st_SearchingForCarrier,
    st_AvailableNetwork,
    st_ProcessPPP,
    st_Connected,
};
constexpr int FSM_STATE_COUNT = 17;

class FsmEngineGprs;
using FSM_ACTION = void (FsmEngineGprs::*)();

struct FSM_REACTION;
class CFsmState;

class FsmEngineGprs
{
public:
    FsmEngineGprs();
    virtual ~FsmEngineGprs();
    FsmEngineGprs(const FsmEngineGprs&) = delete;
    FsmEngineGprs& operator=(const FsmEngineGprs&) = delete;

    // Actions that the states invoke (slots 1-35).
    virtual void CheckCallStatus() = 0;
    virtual void StartNotification() = 0;
    virtual void SetSignalLevel() = 0;
    virtual void SetStartTime() = 0;
    virtual void SetRoamingStatus() = 0;
    virtual void SetServiceIndication() = 0;
    virtual void IsModemInserted() = 0;
    virtual void IsModemRemoved() = 0;
    virtual void CloseAdapter() = 0;
    virtual void DisconnectAndCloseAdapter() = 0;
    virtual void UpdateTime() = 0;
    virtual void SmsReqHandler() = 0;
    virtual void SmsReqHandlerInRasDialState() = 0;
    virtual void SmsReqHandlerQueued() = 0;
    virtual void ForceDisconnect() = 0;
    virtual void RuleStartConnection() = 0;
    virtual void RuleStopConnection() = 0;
    virtual void OnCardDetected() = 0;
    virtual void QueryDevice() = 0;
    virtual void ExecuteGenericQuery() = 0;
    virtual void GenericQueryFailure() = 0;
    virtual void DetachedDeviceArrival() = 0;
    virtual void DetachedDeviceRemoval() = 0;
    virtual void DetachedDeviceChange() = 0;
    virtual void DeviceResetDetected() = 0;
    virtual void QueryPower() = 0;
    virtual void SetPowerOn() = 0;
    virtual void SetPowerOff() = 0;
    virtual void QueryGprsRegistrationStatus() = 0;
    virtual void QueryRegistrationStatus() = 0;
    virtual void UpdateDiagnostics() = 0;
    virtual void te_CheckSmsStatus() = 0;
    virtual void te_GetRegister() = 0;
    virtual void te_UpdateCardInfo() = 0;
    virtual void te_PerformInternalCardTask() = 0;

    // Entry and exit actions (slots 36-73); the engine's own do nothing.
    virtual void acIn_Initialize() {}
    virtual void acOut_Initialize() {}
    virtual void acIn_NoCard() {}
    virtual void acOut_NoCard() {}
    virtual void acIn_SearchingForCarrier() {}
    virtual void acOut_SearchingForCarrier() {}
    virtual void acIn_ProcessPPP() {}
    virtual void acIn_AvailableNetwork() {}
    virtual void acOut_AvailableNetwork() {}
    virtual void acIn_Connected() {}
    virtual void acOut_Connected() {}
    virtual void acIn_CardLocked() {}
    virtual void acOut_CardLocked() {}
    virtual void acIn_CheckSim() {}
    virtual void acOut_CheckSim() {}
    virtual void acIn_Card() {}
    virtual void acOut_Card() {}
    virtual void acIn_DeviceIsNotReady() {}
    virtual void acOut_DeviceIsNotReady() {}
    virtual void acIn_NoSim() {}
    virtual void acIn_Disabled() {}
    virtual void acOut_Disabled() {}
    virtual void acIn_CheckRegStatus() {}
    virtual void acOut_CheckRegStatus() {}
    virtual void acIn_Detached() {}
    virtual void acOut_Detached() {}
    virtual void acIn_PendingCardRemoval() {}
    virtual void acOut_PendingCardRemoval() {}
    virtual void acIn_CheckPower() {}
    virtual void acOut_CheckPower() {}
    virtual void acIn_PowerOff() {}
    virtual void acOut_PowerOff() {}
    virtual void acIn_PowerOn() {}
    virtual void acOut_PowerOn() {}
    virtual void acIn_PowerOnAndCardUnlocked() {}
    virtual void acOut_PowerOnAndCardUnlocked() {}
    virtual void acIn_PowerDisabled() {}
    virtual void acOut_PowerDisabled() {}

    // Hands the event to the current state, which acts, moves or ignores it.
    void DeliverEvent(FSM_EVENT event);
    // Puts the machine in a state without running any action (start-up puts it in st_InitFsm).
    void SetState(FSM_STATE state);
    FSM_STATE GetState() const;
    // "st_Connected" and the like.
    const char* GetStateName() const;

private:
    friend class CFsmState;
    // Runs one row of the table for an event that the state `source` handled.
    void React(const CFsmState& source, const FSM_REACTION& reaction);

    std::atomic<const CFsmState*> m_pCurrentState;
};

} // namespace VelnorFsmGprs
