// The interface through which the caller reaches the whole system: one object of CWanImplementation,
// obtained from CreateWanInterface and released with DestroyWanInterface. The caller calls every
// operation by its table slot, so the virtual operations are declared in slot order and none may be
// moved. Slots without "= 0" have default bodies that answer "not supported".
#pragma once

#include <wan/wan_detection.h>
#include <wan/wan_device_data.h>
#include <wan/wan_profile.h>

class CWnd;
class CWanUiInterface;
class CWanUiInterfaceInternal;

// Phonebook part (slots 0-6 of the caller's table).
class WAN_API CWanPbInterface
{
public:
    static constexpr DWORD kPbInterfaceVersion = 4;

    virtual ~CWanPbInterface();
    virtual WAN_RESULT_ENUM GetPbParams(WAN_PB_PARAMS_STRUCT* params);
    virtual WAN_RESULT_ENUM GetPbStatus(WAN_DEV_MEM_ENUM storage, WAN_PB_STATUS_STRUCT* status);
    virtual WAN_RESULT_ENUM ReadPhonebook(WAN_DEV_MEM_ENUM storage, DWORD* bufferBytes, DWORD* count,
                                          WAN_PB_ENTRY_STRUCT* entries);
    virtual WAN_RESULT_ENUM WritePhonebook(WAN_DEV_MEM_ENUM storage, DWORD* count,
                                           WAN_PB_ENTRY_STRUCT* entries);
    virtual WAN_RESULT_ENUM AddEntry(WAN_DEV_MEM_ENUM storage, WAN_PB_ENTRY_STRUCT* entry);
    virtual WAN_RESULT_ENUM DeleteEntry(WAN_DEV_MEM_ENUM storage, DWORD index);

    // The version that the caller puts in the header of every phonebook record.
    DWORD GetPbInterfaceVersion();
};

// SMS part; also the first seven slots of every device.
class WAN_API CWanSmsInterface
{
public:
    static constexpr DWORD kSmsInterfaceVersion = 2;

    virtual ~CWanSmsInterface();
    virtual WAN_RESULT_ENUM GetSmsParams(WAN_SMS_PARAMS_STRUCT* params);
    virtual WAN_RESULT_ENUM SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT* params);
    virtual WAN_RESULT_ENUM GetSmsStatus(WAN_SMS_STATUS_STRUCT* status);
    virtual WAN_RESULT_ENUM ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out,
                                    DWORD* textBytes, BYTE* text, const WAN_SMS_HEADER_STRUCT* filter);
    virtual WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* message);
    virtual WAN_RESULT_ENUM DeleteSms(DWORD index);

    // The version that the caller puts in the header of every SMS record.
    DWORD GetSmsInterfaceVersion();
};

// GPS part.
class WAN_API CWanGpsInterface
{
public:
    virtual ~CWanGpsInterface();
    virtual WAN_RESULT_ENUM GetGPSData(WAN_DEV_GPS_DATA* data);
    virtual WAN_RESULT_ENUM GetSupportedGPSInfoType(DWORD* types);
    virtual WAN_RESULT_ENUM SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE type);
};

class WAN_API CWanImplementation : public CWanPbInterface, public CWanSmsInterface, public CWanGpsInterface
{
public:
    enum ERROR_CODE : DWORD
    {
        WAN_ERR_NONE = 0,
        WAN_ERR_NOT_SUPPORTED = 1,
        WAN_ERR_ALREADY_EXISTS = 2,
        WAN_ERR_THREAD_FAILED = 4,
        WAN_ERR_NO_DEVICE = 6,
        WAN_ERR_OPEN_FAILED = 7,
        WAN_ERR_GET_PROFILE_FAILED = 8,
        WAN_ERR_INIT_FAILED = 10,
    };
    // The caller's view of the SIM state.
    enum E_SIM_STATUS : DWORD
    {
        E_SIM_NO_INFORMATION = 0,
        E_SIM_OTHER = 1,
        E_SIM_READY = 3,
        E_SIM_PIN_REQUIRED = 4,
        E_SIM_PUK_REQUIRED = 5,
        E_SIM_LOCKED = 6, // phone or network personalisation
        E_SIM_PIN2_REQUIRED = 7,
        E_SIM_PUK2_REQUIRED = 8,
    };
    enum TRIPLET_REQUEST : DWORD
    {
        TRIPLET_REQUEST_SENT = 0, // the answer comes through TripletResponse
        TRIPLET_REQUEST_NO_CALLBACK = 1,
        TRIPLET_REQUEST_NO_MEMORY = 2,
        TRIPLET_REQUEST_INVALID_RAND = 3,
        TRIPLET_REQUEST_NOT_SUPPORTED = 4,
    };
    enum TRIPLET_REQUEST_TYPE : DWORD
    {
        TRIPLET_REQUEST_GSM = 0,
    };
    // Seven unsigned words of connection statistics.
    struct CONNECT_STATS_STRUCT
    {
        DWORD dwBytesReceived;
        DWORD dwBytesTransmitted;
        DWORD dwConnectionSeconds;
        DWORD dwTransmitRate; // bit/s
        DWORD dwReceiveRate;  // bit/s
        DWORD dwReserved1;
        DWORD dwReserved2;
    };

    explicit CWanImplementation(CWanUiInterface* ui);
    CWanImplementation(const CWanImplementation& other);
    CWanImplementation& operator=(const CWanImplementation& other);
    ~CWanImplementation() override;

    virtual void Open() = 0;                                                             // 7
    virtual void Close() = 0;                                                            // 8
    virtual void Enable() = 0;                                                           // 9
    virtual void Disable() = 0;                                                          // 10
    virtual bool IsEnabled() = 0;                                                        // 11
    virtual bool Connect() = 0;                                                          // 12
    virtual bool IsConnected() = 0;                                                      // 13
    virtual void Disconnect() = 0;                                                       // 14
    virtual bool IsRoaming() = 0;                                                        // 15
    virtual CString GetCarrierName() = 0;                                                // 16
    virtual int GetRssi() = 0;                                                           // 17
    virtual CString GetAdapterName() = 0;                                                // 18
    virtual CString GetAdapterDescription() = 0;                                         // 19
    virtual CString GetDeviceName();                                                     // 20
    virtual CString GetDeviceDescription();                                              // 21
    virtual int GetNumProfiles();                                                        // 22
    virtual int GetActiveProfile();                                                      // 23
    virtual bool SetActiveProfile(int profile);                                          // 24
    virtual int GetNumNams();                                                            // 25
    virtual int GetActiveNam();                                                          // 26
    virtual bool SetActiveNam(int nam);                                                  // 27
    virtual bool SetUsrConnProfile(int index, CUsrConnProfile& profile);                 // 28
    virtual bool SetUsrConnProfile(CUsrConnProfile& profile);                            // 29
    virtual bool GetUsrConnProfile(int index, CUsrConnProfile& profile);                 // 30
    virtual bool GetUsrConnProfile(CUsrConnProfile& profile);                            // 31
    virtual bool InitiateIOTA();                                                         // 32
    virtual bool VerifyMSL(const char* msl);                                             // 33
    virtual bool SetDeviceLock(const char* code);                                        // 34
    virtual CString GetPhoneNum();                                                       // 35
    virtual bool SetPhoneNum(const char* number);                                        // 36
    virtual CString GetMSID();                                                           // 37
    virtual bool SetMSID(const char* msid);                                              // 38
    virtual CString GetIMSI();                                                           // 39
    virtual DWORD GetHomeOprId();                                                        // 40
    virtual CString GetHomeOprName();                                                    // 41
    virtual DWORD GetSimStatusBm();                                                      // 42
    virtual bool SetPin(CString pin, CString puk);                                       // 43
    virtual bool SetSimSecurity(CString pin, bool enable);                               // 44
    virtual bool ChangePin(CString newPin, CString currentPin, E_SIM_STATUS which);      // 45
    virtual bool ChangePin(CString newPin, CString currentPin, SIM_STATUS_ENUM which);   // 46
    virtual bool QueryAvailableOperators() = 0;                                          // 47
    virtual bool SelectOperator(int index, OP_INFO_ACT_ENUM act) = 0;                    // 48
    virtual OPERATOR_SELECTION_ENUM GetOperatorSelectionMode() = 0;                      // 49
    virtual bool SelectService(SERVICE_FEATURES_ENUM service) = 0;                       // 50
    virtual SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* extra) = 0;                 // 51
    virtual bool GetConnectStatistics(CONNECT_STATS_STRUCT* stats);                      // 52
    virtual UINT GetConnectionSpeed();                                                   // 53
    virtual DWORD GetServiceType();                                                      // 54
    virtual CString GetCarrierId() = 0;                                                  // 55
    virtual void GetDiagnosticsData(CWanDeviceData& data) = 0;                           // 56
    virtual bool GetSupportCircuitData();                                                // 57
    virtual UINT GetLastMIPerror();                                                      // 58
    virtual bool SelectDevice(const CString& device);                                    // 59
    virtual bool GetSelectedDevice(CString& device);                                     // 60
    virtual ERROR_CODE GetLastWanError();                                                // 61
    virtual ERROR_CODE GetLastWanError(CString& text);                                   // 62
    virtual TRIPLET_REQUEST TripletRequest(const char* rand, TRIPLET_REQUEST_TYPE type); // 63
    virtual bool SetSpecialPassword(WAN_DEV_DETECT_CALLBACK_STRUCT answer);              // 64
    virtual WAN_RESULT_ENUM SetUssd(bool enable);                                        // 65
    virtual WAN_RESULT_ENUM SendUssdCommand(const BYTE* text, int length, BYTE dcs);     // 66
    virtual bool SendRawData(const BYTE* data, DWORD length);                            // 67
    virtual bool StartDeviceMonitor();                                                   // 68
    virtual bool StopDeviceMonitor();                                                    // 69
    virtual WAN_DEV_POWER_LEVEL_ENUM GetPowerLevel(DWORD* supported);                    // 70
    virtual WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level);               // 71
    virtual E_SIM_STATUS GetSimStatus();                                                 // 72
    virtual CWanDeviceData GetWanDeviceData() = 0;                                       // 73

    void SetWanError(ERROR_CODE code, const char* text);
    CString GetSdkVersion();

private:
    ERROR_CODE m_eLastError;
    CString m_strLastError;
};

// The wider table for the maker's own user interface.
class WAN_API CWanImpInternal : public CWanImplementation
{
public:
    enum WAN_POWER_LEVEL : DWORD
    {
        WAN_POWER_NONE = 0,
        WAN_POWER_ON = 2,
        WAN_POWER_OFF = 0x10,
        WAN_POWER_DISABLED = 0x8000,
    };
    // 0 means that the profile is usable.
    enum PROFILESTATUS : DWORD
    {
        PROFILE_OK = 0,
    };

    explicit CWanImpInternal(CWanUiInterface* ui);
    CWanImpInternal& operator=(const CWanImpInternal& other);

    using CWanImplementation::GetPowerLevel;
    using CWanImplementation::SetPowerLevel;
    using CWanImplementation::SetUsrConnProfile;

    bool SetUsrConnProfile(CUsrConnProfile& profile) override = 0;                          // 29, pure again
    virtual void SetInternalCallback(CWanUiInterfaceInternal* callback);                    // 74
    virtual CString GetGenericAtResponse();                                                 // 75
    virtual DWORD GetProcessorThreadId();                                                   // 76
    virtual void SetSmsEmailRelay(const CString& relay);                                    // 77
    virtual void OnSms() = 0;                                                               // 78
    virtual void SmsShowWindow(int show) = 0;                                               // 79
    virtual void ShowSettings(CWnd* parent) = 0;                                            // 80
    virtual int SmsGetNumberFolders() = 0;                                                  // 81
    virtual CString SmsGetFolderName(int folder) = 0;                                       // 82
    virtual bool SmsCreateFolder(const char* folder) = 0;                                   // 83
    virtual bool SmsDeleteFolder(const char* folder) = 0;                                   // 84
    virtual bool SmsSendMessage(const char* address, const char* text) = 0;                 // 85
    virtual int SmsGetNumberMessages(const char* folder) = 0;                               // 86
    virtual CString SmsGetMessageText(const char* folder, int message) = 0;                 // 87
    virtual CString SmsGetMessageAddress(const char* folder, int message) = 0;              // 88
    virtual bool SmsDeleteMessage(const char* folder, int message) = 0;                     // 89
    virtual bool SmsMoveMessage(const char* folder, int message, const char* toFolder) = 0; // 90
    virtual bool SmsUpdateMessage(const char* folder, int message, const char* address,
                                  const char* text) = 0;                                    // 91
    virtual CString GetSmsCenterAddr() = 0;                                                 // 92
    virtual DWORD GetSmsMailStatus() = 0;                                                   // 93
    virtual void SetUsrConnProfile(const char* profileName, bool force) = 0;                // 94
    virtual PROFILESTATUS CheckConnProfile(const char* profileName) = 0;                    // 95
    virtual bool GetPowerLevel(WAN_POWER_LEVEL& level);                                     // 96
    virtual bool GetSupportedPower(DWORD& supported, DWORD& current);                       // 97
    virtual bool SetPowerLevel(WAN_POWER_LEVEL level);                                      // 98
    virtual DWORD GetSupportedServiceTypes();                                               // 99
    virtual bool SetAdvancedConnectionOptions(tagWAN_ADVANCED_CONNECTION_OPTIONS* options); // 100
    virtual void SetAutoOverride(bool enable);                                              // 101
    virtual bool IsDeviceUsingPowerApi();                                                   // 102
};

// Starts the library for a caller. A second call while the object exists records error 2 on it and
// returns it again.
WAN_C_API CWanImplementation* CreateWanInterface(CWanUiInterface* ui, HINSTANCE instance, HKEY registryRoot,
                                                 const char* vendor, const char* application);
// Deletes the single interface object, whatever pointer is given.
WAN_C_API void DestroyWanInterface(CWanImplementation* object);
