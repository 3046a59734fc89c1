// The state machine on its own: a recording engine whose every action notes its name and the state
// the machine was in when it ran, driven through each row of the state table.
#include "core/fsm_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VelnorFsmGprs
{
namespace
{

class RecordingEngine : public FsmEngineGprs
{
public:
    std::vector<std::string> calls;
    std::vector<FSM_STATE> statesSeen;
    // Run inside the named action: an event that the action itself delivers.
    std::string nestedIn;
    FSM_EVENT nestedEvent = tn_Start;

    std::string Calls() const
    {
        std::string text;
        for (const std::string& call : calls)
            text += (text.empty() ? "" : " ") + call;
        return text;
    }

private:
    void Record(const char* name)
    {
        calls.push_back(name);
        statesSeen.push_back(GetState());
        if (nestedIn == name)
        {
            nestedIn.clear();
            DeliverEvent(nestedEvent);
        }
    }

#define RECORD(name)                                                                                         \
    void name() override                                                                                     \
    {                                                                                                        \
        Record(#name);                                                                                       \
    }
    RECORD(CheckCallStatus)
    RECORD(StartNotification)
    RECORD(SetSignalLevel)
    RECORD(SetStartTime)
    RECORD(SetRoamingStatus)
    RECORD(SetServiceIndication)
    RECORD(IsModemInserted)
    RECORD(IsModemRemoved)
    RECORD(CloseAdapter)
    RECORD(DisconnectAndCloseAdapter)
    RECORD(UpdateTime)
    RECORD(SmsReqHandler)
    RECORD(SmsReqHandlerInRasDialState)
    RECORD(SmsReqHandlerQueued)
    RECORD(ForceDisconnect)
    RECORD(RuleStartConnection)
    RECORD(RuleStopConnection)
    RECORD(OnCardDetected)
    RECORD(QueryDevice)
    RECORD(ExecuteGenericQuery)
    RECORD(GenericQueryFailure)
    RECORD(DetachedDeviceArrival)
    RECORD(DetachedDeviceRemoval)
    RECORD(DetachedDeviceChange)
    RECORD(DeviceResetDetected)
    RECORD(QueryPower)
    RECORD(SetPowerOn)
    RECORD(SetPowerOff)
    RECORD(QueryGprsRegistrationStatus)
    RECORD(QueryRegistrationStatus)
    RECORD(UpdateDiagnostics)
    RECORD(te_CheckSmsStatus)
    RECORD(te_GetRegister)
    RECORD(te_UpdateCardInfo)
    RECORD(te_PerformInternalCardTask)
    RECORD(acIn_Initialize)
    RECORD(acOut_Initialize)
    RECORD(acIn_NoCard)
    RECORD(acOut_NoCard)
    RECORD(acIn_SearchingForCarrier)
    RECORD(acOut_SearchingForCarrier)
    RECORD(acIn_ProcessPPP)
    RECORD(acIn_AvailableNetwork)
    RECORD(acOut_AvailableNetwork)
    RECORD(acIn_Connected)
    RECORD(acOut_Connected)
    RECORD(acIn_CardLocked)
    RECORD(acOut_CardLocked)
    RECORD(acIn_CheckSim)
    RECORD(acOut_CheckSim)
    RECORD(acIn_Card)
    RECORD(acOut_Card)
    RECORD(acIn_DeviceIsNotReady)
    RECORD(acOut_DeviceIsNotReady)
    RECORD(acIn_NoSim)
    RECORD(acIn_Disabled)
    RECORD(acOut_Disabled)
    RECORD(acIn_CheckRegStatus)
    RECORD(acOut_CheckRegStatus)
    RECORD(acIn_Detached)
    RECORD(acOut_Detached)
    RECORD(acIn_PendingCardRemoval)
    RECORD(acOut_PendingCardRemoval)
    RECORD(acIn_CheckPower)
    RECORD(acOut_CheckPower)
    RECORD(acIn_PowerOff)
    RECORD(acOut_PowerOff)
    RECORD(acIn_PowerOn)
    RECORD(acOut_PowerOn)
    RECORD(acIn_PowerOnAndCardUnlocked)
    RECORD(acOut_PowerOnAndCardUnlocked)
    RECORD(acIn_PowerDisabled)
    RECORD(acOut_PowerDisabled)
#undef RECORD
};

struct ROW
{
    FSM_STATE from;
    FSM_EVENT event;
    const char* calls; // in the order they run
    FSM_STATE to;
};

// Every row of the table: what the state does with the event, written out in full.
const ROW kRows[] = {
    {FSM_STATE::st_InitFsm, tn_Start, "acIn_Initialize", FSM_STATE::st_Initialize},
    {FSM_STATE::st_Initialize, tn_PendingCardRemoval, "acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_Initialize, tn_DeviceReady, "acIn_Card acIn_CheckPower", FSM_STATE::st_CheckPower},
    {FSM_STATE::st_Initialize, tn_DeviceNotReady, "acIn_DeviceIsNotReady", FSM_STATE::st_DeviceIsNotReady},
    {FSM_STATE::st_Initialize, tn_GetRegister, "te_GetRegister", FSM_STATE::st_Initialize},
    {FSM_STATE::st_Initialize, tn_DeviceReset, "IsModemInserted", FSM_STATE::st_Initialize},
    {FSM_STATE::st_Initialize, tn_GenericRequest, "GenericQueryFailure", FSM_STATE::st_Initialize},
    {FSM_STATE::st_Initialize, tn_CheckModemInserted, "IsModemInserted", FSM_STATE::st_Initialize},
    {FSM_STATE::st_Initialize, tn_Disable, "acIn_Disabled", FSM_STATE::st_Disabled},
    {FSM_STATE::st_Initialize, tn_CardRemoved, "acIn_NoCard", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoCardOrPower, tn_PendingCardRemoval, "acOut_NoCard acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_NoCardOrPower, tn_CheckInserted, "IsModemInserted", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoCardOrPower, tn_DeviceReady, "acOut_NoCard acIn_Card acIn_CheckPower",
     FSM_STATE::st_CheckPower},
    {FSM_STATE::st_NoCardOrPower, tn_CheckModemRemoved, "IsModemInserted", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoCardOrPower, tn_DeviceNotReady, "acOut_NoCard acIn_DeviceIsNotReady",
     FSM_STATE::st_DeviceIsNotReady},
    {FSM_STATE::st_NoCardOrPower, tn_GetRegister, "te_GetRegister", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoCardOrPower, tn_DeviceReset, "IsModemInserted", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoCardOrPower, tn_GenericRequest, "GenericQueryFailure", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoCardOrPower, tn_SmsRequest, "SmsReqHandlerQueued", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoCardOrPower, tn_QueryDevice, "QueryDevice", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoCardOrPower, tn_CheckModemInserted, "IsModemInserted", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoCardOrPower, tn_Disable, "acOut_NoCard acIn_Disabled", FSM_STATE::st_Disabled},
    {FSM_STATE::st_DeviceIsNotReady, tn_PendingCardRemoval, "acOut_DeviceIsNotReady acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_DeviceIsNotReady, tn_CheckInserted, "IsModemInserted", FSM_STATE::st_DeviceIsNotReady},
    {FSM_STATE::st_DeviceIsNotReady, tn_DeviceReady, "acOut_DeviceIsNotReady acIn_Card acIn_CheckPower",
     FSM_STATE::st_CheckPower},
    {FSM_STATE::st_DeviceIsNotReady, tn_GetRegister, "te_GetRegister", FSM_STATE::st_DeviceIsNotReady},
    {FSM_STATE::st_DeviceIsNotReady, tn_DeviceReset, "IsModemInserted", FSM_STATE::st_DeviceIsNotReady},
    {FSM_STATE::st_DeviceIsNotReady, tn_GenericRequest, "GenericQueryFailure",
     FSM_STATE::st_DeviceIsNotReady},
    {FSM_STATE::st_DeviceIsNotReady, tn_SmsRequest, "SmsReqHandlerQueued", FSM_STATE::st_DeviceIsNotReady},
    {FSM_STATE::st_DeviceIsNotReady, tn_Disable, "acOut_DeviceIsNotReady acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_DeviceIsNotReady, tn_CardRemoved, "acOut_DeviceIsNotReady acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_Disabled, tn_Enable, "acOut_Disabled acIn_Initialize", FSM_STATE::st_Initialize},
    {FSM_STATE::st_PendingCardRemoval, tn_RemovalComplete, "acOut_PendingCardRemoval acIn_Initialize",
     FSM_STATE::st_Initialize},
    {FSM_STATE::st_PendingCardRemoval, tn_Disable, "acOut_PendingCardRemoval acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_Detached, tn_Attach,
     "IsModemInserted acOut_Detached acIn_Card acIn_PowerOn acIn_PowerOnAndCardUnlocked acIn_CheckRegStatus "
     "acIn_SearchingForCarrier",
     FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_Detached, tn_CheckModemRemoved, "DetachedDeviceChange", FSM_STATE::st_Detached},
    {FSM_STATE::st_Detached, tn_GenericRequest, "ExecuteGenericQuery", FSM_STATE::st_Detached},
    {FSM_STATE::st_Detached, tn_QueryDevice, "DetachedDeviceArrival", FSM_STATE::st_Detached},
    {FSM_STATE::st_Detached, tn_CardRemoved, "DetachedDeviceRemoval", FSM_STATE::st_Detached},
    {FSM_STATE::st_CheckPower, tn_PendingCardRemoval, "acOut_CheckPower acOut_Card acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_CheckPower, tn_Detach, "acOut_CheckPower acOut_Card acIn_Detached",
     FSM_STATE::st_Detached},
    {FSM_STATE::st_CheckPower, tn_PowerDisabled, "acOut_CheckPower acIn_PowerDisabled",
     FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_CheckPower, tn_InternalCardTask, "te_PerformInternalCardTask", FSM_STATE::st_CheckPower},
    {FSM_STATE::st_CheckPower, tn_QueryPower, "QueryPower", FSM_STATE::st_CheckPower},
    {FSM_STATE::st_CheckPower, tn_CheckModemRemoved, "IsModemRemoved", FSM_STATE::st_CheckPower},
    {FSM_STATE::st_CheckPower, tn_PowerOn, "acOut_CheckPower acIn_PowerOn acIn_CheckSim",
     FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckPower, tn_CheckSms, "te_CheckSmsStatus", FSM_STATE::st_CheckPower},
    {FSM_STATE::st_CheckPower, tn_GetRegister, "te_GetRegister", FSM_STATE::st_CheckPower},
    {FSM_STATE::st_CheckPower, tn_DeviceReset, "DeviceResetDetected acOut_CheckPower acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_CheckPower, tn_GenericRequest, "ExecuteGenericQuery", FSM_STATE::st_CheckPower},
    {FSM_STATE::st_CheckPower, tn_SmsRequest, "SmsReqHandlerQueued", FSM_STATE::st_CheckPower},
    {FSM_STATE::st_CheckPower, tn_CloseAdapter, "CloseAdapter acOut_CheckPower acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_CheckPower, tn_Disable, "acOut_CheckPower acOut_Card acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_CheckPower, tn_CardRemoved, "acOut_CheckPower acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_CheckPower, tn_PowerOff, "acOut_CheckPower acIn_PowerOff", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_PendingCardRemoval, "acOut_PowerOff acOut_Card acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_PowerOff, tn_Detach, "acOut_PowerOff acOut_Card acIn_Detached", FSM_STATE::st_Detached},
    {FSM_STATE::st_PowerOff, tn_SetPowerOn, "SetPowerOn", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_PowerDisabled, "acOut_PowerOff acIn_PowerDisabled",
     FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_PowerOff, tn_InternalCardTask, "te_PerformInternalCardTask", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_QueryPower, "QueryPower", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_CheckModemRemoved, "IsModemRemoved", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_PowerOn, "acOut_PowerOff acIn_PowerOn acIn_CheckSim", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_PowerOff, tn_CheckSms, "te_CheckSmsStatus", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_GetRegister, "te_GetRegister", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_DeviceReset, "DeviceResetDetected acOut_PowerOff acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_PowerOff, tn_GenericRequest, "ExecuteGenericQuery", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_SmsRequest, "SmsReqHandlerQueued", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_CloseAdapter, "CloseAdapter acOut_PowerOff acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_PowerOff, tn_UpdateCardInfo, "te_UpdateCardInfo", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_PowerOff, tn_Disable, "acOut_PowerOff acOut_Card acIn_Disabled", FSM_STATE::st_Disabled},
    {FSM_STATE::st_PowerOff, tn_CardRemoved, "acOut_PowerOff acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_PowerDisabled, tn_PendingCardRemoval,
     "acOut_PowerDisabled acOut_Card acIn_PendingCardRemoval", FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_PowerDisabled, tn_Detach, "acOut_PowerDisabled acOut_Card acIn_Detached",
     FSM_STATE::st_Detached},
    {FSM_STATE::st_PowerDisabled, tn_InternalCardTask, "te_PerformInternalCardTask",
     FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_PowerDisabled, tn_QueryPower, "QueryPower", FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_PowerDisabled, tn_CheckModemRemoved, "IsModemRemoved", FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_PowerDisabled, tn_PowerOn, "acOut_PowerDisabled acIn_PowerOn acIn_CheckSim",
     FSM_STATE::st_CheckSim},
    {FSM_STATE::st_PowerDisabled, tn_CheckSms, "te_CheckSmsStatus", FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_PowerDisabled, tn_GetRegister, "te_GetRegister", FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_PowerDisabled, tn_DeviceReset,
     "DeviceResetDetected acOut_PowerDisabled acOut_Card acIn_NoCard", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_PowerDisabled, tn_GenericRequest, "ExecuteGenericQuery", FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_PowerDisabled, tn_SmsRequest, "SmsReqHandlerQueued", FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_PowerDisabled, tn_CloseAdapter, "CloseAdapter acOut_PowerDisabled acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_PowerDisabled, tn_UpdateCardInfo, "te_UpdateCardInfo", FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_PowerDisabled, tn_Disable, "acOut_PowerDisabled acOut_Card acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_PowerDisabled, tn_CardRemoved, "acOut_PowerDisabled acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_PowerDisabled, tn_PowerOff, "acOut_PowerDisabled acIn_PowerOff", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_CheckSim, tn_PendingCardRemoval,
     "acOut_CheckSim acOut_PowerOn acOut_Card acIn_PendingCardRemoval", FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_CheckSim, tn_Detach, "acOut_CheckSim acOut_PowerOn acOut_Card acIn_Detached",
     FSM_STATE::st_Detached},
    {FSM_STATE::st_CheckSim, tn_PowerDisabled, "acOut_CheckSim acOut_PowerOn acIn_PowerDisabled",
     FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_CheckSim, tn_SimReady,
     "acOut_CardLocked acOut_CheckSim acIn_PowerOnAndCardUnlocked acIn_CheckRegStatus "
     "acIn_SearchingForCarrier",
     FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_CheckSim, tn_InternalCardTask, "te_PerformInternalCardTask", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckSim, tn_QueryPower, "QueryPower", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckSim, tn_UpdateSignal, "SetSignalLevel", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckSim, tn_SetPowerOff, "SetPowerOff", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckSim, tn_CardLocked, "acOut_CheckSim acIn_CardLocked", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CheckSim, tn_CheckModemRemoved, "IsModemRemoved", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckSim, tn_CheckSms, "te_CheckSmsStatus", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckSim, tn_GetRegister, "te_GetRegister", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckSim, tn_DeviceReset,
     "DeviceResetDetected acOut_CheckSim acOut_PowerOn acOut_Card acIn_NoCard", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_CheckSim, tn_GenericRequest, "ExecuteGenericQuery", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckSim, tn_SmsRequest, "SmsReqHandlerQueued", FSM_STATE::st_CheckSim},
    {FSM_STATE::st_CheckSim, tn_NoSim, "acOut_CheckSim acIn_NoSim", FSM_STATE::st_NoSim},
    {FSM_STATE::st_CheckSim, tn_CloseAdapter,
     "CloseAdapter acOut_CheckSim acOut_PowerOn acOut_Card acIn_NoCard", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_CheckSim, tn_Disable, "acOut_CheckSim acOut_PowerOn acOut_Card acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_CheckSim, tn_CardRemoved, "acOut_CheckSim acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_CheckSim, tn_PowerOff, "acOut_CheckSim acOut_PowerOn acIn_PowerOff",
     FSM_STATE::st_PowerOff},
    {FSM_STATE::st_CardLocked, tn_PendingCardRemoval,
     "acOut_CardLocked acOut_PowerOn acOut_Card acIn_PendingCardRemoval", FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_CardLocked, tn_Detach, "acOut_CardLocked acOut_PowerOn acOut_Card acIn_Detached",
     FSM_STATE::st_Detached},
    {FSM_STATE::st_CardLocked, tn_PowerDisabled, "acOut_CardLocked acOut_PowerOn acIn_PowerDisabled",
     FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_CardLocked, tn_SimReady,
     "acOut_CardLocked acIn_PowerOnAndCardUnlocked acIn_CheckRegStatus acIn_SearchingForCarrier",
     FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_CardLocked, tn_InternalCardTask, "te_PerformInternalCardTask", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_RoamingChanged, "SetRoamingStatus", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_QueryPower, "QueryPower", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_UpdateSignal, "SetSignalLevel", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_SetPowerOff, "SetPowerOff", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_CardLocked, "acIn_CardLocked", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_CheckModemRemoved, "IsModemRemoved", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_CheckSms, "te_CheckSmsStatus", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_GetRegister, "te_GetRegister", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_DeviceReset,
     "DeviceResetDetected acOut_CardLocked acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_CardLocked, tn_GenericRequest, "ExecuteGenericQuery", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_SmsRequest, "SmsReqHandlerQueued", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_CardLocked, tn_CloseAdapter,
     "CloseAdapter acOut_CardLocked acOut_PowerOn acOut_Card acIn_NoCard", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_CardLocked, tn_Disable, "acOut_CardLocked acOut_PowerOn acOut_Card acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_CardLocked, tn_CardRemoved, "acOut_CardLocked acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_CardLocked, tn_PowerOff, "acOut_CardLocked acOut_PowerOn acIn_PowerOff",
     FSM_STATE::st_PowerOff},
    {FSM_STATE::st_NoSim, tn_PendingCardRemoval, "acOut_PowerOn acOut_Card acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_NoSim, tn_Detach, "acOut_PowerOn acOut_Card acIn_Detached", FSM_STATE::st_Detached},
    {FSM_STATE::st_NoSim, tn_PowerDisabled, "acOut_PowerOn acIn_PowerDisabled", FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_NoSim, tn_InternalCardTask, "te_PerformInternalCardTask", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_RoamingChanged, "SetRoamingStatus", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_QueryPower, "QueryPower", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_UpdateSignal, "SetSignalLevel UpdateDiagnostics", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_SetPowerOff, "SetPowerOff", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_CardLocked, "acIn_CardLocked", FSM_STATE::st_CardLocked},
    {FSM_STATE::st_NoSim, tn_CheckModemRemoved, "IsModemRemoved", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_CheckSms, "te_CheckSmsStatus", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_GetRegister, "te_GetRegister", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_DeviceReset, "DeviceResetDetected acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoSim, tn_GenericRequest, "ExecuteGenericQuery", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_SmsRequest, "SmsReqHandlerQueued", FSM_STATE::st_NoSim},
    {FSM_STATE::st_NoSim, tn_CloseAdapter, "CloseAdapter acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoSim, tn_Disable, "acOut_PowerOn acOut_Card acIn_Disabled", FSM_STATE::st_Disabled},
    {FSM_STATE::st_NoSim, tn_CardRemoved, "acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_NoSim, tn_PowerOff, "acOut_PowerOn acIn_PowerOff", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_SearchingForCarrier, tn_PendingCardRemoval,
     "acOut_SearchingForCarrier acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card "
     "acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_SearchingForCarrier, tn_Detach,
     "acOut_SearchingForCarrier acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card "
     "acIn_Detached",
     FSM_STATE::st_Detached},
    {FSM_STATE::st_SearchingForCarrier, tn_SearchCarrier,
     "acOut_SearchingForCarrier acIn_SearchingForCarrier", FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_PowerDisabled,
     "acOut_SearchingForCarrier acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn "
     "acIn_PowerDisabled",
     FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_SearchingForCarrier, tn_InternalCardTask, "te_PerformInternalCardTask",
     FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_RoamingChanged, "SetRoamingStatus",
     FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_QueryPower, "QueryPower", FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_UpdateSignal, "SetSignalLevel", FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_SetPowerOff, "SetPowerOff", FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_CardLocked,
     "acOut_SearchingForCarrier acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acIn_CardLocked",
     FSM_STATE::st_CardLocked},
    {FSM_STATE::st_SearchingForCarrier, tn_CheckModemRemoved, "IsModemRemoved",
     FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_CheckSms, "te_CheckSmsStatus", FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_Connected,
     "acOut_SearchingForCarrier acOut_CheckRegStatus acIn_Connected", FSM_STATE::st_Connected},
    {FSM_STATE::st_SearchingForCarrier, tn_GetRegister, "te_GetRegister", FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_DeviceReset,
     "DeviceResetDetected acOut_SearchingForCarrier acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked "
     "acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_SearchingForCarrier, tn_GenericRequest, "ExecuteGenericQuery",
     FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_SmsRequest, "SmsReqHandlerQueued",
     FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_SearchingForCarrier, tn_CloseAdapter,
     "CloseAdapter acOut_SearchingForCarrier acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn "
     "acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_SearchingForCarrier, tn_NetworkAvailable,
     "acOut_SearchingForCarrier acIn_AvailableNetwork", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_SearchingForCarrier, tn_Disable,
     "acOut_SearchingForCarrier acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card "
     "acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_SearchingForCarrier, tn_CardRemoved,
     "acOut_SearchingForCarrier acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card "
     "acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_SearchingForCarrier, tn_PowerOff,
     "acOut_SearchingForCarrier acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn "
     "acIn_PowerOff",
     FSM_STATE::st_PowerOff},
    {FSM_STATE::st_AvailableNetwork, tn_PendingCardRemoval,
     "acOut_AvailableNetwork acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card "
     "acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_AvailableNetwork, tn_Detach,
     "acOut_AvailableNetwork acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card "
     "acIn_Detached",
     FSM_STATE::st_Detached},
    {FSM_STATE::st_AvailableNetwork, tn_SearchCarrier, "acOut_AvailableNetwork acIn_SearchingForCarrier",
     FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_AvailableNetwork, tn_PowerDisabled,
     "acOut_AvailableNetwork acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn "
     "acIn_PowerDisabled",
     FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_AvailableNetwork, tn_InternalCardTask, "te_PerformInternalCardTask",
     FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_RoamingChanged, "SetRoamingStatus", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_QueryPower, "QueryPower", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_UpdateSignal, "SetSignalLevel", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_SetPowerOff, "SetPowerOff", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_CardLocked,
     "acOut_AvailableNetwork acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acIn_CardLocked",
     FSM_STATE::st_CardLocked},
    {FSM_STATE::st_AvailableNetwork, tn_CheckModemRemoved, "IsModemRemoved", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_StartConnection,
     "RuleStartConnection acOut_AvailableNetwork acOut_CheckRegStatus acIn_ProcessPPP",
     FSM_STATE::st_ProcessPPP},
    {FSM_STATE::st_AvailableNetwork, tn_CheckSms, "te_CheckSmsStatus", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_Connected,
     "acOut_AvailableNetwork acOut_CheckRegStatus acIn_Connected", FSM_STATE::st_Connected},
    {FSM_STATE::st_AvailableNetwork, tn_GetRegister, "te_GetRegister", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_DeviceReset,
     "DeviceResetDetected acOut_AvailableNetwork acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked "
     "acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_AvailableNetwork, tn_GenericRequest, "ExecuteGenericQuery",
     FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_SmsRequest, "SmsReqHandler", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_CloseAdapter,
     "CloseAdapter acOut_AvailableNetwork acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn "
     "acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_AvailableNetwork, tn_NetworkAvailable, "SetServiceIndication",
     FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_AvailableNetwork, tn_Disable,
     "acOut_AvailableNetwork acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card "
     "acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_AvailableNetwork, tn_CardRemoved,
     "acOut_AvailableNetwork acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card "
     "acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_AvailableNetwork, tn_PowerOff,
     "acOut_AvailableNetwork acOut_CheckRegStatus acOut_PowerOnAndCardUnlocked acOut_PowerOn acIn_PowerOff",
     FSM_STATE::st_PowerOff},
    {FSM_STATE::st_ProcessPPP, tn_PendingCardRemoval,
     "acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_ProcessPPP, tn_Detach,
     "acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_Detached", FSM_STATE::st_Detached},
    {FSM_STATE::st_ProcessPPP, tn_SearchCarrier, "ForceDisconnect acIn_CheckRegStatus acIn_AvailableNetwork",
     FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_ProcessPPP, tn_PowerDisabled,
     "ForceDisconnect acOut_PowerOnAndCardUnlocked acOut_PowerOn acIn_PowerDisabled",
     FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_ProcessPPP, tn_PppMessage, "acIn_ProcessPPP", FSM_STATE::st_ProcessPPP},
    {FSM_STATE::st_ProcessPPP, tn_InternalCardTask, "te_PerformInternalCardTask", FSM_STATE::st_ProcessPPP},
    {FSM_STATE::st_ProcessPPP, tn_ConnectionStopped, "acIn_CheckRegStatus acIn_AvailableNetwork",
     FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_ProcessPPP, tn_RoamingChanged, "SetRoamingStatus", FSM_STATE::st_ProcessPPP},
    {FSM_STATE::st_ProcessPPP, tn_StopConnection, "ForceDisconnect acIn_CheckRegStatus acIn_AvailableNetwork",
     FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_ProcessPPP, tn_CardLocked, "acOut_PowerOnAndCardUnlocked acIn_CardLocked",
     FSM_STATE::st_CardLocked},
    {FSM_STATE::st_ProcessPPP, tn_CheckModemRemoved, "IsModemRemoved", FSM_STATE::st_ProcessPPP},
    {FSM_STATE::st_ProcessPPP, tn_Connected, "SetStartTime acIn_Connected", FSM_STATE::st_Connected},
    {FSM_STATE::st_ProcessPPP, tn_DeviceReset,
     "DeviceResetDetected acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_ProcessPPP, tn_GenericRequest, "ExecuteGenericQuery", FSM_STATE::st_ProcessPPP},
    {FSM_STATE::st_ProcessPPP, tn_SmsRequest, "SmsReqHandlerInRasDialState", FSM_STATE::st_ProcessPPP},
    {FSM_STATE::st_ProcessPPP, tn_CloseAdapter,
     "DisconnectAndCloseAdapter acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_ProcessPPP, tn_Disable,
     "ForceDisconnect acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_ProcessPPP, tn_CardRemoved,
     "acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_NoCard", FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_ProcessPPP, tn_PowerOff,
     "ForceDisconnect acOut_PowerOnAndCardUnlocked acOut_PowerOn acIn_PowerOff", FSM_STATE::st_PowerOff},
    {FSM_STATE::st_Connected, tn_PendingCardRemoval,
     "acOut_Connected acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_PendingCardRemoval",
     FSM_STATE::st_PendingCardRemoval},
    {FSM_STATE::st_Connected, tn_Detach,
     "acOut_Connected acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_Detached",
     FSM_STATE::st_Detached},
    {FSM_STATE::st_Connected, tn_SearchCarrier,
     "acOut_Connected acIn_CheckRegStatus acIn_SearchingForCarrier", FSM_STATE::st_SearchingForCarrier},
    {FSM_STATE::st_Connected, tn_PowerDisabled,
     "ForceDisconnect acOut_Connected acOut_PowerOnAndCardUnlocked acOut_PowerOn acIn_PowerDisabled",
     FSM_STATE::st_PowerDisabled},
    {FSM_STATE::st_Connected, tn_PppMessage, "acOut_Connected acIn_ProcessPPP", FSM_STATE::st_ProcessPPP},
    {FSM_STATE::st_Connected, tn_InternalCardTask, "te_PerformInternalCardTask", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_ConnectionStopped,
     "acOut_Connected acIn_CheckRegStatus acIn_AvailableNetwork", FSM_STATE::st_AvailableNetwork},
    {FSM_STATE::st_Connected, tn_RoamingChanged, "SetRoamingStatus", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_StopConnection, "RuleStopConnection", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_QueryPower, "QueryPower", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_UpdateSignal, "SetSignalLevel", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_CardLocked, "acOut_Connected acOut_PowerOnAndCardUnlocked acIn_CardLocked",
     FSM_STATE::st_CardLocked},
    {FSM_STATE::st_Connected, tn_CheckModemRemoved, "IsModemRemoved", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_CheckSms, "te_CheckSmsStatus", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_GetRegister, "te_GetRegister", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_DeviceReset,
     "DeviceResetDetected acOut_Connected acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_Connected, tn_GenericRequest, "ExecuteGenericQuery", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_SmsRequest, "SmsReqHandlerInRasDialState", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_CloseAdapter,
     "DisconnectAndCloseAdapter acOut_Connected acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card "
     "acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_Connected, tn_UpdateTime, "UpdateTime", FSM_STATE::st_Connected},
    {FSM_STATE::st_Connected, tn_Disable,
     "acOut_Connected acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_Disabled",
     FSM_STATE::st_Disabled},
    {FSM_STATE::st_Connected, tn_CardRemoved,
     "acOut_Connected acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_NoCard",
     FSM_STATE::st_NoCardOrPower},
    {FSM_STATE::st_Connected, tn_PowerOff,
     "ForceDisconnect acOut_Connected acOut_PowerOnAndCardUnlocked acOut_PowerOn acIn_PowerOff",
     FSM_STATE::st_PowerOff},
};

TEST(StateMachine, EveryRowRunsItsActionsInOrderAndEndsInItsTarget)
{
    for (const ROW& row : kRows)
    {
        RecordingEngine engine;
        engine.SetState(row.from);
        engine.DeliverEvent(row.event);
        EXPECT_EQ(engine.Calls(), row.calls) << static_cast<int>(row.from) << " on event " << row.event;
        EXPECT_EQ(engine.GetState(), row.to) << static_cast<int>(row.from) << " on event " << row.event;
    }
}

TEST(StateMachine, EventsThatAStateDoesNotListAreIgnored)
{
    int listed = 0;
    for (int state = 0; state < FSM_STATE_COUNT; ++state)
    {
        for (int event = tn_PendingCardRemoval; event <= tn_Enable; ++event)
        {
            bool inTable = false;
            for (const ROW& row : kRows)
                inTable = inTable || (static_cast<int>(row.from) == state && row.event == event);
            if (inTable)
            {
                ++listed;
                continue;
            }
            RecordingEngine engine;
            engine.SetState(static_cast<FSM_STATE>(state));
            engine.DeliverEvent(static_cast<FSM_EVENT>(event));
            EXPECT_TRUE(engine.calls.empty()) << state << " on event " << event << ": " << engine.Calls();
            EXPECT_EQ(static_cast<int>(engine.GetState()), state);
        }
    }
    EXPECT_EQ(listed, static_cast<int>(std::size(kRows)));
}

TEST(StateMachine, ExitAndEntryActionsAlreadySeeTheTarget)
{
    RecordingEngine engine;
    engine.SetState(FSM_STATE::st_Connected);
    engine.DeliverEvent(tn_CardRemoved);
    ASSERT_EQ(engine.Calls(),
              "acOut_Connected acOut_PowerOnAndCardUnlocked acOut_PowerOn acOut_Card acIn_NoCard");
    for (FSM_STATE seen : engine.statesSeen)
        EXPECT_EQ(seen, FSM_STATE::st_NoCardOrPower);
    EXPECT_STREQ(engine.GetStateName(), "st_NoCardOrPower");
}

TEST(StateMachine, TheTransitionsOwnActionRunsInTheSourceState)
{
    RecordingEngine engine;
    engine.SetState(FSM_STATE::st_Detached);
    engine.DeliverEvent(tn_Attach);
    EXPECT_EQ(engine.statesSeen.front(), FSM_STATE::st_Detached);
    EXPECT_EQ(engine.GetState(), FSM_STATE::st_SearchingForCarrier);
}

// An action that reports a card ready delivers the readiness event while it runs.
TEST(StateMachine, AnInternalActionMayMoveTheMachineOn)
{
    RecordingEngine engine;
    engine.SetState(FSM_STATE::st_Initialize);
    engine.nestedIn = "IsModemInserted";
    engine.nestedEvent = tn_DeviceReady;
    engine.DeliverEvent(tn_CheckModemInserted);
    EXPECT_EQ(engine.Calls(), "IsModemInserted acIn_Card acIn_CheckPower");
    EXPECT_EQ(engine.GetState(), FSM_STATE::st_CheckPower);
}

// A transition works from the state that handled its event, whatever its action did meanwhile.
TEST(StateMachine, ANestedEventInATransitionsActionLeavesTheOuterTransitionWhole)
{
    RecordingEngine engine;
    engine.SetState(FSM_STATE::st_CheckPower);
    engine.nestedIn = "DeviceResetDetected";
    engine.nestedEvent = tn_PowerOn;
    engine.DeliverEvent(tn_DeviceReset);
    EXPECT_EQ(engine.Calls(), "DeviceResetDetected acOut_CheckPower acIn_PowerOn acIn_CheckSim "
                              "acOut_CheckPower acOut_Card acIn_NoCard");
    EXPECT_EQ(engine.GetState(), FSM_STATE::st_NoCardOrPower);
}

TEST(StateMachine, StartCountsOnlyInTheFirstState)
{
    RecordingEngine engine;
    EXPECT_EQ(engine.GetState(), FSM_STATE::st_InitFsm);
    engine.DeliverEvent(tn_Start);
    engine.DeliverEvent(tn_Start);
    EXPECT_EQ(engine.Calls(), "acIn_Initialize");
    EXPECT_EQ(engine.GetState(), FSM_STATE::st_Initialize);
}

} // namespace
} // namespace VelnorFsmGprs
