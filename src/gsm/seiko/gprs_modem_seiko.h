// GprsModemSeiko: Seiko's card, which names its serving operator through +COPN and has neither a
// registration query nor SMS. The driver reports registration from the radio state alone and skips
// the generic start-up sequence.
#pragma once

#include "gsm/gprs_modem_generic.h"

class WAN_API GprsModemSeiko : public GprsModemGeneric
{
public:
    GprsModemSeiko(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    void PreDelete() override;                                                                 // 7
    bool StartNotification(bool firstTime) override;                                           // 13
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override; // 30
    bool SmsDelete(CSmsMessageArray& messages, int index) override;                            // 31
    bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) override;             // 32
    bool QuerySmsCenterAddr() override;                                                        // 48
    bool QueryRegStatus() override;                                                            // 62
    bool QueryGprsRegStatus() override;                                                        // 63
    bool QueryNetworkInfo() override;                                                          // 64
    bool QueryCarrier() override;                                                              // 99
    bool QueryNwkOprId() override;                                                             // 146
    int GetPdpState() override;                                                                // 149
    bool SetRasDialParams(CString& entryName) override;                                        // 152
    bool QueryCarrierInfo() override;                                                          // 194
    virtual AT_PARSER_RESULT_ENUM ParseCOPN(const char* text, AT_RESPONSE_ENUM response);      // 205

    AT_PARSER_TRAMPOLINE(GprsModemSeiko, COPN)

protected:
    ~GprsModemSeiko() override;

private:
    // Registration as the radio state gives it, into the circuit or the packet status.
    void ReportRegistrationFromRadio(DWORD& status);
};
