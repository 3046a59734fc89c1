// CDeviceManager: the process-wide object behind the exported detection functions. It owns the list of
// devices found by the last enumeration, the detection lock and the abort event that every detection
// call honours, the caller's detection callback while a probe runs, and a copy of the record of the
// device that the connection manager is using.
//
// Threads: any thread may call it. The detection lock (a mutex, waited for together with the abort event
// for at most 30,000 ms) serialises the enumeration, the copies into a caller's buffer, the catalogue
// match, the probes and the setting of the active device; each holds it for its whole work. The abort
// event is the one way to stop a holder early. Three short locks guard what other threads reach while a
// holder works:
//   m_CallbackLock  the detection callback, its context and version, and the probing sink's use of them;
//                   held while the caller's callback runs, so a probe that ends meanwhile waits for it
//                   before it deletes the driver whose thread is in the callback;
//   m_ActiveLock    the active device and its record, which are cleared even while the abort event is set;
//                   a probe of the active device holds it while it uses that driver;
//   m_ProbeLock     the device being probed and its record, held across a password hand-over and while
//                   the probe withdraws the device before deleting it.
// Lock order: the detection lock, then m_ActiveLock, then m_CallbackLock, then m_ProbeLock (a caller that
// answers from within its callback takes the probe lock under the callback lock); a driver is never
// deleted while a short lock is held.
#pragma once

#include "detection/device_record.h"

#include <platform/handles.h>

#include <wan/wan_detection.h>

#include <vector>

class CBaseDevice;

// Asks the Sierra Wireless power API for the module's power state; false when the binding or its power
// API cannot be had. The vendor binding registers it; without one no power-API record is made.
typedef bool (*SIERRA_POWER_STATE_FN)(const wchar_t* apiPath, DWORD& powerState);

class CDeviceManager
{
public:
    static constexpr DWORD ACCESS_TIMEOUT_MS = 30000;

    // How FindByString compares.
    enum FIND_MODE
    {
        FIND_FRIENDLY_NAME_PREFIX = 0, // the friendly name begins with the text
        FIND_PORT_NAME = 1,            // the port name equals the text
    };
    static constexpr DWORD FIND_ANY_CLASS = 2;

    // The single object, created on first use.
    static CDeviceManager* GetInstance();
    // Ends the single object; safe at process detach under the loader lock: it never waits without
    // bound. When a detection call still holds the lock after the abort event has been set for a short
    // while, the object is left to the process rather than freed under that call.
    static void DestroyInstance();

    // The detection lock: 0 when taken, else 18 (aborted), 21 (time-out) or 1.
    DWORD WaitForAccess();
    void ReleaseAccess();
    // Sets or resets the abort event: 0, or 1 when the event is missing or the call fails.
    DWORD Abort(bool bAbort);
    bool IsAborted() const;
    HANDLE GetAbortEvent() const { return m_hAbortEvent; }

    // Workers of the exported functions; their records are version 3.
    DWORD DetectDevices(DWORD* newCount, DWORD* removedCount, DWORD* count, WAN_DEVICE_INFO_STRUCT* previous);
    DWORD GetDeviceInfo(DWORD* bufferBytes, DWORD* count, WAN_DEVICE_INFO_STRUCT* buffer);
    // copiedCount, when given, receives the number of records written into the buffer.
    DWORD FindSupportedDevices(DWORD* bufferBytes, DWORD count, DWORD* supportedCount,
                               WAN_DEVICE_INFO_STRUCT* buffer, DWORD* copiedCount = nullptr);
    DWORD ProbeDevices(DWORD count, DWORD* foundCount, DWORD* probedCount, WAN_DEVICE_INFO_STRUCT* records,
                       WAN_DEV_DETECT_CALLBACK callback, void* context);
    DWORD SetSpecialPassword(WAN_DEV_DETECT_CALLBACK_STRUCT answer);

    // Records the device in use by the connection manager, or clears it (both null). Clearing always
    // takes effect, so that a driver about to be deleted is never left registered.
    bool SetActiveDevice(const WAN_DEVICE_INFO_STRUCT* info, CBaseDevice* device);

    // Probes one working copy; activeDevice is the connection manager's open driver when the record is
    // the active one. `found` tells whether a device answered.
    DWORD ProbeDevice(WAN_DEVICE_INFO_STRUCT* info, CBaseDevice* activeDevice, bool& found);
    // The probing factory: the driver of info->Interface, built with no window.
    CBaseDevice* InitDevice(const WAN_DEVICE_INFO_STRUCT* info);

    // Lookups in the list; null on abort.
    WAN_DEVICE_INFO_STRUCT* FindByIdentity(const WAN_DEVICE_INFO_STRUCT* record);
    WAN_DEVICE_INFO_STRUCT* FindByString(const wchar_t* text, FIND_MODE mode, DWORD deviceClass);
    static DWORD MultiLen(const wchar_t* list) { return MultiStringChars(list); }

    // The probing sink's report of a device event (called on the driver's thread).
    void NotifyProbeEvent(DWORD eventId, WAN_DEVICE_INFO_STRUCT* info, CBaseDevice* device);
    CCriticalSection& GetCallbackLock() { return m_CallbackLock; }

    // The vendor binding's power-state query, for the power-API record.
    static void SetSierraPowerStateSource(SIERRA_POWER_STATE_FN source);

private:
    CDeviceManager();
    ~CDeviceManager();
    CDeviceManager(const CDeviceManager&) = delete;
    CDeviceManager& operator=(const CDeviceManager&) = delete;

    // Enumeration (device_enumeration.cpp).
    DWORD DetectAllDevices();
    DWORD EnumerateClass(DWORD classIndex);
    bool ReadRegistryProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property,
                              std::vector<BYTE>& value);
    bool ReadInstanceId(HDEVINFO set, SP_DEVINFO_DATA& device, std::vector<BYTE>& value);
    bool ReadPortName(HDEVINFO set, SP_DEVINFO_DATA& device, std::vector<BYTE>& value);
    bool ReadKeyValue(HKEY key, const wchar_t* name, std::vector<BYTE>& value);
    DWORD AddRecord(DWORD classIndex, const wchar_t* const* strings);
    DWORD AddPowerApiRecord();
    DWORD CompareDeviceInfoArray(DWORD* newCount, DWORD* removedCount, DWORD* count,
                                 WAN_DEVICE_INFO_STRUCT* previous);
    void FreeDeviceList();

    // Copying into a caller's buffer (device_info_copy.cpp), under the detection lock.
    DWORD CopyDeviceInfo(DWORD* bufferBytes, DWORD* count, WAN_DEVICE_INFO_STRUCT* buffer);

    // Probing (device_probe.cpp).
    void RegisterProbeDevice(WAN_DEVICE_INFO_STRUCT* info, CBaseDevice* device);
    void WriteBackProbe(const WAN_DEVICE_INFO_STRUCT& copy, WAN_DEVICE_INFO_STRUCT* record, bool takePool);
    CBaseDevice* GetActiveDeviceFor(const WAN_DEVICE_INFO_STRUCT& record);
    void ClearActiveDevice();

    CCriticalSection m_CallbackLock;
    WAN_DEV_DETECT_CALLBACK m_pfnCallback = nullptr;
    void* m_pCallbackContext = nullptr;
    DWORD m_dwCallbackVersion = 0;

    CCriticalSection m_ActiveLock;
    CDeviceRecordPtr m_pActiveDevInfo;
    CBaseDevice* m_pActiveDevice = nullptr; // not owned

    CCriticalSection m_ProbeLock;
    WAN_DEVICE_INFO_STRUCT* m_pProbeDevInfo = nullptr;
    CBaseDevice* m_pProbeDevice = nullptr;

    DWORD m_dwBufferHint;
    GUID m_ModemClassGuid{};
    GUID m_PortsClassGuid{};
    bool m_bHaveModemGuid = false;
    bool m_bHavePortsGuid = false;
    CMutex m_hMutex;
    CEvent m_hAbortEvent;
    std::vector<CDeviceRecordPtr> m_DeviceList;
};

// Holds the detection lock for a scope once WaitForAccess has given it.
class CDetectionAccess
{
public:
    explicit CDetectionAccess(CDeviceManager& manager) : m_manager(manager), m_result(manager.WaitForAccess())
    {
    }
    ~CDetectionAccess()
    {
        if (m_result == WAN_RESULT_OK)
            m_manager.ReleaseAccess();
    }
    CDetectionAccess(const CDetectionAccess&) = delete;
    CDetectionAccess& operator=(const CDetectionAccess&) = delete;

    DWORD Result() const { return m_result; }

private:
    CDeviceManager& m_manager;
    DWORD m_result;
};
