// What a device answers on its SMS slots when no driver serves them: it cannot list, send or delete
// messages, and it keeps no SMS centre or relay of its own.
#include "device/gprs_device.h"

WAN_RESULT_ENUM GprsDevice::GetSmsParams(WAN_SMS_PARAMS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::GetSmsStatus(WAN_SMS_STATUS_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::ReadSms(DWORD*, DWORD*, WAN_SMS_HEADER_STRUCT*, DWORD*, BYTE*,
                                    const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::SendSms(const WAN_SMS_HEADER_STRUCT*)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

WAN_RESULT_ENUM GprsDevice::DeleteSms(DWORD)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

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

bool GprsDevice::SetSmsEmailRelay(const CString&)
{
    return false;
}

int GprsDevice::GetSmsMessageSegments(const WAN_SMS_HEADER_STRUCT*, WAN_SMS_CODING_ENUM)
{
    return 0;
}

int GprsDevice::GetSmsMessageSegments(const wchar_t*, WAN_SMS_CODING_ENUM)
{
    return 0;
}

int GprsDevice::EncodeSmsAddress(const wchar_t*, bool, char*, int)
{
    return 0;
}

E_SMS_STATUS GprsDevice::SmsParsePdu(CSmsMessageArray&, CString*, const CString*, int)
{
    return SMS_STATUS_FAILURE;
}

E_SMS_STATUS GprsDevice::SmsParseText(CSmsMessageArray&, CString*, const CString*)
{
    return SMS_STATUS_FAILURE;
}

wchar_t* GprsDevice::CreateEmailSms(const WAN_SMS_HEADER_STRUCT*)
{
    return nullptr;
}

WAN_RESULT_ENUM GprsDevice::SelectSmsMemory(WAN_DEV_MEM_ENUM, WAN_DEV_MEM_ENUM, WAN_DEV_MEM_ENUM)
{
    return WAN_RESULT_NOT_SUPPORTED;
}

bool GprsDevice::QuerySmsMemStatus(WAN_DEV_MEM_ENUM)
{
    return false;
}

bool GprsDevice::SetSmscAddress(const wchar_t*)
{
    return false;
}
