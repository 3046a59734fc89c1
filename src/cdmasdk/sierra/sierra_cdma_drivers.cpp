// The creation function of the Sierra Wireless CDMA driver's row in the device table.
#include "cdmasdk/sierra/cdma_modem_sierra.h"
#include "detection/device_table.h"

CBaseDevice* CreateCdmaModemSierra(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemSierra>(hWnd, features);
}
