// GprsDevice: the common base of every driver except the plug-in device. It adds slots 98-144 to the
// device interface, gives every slot a default body, and holds the state that all drivers share: the
// device lock and property store, the feature record, the abort events, the SMS cache and parameter
// block, the embedded RAS helper, and the process-wide statics through which drivers report.
//
// Threads: constructed and driven on the connection manager's event-processor thread (or the
// detection thread while probing); property accessors and snapshot getters are called from any
// thread and take m_csDevice, which guards every property and the snapshot records.
#pragma once

#include "device/base_device.h"
#include "device/gsm_sms_msg.h"
#include "device/ras/ras_helper.h"
#include "platform/containers.h"

class WAN_API GprsDevice : public CBaseDevice
{
public:
    GprsDevice(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
    ~GprsDevice() override;

    // --- slots 0-97: defaults of the device interface ---------------------------------------------------
    WAN_RESULT_ENUM GetSmsParams(WAN_SMS_PARAMS_STRUCT* params) override;
    WAN_RESULT_ENUM SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT* params) override;
    WAN_RESULT_ENUM GetSmsStatus(WAN_SMS_STATUS_STRUCT* status) override;
    WAN_RESULT_ENUM ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out, DWORD* textBytes,
                            BYTE* text, const WAN_SMS_HEADER_STRUCT* filter) override;
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* message) override;
    WAN_RESULT_ENUM DeleteSms(DWORD index) override;
    void PreDelete() override;
    bool OpenDevice(const char* port, CDeviceNotify* sink, long param) override;
    void CloseDevice() override;
    DWORD GetSimStatus() override;
    bool QuerySimPinInfo(bool firstTime) override;
    bool IsDeviceReady() override;
    bool StartNotification(bool firstTime) override;
    bool QueryCardInfo(bool firstTime) override;
    bool QueryIMSI() override;
    bool Disconnect(HWND hWnd, bool force) override;
    bool QueryConnectionStatus(bool firstTime) override;
    bool GetIpAddress() override;
    bool IsSmsOkDuringRasConn() override;
    bool QueryIccId() override;
    bool QueryPlmnLock() override;
    bool QueryAvailableOperators(COperatorInfoArray& operators) override;
    bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) override;
    bool QueryBatteryStatus() override;
    bool QuerySubNumber() override;
    void GetConnectionStatistics() override;
    bool CompareHandle(void* handle) override;
    bool DialStatus(UINT rasState, long rasError) override;
    long DriverWindowProc(UINT message, UINT wParam, long lParam) override;
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override;
    bool SmsDelete(CSmsMessageArray& messages, int index) override;
    bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) override;
    E_OPEN_DEV GetDeviceOpenErrorCode() override;
    bool QueryManufacturersIdentity() override;
    bool QueryModemIdentity() override;
    bool QueryImei() override;
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;
    bool GetUSrConnProfile(int index, CUsrConnProfile& profile) override;
    bool GetSupportCircuitData() override;
    bool Connect(HWND hWnd) override;
    bool SetActiveNam(int nam) override;
    bool InitiateIOTA() override;
    bool VerifyMSL(const char* msl) override;
    bool SetDeviceLock(const char* code) override;
    bool SetPhoneNum(const char* number) override;
    bool SetMSID(const char* msid) override;
    void SetTcpWindowSizeValue(DWORD size) override;
    bool QuerySmsCenterAddr() override;
    UINT GetLastMipError() override;
    bool SelectService(SERVICE_FEATURES_ENUM service) override;
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* extra) override;
    bool GetTriplet(GSM_TRIPLET* triplet) override;
    WAN_RESULT_ENUM GetPBParams(WAN_PB_PARAMS_STRUCT* params) override;
    WAN_RESULT_ENUM GetPBStatus(WAN_PB_STATUS_STRUCT* status) override;
    DWORD GetPhonebookMems() override;
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override;
    bool GetPhonebookEntries(DWORD storage, CPhonebook& phonebook) override;
    bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) override;
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override;
    bool QueryPowerLevel() override;
    bool QuerySupportedPowerLevel() override;
    bool QueryRegStatus() override;
    bool QueryGprsRegStatus() override;
    bool QueryNetworkInfo() override;
    void SetSpecialPassword(bool cancelled, const char* password) override;
    bool QueryRssi() override;
    bool QueryRevisionNumber() override;
    bool QuerySerialNumber() override;
    bool SetPin(CString pin, CString puk) override;
    bool SetSimSecurity(CString pin, bool enable) override;
    bool ChgPin(CString newPin, CString currentPin, DWORD which) override;
    CString GetFormatedSubscriberNumber() override;
    DWORD QueryCapabilities() override;
    bool SetSmsEmailRelay(const CString& relay) override;
    bool SetDeviceRegInfo(DEV_REG_INFO_STRUCT* info) override;
    bool GetHardwareInfo(DEV_HW_INFO_STRUCT* info) override;
    bool GetNetAccessInfo(DEV_ACCESS_INFO_STRUCT* info) override;
    bool GetNetworkInfo(DEV_NET_INFO_STRUCT* info) override;
    bool GetCarrierInfo(DEV_CARRIER_INFO_STRUCT* info) override;
    bool GetConnectionStatus(DEV_CONN_STATUS_STRUCT* status) override;
    bool GetDevStatus(DEV_STATUS_STRUCT* status) override;
    bool IsDevInfoValid() override;
    bool IsInRasConnect() override;
    bool IsSmsFull() override;
    DEVICE_PRESENCE_ENUM RequestDevicePresence() override;
    void PerformInternalCardTask() override;
    WAN_RESULT_ENUM SetUSSD(bool enable) override;
    WAN_RESULT_ENUM SendUSSD(BYTE* text, int length, BYTE dcs) override;
    WAN_RESULT_ENUM GetGPSData(WAN_DEV_GPS_DATA* data) override;
    WAN_RESULT_ENUM GetSupportedGPSInfoType(DWORD* types) override;
    WAN_RESULT_ENUM SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE type) override;
    bool IgnoreRascsConnected() override;

    // --- slots 98-144 ------------------------------------------------------------------------------------
    virtual bool QueryActivityStatus();                                                          // 98
    virtual bool QueryCarrier();                                                                 // 99
    virtual bool QueryGsmBand();                                                                 // 100
    virtual int GetDeviceChangeTimer();                                                          // 101
    virtual bool QueryPinEnabled();                                                              // 102
    virtual bool SetGsmBand(E_FREQ_BAND band);                                                   // 103
    virtual bool OpenDevice(const char* port, long param);                                       // 104
    virtual int GetNumProfiles();                                                                // 105
    virtual int GetNumNams();                                                                    // 106
    virtual int GetActiveNam();                                                                  // 107
    virtual bool IsCdmaDevice();                                                                 // 108
    virtual CString GetPhoneNum();                                                               // 109
    virtual CString GetMSID();                                                                   // 110
    virtual CString GetIMSI();                                                                   // 111
    virtual int QueryCallIndex();                                                                // 112
    virtual int QueryConnectedIndex();                                                           // 113
    virtual int QueryDisconnectedIndex(bool& unused);                                            // 114
    virtual bool GetVoiceCallActivated(bool mask);                                               // 115
    virtual bool VoiceConnect(CString number);                                                   // 116
    virtual bool VoiceAnswer(int line);                                                          // 117
    virtual bool VoiceDisconnect(int line, bool all);                                            // 118
    virtual bool VoiceHold(int line);                                                            // 119
    virtual bool VoiceResume(int line);                                                          // 120
    virtual bool VoiceConference(int line);                                                      // 121
    virtual bool SendDtmf(int digit);                                                            // 122
    virtual int GetSmsMessageSegments(const WAN_SMS_HEADER_STRUCT* message, WAN_SMS_CODING_ENUM coding); // 123
    virtual int GetSmsMessageSegments(const wchar_t* text, WAN_SMS_CODING_ENUM coding);          // 124
    virtual int EncodeSmsAddress(const wchar_t* address, bool serviceCentre, char* out, int size); // 125
    virtual E_SMS_STATUS SmsParsePdu(CSmsMessageArray& messages, CString* lines, const CString* headers,
                                     int count);                                                 // 126
    virtual E_SMS_STATUS SmsParseText(CSmsMessageArray& messages, CString* lines,
                                      const CString* headers);                                   // 127
    virtual bool QueryURC();                                                                     // 128
    virtual void QueryCallerId();                                                                // 129
    virtual void SetDeviceOpenErrorCode(E_OPEN_DEV code);                                        // 130
    virtual int SafeSleep(DWORD ms);                                                             // 131
    virtual int IsAborted();                                                                     // 132
    virtual wchar_t* CreateEmailSms(const WAN_SMS_HEADER_STRUCT* message);                       // 133
    virtual WAN_RESULT_ENUM SelectSmsMemory(WAN_DEV_MEM_ENUM read, WAN_DEV_MEM_ENUM write,
                                            WAN_DEV_MEM_ENUM receive);                           // 134
    virtual bool QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage);                                    // 135
    virtual bool SetSmscAddress(const wchar_t* address);                                         // 136
    virtual WAN_RESULT_ENUM SetRasEntry(CUsrConnProfile* profile);                               // 137
    virtual bool ConvertIpToRas(CString& text, WAN_RASIPADDR* address);                          // 138
    virtual WAN_RESULT_ENUM OverrideRasSettings(WAN_RASENTRY* entry);                            // 139
    virtual WAN_RESULT_ENUM DefaultRasSettings(WAN_RASENTRY* entry);                             // 140
    virtual WAN_RESULT_ENUM DeleteRasEntry(CUsrConnProfile* profile);                            // 141
    virtual bool GetConnectionStatus(bool refresh);                                              // 142
    virtual CString GetDefaultDunName();                                                         // 143
    virtual CString GetDialNum(CUsrConnProfile::SERVICE_TYPE serviceType);                       // 144

    using CBaseDevice::GetConnectionStatus;
    using CBaseDevice::OpenDevice;

    // --- non-virtual helpers ------------------------------------------------------------------------------
    void FastLock();
    void FastUnlock();
    void SetSimStatus(DWORD status);
    bool GetPinDialogPresent();
    void SetPinDialogPresent(bool present);
    void SetSupportCircuitData(bool supported);
    static DWORD ParseRange(const char* text, int maxBit);
    static int GetBitSet(DWORD mask, int count);
    // Reports a dial event (32 connected, 33 disconnected) with {state, error}.
    void PostRasDialEvent(int eventId, int rasState, DWORD rasError);
    static void DeleteDevice(CBaseDevice* device);

    // Numeric SMS-storage accessors and the TCP window are public.
    DWORD GetSmsReadMemsValue();
    void SetSmsReadMemsValue(DWORD mask);
    DWORD GetSmsWriteMemsValue();
    void SetSmsWriteMemsValue(DWORD mask);
    DWORD GetSmsReceiveMemsValue();
    void SetSmsReceiveMemsValue(DWORD mask);
    WAN_DEV_MEM_ENUM GetSmsReadMemValue();
    void SetSmsReadMemValue(WAN_DEV_MEM_ENUM storage);
    WAN_DEV_MEM_ENUM GetSmsWriteMemValue();
    void SetSmsWriteMemValue(WAN_DEV_MEM_ENUM storage);
    WAN_DEV_MEM_ENUM GetSmsReceiveMemValue();
    void SetSmsReceiveMemValue(WAN_DEV_MEM_ENUM storage);
    DWORD GetTcpWindowSizeValue();

    // --- process-wide statics: one device at a time owns them --------------------------------------------
    static CDeviceNotify* m_pDeviceNotify;
    static HWND m_hWnd;
    static UINT m_nRasMsgID;
    static E_AT_RESULT m_AtResult;
    static int m_CurLine;
    static int m_VoiceCallStatus[2];
    static int m_VoiceCallStatusFlag[2];
    static char m_VoiceCallCallerId[20];
    static bool m_InVoiceConnect;
    static bool m_URC_CallStatusQuerySupported;
    static bool m_URC_CallerIdSupported;
    static bool m_bLookForColp;

protected:
    // Property accessors (each under m_csDevice; string getters return copies).
#define WAN_DEVICE_STRING_PROPERTY(Name)                                                                     \
    CString Get##Name##Value();                                                                               \
    void Set##Name##Value(const CString& value);
    WAN_DEVICE_STRING_PROPERTY(SerialNumber)
    WAN_DEVICE_STRING_PROPERTY(AdapterName)
    WAN_DEVICE_STRING_PROPERTY(AdapterDescription)
    WAN_DEVICE_STRING_PROPERTY(Manufacturer)
    WAN_DEVICE_STRING_PROPERTY(ModemIdentify)
    WAN_DEVICE_STRING_PROPERTY(RevisionBuildDate)
    WAN_DEVICE_STRING_PROPERTY(RevisionNumberIdentity)
    WAN_DEVICE_STRING_PROPERTY(Carrier)
    WAN_DEVICE_STRING_PROPERTY(Imei)
    WAN_DEVICE_STRING_PROPERTY(IccId)
    WAN_DEVICE_STRING_PROPERTY(SubNumber)
    WAN_DEVICE_STRING_PROPERTY(NwkOprId)
    WAN_DEVICE_STRING_PROPERTY(DeviceName)
    WAN_DEVICE_STRING_PROPERTY(DeviceInstanceId)
    WAN_DEVICE_STRING_PROPERTY(DriverKey)
    WAN_DEVICE_STRING_PROPERTY(IMSI)
    WAN_DEVICE_STRING_PROPERTY(FwVersion)
    WAN_DEVICE_STRING_PROPERTY(HwVersion)
    WAN_DEVICE_STRING_PROPERTY(DeviceCarrier)
    WAN_DEVICE_STRING_PROPERTY(ComPort)
    WAN_DEVICE_STRING_PROPERTY(MSID)
#undef WAN_DEVICE_STRING_PROPERTY
    DWORD GetServiceTypeValue();
    void SetServiceTypeValue(DWORD value);
    WAN_DEV_POWER_LEVEL_ENUM GetPowerLevelValue();
    void SetPowerLevelValue(WAN_DEV_POWER_LEVEL_ENUM level);
    DWORD GetSupportedPowerLevelValue();
    void SetSupportedPowerLevelValue(DWORD mask);
    // The service centre and the e-mail relay are kept as wide texts and read back as 8-bit ones.
    CString GetSmsCenterAddrValue();
    void SetSmsCenterAddrValue(const wchar_t* address);
    CString GetSmsEmailRelayValue();
    void SetSmsEmailRelayValue(const wchar_t* address);
    bool IsRadioOn();

    // --- shared state (initial values in the constructor) -------------------------------------------------
    HANDLE m_hAbortEvent;    // the owner's abort event: SafeSleep, IsAborted and the AT transport wait on it
    HANDLE m_hStopEvent;     // the device's own stop event, set when it goes
    HANDLE m_hOwnAbortEvent; // stands in for a missing owner's event
    bool m_bAbortEventDuplicated;
    DEVICE_FEATURE_STRUCT m_Features; // with its own copies of the two strings
    CRITICAL_SECTION m_csDevice;
    CRasHelper m_RasHelper;

    BYTE m_bPortOpen;    // commands can be sent
    BYTE m_bDeviceReady; // what a plain IsDeviceReady answers
    DWORD m_dwPortError; // Win32 error of the last failed open
    BYTE m_dwPinState;
    BYTE m_byVoiceActivity;
    DWORD m_dwBatteryLevel;
    BYTE m_bIgnoreRascsConnected;
    DWORD m_dwBaudRate;
    char m_cParity;
    BYTE m_byDataBits;
    DWORD m_dwStopBits;
    DWORD m_nLac;
    DWORD m_nCellId;
    DWORD m_dwRegStatus;
    DWORD m_dwGprsRegStatus;
    DWORD m_dwIpAddress;
    DWORD m_dwGatewayAddress;
    CString m_strAccessText;
    DWORD m_dwAccessValue;
    BYTE m_bPlmnModeFlag;
    BYTE m_bOprSelectionMode;
    int m_nRssiDbm;
    DWORD m_dwSignalPercent;
    DWORD m_dwBytesSent;
    DWORD m_dwBytesReceived;
    DWORD m_dwBps;
    DWORD m_dwBytesSentBase;
    DWORD m_dwBytesReceivedBase;
    DWORD m_dwSmsState; // 3 means full
    BYTE m_bDevInfoValid;
    BYTE m_bInRasConnect;
    int m_nNumProfiles;
    int m_nActiveProfile;
    int m_nNumNams;
    int m_nActiveNam;
    DWORD m_dwServiceType;
    DWORD m_dwIdleServiceType; // what ServiceType returns to when a data connection ends
    E_FREQ_BAND m_eGsmBand;
    CUsrConnProfile* m_pActiveProfile; // not owned
    DWORD m_dwCardType;
    DWORD m_dwCapabilities; // bit value 2: circuit-switched data
    CString m_strVoiceNumber[2];
    DWORD m_dwSimStatus;
    bool m_bPinDialogPresent;
    bool m_bSupportCircuitData;
    SERVICE_FEATURES_ENUM m_eServiceSelection;
    DWORD m_dwSupportedServices;
    BYTE m_bReleasePortForDial; // a RAS dial of an AT driver closes the AT port first
    BYTE m_bUpdateServiceType;  // a successful dial recomputes the service type
    int m_nNextMessageId;
    E_OPEN_DEV m_eOpenError;
    DWORD m_dwSupportedPowerLevels;
    WAN_DEV_POWER_LEVEL_ENUM m_ePowerLevel;
    CSmsMessageArray m_SmsCache2;
    WAN_SMS_PARAMS_STRUCT m_SmsParams;
    WAN_DEV_MEM_ENUM m_eSmsReceiveMem;
    WAN_DEV_MEM_ENUM m_eSmsWriteMem;
    WAN_DEV_MEM_ENUM m_eSmsReadMem;
    CMap<DWORD, DWORD, WAN_SMS_STATUS_STRUCT, WAN_SMS_STATUS_STRUCT&> m_SmsMap;
    DWORD m_dwTcpWindowSize;
    BYTE m_bSmsReady;
    BYTE m_bPhonebookReady;
    BYTE m_bPowerApiInUse;
    BYTE m_bUssdEnabled;
    CString m_strTechnology;
    DWORD m_dwSupportedDataCompression;
    DWORD m_dwSupportedHeaderCompression;
    DWORD m_dwSupportedPdpTypes;
    DWORD m_dwSupportedSecurity;

private:
    // Property store.
    CString m_strSerialNumber, m_strAdapterName, m_strAdapterDescription, m_strManufacturer, m_strModemIdentify,
        m_strRevisionBuildDate, m_strRevisionNumberIdentity, m_strCarrier, m_strImei, m_strIccId, m_strSubNumber,
        m_strNwkOprId, m_strDeviceName, m_strDeviceInstanceId, m_strDriverKey, m_strIMSI, m_strFwVersion,
        m_strHwVersion, m_strDeviceCarrier, m_strComPort, m_strMSID;
    wchar_t* m_pszSmsCenterAddr; // owned, null when unset
    wchar_t* m_pszSmsEmailRelay; // owned, null when unset
};
