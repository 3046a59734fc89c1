// The creation function of the Sierra Wireless GSM driver's row in the device table.
#include "detection/device_table.h"
#include "gsmsdk/sierra/gprs_modem_sierra.h"

CBaseDevice* CreateGprsModemSierra(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemSierra>(hWnd, features);
}
