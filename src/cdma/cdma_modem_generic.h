// CdmaModemGeneric: the driver of a CDMA 1x card that speaks the IS-707 AT command set on a serial
// port, and the base of every CDMA driver, AT-driven and SDK-driven alike. The card has no SIM; its
// identity is the ESN, its registration the SID of +CSS, and its data call a RAS dial-up call on the
// AT port (or on the modem port when the AT commands use a secondary port). The card keeps numbered
// Mobile IP profiles, read with $QCMIPGETP into m_Profiles and written back field by field.
//
// The class is spread over files by capability: cdma_core.cpp (construction, opening, notification
// start, pass-through operations, the synchronous exchange), cdma_identity.cpp (identity, registration
// and signal), cdma_dial.cpp (data call and voice) and cdma_profiles.cpp (Mobile IP profiles).
//
// Threads: operations run on the connection manager's event processor. The parsers run on the
// transport's receiver thread and never send; they write the members and GprsDevice fields, the
// properties under the device lock, and the sender reads them after the transport ended the exchange.
#pragma once

#include "device/at_device.h"

#include <ras.h>

#include <functional>
#include <memory>
#include <vector>

class WAN_API CdmaModemGeneric : public CAtDevice
{
public:
    // A completion test of the synchronous exchange: non-zero once the bytes received so far hold a
    // whole answer; it then sets GprsDevice::m_AtResult to OK or ERROR.
    typedef int (*AT_COMPLETION_TEST)(unsigned char* received);

    CdmaModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // --- lifecycle and pass-through (cdma_core.cpp) ----------------------------------------------------
    void PreDelete() override;
    void CloseDevice() override;
    bool IsDeviceReady() override;
    bool StartNotification(bool firstTime) override;
    bool QueryConnectionStatus(bool firstTime) override;
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& reread, bool& refresh) override;
    E_SMS_STATUS SmsParsePdu(CSmsMessageArray& messages, CString* response, const CString* storageName,
                             int index) override;
    UINT GetLastMipError() override;
    CString GetDefaultDunName() override;
    bool OpenDevice(const char* port, long baud) override;
    using GprsDevice::OpenDevice;

    // --- SIM: the card has none (cdma_core.cpp) ----------------------------------------------------------
    bool QuerySimPinInfo(bool notify) override;
    bool SetPin(CString pin, CString puk) override;
    bool SetSimSecurity(CString pin, bool enable) override;
    bool ChgPin(CString newPin, CString currentPin, DWORD which) override;

    // --- identity, registration, signal (cdma_identity.cpp) ----------------------------------------------
    bool QueryCardInfo(bool reset) override;
    bool QuerySubNumber() override;
    bool QueryManufacturersIdentity() override;
    bool QueryModemIdentity() override;
    bool QueryImei() override;
    bool QueryRevisionNumber() override;
    bool QueryRegStatus() override;
    bool QueryGprsRegStatus() override;
    bool QueryNetworkInfo() override;
    bool QueryRssi() override;
    bool QueryActivityStatus() override;
    bool QueryCarrier() override;

    // --- data call and voice (cdma_dial.cpp) ---------------------------------------------------------
    bool Connect(HWND hWnd) override;
    bool Disconnect(HWND hWnd, bool reopen) override;
    int QueryConnectedIndex() override;
    int QueryDisconnectedIndex(bool& unused) override;
    bool VoiceConnect(CString number) override;
    bool VoiceDisconnect(int line, bool flag) override;
    bool VoiceResume(int line) override;
    void QueryCallerId() override;

    // --- Mobile IP profiles (cdma_profiles.cpp) --------------------------------------------------------
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;
    bool GetUSrConnProfile(int number, CUsrConnProfile& out) override;
    bool SetActiveProfile(int number) override;
    int GetActiveProfile() override;

    // --- operations this class adds, in slot order ---------------------------------------------------------
    virtual bool QueryNwkOprId();
    virtual void iGetIp(CString text, RASIPADDR& address);
    virtual void iGetIp(CString text, WAN_RASIPADDR& address);
    virtual bool NotifyModemEvent();
    virtual bool SetRasDialParams(CString& entryName);
    virtual bool Ras_Dial(HWND hWnd);
    virtual bool Ras_HangUp(bool reopen);
    virtual AT_PARSER_RESULT_ENUM ParseQCMIPP(const char* text, AT_RESPONSE_ENUM response);
    virtual AT_PARSER_RESULT_ENUM ParseQCMIPGETP(const char* text, AT_RESPONSE_ENUM response);
    virtual AT_PARSER_RESULT_ENUM ParseCSS(const char* text, AT_RESPONSE_ENUM response);
    virtual AT_PARSER_RESULT_ENUM ParseGSN(const char* text, AT_RESPONSE_ENUM response);
    virtual AT_PARSER_RESULT_ENUM ParseGMM(const char* text, AT_RESPONSE_ENUM response);
    virtual AT_PARSER_RESULT_ENUM ParseGMR(const char* text, AT_RESPONSE_ENUM response);
    virtual AT_PARSER_RESULT_ENUM ParseGMI(const char* text, AT_RESPONSE_ENUM response);
    virtual AT_PARSER_RESULT_ENUM ParseCSQ(const char* text, AT_RESPONSE_ENUM response);
    virtual bool QueryAt(CString& command, AT_COMPLETION_TEST complete, int timeoutMs);
    virtual bool ReadProfile(int number);
    virtual bool WriteProfile(CUsrConnProfile* profile);

    // The completion tests of the synchronous exchange.
    static int IsATResponseCompleteGeneral(unsigned char* received);
    static int IsATResponseCompleteHangup(unsigned char* received);
    static int IsATResponseCompleteSmsSend(unsigned char* received);
    static int IsATResponseCompleteSmsRead(unsigned char* received);

    AT_PARSER_TRAMPOLINE(CdmaModemGeneric, QCMIPP)
    AT_PARSER_TRAMPOLINE(CdmaModemGeneric, QCMIPGETP)
    AT_PARSER_TRAMPOLINE(CdmaModemGeneric, CSS)
    AT_PARSER_TRAMPOLINE(CdmaModemGeneric, GSN)
    AT_PARSER_TRAMPOLINE(CdmaModemGeneric, GMM)
    AT_PARSER_TRAMPOLINE(CdmaModemGeneric, GMR)
    AT_PARSER_TRAMPOLINE(CdmaModemGeneric, GMI)
    AT_PARSER_TRAMPOLINE(CdmaModemGeneric, CSQ)

protected:
    ~CdmaModemGeneric() override;

    // A one-shot parser of these cards ends its answer with its own code or with a plain OK.
    bool SendWithParser(const char* command, long timeoutMs, AT_PARSER parser, AT_RESPONSE_ENUM code)
    {
        return CAtDevice::SendWithParser(command, timeoutMs, parser, code | AT_RESPONSE_OK);
    }

    // One-shot query sent at most `tries` times; logs failureLog once when every try failed.
    bool QueryIdentity(const char* command, AT_PARSER parser, AT_RESPONSE_ENUM code, int tries,
                       const char* failureLog, long timeoutMs);
    // "AT+CSS?" with the +CSS parser, then the SID kept as operator id and carrier.
    bool ReadServingSystem(int tries, long timeoutMs);
    // "AT+CSQ?" with the +CSQ parser.
    bool ReadSignal(const char* failureLog, long timeoutMs);
    // The answers of the cards that give their fields at fixed positions, without prefix or band:
    // "+CSS: <band class>, <SID>" and "<raw>, <frame error rate>". keepUnknown keeps a raw 99.
    AT_PARSER_RESULT_ENUM ParsePositionalCSS(const char* text, AT_RESPONSE_ENUM response);
    AT_PARSER_RESULT_ENUM ParsePositionalCSQ(const char* text, AT_RESPONSE_ENUM response, bool keepUnknown);
    // Registers the +CSS and +CSQ parsers once more, for the drivers that answer them their own way.
    void RegisterRegistrationParsers();
    // The service type and its saved copy, written together under the device lock.
    void StoreServiceType(DWORD serviceType);
    // Sends the pair {GENERIC_IOTA_STATUS, status} as a generic request, when a sink is set.
    void SendIotaStatus(DWORD status);
    // Registers the eight parsers of this class's answers.
    void RegisterParsers();
    // Stores the SID that +CSS answered: "99999" means none, which leaves the card unregistered.
    void StoreSid(const CString& sid);
    // The signal fields from a +CSQ value (99 unknown, as the caller decides).
    void StoreSignal(int raw);
    // Reopens the AT port (COM-port property at the kept baud) up to `attempts` times, `pauseMs` apart,
    // through the virtual OpenDevice; false when every attempt failed or the wait was aborted.
    bool ReopenPort(int attempts, DWORD pauseMs);
    // The same through this class's own open at `baud`, for a subclass whose OpenDevice opens more than
    // the AT port (a vendor library's link).
    bool ReopenAtPort(int attempts, DWORD pauseMs, long baud);
    bool RetryOpen(int attempts, DWORD pauseMs, const std::function<bool(const CString&)>& open);

    // --- the AT port lent out: to RAS for a data call, to a card's own menu application
    // (cdma_port_lending.cpp) For the cards whose AT port RAS dials on while the driver keeps it closed:
    // closes it, dials, and opens it again at once at baud when the dial fails.
    bool ConnectOverAtPort(HWND hWnd, long baud);
    // After such a call: opens the AT port again, up to `attempts` times `pauseMs` apart, through this
    // class's own open; false when none worked or the wait was aborted.
    bool ReopenAtPortAfterCall(int attempts, DWORD pauseMs, long baud);
    // "+++", then "+++AT" (or "AT", and "AT" once more), then "ATE0": the card out of any data mode
    // it was left in. Whether ATE0 was answered OK; true without a transport.
    bool WakeFromDataMode(long timeoutMs);
    // QueryCardInfo of a card that has no IMSI and is known by its MSID: an identity without either
    // is reported as not valid for five rounds, and then taken as read.
    bool QueryCardInfoByMsid(bool reset);
    // The two registered messages through which a card's menu application borrows the AT port;
    // false, logged under owner's name, when either cannot be registered.
    static bool RegisterPortLendingMessages(const char* toClient, const char* fromClient, UINT& fromMenu,
                                            UINT& toMenu, const char* owner);
    // The menu application's request in wParam: 1 give the port up (the card is detached, and the
    // answer 13 is broadcast after a pause), 2 the port is free again (reopened through the virtual
    // OpenDevice and attached, unless a call holds it). Logged under owner's name.
    void LendPortToMenu(UINT request, UINT answerMessage, const char* owner);

    // --- members ---------------------------------------------------------------------------------------
    bool m_bCheckResponseFormat = true;      // +CSQ and +CSS answers must carry their prefix
    DWORD m_dwLastMipError = 0;              // written only by subclasses
    std::vector<CUsrConnProfile> m_Profiles; // index = profile number
    AT_RESPONSE_ENUM m_codeGSN = AT_RESPONSE_LINE;
    AT_RESPONSE_ENUM m_codeGMR = AT_RESPONSE_LINE;
    AT_RESPONSE_ENUM m_codeGMM = AT_RESPONSE_LINE;
    AT_RESPONSE_ENUM m_codeGMI = AT_RESPONSE_LINE;
    AT_RESPONSE_ENUM m_codeCSS = AT_RESPONSE_LINE;
    AT_RESPONSE_ENUM m_codeQCMIPGETP = AT_RESPONSE_LINE;
    AT_RESPONSE_ENUM m_codeCSQ = AT_RESPONSE_LINE;
    int m_nProfileIndex = 0; // the profile that the $QCMIPGETP parser fills
};
