// The creation function of the Huawei host API driver's row in the device table.
#include "detection/device_table.h"
#include "gsmsdk/huawei/gprs_modem_huawei.h"

CBaseDevice* CreateGprsModemHuawei(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemHuawei>(hWnd, features);
}
