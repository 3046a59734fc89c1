// The PHS drivers. PHS cards answer only a handful of AT commands: information texts (ATIn), an
// antenna or signal command of their own and "AT&F". So the drivers read identity and signal from the
// information texts and answer the GSM queries with fixed values (CFixedAnswerModem); data calls, PDP
// handling and all else stay those of the generic modem.
//
//  - CPhsGeneric: the generic PHS card, and the base of the variants below and of the FOMA P2401.
//  - PhsModemPin: a card whose charging (AT+ACHG) goes off for each dial and back on afterwards.
//  - CPhsModemAirH: AirH" cards, signal from AT#Q1 to AT#Q3.
//  - CPhsModemAstel: Astel cards, signal from AT#ST?.
//
// The drivers store positive values in the RSSI word, as the connection manager expects of PHS.
// Threads and locking are those of GprsModemGeneric.
#pragma once

#include "gsm/fixed_answer_modem.h"

class WAN_API CPhsGeneric : public CFixedAnswerModem
{
public:
    CPhsGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool StartNotification(bool firstTime) override; // 13
    bool QueryCardInfo(bool full) override;          // 14
    bool QuerySubNumber() override;                  // 25
    bool QueryManufacturersIdentity() override;      // 34
    bool QueryModemIdentity() override;              // 35
    bool QueryImei() override;                       // 36
    bool QueryRssi() override;                       // 66
    bool QueryRevisionNumber() override;             // 67
    bool QueryCarrier() override;                    // 99
    bool QueryNwkOprId() override;                   // 146
    bool QueryCarrierInfo() override;                // 194

    virtual AT_PARSER_RESULT_ENUM ParseANT(const char* text, AT_RESPONSE_ENUM response); // 206
    virtual AT_PARSER_RESULT_ENUM ParseI0(const char* text, AT_RESPONSE_ENUM response);  // 207
    virtual AT_PARSER_RESULT_ENUM ParseI3(const char* text, AT_RESPONSE_ENUM response);  // 208
    virtual AT_PARSER_RESULT_ENUM ParseI4(const char* text, AT_RESPONSE_ENUM response);  // 209
    virtual AT_PARSER_RESULT_ENUM ParseSN(const char* text, AT_RESPONSE_ENUM response);  // 210

    AT_PARSER_TRAMPOLINE(CPhsGeneric, ANT)
    AT_PARSER_TRAMPOLINE(CPhsGeneric, I0)
    AT_PARSER_TRAMPOLINE(CPhsGeneric, I3)
    AT_PARSER_TRAMPOLINE(CPhsGeneric, I4)
    AT_PARSER_TRAMPOLINE(CPhsGeneric, SN)

protected:
    ~CPhsGeneric() override;

    // The PHS signal words: an RSSI of 113 is no signal.
    static constexpr int RSSI_NONE = 113;

private:
    // Resets the card with "AT&F" and remembers that it did. True.
    bool QueryInitialized();
};

class WAN_API PhsModemPin : public CPhsGeneric
{
public:
    PhsModemPin(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    void CloseDevice() override;                           // 9
    bool QueryRssi() override;                             // 66
    bool OpenDevice(const char* port, long baud) override; // 104
    using CPhsGeneric::OpenDevice;
    bool Ras_Dial(HWND hWnd) override; // 153

protected:
    ~PhsModemPin() override;

private:
    // The card variant that charges while idle.
    bool ChargesWhileIdle() const;
    // "AT+ACHG=1" is due with the next signal query.
    BYTE m_bAchgPending;
};

class WAN_API CPhsModemAirH : public CPhsGeneric
{
public:
    CPhsModemAirH(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool QuerySubNumber() override;             // 25
    bool QueryManufacturersIdentity() override; // 34
    bool QueryModemIdentity() override;         // 35
    bool QueryRssi() override;                  // 66
    bool QueryRevisionNumber() override;        // 67
    bool QueryCarrier() override;               // 99

    AT_PARSER_RESULT_ENUM ParseI3(const char* text, AT_RESPONSE_ENUM response) override; // 208
    AT_PARSER_RESULT_ENUM ParseI4(const char* text, AT_RESPONSE_ENUM response) override; // 209
    virtual AT_PARSER_RESULT_ENUM ParseI2(const char* text, AT_RESPONSE_ENUM response);  // 211
    virtual AT_PARSER_RESULT_ENUM ParseI5(const char* text, AT_RESPONSE_ENUM response);  // 212
    virtual AT_PARSER_RESULT_ENUM ParseI6(const char* text, AT_RESPONSE_ENUM response);  // 213
    virtual AT_PARSER_RESULT_ENUM ParseQx(const char* text, AT_RESPONSE_ENUM response);  // 214
    virtual AT_PARSER_RESULT_ENUM ParseQ1(const char* text, AT_RESPONSE_ENUM response);  // 215

    AT_PARSER_TRAMPOLINE(CPhsModemAirH, I2)
    AT_PARSER_TRAMPOLINE(CPhsModemAirH, I5)
    AT_PARSER_TRAMPOLINE(CPhsModemAirH, I6)
    AT_PARSER_TRAMPOLINE(CPhsModemAirH, Qx)
    AT_PARSER_TRAMPOLINE(CPhsModemAirH, Q1)

protected:
    ~CPhsModemAirH() override;

private:
    // The last "Qx" answer said the card is out of the service area.
    BYTE m_bOutOfArea;
};

class WAN_API CPhsModemAstel : public CPhsGeneric
{
public:
    CPhsModemAstel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool QuerySubNumber() override;             // 25
    bool QueryManufacturersIdentity() override; // 34
    bool QueryModemIdentity() override;         // 35
    bool QueryRssi() override;                  // 66
    bool QueryRevisionNumber() override;        // 67
    bool QueryCarrier() override;               // 99

    AT_PARSER_RESULT_ENUM ParseI3(const char* text, AT_RESPONSE_ENUM response) override; // 208
    AT_PARSER_RESULT_ENUM ParseI4(const char* text, AT_RESPONSE_ENUM response) override; // 209
    virtual AT_PARSER_RESULT_ENUM ParseI2(const char* text, AT_RESPONSE_ENUM response);  // 211
    virtual AT_PARSER_RESULT_ENUM ParseI5(const char* text, AT_RESPONSE_ENUM response);  // 212
    virtual AT_PARSER_RESULT_ENUM ParseST(const char* text, AT_RESPONSE_ENUM response);  // 213

    AT_PARSER_TRAMPOLINE(CPhsModemAstel, I2)
    AT_PARSER_TRAMPOLINE(CPhsModemAstel, I5)
    AT_PARSER_TRAMPOLINE(CPhsModemAstel, ST)

protected:
    ~CPhsModemAstel() override;
};
