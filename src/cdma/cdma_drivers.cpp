// The creation functions of the CDMA AT drivers' rows in the device table.
#include "cdma/cdma_modem_generic.h"
#include "detection/device_table.h"

CBaseDevice* CreateCdmaModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemGeneric>(hWnd, features);
}
