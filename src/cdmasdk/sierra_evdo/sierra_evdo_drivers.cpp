// The creation function of the Sierra Wireless EV-DO driver's row in the device table.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "detection/device_table.h"

CBaseDevice* CreateCdmaModemSierraEvdo(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemSierraEvdo>(hWnd, features);
}
