// Enumeration of the setup classes "Modem" and "Ports" into the device manager's list, the power-API
// record, and the registry reads behind them.
#include "detection/detection_log.h"
#include "detection/device_manager.h"

#include <support/quillet/feature_manager.h>

#include <platform/string_convert.h>

#include <setupapi.h>

#include <cstring>

namespace
{

// SetupDiGetClassDevs: present devices of the current hardware profile.
constexpr DWORD kPresentInProfile = DIGCF_PRESENT | DIGCF_PROFILE;
static_assert(kPresentInProfile == 10);

// What a read leaves beyond the value so that it always ends in a terminator (two for a list).
constexpr DWORD kTerminatorSlack = 2 * sizeof(wchar_t);

// The power API reports a module whose radio is switched off as 2, one that is disabled as 3.
constexpr DWORD kPowerStateOff = 2;
constexpr DWORD kPowerStateDisabled = 3;
constexpr wchar_t kPowerApiFriendlyName[] = L"HP hs2300 HSDPA Broadband Wireless AT Command Port";

SIERRA_POWER_STATE_FN g_pfnSierraPowerState = nullptr;

// A zeroed buffer of bytes plus the terminator slack; false (logged with failure) when it cannot be had.
bool AllocateReadBuffer(std::vector<BYTE>& buffer, DWORD bytes, const char* failure)
{
    try
    {
        buffer.assign(bytes + kTerminatorSlack, 0);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        DetectionLog(failure);
        return false;
    }
}

// Keeps only a text or a list of texts of at least one character's size, ending it as its type needs.
bool AcceptValue(DWORD type, std::vector<BYTE>& value, DWORD bytes)
{
    if ((type != REG_SZ && type != REG_MULTI_SZ) || bytes < sizeof(wchar_t))
        return false;
    value.resize(bytes + kTerminatorSlack);
    std::memset(value.data() + bytes, 0, kTerminatorSlack);
    return true;
}

const wchar_t* TextOf(const std::vector<BYTE>& value)
{
    return value.empty() ? nullptr : reinterpret_cast<const wchar_t*>(value.data());
}

} // namespace

void CDeviceManager::SetSierraPowerStateSource(SIERRA_POWER_STATE_FN source)
{
    g_pfnSierraPowerState = source;
}

DWORD CDeviceManager::DetectAllDevices()
{
    DetectionLog("CDeviceManager: DetectAllDevices");
    DWORD result = WAN_RESULT_OK;
    while (!m_DeviceList.empty())
    {
        if (IsAborted())
        {
            result = WAN_RESULT_ABORTED;
            break;
        }
        m_DeviceList.pop_back();
    }
    for (DWORD classIndex = WAN_DEV_CLASS_MODEM; result == WAN_RESULT_OK && classIndex <= WAN_DEV_CLASS_PORTS;
         ++classIndex)
    {
        result = EnumerateClass(classIndex);
    }
    if (result == WAN_RESULT_ABORTED)
        DetectionLog("CDeviceManager: Current op ABORTED!");
    const DWORD powerResult = AddPowerApiRecord();
    if (result == WAN_RESULT_OK)
        result = powerResult;
    DetectionLog("CDeviceManager: DetectAllDevices done");
    return result;
}

DWORD CDeviceManager::EnumerateClass(DWORD classIndex)
{
    if (IsAborted())
        return WAN_RESULT_ABORTED;
    const bool haveGuid = classIndex == WAN_DEV_CLASS_MODEM ? m_bHaveModemGuid : m_bHavePortsGuid;
    if (!haveGuid)
        return WAN_RESULT_OK;
    const GUID& guid = classIndex == WAN_DEV_CLASS_MODEM ? m_ModemClassGuid : m_PortsClassGuid;
    CDevInfoSet set(::SetupDiGetClassDevsA(&guid, nullptr, nullptr, kPresentInProfile));
    if (!set.IsValid())
        return WAN_RESULT_OK;

    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set, index, &device); ++index)
    {
        if (IsAborted())
            return WAN_RESULT_ABORTED;
        std::vector<BYTE> hardwareIds, friendlyName, driverKey, portName, instanceId;
        ReadRegistryProperty(set, device, SPDRP_HARDWAREID, hardwareIds);
        ReadRegistryProperty(set, device, SPDRP_FRIENDLYNAME, friendlyName);
        ReadRegistryProperty(set, device, SPDRP_DRIVER, driverKey);
        ReadPortName(set, device, portName);
        ReadInstanceId(set, device, instanceId);
        if (IsAborted())
            return WAN_RESULT_ABORTED;
        if (portName.empty())
            DetectionLogf("CDeviceManager: Device %S has no associated port.", TextOf(friendlyName));
        if (hardwareIds.empty() && friendlyName.empty() && driverKey.empty())
            continue;
        const wchar_t* strings[WAN_DEV_STR_COUNT] = {};
        strings[WAN_DEV_STR_FRIENDLY_NAME] = TextOf(friendlyName);
        strings[WAN_DEV_STR_DRIVER_KEY] = TextOf(driverKey);
        strings[WAN_DEV_STR_HARDWARE_IDS] = TextOf(hardwareIds);
        strings[WAN_DEV_STR_PORT_NAME] = TextOf(portName);
        strings[WAN_DEV_STR_INSTANCE_ID] = TextOf(instanceId);
        if (AddRecord(classIndex, strings) == WAN_RESULT_ABORTED)
            return WAN_RESULT_ABORTED;
    }
    return WAN_RESULT_OK;
}

bool CDeviceManager::ReadRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property,
                                          std::vector<BYTE>& value)
{
    value.clear();
    if (IsAborted())
        return false;
    DWORD bytes = m_dwBufferHint;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::vector<BYTE> buffer;
        if (!AllocateReadBuffer(buffer, bytes, "CDeviceManager::GetDeviceInterfaceType mem alloc FAILED!!!"))
            return false;
        DWORD type = 0;
        DWORD required = 0;
        if (::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, buffer.data(), bytes,
                                                &required))
        {
            if (!AcceptValue(type, buffer, required && required <= bytes ? required : bytes))
                return false;
            value.swap(buffer);
            return true;
        }
        if (attempt > 0)
        {
            DetectionLogf("CDeviceManager: Cannot get device registry property %d",
                          static_cast<int>(property));
            return false;
        }
        // Absent properties fail at once; only a value larger than the hint is read again.
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0 || IsAborted())
            return false;
        m_dwBufferHint = std::max(m_dwBufferHint, required);
        bytes = required;
    }
    return false;
}

bool CDeviceManager::ReadInstanceId(HDEVINFO set, SP_DEVINFO_DATA& device, std::vector<BYTE>& value)
{
    value.clear();
    if (IsAborted())
        return false;
    DWORD chars = m_dwBufferHint;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::vector<BYTE> buffer;
        if (!AllocateReadBuffer(buffer, chars * sizeof(wchar_t),
                                "CDeviceManager::SetupDiGetDeviceInstanceId mem alloc FAILED!!!"))
            return false;
        DWORD required = 0;
        if (::SetupDiGetDeviceInstanceIdW(set, &device, reinterpret_cast<wchar_t*>(buffer.data()), chars,
                                          &required))
        {
            value.swap(buffer);
            return true;
        }
        if (attempt > 0 || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0 || IsAborted())
            break;
        chars = required;
        m_dwBufferHint = std::max(m_dwBufferHint, required);
    }
    DetectionLog("CDeviceManager: Cannot get device instance ID");
    return false;
}

bool CDeviceManager::ReadPortName(HDEVINFO set, SP_DEVINFO_DATA& device, std::vector<BYTE>& value)
{
    value.clear();
    // A modem names its port in its driver key; a port names itself in its hardware key.
    const struct
    {
        DWORD keyType;
        const wchar_t* valueName;
    } sources[] = {{DIREG_DRV, L"AttachedTo"}, {DIREG_DEV, L"PortName"}};
    for (const auto& source : sources)
    {
        if (IsAborted())
            return false;
        HKEY opened = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, source.keyType, KEY_READ);
        if (opened == INVALID_HANDLE_VALUE)
            continue;
        CRegKeyHandle key(opened);
        if (ReadKeyValue(key, source.valueName, value))
            return true;
    }
    return false;
}

bool CDeviceManager::ReadKeyValue(HKEY key, const wchar_t* name, std::vector<BYTE>& value)
{
    DWORD bytes = m_dwBufferHint;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        std::vector<BYTE> buffer;
        if (!AllocateReadBuffer(buffer, bytes, "CDeviceManager::GetCommPort mem alloc FAILED!!!"))
            return false;
        DWORD type = 0;
        DWORD size = bytes;
        const LONG status = ::RegQueryValueExW(key, name, nullptr, &type, buffer.data(), &size);
        if (status == ERROR_SUCCESS)
        {
            value.swap(buffer);
            if (AcceptValue(type, value, std::min(size, bytes)))
                return true;
            value.clear();
            return false;
        }
        if (status != ERROR_MORE_DATA || IsAborted())
            return false;
        bytes = size;
        m_dwBufferHint = std::max(m_dwBufferHint, size);
    }
    return false;
}

DWORD CDeviceManager::AddRecord(DWORD classIndex, const wchar_t* const* strings)
{
    CDeviceRecordPtr record = NewDeviceRecord();
    if (!record)
        return WAN_RESULT_FAILED;
    record->DeviceClass = classIndex;
    record->Origin = WAN_DEV_ORIGIN_ENUMERATION;
    switch (AssignDeviceStrings(*record, strings, GetAbortEvent()))
    {
    case DEVICE_COPY_RESULT::Done:
        break;
    case DEVICE_COPY_RESULT::Aborted:
        return WAN_RESULT_ABORTED;
    case DEVICE_COPY_RESULT::NoRoom:
        return WAN_RESULT_FAILED;
    }
    try
    {
        m_DeviceList.push_back(std::move(record));
    }
    catch (const std::bad_alloc&)
    {
        return WAN_RESULT_FAILED;
    }
    return WAN_RESULT_OK;
}

DWORD CDeviceManager::AddPowerApiRecord()
{
    CFeatureManager* features = CFeatureManager::GetInstance();
    if (!FeatureOn(features, "WWAN:UseSierraPowerApi") || !g_pfnSierraPowerState)
        return WAN_RESULT_OK;
    const std::wstring path = MultiByteToWide(features->GetValue("WWAN:SierraPowerApiPath").GetString());
    DWORD powerState = 0;
    if (!g_pfnSierraPowerState(path.empty() ? nullptr : path.c_str(), powerState))
        return WAN_RESULT_OK;
    if (powerState != kPowerStateOff && powerState != kPowerStateDisabled)
        return WAN_RESULT_OK;
    const wchar_t* strings[WAN_DEV_STR_COUNT] = {};
    strings[WAN_DEV_STR_FRIENDLY_NAME] = kPowerApiFriendlyName;
    return AddRecord(WAN_DEV_CLASS_PORTS, strings);
}
