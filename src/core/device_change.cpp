// Device-change broadcasts to the hidden window, on the caller's thread: a new port starts a card
// search, the loss of the card's port or handle drops the card, a change of the device tree makes
// the machine check that its card is still there. A few cards known by name are removed in order:
// the removal query is granted only once the state machine has closed the card.
#include "core/fsm_implementation.h"

#include "detection/device_record.h"
#include "support/pellum/os_version.h"
#include "support/sondrel/diagnostic.h"

#include <windows.h>
#include <dbt.h>
#include <setupapi.h>
#include <cfgmgr32.h>

#include <cstdio>
#include <vector>

namespace VelnorFsmGprs
{

namespace
{

// How long the caller's thread stays blocked after posting a removal, so that the event processor
// closes the port before Windows goes on with the removal.
constexpr DWORD kQueryRemoveSleepMs = 3000;
constexpr DWORD kSlowCardQueryRemoveSleepMs = 6000; // cards that take longer to let go of a handle
constexpr DWORD kRemovePendingSleepMs = 2000;

constexpr size_t kDeviceNameChars = 512;
constexpr DWORD kDescriptionChars = 215;
constexpr DWORD kInstanceIdChars = 512;
// Room beyond the size that SetupAPI asks for, in case its answer leaves out the terminator.
constexpr DWORD kInterfaceDetailSlack = 6;
// A bounded slice of the wait for the device shut-down, after which the wait asks whether anything
// can still set the event.
constexpr DWORD kShutdownWaitSliceMs = 250;

// Only the Windows 9x family names the device of a device-node broadcast in a way that the orderly
// removal can use.
bool DeviceNodeBroadcastsUsed()
{
    return IsWin9xFamily();
}

DWORD BroadcastType(LPARAM data)
{
    return data ? reinterpret_cast<const DEV_BROADCAST_HDR*>(data)->dbch_devicetype : 0;
}

const char* BroadcastPort(LPARAM data)
{
    return BroadcastType(data) == DBT_DEVTYP_PORT
               ? reinterpret_cast<const DEV_BROADCAST_PORT_A*>(data)->dbcp_name
               : nullptr;
}

// The device-info list of SetupAPI, destroyed in every case.
class CDeviceInfoSet
{
public:
    CDeviceInfoSet() : m_hSet(::SetupDiCreateDeviceInfoList(nullptr, nullptr)) {}
    ~CDeviceInfoSet()
    {
        if (m_hSet != INVALID_HANDLE_VALUE)
            ::SetupDiDestroyDeviceInfoList(m_hSet);
    }
    CDeviceInfoSet(const CDeviceInfoSet&) = delete;
    CDeviceInfoSet& operator=(const CDeviceInfoSet&) = delete;
    bool IsValid() const { return m_hSet != INVALID_HANDLE_VALUE; }
    operator HDEVINFO() const { return m_hSet; }

private:
    HDEVINFO m_hSet;
};

// "class description\device description" of a device instance, cut to the buffer.
bool GetDevNodeDescription(DEVINST instance, char* buffer, DWORD size)
{
    char instanceId[kInstanceIdChars] = {};
    if (::CM_Get_Device_IDA(instance, instanceId, kInstanceIdChars, 0) != CR_SUCCESS)
        return false;
    CDeviceInfoSet set;
    if (!set.IsValid())
        return false;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    if (!::SetupDiOpenDeviceInfoA(set, instanceId, nullptr, 0, &device))
        return false;
    char classDescription[kDescriptionChars + 1] = {};
    ::SetupDiGetClassDescriptionA(&device.ClassGuid, classDescription, kDescriptionChars, nullptr);
    char description[kDescriptionChars + 1] = {};
    if (!::SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_DEVICEDESC, nullptr,
                                             reinterpret_cast<BYTE*>(description), kDescriptionChars,
                                             nullptr))
        return false;
    std::snprintf(buffer, size, "%s\\%s", classDescription, description);
    return true;
}

bool GetDevInstFromInterface(const char* path, DEVINST* instance)
{
    CDeviceInfoSet set;
    if (!set.IsValid())
        return false;
    SP_DEVICE_INTERFACE_DATA deviceInterface{};
    deviceInterface.cbSize = sizeof(deviceInterface);
    if (!::SetupDiOpenDeviceInterfaceA(set, path, 0, &deviceInterface))
        return false;
    DWORD required = 0;
    if (::SetupDiGetDeviceInterfaceDetailA(set, &deviceInterface, nullptr, 0, &required, nullptr) ||
        ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::vector<BYTE> detailBuffer(required + kInterfaceDetailSlack);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(detailBuffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A); // 5 at 32 bits
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    if (!::SetupDiGetDeviceInterfaceDetailA(set, &deviceInterface, detail, required, nullptr, &device) ||
        !device.DevInst)
        return false;
    *instance = device.DevInst;
    return true;
}

// The device name of a device-node broadcast, when one can be read.
bool DeviceNodeName(LPARAM data, char (&name)[kDeviceNameChars])
{
    if (BroadcastType(data) != DBT_DEVTYP_DEVNODE)
        return false;
    const DEVINST instance = reinterpret_cast<const DEV_BROADCAST_DEVNODE*>(data)->dbcd_devnode;
    return GetDevNodeDescription(instance, name, kDeviceNameChars);
}

} // namespace

BOOL CGprsFsmImplementation::IsInPendingRemoveTable(const CString& name)
{
    const int slash = name.Find('\\');
    const CString description = slash >= 0 ? name.Mid(slash + 1) : name;
    for (int i = 0; i < m_arrOrderlyRemovalCards.GetSize(); ++i)
    {
        if (description.CompareNoCase(m_arrOrderlyRemovalCards[i]) == 0)
            return TRUE;
    }
    return FALSE;
}

bool CGprsFsmImplementation::CardPortMatches(const char* broadcastPort)
{
    // Under m_DeviceLock: the event processor rewrites the record while a broadcast arrives.
    CSingleLock lock(&m_DeviceLock, TRUE);
    return broadcastPort && IsSamePortName(m_CurDevInfo.Strings[WAN_DEV_STR_PORT_NAME], broadcastPort);
}

void CGprsFsmImplementation::WaitForDeviceShutdown(HANDLE other)
{
    HANDLE handles[] = {m_hDeviceShutdown, other};
    const int count = other ? 2 : 1;
    for (;;)
    {
        // Before Open, after the processor ended, and in the states that ignore both a disable and a
        // pending removal, nothing will set the event: waiting on would hang the caller's thread.
        const FSM_STATE state = GetState();
        if (!m_pProcessorThread || m_bProcessorEnded || state == FSM_STATE::st_InitFsm ||
            state == FSM_STATE::st_Detached)
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "No device shut-down to wait for in %s", GetStateName());
            return;
        }
        const DWORD result = WaitMessageLoop(handles, count, kShutdownWaitSliceMs);
        if (result != WAIT_TIMEOUT)
            return;
    }
}

LRESULT CGprsFsmImplementation::OnDeviceChange(WPARAM event, LPARAM data)
{
    char interfaceName[kDeviceNameChars] = {};
    DEVINST interfaceInstance = 0;
    if (BroadcastType(data) == DBT_DEVTYP_DEVICEINTERFACE &&
        GetDevInstFromInterface(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(data)->dbcc_name,
                                &interfaceInstance) &&
        GetDevNodeDescription(interfaceInstance, interfaceName, kDeviceNameChars))
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "DeviceChange event received (%lu, %lu) Device Name: '%s'",
                          static_cast<unsigned long>(event), static_cast<unsigned long>(data), interfaceName);
    }
    else
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "DeviceChange event received (%lu, %lu)",
                          static_cast<unsigned long>(event), static_cast<unsigned long>(data));
    }

    const char* port = BroadcastPort(data);
    char nodeName[kDeviceNameChars] = {};
    switch (event)
    {
    case DBT_DEVICEARRIVAL:
        CDiagnostic::Log(WAN_FSM_LOG, "System detected a new device");
        if (DeviceNodeBroadcastsUsed() && DeviceNodeName(data, nodeName))
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "# DBT_DEVICEARRIVAL : %s\n", nodeName);
            if (IsInPendingRemoveTable(nodeName))
                PostAction(ACTION_REMOVAL_COMPLETE);
        }
        if (port)
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "Device name: %s", port);
            CopyPortName(m_szNewDevicePort, sizeof(m_szNewDevicePort), port);
            ::SetEvent(m_hFindDevices);
            PostAction(ACTION_QUERY_DEVICE);
            return 0;
        }
        break;

    case DBT_DEVICEQUERYREMOVE:
        CDiagnostic::Log(WAN_FSM_LOG, "Something is requesting removal");
        if (DeviceNodeBroadcastsUsed() && DeviceNodeName(data, nodeName))
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "# DBT_DEVICEQUERYREMOVE : %s\n", nodeName);
            if (IsInPendingRemoveTable(nodeName))
            {
                PostAction(ACTION_PENDING_CARD_REMOVAL);
                if (m_hDeviceShutdown.IsValid())
                    WaitForDeviceShutdown(nullptr);
                CDiagnostic::Log(WAN_FSM_LOG, "Shutting down device is complete!\n");
            }
        }
        if (port && CardPortMatches(port))
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "Removing device name: %s", port);
            ::SetEvent(m_hFindDevices);
            PostAction(ACTION_CARD_REMOVED);
            ::Sleep(kQueryRemoveSleepMs);
        }
        if (BroadcastType(data) == DBT_DEVTYP_HANDLE)
        {
            HANDLE handle = reinterpret_cast<const DEV_BROADCAST_HANDLE*>(data)->dbch_handle;
            bool ours = false;
            {
                // The processor may delete the driver meanwhile; the lock keeps it while it is asked.
                CSingleLock lock(&m_DeviceLock, TRUE);
                ours = m_pDevice && m_pDevice->CompareHandle(handle);
            }
            if (ours)
            {
                CDiagnostic::Logf(WAN_FSM_LOG, "Removing device handle: %p", handle);
                ::SetEvent(m_hFindDevices);
                PostAction(ACTION_CARD_REMOVED);
                const bool slow =
                    m_eDeviceType == WAN_DEV_CDMA_AIRPRIME || m_eDeviceType == WAN_DEV_GPRS_NOVATEL_31;
                ::Sleep(slow ? kSlowCardQueryRemoveSleepMs : kQueryRemoveSleepMs);
            }
        }
        break;

    case DBT_DEVICEQUERYREMOVEFAILED:
        CDiagnostic::Log(WAN_FSM_LOG, "Removal aborted");
        if (DeviceNodeBroadcastsUsed() && DeviceNodeName(data, nodeName))
            CDiagnostic::Logf(WAN_FSM_LOG, "# DBT_DEVICEQUERYREMOVEFAILED : %s\n", nodeName);
        break;

    case DBT_DEVICEREMOVEPENDING:
        CDiagnostic::Log(WAN_FSM_LOG, "Something is about to be removed");
        if (port)
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "Device name: %s\n", port);
            if (CardPortMatches(port))
            {
                ::SetEvent(m_hFindDevices);
                PostAction(ACTION_CARD_REMOVED);
                ::Sleep(kRemovePendingSleepMs);
            }
        }
        break;

    case DBT_DEVICEREMOVECOMPLETE:
        CDiagnostic::Log(WAN_FSM_LOG, "A device is gone");
        if (DeviceNodeBroadcastsUsed() && DeviceNodeName(data, nodeName) && IsInPendingRemoveTable(nodeName))
        {
            PostAction(ACTION_REMOVAL_COMPLETE);
            break;
        }
        if (port)
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "Device name: %s", port);
            if (CardPortMatches(port))
            {
                ::SetEvent(m_hFindDevices);
                PostAction(ACTION_CARD_REMOVED);
            }
        }
        break;

    case DBT_DEVNODES_CHANGED:
        CDiagnostic::Log(WAN_FSM_LOG, "DBT_DEVNODES_CHANGED");
        ::SetEvent(m_hFindDevices);
        PostAction(ACTION_CHECK_MODEM_REMOVED);
        break;

    default:
        break;
    }
    return TRUE;
}

} // namespace VelnorFsmGprs
