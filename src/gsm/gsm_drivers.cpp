// The creation functions of the GSM AT drivers' rows in the device table.
#include "detection/device_table.h"
#include "gsm/benq/gprs_modem_benq.h"
#include "gsm/ericsson/gprs_modem_ericsson.h"
#include "gsm/foma/foma_drivers.h"
#include "gsm/gprs_modem_generic.h"
#include "gsm/htc/gprs_modem_htc.h"
#include "gsm/huawei/gprs_modem_huawei_generic.h"
#include "gsm/option/gprs_modem_option.h"
#include "gsm/phs/phs_generic.h"
#include "gsm/seiko/gprs_modem_seiko.h"
#include "gsm/novatel/gprs_modem_novatel.h"
#include "gsm/rim/gprs_modem_rim.h"

CBaseDevice* CreateGprsModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemGeneric>(hWnd, features);
}

CBaseDevice* CreateGprsOptionDev(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsOptionDev>(hWnd, features);
}

CBaseDevice* CreateGprsModemOption(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemOption>(hWnd, features);
}

CBaseDevice* CreateGprsModemBenQ(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemBenQ>(hWnd, features);
}

CBaseDevice* CreateGprsModemEricsson(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemEricsson>(hWnd, features);
}

CBaseDevice* CreateGprsModemSeiko(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemSeiko>(hWnd, features);
}

CBaseDevice* CreateGprsModemHtc(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemHtc>(hWnd, features);
}

CBaseDevice* CreateGprsModemHuaweiGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemHuaweiGeneric>(hWnd, features);
}

CBaseDevice* CreateCPhsGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CPhsGeneric>(hWnd, features);
}

CBaseDevice* CreatePhsModemPin(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<PhsModemPin>(hWnd, features);
}

CBaseDevice* CreateCPhsModemAirH(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CPhsModemAirH>(hWnd, features);
}

CBaseDevice* CreateCPhsModemAstel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CPhsModemAstel>(hWnd, features);
}

CBaseDevice* CreateCFomaGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<CFomaGeneric>(hWnd, features);
}

CBaseDevice* CreateFomaModemMotorola(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<FomaModemMotorola>(hWnd, features);
}

CBaseDevice* CreateGprsModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemNovatel>(hWnd, features);
}

CBaseDevice* CreateGprsModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
{
    return CreateDriver<GprsModemRim>(hWnd, features);
}
