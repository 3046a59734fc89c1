// CdmaModemSierraEvdo: the driver of device type 64, a Sierra Wireless EV-DO card (the AC595 among
// them) reached through the EV-DO library bound by CSierraEvdoApi. Everything goes through the library;
// the card's AT port of CdmaModemGeneric is opened only on demand, for the port monitor and raw data,
// and handed back before a data call, a provisioning commit or a close.
//
// The class is spread over files by capability: cdma_modem_sierra_evdo_core.cpp (construction, open,
// close, destruction), _events.cpp (the notification pipeline and HandleEvent), _connection.cpp (the
// data call in its two modes), _identity.cpp (identity, registration, NAM), _gps.cpp (the base-station
// position and the port monitor), _provisioning.cpp (MSL, device lock, IOTA) and _profiles.cpp (the
// Mobile IP profiles).
//
// Threads: the library's threads run CdmaNotificationCallback, which only copies and queues; the
// notification thread runs HandleEvent; the connection manager calls the operations on its event
// processor; a connection thread waits for each call. HandleEvent writes single words and flags without
// the device lock. s_EventQueue's lock guards the queue and the registered events; s_PortLock the
// hand-over of the AT port.
#pragma once

#include "cdmasdk/sierra_common/sierra_sdk_driver.h"
#include "cdmasdk/sierra_evdo/swi_evdo_records.h"
#include "device/sdk/instance_guard.h"
#include "device/sdk/notification_queue.h"
#include "platform/thread.h"

#include <atomic>
#include <memory>

class CSierraEvdoApi;

class WAN_API CdmaModemSierraEvdo : public CSierraSdkDriver
{
public:
    CdmaModemSierraEvdo(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // --- lifecycle (core) -----------------------------------------------------------------------------
    void PreDelete() override;
    void CloseDevice() override;
    bool IsDeviceReady() override { return true; }
    bool OpenDevice(const char* port, long baud) override;
    using CdmaModemGeneric::OpenDevice;

    // --- identity, registration, NAM (identity) --------------------------------------------------------
    bool QueryCardInfo(bool reset) override;
    bool QueryManufacturersIdentity() override;
    bool QueryModemIdentity() override;
    bool QueryRevisionNumber() override;
    bool QueryImei() override;
    CString GetPhoneNum() override;
    CString GetMSID() override;
    bool QueryRssi() override;
    bool QueryRegStatus() override;
    bool QueryNetworkInfo() override { return true; }
    AT_PARSER_RESULT_ENUM ParseCSS(const char* text, AT_RESPONSE_ENUM response) override;
    int GetNumNams() override;
    int GetActiveNam() override;
    bool SetActiveNam(int nam) override;

    // --- data call (connection) -----------------------------------------------------------------------
    bool Connect(HWND hWnd) override;
    bool Disconnect(HWND hWnd, bool flag) override;
    bool DialStatus(UINT rasState, long rasError) override;
    bool GetIpAddress() override;
    void GetConnectionStatistics() override;
    bool QueryConnectionStatus(bool firstTime) override;
    static UINT __cdecl ConnectionThread(void* pParam);

    // --- GPS and the port monitor (gps) ----------------------------------------------------------------
    WAN_RESULT_ENUM GetGPSData(WAN_DEV_GPS_DATA* data) override;
    WAN_RESULT_ENUM GetSupportedGPSInfoType(DWORD* types) override;
    WAN_RESULT_ENUM SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE type) override;
    bool SetMonitor(PORT_MONITOR_CALLBACK callback, void* context) override;
    bool SendRawData(const BYTE* data, DWORD length) override;
    // One coordinate of the library (quarter arc-seconds) as degrees, minutes and seconds times 1,000.
    static WAN_GPS_COORDINATE CoordinateFromQuarterSeconds(LONG value);

    // --- provisioning, device lock, IOTA (provisioning) -------------------------------------------------
    bool VerifyMSL(const char* msl) override;
    bool SetDeviceLock(const char* code) override;
    bool SetPhoneNum(const char* number) override;
    bool SetMSID(const char* msid) override;
    bool QueryPinEnabled() override;
    bool QuerySimPinInfo(bool notify) override;
    bool SetPin(CString code, CString second) override;
    bool SetSimSecurity(CString code, bool on) override;
    bool ChgPin(CString newCode, CString oldCode, DWORD which) override;
    bool InitiateIOTA() override;

    // --- Mobile IP profiles (profiles) ------------------------------------------------------------------
    bool StartNotification(bool firstTime) override;
    bool ReadProfile(int number) override;
    bool GetUSrConnProfile(int number, CUsrConnProfile& out) override;
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;
    int GetActiveProfile() override;
    bool SetActiveProfile(int number) override;
    UINT GetLastMipError() override;

    // --- the notification pipeline (events) -----------------------------------------------------------
    // Handles one notification on the notification thread; always 0.
    LONG HandleEvent(UINT id, LONG_PTR param) override;

    static void SWI_EVDO_CALL CdmaNotificationCallback(const SWI_EVDO_NOTIFICATION* notification);
    static UINT __cdecl LaunchNotificationThread(void* pThis);

    // For tests: what is queued and not yet handled.
    static size_t GetQueuedEventCount() { return s_EventQueue.GetCount(); }

protected:
    ~CdmaModemSierraEvdo() override;

    bool HasLibrary() const override { return s_pSierraEvdoApi != nullptr; }
    void ReleaseLibrary() override;
    // This driver's class-wide objects, for the steps that both Sierra Wireless drivers share.
    static sierra_sdk::SIERRA_CLASS_OBJECTS ClassObjects();
    // The call's updates of HandleEvent.
    void OnCallConnecting(LONG_PTR callType);
    void OnCallConnected(const DWORD* copy);
    void OnCallDisconnected(const DWORD* copy);
    void OnPppStatus(LONG_PTR p);
    void OnIotaStatus(const DWORD* copy);
    // Rebuilds the service bits, and their saved copy, from the base station and the EV-DO state alone.
    void RefreshServiceBits();

    // The data call.
    bool SetNDisMode(bool on);
    bool StartConnectionThread();
    void RunRecoveryLoop();
    UINT RunConnection();
    DWORD HangUpCall(bool bEarlierCall = false) override;
    void EndCallBeforeDelete() override;

    // The AT port: opened for the monitor, or handed back; each under s_PortLock.
    bool OpenMonitorPortLocked();
    void CloseMonitorPortLocked();
    void HandBackMonitorPort();

    // IOTA.
    bool StartIota();
    bool TerminateIota();
    bool IsIotaRequest(DWORD count);

    // The profile cache's entry for n, or null.
    CUsrConnProfile* ProfileEntry(int n);

    // --- class-wide state, owned by the registered instance ------------------------------------------
    static inline CSingleInstanceGuard s_InstanceGuard;
    static inline CSdkNotificationQueue<EVENT_NOTIFICATION_STRUCT> s_EventQueue;
    static inline CCriticalSection s_PortLock;
    static inline CSierraEvdoApi* s_pSierraEvdoApi = nullptr;
    static inline HANDLE s_hResetEvent = nullptr; // manual reset; signalled by notification 45
    static inline bool m_bResetDetected = false;  // a reset or power notification since the last open

public:
    static inline HANDLE m_hSemaphore = nullptr; // wakes the connection thread; count 0 to 1

protected:
    // --- own fields ----------------------------------------------------------------------------------------
    bool m_bIotaSupported = false;
    bool m_bNdisMode = false;
    DWORD m_dwDeviceModel = 0;
    bool m_bMonitorPortOpen = false;
    CString m_strPort;
    long m_lBaudRate = 0;
};
