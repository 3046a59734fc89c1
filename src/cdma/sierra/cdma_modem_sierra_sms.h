// CdmaModemSierraSMS: the driver of device type 14, a Sierra Wireless CDMA card driven by AT commands
// only. Over the generic CDMA driver it reads roaming from "AT!STATUS", sends text messages with
// "AT!SSMS", answers a voice call with "AT$QCCAV" and ends a held call with "AT+CHLD=1".
#pragma once

#include "cdma/cdma_modem_generic.h"

class WAN_API CdmaModemSierraSMS : public CdmaModemGeneric
{
public:
    CdmaModemSierraSMS(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool QueryGprsRegStatus() override;
    bool SmsDelete(CSmsMessageArray& messages, int index) override;
    bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) override;
    bool VoiceAnswer(int line) override;
    bool VoiceDisconnect(int line, bool flag) override;

protected:
    ~CdmaModemSierraSMS() override = default;
};
