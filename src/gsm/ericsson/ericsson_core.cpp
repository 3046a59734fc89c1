// GprsModemEricsson: construction, the control device, the card's status and the network adapter that
// carries the card's packet data.
#include "gsm/ericsson/gprs_modem_ericsson.h"

#include "device/action_ids.h"
#include "gsm/modem_internal.h"
#include "support/pellum/ip_manager.h"

#include <cfgmgr32.h>
#include <iphlpapi.h>
#include <raserror.h>
#include <setupapi.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace gsm;

HANDLE GprsModemEricsson::hSemaphore = nullptr;

namespace
{

constexpr DWORD STATUS_WAIT_MS = 1000;
constexpr DWORD MAX_NET_CLASS_GUIDS = 10;
constexpr char NET_CLASS_NAME[] = "Net";
constexpr char NET_CFG_INSTANCE_ID[] = "NetCfgInstanceId";

struct REASON_ERROR
{
    DWORD reason;
    DWORD rasError;
};
constexpr REASON_ERROR REASON_ERRORS[] = {
    {1, ERROR_USER_DISCONNECTION},    {2, ERROR_NO_CARRIER},
    {3, ERROR_PPP_LCP_TERMINATED},    {4, ERROR_AUTHENTICATION_FAILURE},
    {5, ERROR_PPP_REMOTE_TERMINATED}, {6, ERROR_NO_CARRIER},
    {7, ERROR_HARDWARE_FAILURE},
};

bool IsCombo(const CString& deviceName)
{
    return deviceName.Find(GprsModemEricsson::COMBO_NAME) >= 0;
}

} // namespace

DWORD RasErrorOfGc75Reason(DWORD reason)
{
    for (const REASON_ERROR& row : REASON_ERRORS)
        if (row.reason == reason)
            return row.rasError;
    return ERROR_UNKNOWN;
}

void Gc75AddressParts(const CString& text, BYTE (&parts)[4])
{
    std::memset(parts, 0, sizeof parts);
    const char* cursor = text.GetString();
    for (BYTE& part : parts)
    {
        if (!*cursor)
            break;
        char* end = nullptr;
        part = BYTE(std::strtoul(cursor, &end, 0) & 0xFF);
        cursor = std::strchr(end, '.');
        if (!cursor)
            break;
        ++cursor;
    }
}

const IP_ADAPTER_INFO* PickEricssonAdapter(const IP_ADAPTER_INFO* adapters, bool combo,
                                           const std::function<CString()>& netCfgId)
{
    const IP_ADAPTER_INFO* byName = nullptr;
    CString id;
    bool idRead = false;
    for (const IP_ADAPTER_INFO* adapter = adapters; adapter; adapter = adapter->Next)
    {
        if ((combo && std::strstr(adapter->Description, GprsModemEricsson::COMBO_NAME)) ||
            std::strstr(adapter->Description, GprsModemEricsson::ADAPTER_DESCRIPTION))
            return adapter;
        if (byName)
            continue;
        if (!idRead)
        {
            id = netCfgId();
            idRead = true;
        }
        if (!id.IsEmpty() && id.CompareNoCase(adapter->AdapterName) == 0)
            byName = adapter;
    }
    return byName;
}

GprsModemEricsson::GprsModemEricsson(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features)
{
    m_bSecondaryPortOpen = 0;
    if (hSemaphore)
        m_bSecondInstance = 1;
    else
    {
        hSemaphore = ::CreateSemaphoreA(nullptr, 1, 1, nullptr);
        m_bOwnsSemaphore = hSemaphore != nullptr;
    }
}

GprsModemEricsson::~GprsModemEricsson()
{
    // The connection thread reads this object until it ends; it ends within a second of the cancel.
    m_bCancelConnect = 1;
    if (m_hThreadOwner)
        ::WaitForSingleObject(m_hThreadOwner.Get(), INFINITE);
    if (m_bOwnsSemaphore)
    {
        ::CloseHandle(hSemaphore);
        hSemaphore = nullptr;
    }
}

bool GprsModemEricsson::OpenDevice(const char*, long baud)
{
    const char* control = IsCombo(GetDeviceNameValue()) ? COMBO_CONTROL_DEVICE : CONTROL_DEVICE;
    FastLock();
    m_NicSibling.bValid = FALSE;
    m_NetCfgId.bValid = FALSE;
    FastUnlock();
    const bool opened = GprsModemGeneric::OpenDevice(control, baud);
    // The card names its own context; the generic choice of id 2 for Ericsson cards is not wanted here.
    m_bKeepPdpContextId = 1;
    return opened;
}

bool GprsModemEricsson::SendControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize)
{
    DWORD returned = 0;
    return m_pModemComm && m_pModemComm->DeviceIoControl(code, in, inSize, out, outSize, &returned, nullptr);
}

tGC75GPRSStatusCode GprsModemEricsson::GetStatus(tGC75GPRSReasonCode* reason)
{
    *reason = GC75_REASON_NONE;
    if (!hSemaphore)
        return GC75_STATUS_UNAVAILABLE;
    HANDLE handles[3] = {hSemaphore};
    DWORD count = 1;
    for (HANDLE stop : {m_hStopEvent.Get(), m_hAbortEvent})
        if (stop)
            handles[count++] = stop;
    if (::WaitForMultipleObjects(count, handles, FALSE, STATUS_WAIT_MS) != WAIT_OBJECT_0)
        return GC75_STATUS_UNAVAILABLE;
    GC75_STATUS_ANSWER answer = {};
    const bool answered = SendControl(IOCTL_GC75_STATUS, nullptr, 0, &answer, sizeof answer);
    ::ReleaseSemaphore(hSemaphore, 1, nullptr);
    // Without an answer (or without a transport) there is nothing to read: the card counts as unavailable.
    if (!answered)
        return GC75_STATUS_UNAVAILABLE;
    *reason = tGC75GPRSReasonCode(answer.dwReason);
    return tGC75GPRSStatusCode(answer.dwStatus);
}

bool GprsModemEricsson::IsConnected(tGC75GPRSReasonCode* reason)
{
    *reason = GC75_REASON_NONE;
    if (IsRasCall())
        return GprsDevice::GetIpAddress();
    switch (GetStatus(reason))
    {
    case GC75_STATUS_NO_CONNECTION:
    case GC75_STATUS_FAILED:
    case GC75_STATUS_FAILED_7:
    case GC75_STATUS_UNAVAILABLE:
        return false;
    default:
        return GetAddress();
    }
}

void GprsModemEricsson::PostDisconnect(tGC75GPRSReasonCode reason)
{
    PostRasDialEvent(VelnorFsmGprs::ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED,
                     RasErrorOfGc75Reason(reason));
}

bool GprsModemEricsson::ReadCache(const ADAPTER_CACHE& cache, CString& value)
{
    CSingleLock lock(&m_csDevice, TRUE);
    if (cache.bValid)
        value = cache.strValue;
    return cache.bValid;
}

CString GprsModemEricsson::WriteCache(ADAPTER_CACHE& cache, const CString& value)
{
    CSingleLock lock(&m_csDevice, TRUE);
    cache.bValid = TRUE;
    cache.strValue = value;
    return value;
}

CString GprsModemEricsson::GetNetSiblingOfNic()
{
    CString sibling;
    if (ReadCache(m_NicSibling, sibling))
        return sibling;
    CString instanceId = GetDeviceInstanceIdValue();
    ULONG length = 0;
    GUID netClasses[MAX_NET_CLASS_GUIDS] = {};
    DWORD classCount = 0;
    if (!instanceId.IsEmpty() &&
        ::CM_Get_Device_ID_List_SizeA(&length, instanceId.GetString(), CM_GETIDLIST_FILTER_BUSRELATIONS) ==
            CR_SUCCESS &&
        length > 0 &&
        ::SetupDiClassGuidsFromNameA(NET_CLASS_NAME, netClasses, MAX_NET_CLASS_GUIDS, &classCount))
    {
        std::vector<char> ids(length + 1, '\0');
        if (::CM_Get_Device_ID_ListA(instanceId.GetString(), ids.data(), length,
                                     CM_GETIDLIST_FILTER_BUSRELATIONS) == CR_SUCCESS)
        {
            CDevInfoSet set(::SetupDiCreateDeviceInfoList(nullptr, nullptr));
            classCount = std::min(classCount, MAX_NET_CLASS_GUIDS);
            for (const char* id = ids.data(); *id && sibling.IsEmpty(); id += std::strlen(id) + 1)
            {
                SP_DEVINFO_DATA device = {};
                device.cbSize = sizeof device;
                if (!set.IsValid() || !::SetupDiOpenDeviceInfoA(set.Get(), id, nullptr, 0, &device))
                    continue;
                for (DWORD i = 0; i < classCount; ++i)
                    if (::IsEqualGUID(device.ClassGuid, netClasses[i]))
                        sibling = id;
            }
        }
    }
    return WriteCache(m_NicSibling, sibling);
}

CString GprsModemEricsson::GetNetCfgInstanceIdOfNic()
{
    CString id;
    if (ReadCache(m_NetCfgId, id))
        return id;
    const CString adapter = GetNetSiblingOfNic();
    if (adapter.IsEmpty())
        return CString();
    CDevInfoSet set(::SetupDiCreateDeviceInfoList(nullptr, nullptr));
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    if (set.IsValid() && ::SetupDiOpenDeviceInfoA(set.Get(), adapter.GetString(), nullptr, 0, &device))
    {
        HKEY opened = ::SetupDiOpenDevRegKey(set.Get(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
        CRegKeyHandle key(opened == INVALID_HANDLE_VALUE ? nullptr : opened);
        char value[MAX_PATH] = {};
        DWORD type = 0;
        DWORD size = sizeof value - 1;
        if (key.IsValid() &&
            ::RegQueryValueExA(key.Get(), NET_CFG_INSTANCE_ID, nullptr, &type, reinterpret_cast<BYTE*>(value),
                               &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            id = value;
    }
    return WriteCache(m_NetCfgId, id);
}

bool GprsModemEricsson::GetAddress()
{
    const CString deviceName = GetDeviceNameValue();
    const bool combo = IsCombo(deviceName);
    DWORD address = 0;
    DWORD gateway = 0;
    const ADAPTER_ADDRESS_RESULT result = ReadAdapterAddress(
        LOG_CATEGORY, "GprsModemEricsson: GetIpAddress",
        [&](const IP_ADAPTER_INFO* adapters)
        { return PickEricssonAdapter(adapters, combo, [this] { return GetNetCfgInstanceIdOfNic(); }); },
        address, gateway);
    if (result == ADAPTER_LIST_FAILED || result == ADAPTER_NOT_FOUND)
        return false;
    if (result == ADAPTER_NO_PARAMETERS)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemEricsson: GetIPParams error.");
        return false;
    }
    FastLock();
    m_dwIpAddress = address;
    m_dwGatewayAddress = gateway;
    FastUnlock();
    if (address == 0)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemEricsson: No IP address.");
        return false;
    }
    return true;
}

void GprsModemEricsson::PreDelete()
{
    StopConnectThread();
    if (m_bPortOpen)
    {
        if (m_bInRasConnect)
            Disconnect(GprsDevice::m_hWnd, false);
        CloseDevice();
        m_bPortOpen = 0;
    }
    GprsModemGeneric::PreDelete();
}
