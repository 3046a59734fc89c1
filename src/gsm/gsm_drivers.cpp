// The creation functions of the GSM AT drivers' rows in the device table.
#include "detection/device_table.h"
#include "gsm/gprs_modem_generic.h"
#include "gsm/novatel/gprs_modem_novatel.h"
#include "gsm/rim/gprs_modem_rim.h"

CBaseDevice* CreateGprsModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemGeneric>(hWnd, features);
}

CBaseDevice* CreateGprsModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemNovatel>(hWnd, features);
}

CBaseDevice* CreateGprsModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemRim>(hWnd, features);
}
