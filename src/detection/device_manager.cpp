// The device manager's life, its waits, the list lookups and the active device.
#include "detection/device_manager.h"

#include "detection/detection_log.h"

#include <support/sondrel/diagnostic.h>

#include <setupapi.h>

#include <cwchar>

namespace
{

constexpr DWORD kInitialBufferHint = 256;
// DestroyInstance keeps the abort event set and looks for the lock this often, this many times, before it
// leaves a busy object to the process.
constexpr DWORD kShutdownPollMs = 100;
constexpr int kShutdownPolls = 10;

CDeviceManager* g_pInstance = nullptr;
// Guards the creation and the end of the single object, so that two first calls make one object.
CCriticalSection g_InstanceLock;

} // namespace

CDeviceManager* CDeviceManager::GetInstance()
{
    CSingleLock guard(&g_InstanceLock, TRUE);
    if (!g_pInstance)
    {
        g_pInstance = new (std::nothrow) CDeviceManager();
        if (g_pInstance)
            DetectionLog("CDeviceManager: Device Manager created.");
    }
    return g_pInstance;
}

void CDeviceManager::DestroyInstance()
{
    CSingleLock guard(&g_InstanceLock, TRUE);
    CDeviceManager* manager = std::exchange(g_pInstance, nullptr);
    if (!manager)
        return;
    DetectionLog("CDeviceManager: Device Manager is being shut down");
    // A holder of the detection lock stops at its next abort test. At process exit its thread is gone
    // and the mutex abandoned, which counts as free.
    for (int poll = 0; poll < kShutdownPolls; ++poll)
    {
        manager->Abort(true);
        if (manager->m_hMutex.Lock(0))
        {
            manager->m_hMutex.Unlock();
            delete manager;
            return;
        }
        ::Sleep(kShutdownPollMs);
    }
    // Still held: a call is running inside the object, which must not be freed under it.
}

CDeviceManager::CDeviceManager()
    : m_dwBufferHint(kInitialBufferHint), m_hMutex(FALSE), m_hAbortEvent(FALSE, TRUE)
{
    DWORD found = 0;
    m_bHaveModemGuid = ::SetupDiClassGuidsFromNameA("Modem", &m_ModemClassGuid, 1, &found) && found > 0;
    if (!m_bHaveModemGuid)
        DetectionLog("CDeviceManager: Can't find GUID for Modem class");
    found = 0;
    m_bHavePortsGuid = ::SetupDiClassGuidsFromNameA("Ports", &m_PortsClassGuid, 1, &found) && found > 0;
    if (!m_bHavePortsGuid)
        DetectionLog("CDeviceManager: Can't find GUID for Ports class");
    if (!m_hAbortEvent.IsValid())
        DetectionLog("CDeviceManager: Failed to create abort event");
}

CDeviceManager::~CDeviceManager()
{
    FreeDeviceList();
    CSingleLock guard(&m_ActiveLock, TRUE);
    m_pActiveDevInfo.reset();
    m_pActiveDevice = nullptr;
}

DWORD CDeviceManager::WaitForAccess()
{
    if (!m_hAbortEvent.IsValid() || !m_hMutex.IsValid())
    {
        DetectionLog("CDeviceManager: handle error");
        return WAN_RESULT_FAILED;
    }
    const HANDLE handles[] = {m_hAbortEvent, m_hMutex};
    switch (::WaitForMultipleObjects(2, handles, FALSE, ACCESS_TIMEOUT_MS))
    {
    case WAIT_OBJECT_0:
        DetectionLog("CDeviceManager: Function aborted");
        return WAN_RESULT_ABORTED;
    case WAIT_OBJECT_0 + 1:
    case WAIT_ABANDONED_0 + 1: // the last holder's thread ended: the list is as it left it
        return WAN_RESULT_OK;
    case WAIT_TIMEOUT:
        DetectionLog("CDeviceManager: MUTEX timeout");
        return WAN_RESULT_MUTEX_TIMEOUT;
    default:
        DetectionLog("CDeviceManager: Wait FAILED!");
        return WAN_RESULT_FAILED;
    }
}

void CDeviceManager::ReleaseAccess()
{
    m_hMutex.Unlock();
}

DWORD CDeviceManager::Abort(bool bAbort)
{
    DetectionLog("CDeviceManager: ABORT");
    if (!m_hAbortEvent.IsValid())
        return WAN_RESULT_FAILED;
    const BOOL done = bAbort ? m_hAbortEvent.SetEvent() : m_hAbortEvent.ResetEvent();
    return done ? WAN_RESULT_OK : WAN_RESULT_FAILED;
}

bool CDeviceManager::IsAborted() const
{
    return m_hAbortEvent.IsSet();
}

void CDeviceManager::FreeDeviceList()
{
    while (!m_DeviceList.empty())
        m_DeviceList.pop_back();
}

WAN_DEVICE_INFO_STRUCT* CDeviceManager::FindByIdentity(const WAN_DEVICE_INFO_STRUCT* record)
{
    for (auto it = m_DeviceList.rbegin(); it != m_DeviceList.rend(); ++it)
    {
        // An abort makes every identity test answer that the records differ.
        if (IsAborted())
            return nullptr;
        if (IsSameDevice(it->get(), record))
            return it->get();
    }
    return nullptr;
}

WAN_DEVICE_INFO_STRUCT* CDeviceManager::FindByString(const wchar_t* text, FIND_MODE mode, DWORD deviceClass)
{
    if (!text)
        return nullptr;
    const size_t length = std::wcslen(text);
    for (const CDeviceRecordPtr& record : m_DeviceList)
    {
        if (IsAborted())
        {
            DetectionLog("CDeviceManager: Current op ABORTED!");
            return nullptr;
        }
        if (deviceClass != FIND_ANY_CLASS && record->DeviceClass != deviceClass)
            continue;
        if (mode == FIND_FRIENDLY_NAME_PREFIX)
        {
            const wchar_t* name = record->Strings[WAN_DEV_STR_FRIENDLY_NAME];
            if (name && std::wcsncmp(name, text, length) == 0)
                return record.get();
        }
        else if (IsSamePortName(record->Strings[WAN_DEV_STR_PORT_NAME], text))
        {
            return record.get();
        }
    }
    return nullptr;
}

// --- the active device ---------------------------------------------------------------------------------

bool CDeviceManager::SetActiveDevice(const WAN_DEVICE_INFO_STRUCT* info, CBaseDevice* device)
{
    if (!info || !device)
    {
        DetectionLog("CDeviceManager: SetActiveDevice (clear)");
        ClearActiveDevice();
        return true;
    }
    DetectionLogf("CDeviceManager: SetActiveDevice %S [%S]", info->Strings[WAN_DEV_STR_FRIENDLY_NAME],
                  info->Strings[WAN_DEV_STR_PORT_NAME]);
    CDetectionAccess access(*this);
    if (access.Result() != WAN_RESULT_OK)
        return false;
    DWORD result = WAN_RESULT_OK;
    CDeviceRecordPtr copy = DuplicateDeviceRecord(*info, GetAbortEvent(), result);
    if (result == WAN_RESULT_ABORTED)
        DetectionLog("DeviceManager: Current op ABORTED!");
    CSingleLock guard(&m_ActiveLock, TRUE);
    m_pActiveDevInfo = std::move(copy);
    m_pActiveDevice = m_pActiveDevInfo ? device : nullptr;
    return m_pActiveDevInfo != nullptr;
}

void CDeviceManager::ClearActiveDevice()
{
    // The caller deletes the driver next, whether or not a detection call is under way or the abort
    // event is set, so the registration goes without waiting for the detection lock. A probe that uses
    // the driver holds m_ActiveLock meanwhile, so the clearing waits for that probe alone.
    CSingleLock guard(&m_ActiveLock, TRUE);
    m_pActiveDevInfo.reset();
    m_pActiveDevice = nullptr;
}

CBaseDevice* CDeviceManager::GetActiveDeviceFor(const WAN_DEVICE_INFO_STRUCT& record)
{
    CSingleLock guard(&m_ActiveLock, TRUE);
    if (m_pActiveDevice && IsSameDevice(m_pActiveDevInfo.get(), &record))
        return m_pActiveDevice;
    return nullptr;
}

// --- detection of the present devices ------------------------------------------------------------------

DWORD CDeviceManager::DetectDevices(DWORD* newCount, DWORD* removedCount, DWORD* count,
                                    WAN_DEVICE_INFO_STRUCT* previous)
{
    DetectionLogf("CDeviceManager: DetectDevices < %u", count ? *count : 0u);
    CDetectionAccess access(*this);
    if (access.Result() != WAN_RESULT_OK)
        return access.Result();
    DWORD result = DetectAllDevices();
    if (result != WAN_RESULT_OK)
        return result;

    const DWORD listSize = static_cast<DWORD>(m_DeviceList.size());
    if (!count || *count == 0)
    {
        if (newCount)
            *newCount = listSize;
        if (removedCount)
            *removedCount = 0;
        if (count)
            *count = listSize;
    }
    else if (previous)
    {
        result = CompareDeviceInfoArray(newCount, removedCount, count, previous);
    }
    else
    {
        result = WAN_RESULT_INVALID_PARAMETER;
    }

    if (result == WAN_RESULT_OK && newCount && *newCount)
    {
        for (auto it = m_DeviceList.rbegin(); it != m_DeviceList.rend(); ++it)
        {
            if (IsAborted())
            {
                DetectionLog("CDeviceManager: Current op ABORTED!");
                result = WAN_RESULT_ABORTED;
                break;
            }
            if (!(*it)->NotPresent)
                DetectionLogf("CDeviceManager: found: %S [%S]", (*it)->Strings[WAN_DEV_STR_FRIENDLY_NAME],
                              (*it)->Strings[WAN_DEV_STR_PORT_NAME]);
        }
    }
    DetectionLogf("CDeviceManager: DetectDevices > new %u, rem %u, count %u", newCount ? *newCount : listSize,
                  removedCount ? *removedCount : 0u, count ? *count : listSize);
    return result;
}

DWORD CDeviceManager::CompareDeviceInfoArray(DWORD* newCount, DWORD* removedCount, DWORD* count,
                                             WAN_DEVICE_INFO_STRUCT* previous)
{
    DetectionLog("CDeviceManager: CompareDeviceInfoArray");
    if (!count)
        return WAN_RESULT_INVALID_PARAMETER;
    if (newCount)
        *newCount = 0;
    if (removedCount)
        *removedCount = 0;
    DWORD added = static_cast<DWORD>(m_DeviceList.size());
    DWORD removed = 0;
    DWORD result = WAN_RESULT_OK;
    for (DWORD index = 0; index < *count; ++index)
    {
        if (IsAborted())
        {
            result = WAN_RESULT_ABORTED;
            break;
        }
        WAN_DEVICE_INFO_STRUCT& record = previous[index];
        if (record.Version != WAN_DEVICE_INFO_VERSION || record.Size != WAN_DEVICE_INFO_SIZE_V3)
        {
            result = WAN_RESULT_INVALID_VERSION;
            break;
        }
        // A handheld reached by the RIM probe is told apart only by probing it again.
        if (FindByIdentity(&record) && record.Features[WAN_DEV_FEAT_RIM_PROBE] == 0)
        {
            record.NotPresent = 0;
            if (added)
                --added;
        }
        else
        {
            record.NotPresent = 1;
            DetectionLogf("CDeviceManager: removed %S [%S]", record.Strings[WAN_DEV_STR_FRIENDLY_NAME],
                          record.Strings[WAN_DEV_STR_PORT_NAME]);
            ++removed;
        }
    }
    if (newCount)
        *newCount = added;
    if (removedCount)
        *removedCount = removed;
    *count = static_cast<DWORD>(m_DeviceList.size());
    return result;
}
