// The device operations that forward to one plug-in entry with plain arguments, and the slots that
// the plug-in interface has no entry for.
#include "plugin/dynamic_device_calls.h"

#include "device/action_ids.h"

namespace
{

// The SIM status a device answers when the plug-in cannot tell: ready, PIN state unknown.
constexpr DWORD kSimStatusUnknown = DEV_SIM_PIN_STATE_UNKNOWN | DEV_SIM_READY;

} // namespace

// --- SMS, with the caller's arguments unchanged -----------------------------------------------------------

WAN_RESULT_ENUM CDynamicDevice::GetSmsParams(WAN_SMS_PARAMS_STRUCT* params)
{
    return WAN_DD_CALL(CallResult, GetSmsParams, params);
}

WAN_RESULT_ENUM CDynamicDevice::SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT* params)
{
    return WAN_DD_CALL(CallResult, SetSmsParams, params);
}

WAN_RESULT_ENUM CDynamicDevice::GetSmsStatus(WAN_SMS_STATUS_STRUCT* status)
{
    return WAN_DD_CALL(CallResult, GetSmsStatus, status);
}

WAN_RESULT_ENUM CDynamicDevice::ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out,
                                        DWORD* textBytes, BYTE* text, const WAN_SMS_HEADER_STRUCT* filter)
{
    return WAN_DD_CALL(CallResult, ReadSms, bufferBytes, count, out, textBytes, text, filter);
}

WAN_RESULT_ENUM CDynamicDevice::SendSms(const WAN_SMS_HEADER_STRUCT* message)
{
    return WAN_DD_CALL(CallResult, SendSms, message);
}

WAN_RESULT_ENUM CDynamicDevice::DeleteSms(DWORD index)
{
    return WAN_DD_CALL(CallResult, DeleteSms, index);
}

// --- opening, SIM ----------------------------------------------------------------------------------------

bool CDynamicDevice::OpenDevice(const char* port, CDeviceNotify* sink, long param)
{
    // The sink first: the plug-in may call back from inside its OpenDevice.
    m_pNotify = sink;
    return WAN_DD_CALL(CallBool, OpenDevice, port, param);
}

void CDynamicDevice::CloseDevice()
{
    WAN_DD_CALL(CallEntry, CloseDevice);
}

DWORD CDynamicDevice::GetSimStatus()
{
    DWORD status = DEV_SIM_PIN_STATE_UNKNOWN;
    const std::optional<DWORD> result = WAN_DD_CALL(CallEntry, GetSimStatus, &status);
    if (!result || *result == WAN_RESULT_NOT_SUPPORTED)
        return kSimStatusUnknown;
    return status;
}

// A plug-in that cannot tell the PIN state has a ready SIM as far as the manager is concerned.
bool CDynamicDevice::QuerySimPinInfo(bool notify)
{
    const std::optional<DWORD> result = WAN_DD_CALL(CallEntry, QuerySimPinInfo, notify);
    if (result && *result != WAN_RESULT_NOT_SUPPORTED)
        return *result == WAN_RESULT_OK;
    if (notify)
        Notify(VelnorFsmGprs::ACTION_SIM_READY, nullptr);
    return true;
}

// The plug-in starts all its notifications at once; the first-time flag has no meaning for it.
bool CDynamicDevice::StartNotification(bool)
{
    return WAN_DD_CALL(CallBool, StartNotifications);
}

bool CDynamicDevice::QueryCardInfo(bool firstTime)
{
    return WAN_DD_CALL(CallBool, QueryCardInfo, firstTime);
}

bool CDynamicDevice::QueryIMSI()
{
    return WAN_DD_CALL(CallBool, QueryIMSI);
}

// The plug-in dials and hangs up itself, so it has no use for the window.
bool CDynamicDevice::Disconnect(HWND, bool force)
{
    return WAN_DD_CALL(CallBool, Disconnect, force);
}

bool CDynamicDevice::QueryConnectionStatus(bool firstTime)
{
    return WAN_DD_CALL(CallBool, QueryConnectionStatus, firstTime);
}

bool CDynamicDevice::GetIpAddress()
{
    return WAN_DD_CALL(CallBool, QueryIpAddress);
}

bool CDynamicDevice::IsSmsOkDuringRasConn()
{
    return WAN_DD_CALL(CallBool, IsSmsOkDuringDataConn);
}

bool CDynamicDevice::QueryIccId()
{
    return WAN_DD_CALL(CallBool, QueryIccId);
}

bool CDynamicDevice::QueryPlmnLock()
{
    return WAN_DD_CALL(CallBool, QueryPlmnLock);
}

bool CDynamicDevice::SelectOperator(int operatorId, OP_INFO_ACT_ENUM act)
{
    return WAN_DD_CALL(CallBool, SelectOperator, operatorId, static_cast<DWORD>(act));
}

bool CDynamicDevice::QueryBatteryStatus()
{
    return WAN_DD_CALL(CallBool, QueryBatteryStatus);
}

bool CDynamicDevice::QuerySubNumber()
{
    return WAN_DD_CALL(CallBool, QuerySubNumber);
}

void CDynamicDevice::GetConnectionStatistics()
{
    WAN_DD_CALL(CallEntry, QueryConnectionStatistics);
}

long CDynamicDevice::DriverWindowProc(UINT message, UINT wParam, long lParam)
{
    LRESULT result = 0;
    WAN_DD_CALL(CallEntry, DeviceWindowProc, &result, message, static_cast<WPARAM>(wParam),
                static_cast<LPARAM>(lParam));
    return static_cast<long>(result);
}

bool CDynamicDevice::QueryManufacturersIdentity()
{
    return WAN_DD_CALL(CallBool, QueryManufacturersIdentity);
}

bool CDynamicDevice::QueryModemIdentity()
{
    return WAN_DD_CALL(CallBool, QueryModemModel);
}

bool CDynamicDevice::QueryImei()
{
    return WAN_DD_CALL(CallBool, QueryImei);
}

bool CDynamicDevice::GetSupportCircuitData()
{
    return WAN_DD_CALL(CallBool, IsCircuitDataSupported);
}

bool CDynamicDevice::Connect(HWND hWnd)
{
    return WAN_DD_CALL(CallBool, Connect, hWnd);
}

// --- CDMA provisioning -----------------------------------------------------------------------------------

bool CDynamicDevice::SetActiveNam(int nam)
{
    return WAN_DD_CALL(CallBool, SetActiveNam, nam);
}

bool CDynamicDevice::InitiateIOTA()
{
    return WAN_DD_CALL(CallBool, InitiateIOTA);
}

bool CDynamicDevice::VerifyMSL(const char* msl)
{
    return WAN_DD_CALL(CallBool, VerifyMSL, msl);
}

bool CDynamicDevice::SetDeviceLock(const char* code)
{
    return WAN_DD_CALL(CallBool, SetDeviceLock, code);
}

bool CDynamicDevice::SetPhoneNum(const char* number)
{
    return WAN_DD_CALL(CallBool, SetPhoneNum, number);
}

bool CDynamicDevice::SetMSID(const char* msid)
{
    return WAN_DD_CALL(CallBool, SetMSID, msid);
}

void CDynamicDevice::SetTcpWindowSizeValue(DWORD size)
{
    WAN_DD_CALL(CallEntry, SetTcpWindowSizeValue, size);
}

bool CDynamicDevice::QuerySmsCenterAddr()
{
    return WAN_DD_CALL(CallBool, QuerySmsCenterAddr);
}

UINT CDynamicDevice::GetLastMipError()
{
    UINT error = 0;
    const std::optional<DWORD> result = WAN_DD_CALL(CallEntry, GetLastMipError, &error);
    return result && *result == WAN_RESULT_OK ? error : 0;
}

bool CDynamicDevice::SelectService(SERVICE_FEATURES_ENUM service)
{
    return WAN_DD_CALL(CallBool, SelectService, service);
}

// The selection is answered whatever the entry said; a failure is logged with it.
SERVICE_FEATURES_ENUM CDynamicDevice::GetServiceSelection(DWORD* extra)
{
    auto selection = static_cast<SERVICE_FEATURES_ENUM>(0);
    const std::optional<DWORD> result = WAN_DD_CALL(CallEntry, GetServiceSelection, &selection, extra);
    if (result && *result != WAN_RESULT_OK)
        DynamicDeviceLogf("GetServiceSelection failed: %d", static_cast<DWORD>(selection));
    return selection;
}

// --- registration, signal, power ---------------------------------------------------------------------------

bool CDynamicDevice::QueryPowerLevel()
{
    return WAN_DD_CALL(CallBool, QueryPowerLevel);
}

bool CDynamicDevice::QuerySupportedPowerLevel()
{
    return WAN_DD_CALL(CallBool, QuerySupportedPowerLevel);
}

bool CDynamicDevice::QueryRegStatus()
{
    return WAN_DD_CALL(CallBool, QueryCircuitStatus);
}

bool CDynamicDevice::QueryGprsRegStatus()
{
    return WAN_DD_CALL(CallBool, QueryPacketStatus);
}

bool CDynamicDevice::QueryNetworkInfo()
{
    return WAN_DD_CALL(CallBool, QueryNetworkInfo);
}

void CDynamicDevice::SetSpecialPassword(bool cancelled, const char* password)
{
    WAN_DD_CALL(CallEntry, SpecialPassword, cancelled, password);
}

bool CDynamicDevice::QueryRssi()
{
    return WAN_DD_CALL(CallBool, QuerySignal);
}

bool CDynamicDevice::QueryRevisionNumber()
{
    return WAN_DD_CALL(CallBool, QueryRevisionNumber);
}

bool CDynamicDevice::QuerySerialNumber()
{
    return WAN_DD_CALL(CallBool, QuerySerialNumber);
}

// --- SIM security ------------------------------------------------------------------------------------------

bool CDynamicDevice::SetPin(CString pin, CString puk)
{
    return WAN_DD_CALL(CallBool, SetPin, pin.GetString(), puk.GetString());
}

bool CDynamicDevice::SetSimSecurity(CString pin, bool enable)
{
    return WAN_DD_CALL(CallBool, SetSimSecurity, pin.GetString(), enable);
}

bool CDynamicDevice::ChgPin(CString newPin, CString currentPin, DWORD which)
{
    return WAN_DD_CALL(CallBool, ChangePin, newPin.GetString(), currentPin.GetString(), which);
}

// The plug-in has no entry for it: the own number of the access record, as the plug-in gives it.
CString CDynamicDevice::GetFormatedSubscriberNumber()
{
    DEV_ACCESS_INFO_STRUCT info;
    return GetNetAccessInfo(&info) ? info.strSubNumber : CString();
}

bool CDynamicDevice::SetSmsEmailRelay(const CString& relay)
{
    return WAN_DD_CALL(CallBool, SetSmsEmailRelay, relay.GetString());
}

bool CDynamicDevice::SetActiveProfile(int profile)
{
    return WAN_DD_CALL(CallBool, SetActiveProfile, profile);
}

int CDynamicDevice::GetActiveProfile()
{
    int profile = 0;
    const std::optional<DWORD> result = WAN_DD_CALL(CallEntry, GetActiveProfile, &profile);
    return result && *result == WAN_RESULT_OK ? profile : -1;
}

bool CDynamicDevice::IsDevInfoValid()
{
    BYTE valid = 0;
    const std::optional<DWORD> result = WAN_DD_CALL(CallEntry, IsDevInfoValid, &valid);
    return result && *result == WAN_RESULT_OK && valid;
}

bool CDynamicDevice::IsInRasConnect()
{
    BYTE inConnect = 0;
    const std::optional<DWORD> result = WAN_DD_CALL(CallEntry, IsInRasConnect, &inConnect);
    return result && *result == WAN_RESULT_OK && inConnect;
}

// --- slots the plug-in interface does not carry
// --------------------------------------------------------------

bool CDynamicDevice::CompareHandle(void*)
{
    return false;
}

bool CDynamicDevice::DialStatus(UINT, long)
{
    return false;
}

E_SMS_STATUS CDynamicDevice::SmsReadMessages(CSmsMessageArray&, bool&, bool&)
{
    return SMS_STATUS_FAILURE;
}

bool CDynamicDevice::SmsDelete(CSmsMessageArray&, int)
{
    return false;
}

bool CDynamicDevice::SmsSend(const wchar_t*, const wchar_t*, bool)
{
    return false;
}

E_OPEN_DEV CDynamicDevice::GetDeviceOpenErrorCode()
{
    return OPEN_DEV_NO_ERROR;
}

WAN_RESULT_ENUM CDynamicDevice::GetPBParams(WAN_PB_PARAMS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM CDynamicDevice::GetPBStatus(WAN_PB_STATUS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

DWORD CDynamicDevice::GetPhonebookMems()
{
    return 0;
}

// No storage is offered (GetPhonebookMems is 0), so there is nothing to fail on.
bool CDynamicDevice::GetPhonebookInfo(DWORD, PHONEBOOK_INFO*)
{
    return true;
}

bool CDynamicDevice::GetPhonebookEntries(DWORD, CPhonebook&)
{
    return false;
}

bool CDynamicDevice::WritePhonebookEntry(PHONEBOOK_ENTRY*, PHONEBOOK_INFO*)
{
    return false;
}

WAN_RESULT_ENUM CDynamicDevice::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

DWORD CDynamicDevice::QueryCapabilities()
{
    return 0;
}

bool CDynamicDevice::SetMonitor(PORT_MONITOR_CALLBACK, void*)
{
    return false;
}

bool CDynamicDevice::SendRawData(const BYTE*, DWORD)
{
    return false;
}

bool CDynamicDevice::QueryGenericCommand(CString&)
{
    return false;
}

bool CDynamicDevice::IsSmsFull()
{
    return false;
}

DEVICE_PRESENCE_ENUM CDynamicDevice::RequestDevicePresence()
{
    return DEVICE_PRESENCE_UNKNOWN;
}

void CDynamicDevice::PerformInternalCardTask() {}

WAN_RESULT_ENUM CDynamicDevice::SetUSSD(bool)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM CDynamicDevice::SendUSSD(BYTE*, int, BYTE)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM CDynamicDevice::GetGPSData(WAN_DEV_GPS_DATA*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM CDynamicDevice::GetSupportedGPSInfoType(DWORD*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM CDynamicDevice::SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

bool CDynamicDevice::IgnoreRascsConnected()
{
    return false;
}
