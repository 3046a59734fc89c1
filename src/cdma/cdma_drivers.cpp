// The creation functions of the CDMA AT drivers' rows in the device table.
#include "cdma/airprime/cdma_modem_airprime.h"
#include "cdma/cdma_modem_generic.h"
#include "cdma/cdma_variants.h"
#include "cdma/growell/cdma_modem_growell.h"
#include "cdma/novatel/cdma_modem_novatel.h"
#include "cdma/rim/cdma_modem_rim.h"
#include "cdma/sierra/cdma_modem_sierra_sms.h"
#include "detection/device_table.h"

CBaseDevice* CreateCdmaModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemGeneric>(hWnd, features);
}

CBaseDevice* CreateCdmaModemType20(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemType20>(hWnd, features);
}

CBaseDevice* CreateCdmaModemType62(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemType62>(hWnd, features);
}

CBaseDevice* CreateCdmaModemType63(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemType63>(hWnd, features);
}

CBaseDevice* CreateCdmaModemSierraSMS(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemSierraSMS>(hWnd, features);
}

CBaseDevice* CreateCdmaModemGrowell(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemGrowell>(hWnd, features);
}

CBaseDevice* CreateCdmaModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemNovatel>(hWnd, features);
}

CBaseDevice* CreateCdmaModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemRim>(hWnd, features);
}

CBaseDevice* CreateCdmaModemAirPrime(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CdmaModemAirPrime>(hWnd, features);
}
