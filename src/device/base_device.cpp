// The device interface's own bodies: construction, DeleteDevice and the defaults of slots 74-79.
#include "device/base_device.h"

namespace
{
constexpr int kNoActiveProfile = -1;
} // namespace

CBaseDevice::CBaseDevice(const DEVICE_FEATURE_STRUCT*) {}

CBaseDevice::CBaseDevice(const CBaseDevice&) : CWanSmsInterface() {}

CBaseDevice& CBaseDevice::operator=(const CBaseDevice&)
{
    return *this;
}

CBaseDevice::~CBaseDevice() = default;

void CBaseDevice::DeleteDevice(CBaseDevice* device)
{
    if (!device)
        return;
    device->PreDelete();
    delete device;
}

bool CBaseDevice::SetMonitor(PORT_MONITOR_CALLBACK, void*)
{
    return false;
}

bool CBaseDevice::SendRawData(const BYTE*, DWORD)
{
    return false;
}

bool CBaseDevice::QueryGenericCommand(CString&)
{
    return false;
}

bool CBaseDevice::SetSmsEmailRelay(const CString&)
{
    return false;
}

bool CBaseDevice::SetActiveProfile(int)
{
    return false;
}

int CBaseDevice::GetActiveProfile()
{
    return kNoActiveProfile;
}
