// GprsModemHtc: a phone used as a USB modem. The phone keeps its SIM, SMS, phonebook, operator and radio
// to itself: the driver answers those operations with fixed values, reads only the phone's identity and
// dials the phone's fixed packet dial string.
#pragma once

#include "gsm/gprs_modem_generic.h"

// Not exported: the device table makes it, and no caller names it.
class GprsModemHtc : public GprsModemGeneric
{
public:
    GprsModemHtc(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    bool QuerySimPinInfo(bool notify) override;                                                // 11
    bool StartNotification(bool firstTime) override;                                           // 13
    bool QueryCardInfo(bool full) override;                                                    // 14
    bool QueryIccId() override;                                                                // 20
    bool QueryPlmnLock() override;                                                             // 21
    bool QueryAvailableOperators(COperatorInfoArray& operators) override;                      // 22
    bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) override;                        // 23
    bool QueryBatteryStatus() override;                                                        // 24
    bool QuerySubNumber() override;                                                            // 25
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override; // 30
    bool SmsDelete(CSmsMessageArray& messages, int index) override;                            // 31
    bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) override;             // 32
    bool QueryManufacturersIdentity() override;                                                // 34
    bool QueryModemIdentity() override;                                                        // 35
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;                                 // 37
    bool Connect(HWND hWnd) override;                                                          // 40
    bool QuerySmsCenterAddr() override;                                                        // 48
    DWORD GetPhonebookMems() override;                                                         // 55
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override;                       // 56
    bool GetPhonebookEntries(DWORD storage, CPhonebook& phonebook) override;                   // 57
    bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) override;           // 58
    bool QueryPowerLevel() override;                                                           // 60
    bool QuerySupportedPowerLevel() override;                                                  // 61
    bool QueryRegStatus() override;                                                            // 62
    bool QueryGprsRegStatus() override;                                                        // 63
    bool QueryRssi() override;                                                                 // 66
    bool SetPin(CString pin, CString puk) override;                                            // 69
    bool SetSimSecurity(CString pin, bool enable) override;                                    // 70
    bool QueryCarrier() override;                                                              // 99
    bool QueryPinEnabled() override;                                                           // 102
    int GetPdpState() override;                                                                // 149
    bool QueryCarrierInfo() override;                                                          // 194

protected:
    ~GprsModemHtc() override;
};
