// What a card answers that cannot do what a slot asks: identity, SIM, network, power, USSD, GPS and CDMA
// provisioning. Drivers override the slots their hardware supports.
#include "device/gprs_device.h"

namespace
{
// Period after a device change before the connection manager looks at the devices again.
constexpr int kDeviceChangeTimerMs = 2000;
} // namespace

// --- lifecycle --------------------------------------------------------------------------------------------

void GprsDevice::PreDelete() {}

void GprsDevice::CloseDevice() {}

bool GprsDevice::IsDeviceReady()
{
    return false;
}

bool GprsDevice::StartNotification(bool)
{
    return false;
}

bool GprsDevice::CompareHandle(void*)
{
    return false;
}

DEVICE_PRESENCE_ENUM GprsDevice::RequestDevicePresence()
{
    return DEVICE_PRESENCE_UNKNOWN;
}

void GprsDevice::PerformInternalCardTask() {}

int GprsDevice::GetDeviceChangeTimer()
{
    return kDeviceChangeTimerMs;
}

bool GprsDevice::QueryURC()
{
    return true;
}

bool GprsDevice::QueryActivityStatus()
{
    return false;
}

// --- identity ---------------------------------------------------------------------------------------------

bool GprsDevice::QueryCardInfo(bool)
{
    return false;
}

bool GprsDevice::QueryIMSI()
{
    return false;
}

bool GprsDevice::QueryIccId()
{
    return false;
}

bool GprsDevice::QueryBatteryStatus()
{
    return false;
}

bool GprsDevice::QuerySubNumber()
{
    return false;
}

bool GprsDevice::QueryManufacturersIdentity()
{
    return false;
}

bool GprsDevice::QueryModemIdentity()
{
    return false;
}

bool GprsDevice::QueryImei()
{
    return false;
}

bool GprsDevice::QueryRevisionNumber()
{
    return false;
}

bool GprsDevice::QuerySerialNumber()
{
    return false;
}

bool GprsDevice::IsCdmaDevice()
{
    return false;
}

CString GprsDevice::GetPhoneNum()
{
    return CString();
}

CString GprsDevice::GetMSID()
{
    return CString();
}

CString GprsDevice::GetIMSI()
{
    return CString();
}

// --- SIM security -----------------------------------------------------------------------------------------

bool GprsDevice::QuerySimPinInfo(bool)
{
    return false;
}

bool GprsDevice::QueryPlmnLock()
{
    return false;
}

bool GprsDevice::QueryPinEnabled()
{
    return false;
}

bool GprsDevice::SetPin(CString, CString)
{
    return false;
}

bool GprsDevice::SetSimSecurity(CString, bool)
{
    return false;
}

bool GprsDevice::ChgPin(CString, CString, DWORD)
{
    return false;
}

bool GprsDevice::GetTriplet(GSM_TRIPLET*)
{
    return false;
}

void GprsDevice::SetSpecialPassword(bool, const char*) {}

// --- network, operators and signal
// ----------------------------------------------------------------------------

bool GprsDevice::QueryAvailableOperators(COperatorInfoArray&)
{
    return false;
}

bool GprsDevice::SelectOperator(int, OP_INFO_ACT_ENUM)
{
    return false;
}

bool GprsDevice::QueryRegStatus()
{
    return false;
}

bool GprsDevice::QueryGprsRegStatus()
{
    return false;
}

bool GprsDevice::QueryNetworkInfo()
{
    return false;
}

bool GprsDevice::QueryRssi()
{
    return false;
}

bool GprsDevice::QueryCarrier()
{
    return false;
}

bool GprsDevice::QueryGsmBand()
{
    return false;
}

bool GprsDevice::SetGsmBand(E_FREQ_BAND)
{
    return false;
}

bool GprsDevice::SelectService(SERVICE_FEATURES_ENUM)
{
    return false;
}

SERVICE_FEATURES_ENUM GprsDevice::GetServiceSelection(DWORD*)
{
    return SERVICE_FEATURES_NONE;
}

// --- power ------------------------------------------------------------------------------------------------

WAN_RESULT_ENUM GprsDevice::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

bool GprsDevice::QueryPowerLevel()
{
    return false;
}

bool GprsDevice::QuerySupportedPowerLevel()
{
    return false;
}

// --- USSD and GPS -----------------------------------------------------------------------------------------

WAN_RESULT_ENUM GprsDevice::SetUSSD(bool)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::SendUSSD(BYTE*, int, BYTE)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::GetGPSData(WAN_DEV_GPS_DATA*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::GetSupportedGPSInfoType(DWORD*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

// --- CDMA provisioning ------------------------------------------------------------------------------------

bool GprsDevice::SetActiveNam(int)
{
    return false;
}

int GprsDevice::GetActiveNam()
{
    return kNoIndex;
}

bool GprsDevice::InitiateIOTA()
{
    return false;
}

bool GprsDevice::VerifyMSL(const char*)
{
    return false;
}

bool GprsDevice::SetDeviceLock(const char*)
{
    return false;
}

bool GprsDevice::SetPhoneNum(const char*)
{
    return false;
}

bool GprsDevice::SetMSID(const char*)
{
    return false;
}

UINT GprsDevice::GetLastMipError()
{
    return 0;
}
