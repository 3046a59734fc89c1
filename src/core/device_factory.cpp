// The connection manager's device factory: turns the record that the search chose into an open
// driver of its type, built from the one device table. Runs on the event processor; the driver
// pointer is swapped only under m_DeviceLock, and no driver is called while that lock is held.
#include "core/fsm_implementation.h"

#include "detection/device_manager.h"
#include "detection/device_table.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/diagnostic.h"

#include <cstdlib>
#include <cstring>

namespace VelnorFsmGprs
{

namespace
{

constexpr long kOpenBaudRate = 115200;

// The feature record before keys and record features are applied; every later field is 0 or null.
DEVICE_FEATURE_STRUCT FeatureTemplate()
{
    // These are the lowest-ranking values. InitDevice lets ApplyMemorySetup overwrite the memory
    // fields, and a nonzero WAN_DEV_FEAT_SMS_MEMS of the record then replaces SmsReadOnly whatever
    // the key said.
    DEVICE_FEATURE_STRUCT features{};
    features.CardType = 0;
    features.PhonebookRead = 3;
    features.PhonebookWriteDefault = 1;
    features.PhonebookWriteOnly = 3;
    features.SmsSendDefault = 0;
    features.SmsReceiveDefault = 1;
    features.SmsReadOnly = 0x4003;
    return features;
}

// An element of "WWAN:DeviceMemorySetup" names the field it sets; the first name found decides.
struct MEMORY_SETUP_ROW
{
    const char* pszName;
    DWORD DEVICE_FEATURE_STRUCT::*pField;
};
// Names are searched for anywhere in the element and with regard to case, and the rows are tried
// from the top. A new name must not be contained in another one, or the earlier row would take
// both.
constexpr MEMORY_SETUP_ROW kMemorySetup[] = {
    {"PhonebookRead=", &DEVICE_FEATURE_STRUCT::PhonebookRead},
    {"PhonebookWriteDefault=", &DEVICE_FEATURE_STRUCT::PhonebookWriteDefault},
    {"PhonebookWriteOnly=", &DEVICE_FEATURE_STRUCT::PhonebookWriteOnly},
    {"SmsSendDefault=", &DEVICE_FEATURE_STRUCT::SmsSendDefault},
    {"SmsReceiveDefault=", &DEVICE_FEATURE_STRUCT::SmsReceiveDefault},
    {"SmsReadOnly=", &DEVICE_FEATURE_STRUCT::SmsReadOnly},
};
// The number after "=" is read from at most this many characters.
constexpr size_t kMemorySetupDigits = 10;

// A copy for the feature record, which the driver copies again while it is constructed.
std::unique_ptr<char[]> CopyText(const CString& text)
{
    // The extra character is the terminator, which GetLength does not count; it is copied along
    // with the text.
    auto copy = std::make_unique<char[]>(text.GetLength() + 1);
    std::memcpy(copy.get(), text.GetString(), text.GetLength() + 1);
    return copy;
}

std::unique_ptr<wchar_t[]> CopyWide(const CStringW& text)
{
    auto copy = std::make_unique<wchar_t[]>(text.GetLength() + 1);
    // memcpy counts bytes, so the length with its terminator is multiplied by the size of a wide
    // character.
    std::memcpy(copy.get(), text.GetString(), (text.GetLength() + 1) * sizeof(wchar_t));
    return copy;
}

CString AnsiOf(const wchar_t* text)
{
    return text ? CString(text) : CString();
}

} // namespace

void ApplyMemorySetup(CFeatureManager& features, DEVICE_FEATURE_STRUCT& record)
{
    CFeatureInformation info;
    info.SetNodePath("WWAN:DeviceMemorySetup");
    // With no value for the key the record keeps its template values, and so does each field that
    // no element names.
    if (!features.GetValue(info))
        return;
    for (bool more = info.SetToHead(); more; more = info.NextElement())
    {
        const CString value = info.GetValue();
        // The number starts after the first equals sign of the element. An element without one is
        // skipped, and the rest of the list is still read.
        const char* equals = std::strchr(value.GetString(), '=');
        if (!equals)
            continue;
        for (const MEMORY_SETUP_ROW& row : kMemorySetup)
        {
            if (!std::strstr(value.GetString(), row.pszName))
                continue;
            // One character more than is copied, all zero at first, so the text is terminated even
            // when strncpy fills all ten places. Ten are enough for "0xFFFFFFFF"; "12345678901"
            // would be cut to 1234567890.
            char digits[kMemorySetupDigits + 1] = {};
            std::strncpy(digits, equals + 1, kMemorySetupDigits);
            // Base 0 lets the prefix choose the number system: "SmsReadOnly=0x4003" gives 16387,
            // "=10" gives 10 and "=010" gives 8. Text that is no number gives 0, which is stored.
            record.*row.pField = static_cast<DWORD>(std::strtoul(digits, nullptr, 0));
            break;
        }
    }
}

// Replaces the current driver. WAN_DEV_NONE stands for m_eDeviceType, and a null or empty port for
// the port of the record in use. The outcome is reported through SetWanError and m_bDeviceOpen;
// portError stays 0 except when a driver was created and could not open its port.
void CGprsFsmImplementation::InitDevice(DWORD& portError, WAN_DEV_INTERFACE_ENUM type, const char* port,
                                        int reportBlockedPort)
{
    portError = 0;
    // The old driver goes before the new one tries its port, because Windows lets a COM port be
    // opened by one holder at a time.
    DeleteDevice();

    if (type == WAN_DEV_NONE)
        type = m_eDeviceType;
    const CString portName = port && *port ? CString(port) : CurrentPort();

    // Reset before anything can fail, so that each early return leaves the device marked as not
    // open.
    m_bDeviceOpen = false;
    m_bPollSignal = m_bPollRegistration = m_bPollSms = true;
    m_bSignalTimerRunning = false;

    // The strings that the feature record points at, freed when the factory returns.
    std::unique_ptr<char[]> profileText;
    std::unique_ptr<wchar_t[]> powerApiPath;
    // These owners stand at function level because the feature record holds bare pointers to their
    // text. Declared inside the blocks below, the text would be freed before Create reads it.
    std::unique_ptr<char[]> secondaryPort;

    // Points into the record itself and is read without m_DeviceLock, which works because the
    // record is rewritten on this same thread.
    const DWORD* recordFeatures = m_CurDevInfo.Features;
    DEVICE_FEATURE_STRUCT features = FeatureTemplate();
    features.hAbortEvent = m_hAbortEvent;
    features.CardType = recordFeatures[WAN_DEV_FEAT_CARD_TYPE];
    features.SCCSSupport = recordFeatures[WAN_DEV_FEAT_SCCS_SUPPORT] != 0;
    features.SupportsSePbExtensions = recordFeatures[WAN_DEV_FEAT_SUPPORTS_SE_PB_EXTENSIONS] != 0;
    features.DisablePlmnLockQuery = recordFeatures[WAN_DEV_FEAT_DISABLE_PLMN_LOCK_QUERY] != 0;
    // Unlike the copied texts, this points straight into the string pool of m_CurDevInfo, so the
    // record must not be replaced before Create has run.
    features.DeviceDLL = m_CurDevInfo.Strings[WAN_DEV_STR_DEVICE_DLL];
    features.CreatedByManager = 1;

    if (CFeatureManager* keys = CFeatureManager::GetInstance())
    {
        ApplyMemorySetup(*keys, features);
        features.HoldServiceType = FeatureOn(keys, "WWAN:HoldServiceType");
        features.SplitSmsRequests = FeatureOn(keys, "WWAN:SplitSmsRequest");
        features.UseSierraPowerApi = FeatureOn(keys, "WWAN:UseSierraPowerApi");
        const CString uiText = keys->GetValue("WWAN:GPRSProfileUIText");
        if (!uiText.IsEmpty())
            features.GprsProfileUIText = (profileText = CopyText(uiText)).get();
        // Keys meant for one type of card are read for that type alone; for other types the fields
        // stay 0 or null from the template.
        if (type == WAN_DEV_GPRS_SIERRA)
        {
            const CStringW path(keys->GetValue("WWAN:SierraPowerApiPath"));
            if (!path.IsEmpty())
                features.SierraPowerApiPath = (powerApiPath = CopyWide(path)).get();
        }
        else if (type == WAN_DEV_GPRS_OPTION)
        {
            features.PowerDownOptionWhenClosed = FeatureOn(keys, "WWAN:PowerDownOptionWhenClosed");
        }
        // A value that is no number gives 0, and 0 is used as it stands.
        const CString smsPoll = keys->GetValue("WWAN:SmsPollInterval");
        // The poll periods are members and not fields of the template, so an empty key leaves the
        // period that was in force before.
        if (!smsPoll.IsEmpty())
            m_dwSmsPollPeriod = static_cast<DWORD>(std::atoi(smsPoll.GetString()));
        const CString gpsPoll = keys->GetValue("WWAN:GpsPollInterval");
        if (!gpsPoll.IsEmpty())
            m_dwGpsPollPeriod = static_cast<DWORD>(std::atoi(gpsPoll.GetString()));
    }
    if (recordFeatures[WAN_DEV_FEAT_SMS_MEMS] != 0)
        features.SmsReadOnly = recordFeatures[WAN_DEV_FEAT_SMS_MEMS];
    features.PolledIo = recordFeatures[WAN_DEV_FEAT_POLLED_IO] != 0;
    if (const WAN_DEVICE_INFO_STRUCT* secondary = m_CurDevInfo.SecondaryPortDevice)
    {
        if (const wchar_t* name = secondary->Strings[WAN_DEV_STR_PORT_NAME])
            features.SecondaryPort = (secondaryPort = CopyText(CString(name))).get();
    }

    const DEVICE_DRIVER_ROW* row = FindDeviceDriver(type);
    // The old driver is already deleted at this point, so an unknown type leaves the manager with
    // no driver at all. portError is still 0 here; the reason is found in WAN_ERR_NO_DEVICE.
    if (!row)
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "InitDevice: Unknown device type (%d)", static_cast<int>(type));
        {
            CSingleLock lock(&m_DeviceLock, TRUE);
            m_pDevice = nullptr;
        }
        SetWanError(WAN_ERR_NO_DEVICE, "No supported device detected.");
        return;
    }
    // The record's CommType is not the manager's concern: only the type decides the transport.
    features.CommType = ResolveCommType(*row, COMM_TYPE_SERIAL);
    // Construction runs outside m_DeviceLock, and the pointer is published in a short locked step,
    // so threads that ask for m_pDevice are not held up by it.
    CBaseDevice* created = row->Create(GetSafeHwnd(), &features);
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        m_pDevice = created;
    }

    // The driver gets this object as its sink and is already published in m_pDevice, so events it
    // reports while opening reach NotifyDeviceEvent with the pointer in place.
    m_bDeviceOpen = created && created->OpenDevice(portName.GetString(), this, kOpenBaudRate);
    if (m_bDeviceOpen)
    {
        if (CDeviceManager* manager = DeviceManager())
            manager->SetActiveDevice(&m_CurDevInfo, created);
        DEV_REG_INFO_STRUCT identity;
        identity.strDeviceName = AnsiOf(m_CurDevInfo.Strings[WAN_DEV_STR_FRIENDLY_NAME]);
        identity.strDriverKey = AnsiOf(m_CurDevInfo.Strings[WAN_DEV_STR_DRIVER_KEY]);
        identity.strDeviceInstanceId = AnsiOf(m_CurDevInfo.Strings[WAN_DEV_STR_INSTANCE_ID]);
        created->SetDeviceRegInfo(&identity);
        // Catches up with a StartDeviceMonitor call made while no driver was there to take the
        // sink.
        if (m_bMonitorOn)
            created->SetMonitor(IoMonitor, this);
        SetWanError(WAN_ERR_NONE, "");
        return;
    }

    CDiagnostic::Logf(WAN_FSM_LOG, "InitDevice: Failed to open COM port %s\n", portName.GetString());
    SetWanError(WAN_ERR_OPEN_FAILED, "Failed to open device.");
    // Create may give no driver. There is then no status to read, and portError stays 0 with
    // WAN_ERR_OPEN_FAILED set.
    if (!created)
        return;
    // The UI hears of a blocked port only when the port was busy, the caller asked for the report
    // and the port has a name; other causes of failure show in the error alone.
    if (created->GetDeviceOpenErrorCode() == OPEN_DEV_PORT_BUSY && reportBlockedPort && !portName.IsEmpty())
    {
        if (CWanUiInterfaceInternal* internal = UiInternal())
            internal->PortBlocked(portName);
    }
    // The status must be read before DeleteDevice, after which the created pointer can no longer
    // be used.
    DEV_STATUS_STRUCT status{};
    created->GetDevStatus(&status);
    portError = status.dwPortError;
    DeleteDevice();
}

} // namespace VelnorFsmGprs
