// CRimHandheldDriver<MODEM>: a BlackBerry handheld used as a modem over USB, driven as the AT modem
// MODEM once the handheld core (CRimHandheld) has found the handheld and loaded its maker's serial
// library. What the GSM handheld (GprsModemRim) and the CDMA one (CdmaModemRim) share lives here
// once: the open and close around the core, the library's callback interface and the user
// interface's password answer.
//
// The password state is process-wide and kept per driver class: each instantiation has its own, so a
// password or a cancel given for the GSM handheld does not speak for the CDMA one.
//
// Threads: as MODEM; the library calls the RIM_VSPLibNotify part on its own thread.
#pragma once

#include "device/rim/rim_handheld.h"

template <class MODEM> class CRimHandheldDriver : public MODEM, public RIM_VSPLibNotify
{
public:
    // className and category make the log lines ("CdmaModemRim", "CDMA DEVICE").
    CRimHandheldDriver(HWND hWnd, const DEVICE_FEATURE_STRUCT* features, const char* className,
                       const char* category)
        : MODEM(hWnd, features), m_Handheld(*this, s_PasswordState, *this, className, category)
    {
    }

    // A handheld must be plugged in and its library loaded before the modem port is opened.
    bool OpenDevice(const char* port, long baud) override
    {
        return m_Handheld.PrepareOpen() && MODEM::OpenDevice(port, baud);
    }
    using MODEM::OpenDevice;
    // Releases a waiting password request and stops a handheld search; the library stays loaded.
    void CloseDevice() override
    {
        m_Handheld.SignalClose();
        MODEM::CloseDevice();
    }
    void SetSpecialPassword(bool cancel, const char* password) override
    {
        m_Handheld.SetSpecialPassword(cancel, password);
    }
    // The one operation the handheld drivers add after their modem's: the user interface's callback.
    virtual void SetMessageFromDevice(MESSAGE_FROM_DEVICE_FN callback)
    {
        m_Handheld.SetMessageFromDevice(callback);
    }

    // RIM_VSPLibNotify, called by the library on its own thread.
    int handlePasswordRequired(int attemptsLeft, unsigned char* digest20) override
    {
        return m_Handheld.HandlePasswordRequired(attemptsLeft, digest20, &CRimHandheldDriver::PasswordReply);
    }
    bool handleLog(unsigned long, char* text) override
    {
        m_Handheld.HandleLog(text);
        return true;
    }
    void isActive(bool) override {}
    void authResult(bool) override {}

    // The user interface's password answer for this device.
    MTD_RESULT MessageToDevice(MESSAGE_TO_DEVICE kind, void* data, int size)
    {
        return CRimHandheld::MessageToDevice(this, kind, data, size);
    }
    // The same for the device that asked last; its address is what the user interface is handed.
    static MTD_RESULT PasswordReply(MESSAGE_TO_DEVICE kind, void* data, int size)
    {
        return CRimHandheld::MessageToDevice(s_PasswordState.m_pPasswordDevice, kind, data, size);
    }

    // The password state of every driver of this class in the process.
    static inline RIM_PASSWORD_STATE s_PasswordState;

protected:
    ~CRimHandheldDriver() override = default;

    bool SetupRimDll(int which) { return m_Handheld.SetupRimDll(which); }
    bool ShutdownRimDll() { return m_Handheld.ShutdownRimDll(); }

    CRimHandheld m_Handheld;
};
