// CdmaModemNovatel: the driver of device type 12, Novatel CDMA cards. AT commands on the card's modem
// port go through the generic CDMA driver; the card's diagnostic channel, through CNwtCdmaLoader,
// gives signal, roaming and Mobile IP error state, versions, the NAM's number and MSID, and service
// mode with its writes. The MSL check is "AT+NCODE" and over-the-air provisioning "AT+IOTA". The port
// is lent to Novatel's engineering-menu tool on request through two registered window messages.
//
// Threads: the event processor drives the device; DriverWindowProc runs on the window's thread.
#pragma once

#include "cdma/cdma_modem_generic.h"
#include "cdma/novatel/nwt_cdma_loader.h"

class WAN_API CdmaModemNovatel : public CdmaModemGeneric
{
public:
    CdmaModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // --- lifecycle -----------------------------------------------------------------------------------
    void PreDelete() override;
    void CloseDevice() override;
    bool OpenDevice(const char* port, long baud) override;
    using CdmaModemGeneric::OpenDevice;
    bool IsDeviceReady() override;

    // --- identity and state --------------------------------------------------------------------------
    bool QueryCardInfo(bool reset) override;
    bool QuerySubNumber() override;
    bool QueryRssi() override;
    bool QueryRevisionNumber() override;
    bool QueryRegStatus() override;
    UINT GetLastMipError() override;
    CString GetPhoneNum() override;
    CString GetMSID() override;

    // --- NAM and provisioning ------------------------------------------------------------------------
    int GetActiveNam() override;
    bool SetActiveNam(int nam) override;
    bool VerifyMSL(const char* code) override;
    bool InitiateIOTA() override;
    bool SetDeviceLock(const char* code) override;
    bool SetPhoneNum(const char* number) override;
    bool SetMSID(const char* msid) override;

    // --- connection and messages ---------------------------------------------------------------------
    bool Connect(HWND hWnd) override;
    bool Disconnect(HWND hWnd, bool reopen) override;
    long DriverWindowProc(UINT message, UINT wParam, long lParam) override;
    AT_PARSER_RESULT_ENUM ParseGMR(const char* text, AT_RESPONSE_ENUM response) override;

    virtual AT_PARSER_RESULT_ENUM ParseNCODE(const char* text, AT_RESPONSE_ENUM response);
    virtual AT_PARSER_RESULT_ENUM ParseIOTA(const char* text, AT_RESPONSE_ENUM response);

    AT_PARSER_TRAMPOLINE(CdmaModemNovatel, NCODE)
    AT_PARSER_TRAMPOLINE(CdmaModemNovatel, IOTA)

protected:
    ~CdmaModemNovatel() override;

    // Sends "AT+IOTA?" while the card still answers it; the session state, and whether provisioning is
    // enabled in *enabled.
    bool IsIotaActive(bool* enabled);
    // Reads the status snapshot of the diagnostic channel: roaming and the Mobile IP error.
    bool GetStatus();
    // The NAM write of SetPhoneNum and SetMSID, then the checksum; needs service mode.
    bool WriteNam(CNwtCdmaLoader::PFN_NAM_WRITE entry, const char* text, const char* what);
    void CloseDiagnosticChannel();

    CNwtCdmaLoader* m_pLoader = nullptr;
    DWORD m_nIotaQueryErrors = 0;
    NWT_DIAG_HANDLE m_hDiag = 0;
    bool m_bServiceMode = false;
    bool m_bMenuMessagesOk = false;
    UINT m_msgDevToClient = 0;
    UINT m_msgClientToDev = 0;
    bool m_bIotaActive = false;
    bool m_bMslOk = false;
    bool m_bIotaEnabled = false;
    AT_RESPONSE_ENUM m_codeNCODE = AT_RESPONSE_LINE;
    AT_RESPONSE_ENUM m_codeIOTA = AT_RESPONSE_LINE;
};
