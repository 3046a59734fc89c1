// The property store and the snapshot records. Drivers learn the card's state piece by piece on their
// own threads while the connection manager reads it on others, so every value is copied under the
// device lock and every snapshot is filled under one hold of it.
#include "device/gprs_device.h"

namespace
{
// An SMS address as the property store keeps it: wide, with its byte size (terminator included) in the
// SMS parameter block, 0 when there is none.
void StoreSmsAddress(CStringW& stored, DWORD& storedBytes, const CString& address)
{
    const CStringW wide(address);
    if (!stored.IsEmpty() && stored == wide)
        return;
    stored.Empty();
    storedBytes = 0;
    if (wide.IsEmpty())
        return;
    stored = wide;
    storedBytes = static_cast<DWORD>((wide.GetLength() + 1) * sizeof(wchar_t));
}
} // namespace

#define WAN_DEVICE_STRING_ACCESSOR_BODIES(Name)                                                              \
    CString GprsDevice::Get##Name##Value()                                                                   \
    {                                                                                                        \
        return GetLocked(m_str##Name);                                                                       \
    }                                                                                                        \
    void GprsDevice::Set##Name##Value(const CString& value)                                                  \
    {                                                                                                        \
        SetLocked(m_str##Name, value);                                                                       \
    }
WAN_DEVICE_STRING_PROPERTIES(WAN_DEVICE_STRING_ACCESSOR_BODIES)
#undef WAN_DEVICE_STRING_ACCESSOR_BODIES

DWORD GprsDevice::GetServiceTypeValue()
{
    return GetLocked(m_dwServiceType);
}

void GprsDevice::SetServiceTypeValue(DWORD value)
{
    SetLocked(m_dwServiceType, value);
}

WAN_DEV_POWER_LEVEL_ENUM GprsDevice::GetPowerLevelValue()
{
    return GetLocked(m_ePowerLevel);
}

void GprsDevice::SetPowerLevelValue(WAN_DEV_POWER_LEVEL_ENUM level)
{
    SetLocked(m_ePowerLevel, level);
}

DWORD GprsDevice::GetSupportedPowerLevelValue()
{
    return GetLocked(m_dwSupportedPowerLevels);
}

void GprsDevice::SetSupportedPowerLevelValue(DWORD mask)
{
    SetLocked(m_dwSupportedPowerLevels, mask);
}

bool GprsDevice::IsRadioOn()
{
    const WAN_DEV_POWER_LEVEL_ENUM level = GetPowerLevelValue();
    return level == WAN_DEV_POWER_NONE || level == WAN_DEV_POWER_ON;
}

bool GprsDevice::QueryMissingIdentity(DWORD fields)
{
    struct IDENTITY_ROW
    {
        DWORD field;
        CString (GprsDevice::*get)();
        bool (GprsDevice::*query)();
    };
    // In the order in which a card is asked.
    static const IDENTITY_ROW kRows[] = {
        {IDENTITY_MANUFACTURER, &GprsDevice::GetManufacturerValue, &GprsDevice::QueryManufacturersIdentity},
        {IDENTITY_MODEL, &GprsDevice::GetModemIdentifyValue, &GprsDevice::QueryModemIdentity},
        {IDENTITY_REVISION, &GprsDevice::GetRevisionNumberIdentityValue, &GprsDevice::QueryRevisionNumber},
        {IDENTITY_IMSI, &GprsDevice::GetIMSIValue, &GprsDevice::QueryIMSI},
        {IDENTITY_IMEI, &GprsDevice::GetImeiValue, &GprsDevice::QueryImei},
    };
    bool ok = true;
    for (const IDENTITY_ROW& row : kRows)
    {
        if ((fields & row.field) && (this->*row.get)().IsEmpty() && !(this->*row.query)())
            ok = false;
    }
    return ok;
}

void GprsDevice::ForgetIdentity(DWORD fields)
{
    if (fields & IDENTITY_MANUFACTURER)
        SetManufacturerValue(CString());
    if (fields & IDENTITY_MODEL)
        SetModemIdentifyValue(CString());
    if (fields & IDENTITY_REVISION)
        SetRevisionNumberIdentityValue(CString());
    if (fields & IDENTITY_IMSI)
        SetIMSIValue(CString());
    if (fields & IDENTITY_IMEI)
        SetImeiValue(CString());
}

void GprsDevice::SetTcpWindowSizeValue(DWORD size)
{
    SetLocked(m_dwTcpWindowSize, size);
}

DWORD GprsDevice::GetTcpWindowSizeValue()
{
    return GetLocked(m_dwTcpWindowSize);
}

// --- SMS storages, addresses and status records
// -------------------------------------------------------------

DWORD GprsDevice::GetSmsReadMemsValue()
{
    return GetLocked(m_SmsParams.dwReadableStorages);
}

void GprsDevice::SetSmsReadMemsValue(DWORD mask)
{
    SetLocked(m_SmsParams.dwReadableStorages, mask);
}

DWORD GprsDevice::GetSmsWriteMemsValue()
{
    return GetLocked(m_SmsParams.dwWritableStorages);
}

void GprsDevice::SetSmsWriteMemsValue(DWORD mask)
{
    SetLocked(m_SmsParams.dwWritableStorages, mask);
}

DWORD GprsDevice::GetSmsReceiveMemsValue()
{
    return GetLocked(m_SmsParams.dwReceiveStorages);
}

void GprsDevice::SetSmsReceiveMemsValue(DWORD mask)
{
    SetLocked(m_SmsParams.dwReceiveStorages, mask);
}

WAN_DEV_MEM_ENUM GprsDevice::GetSmsReadMemValue()
{
    return GetLocked(m_eSmsReadMem);
}

void GprsDevice::SetSmsReadMemValue(WAN_DEV_MEM_ENUM storage)
{
    SetLocked(m_eSmsReadMem, storage);
}

WAN_DEV_MEM_ENUM GprsDevice::GetSmsWriteMemValue()
{
    return GetLocked(m_eSmsWriteMem);
}

void GprsDevice::SetSmsWriteMemValue(WAN_DEV_MEM_ENUM storage)
{
    SetLocked(m_eSmsWriteMem, storage);
}

WAN_DEV_MEM_ENUM GprsDevice::GetSmsReceiveMemValue()
{
    return static_cast<WAN_DEV_MEM_ENUM>(GetLocked(m_SmsParams.Current.dwReceiveStorage));
}

void GprsDevice::SetSmsReceiveMemValue(WAN_DEV_MEM_ENUM storage)
{
    SetLocked(m_SmsParams.Current.dwReceiveStorage, static_cast<DWORD>(storage));
}

CString GprsDevice::GetSmsCenterAddrValue()
{
    return CString(GetLocked(m_strSmsCenterAddr));
}

void GprsDevice::SetSmsCenterAddrValue(const CString& address)
{
    CSingleLock lock(&m_csDevice, TRUE);
    StoreSmsAddress(m_strSmsCenterAddr, m_SmsParams.Current.dwServiceCentreSize, address);
}

CString GprsDevice::GetSmsEmailRelayValue()
{
    return CString(GetLocked(m_strSmsEmailRelay));
}

void GprsDevice::SetSmsEmailRelayValue(const CString& address)
{
    CSingleLock lock(&m_csDevice, TRUE);
    StoreSmsAddress(m_strSmsEmailRelay, m_SmsParams.Current.dwRelaySize, address);
}

bool GprsDevice::GetSmsStatusStruct(WAN_DEV_MEM_ENUM storage, WAN_SMS_STATUS_STRUCT* status)
{
    if (!status)
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    return m_SmsMap.Lookup(storage, *status) != FALSE;
}

void GprsDevice::SetSmsStatusStruct(WAN_DEV_MEM_ENUM storage, WAN_SMS_STATUS_STRUCT* status)
{
    if (!status)
        return;
    CSingleLock lock(&m_csDevice, TRUE);
    m_SmsMap.SetAt(storage, *status);
}

// --- snapshots
// ------------------------------------------------------------------------------------------------

bool GprsDevice::SetDeviceRegInfo(DEV_REG_INFO_STRUCT* info)
{
    if (!info)
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    SetDeviceNameValue(info->strDeviceName);
    SetDriverKeyValue(info->strDriverKey);
    SetDeviceInstanceIdValue(info->strDeviceInstanceId);
    return true;
}

bool GprsDevice::GetHardwareInfo(DEV_HW_INFO_STRUCT* info)
{
    if (!info)
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    info->strComPort = m_strComPort;
    info->dwBaudRate = m_dwBaudRate;
    info->cParity = m_cParity;
    info->byDataBits = m_byDataBits;
    info->dwStopBits = m_dwStopBits;
    info->strFwVersion = m_strFwVersion;
    info->strHwVersion = m_strHwVersion;
    info->strSerialNumber = m_strSerialNumber;
    info->strManufacturer = m_strManufacturer;
    info->strModemIdentify = m_strModemIdentify;
    info->strRevisionNumberIdentity = m_strRevisionNumberIdentity;
    info->strRevisionBuildDate = m_strRevisionBuildDate;
    info->strImei = m_strImei;
    return true;
}

bool GprsDevice::GetNetAccessInfo(DEV_ACCESS_INFO_STRUCT* info)
{
    if (!info)
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    info->dwHomeNetwork = m_dwAccessValue;
    info->strAccessText = m_strAccessText;
    info->strImsi = m_strIMSI;
    info->strSmsCenterAddr = CString(m_strSmsCenterAddr);
    info->strSubNumber = m_strSubNumber;
    info->strSmsEmailRelay = CString(m_strSmsEmailRelay);
    info->strMsid = m_strMSID;
    info->strIccId = m_strIccId;
    info->dwNumProfiles = static_cast<DWORD>(m_nNumProfiles);
    info->dwActiveProfile = static_cast<DWORD>(m_nActiveProfile);
    info->dwNumNams = static_cast<DWORD>(m_nNumNams);
    info->dwActiveNam = static_cast<DWORD>(m_nActiveNam);
    return true;
}

bool GprsDevice::GetNetworkInfo(DEV_NET_INFO_STRUCT* info)
{
    if (!info)
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    info->dwServiceType = m_dwServiceType;
    info->nRssiDbm = m_nRssiDbm;
    info->dwSignalPercent = m_dwSignalPercent;
    info->bPlmnModeFlag = m_bPlmnModeFlag;
    info->bOprSelectionMode = m_bOprSelectionMode;
    info->dwRegStatus = m_dwRegStatus;
    info->dwGprsRegStatus = m_dwGprsRegStatus;
    return true;
}

bool GprsDevice::GetCarrierInfo(DEV_CARRIER_INFO_STRUCT* info)
{
    if (!info)
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    info->strCarrier = m_strCarrier;
    info->strNwkOprId = m_strNwkOprId;
    info->dwLac = m_nLac;
    info->dwCellId = m_nCellId;
    return true;
}

bool GprsDevice::GetConnectionStatus(DEV_CONN_STATUS_STRUCT* status)
{
    if (!status)
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    status->strAdapterName = m_strAdapterName;
    status->strAdapterDescription = m_strAdapterDescription;
    status->dwIpAddress = m_dwIpAddress;
    status->dwGatewayAddress = m_dwGatewayAddress;
    status->dwBytesSent = m_dwBytesSent;
    status->dwBytesReceived = m_dwBytesReceived;
    status->dwBps = m_dwBps;
    status->nRasMsgId = m_nRasMsgID;
    return true;
}

bool GprsDevice::GetDevStatus(DEV_STATUS_STRUCT* status)
{
    if (!status)
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    status->dwSupportedPowerLevel = m_dwSupportedPowerLevels;
    status->dwPowerLevel = m_ePowerLevel;
    status->bPinState = m_dwPinState;
    status->dwBatteryLevel = m_dwBatteryLevel;
    status->dwPortError = m_dwPortError;
    status->bPowerApiInUse = m_bPowerApiInUse;
    return true;
}
