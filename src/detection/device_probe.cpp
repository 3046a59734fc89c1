// Probing: a port whose catalogue entry asks for it is opened with a driver of the record's device
// type, asked for its identity, and the verdict is written into the device manager's list. A handheld
// being opened may ask for its password meanwhile; the caller answers through SetSpecialPassword.
#include "detection/detection_log.h"
#include "detection/device_manager.h"
#include "detection/device_table.h"
#include "detection/probe_notify.h"

#include "device/gprs_device.h"

#include <platform/string_convert.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

namespace
{

// Drivers are opened for probing at the rate every card speaks.
constexpr long kProbeBaudRate = 115200;

// Services of a card that the probe finds to be of one technology only.
constexpr DWORD kServicesCdmaBit = 0x100;  // the entry allows a CDMA card
constexpr DWORD kServicesGsmOnly = 0x16;   // what a card that answered as GSM keeps
constexpr DWORD kServicesGsmBit = 0x10;    // the entry allows a GSM card
constexpr DWORD kServicesCdmaOnly = 0x106; // what a card that answered as CDMA keeps
constexpr int kNoActiveProfile = -1;

bool IsGsmProbeType(DWORD type)
{
    return type == WAN_DEV_GPRS_GENERIC || type == WAN_DEV_GPRS_RIM;
}

bool IsCdmaProbeType(DWORD type)
{
    return type == WAN_DEV_CDMA_GENERIC || type == WAN_DEV_CDMA_RIM;
}

// The handheld drivers are the ones that may ask for a password while they open.
bool IsPasswordProbeType(DWORD type)
{
    return type == WAN_DEV_GPRS_RIM || type == WAN_DEV_CDMA_RIM;
}

// The types tried in turn for a record without one: a RIM handheld as GSM then CDMA, any other device
// as a generic GSM modem.
DWORD NextProbeType(DWORD tried, bool rimProbe)
{
    if (tried == WAN_DEV_NONE)
        return rimProbe ? WAN_DEV_GPRS_RIM : WAN_DEV_GPRS_GENERIC;
    if (tried == WAN_DEV_GPRS_RIM)
        return WAN_DEV_CDMA_RIM;
    return WAN_DEV_NONE;
}

struct CDeviceDeleter
{
    void operator()(CBaseDevice* device) const { CBaseDevice::DeleteDevice(device); }
};
using CProbeDevicePtr = std::unique_ptr<CBaseDevice, CDeviceDeleter>;

// Building a driver clears the process-wide sink and window, and opening it points the sink at the
// probe; the card that the connection manager has open gets both back once the probe's driver is gone.
class CDeviceStaticsGuard
{
public:
    CDeviceStaticsGuard() : m_pNotify(GprsDevice::m_pDeviceNotify), m_hWnd(GprsDevice::m_hWnd) {}
    ~CDeviceStaticsGuard()
    {
        GprsDevice::m_pDeviceNotify = m_pNotify;
        GprsDevice::m_hWnd = m_hWnd;
    }
    CDeviceStaticsGuard(const CDeviceStaticsGuard&) = delete;
    CDeviceStaticsGuard& operator=(const CDeviceStaticsGuard&) = delete;

private:
    CDeviceNotify* m_pNotify;
    HWND m_hWnd;
};

// What the probe read from the device, strings 5 to 10 of the record.
struct PROBE_READINGS
{
    CString Texts[WAN_DEV_STR_OWN_NUMBER - WAN_DEV_STR_MANUFACTURER + 1];
    CString& operator[](int index) { return Texts[index - WAN_DEV_STR_MANUFACTURER]; }
};

const wchar_t* StringOf(const WAN_DEVICE_INFO_STRUCT& record, int index)
{
    const wchar_t* text = record.Strings[index];
    return text ? text : L"";
}

// Steps of identification that the driver answers; each query waits for the card, so the abort event
// is tested before each. True when the device is of the type tried (manufacturer and model are judged
// afterwards).
bool IdentifyDevice(CDeviceManager& manager, WAN_DEVICE_INFO_STRUCT& info, CBaseDevice& driver,
                    PROBE_READINGS& readings)
{
    const wchar_t* port = StringOf(info, WAN_DEV_STR_PORT_NAME);
    const DWORD type = info.Interface;
    DEV_HW_INFO_STRUCT hardware;
    if (!driver.IsDeviceReady())
    {
        // A card that is dialled up answers no command, but its driver still knows what it is.
        if (!driver.IsInRasConnect())
        {
            DetectionLogf("CDeviceManager: Probing port %S not ready", port);
            return false;
        }
        DetectionLogf("CDeviceManager: Probing port %S connected", port);
        driver.GetHardwareInfo(&hardware);
        readings[WAN_DEV_STR_MANUFACTURER] = hardware.strManufacturer;
        readings[WAN_DEV_STR_MODEL] = hardware.strModemIdentify;
        return true;
    }
    DWORD& services = info.Features[WAN_DEV_FEAT_SERVICES];
    if (IsGsmProbeType(type))
    {
        if (!driver.QueryImei() || !driver.GetHardwareInfo(&hardware) || hardware.strImei.IsEmpty())
            return false;
        readings[WAN_DEV_STR_IMEI] = hardware.strImei;
        DetectionLogf("CDeviceManager: Probing port %S is GSM device", port);
        if (services & kServicesCdmaBit)
            services = kServicesGsmOnly;
    }
    else if (IsCdmaProbeType(type))
    {
        if (driver.GetActiveProfile() <= kNoActiveProfile)
            return false;
        DetectionLogf("CDeviceManager: Probing port %S is CDMA device", port);
        if (services & kServicesGsmBit)
            services = kServicesCdmaOnly;
    }

    if (driver.QueryManufacturersIdentity() && driver.GetHardwareInfo(&hardware))
        readings[WAN_DEV_STR_MANUFACTURER] = hardware.strManufacturer;
    if (driver.QueryModemIdentity() && driver.GetHardwareInfo(&hardware))
        readings[WAN_DEV_STR_MODEL] = hardware.strModemIdentify;
    DetectionLogf("CDeviceManager: Probing port %S responded: %S [%S]", port,
                  MultiByteToWide(readings[WAN_DEV_STR_MANUFACTURER].GetString()).c_str(),
                  MultiByteToWide(readings[WAN_DEV_STR_MODEL].GetString()).c_str());

    if (info.ReadExtendedInfo && !info.ExtendedInfoRead)
    {
        if (!manager.IsAborted() && driver.QueryRevisionNumber() && driver.GetHardwareInfo(&hardware))
        {
            readings[WAN_DEV_STR_REVISION] = hardware.strRevisionNumberIdentity;
            readings[WAN_DEV_STR_REVISION_DATE] = hardware.strRevisionBuildDate;
        }
        if (readings[WAN_DEV_STR_IMEI].IsEmpty() && !manager.IsAborted())
        {
            if (driver.QueryImei() && driver.GetHardwareInfo(&hardware))
                readings[WAN_DEV_STR_IMEI] = hardware.strImei;
            else if (!manager.IsAborted() && driver.QuerySerialNumber() && driver.GetHardwareInfo(&hardware))
                readings[WAN_DEV_STR_IMEI] = hardware.strSerialNumber;
        }
        DEV_ACCESS_INFO_STRUCT access;
        if (!manager.IsAborted() && driver.QuerySubNumber() && driver.GetNetAccessInfo(&access))
            readings[WAN_DEV_STR_OWN_NUMBER] = access.strSubNumber;
        info.ExtendedInfoRead = 1;
    }
    return true;
}

// The record keeps its enumeration strings and library name as they are, an empty one included
// (identity tells an empty string from none, and the list record is found again by identity), and
// takes what was read.
DWORD KeepReadings(CDeviceManager& manager, WAN_DEVICE_INFO_STRUCT& info, PROBE_READINGS& readings)
{
    std::wstring read[WAN_DEV_STR_COUNT];
    const wchar_t* strings[WAN_DEV_STR_COUNT] = {};
    for (int index = 0; index < WAN_DEV_STR_COUNT; ++index)
    {
        const bool fromProbe = index >= WAN_DEV_STR_MANUFACTURER && index <= WAN_DEV_STR_OWN_NUMBER;
        if (fromProbe)
        {
            read[index] = MultiByteToWide(readings[index].GetString());
            strings[index] = read[index].empty() ? nullptr : read[index].c_str();
        }
        else
        {
            strings[index] = info.Strings[index];
        }
    }
    switch (AssignDeviceStrings(info, strings, manager.GetAbortEvent()))
    {
    case DEVICE_COPY_RESULT::Done:
        return WAN_RESULT_OK;
    case DEVICE_COPY_RESULT::Aborted:
        FreeDevicePool(info);
        return WAN_RESULT_ABORTED;
    case DEVICE_COPY_RESULT::NoRoom:
        break;
    }
    return WAN_RESULT_FAILED;
}

} // namespace

DWORD CDeviceManager::ProbeDevices(DWORD count, DWORD* foundCount, DWORD* probedCount,
                                   WAN_DEVICE_INFO_STRUCT* records, WAN_DEV_DETECT_CALLBACK callback,
                                   void* context)
{
    DetectionLog("CDeviceManager: ProbeDevices");
    if (count == 0)
        return WAN_RESULT_INVALID_VALUE;
    if (!records)
        return WAN_RESULT_INVALID_PARAMETER;
    if (records->Version != WAN_DEVICE_INFO_VERSION || records->Size != WAN_DEVICE_INFO_SIZE_V3)
        return WAN_RESULT_INVALID_VERSION;
    CDetectionAccess access(*this);
    if (access.Result() != WAN_RESULT_OK)
        return access.Result();

    if (callback)
    {
        CSingleLock guard(&m_CallbackLock, TRUE);
        m_pfnCallback = callback;
        m_pCallbackContext = context;
        m_dwCallbackVersion = records->Version;
    }

    DWORD result = WAN_RESULT_OK;
    DWORD found = 0;
    DWORD probed = 0;
    for (DWORD index = 0; index < count; ++index)
    {
        if (IsAborted())
        {
            DetectionLog("CDeviceManager: Current op ABORTED!");
            result = WAN_RESULT_ABORTED;
            break;
        }
        const WAN_DEVICE_INFO_STRUCT& record = records[index];
        if (!record.RequiresProbe || record.Probed)
            continue;
        DWORD copied = WAN_RESULT_OK;
        CDeviceRecordPtr copy = DuplicateDeviceRecord(record, GetAbortEvent(), copied);
        if (!copy)
        {
            result = copied;
            break;
        }
        bool answered = false;
        // The connection manager's open driver is used under m_ActiveLock: the manager clears it
        // there before it deletes the driver, and so waits until this probe is done with it.
        CSingleLock activeGuard(&m_ActiveLock, TRUE);
        CBaseDevice* active = GetActiveDeviceFor(*copy);
        if (!active)
            activeGuard.Unlock();
        const DWORD probeResult = ProbeDevice(copy.get(), active, answered);
        if (active)
            activeGuard.Unlock();
        // An abort during the probe leaves the record as it was: its verdict was never reached.
        if (probeResult == WAN_RESULT_ABORTED || IsAborted())
        {
            DetectionLog("CDeviceManager: Current op ABORTED!");
            result = WAN_RESULT_ABORTED;
            break;
        }
        if (copy->Probed)
            ++probed;
        if (answered)
            ++found;
        if (WAN_DEVICE_INFO_STRUCT* listed = FindByIdentity(copy.get()))
            WriteBackProbe(*copy, listed, probeResult == WAN_RESULT_OK);
    }
    if (foundCount)
        *foundCount = found;
    if (probedCount)
        *probedCount = probed;

    if (callback)
    {
        CSingleLock guard(&m_CallbackLock, TRUE);
        m_pfnCallback = nullptr;
        m_pCallbackContext = nullptr;
        m_dwCallbackVersion = 0;
    }
    DetectionLog("CDeviceManager: ProbeDevices done");
    return result;
}

void CDeviceManager::WriteBackProbe(const WAN_DEVICE_INFO_STRUCT& copy, WAN_DEVICE_INFO_STRUCT* record,
                                    bool takePool)
{
    record->Interface = copy.Interface;
    record->RequiresProbe = copy.RequiresProbe;
    record->Probed = copy.Probed;
    record->Supported = copy.Supported;
    record->NotPresent = copy.NotPresent;
    record->ExtendedInfoRead = copy.ExtendedInfoRead;
    // A card that answered as GSM (or CDMA) keeps only those services in the list as well, so that the
    // connection manager names its technology by what it is.
    if (copy.Supported)
        record->Features[WAN_DEV_FEAT_SERVICES] = copy.Features[WAN_DEV_FEAT_SERVICES];
    if (!takePool)
        return;
    // The strings that the probe read replace the record's, pool and all.
    const wchar_t* strings[WAN_DEV_STR_COUNT];
    std::copy(std::begin(copy.Strings), std::end(copy.Strings), strings);
    AssignDeviceStrings(*record, strings, nullptr);
}

DWORD CDeviceManager::ProbeDevice(WAN_DEVICE_INFO_STRUCT* info, CBaseDevice* activeDevice, bool& found)
{
    found = false;
    if (!info)
        return WAN_RESULT_INVALID_PARAMETER;
    CProbeNotify sink(this, info);
    const bool rimProbe = info->Features[WAN_DEV_FEAT_RIM_PROBE] != 0;
    if (rimProbe)
        info->Interface = WAN_DEV_NONE;
    const DWORD startType = info->Interface;
    DWORD tried = WAN_DEV_NONE;
    DWORD result = WAN_RESULT_OK;
    for (;;)
    {
        if (startType == WAN_DEV_NONE)
        {
            tried = NextProbeType(tried, rimProbe);
            if (tried == WAN_DEV_NONE)
            {
                info->Interface = WAN_DEV_NONE;
                return result;
            }
            info->Interface = tried;
        }
        const DWORD type = info->Interface;
        const bool active = activeDevice != nullptr;

        CDeviceStaticsGuard statics;
        CProbeDevicePtr owned(active ? nullptr : InitDevice(info));
        CBaseDevice* driver = active ? activeDevice : owned.get();
        if (IsAborted())
        {
            DetectionLog("CDeviceManager: Current op ABORTED!");
            return WAN_RESULT_ABORTED;
        }
        if (!driver)
            return WAN_RESULT_FAILED;

        // A copy: a device that is found gets a new string pool, and the record's old strings go with it.
        const bool hasPort = info->Strings[WAN_DEV_STR_PORT_NAME] != nullptr;
        const std::wstring portText = hasPort ? info->Strings[WAN_DEV_STR_PORT_NAME] : L"";
        const wchar_t* port = hasPort ? portText.c_str() : nullptr;
        DetectionLogf("CDeviceManager: Probing %S [%S]%S", StringOf(*info, WAN_DEV_STR_FRIENDLY_NAME),
                      port ? port : L"", active ? L" - active" : L"");
        sink.SetDevice(driver);

        result = WAN_RESULT_OK;
        bool opened = true;
        if (!active)
        {
            if (IsPasswordProbeType(type))
                RegisterProbeDevice(info, driver);
            const std::string portName = port ? WideToMultiByte(port) : std::string();
            if (!driver->OpenDevice(port ? portName.c_str() : nullptr, &sink, kProbeBaudRate))
            {
                DetectionLogf("CDeviceManager: Probing port %S error %d", port ? port : L"",
                              static_cast<int>(driver->GetDeviceOpenErrorCode()));
                opened = false;
            }
        }

        PROBE_READINGS readings;
        if (opened)
        {
            if (IsAborted())
                result = WAN_RESULT_ABORTED;
            else
                found = IdentifyDevice(*this, *info, *driver, readings);
        }
        if (result != WAN_RESULT_ABORTED)
        {
            if (!opened)
            {
                info->Probed = 1;
                found = false;
            }
            else
            {
                found = found && !readings[WAN_DEV_STR_MANUFACTURER].IsEmpty() &&
                        !readings[WAN_DEV_STR_MODEL].IsEmpty();
                if (found)
                    result = KeepReadings(*this, *info, readings);
                if (result == WAN_RESULT_FAILED)
                    found = false;
                if (result == WAN_RESULT_OK)
                    info->Probed = 1;
            }
            info->Supported = found ? 1 : 0;
            info->NotPresent = found ? 0 : 1;
            DetectionLogf(found ? "CDeviceManager: Probing port %S found device"
                                : "CDeviceManager: Probing port %S no device",
                          port ? port : L"");
        }
        if (!active)
        {
            // Withdrawn under the probe lock first, so that no password reaches the driver being deleted.
            RegisterProbeDevice(nullptr, nullptr);
            sink.SetDevice(nullptr);
            owned.reset();
        }
        if (result == WAN_RESULT_ABORTED || startType != WAN_DEV_NONE || active || found)
            return result;
    }
}

CBaseDevice* CDeviceManager::InitDevice(const WAN_DEVICE_INFO_STRUCT* info)
{
    if (!info)
        return nullptr;
    const DEVICE_DRIVER_ROW* row = FindDeviceDriver(info->Interface);
    if (!row || row->ManagerOnly)
    {
        DetectionLogf("CDeviceManager: InitDevice: Unknown device type (%d)",
                      static_cast<int>(info->Interface));
        return nullptr;
    }
    const DWORD* features = info->Features;
    DEVICE_FEATURE_STRUCT probeFeatures{};
    probeFeatures.CardType = features[WAN_DEV_FEAT_CARD_TYPE];
    probeFeatures.hAbortEvent = GetAbortEvent();
    probeFeatures.CommType = ResolveCommType(*row, features[WAN_DEV_FEAT_COMM_TYPE]);
    probeFeatures.SCCSSupport = features[WAN_DEV_FEAT_SCCS_SUPPORT] != 0;
    probeFeatures.SupportsSePbExtensions = features[WAN_DEV_FEAT_SUPPORTS_SE_PB_EXTENSIONS] != 0;
    probeFeatures.HoldServiceType = features[WAN_DEV_FEAT_HOLD_SERVICE_TYPE] != 0;
    probeFeatures.SplitSmsRequests = features[WAN_DEV_FEAT_SPLIT_SMS_REQUESTS] != 0;
    // The second port comes from the list's own record: a caller's copy may carry links into a buffer
    // that it has freed since.
    std::string secondaryPort;
    const WAN_DEVICE_INFO_STRUCT* listed = FindByIdentity(info);
    const WAN_DEVICE_INFO_STRUCT* second = listed ? listed->SecondaryPortDevice : nullptr;
    if (second && second->Strings[WAN_DEV_STR_PORT_NAME])
    {
        secondaryPort = WideToMultiByte(second->Strings[WAN_DEV_STR_PORT_NAME]);
        probeFeatures.SecondaryPort = secondaryPort.data();
    }
    return row->Create(nullptr, &probeFeatures);
}

void CDeviceManager::RegisterProbeDevice(WAN_DEVICE_INFO_STRUCT* info, CBaseDevice* device)
{
    CSingleLock guard(&m_ProbeLock, TRUE);
    m_pProbeDevInfo = info;
    m_pProbeDevice = device;
}

DWORD CDeviceManager::SetSpecialPassword(WAN_DEV_DETECT_CALLBACK_STRUCT answer)
{
    DWORD result = WAN_RESULT_FAILED;
    {
        // Held across the hand-over: the probe withdraws the driver under the same lock before it
        // deletes it.
        CSingleLock guard(&m_ProbeLock, TRUE);
        if (answer.DeviceInfo && answer.Device && answer.Type == WAN_DEV_DETECT_SPECIAL_PASSWORD &&
            answer.Device == m_pProbeDevice && IsSameDevice(answer.DeviceInfo, m_pProbeDevInfo))
        {
            if (answer.PasswordGiven)
            {
                const size_t chars = wcsnlen(answer.Password, WAN_DEV_DETECT_PASSWORD_CHARS);
                std::string password = WideToMultiByte(std::wstring_view(answer.Password, chars));
                m_pProbeDevice->SetSpecialPassword(false, password.c_str());
                SecureZeroMemory(password.data(), password.size());
            }
            else
            {
                m_pProbeDevice->SetSpecialPassword(true, nullptr);
            }
            result = WAN_RESULT_OK;
        }
    }
    SecureZeroMemory(answer.Password, sizeof(answer.Password));
    return result;
}

void CDeviceManager::NotifyProbeEvent(DWORD eventId, WAN_DEVICE_INFO_STRUCT* info, CBaseDevice* device)
{
    CSingleLock guard(&m_CallbackLock, TRUE);
    if (!m_pfnCallback)
        return;
    auto report = std::make_unique<WAN_DEV_DETECT_CALLBACK_STRUCT>();
    std::memset(report.get(), 0, sizeof(*report));
    report->Version = WAN_DEV_DETECT_CALLBACK_VERSION;
    report->Size = WAN_DEV_DETECT_CALLBACK_SIZE;
    report->DeviceInfo = info;
    report->Device = device;
    report->Type = eventId == DEVICE_EVENT_SPECIAL_PASSWORD ? DWORD(WAN_DEV_DETECT_SPECIAL_PASSWORD) : 0;
    if (report->Type != 0 && m_dwCallbackVersion == WAN_DEVICE_INFO_VERSION)
        m_pfnCallback(report->Type, report.get(), m_pCallbackContext);
}
