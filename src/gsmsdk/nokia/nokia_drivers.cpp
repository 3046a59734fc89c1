// The creation function of the Nokia WWAN SDK driver's row in the device table.
#include "detection/device_table.h"
#include "gsmsdk/nokia/gprs_modem_nokia.h"

CBaseDevice* CreateGprsModemNokia(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemNokia>(hWnd, features);
}
