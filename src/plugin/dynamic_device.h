// CDynamicDevice: the device of a card that no built-in driver serves, driven by an outside library
// (the plug-in) named by the catalogue's "DeviceDLL". It loads the plug-in, binds its 72 entries,
// checks its interface version, initialises it with a callback and forwards every device operation
// to the matching entry.
//
// Threads: operations come from the connection manager's event processor and the caller's thread;
// m_hMutex lets one call at a time into the plug-in, and a set abort event keeps new calls out.
// m_csEntries guards the entry pointers and the module. The plug-in calls back on any thread, also
// from inside an entry; the callback takes no lock and reads only the sink.
#pragma once

#include "device/base_device.h"
#include "platform/handles.h"
#include "platform/library.h"
#include "plugin/dynamic_device_api.h"

#include <atomic>
#include <memory>
#include <optional>

class CDynamicDevice : public CBaseDevice
{
public:
    explicit CDynamicDevice(const DEVICE_FEATURE_STRUCT* features);
    CDynamicDevice(const CDynamicDevice&) = delete;
    CDynamicDevice& operator=(const CDynamicDevice&) = delete;

    // The plug-in's callback: 3 without a device, else the device's answer.
    static WAN_RESULT_ENUM __cdecl DynamicDeviceCallback(DD_CALLBACK_ENUM code, DD_CALLBACK_STRUCT* data,
                                                         void* context);
    WAN_RESULT_ENUM Callback(DD_CALLBACK_ENUM code, DD_CALLBACK_STRUCT* data);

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
    bool QuerySimPinInfo(bool notify) override;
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
    bool SetMonitor(PORT_MONITOR_CALLBACK callback, void* context) override;
    bool SendRawData(const BYTE* data, DWORD length) override;
    bool QueryGenericCommand(CString& command) override;
    bool SetSmsEmailRelay(const CString& relay) override;
    bool SetActiveProfile(int profile) override;
    int GetActiveProfile() override;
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

protected:
    // It does not call the plug-in: PreDelete has closed it. A call still inside the plug-in holds
    // m_hMutex, so the destructor waits for it before the object goes.
    ~CDynamicDevice() override;

private:
    template <typename FN> using ENTRY = FN DYNAMIC_DEVICE_API::*;

    HINSTANCE LoadDll(const wchar_t* path);
    void BindEntries();
    void InitializePlugin();

    // Reads the entry, waits for the plug-in, calls it and logs a failure. Empty when not called:
    // no entry, not initialised, or the abort event came first.
    template <typename FN, typename... ARGS>
    std::optional<DWORD> CallEntry(ENTRY<FN> entry, const char* name, ARGS... args);
    // The same, for an operation that answers true exactly when the entry answered 0.
    template <typename FN, typename... ARGS> bool CallBool(ENTRY<FN> entry, const char* name, ARGS... args)
    {
        const std::optional<DWORD> result = CallEntry(entry, name, args...);
        return result && *result == WAN_RESULT_OK;
    }
    template <typename FN, typename... ARGS>
    WAN_RESULT_ENUM CallResult(ENTRY<FN> entry, const char* name, ARGS... args)
    {
        const std::optional<DWORD> result = CallEntry(entry, name, args...);
        return result ? static_cast<WAN_RESULT_ENUM>(*result) : WAN_RESULT_NOT_SUPPORTED;
    }
    // The wait of every call: true when the mutex was obtained, false when the abort event came first.
    bool WaitForPlugin();
    // Leaving the plug-in: the module goes now when PreDelete could not unload it while this call was
    // inside, then the mutex is released.
    void LeavePlugin();

    void Notify(DWORD eventId, void* data);
    WAN_RESULT_ENUM NotifyUssd(const DD_CALLBACK_STRUCT& data);

    CLibrary m_Library;                 // the loaded plug-in; guarded by m_csEntries
    DEVICE_FEATURE_STRUCT m_Features{}; // strings and abort event are the device's own (below)
    std::unique_ptr<char[]> m_strGprsProfileUIText;
    std::wstring m_strDeviceDLL;
    std::atomic<bool> m_bInitialized{false};
    DWORD m_dwInterfaceVersion = 0;
    std::atomic<CDeviceNotify*> m_pNotify{nullptr};
    CCriticalSection m_csEntries;
    CHandle m_hMutex;
    CHandle m_hAbortEvent;
    // Set by PreDelete: keeps every later call out of the plug-in without touching the abort event,
    // which is the owner's too.
    CHandle m_hClosing;
    HANDLE m_hWaitHandles[3]{};
    DWORD m_dwWaitCount = 3;
    DWORD m_dwMutexIndex = 1; // the wait result that means the mutex was obtained
    DYNAMIC_DEVICE_API m_Api;
    bool m_bUnloadPending = false; // guarded by m_csEntries
};
