// The drivers of Option's GSM/UMTS cards. Both are the generic modem with Option's underscore commands:
//
//  - GprsModemOption follows the access technology (_OPSYS), the network system and cell technology
//    in use (_OSSYS, _OCTI, _OWCTI, _OHCIP) and the radio switch (_OCBS). It looks for the card's
//    control port (its "Application Interface" port) among the machine's serial ports and, when there
//    is one, speaks AT there, so that the modem port is free for the data call and SMS keep working
//    while connected. It may switch the radio off when the device closes.
//  - GprsOptionDev adds only the band selection (_OSBM).
//
// Threads and locking are those of GprsModemGeneric: the parsers run on the transport's receiver thread
// and write the service word, the driver words and the properties (these through the locked accessors).
#pragma once

#include "gsm/gprs_modem_generic.h"

class WAN_API GprsModemOption : public GprsModemGeneric
{
public:
    GprsModemOption(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    void PreDelete() override;                                            // 7
    void CloseDevice() override;                                          // 9
    bool IsSmsOkDuringRasConn() override;                                 // 19
    void GetConnectionStatistics() override;                              // 26
    bool SelectService(SERVICE_FEATURES_ENUM service) override;           // 50
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* supported) override; // 51
    bool QueryPowerLevel() override;                                      // 60
    bool QuerySupportedPowerLevel() override;                             // 61
    bool QueryRegStatus() override;                                       // 62
    bool QueryGprsRegStatus() override;                                   // 63
    bool OpenDevice(const char* port, long baud) override;                // 104
    using GprsModemGeneric::OpenDevice;
    AT_PARSER_RESULT_ENUM ParseCREG(const char* text, AT_RESPONSE_ENUM response) override; // 162

    virtual AT_PARSER_RESULT_ENUM ParseOPSYS(const char* text, AT_RESPONSE_ENUM response); // 205
    virtual AT_PARSER_RESULT_ENUM ParseOSSYS(const char* text, AT_RESPONSE_ENUM response); // 206
    virtual AT_PARSER_RESULT_ENUM ParseOCTI(const char* text, AT_RESPONSE_ENUM response);  // 207
    virtual AT_PARSER_RESULT_ENUM ParseOWCTI(const char* text, AT_RESPONSE_ENUM response); // 208
    virtual AT_PARSER_RESULT_ENUM ParseOHCIP(const char* text, AT_RESPONSE_ENUM response); // 209
    virtual AT_PARSER_RESULT_ENUM ParseOCBS(const char* text, AT_RESPONSE_ENUM response);  // 210

    AT_PARSER_TRAMPOLINE(GprsModemOption, OPSYS)
    AT_PARSER_TRAMPOLINE(GprsModemOption, OSSYS)
    AT_PARSER_TRAMPOLINE(GprsModemOption, OCTI)
    AT_PARSER_TRAMPOLINE(GprsModemOption, OWCTI)
    AT_PARSER_TRAMPOLINE(GprsModemOption, OHCIP)
    AT_PARSER_TRAMPOLINE(GprsModemOption, OCBS)
    AT_PARSER_TRAMPOLINE(GprsModemOption, CREG)

    // The descriptions of the control ports, in the order they are compared.
    static const char* const CONTROL_PORT_DESCRIPTIONS[];

protected:
    ~GprsModemOption() override;

    // The cell technology of the four queries; true when the first three were answered.
    bool QueryService();
    // The COM name of the card's control port; false when the machine has none.
    bool GetSecondaryPort(char* port, int size);
    // After a registration query: the technology in use, unless there is no service. True.
    bool FollowTechnology();

    // OpenDevice found the control port and opened it in place of the caller's port; never cleared.
    BYTE m_bControlPortOpen;
};

class WAN_API GprsOptionDev : public GprsModemGeneric
{
public:
    GprsOptionDev(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool QueryGsmBand() override;                                                         // 100
    bool SetGsmBand(E_FREQ_BAND band) override;                                           // 103
    virtual AT_PARSER_RESULT_ENUM ParseOSBM(const char* text, AT_RESPONSE_ENUM response); // 205

    AT_PARSER_TRAMPOLINE(GprsOptionDev, OSBM)

protected:
    ~GprsOptionDev() override;
};
