// GprsModemHuaweiGeneric: Huawei's GSM/UMTS cards through AT commands alone. The generic modem with
// Huawei's caret commands: the hardware version (^HWVER), the system information (^SYSINFO), from which
// registration and the service type follow, and the system configuration (^SYSCFG: access technology,
// order of preference, band).
//
// The card is meant to be opened on its second port (the catalogue's SecondaryPort): the AT port then
// stays open during a data call, SMS keep working and the service type is followed while connected. On
// its primary port alone the driver works with those features off.
//
// Threads and locking are those of GprsModemGeneric.
#pragma once

#include "gsm/gprs_modem_generic.h"

// Not exported: the device table makes it, and no caller names it.
class GprsModemHuaweiGeneric : public GprsModemGeneric
{
public:
    GprsModemHuaweiGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    void CloseDevice() override;                                          // 9
    bool IsSmsOkDuringRasConn() override;                                 // 19
    void GetConnectionStatistics() override;                              // 26
    bool SelectService(SERVICE_FEATURES_ENUM service) override;           // 50
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* supported) override; // 51
    bool QueryRegStatus() override;                                       // 62
    bool QueryGprsRegStatus() override;                                   // 63
    bool QueryRevisionNumber() override;                                  // 67
    bool QueryGsmBand() override;                                         // 100
    bool SetGsmBand(E_FREQ_BAND band) override;                           // 103

    virtual AT_PARSER_RESULT_ENUM ParseHWVER(const char* text, AT_RESPONSE_ENUM response);   // 205
    virtual AT_PARSER_RESULT_ENUM ParseSYSINFO(const char* text, AT_RESPONSE_ENUM response); // 206
    virtual AT_PARSER_RESULT_ENUM ParseSYSCFG(const char* text, AT_RESPONSE_ENUM response);  // 207

    AT_PARSER_TRAMPOLINE(GprsModemHuaweiGeneric, HWVER)
    AT_PARSER_TRAMPOLINE(GprsModemHuaweiGeneric, SYSINFO)
    AT_PARSER_TRAMPOLINE(GprsModemHuaweiGeneric, SYSCFG)

protected:
    ~GprsModemHuaweiGeneric() override;

private:
    // Set while the generic registration query runs as this driver's fallback. The generic query asks
    // the packet side when +CREG fails, and this driver's packet query asks the circuit side again: with
    // the flag set the packet side is answered by the generic packet query instead, so that a card that
    // answers neither ^SYSINFO nor +CREG ends the round.
    bool m_bInRegistrationFallback = false;
};
