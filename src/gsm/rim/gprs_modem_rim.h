// GprsModemRim: a BlackBerry handheld used as a GSM/GPRS modem over USB (device type 10). All AT work is
// GprsModemGeneric's; before the handheld's modem port works, the handheld maker's serial library may
// ask for the handheld's password, which the handheld core (CRimHandheld) relays to the user. The
// handheld offers no SMS and no phonebook through this driver.
//
// Threads: as GprsModemGeneric; the library calls the RIM_VSPLibNotify part on its own thread.
#pragma once

#include "device/rim/rim_handheld.h"
#include "gsm/gprs_modem_generic.h"

class WAN_API GprsModemRim : public GprsModemGeneric, public RIM_VSPLibNotify
{
public:
    GprsModemRim(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    void CloseDevice() override;                                                               // 9
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override; // 30
    bool SmsDelete(CSmsMessageArray& messages, int index) override;                            // 31
    bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) override;             // 32
    bool QuerySmsCenterAddr() override;                                                        // 48
    DWORD GetPhonebookMems() override;                                                         // 55
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override;                       // 56
    bool GetPhonebookEntries(DWORD storage, CPhonebook& phonebook) override;                   // 57
    bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) override;           // 58
    bool QueryPowerLevel() override;                                                           // 60
    void SetSpecialPassword(bool cancel, const char* password) override;                       // 65
    bool OpenDevice(const char* port, long baud) override;                                     // 104
    using GprsModemGeneric::OpenDevice;
    virtual void SetMessageFromDevice(MESSAGE_FROM_DEVICE_FN callback); // 205

    // RIM_VSPLibNotify, called by the library on its own thread.
    int handlePasswordRequired(int attemptsLeft, unsigned char* digest20) override;
    bool handleLog(unsigned long level, char* text) override;
    void isActive(bool active) override;
    void authResult(bool accepted) override;

    // The user interface's password answer for this device.
    MTD_RESULT MessageToDevice(MESSAGE_TO_DEVICE kind, void* data, int size);
    // The same for the device that asked last; its address is what the user interface is handed.
    static MTD_RESULT PasswordReply(MESSAGE_TO_DEVICE kind, void* data, int size);

    // The password state of every GprsModemRim of the process.
    static RIM_PASSWORD_STATE s_PasswordState;

protected:
    ~GprsModemRim() override;

    bool SetupRimDll(int which) { return m_Handheld.SetupRimDll(which); }
    bool ShutdownRimDll() { return m_Handheld.ShutdownRimDll(); }

    CRimHandheld m_Handheld;
};
