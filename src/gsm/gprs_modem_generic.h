// GprsModemGeneric: the driver of a GSM/GPRS/UMTS card that speaks the 3GPP TS 27.007 and TS 27.005
// AT command sets over one serial port, and the base of every AT-driven GSM vendor driver.
//
// The class is spread over files by capability: modem_core.cpp (construction, opening, initialisation,
// raw data, error results), modem_identity.cpp, modem_sim.cpp, modem_network.cpp, modem_dial.cpp and
// modem_voice_ussd.cpp, modem_phonebook.cpp, modem_storage.cpp (SMS storages and indications),
// modem_sms_read.cpp and modem_sms_send.cpp.
//
// Threads: operations run on the connection manager's event processor (or, for a driver built on a
// vendor SDK and the probing code, on the device's caller). The parsers run on the transport's receiver
// thread under its data lock and never send; they write the members below without a lock of this class,
// and the sender reads them after the transport has signalled the end of the exchange. Multi-step reads
// that must not interleave with the receiver take the transport's LockData mutex.
#pragma once

#include "device/at_device.h"

#include <ras.h>

#include <memory>
#include <optional>
#include <vector>

// One PDP context of the card (3GPP TS 27.007 +CGDCONT), kept for each id of the card's range.
struct PDP_CONTEXT_RECORD
{
    BYTE bDefined = 0;   // the card reported this context
    DWORD dwPdpType = 0; // WAN_PROFILE_PDP_TYPES_ENUM
    CString strApn;
    CString strAddress;
    DWORD dwDataCompression = 0;   // 1 << (d_comp - 1) for d_comp 1-3
    DWORD dwHeaderCompression = 0; // 1 << (h_comp - 1) for h_comp 1-4
};

class WAN_API GprsModemGeneric : public CAtDevice
{
public:
    GprsModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // --- device interface (modem_core.cpp) ----------------------------------------------------------
    void PreDelete() override;                             // 7
    void CloseDevice() override;                           // 9
    bool IsDeviceReady() override;                         // 12
    bool StartNotification(bool firstTime) override;       // 13
    bool QueryConnectionStatus(bool firstTime) override;   // 17
    bool QueryGenericCommand(CString& command) override;   // 76
    bool OpenDevice(const char* port, long baud) override; // 104
    using GprsDevice::OpenDevice;

    // --- identity (modem_identity.cpp) --------------------------------------------------------------
    bool QueryCardInfo(bool full) override;     // 14
    bool QueryIMSI() override;                  // 15
    bool QueryIccId() override;                 // 20
    bool QueryBatteryStatus() override;         // 24
    bool QuerySubNumber() override;             // 25
    bool QueryManufacturersIdentity() override; // 34
    bool QueryModemIdentity() override;         // 35
    bool QueryImei() override;                  // 36
    bool QuerySmsCenterAddr() override;         // 48
    bool QueryRevisionNumber() override;        // 67
    bool QuerySerialNumber() override;          // 68

    // --- SIM security (modem_sim.cpp) ---------------------------------------------------------------
    bool QuerySimPinInfo(bool notify) override;                            // 11
    bool QueryPlmnLock() override;                                         // 21
    bool GetTriplet(GSM_TRIPLET* triplet) override;                        // 52
    bool SetPin(CString pin, CString puk) override;                        // 69
    bool SetSimSecurity(CString pin, bool enable) override;                // 70
    bool ChgPin(CString newPin, CString currentPin, DWORD which) override; // 71
    bool QueryPinEnabled() override;                                       // 102
    bool GetTripletSIM(GSM_TRIPLET* triplet);
    bool GetTripletUSIM(GSM_TRIPLET* triplet);

    // --- registration and operators (modem_network.cpp) ---------------------------------------------
    bool QueryAvailableOperators(COperatorInfoArray& operators) override; // 22
    bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) override;   // 23
    bool QueryRegStatus() override;                                       // 62
    bool QueryGprsRegStatus() override;                                   // 63
    bool QueryNetworkInfo() override;                                     // 64
    bool QueryRssi() override;                                            // 66
    bool QueryActivityStatus() override;                                  // 98
    bool QueryCarrier() override;                                         // 99

    // --- data connection (modem_dial.cpp) -----------------------------------------------------------
    bool Disconnect(HWND hWnd, bool reopen) override;                     // 16
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;            // 37
    bool GetUSrConnProfile(int index, CUsrConnProfile& profile) override; // 38
    bool Connect(HWND hWnd) override;                                     // 40
    CString GetDefaultDunName() override;                                 // 143

    // --- voice, USSD and radio power (modem_voice_ussd.cpp) -----------------------------------------
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override; // 59
    bool QueryPowerLevel() override;                                        // 60
    bool QuerySupportedPowerLevel() override;                               // 61
    WAN_RESULT_ENUM SetUSSD(bool enable) override;                          // 92
    WAN_RESULT_ENUM SendUSSD(BYTE* text, int length, BYTE dcs) override;    // 93
    int QueryConnectedIndex() override;                                     // 113
    int QueryDisconnectedIndex(bool& unused) override;                      // 114
    bool VoiceConnect(CString number) override;                             // 116
    bool VoiceAnswer(int line) override;                                    // 117
    bool VoiceDisconnect(int line, bool thisLine) override;                 // 118
    bool VoiceHold(int line) override;                                      // 119
    bool VoiceResume(int line) override;                                    // 120
    void QueryCallerId() override;                                          // 129

    // --- phonebook (modem_phonebook.cpp) ------------------------------------------------------------
    DWORD GetPhonebookMems() override;                                               // 55
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override;             // 56
    bool GetPhonebookEntries(DWORD storage, CPhonebook& phonebook) override;         // 57
    bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) override; // 58
    bool SelectPbMemory(DWORD storage);

    // --- SMS storages, reading and deleting (modem_storage.cpp, modem_sms_read.cpp) ------------------
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& indicated, bool& readAll) override; // 30
    bool SmsDelete(CSmsMessageArray& messages, int messageId) override;                                // 31
    E_SMS_STATUS SmsParsePdu(CSmsMessageArray& messages, CString* response, const CString* storageName,
                             int index) override; // 126
    E_SMS_STATUS SmsParseText(CSmsMessageArray& messages, CString* response,
                              const CString* storageName) override; // 127
    WAN_RESULT_ENUM SelectSmsMemory(WAN_DEV_MEM_ENUM read, WAN_DEV_MEM_ENUM write,
                                    WAN_DEV_MEM_ENUM receive) override; // 134
    bool QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage) override;          // 135
    E_SMS_STATUS SmsFindMessages(CSmsMessageArray& messages, bool& indicated, int flag, bool& readAll);
    E_SMS_STATUS SmsReadMemory(CSmsMessageArray& messages, bool all, int used, const CString& storageName);

    // --- SMS sending (modem_sms_send.cpp) -------------------------------------------------------------
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* header) override;         // 5
    bool SmsSend(const wchar_t* number, const wchar_t* text, bool relay) override; // 32
    bool SetSmscAddress(const wchar_t* address) override;                          // 136
    // One segment's TP-DCS, TP-VP, TP-UDL and TP-UD as hexadecimal text into out (at least
    // SMS_PDU_CHARS + 1 characters); *ppText moves past the characters taken. The octets written, 0 on
    // failure.
    int SmsFormat7bitPdu(int segment, int segments, const wchar_t** ppText, char* out,
                         const WAN_SMS_HEADER_STRUCT* header);
    int SmsFormatUcsPdu(int segment, int segments, const wchar_t** ppText, char* out,
                        const WAN_SMS_HEADER_STRUCT* header);
    // 8-bit data is never built.
    int SmsFormat8bitPdu(int segment, int segments, const wchar_t** ppText, char* out,
                         const WAN_SMS_HEADER_STRUCT* header);
    static constexpr int SMS_PDU_CHARS = 352;

    // --- slots 145-204 -----------------------------------------------------------------------------------
    virtual void NotifyDeviceEvent(DWORD eventId);                                             // 145
    virtual bool QueryNwkOprId();                                                              // 146
    virtual void iGetIp(CString text, RASIPADDR& address);                                     // 147
    virtual void iGetIp(CString text, WAN_RASIPADDR& address);                                 // 148
    virtual int GetPdpState();                                                                 // 149
    virtual bool SelectSmsMemory(DWORD storage);                                               // 150
    virtual bool NotifyModemEvent();                                                           // 151
    virtual bool SetRasDialParams(CString& entryName);                                         // 152
    virtual bool Ras_Dial(HWND hWnd);                                                          // 153
    virtual bool Ras_HangUp(bool reopen);                                                      // 154
    virtual void UpdatePhonebookBearerType(CString entryName, DWORD protocol);                 // 155
    virtual AT_PARSER_RESULT_ENUM ParseRawData(const char* text, AT_RESPONSE_ENUM response);   // 156
    virtual AT_PARSER_RESULT_ENUM ParsePROMPT(const char* text, AT_RESPONSE_ENUM response);    // 157
    virtual AT_PARSER_RESULT_ENUM ParseCGACT(const char* text, AT_RESPONSE_ENUM response);     // 158
    virtual AT_PARSER_RESULT_ENUM ParseCPMS(const char* text, AT_RESPONSE_ENUM response);      // 159
    virtual AT_PARSER_RESULT_ENUM ParseCMGL(const char* text, AT_RESPONSE_ENUM response);      // 160
    virtual AT_PARSER_RESULT_ENUM ParseCMGR(const char* text, AT_RESPONSE_ENUM response);      // 161
    virtual AT_PARSER_RESULT_ENUM ParseCREG(const char* text, AT_RESPONSE_ENUM response);      // 162
    virtual AT_PARSER_RESULT_ENUM ParseCGREG(const char* text, AT_RESPONSE_ENUM response);     // 163
    virtual AT_PARSER_RESULT_ENUM ParseCGATT(const char* text, AT_RESPONSE_ENUM response);     // 164
    virtual AT_PARSER_RESULT_ENUM ParseCOPS(const char* text, AT_RESPONSE_ENUM response);      // 165
    virtual AT_PARSER_RESULT_ENUM ParseCSCA(const char* text, AT_RESPONSE_ENUM response);      // 166
    virtual AT_PARSER_RESULT_ENUM ParseCGSN(const char* text, AT_RESPONSE_ENUM response);      // 167
    virtual AT_PARSER_RESULT_ENUM ParseGSN(const char* text, AT_RESPONSE_ENUM response);       // 168
    virtual AT_PARSER_RESULT_ENUM ParseCGMR(const char* text, AT_RESPONSE_ENUM response);      // 169
    virtual AT_PARSER_RESULT_ENUM ParseCGMM(const char* text, AT_RESPONSE_ENUM response);      // 170
    virtual AT_PARSER_RESULT_ENUM ParseCGMI(const char* text, AT_RESPONSE_ENUM response);      // 171
    virtual AT_PARSER_RESULT_ENUM ParseCIMI(const char* text, AT_RESPONSE_ENUM response);      // 172
    virtual AT_PARSER_RESULT_ENUM ParseCBC(const char* text, AT_RESPONSE_ENUM response);       // 173
    virtual AT_PARSER_RESULT_ENUM ParseCSQ(const char* text, AT_RESPONSE_ENUM response);       // 174
    virtual AT_PARSER_RESULT_ENUM ParseCNUM(const char* text, AT_RESPONSE_ENUM response);      // 175
    virtual AT_PARSER_RESULT_ENUM ParseCPBS(const char* text, AT_RESPONSE_ENUM response);      // 176
    virtual AT_PARSER_RESULT_ENUM ParseCPBR(const char* text, AT_RESPONSE_ENUM response);      // 177
    virtual AT_PARSER_RESULT_ENUM ParseCLCK(const char* text, AT_RESPONSE_ENUM response);      // 178
    virtual AT_PARSER_RESULT_ENUM ParseCPIN(const char* text, AT_RESPONSE_ENUM response);      // 179
    virtual AT_PARSER_RESULT_ENUM ParseCRSM(const char* text, AT_RESPONSE_ENUM response);      // 180
    virtual AT_PARSER_RESULT_ENUM ParseCFUN(const char* text, AT_RESPONSE_ENUM response);      // 181
    virtual AT_PARSER_RESULT_ENUM ParseCSCS(const char* text, AT_RESPONSE_ENUM response);      // 182
    virtual AT_PARSER_RESULT_ENUM ParseCMGW(const char* text, AT_RESPONSE_ENUM response);      // 183
    virtual AT_PARSER_RESULT_ENUM ParseCGDCONT(const char* text, AT_RESPONSE_ENUM response);   // 184
    virtual AT_PARSER_RESULT_ENUM ParseCMS_ERROR(const char* text, AT_RESPONSE_ENUM response); // 185
    virtual AT_PARSER_RESULT_ENUM ParseCME_ERROR(const char* text, AT_RESPONSE_ENUM response); // 186
    virtual AT_PARSER_RESULT_ENUM ParseCNMI(const char* text, AT_RESPONSE_ENUM response);      // 187
    virtual AT_PARSER_RESULT_ENUM ParseCMTI(const char* text, AT_RESPONSE_ENUM response);      // 188
    virtual AT_PARSER_RESULT_ENUM ParsePACSP(const char* text, AT_RESPONSE_ENUM response);     // 189
    virtual AT_PARSER_RESULT_ENUM ParseCSIM(const char* text, AT_RESPONSE_ENUM response);      // 190
    virtual AT_PARSER_RESULT_ENUM ParseATI(const char* text, AT_RESPONSE_ENUM response);       // 191
    virtual AT_PARSER_RESULT_ENUM ParseCUSD(const char* text, AT_RESPONSE_ENUM response);      // 192
    virtual int GetCME(const CString& response);                                               // 193
    virtual bool QueryCarrierInfo();                                                           // 194
    virtual WAN_RESULT_ENUM SmsSendPdu(const WAN_SMS_HEADER_STRUCT* header);                   // 195
    virtual WAN_RESULT_ENUM SmsSendText(const WAN_SMS_HEADER_STRUCT* header);                  // 196
    virtual DWORD GetInternalSupportedPowerLevels();                                           // 197
    virtual void SetInternalSupportedPowerLevels(DWORD mask);                                  // 198
    virtual int SetPdpContext(CUsrConnProfile* profile);                                       // 199
    virtual CString TranslatePdpType(WAN_PROFILE_PDP_TYPES_ENUM type);                         // 200
    virtual WAN_PROFILE_PDP_TYPES_ENUM TranslatePdpType(const char* text);                     // 201
    virtual bool DecodeSmsDeliver(CGsmSmsMsg& message, BYTE* tpdu, int length);                // 202
    virtual bool DecodeSmsSubmit(CGsmSmsMsg& message, BYTE* tpdu, int length);                 // 203
    virtual int DecodeSmsAddress(CStringW& address, BYTE* field, int available);               // 204

    // Under this class's own names, with GprsDevice's behaviour: vendor drivers call them by these names.
    bool DialStatus(UINT rasState, long rasError) override; // 28
    int GetDeviceChangeTimer() override;                    // 101
    bool QueryGsmBand() override;                           // 100
    bool SetGsmBand(E_FREQ_BAND band) override;             // 103
    bool VoiceConference(int line) override;                // 121
    bool SendDtmf(int digit) override;                      // 122

    // --- unsolicited-line tests of the CDMA-era synchronous exchange; exported, no caller here ----------
    static int IsATURC(BYTE* text);
    static int IsATResponseCompleteDial(BYTE* text);
    static int IsATResponseCompleteHangup(BYTE* text);
    static void SetResponseFilter(char* filter);

    // Names of the phonebook and SMS storages ("SM", "ME", ...): the name of the first storage bit
    // set (null when none), and the storage of a name (0 when unknown).
    static const char* TranslateMemType(DWORD storage);
    static DWORD TranslateMemType(const char* name);
    static constexpr int RESPONSE_FILTER_SIZE = 32;
    static char m_ResponseFilter[RESPONSE_FILTER_SIZE];

    // The parser trampolines that the constructor registers.
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, RawData)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, PROMPT)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CGACT)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CPMS)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CMGL)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CMGR)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CREG)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CGREG)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CGATT)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, COPS)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CSCA)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CGSN)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, GSN)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CGMR)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CGMM)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CGMI)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CIMI)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CBC)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CSQ)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CNUM)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CPBS)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CPBR)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CLCK)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CPIN)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CRSM)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CFUN)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CSCS)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CMGW)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CGDCONT)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CMS_ERROR)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CME_ERROR)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CNMI)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CMTI)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, PACSP)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CSIM)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, ATI)
    AT_PARSER_TRAMPOLINE(GprsModemGeneric, CUSD)

protected:
    ~GprsModemGeneric() override;

    bool GprsAttach();
    bool QueryPdpContexts();
    bool RetrievePdpContexts();
    bool AllocatePdpContextDetail();
    bool FreePdpContextDetail();
    // A full identity round starts from nothing: identity, IMSI and IMEI emptied, retries reset.
    void ForgetCardInfo();

    // The service type and its registration copy, written together under the device lock.
    void StoreServiceType(DWORD serviceType);
    // Asks the card for its power state; after POWER_QUERY_FAILURES_ALLOWED failures in a row the level
    // is taken as unknown, and any answer starts the count again.
    bool QueryPowerState(const char* command, const char* prefix);
    // "AT+CREG?" or "AT+CGREG?" while the card is still asked; a card that keeps failing is asked no more.
    bool QueryRegistration(bool packet);
    // The service type after a registration result: registered adds the GSM bit and gained (unless a
    // data call is up); otherwise lost goes while the other service holds, or no service is left.
    void UpdateServiceType(bool registered, DWORD gained, DWORD lost, DWORD other);
    // Marks registration as unknown: status (circuit, packet or both), service type, area and cell.
    void ClearRegistration(bool circuit, bool packet, DWORD status);
    // Reads the file size (STATUS) and then the contents (READ BINARY) of a SIM file into the stored
    // +CRSM answer; false when a read fails. sw1 tells the caller whether the card gave the contents.
    bool ReadSimFile(DWORD fileId);
    bool ReadCrsmAnswer(DWORD& sw1, DWORD& sw2, CString& data);
    // One +CSIM exchange: the length and the response data of the card's answer.
    bool CsimExchange(const char* command, CString& length, CString& data);

    // PDU mode when the card takes it, else text mode.
    void SelectSmsMode();
    // The three selections, stored before the card answers, and "AT+CPMS=" with their names.
    bool SelectSmsMemories(WAN_DEV_MEM_ENUM read, WAN_DEV_MEM_ENUM write, WAN_DEV_MEM_ENUM receive);
    bool SmsSendPdu(const wchar_t* number, const wchar_t* text, bool relay);
    int FormatSubmitTail(WAN_SMS_CODING_ENUM coding, int segment, int segments, const wchar_t** ppText,
                         char* out, const WAN_SMS_HEADER_STRUCT* header);
    // Echo on, so that the transport drops the card's echo of the PDU, and the next reference; echo off.
    void BeginPduSend();
    void EndPduSend();
    // One segment after its command: the prompt, the body, and for a stored segment the storage index and,
    // when storing is STORE_AND_SEND, the send from storage. storing: 0, or the header's storing bits.
    WAN_RESULT_ENUM SendSmsSegment(const CString& command, const CString& body, DWORD storing,
                                   const CString& messageText);
    bool SmsSendText(const wchar_t* number, const wchar_t* text, bool relay);
    void GetTimeStamp(CString& out, BYTE* digits);
    // The phonebook failure counter: a failure logs format (one %s) while fewer than five came in a row.
    void PhonebookFailure(const char* format, const char* command);
    // Switches the card to UCS2 for a phonebook transfer; the command that switches it back, or empty.
    CString SwitchToUcs2();
    void RestoreCharacterSet(const CString& restore);
    // Stores a whole +CMGL or +CMGR answer under the data mutex.
    AT_PARSER_RESULT_ENUM KeepAnswer(CString& kept, const char* text, const char* lockFailure);
    // Removes every indication of this location, newest first; under the data mutex.
    void RemoveSmsIndication(int index, DWORD storage);
    // --- what the vendor drivers share (modem_vendor.cpp) ---------------------------------------------
    // What a vendor's variant of the +COPS and +CGDCONT parsers changes: the class that names its log
    // lines, its own format-error counter, the card's form of numeric operator ids, and the two log
    // lines that only the generic parsers write.
    struct AT_PARSER_VARIANT
    {
        const char* className;
        CAtFormatErrorCounter* errors;
        // +COPS: the numeric id text to keep of the card's text; none keeps nothing.
        std::optional<CString> (*operatorId)(const CString& text);
        bool logAnswer;     // +CGDCONT: the whole answer is logged first
        bool logNoContexts; // +CGDCONT: a read answer before the test answer is logged as such
    };
    AT_PARSER_RESULT_ENUM ParseCopsAnswer(const char* text, AT_RESPONSE_ENUM response,
                                          const AT_PARSER_VARIANT& variant);
    // The operator's name and numeric id, one +COPS format a call and the other at once when the
    // operator changed. With bEveryCommand a refused format switch fails the read, rather than reading
    // the format the card kept.
    bool QueryOperatorFormats(long timeoutMs, bool bEveryCommand);
    AT_PARSER_RESULT_ENUM ParseCgdcontAnswer(const char* text, AT_RESPONSE_ENUM response,
                                             const AT_PARSER_VARIANT& variant);
    // A card without SIM commands: its SIM counts as ready with this status word, and the first query
    // (notify) tells the sink so.
    void ReportSimReady(bool notify, DWORD simStatus);
    // A card without registration commands: registered at home with this service type.
    void ReportRegistered(bool packet, DWORD serviceType);
    // Reads the service type, changes it and writes it back under the device lock.
    template <typename CHANGE> void ChangeServiceType(CHANGE change)
    {
        FastLock();
        SetServiceTypeValue(change(GetServiceTypeValue()));
        FastUnlock();
    }
    // The outcome of a card's access-technology query: the selection and mask its parser stored, or
    // none (both words cleared) when the card did not answer. supported, when given, receives the mask.
    SERVICE_FEATURES_ENUM ServiceSelectionResult(bool answered, DWORD* supported);
    // Sends a band command; once the card took it, gives the card a second and reads the band back.
    // Whether the card took the command.
    bool SetBandAndReadBack(const char* command, long timeoutMs);
    // The cards that are switched off when closed: "AT+CFUN=0" while the port is open and the feature
    // asks for it, run to its end even while the owner aborts.
    void SwitchRadioOffWhenClosed();
    // CloseDevice of those cards: the radio goes off unless the port is only released for a dial.
    void CloseDeviceSwitchingRadioOff();
    // Dials the RAS entry that was written for the active profile: the port is released first when
    // RAS needs it; a failure is reported as the disconnected event with the dial error.
    bool DialEntry(HWND hWnd, const CString& entryName);
    // The +CGQREQ and ^SGAUTH command of the profile for the context id, with its carriage return; empty
    // when the profile asks for neither. False (logged) when its texts may not go into a command.
    bool QosAndAuthCommand(const CUsrConnProfile& profile, int contextId, CString& command);
    // The service type after a successful dial: the profile's wish, or the technology in use.

    // --- members ---------------------------------------------------------------------------------------
    DWORD m_dwPdpActivation;    // +CGACT state of the device's context
    DWORD m_dwPhonebookStorage; // WAN_DEV_MEM_ENUM in use; the SMS listing sets it too
    CString m_strRawResponse;
    CString m_szCmglResponse; // the last +CMGL answer, under the data mutex
    CString m_szCmgrResponse; // the last +CMGR answer, under the data mutex
    BYTE m_bAttached;
    BYTE m_bSimReadyFlag; // "READY" seen by the last +CPIN read
    DWORD m_dwPhonebookMems;
    CPhonebook m_Phonebook;  // filled by ParseCPBR, under the data mutex
    DWORD m_dwPhonebookUsed; // +CPBS of the storage in use
    DWORD m_dwPhonebookTotal;
    PHONEBOOK_INFO m_PhonebookInfo; // the +CPBR test answer of the storage in use
    DWORD m_nCopsFormat;            // 0 long alphanumeric, 2 numeric
    COperatorInfoArray m_asOpInfo;
    DWORD m_dwCrsmSw1;
    DWORD m_dwCrsmSw2;
    CString m_strCrsmData;
    DWORD m_dwFacilityLock;
    BYTE m_bUcs2Offered;
    BYTE m_bUcs2InUse;
    CString m_strCharacterSet;
    int m_nCmgwIndex; // storage location of the last +CMGW answer, -1 when none
    // More context records than a context id (at most 255) can name.
    static constexpr int64_t MAX_PDP_CONTEXTS = 256;
    int m_nPdpLowestId;
    int m_nPdpHighestId;
    std::vector<PDP_CONTEXT_RECORD> m_PdpContexts; // record i holds id m_nPdpLowestId + i
    int m_nCmsError;
    int m_nCmeError;
    CString m_strCmeError;
    WORD m_wCnmiModes;
    // New-message indications not yet read, in arrival order; under the data mutex.
    struct SMS_INDICATION_STRUCT
    {
        WORD index;
        DWORD storage; // one WAN_DEV_MEM_ENUM bit
    };
    std::vector<SMS_INDICATION_STRUCT> m_aSmsIndications;
    CString m_strCsimAnswer;
    // Response codes the transport assigns to the parsers that complete an answer of their own.
    AT_RESPONSE_ENUM m_codeCGSN;
    AT_RESPONSE_ENUM m_codeGSN;
    AT_RESPONSE_ENUM m_codeCGMR;
    AT_RESPONSE_ENUM m_codeCGMM; // also "ATI"
    AT_RESPONSE_ENUM m_codeCGMI;
    AT_RESPONSE_ENUM m_codeCIMI;
    AT_RESPONSE_ENUM m_codeCMGL;
    AT_RESPONSE_ENUM m_codeCMGR;
    AT_RESPONSE_ENUM m_codeCPBR;
    AT_RESPONSE_ENUM m_codeCGDCONT;
    AT_RESPONSE_ENUM m_codePACSP; // "+PACSP0" and "+PACSP1"
    BYTE m_bPduMode;
    BYTE m_bKeepPdpContextId; // the Ericsson driver keeps its own context id
    DWORD m_nSmsReference;
    int m_nCregFailures;
    int m_nCgregFailures;
    DWORD m_dwInternalPowerLevels; // bit n: +CFUN value n offered
    DWORD m_nSupportedPowerFailures;
    DWORD m_nPowerFailures;
    DWORD m_bPlmnLockKnown;
    DWORD m_nPacspFailures;
    BYTE m_bPdpCapsKnown;
    BYTE m_bSecondaryPortOpen;
    DWORD m_dwDefaultPdpType; // WAN_PROFILE_PDP_TYPES_ENUM used when a profile names none

    // State of the device that only the GSM drivers keep.
    DWORD m_dwPdpContextId;     // the context a dial uses; 1, the Ericsson cards 2
    BYTE m_bCregQuery;          // "AT+CREG?" is still used
    BYTE m_bCgregQuery;         // "AT+CGREG?" is still used
    BYTE m_bSimBlocked;         // the SIM waits for a code or is missing
    DWORD m_nSimQueryFailures;  // failed "AT+CPIN?" in a row; 5 when the SIM is missing
    DWORD m_nCardInfoRetries;   // incomplete identity rounds with a usable SIM
    DWORD m_dwOprSelectionMode; // +COPS <mode>
};
