// The drivers of the library, one row a device type. The types that name no row create nothing.
#include "detection/device_table.h"

#include <vector>

// Each driver family defines the creation function of its rows, so that detection names its drivers
// without depending on their headers.
CBaseDevice* CreateGprsModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateDynamicDevice(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

namespace
{

// type, driver, manager only, gateway transport
const std::vector<DEVICE_DRIVER_ROW> kDeviceDrivers = {
    {WAN_DEV_GPRS_GENERIC, &CreateGprsModemGeneric, false, false},
    {WAN_DEV_GPRS_GENERIC_4, &CreateGprsModemGeneric, false, false},
    {WAN_DEV_GPRS_NOVATEL, &CreateGprsModemNovatel, false, true},
    {WAN_DEV_GPRS_NOVATEL_31, &CreateGprsModemNovatel, false, true},
    {WAN_DEV_GPRS_RIM, &CreateGprsModemRim, false, false},
    {WAN_DEV_DYNAMIC, &CreateDynamicDevice, true, false},
};

std::span<const DEVICE_DRIVER_ROW> g_activeTable{kDeviceDrivers};

} // namespace

std::span<const DEVICE_DRIVER_ROW> GetDeviceDriverTable()
{
    return g_activeTable;
}

const DEVICE_DRIVER_ROW* FindDeviceDriver(DWORD type)
{
    for (const DEVICE_DRIVER_ROW& row : g_activeTable)
    {
        if (row.Type == type)
            return &row;
    }
    return nullptr;
}

DWORD ResolveCommType(const DEVICE_DRIVER_ROW& row, DWORD recordCommType)
{
    return row.GatewayComm ? COMM_TYPE_GATEWAY : recordCommType;
}

CDeviceDriverTableScope::CDeviceDriverTableScope(std::span<const DEVICE_DRIVER_ROW> table)
    : m_previous(g_activeTable)
{
    g_activeTable = table;
}

CDeviceDriverTableScope::~CDeviceDriverTableScope()
{
    g_activeTable = m_previous;
}
