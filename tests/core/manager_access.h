// Reaches the connection manager's members that the stories of the core test programs arrange or
// check, with the processor either stopped (the queue then shows what was posted) or running.
#pragma once

#include "core/fsm_implementation.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace VelnorFsmGprs
{

struct CFsmTestAccess
{
    using C = CGprsFsmImplementation;
    static std::vector<UINT> QueuedIds(C& manager)
    {
        CSingleLock lock(&manager.m_QueueLock, TRUE);
        std::vector<UINT> ids;
        for (const ACTION_RECORD& record : manager.m_ActionQueue)
            ids.push_back(record->m_nId);
        return ids;
    }
    static void ClearQueue(C& manager) { manager.EmptyActionQueue(); }
    // Opened: as after the card's port opened; otherwise the device is in place but the polls that
    // need an open port leave it alone.
    static void SetDevice(C& manager, CBaseDevice* device, bool opened = true)
    {
        CSingleLock lock(&manager.m_DeviceLock, TRUE);
        manager.m_pDevice = device;
        manager.m_bDeviceOpen = opened && device != nullptr;
    }
    static void DeleteDevice(C& manager) { manager.DeleteDevice(); }
    static bool DeviceShutdownSet(C& manager)
    {
        return ::WaitForSingleObject(manager.m_hDeviceShutdown, 0) == WAIT_OBJECT_0;
    }
    static void SetCurrentAction(C& manager, CGprsActionList* action)
    {
        CSingleLock lock(&manager.m_QueueLock, TRUE);
        manager.m_pCurrentAction = action;
    }
    static CCriticalSectionLock& QueueLock(C& manager) { return manager.m_QueueLock; }
    static HANDLE AbortEvent(C& manager) { return manager.m_hAbortEvent; }
    static void RunSimCheck(C& manager)
    {
        CGprsActionList action(ACTION_CHECK_SIM, nullptr, 0, nullptr, nullptr, 0);
        manager.OnCheckSimAction(action);
    }
    // The PPP messages waiting for the dial state, as "state/error".
    static std::vector<std::string> PppMessages(C& manager)
    {
        CSingleLock lock(&manager.m_PppLock, TRUE);
        std::vector<std::string> messages;
        for (const PPP_MESSAGE& message : manager.m_PppMessages)
            messages.push_back(std::to_string(message.dwRasState) + "/" + std::to_string(message.dwRasError));
        return messages;
    }
    static DEV_BROADCAST_DEVICEINTERFACE_A DeviceInterfaceFilter(const GUID& classGuid)
    {
        return C::DeviceInterfaceFilter(classGuid);
    }
    static int OrderlyRemovalCards(C& manager) { return int(manager.m_arrOrderlyRemovalCards.GetSize()); }
    static bool IsOrderlyRemovalCard(C& manager, const char* name)
    {
        return manager.IsInPendingRemoveTable(CString(name)) != FALSE;
    }

    // --- power
    static void QueryPower(C& manager) { manager.QueryPower(); }
    static bool ExecuteSetPower(C& manager, bool on) { return manager.ExecuteSetPower(on, true); }
    static void OnPowerChange(C& manager, POWER_CHANGE_STRUCT* change) { manager.OnPowerChange(change); }
    static void EnterPowerOn(C& manager) { manager.acIn_PowerOn(); }
    static void EnterPowerOff(C& manager) { manager.acIn_PowerOff(); }
    static void EnterPowerDisabled(C& manager) { manager.acIn_PowerDisabled(); }
    // Each case enters one power state afresh, as though the machine had left the last one.
    static void ClearPowerFlags(C& manager)
    {
        CSingleLock lock(&manager.m_PowerLock, TRUE);
        manager.m_dwPowerFlags = 0;
    }
    static void SetRetry(C& manager, bool retry) { manager.m_bRetryPowerQuery = retry; }
    static bool Retry(C& manager) { return manager.m_bRetryPowerQuery; }
    static DWORD PowerResult(C& manager) { return manager.m_dwPowerResult; }
    static void ForgetPowerChanges(C& manager)
    {
        manager.m_dwLastPowerState = 0;
        manager.m_dwPowerResult = C::kNoPowerResult;
    }
    // The waits of the switch and the poll end at once, as they do while Close aborts them.
    static void Abort(C& manager) { ::SetEvent(manager.m_hAbortEvent); }

    // --- the other paths
    static void SetCardActive(C& manager, bool active) { manager.m_bCardActive = active; }
    static void SetDeviceType(C& manager, WAN_DEV_INTERFACE_ENUM type) { manager.m_eDeviceType = type; }
    static void SetPinLock(C& manager, DWORD pinLock)
    {
        CSingleLock lock(&manager.m_DeviceLock, TRUE);
        manager.m_CurDevInfo.Features[WAN_DEV_FEAT_PIN_LOCK] = pinLock;
    }
    static bool HasTimer(C& manager, UINT id) { return manager.IsTimerSet(id); }
    static void EnterCheckSim(C& manager) { manager.acIn_CheckSim(); }
    static void LeaveDetached(C& manager) { manager.acOut_Detached(); }
    // Takes the search's wake-up; it is an auto-reset event.
    static bool TakeFindDevices(C& manager)
    {
        return ::WaitForSingleObject(manager.m_hFindDevices, 0) == WAIT_OBJECT_0;
    }
    static void QueryRegistration(C& manager) { manager.QueryRegistrationStatus(); }
    static DWORD RegStatus(C& manager) { return manager.m_dwRegStatus; }
    static HWND Window(C& manager) { return manager.m_hWnd; }
    static void QueueMonitorRecord(C& manager, DWORD type, const char* text)
    {
        auto record = std::make_unique<MONITOR_RECORD>();
        record->dwType = type;
        const DWORD length = static_cast<DWORD>(std::strlen(text));
        record->pData.reset(new BYTE[length + 1]);
        std::memcpy(record->pData.get(), text, length + 1);
        record->dwLength = length;
        CSingleLock lock(&manager.m_MonitorLock, TRUE);
        manager.m_MonitorQueue.push_back(std::move(record));
    }
    static size_t MonitorRecords(C& manager)
    {
        CSingleLock lock(&manager.m_MonitorLock, TRUE);
        return manager.m_MonitorQueue.size();
    }
    static void SetMonitorOn(C& manager) { manager.m_bMonitorOn = true; }

    // --- registration, roaming, names, diagnostics, traffic and status
    static void SetRoamingStatus(C& manager) { manager.SetRoamingStatus(); }
    static void UpdateDiagnostics(C& manager) { manager.UpdateDiagnostics(); }
    static void UpdateTime(C& manager) { manager.UpdateTime(); }
    static void StartRates(C& manager, int period)
    {
        manager.m_nUserRatePeriod = period;
        manager.ResetRateStatistics();
    }
    // Puts the connection start the given number of seconds back.
    static void ConnectedSecondsAgo(C& manager, DWORD seconds)
    {
        manager.m_dwConnectStart = GetTickCount() - seconds * 1000 - 500;
    }
    static DWORD RoamingStatus(C& manager) { return manager.m_dwRoamingStatus; }
    static void SetPendingSelection(C& manager, bool pending)
    {
        manager.m_PendingOperator.bPending = pending;
    }
    static const char* ProfileName(C& manager)
    {
        return manager.m_bProfileName ? manager.m_szProfileName : nullptr;
    }
    static void ObsoleteGetProfile(C& manager) { manager.GetUsrConnProfile(); }
    static void LoadOperatorNames(C& manager) { manager.LoadOperatorNames(); }
    static size_t OperatorNames(C& manager) { return manager.m_EonsTable.GetCount(); }
    static void SetServiceIndication(C& manager) { manager.SetServiceIndication(); }
    static void QueryGpsData(C& manager) { manager.QueryGpsData(); }
    static void EnterCard(C& manager) { manager.acIn_Card(); }
    static void SelectOperator(C& manager, GENERIC_SELECT_OPERATOR_REQUEST& block)
    {
        manager.m_pGenericParam = &block;
        manager.GenericSelectOperator();
        manager.m_pGenericParam = nullptr;
    }
    static void EnterNoCard(C& manager) { manager.acIn_NoCard(); }
    static void SetSignalLevel(C& manager) { manager.SetSignalLevel(); }
    static void ProcessPpp(C& manager, DWORD state, DWORD error)
    {
        {
            CSingleLock lock(&manager.m_PppLock, TRUE);
            manager.m_PppMessages.push_back({state, error});
        }
        manager.acIn_ProcessPPP();
    }
};

} // namespace VelnorFsmGprs
