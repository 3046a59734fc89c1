// CdmaModemNwtEvdo: the driver of device type 19, Novatel EV-DO cards. Registration, the data call and
// the Mobile IP profiles go by AT commands on the card's AT port through the generic CDMA driver;
// signal and service, software identity, the NAM values and the Mobile IP error come from Novatel's
// EV-DO library over the card's second port, through CNwtEvdoLoader. The MSL check, unlocking, the NAM
// writes and the reset go through the library too; over-the-air activation is "AT+IOTA". The card's
// engineering-menu application borrows the AT port through two registered window messages.
//
// The class is spread over files: cdma_modem_nwt_evdo.cpp (lifecycle, the menu's messages, signal,
// registration, identity and the data call) and cdma_modem_nwt_evdo_provisioning.cpp (MSL, lock, NAM
// writes and activation).
//
// Threads: the event processor drives the device; DriverWindowProc runs on the window's thread and the
// parsers on the transport's receiver thread.
#pragma once

#include "cdma/cdma_modem_generic.h"
#include "cdmasdk/novatel/nwt_evdo_loader.h"

class WAN_API CdmaModemNwtEvdo : public CdmaModemGeneric
{
public:
    CdmaModemNwtEvdo(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // --- lifecycle -----------------------------------------------------------------------------------
    void PreDelete() override;
    void CloseDevice() override;
    bool OpenDevice(const char* port, long baud) override;
    using CdmaModemGeneric::OpenDevice;

    // --- identity, signal and registration -----------------------------------------------------------
    bool QueryCardInfo(bool reset) override;
    bool QuerySubNumber() override;
    bool QueryRegStatus() override;
    bool QueryRssi() override;
    bool QueryRevisionNumber() override;
    UINT GetLastMipError() override;
    CString GetPhoneNum() override;
    CString GetMSID() override;
    AT_PARSER_RESULT_ENUM ParseCSS(const char* text, AT_RESPONSE_ENUM response) override;

    // --- NAM and provisioning (cdma_modem_nwt_evdo_provisioning.cpp) ----------------------------------
    int GetActiveNam() override;
    bool SetActiveNam(int nam) override;
    bool InitiateIOTA() override;
    bool VerifyMSL(const char* code) override;
    bool SetDeviceLock(const char* code) override;
    bool SetPhoneNum(const char* digits) override;
    bool SetMSID(const char* digits) override;

    // --- connection and messages ---------------------------------------------------------------------
    bool Connect(HWND hWnd) override;
    bool Disconnect(HWND hWnd, bool reopen) override;
    long DriverWindowProc(UINT message, UINT wParam, long lParam) override;

    virtual AT_PARSER_RESULT_ENUM ParseIOTA(const char* text, AT_RESPONSE_ENUM response);
    AT_PARSER_TRAMPOLINE(CdmaModemNwtEvdo, IOTA)

protected:
    ~CdmaModemNwtEvdo() override;

    // Sends "AT+IOTA?" while the card still answers it: whether an activation is in progress, and
    // whether activation is enabled in *enabled (may be null).
    bool IsIotaActive(bool* enabled);
    // Reads the card's last Mobile IP error into m_dwLastMipError.
    bool GetStatus();
    // Checks the card's IOTA state at open, enabling activation when the card has it off.
    void ReportIotaAtOpen();
    // Closes the library's second port when it is open.
    void CloseSecondaryPort();
    // A NAM value read through the library into a buffer of size bytes (at most 128), cut to ten
    // characters; empty, with the entry's failure logged, when the read fails.
    using NAM_READ = int (CNwtEvdoLoader::*)(char* buffer, int size);
    CString ReadNam(NAM_READ read, const char* entry, int size);
    // The NAM write of SetPhoneNum and SetMSID, then the checksum commit; needs the unlocked card.
    using NAM_WRITE = int (CNwtEvdoLoader::*)(const char* digits, int length);
    bool WriteNam(NAM_WRITE write, const char* entry, const char* digits, const char* what);

    CNwtEvdoLoader* m_pLoader = nullptr;
    int m_nIotaQueryFailures = 0;
    bool m_bSecondaryPortOpen = false;
    bool m_bUnlocked = false;
    bool m_bMessagesRegistered = false;
    UINT m_uMsgFromEngMenu = 0;
    UINT m_uMsgToEngMenu = 0;
    bool m_bIotaInProgress = false;
    bool m_bIotaEnabled = false;
    int m_nLastRepeatOk = 0;
    int m_nLastRepeatFailed = 0;
    AT_RESPONSE_ENUM m_codeIOTA = AT_RESPONSE_LINE;
};
