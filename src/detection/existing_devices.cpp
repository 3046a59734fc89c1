#include "detection/existing_devices.h"

#include <platform/string_convert.h>

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

CExistingDevices::CExistingDevices(DWORD count) : m_nCount(count)
{
    m_Devices.SetSize(count);
}

CExistingDevices::~CExistingDevices() = default;

bool CExistingDevices::SelectDevice(const char* name)
{
    bool found = false;
    for (DWORD index = 0; index < m_nCount; ++index)
    {
        const WAN_DEVICE_INFO_STRUCT* record = m_Devices.GetAt(static_cast<INT_PTR>(index));
        const wchar_t* friendlyName = record ? record->Strings[WAN_DEV_STR_FRIENDLY_NAME] : nullptr;
        if (!friendlyName || !name)
            continue;
        if (WideToMultiByte(friendlyName) == name)
        {
            m_nSelected = static_cast<int>(index);
            found = true;
        }
    }
    return found;
}

bool CExistingDevices::SelectScannedDevice(int index)
{
    if (index < 0 || static_cast<DWORD>(index) >= m_nCount)
        return false;
    m_nScanIndex = index;
    return true;
}

void CExistingDevices::GetColumnValue(int column, char* buffer, DWORD size)
{
    const WAN_DEVICE_INFO_STRUCT* record = m_Devices.GetAt(m_nScanIndex);
    int index;
    switch (column)
    {
    case 0:
        index = WAN_DEV_STR_FRIENDLY_NAME;
        break;
    case 1:
        index = WAN_DEV_STR_PORT_NAME;
        break;
    default:
        return;
    }
    const wchar_t* text = record ? record->Strings[index] : nullptr;
    if (!text || !buffer)
        return;
    const std::string converted = WideToMultiByte(text);
    if (converted.size() < size)
        std::memcpy(buffer, converted.c_str(), converted.size() + 1);
}

void CExistingDevices::ScanDevices(bool) {}

bool CExistingDevices::GetScanComplete()
{
    return true;
}

unsigned CExistingDevices::GetScanCount()
{
    return m_nCount;
}

void CExistingDevices::AddDevice(DWORD index, WAN_DEVICE_INFO_STRUCT* info)
{
    // A negative index that a caller passed as a DWORD arrives here above INT_MAX, at either width.
    if (index > static_cast<DWORD>(INT_MAX))
        throw std::invalid_argument("CExistingDevices: negative device index");
    m_Devices.InsertAt(static_cast<INT_PTR>(index), info);
}

WAN_DEVICE_INFO_STRUCT* CExistingDevices::GetSelectedDevice()
{
    return m_Devices.GetAt(m_nSelected);
}
