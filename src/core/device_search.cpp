// Device search and selection: the connection manager's copy of the detected-device list, the
// choice of the device to use (the user's "ModemPort" selection, the device in use, the first
// supported record, or the first that answers a probe) and the card technology of the choice.
//
// The list and the choice are rewritten on the event processor. m_CurDevInfo is also read on the
// caller's thread (device-change broadcasts compare its port), so every change of it, and of its
// pool, is made under m_DeviceLock; nothing long (detection, probing) runs under that lock.
#include "core/fsm_implementation.h"

#include "detection/device_manager.h"
#include "detection/device_record.h"
#include "support/pellum/app_settings.h"
#include "support/pellum/reg_entry.h"
#include "support/sondrel/diagnostic.h"

#include <cwchar>
#include <utility>

namespace VelnorFsmGprs
{

namespace
{

constexpr char kWanKey[] = "Wan";
constexpr char kModemPortValue[] = "ModemPort";
constexpr char kNoDeviceSelection[] = "NO DEVICE";

// A list that keeps telling us it needs more room is given up after this many reads.
constexpr int kUpdateAttempts = 3;

// Service bits of a record that name the card's technology, in order of precedence.
constexpr DWORD kServiceCdma = 0x100;
constexpr DWORD kServicePhs = 0x100000;
constexpr DWORD kServiceFoma = 0x200000;

struct TECHNOLOGY_ROW
{
    DWORD dwServiceBit;
    const char* pszName;
};
// The first row whose bit is set decides, so the order matters: services 0x200100 give "CDMA"
// although the FOMA bit is set too, 0x300000 give "PHS", and a value with none of the three bits
// gives "GPRS".
constexpr TECHNOLOGY_ROW kTechnologies[] = {
    {kServiceCdma, "CDMA"},
    {kServicePhs, "PHS"},
    {kServiceFoma, "FOMA"},
};
constexpr char kDefaultTechnology[] = "GPRS";

const wchar_t* PortName(const WAN_DEVICE_INFO_STRUCT& record)
{
    return record.Strings[WAN_DEV_STR_PORT_NAME];
}

const wchar_t* FriendlyName(const WAN_DEVICE_INFO_STRUCT& record)
{
    return record.Strings[WAN_DEV_STR_FRIENDLY_NAME];
}

bool IsEmptyRecord(const WAN_DEVICE_INFO_STRUCT& record)
{
    // ClearCurDevInfo sets this mark. A record that is merely zeroed does not count as empty, so
    // emptying m_CurDevInfo must go through that method.
    return record.SubDevice == 1;
}

bool IsGone(const WAN_DEVICE_INFO_STRUCT& record)
{
    return record.NotPresent == 1;
}

bool OnPort(const WAN_DEVICE_INFO_STRUCT& record, const wchar_t* port)
{
    // A null port matches nothing, so callers need not test it first.
    return port && IsSamePortName(PortName(record), port);
}

// The "Wan" key of the system, below the application's root when the host chose one.
CQDRegEntry OpenWanKey()
{
    CQDRegEntry key(HKEY_CURRENT_USER);
    key.Initialize(kWanKey, nullptr, nullptr, HKEY_CURRENT_USER);
    const HKEY root = CAppSettings::RegRoot();
    // The key is set up a second time only for a root other than HKEY_CURRENT_USER, which the
    // first call has already covered.
    if (root && root != HKEY_CURRENT_USER)
        key.Initialize(kWanKey, nullptr, nullptr, root);
    return key;
}

// The probe's callback has the calling convention of the detection interface.
void __stdcall ProbeCallback(DWORD type, WAN_DEV_DETECT_CALLBACK_STRUCT* info, void* context)
{
    // The context is the manager that ChooseFromList passed to ProbeDevicesEx; DetectionCallback
    // casts it back and puts the password question to the UI.
    CGprsFsmImplementation::DetectionCallback(type, info, context);
}

} // namespace

// --- the user's selection ---------------------------------------------------------------------------

CString CGprsFsmImplementation::ReadModemPort()
{
    CString port;
    OpenWanKey().GetValue(kModemPortValue, port);
    return port;
}

bool CGprsFsmImplementation::IsNoDeviceSelection(const CString& selection)
{
    // The marker is stored in the same value as real port names and is told apart by an exact
    // comparison that regards case.
    return selection == kNoDeviceSelection;
}

bool CGprsFsmImplementation::SelectDevice(const CString& port)
{
    // Stored before the manager goes through disabled, so that the search started by enabling it
    // reads the new port.
    OpenWanKey().SetValue(kModemPortValue, port.GetString());
    // Going through disabled makes the search run again with the new selection; a manager that the
    // caller disabled stays so.
    if (!m_bUserDisabled)
    {
        SelfDisable();
        SelfEnable();
    }
    return true;
}

bool CGprsFsmImplementation::GetSelectedDevice(CString& port)
{
    port = ReadModemPort();
    // True even when no port is selected; callers must look at the string.
    return true;
}

bool CGprsFsmImplementation::SetSpecialPassword(WAN_DEV_DETECT_CALLBACK_STRUCT answer)
{
    if (CDeviceManager* manager = DeviceManager())
        manager->SetSpecialPassword(answer);
    return true;
}

DWORD CGprsFsmImplementation::SpecialPasswordRequired(WAN_DEV_DETECT_CALLBACK_STRUCT* record)
{
    CWanUiInterface* ui = Ui();
    // Without a UI there is nobody to ask, and the answer is 0, the same as a refusal.
    return ui && ui->SpecialPasswordRequired(record) ? 1 : 0;
}

CDeviceManager* CGprsFsmImplementation::DeviceManager()
{
    return CDeviceManager::GetInstance();
}

void CGprsFsmImplementation::DeviceManagerClearActive()
{
    if (CDeviceManager* manager = DeviceManager())
        manager->SetActiveDevice(nullptr, nullptr);
}

void CGprsFsmImplementation::DeviceManagerAbort(bool abort)
{
    if (CDeviceManager* manager = DeviceManager())
        manager->Abort(abort);
}

// --- the record in use ------------------------------------------------------------------------------

void CGprsFsmImplementation::ClearCurDevInfo()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    // The pool is freed first because the assignment below overwrites the only pointer to it. The
    // lock spans all the steps, so the caller's thread never compares a port name in freed memory.
    FreeDevicePool(m_CurDevInfo);
    m_CurDevInfo = WAN_DEVICE_INFO_STRUCT{};
    m_CurDevInfo.SubDevice = 1;
}

bool CGprsFsmImplementation::MatchDevInfo(const WAN_DEVICE_INFO_STRUCT* first,
                                          const WAN_DEVICE_INFO_STRUCT* second)
{
    return IsSameDevice(first, second);
}

// Makes a deep copy: dst gets the plain fields of src, but its strings are laid into a pool of its
// own. The record in use therefore survives FreeDevInfoList. False means a null argument or no
// memory for the pool.
bool CGprsFsmImplementation::CopyDevInfoStruct(WAN_DEVICE_INFO_STRUCT* dst, const WAN_DEVICE_INFO_STRUCT* src)
{
    if (!dst || !src)
        return false;
    CSingleLock lock(&m_DeviceLock, TRUE);
    // Taken aside before the structure is assigned, which would replace it with the pool of src;
    // two records would then own one block and free it twice.
    BYTE* pool = dst->Pool;
    DWORD capacity = dst->PoolSize;
    // A pool that is large enough is used again. With 200 bytes at hand, a source of 120 keeps the
    // block and its size of 200, while a source of 300 frees it and allocates 300.
    if (pool && capacity < src->PoolSize)
    {
        FreeDevicePool(*dst);
        pool = nullptr;
    }
    *dst = *src;
    if (!pool)
    {
        capacity = src->PoolSize;
        // A source without a pool needs none here: capacity is 0, pool stays null, and that is not
        // a failure.
        pool = capacity ? new (std::nothrow) BYTE[capacity] : nullptr;
        if (capacity && !pool)
        {
            // After the assignment, pool and strings still refer to memory of src. They are
            // cleared so that dst neither frees nor reads what it does not own.
            dst->Pool = nullptr;
            dst->PoolSize = 0;
            std::fill(std::begin(dst->Strings), std::end(dst->Strings), nullptr);
            return false;
        }
    }
    dst->Pool = pool;
    dst->PoolSize = capacity;
    // A string that does not fit ends the copy; what was copied stays, and the record is still used.
    DWORD used = 0;
    // Writes the string pointers of dst anew, so that they point into its own pool.
    LayDeviceStrings(src->Strings, pool, capacity, DEVICE_STRING_ORDER::Descending, nullptr, dst->Strings,
                     used);
    return true;
}

CString CGprsFsmImplementation::CurrentPort()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    const wchar_t* port = PortName(m_CurDevInfo);
    // The text is copied into a CString while the lock is held; a bare pointer could be freed by
    // the next change of the record.
    return port ? CString(port) : CString();
}

// --- the list ---------------------------------------------------------------------------------------

void CGprsFsmImplementation::FreeDevInfoList()
{
    // Pointers to records of the list end here. UpdateDevInfo calls this first, so no record
    // pointer may be kept across that call.
    m_pDevInfoList.reset();
    m_dwDevInfoCount = 0;
    m_dwDevInfoBufSize = 0;
}

WAN_RESULT_ENUM CGprsFsmImplementation::UpdateDevInfo()
{
    // Starts from the size that worked last time, and must be read before FreeDevInfoList sets the
    // member to 0. With no earlier list the first pass asks with size 0 and no buffer, and the
    // size it is told is allocated on the next pass.
    DWORD size = m_dwDevInfoBufSize;
    DWORD result = WAN_RESULT_BUFFER_TOO_SMALL;
    for (int attempt = 0; attempt < kUpdateAttempts && result == WAN_RESULT_BUFFER_TOO_SMALL; ++attempt)
    {
        FreeDevInfoList();
        std::unique_ptr<BYTE[]> buffer;
        DWORD count = 0;
        if (size)
        {
            // The trailing parentheses zero the buffer, so fields that are not filled in read as
            // 0. An allocation that fails ends the loop with WAN_RESULT_FAILED.
            buffer.reset(new (std::nothrow) BYTE[size]());
            if (!buffer)
            {
                result = WAN_RESULT_FAILED;
                break;
            }
            auto* first = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.get());
            // The first record tells GetDeviceInfo which layout the caller was built for, so both
            // fields are set before the call.
            first->Version = WAN_DEVICE_INFO_VERSION;
            first->Size = WAN_DEVICE_INFO_SIZE_V3;
            // The largest number of whole records that the buffer could hold; the call replaces it
            // with the number found.
            count = size / WAN_DEVICE_INFO_SIZE_V3;
        }
        auto* records = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.get());
        result = ::GetDeviceInfo(&size, &count, records);
        DWORD supported = 0;
        // This call can ask for more room as well. Its answer lands in the same result and size,
        // so the loop repeats the whole read with a larger buffer.
        if (result == WAN_RESULT_OK)
            result = ::FindSupportedDevices(&size, count, &supported, records);
        if (result == WAN_RESULT_OK)
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "GetDevInfo Found %u devices (%u mem, %u supported)\n", count,
                              size, supported);
            // Buffer, count and size are stored together and only on success; after a failure the
            // list is empty and the count 0, never a mix of old and new.
            m_pDevInfoList = std::move(buffer);
            m_dwDevInfoCount = count;
            m_dwDevInfoBufSize = size;
            return WAN_RESULT_OK;
        }
    }
    CDiagnostic::Logf(WAN_FSM_LOG, "GetDevInfo failed getting dev info (%u)", result);
    FreeDevInfoList();
    return static_cast<WAN_RESULT_ENUM>(result);
}

WAN_RESULT_ENUM CGprsFsmImplementation::RefreshDevInfo(DWORD* newCount, DWORD* removedCount)
{
    DWORD added = 0;
    DWORD removed = 0;
    // Goes in as the length of the list handed over and comes back as the number of devices
    // present.
    DWORD present = m_dwDevInfoCount;
    DWORD result = ::DetectDevices(&added, &removed, &present, DevInfoList());
    if (result != WAN_RESULT_OK)
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "GetDevInfo failed DetectDevices (%u)", result);
    }
    else
    {
        // The list is read again only when a device was added or no list exists yet; a removal
        // alone keeps the current one.
        if (added != 0 || !m_pDevInfoList)
        {
            result = UpdateDevInfo();
            // Without a list the counts refer to nothing the caller could look up, so both are
            // reported as 0.
            if (result != WAN_RESULT_OK)
                added = removed = 0;
        }
        CDiagnostic::Logf(WAN_FSM_LOG, "GetDevInfo Detected %u devices (%u new, %u removed)\n", present,
                          added, removed);
    }

    // Looks the device in use up again. A record that is empty, already gone or without an
    // interface has nothing to be looked up.
    if (!IsGone(m_CurDevInfo) && !IsEmptyRecord(m_CurDevInfo) && m_CurDevInfo.Interface != WAN_DEV_NONE)
    {
        const WAN_DEVICE_INFO_STRUCT* match = nullptr;
        // The number present may differ from the length of the stored list. With 5 present and 3
        // stored the walk ends after 3, so it never reads beyond the buffer.
        const DWORD walk = std::min(present, m_dwDevInfoCount);
        for (DWORD i = 0; i < walk && !match; ++i)
        {
            if (MatchDevInfo(&DevInfoList()[i], &m_CurDevInfo))
                match = &DevInfoList()[i];
        }
        if (match)
        {
            // Copied although it is the same device, so that whatever the list now says about it
            // reaches the record in use.
            CopyDevInfoStruct(&m_CurDevInfo, match);
        }
        else
        {
            CSingleLock lock(&m_DeviceLock, TRUE);
            // Only marks the record. GetDeviceInterfaceType clears it later, and until then its
            // port and strings can still be read.
            m_CurDevInfo.NotPresent = 1;
        }
    }
    if (newCount)
        *newCount = added;
    if (removedCount)
        *removedCount = removed;
    return static_cast<WAN_RESULT_ENUM>(result);
}

// --- the choice -------------------------------------------------------------------------------------

WAN_DEV_INTERFACE_ENUM CGprsFsmImplementation::GetDeviceInterfaceType(const CString& selection, int)
{
    const CStringW wideSelection(selection);
    // A selection that cannot be converted must not pass for no selection, which would allow any
    // card to be chosen. This returns before the record or the card technology is touched.
    if (!selection.IsEmpty() && wideSelection.IsEmpty())
        return WAN_DEV_NONE;
    const wchar_t* selected = selection.IsEmpty() ? nullptr : wideSelection.GetString();

    DWORD added = 0;
    DWORD removed = 0;
    // Detection runs only after something has set the event, such as a device broadcast or a modem
    // reset. The wait of 0 never blocks, and without detection both counts stay 0.
    if (::WaitForSingleObject(m_hFindDevices, 0) == WAIT_OBJECT_0)
        RefreshDevInfo(&added, &removed);

    // A selection that names another port gives up the device in use: with COM5 in use and COM7
    // selected, the record is marked gone here, cleared just below, and the list is searched for
    // COM7.
    if (selected && (IsEmptyRecord(m_CurDevInfo) || !OnPort(m_CurDevInfo, selected)))
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        m_CurDevInfo.NotPresent = 1;
    }
    if (!IsEmptyRecord(m_CurDevInfo) && IsGone(m_CurDevInfo))
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "GetDeviceInterfaceType: removed %S [%S]", FriendlyName(m_CurDevInfo),
                          PortName(m_CurDevInfo));
        ClearCurDevInfo();
        m_strCardTechnology.Empty();
    }

    WAN_DEV_INTERFACE_ENUM result = WAN_DEV_NONE;
    // Read after the step above, which may have emptied the record.
    const auto inUse = static_cast<WAN_DEV_INTERFACE_ENUM>(m_CurDevInfo.Interface);
    // The quick way out: a device that needs no probe stays in use as long as detection reported
    // no removal. One removed device, even another one, leads to the closer look below.
    if (inUse != WAN_DEV_NONE && !m_CurDevInfo.RequiresProbe && removed == 0)
    {
        result = inUse;
    }
    else
    {
        // The device in use is tried before the list, so a card that still answers is not
        // exchanged for one that stands earlier in the list.
        if (inUse != WAN_DEV_NONE && (!selected || OnPort(m_CurDevInfo, selected)))
        {
            if (m_CurDevInfo.RequiresProbe)
            {
                {
                    CSingleLock lock(&m_DeviceLock, TRUE);
                    m_CurDevInfo.Probed = 0;
                }
                // The probe writes its findings into the record it is given; a copy keeps the record
                // that the caller's thread reads unchanged while the probe runs.
                DWORD copyResult = WAN_RESULT_OK;
                // When the copy cannot be made there is no probe and no result, and the search
                // goes on with the list.
                CDeviceRecordPtr probed = DuplicateDeviceRecord(m_CurDevInfo, nullptr, copyResult);
                DWORD found = 0;
                if (probed && ::ProbeDevices(1, &found, probed.get()) == WAN_RESULT_OK && found)
                    result = inUse;
            }
            else if (m_CurDevInfo.Supported)
            {
                result = inUse;
            }
        }
        // Reached with no result when there was no device in use, or when it did not answer or is
        // not supported.
        if (result == WAN_DEV_NONE)
            result = ChooseFromList(selected);
    }

    if (result == WAN_DEV_NONE)
    {
        // A failed search leaves no half-chosen device behind: record and technology are emptied
        // together.
        ClearCurDevInfo();
        m_strCardTechnology.Empty();
    }
    else
    {
        m_strCardTechnology = kDefaultTechnology;
        for (const TECHNOLOGY_ROW& row : kTechnologies)
        {
            if (m_CurDevInfo.Features[WAN_DEV_FEAT_SERVICES] & row.dwServiceBit)
            {
                m_strCardTechnology = row.pszName;
                break;
            }
        }
    }
    return result;
}

// Picks a device from the list and copies it to m_CurDevInfo. Supported records that need no probe
// win at once; probing waits until the whole list has been walked. With a probe candidate on COM3
// followed by a supported card on COM5 and no selection, COM5 is taken and COM3 is never probed.
WAN_DEV_INTERFACE_ENUM CGprsFsmImplementation::ChooseFromList(const wchar_t* selected)
{
    bool probe = false;
    WAN_DEVICE_INFO_STRUCT* probeRecord = nullptr;
    for (DWORD i = 0; i < m_dwDevInfoCount; ++i)
    {
        // A reference into the list and not a copy: the flags set below must be in the records
        // that ProbeDevicesEx is given.
        WAN_DEVICE_INFO_STRUCT& record = DevInfoList()[i];
        if (record.NotPresent || record.SubDevice)
            continue;
        if (!selected)
        {
            if (record.RequiresProbe)
            {
                CDiagnostic::Logf(WAN_FSM_LOG, "GetDeviceInterfaceType: eligible (probe) %S [%S]",
                                  FriendlyName(record), PortName(record));
                record.Probed = 0;
                probe = true;
            }
            else if (record.Supported)
            {
                CDiagnostic::Logf(WAN_FSM_LOG, "GetDeviceInterfaceType: eligible (supported) %S [%S]",
                                  FriendlyName(record), PortName(record));
                // The copy owns its strings, so the choice stays valid when the list is freed and
                // read anew.
                CopyDevInfoStruct(&m_CurDevInfo, &record);
                return static_cast<WAN_DEV_INTERFACE_ENUM>(record.Interface);
            }
            continue;
        }
        if (!OnPort(record, selected))
            continue;
        if (record.RequiresProbe)
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "GetDeviceInterfaceType: selected (probe) %S [%S]",
                              FriendlyName(record), PortName(record));
            record.Probed = 0;
            probe = true;
            probeRecord = &record;
        }
        else if (record.Supported)
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "GetDeviceInterfaceType: selected (supported) %S [%S]",
                              FriendlyName(record), PortName(record));
            CopyDevInfoStruct(&m_CurDevInfo, &record);
            return static_cast<WAN_DEV_INTERFACE_ENUM>(record.Interface);
        }
        else if (record.DeviceClass == WAN_DEV_CLASS_MODEM)
        {
            CDiagnostic::Logf(WAN_FSM_LOG, "GetDeviceInterfaceType: selected (modem) %S [%S]",
                              FriendlyName(record), PortName(record));
            record.RequiresProbe = 1;
            record.Probed = 0;
            probe = true;
            probeRecord = &record;
        }
    }
    if (!probe)
        return WAN_DEV_NONE;

    DWORD found = 0;
    // A selected port is probed by itself, so no other port is opened for it; without a selection
    // the whole list is handed over in one call.
    const DWORD result = probeRecord
                             ? ::ProbeDevicesEx(1, &found, probeRecord, ProbeCallback, this)
                             : ::ProbeDevicesEx(m_dwDevInfoCount, &found, DevInfoList(), ProbeCallback, this);
    if (result != WAN_RESULT_OK || !found)
        return WAN_DEV_NONE;
    // The findings are read back through a new list. This frees the old one, and probeRecord with
    // it, so the search below starts from the first record again.
    if (UpdateDevInfo() != WAN_RESULT_OK)
        return WAN_DEV_NONE;
    // The first record that is both supported and probed is taken. If a selection is given and no
    // such record is on its port, the loop runs out and the result is WAN_DEV_NONE.
    for (DWORD i = 0; i < m_dwDevInfoCount; ++i)
    {
        const WAN_DEVICE_INFO_STRUCT& record = DevInfoList()[i];
        // With a selection, a card that answered on another port is not the user's choice.
        if (!record.Supported || !record.Probed || (selected && !OnPort(record, selected)))
            continue;
        CDiagnostic::Logf(WAN_FSM_LOG, "GetDeviceInterfaceType: found %d, %S [%S]",
                          static_cast<int>(record.Interface), FriendlyName(record), PortName(record));
        CopyDevInfoStruct(&m_CurDevInfo, &record);
        return static_cast<WAN_DEV_INTERFACE_ENUM>(record.Interface);
    }
    return WAN_DEV_NONE;
}

} // namespace VelnorFsmGprs
