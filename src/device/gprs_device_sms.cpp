// The device side of the caller's SMS interface that every GprsDevice-derived driver shares: the
// parameter block with its service-centre and e-mail relay texts, the per-storage status records and
// deleting by message number. The card itself is reached through the driver's slots, whose defaults
// here answer that no card is served.
//
// Runs on the connection manager's event-processor thread. The parameter block, its texts and the status
// map are read and written under the device lock; the message cache is that thread's alone.
#include "device/gprs_device.h"

#include <cwchar>
#include <limits>

namespace
{
constexpr DWORD kSmsRecordVersion = CWanSmsInterface::kSmsInterfaceVersion;

// A caller's text of byteSize bytes, terminator included; it ends at its terminator, and never past the
// size when one is given.
CStringW CallerText(const wchar_t* text, DWORD byteSize)
{
    if (!text)
        return CStringW();
    const size_t length = byteSize ? wcsnlen(text, byteSize / sizeof(wchar_t)) : wcslen(text);
    return CStringW(text, static_cast<int>(length));
}

// Copies a stored address text into the caller's buffer of callerBytes; the result says what the caller
// hears about it.
WAN_RESULT_ENUM CopyStoredText(const CStringW& stored, DWORD storedBytes, wchar_t* buffer, DWORD callerBytes)
{
    if (callerBytes < storedBytes)
        return WAN_RESULT_BUFFER_TOO_SMALL;
    if (!buffer)
        return storedBytes ? WAN_RESULT_INVALID_PARAMETER : WAN_RESULT_OK;
    if (storedBytes)
        wmemcpy(buffer, stored.GetString(), storedBytes / sizeof(wchar_t));
    else if (callerBytes >= sizeof(wchar_t))
        buffer[0] = L'\0';
    return WAN_RESULT_OK;
}
} // namespace

WAN_RESULT_ENUM GprsDevice::GetSmsParams(WAN_SMS_PARAMS_STRUCT* params)
{
    if (!m_bSmsReady)
        return WAN_RESULT_DEVICE_NOT_OPEN;
    if (!params)
        return WAN_RESULT_INVALID_PARAMETER;
    if (params->dwVersion != kSmsRecordVersion || params->dwSize != sizeof(WAN_SMS_PARAMS_STRUCT) ||
        params->Current.dwVersion != kSmsRecordVersion ||
        params->Current.dwSize != sizeof(WAN_SMS_SET_PARAMS_STRUCT))
        return WAN_RESULT_INVALID_VERSION;

    if (GetSmsCenterAddrValue().IsEmpty() || GetSmsEmailRelayValue().IsEmpty())
        QuerySmsCenterAddr();
    // The counts could not be refreshed; the caller still gets the block as it stands.
    WAN_RESULT_ENUM result =
        QuerySmsMemStatus(WAN_DEV_MEM_NONE) ? WAN_RESULT_OK : WAN_RESULT_CONNECTION_ACTIVE;

    CSingleLock lock(&m_csDevice, TRUE);
    const WAN_SMS_SET_PARAMS_STRUCT caller = params->Current;
    *params = m_SmsParams;
    params->Current.pServiceCentre = caller.pServiceCentre;
    params->Current.pRelay = caller.pRelay;
    const WAN_RESULT_ENUM centre = CopyStoredText(m_strSmsCenterAddr, m_SmsParams.Current.dwServiceCentreSize,
                                                  caller.pServiceCentre, caller.dwServiceCentreSize);
    const WAN_RESULT_ENUM relay = CopyStoredText(m_strSmsEmailRelay, m_SmsParams.Current.dwRelaySize,
                                                 caller.pRelay, caller.dwRelaySize);
    if (centre != WAN_RESULT_OK)
        result = centre;
    if (relay != WAN_RESULT_OK)
        result = relay;
    return result;
}

WAN_RESULT_ENUM GprsDevice::SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT* params)
{
    if (!m_bSmsReady)
        return WAN_RESULT_DEVICE_NOT_OPEN;
    if (!params || (params->dwRelaySize && !params->pRelay))
        return WAN_RESULT_INVALID_PARAMETER;
    if (params->dwVersion != kSmsRecordVersion || params->dwSize != sizeof(WAN_SMS_SET_PARAMS_STRUCT))
        return WAN_RESULT_INVALID_VERSION;

    const auto receive = static_cast<WAN_DEV_MEM_ENUM>(params->dwReceiveStorage);
    SetLocked(m_Features.SmsReceiveDefault, params->dwReceiveStorage);
    WAN_RESULT_ENUM result = SelectSmsMemory(WAN_DEV_MEM_NONE, WAN_DEV_MEM_NONE, receive);

    const CStringW centre = CallerText(params->pServiceCentre, params->dwServiceCentreSize);
    if (!centre.IsEmpty())
    {
        if (!SetSmscAddress(centre))
            result = WAN_RESULT_FAILED;
    }
    else
    {
        // No centre given: forget ours and ask the card for its own.
        SetSmsCenterAddrValue(CString());
        QuerySmsCenterAddr();
    }
    SetSmsEmailRelayValue(
        CString(params->dwRelaySize ? CallerText(params->pRelay, params->dwRelaySize) : centre));
    return result;
}

WAN_RESULT_ENUM GprsDevice::GetSmsStatus(WAN_SMS_STATUS_STRUCT* status)
{
    if (!m_bSmsReady)
        return WAN_RESULT_DEVICE_NOT_OPEN;
    if (!status)
        return WAN_RESULT_INVALID_PARAMETER;
    if (status->dwVersion != kSmsRecordVersion || status->dwSize != sizeof(WAN_SMS_STATUS_STRUCT))
        return WAN_RESULT_INVALID_VERSION;
    const auto storage = static_cast<WAN_DEV_MEM_ENUM>(status->dwStorage);
    if (!(storage & (GetSmsReadMemsValue() | GetSmsWriteMemsValue() | GetSmsReceiveMemsValue())))
        return WAN_RESULT_MEMORY_NOT_AVAILABLE;
    // The record is handed out as the map has it, refreshed or not.
    QuerySmsMemStatus(storage);
    return GetSmsStatusStruct(storage, status) ? WAN_RESULT_OK : WAN_RESULT_DEVICE_NOT_OPEN;
}

WAN_RESULT_ENUM GprsDevice::SendSms(const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::DeleteSms(DWORD messageId)
{
    if (!m_bSmsReady)
        return WAN_RESULT_DEVICE_NOT_OPEN;
    // A number beyond int's range belongs to no message: there is nothing to delete.
    if (messageId > static_cast<DWORD>(std::numeric_limits<int>::max()))
        return WAN_RESULT_OK;
    return DeleteSmsMessage(m_SmsCache2, static_cast<int>(messageId)) ? WAN_RESULT_OK : WAN_RESULT_FAILED;
}

bool GprsDevice::SetSmsEmailRelay(const CString& relay)
{
    SetSmsEmailRelayValue(relay);
    return true;
}

bool GprsDevice::SetSmscAddress(const wchar_t* address)
{
    if (!address)
        return false;
    SetSmsCenterAddrValue(CString(address));
    return true;
}

// --- the driver's slots, answered for a device that serves no card ---------------------------------------

E_SMS_STATUS GprsDevice::SmsReadMessages(CSmsMessageArray&, bool&, bool&)
{
    return SMS_STATUS_FAILURE;
}

bool GprsDevice::SmsDelete(CSmsMessageArray&, int)
{
    return false;
}

bool GprsDevice::SmsSend(const wchar_t*, const wchar_t*, bool)
{
    return false;
}

bool GprsDevice::QuerySmsCenterAddr()
{
    return false;
}

E_SMS_STATUS GprsDevice::SmsParsePdu(CSmsMessageArray&, CString*, const CString*, int)
{
    return SMS_STATUS_FAILURE;
}

E_SMS_STATUS GprsDevice::SmsParseText(CSmsMessageArray&, CString*, const CString*)
{
    return SMS_STATUS_FAILURE;
}

WAN_RESULT_ENUM GprsDevice::SelectSmsMemory(WAN_DEV_MEM_ENUM, WAN_DEV_MEM_ENUM, WAN_DEV_MEM_ENUM)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

bool GprsDevice::QuerySmsMemStatus(WAN_DEV_MEM_ENUM)
{
    return false;
}
