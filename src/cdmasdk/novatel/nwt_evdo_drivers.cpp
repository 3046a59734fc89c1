// The creation function of the Novatel EV-DO driver's row in the device table.
#include "cdmasdk/novatel/cdma_modem_nwt_evdo.h"
#include "detection/device_table.h"

CBaseDevice* CreateCdmaModemNwtEvdo(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemNwtEvdo>(hWnd, features);
}
