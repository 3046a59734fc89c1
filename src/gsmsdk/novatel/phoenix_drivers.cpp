// The creation function of the automation-server driver's row in the device table.
#include "detection/device_table.h"
#include "gsmsdk/novatel/gprs_modem_nwt_phoenix.h"

CBaseDevice* CreateGprsModemNwtPhoenix(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemNwtPhoenix>(hWnd, features);
}
