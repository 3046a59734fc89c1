// GprsModemRim: the handheld's search, library and password through the handheld core; the rest is the
// generic AT modem, less SMS and the phonebook.
#include "gsm/rim/gprs_modem_rim.h"

#include "gsm/modem_internal.h"

using namespace gsm;

GprsModemRim::GprsModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CRimHandheldDriver(hWnd, features, "GprsModemRim", LOG_CATEGORY)
{
}

GprsModemRim::~GprsModemRim() = default;

bool GprsModemRim::QueryPowerLevel()
{
    const bool result = GprsModemGeneric::QueryPowerLevel();
    // The handheld reports no level of its own while its radio is on.
    if (GetPowerLevelValue() == WAN_DEV_POWER_NONE)
        SetPowerLevelValue(WAN_DEV_POWER_ON);
    return result;
}

// --- no SMS and no phonebook on the handheld: the device defaults -------------------------------------

E_SMS_STATUS GprsModemRim::SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all)
{
    return GprsDevice::SmsReadMessages(messages, first, all);
}

bool GprsModemRim::SmsDelete(CSmsMessageArray& messages, int index)
{
    return GprsDevice::SmsDelete(messages, index);
}

bool GprsModemRim::SmsSend(const wchar_t* address, const wchar_t* text, bool flag)
{
    return GprsDevice::SmsSend(address, text, flag);
}

bool GprsModemRim::QuerySmsCenterAddr()
{
    return GprsDevice::QuerySmsCenterAddr();
}

DWORD GprsModemRim::GetPhonebookMems()
{
    return GprsDevice::GetPhonebookMems();
}

bool GprsModemRim::GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info)
{
    return GprsDevice::GetPhonebookInfo(storage, info);
}

bool GprsModemRim::GetPhonebookEntries(DWORD storage, CPhonebook& phonebook)
{
    return GprsDevice::GetPhonebookEntries(storage, phonebook);
}

bool GprsModemRim::WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info)
{
    return GprsDevice::WritePhonebookEntry(entry, info);
}
