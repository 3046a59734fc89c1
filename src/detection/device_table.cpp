// The drivers of the library, one row a device type. The types that name no row create nothing.
#include "detection/device_table.h"

#include <vector>

// Each driver family defines the creation function of its rows, so that detection names its drivers
// without depending on their headers.
CBaseDevice* CreateGprsModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemSierraSMS(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemGrowell(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemType20(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemType62(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemType63(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateDynamicDevice(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsOptionDev(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemBenQ(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemSeiko(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemEricsson(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemOption(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemHuaweiGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemHtc(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCPhsGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreatePhsModemPin(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCPhsModemAirH(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCPhsModemAstel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCFomaGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateFomaModemMotorola(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemSierra(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemHuawei(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemNokia(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemSierra(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemNwtEvdo(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemSierraEvdo(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateCdmaModemAirPrime(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
CBaseDevice* CreateGprsModemNwtPhoenix(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

namespace
{

// type, driver, manager only, gateway transport
const std::vector<DEVICE_DRIVER_ROW> kDeviceDrivers = {
    {WAN_DEV_GPRS_GENERIC, &CreateGprsModemGeneric, false, false},
    {WAN_DEV_GPRS_NOVATEL, &CreateGprsModemNovatel, false, true},
    {WAN_DEV_GPRS_SIERRA, &CreateGprsModemSierra, false, false},
    {WAN_DEV_GPRS_GENERIC_4, &CreateGprsModemGeneric, false, false},
    {WAN_DEV_CDMA_GENERIC, &CreateCdmaModemGeneric, false, false},
    {WAN_DEV_CDMA_NOVATEL, &CreateCdmaModemNovatel, false, false},
    {WAN_DEV_CDMA_SIERRA_SMS, &CreateCdmaModemSierraSMS, false, false},
    {WAN_DEV_CDMA_GROWELL, &CreateCdmaModemGrowell, false, false},
    {WAN_DEV_CDMA_TYPE20, &CreateCdmaModemType20, false, false},
    {WAN_DEV_CDMA_TYPE62, &CreateCdmaModemType62, false, false},
    {WAN_DEV_CDMA_TYPE63, &CreateCdmaModemType63, false, false},
    {WAN_DEV_GPRS_OPTION_DEV, &CreateGprsOptionDev, false, false},
    {WAN_DEV_GPRS_BENQ, &CreateGprsModemBenQ, false, false},
    {WAN_DEV_GPRS_ERICSSON, &CreateGprsModemEricsson, false, false},
    {WAN_DEV_GPRS_SEIKO, &CreateGprsModemSeiko, false, false},
    {WAN_DEV_GPRS_OPTION, &CreateGprsModemOption, false, false},
    {WAN_DEV_PHS_GENERIC, &CreateCPhsGeneric, false, false},
    {WAN_DEV_PHS_PIN, &CreatePhsModemPin, false, false},
    {WAN_DEV_PHS_AIRH, &CreateCPhsModemAirH, false, false},
    {WAN_DEV_FOMA_GENERIC, &CreateCFomaGeneric, false, false},
    {WAN_DEV_PHS_ASTEL, &CreateCPhsModemAstel, false, false},
    {WAN_DEV_FOMA_GENERIC_26, &CreateCFomaGeneric, false, false},
    {WAN_DEV_FOMA_MOTOROLA, &CreateFomaModemMotorola, true, false},
    {WAN_DEV_GPRS_NOVATEL_31, &CreateGprsModemNovatel, false, true},
    {WAN_DEV_GPRS_HUAWEI_GENERIC, &CreateGprsModemHuaweiGeneric, false, false},
    {WAN_DEV_GPRS_HUAWEI, &CreateGprsModemHuawei, false, false},
    {WAN_DEV_GPRS_NOKIA, &CreateGprsModemNokia, false, false},
    {WAN_DEV_GPRS_HTC, &CreateGprsModemHtc, false, false},
    {WAN_DEV_GPRS_RIM, &CreateGprsModemRim, false, false},
    {WAN_DEV_CDMA_SIERRA, &CreateCdmaModemSierra, false, false},
    {WAN_DEV_CDMA_NWT_EVDO, &CreateCdmaModemNwtEvdo, false, false},
    {WAN_DEV_CDMA_SIERRA_EVDO, &CreateCdmaModemSierraEvdo, false, false},
    {WAN_DEV_CDMA_RIM, &CreateCdmaModemRim, false, false},
    {WAN_DEV_CDMA_AIRPRIME, &CreateCdmaModemAirPrime, false, false},
    {WAN_DEV_GPRS_NWT_PHOENIX, &CreateGprsModemNwtPhoenix, false, false},
    {WAN_DEV_DYNAMIC, &CreateDynamicDevice, true, false},
};

std::span<const DEVICE_DRIVER_ROW> g_activeTable{kDeviceDrivers};

} // namespace

std::span<const DEVICE_DRIVER_ROW> GetDeviceDriverTable()
{
    return g_activeTable;
}

const DEVICE_DRIVER_ROW* FindDeviceDriver(DWORD type)
{
    for (const DEVICE_DRIVER_ROW& row : g_activeTable)
    {
        if (row.Type == type)
            return &row;
    }
    return nullptr;
}

DWORD ResolveCommType(const DEVICE_DRIVER_ROW& row, DWORD recordCommType)
{
    return row.GatewayComm ? COMM_TYPE_GATEWAY : recordCommType;
}

CDeviceDriverTableScope::CDeviceDriverTableScope(std::span<const DEVICE_DRIVER_ROW> table)
    : m_previous(g_activeTable)
{
    g_activeTable = table;
}

CDeviceDriverTableScope::~CDeviceDriverTableScope()
{
    g_activeTable = m_previous;
}
