// CBaseDevice: the device interface through which the connection manager reaches every driver.
// Ninety-eight virtual operations, declared in slot order; slots 0-6 are the caller's SMS interface.
// Called on the connection manager's event-processor thread, a few getters on the caller's thread.
// It holds no data; GprsDevice gives every slot a body, the plug-in device implements them itself.
#pragma once

#include <wan/wan_interface.h>
#include <wan/wan_phonebook.h>

#include "device/device_types.h"
#include "device/gsm_sms_msg.h"

class WAN_API CBaseDevice : public CWanSmsInterface
{
public:
    // The feature record is for the derived classes; the interface keeps nothing of it.
    explicit CBaseDevice(const DEVICE_FEATURE_STRUCT* features);
    // A device has no state at this level, so copying copies nothing.
    CBaseDevice(const CBaseDevice&);
    CBaseDevice& operator=(const CBaseDevice&);

    // The one way to destroy a device: PreDelete lets the driver stop its threads and release the
    // card while every slot still reaches the driver, then the object goes. Null does nothing.
    static void DeleteDevice(CBaseDevice* device);

    // Slots 1-6 come from CWanSmsInterface and are pure here.
    WAN_RESULT_ENUM GetSmsParams(WAN_SMS_PARAMS_STRUCT* params) override = 0;
    WAN_RESULT_ENUM SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT* params) override = 0;
    WAN_RESULT_ENUM GetSmsStatus(WAN_SMS_STATUS_STRUCT* status) override = 0;
    WAN_RESULT_ENUM ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out, DWORD* textBytes,
                            BYTE* text, const WAN_SMS_HEADER_STRUCT* filter) override = 0;
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* message) override = 0;
    WAN_RESULT_ENUM DeleteSms(DWORD index) override = 0;

    virtual void PreDelete() = 0;                                                                 // 7
    virtual bool OpenDevice(const char* port, CDeviceNotify* sink, long param) = 0;               // 8
    virtual void CloseDevice() = 0;                                                               // 9
    virtual DWORD GetSimStatus() = 0;                                                             // 10
    virtual bool QuerySimPinInfo(bool firstTime) = 0;                                             // 11
    virtual bool IsDeviceReady() = 0;                                                             // 12
    virtual bool StartNotification(bool firstTime) = 0;                                           // 13
    virtual bool QueryCardInfo(bool firstTime) = 0;                                               // 14
    virtual bool QueryIMSI() = 0;                                                                 // 15
    virtual bool Disconnect(HWND hWnd, bool force) = 0;                                           // 16
    virtual bool QueryConnectionStatus(bool firstTime) = 0;                                       // 17
    virtual bool GetIpAddress() = 0;                                                              // 18
    virtual bool IsSmsOkDuringRasConn() = 0;                                                      // 19
    virtual bool QueryIccId() = 0;                                                                // 20
    virtual bool QueryPlmnLock() = 0;                                                             // 21
    virtual bool QueryAvailableOperators(COperatorInfoArray& operators) = 0;                      // 22
    virtual bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) = 0;                        // 23
    virtual bool QueryBatteryStatus() = 0;                                                        // 24
    virtual bool QuerySubNumber() = 0;                                                            // 25
    virtual void GetConnectionStatistics() = 0;                                                   // 26
    virtual bool CompareHandle(void* handle) = 0;                                                 // 27
    virtual bool DialStatus(UINT rasState, long rasError) = 0;                                    // 28
    virtual long DriverWindowProc(UINT message, UINT wParam, long lParam) = 0;                    // 29
    virtual E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) = 0; // 30
    virtual bool SmsDelete(CSmsMessageArray& messages, int index) = 0;                            // 31
    virtual bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) = 0;             // 32
    virtual E_OPEN_DEV GetDeviceOpenErrorCode() = 0;                                              // 33
    virtual bool QueryManufacturersIdentity() = 0;                                                // 34
    virtual bool QueryModemIdentity() = 0;                                                        // 35
    virtual bool QueryImei() = 0;                                                                 // 36
    virtual bool SetUsrConnProfile(CUsrConnProfile* profile) = 0;                                 // 37
    virtual bool GetUSrConnProfile(int index, CUsrConnProfile& profile) = 0;                      // 38
    virtual bool GetSupportCircuitData() = 0;                                                     // 39
    virtual bool Connect(HWND hWnd) = 0;                                                          // 40
    virtual bool SetActiveNam(int nam) = 0;                                                       // 41
    virtual bool InitiateIOTA() = 0;                                                              // 42
    virtual bool VerifyMSL(const char* msl) = 0;                                                  // 43
    virtual bool SetDeviceLock(const char* code) = 0;                                             // 44
    virtual bool SetPhoneNum(const char* number) = 0;                                             // 45
    virtual bool SetMSID(const char* msid) = 0;                                                   // 46
    virtual void SetTcpWindowSizeValue(DWORD size) = 0;                                           // 47
    virtual bool QuerySmsCenterAddr() = 0;                                                        // 48
    virtual UINT GetLastMipError() = 0;                                                           // 49
    virtual bool SelectService(SERVICE_FEATURES_ENUM service) = 0;                                // 50
    virtual SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* extra) = 0;                          // 51
    virtual bool GetTriplet(GSM_TRIPLET* triplet) = 0;                                            // 52
    virtual WAN_RESULT_ENUM GetPBParams(WAN_PB_PARAMS_STRUCT* params) = 0;                        // 53
    virtual WAN_RESULT_ENUM GetPBStatus(WAN_PB_STATUS_STRUCT* status) = 0;                        // 54
    virtual DWORD GetPhonebookMems() = 0;                                                         // 55
    virtual bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) = 0;                       // 56
    virtual bool GetPhonebookEntries(DWORD storage, CPhonebook& phonebook) = 0;                   // 57
    virtual bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) = 0;           // 58
    virtual WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) = 0;                    // 59
    virtual bool QueryPowerLevel() = 0;                                                           // 60
    virtual bool QuerySupportedPowerLevel() = 0;                                                  // 61
    virtual bool QueryRegStatus() = 0;                                                            // 62
    virtual bool QueryGprsRegStatus() = 0;                                                        // 63
    virtual bool QueryNetworkInfo() = 0;                                                          // 64
    virtual void SetSpecialPassword(bool cancelled, const char* password) = 0;                    // 65
    virtual bool QueryRssi() = 0;                                                                 // 66
    virtual bool QueryRevisionNumber() = 0;                                                       // 67
    virtual bool QuerySerialNumber() = 0;                                                         // 68
    virtual bool SetPin(CString pin, CString puk) = 0;                                            // 69
    virtual bool SetSimSecurity(CString pin, bool enable) = 0;                                    // 70
    virtual bool ChgPin(CString newPin, CString currentPin, DWORD which) = 0;                     // 71
    virtual CString GetFormatedSubscriberNumber() = 0;                                            // 72
    virtual DWORD QueryCapabilities() = 0;                                                        // 73
    // Slots 74-79 answer "not supported" here, so that the plug-in device need not implement them.
    virtual bool SetMonitor(PORT_MONITOR_CALLBACK callback, void* context); // 74
    virtual bool SendRawData(const BYTE* data, DWORD length);               // 75
    virtual bool QueryGenericCommand(CString& command);                     // 76
    virtual bool SetSmsEmailRelay(const CString& relay);                    // 77
    virtual bool SetActiveProfile(int profile);                             // 78
    virtual int GetActiveProfile();                                         // 79
    virtual bool SetDeviceRegInfo(DEV_REG_INFO_STRUCT* info) = 0;           // 80
    virtual bool GetHardwareInfo(DEV_HW_INFO_STRUCT* info) = 0;             // 81
    virtual bool GetNetAccessInfo(DEV_ACCESS_INFO_STRUCT* info) = 0;        // 82
    virtual bool GetNetworkInfo(DEV_NET_INFO_STRUCT* info) = 0;             // 83
    virtual bool GetCarrierInfo(DEV_CARRIER_INFO_STRUCT* info) = 0;         // 84
    virtual bool GetConnectionStatus(DEV_CONN_STATUS_STRUCT* status) = 0;   // 85
    virtual bool GetDevStatus(DEV_STATUS_STRUCT* status) = 0;               // 86
    virtual bool IsDevInfoValid() = 0;                                      // 87
    virtual bool IsInRasConnect() = 0;                                      // 88
    virtual bool IsSmsFull() = 0;                                           // 89
    virtual DEVICE_PRESENCE_ENUM RequestDevicePresence() = 0;               // 90
    virtual void PerformInternalCardTask() = 0;                             // 91
    virtual WAN_RESULT_ENUM SetUSSD(bool enable) = 0;                       // 92
    virtual WAN_RESULT_ENUM SendUSSD(BYTE* text, int length, BYTE dcs) = 0; // 93
    virtual WAN_RESULT_ENUM GetGPSData(WAN_DEV_GPS_DATA* data) = 0;         // 94
    virtual WAN_RESULT_ENUM GetSupportedGPSInfoType(DWORD* types) = 0;      // 95
    virtual WAN_RESULT_ENUM SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE type) = 0; // 96
    virtual bool IgnoreRascsConnected() = 0;                                // 97

protected:
    // Devices are destroyed through DeleteDevice only.
    ~CBaseDevice() override;
};
