// GprsModemHuawei: the driver of device type 50, a Huawei GSM card that the system reaches only
// through the Huawei host API (CHuaweiGsmApi), with no AT port of its own. Data goes over a dial-up
// connection on the card's modem port.
//
// The library reports through observers that it calls on threads of its own. The class-wide callback
// copies each event's payload into an owned record on the class-wide queue; the driver's notification
// thread hands the records one by one to HandleEventNotification, which updates the device properties
// and reports device events. The polling operations read the library directly.
//
// The class is spread over files by capability: modem_huawei_core.cpp (construction, open, close,
// readiness, power), modem_huawei_events.cpp (callback, queue, notification thread, event handler,
// property setters, error texts), modem_huawei_network.cpp (identity, registration, operators, SIM)
// modem_huawei_sms.cpp (SMS and phonebook) and modem_huawei_connection.cpp (the dial-up connection).
//
// Threads: the connection manager's event processor calls the operations; the notification thread runs
// HandleEventNotification. The queue's lock also guards m_pPlmnList, which passes a scan's result from
// the notification thread to the scanning operation. Only one instance serves the card at a time.
#pragma once

#include "device/gprs_device.h"
#include "device/sdk/call_and_wait.h"
#include "device/sdk/instance_guard.h"
#include "device/sdk/notification_loop.h"
#include "device/sdk/notification_queue.h"
#include "gsmsdk/huawei/huawei_gsm_api.h"
#include "platform/thread.h"

#include <memory>
#include <vector>

class WAN_API GprsModemHuawei : public GprsDevice
{
public:
    // One queued library event: its id and an owned copy of the payload part the driver reads (empty
    // when the event has none or the driver reads none). The record is the driver's own: the other
    // SDK drivers queue records of other shapes under the same name.
    struct EVENT_NOTIFICATION_STRUCT
    {
        DWORD dwEventId = 0;
        std::vector<BYTE> Payload;
    };

    GprsModemHuawei(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // --- core (modem_huawei_core.cpp) -----------------------------------------------------------------
    void PreDelete() override;
    void CloseDevice() override;
    bool IsDeviceReady() override;
    bool StartNotification(bool firstTime) override;
    bool IsSmsOkDuringRasConn() override;
    bool QueryConnectionStatus(bool firstTime) override;
    bool OpenDevice(const char* port, long param) override;
    using GprsDevice::OpenDevice;
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override;
    bool QueryPowerLevel() override;
    bool QuerySupportedPowerLevel() override;

    // --- identity, network and SIM (modem_huawei_network.cpp) -----------------------------------------
    bool QueryCardInfo(bool refresh) override;
    bool QueryManufacturersIdentity() override;
    bool QueryModemIdentity() override;
    bool QueryRevisionNumber() override;
    bool QueryImei() override;
    bool QueryIMSI() override;
    bool QuerySerialNumber() override;
    bool QuerySubNumber() override;
    bool QueryRssi() override;
    bool QueryRegStatus() override;
    bool QueryGprsRegStatus() override;
    bool QueryNetworkInfo() override;
    bool QueryCarrier() override;
    bool QueryPlmnLock() override;
    bool QueryGsmBand() override;
    bool QueryAvailableOperators(COperatorInfoArray& operators) override;
    bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) override;
    bool QuerySimPinInfo(bool notify) override;
    bool QueryPinEnabled() override;
    // The PIN (or the new PIN after a PUK) first, then the PUK.
    bool SetPin(CString pin, CString puk) override;
    bool SetSimSecurity(CString pin, bool enable) override;
    bool ChgPin(CString newPin, CString oldPin, DWORD which) override;

    // --- SMS and phonebook (modem_huawei_sms.cpp) --------------------------------------------------------
    bool QuerySmsCenterAddr() override;
    bool QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage) override;
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override;
    bool SmsDelete(CSmsMessageArray& messages, int messageId) override;
    bool SmsSend(const wchar_t* number, const wchar_t* text, bool flag) override;
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* header) override;
    DWORD GetPhonebookMems() override;
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override;
    bool GetPhonebookEntries(DWORD storage, CPhonebook& phonebook) override;
    bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) override;

    // --- data connection (modem_huawei_connection.cpp) ------------------------------------------------
    bool Connect(HWND hWnd) override;
    bool Disconnect(HWND hWnd, bool force) override;

    // Added after GprsDevice's slots.
    virtual bool QueryCarrierInfo();
    virtual long HandleEventNotification(EVENT_NOTIFICATION_STRUCT* record, LONG reserved);

    // The observer given to the library, called on the library's threads.
    static void HUAWEI_CALL HuaweiNotificationCallback(DWORD eventId, void* payload);
    static UINT __cdecl LaunchThread(void* pThis);

    // For the owner of a test: how many records wait in the queue.
    static size_t GetQueuedNotificationCount() { return s_EventQueue.GetCount(); }

protected:
    ~GprsModemHuawei() override;

    unsigned ProcessHuaweiEventQueue();

private:
    void SetRSSI(const EWRSSIType& rssi);
    void SetRoamStatus(DWORD roaming);
    void SetServiceDomain(DWORD domain);
    void SetSystemMode(DWORD mode);
    void SetPlmn(const EWPLMNType& plmn);
    static void DisplayError(DWORD code);
    // Stops the notification thread within its bound; terminates it under both locks when it hangs.
    void StopNotificationThread();
    void ReleaseBinding();
    // Starts a scan and waits for its list, an abort or the time-out; the list is then in m_pPlmnList.
    SDK_WAIT_RESULT ScanNetworks();
    static void GetEncodedData(CStringW& text, const BYTE* data, int length, BYTE coding);
    static bool SmsConvert(const EWSMSMessage& record, CGsmSmsMsg& message);
    bool IsUcs2(const WAN_SMS_HEADER_STRUCT* header);
    // A zeroed send record with its flags and service centre; false when the service centre is unknown.
    bool PrepareSend(EWSMSSendType& send);
    // The text as unpacked septets into the record, cut (and logged) at what a message holds.
    void EncodeSendText(EWSMSSendType& send, const wchar_t* text);
    WAN_RESULT_ENUM SaveSmsMessage(const WAN_SMS_HEADER_STRUCT* header, const EWSMSSendType& send, DWORD* id);
    bool SetRasDialParams(CString& entryName);
    bool UserInitModem();
    bool Ras_HangUp(bool force);

    // --- class-wide state ---------------------------------------------------------------------------------
    static inline CSingleInstanceGuard s_InstanceGuard;
    static inline CSdkNotificationQueue<EVENT_NOTIFICATION_STRUCT> s_EventQueue;
    static inline CHuaweiGsmApi* s_pHuaweiGsmApi = nullptr;

    // --- members ------------------------------------------------------------------------------------------
    CEvent m_hNotificationEvent{FALSE, TRUE};
    std::unique_ptr<CWinThread> m_pNotificationThread;
    bool m_bDuplicate = false;
    DWORD m_nSmsCount = 0;
    CEvent m_hPlmnEvent{FALSE, FALSE};
    bool m_bScanOk = false;
    std::unique_ptr<EW_PLMN_LIST> m_pPlmnList; // under the queue's lock
    bool m_bObserving = false;                 // the observers are registered with the library
    CSdkNotificationDispatcher m_NotifyDispatch;
};
