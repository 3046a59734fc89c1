// What a device answers on its data-connection slots when no driver serves them: it cannot dial, keeps
// no RAS entry and reports no connection.
#include "device/gprs_device.h"

bool GprsDevice::Connect(HWND)
{
    return false;
}

bool GprsDevice::Disconnect(HWND, bool)
{
    return false;
}

bool GprsDevice::QueryConnectionStatus(bool)
{
    return false;
}

bool GprsDevice::IsSmsOkDuringRasConn()
{
    return false;
}

bool GprsDevice::DialStatus(UINT, long)
{
    return false;
}

long GprsDevice::DriverWindowProc(UINT, UINT, long)
{
    return 0;
}

bool GprsDevice::GetIpAddress()
{
    return false;
}

void GprsDevice::GetConnectionStatistics() {}

bool GprsDevice::SetUsrConnProfile(CUsrConnProfile*)
{
    return false;
}

bool GprsDevice::GetUSrConnProfile(int, CUsrConnProfile&)
{
    return false;
}

WAN_RESULT_ENUM GprsDevice::SetRasEntry(CUsrConnProfile*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

bool GprsDevice::ConvertIpToRas(CString&, WAN_RASIPADDR*)
{
    return false;
}

WAN_RESULT_ENUM GprsDevice::OverrideRasSettings(WAN_RASENTRY*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::DefaultRasSettings(WAN_RASENTRY*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::DeleteRasEntry(CUsrConnProfile*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

bool GprsDevice::GetConnectionStatus(bool)
{
    return false;
}

CString GprsDevice::GetDefaultDunName()
{
    return CString();
}

CString GprsDevice::GetDialNum(CUsrConnProfile::SERVICE_TYPE)
{
    return CString();
}
