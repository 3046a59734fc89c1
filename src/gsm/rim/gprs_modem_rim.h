// GprsModemRim: a BlackBerry handheld used as a GSM/GPRS modem over USB (device type 10). All AT work is
// GprsModemGeneric's; before the handheld's modem port works, the handheld maker's serial library may
// ask for the handheld's password, which the handheld core (CRimHandheld) relays to the user. The
// handheld offers no SMS and no phonebook through this driver.
//
// Threads: as GprsModemGeneric; the library calls the RIM_VSPLibNotify part on its own thread.
#pragma once

#include "device/rim/rim_handheld_driver.h"
#include "gsm/gprs_modem_generic.h"

class WAN_API GprsModemRim : public CRimHandheldDriver<GprsModemGeneric>
{
public:
    GprsModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override; // 30
    bool SmsDelete(CSmsMessageArray& messages, int index) override;                            // 31
    bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) override;             // 32
    bool QuerySmsCenterAddr() override;                                                        // 48
    DWORD GetPhonebookMems() override;                                                         // 55
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override;                       // 56
    bool GetPhonebookEntries(DWORD storage, CPhonebook& phonebook) override;                   // 57
    bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) override;           // 58
    bool QueryPowerLevel() override;                                                           // 60

protected:
    ~GprsModemRim() override;
};
