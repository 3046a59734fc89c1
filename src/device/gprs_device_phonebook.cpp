// The caller's phonebook records as every driver fills them from its own phonebook operations, and the
// defaults of those operations for a card without a phonebook.
#include "device/gprs_device.h"

#include "support/sondrel/diagnostic.h"

namespace
{
constexpr char kLogCategory[] = "GSM DEVICE";

// WAN_PB_PARAMS_STRUCT::dwEncodingKind: whether the device codes every phonebook string in UCS2.
constexpr DWORD kPbEncodingUcs2 = 2;
constexpr DWORD kPbEncodingDefault = 1;
} // namespace

WAN_RESULT_ENUM GprsDevice::GetPBParams(WAN_PB_PARAMS_STRUCT* params)
{
    if (!m_bPhonebookReady)
        return WAN_RESULT_DEVICE_NOT_OPEN;
    if (!params)
        return WAN_RESULT_INVALID_PARAMETER;
    params->dwStorageMask = GetPhonebookMems();
    params->dwEncodingKind = m_Features.SCCSSupport ? kPbEncodingUcs2 : kPbEncodingDefault;
    return WAN_RESULT_OK;
}

WAN_RESULT_ENUM GprsDevice::GetPBStatus(WAN_PB_STATUS_STRUCT* status)
{
    if (!m_bPhonebookReady)
        return WAN_RESULT_DEVICE_NOT_OPEN;
    if (!status)
        return WAN_RESULT_INVALID_PARAMETER;
    status->dwFieldTypes = 0;
    PHONEBOOK_INFO info{};
    if (!GetPhonebookInfo(status->dwStorage, &info) || info.dwStorage != status->dwStorage)
    {
        CDiagnostic::Log(kLogCategory, "GprsDevice::Not able to get phonebook info, GetPBStatus failed");
        return WAN_RESULT_FAILED;
    }
    status->dwHighestIndex = info.dwHighestIndex;
    // Every storage has a name and a number; e-mail and group text only where the card offers them.
    status->bNameField = 1;
    status->bNumberField = 1;
    status->dwFieldTypes = 2;
    status->bEmailField = info.bEmailSupported;
    status->bGroupField = info.bGroupSupported;
    status->dwFieldTypes += (info.bEmailSupported ? 1 : 0) + (info.bGroupSupported ? 1 : 0);
    // The connection manager counts the entries it reads.
    status->dwEntriesRead = 0;
    return WAN_RESULT_OK;
}

DWORD GprsDevice::GetPhonebookMems()
{
    return 0;
}

bool GprsDevice::GetPhonebookInfo(DWORD, PHONEBOOK_INFO*)
{
    return false;
}

bool GprsDevice::GetPhonebookEntries(DWORD, CPhonebook&)
{
    return false;
}

bool GprsDevice::WritePhonebookEntry(PHONEBOOK_ENTRY*, PHONEBOOK_INFO*)
{
    return false;
}
