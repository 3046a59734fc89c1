// CdmaModemRim: a CDMA BlackBerry handheld used as a modem over USB (device type 60). All AT work is
// CdmaModemGeneric's; before the handheld's modem port works, the handheld maker's serial library may
// ask for the handheld's password, which the handheld core relays to the user. The handheld answers
// "AT+CSS?" and "AT+CSQ?" with their fields alone ("1,CA,4139"), and offers no messages.
//
// Threads: as CdmaModemGeneric; the library calls the RIM_VSPLibNotify part on its own thread.
#pragma once

#include "cdma/cdma_modem_generic.h"
#include "device/rim/rim_handheld_driver.h"

class WAN_API CdmaModemRim : public CRimHandheldDriver<CdmaModemGeneric>
{
public:
    CdmaModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& reread, bool& refresh) override;

    // The user interface's password answer for the handheld that asked last: the reply function that
    // a password request hands out, under the name the CDMA handheld's callers know.
    static MTD_RESULT StaticMessageToDevice(MESSAGE_TO_DEVICE kind, void* data, int size)
    {
        return PasswordReply(kind, data, size);
    }

protected:
    ~CdmaModemRim() override;
};
