// The one table from device type (WAN_DEV_INTERFACE_ENUM) to driver class. Both device factories read
// it: the connection manager's, which opens the chosen card, and the probing factory of detection,
// which opens a port only to learn what answers there. A driver is added with one row.
//
// The table is constant; tests put a table of their own drivers in its place for one scope
// (CDeviceDriverTableScope), on the thread that then drives the factories.
#pragma once

#include "device/device_types.h"

#include <wan/wan_detection.h>

#include <new>
#include <span>

class CBaseDevice;

// Builds a driver; the plug-in device ignores the window. Null when the allocation fails.
typedef CBaseDevice* (*CREATE_DEVICE_FN)(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

struct DEVICE_DRIVER_ROW
{
    WAN_DEV_INTERFACE_ENUM Type;
    CREATE_DEVICE_FN Create;
    bool ManagerOnly; // only the connection manager's factory builds it, never the probe
    bool GatewayComm; // the driver reaches its card through the gateway library whatever the record says
};

// The constructor that every driver of the family offers: (window, feature record).
template <typename DRIVER> CBaseDevice* CreateDriver(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return new (std::nothrow) DRIVER(hWnd, features);
}

// The plug-in device takes the feature record alone.
template <typename DRIVER> CBaseDevice* CreateWindowlessDriver(HWND, const DEVICE_FEATURE_STRUCT* features)
{
    return new (std::nothrow) DRIVER(features);
}

// The table in force.
std::span<const DEVICE_DRIVER_ROW> GetDeviceDriverTable();

// The row of a type, or null when no driver serves it.
const DEVICE_DRIVER_ROW* FindDeviceDriver(DWORD type);

// The CommType that a driver of this type is built with: the gateway for the types that need it,
// else the record's own value.
DWORD ResolveCommType(const DEVICE_DRIVER_ROW& row, DWORD recordCommType);

// Puts another table in force for its lifetime; scopes nest.
class CDeviceDriverTableScope
{
public:
    explicit CDeviceDriverTableScope(std::span<const DEVICE_DRIVER_ROW> table);
    ~CDeviceDriverTableScope();
    CDeviceDriverTableScope(const CDeviceDriverTableScope&) = delete;
    CDeviceDriverTableScope& operator=(const CDeviceDriverTableScope&) = delete;

private:
    std::span<const DEVICE_DRIVER_ROW> m_previous;
};
