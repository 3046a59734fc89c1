// GprsModemNokia: the driver of device type 52, a Nokia GSM/UMTS card that the system reaches only
// through Nokia's WWAN SDK (CNokiaGsmApi), with no AT port. The card's own connection manager in the
// library brings the data connection up; the driver reports its outcome as dial events.
//
// The library reports through one callback that it calls on a thread of its own. The class-wide
// callback only queues {event id, parameter} records; the driver's notification thread hands them one
// by one to HandleEventNotification, which sets the answer events of the operations that wait (the SMS
// send status, the return of the asynchronous connect). Registration, signal and the rest are polled.
//
// The class is spread over files by capability: modem_nokia_core.cpp (construction, open, close,
// readiness), modem_nokia_events.cpp (callback, queue, notification thread, event handler, error log),
// modem_nokia_connection.cpp (profile, connect, disconnect, counters), modem_nokia_network.cpp
// (registration, signal, operators, service selection, power), modem_nokia_sim.cpp (identity, SIM and
// PIN) and modem_nokia_sms.cpp (SMS).
//
// Threads: the connection manager's event processor calls the operations; the notification thread
// runs HandleEventNotification, which touches only the atomics and the events; the connection and scan
// threads wait for the library. The device lock guards m_Operators and m_SmsCache. Only the first
// instance built with a window serves the card; a second one never opens and leaves the first alone.
#pragma once

#include "device/gprs_device.h"
#include "device/sdk/instance_guard.h"
#include "device/sdk/notification_loop.h"
#include "device/sdk/notification_queue.h"
#include "gsmsdk/nokia/nokia_gsm_api.h"
#include "platform/thread.h"

#include <atomic>
#include <memory>
#include <vector>

class WAN_API GprsModemNokia : public GprsDevice
{
public:
    // One queued library event.
    struct EVENT_NOTIFICATION_STRUCT
    {
        DWORD dwEventId = 0;
        DWORD dwParameter = 0;
    };

    static constexpr int kEventCount = 13;

    GprsModemNokia(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // --- core (modem_nokia_core.cpp) ------------------------------------------------------------------
    void PreDelete() override;
    void CloseDevice() override;
    bool IsDeviceReady() override;
    bool StartNotification(bool firstTime) override;
    bool OpenDevice(const char* port, long param) override;
    using GprsDevice::OpenDevice;
    // The SIM state says the card can be used.
    bool IsDeviceUsable();
    // The library reports a data connection up.
    bool IsDataConnected();
    // Logs a failed library call with the code's name.
    static void LogSdkError(const char* label, WWAN_RESULT code);

    // --- data connection (modem_nokia_connection.cpp) -------------------------------------------------
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;
    bool Connect(HWND hWnd) override;
    bool Disconnect(HWND hWnd, bool force) override;
    bool QueryConnectionStatus(bool firstTime) override;
    void GetConnectionStatistics() override;
    bool GetIpAddress() override;

    // --- network, operators and power (modem_nokia_network.cpp) ---------------------------------------
    bool QueryRegStatus() override;
    bool QueryGprsRegStatus() override;
    bool QueryRssi() override;
    bool QueryNetworkInfo() override;
    bool QueryAvailableOperators(COperatorInfoArray& operators) override;
    bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) override;
    bool SelectService(SERVICE_FEATURES_ENUM service) override;
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* supported) override;
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override;
    bool QueryPowerLevel() override;
    bool QuerySupportedPowerLevel() override;

    // --- identity, SIM and PIN (modem_nokia_sim.cpp) --------------------------------------------------
    bool QueryCardInfo(bool reset) override;
    bool QueryManufacturersIdentity() override;
    bool QueryModemIdentity() override;
    bool QueryRevisionNumber() override;
    bool QueryImei() override;
    bool QueryIMSI() override;
    bool QueryIccId() override;
    bool QuerySubNumber() override;
    bool QuerySimPinInfo(bool notify) override;
    // The PIN (or the new PIN after a PUK) first, then the PUK.
    bool SetPin(CString pin, CString puk) override;
    bool SetSimSecurity(CString pin, bool enable) override;
    bool ChgPin(CString newPin, CString oldPin, DWORD which) override;

    // --- SMS (modem_nokia_sms.cpp) ---------------------------------------------------------------------
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* header) override;
    bool SmsSend(const wchar_t* number, const wchar_t* text, bool flag) override;
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override;
    bool SmsDelete(CSmsMessageArray& messages, int index) override;
    bool QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage) override;

    // Added after GprsDevice's slots.
    virtual bool QueryCarrierInfo();
    // Handles one record and frees it; returns 0.
    virtual long HandleEventNotification(EVENT_NOTIFICATION_STRUCT* record, long reserved);

    // The library's callback, on the library's thread.
    static DWORD WWAN_CALL NokiaNotificationCallback(DWORD eventId, DWORD parameter);
    static UINT __cdecl LaunchThread(void* device);
    static UINT __cdecl ConnectionThread(void* device);
    static UINT __cdecl NetworkScanThread(void* device);

    // For the owner of a test: how many records wait in the queue.
    static size_t GetQueuedNotificationCount() { return s_EventQueue.GetCount(); }

protected:
    ~GprsModemNokia() override;

    unsigned ProcessNokiaEventQueue();

private:
    bool IsOpen() { return GetLocked(m_bPortOpen) != 0; }
    // Unsubscribes, uninitialises and gives the binding back; only the instance that holds it.
    void ReleaseLibrary();
    // Ends a worker thread of this driver within its bound, terminating it under the device lock when
    // it hangs.
    void StopWorker(std::unique_ptr<CWinThread>& thread, const char* failure);
    void RunConnection();
    void RunNetworkScan();
    // The received and sent byte totals (their low 32 bits) and the line speed; 0 where a call failed.
    struct LINK_COUNTERS
    {
        DWORD dwReceived = 0;
        DWORD dwSent = 0;
        DWORD dwSpeed = 0;
    };
    LINK_COUNTERS ReadCounters();
    CString AdapterDescription();
    // The message of a kind-3 record, or false when it cannot be decoded.
    static bool DecodeReceived(const WWAN_SMS_RECEIVED& record, CGsmSmsMsg& message);
    // Appends the cached messages that the caller's list lacks.
    void ListCache(CSmsMessageArray& messages);

    // --- class-wide state ------------------------------------------------------------------------------
    static inline CSingleInstanceGuard s_InstanceGuard;
    static inline CSdkNotificationQueue<EVENT_NOTIFICATION_STRUCT> s_EventQueue;
    static inline CNokiaGsmApi* s_pApi = nullptr;
    static inline WWAN_EVENT_ENTRY s_pEventIds[kEventCount] = {};

    // --- members ---------------------------------------------------------------------------------------
    CEvent m_hNotifyEvent{FALSE, TRUE};
    CEvent m_hConnectEvent{FALSE, TRUE};
    CEvent m_hSmsSentEvent{FALSE, TRUE};
    CEvent m_hScanEvent{FALSE, TRUE};
    std::unique_ptr<CWinThread> m_pNotifyThread;
    std::unique_ptr<CWinThread> m_pConnectThread;
    std::unique_ptr<CWinThread> m_pScanThread;
    bool m_bDuplicate = false;
    bool m_bHoldsLibrary = false; // this instance initialised the library and subscribed its events
    WAN_DEV_POWER_LEVEL_ENUM m_dwLastPowerLevel = WAN_DEV_POWER_NONE;
    WAN_DEV_POWER_LEVEL_ENUM m_dwRequestedPowerLevel = WAN_DEV_POWER_NONE;
    std::atomic<DWORD> m_dwAsyncPending{0};
    std::atomic<bool> m_bSmsSentOk{false};
    bool m_bScanOk = false;
    COperatorInfoArray m_Operators;
    int m_nEventCount = kEventCount;
    CSmsMessageArray m_SmsCache;
    CUsrConnProfile m_ActiveProfile; // the copy that m_pActiveProfile points to once a profile was taken
    CSdkNotificationDispatcher m_NotifyDispatch;
};
