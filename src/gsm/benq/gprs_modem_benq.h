// GprsModemBenQ: BenQ's card, the generic modem with a band command of its own (%BAND) and two more
// commands at start-up: automatic operator selection and the card's audio path.
#pragma once

#include "gsm/gprs_modem_generic.h"

class WAN_API GprsModemBenQ : public GprsModemGeneric
{
public:
    GprsModemBenQ(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool StartNotification(bool firstTime) override;                                      // 13
    bool QueryGsmBand() override;                                                         // 100
    bool SetGsmBand(E_FREQ_BAND band) override;                                           // 103
    virtual AT_PARSER_RESULT_ENUM ParseBAND(const char* text, AT_RESPONSE_ENUM response); // 205

    AT_PARSER_TRAMPOLINE(GprsModemBenQ, BAND)

protected:
    ~GprsModemBenQ() override;
};
