// The FOMA (W-CDMA) drivers. Their cards speak a reduced AT command set: fixed answers where the card
// has no command, the generic identity commands (+GMI, +GMM, +GMR), a signal report by the card's own
// "AT*DSQ", and point-to-point as the PDP type of a profile that names none.
//
//  - CFomaGeneric: the FOMA cards of the fixed-answer family.
//  - FomaModemMotorola: a card with the full generic command set, less SMS, battery, service centre,
//    triplets and power levels, and with its own digit order in numeric operator ids.
//  - CFomaModemP2401: a FOMA card that otherwise behaves as a PHS card.
//
// Threads and locking are those of GprsModemGeneric.
#pragma once

#include "gsm/fixed_answer_modem.h"
#include "gsm/phs/phs_generic.h"

class WAN_API CFomaGeneric : public CFixedAnswerModem
{
public:
    CFomaGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool StartNotification(bool firstTime) override; // 13
    bool QuerySubNumber() override;                  // 25
    bool QueryManufacturersIdentity() override;      // 34
    bool QueryModemIdentity() override;              // 35
    bool QueryRssi() override;                       // 66
    bool QueryRevisionNumber() override;             // 67
    bool QueryCarrier() override;                    // 99
    bool QueryNwkOprId() override;                   // 146
    bool QueryCarrierInfo() override;                // 194

    virtual AT_PARSER_RESULT_ENUM ParseI0(const char* text, AT_RESPONSE_ENUM response);  // 206
    virtual AT_PARSER_RESULT_ENUM ParseDSQ(const char* text, AT_RESPONSE_ENUM response); // 207

    AT_PARSER_TRAMPOLINE(CFomaGeneric, I0)
    AT_PARSER_TRAMPOLINE(CFomaGeneric, DSQ)

protected:
    ~CFomaGeneric() override;
};

class WAN_API FomaModemMotorola : public GprsModemGeneric
{
public:
    FomaModemMotorola(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    WAN_RESULT_ENUM GetSmsParams(WAN_SMS_PARAMS_STRUCT* params) override;           // 1
    WAN_RESULT_ENUM SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT* params) override; // 2
    WAN_RESULT_ENUM GetSmsStatus(WAN_SMS_STATUS_STRUCT* status) override;           // 3
    WAN_RESULT_ENUM ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out, DWORD* textBytes,
                            BYTE* text, const WAN_SMS_HEADER_STRUCT* filter) override;         // 4
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* message) override;                    // 5
    WAN_RESULT_ENUM DeleteSms(DWORD index) override;                                           // 6
    bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) override;                        // 23
    bool QueryBatteryStatus() override;                                                        // 24
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override; // 30
    bool SmsDelete(CSmsMessageArray& messages, int index) override;                            // 31
    bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) override;             // 32
    bool QuerySmsCenterAddr() override;                                                        // 48
    bool GetTriplet(GSM_TRIPLET* triplet) override;                                            // 52
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override;                    // 59
    bool QueryPowerLevel() override;                                                           // 60
    bool QuerySupportedPowerLevel() override;                                                  // 61
    AT_PARSER_RESULT_ENUM ParseCOPS(const char* text, AT_RESPONSE_ENUM response) override;     // 165
    AT_PARSER_RESULT_ENUM ParseCGDCONT(const char* text, AT_RESPONSE_ENUM response) override;  // 184

    AT_PARSER_TRAMPOLINE(FomaModemMotorola, COPS)
    AT_PARSER_TRAMPOLINE(FomaModemMotorola, CGDCONT)

    // The card's digit order of a numeric operator id: of the six digits, 2, 1, 3, 6, 5, 4. The order
    // is its own inverse. Null when the text has fewer than six characters.
    static std::optional<CString> ReorderOperatorDigits(const CString& digits);

protected:
    ~FomaModemMotorola() override;
};

class WAN_API CFomaModemP2401 : public CPhsGeneric
{
public:
    CFomaModemP2401(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool QuerySubNumber() override;             // 25
    bool QueryManufacturersIdentity() override; // 34
    bool QueryModemIdentity() override;         // 35
    bool QueryImei() override;                  // 36
    bool QueryRssi() override;                  // 66
    bool QueryRevisionNumber() override;        // 67
    bool QueryCarrier() override;               // 99

    AT_PARSER_RESULT_ENUM ParseI0(const char* text, AT_RESPONSE_ENUM response) override; // 207
    virtual AT_PARSER_RESULT_ENUM ParseDSQ(const char* text, AT_RESPONSE_ENUM response); // 211

    AT_PARSER_TRAMPOLINE(CFomaModemP2401, I0)
    AT_PARSER_TRAMPOLINE(CFomaModemP2401, DSQ)

protected:
    ~CFomaModemP2401() override;
};
