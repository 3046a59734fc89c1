// The creation function of the plug-in device's row in the device table.
#include "detection/device_table.h"
#include "plugin/dynamic_device.h"

CBaseDevice* CreateDynamicDevice(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateWindowlessDriver<CDynamicDevice>(hWnd, features);
}
