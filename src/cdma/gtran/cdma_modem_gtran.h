// CdmaModemGtran: a Gtran CDMA AT modem, exported for callers that build it themselves (no device type
// creates it). It reads registration and roaming from the vendor command "AT+GTSTAT?" and puts a
// voice call on hold with "ATD!".
#pragma once

#include "cdma/cdma_modem_generic.h"

class WAN_API CdmaModemGtran : public CdmaModemGeneric
{
public:
    CdmaModemGtran(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool QueryGprsRegStatus() override;
    bool SmsDelete(CSmsMessageArray& messages, int index) override;
    bool VoiceHold(int line) override;
    bool VoiceDisconnect(int line, bool flag) override;
    virtual AT_PARSER_RESULT_ENUM ParseGTSTAT(const char* text, AT_RESPONSE_ENUM response);

    // Exported for the callers that name them; the card keeps no messages for them.
    int SmsReadNewOld(bool all, int first, int last, int storage);
    bool SmsReadIndex(int index, int storage);

    AT_PARSER_TRAMPOLINE(CdmaModemGtran, GTSTAT)

protected:
    ~CdmaModemGtran() override = default;
};
