// CdmaModemSierra: the driver of device type 13, a Sierra Wireless CDMA card reached through the CDMA
// SDK (CSierraCdmaApi). Card type 14 in the card's catalogue entry selects the wrapper mode, where the
// EV-DO wrapper library serves identity, signal and provisioning and the data call is a RAS dial over the
// AT port of CdmaModemGeneric; every other card type is the 1x mode, where the library also makes the
// data call.
//
// The class is spread over files by capability: cdma_modem_sierra_core.cpp (construction, open, close,
// the window hook, the port hand-over to the vendor's menu application) and
// cdma_modem_sierra_events.cpp (the notification pipeline and HandleEvent) and
// cdma_modem_sierra_identity.cpp (identity, signal, registration, NAM, Mobile IP profile index).
//
// Threads: the library's threads run CdmaNotificationCallback, which only copies and queues; the
// notification thread runs HandleEvent; the connection manager calls the operations on its event
// processor and DriverWindowProc on the caller's window thread. HandleEvent writes single words and
// flags without the device lock. s_EventQueue's lock guards the queue and the registered events.
#pragma once

#include "cdmasdk/sierra/swi_cdma_records.h"
#include "cdmasdk/sierra_common/sierra_sdk_driver.h"
#include "device/sdk/instance_guard.h"
#include "device/sdk/notification_queue.h"

#include <memory>

class CSierraCdmaApi;

class WAN_API CdmaModemSierra : public CSierraSdkDriver
{
public:
    CdmaModemSierra(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // --- lifecycle (cdma_modem_sierra_core.cpp) --------------------------------------------------------
    void PreDelete() override;
    void CloseDevice() override;
    long DriverWindowProc(UINT message, UINT wParam, long lParam) override;
    bool OpenDevice(const char* port, long baud) override;
    using CdmaModemGeneric::OpenDevice;

    // --- identity, signal, registration, NAM (cdma_modem_sierra_identity.cpp) ---------------------------
    bool QueryCardInfo(bool bFull) override;
    bool QueryImei() override;
    bool SetActiveNam(int nam) override;
    UINT GetLastMipError() override;
    bool QueryRegStatus() override;
    bool QueryRssi() override;
    bool QueryRevisionNumber() override;
    bool SetActiveProfile(int number) override;
    int GetActiveProfile() override;
    int GetNumNams() override;
    int GetActiveNam() override;
    CString GetPhoneNum() override;
    CString GetMSID() override;
    AT_PARSER_RESULT_ENUM ParseCSS(const char* text, AT_RESPONSE_ENUM response) override;

    // --- data call (cdma_modem_sierra_connection.cpp) --------------------------------------------------
    bool Connect(HWND hWnd) override;
    bool Disconnect(HWND hWnd, bool reopen) override;
    bool DialStatus(UINT rasState, long rasError) override;
    bool GetIpAddress() override;
    bool QueryConnectionStatus(bool firstTime) override;
    void GetConnectionStatistics() override;
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;
    bool GetUSrConnProfile(int number, CUsrConnProfile& out) override;
    static UINT __cdecl ConnectionThread(void* pThis);

    // --- provisioning, lock code, over-the-air activation (cdma_modem_sierra_provisioning.cpp) -------
    bool VerifyMSL(const char* msl) override;
    bool SetDeviceLock(const char* code) override;
    bool SetPhoneNum(const char* number) override;
    bool SetMSID(const char* msid) override;
    bool QueryPinEnabled() override;
    bool QuerySimPinInfo(bool notify) override;
    bool SetPin(CString pin, CString puk) override;
    bool SetSimSecurity(CString pin, bool enable) override;
    bool ChgPin(CString newPin, CString currentPin, DWORD which) override;
    bool StartNotification(bool firstTime) override;
    bool InitiateIOTA() override;

    // --- the notification pipeline (cdma_modem_sierra_events.cpp) -------------------------------------
    // Handles one notification on the notification thread; always 0.
    LONG HandleEvent(UINT id, LONG_PTR param) override;

    static void SWI_CDMA_CALL CdmaNotificationCallback(const SWI_CDMA_NOTIFICATION* notification);
    static UINT __cdecl LaunchNotificationThread(void* pThis);

    // The signal percent of an RSSI in dBm.
    static DWORD SignalPercent(int rssiDbm) { return sierra_sdk::SignalPercent(rssiDbm); }

    // For tests: what is queued and not yet handled.
    static size_t GetQueuedEventCount() { return s_EventQueue.GetCount(); }

protected:
    ~CdmaModemSierra() override;

    bool HasLibrary() const override { return s_pSierraCdmaApi != nullptr; }
    void ReleaseLibrary() override;
    // This driver's class-wide objects, for the steps that both Sierra Wireless drivers share.
    static sierra_sdk::SIERRA_CLASS_OBJECTS ClassObjects();
    // Enables the mode's notifications; false (and the library closed) at the first refusal.
    bool EnableNotifications();
    // The hook on the host application's window (see the core file).
    static void HookHostWindow();
    // The call's updates of HandleEvent.
    void OnCallConnecting(LONG_PTR callType);
    void OnCallConnected(const DWORD* words);
    // The call's notifications (cdma_modem_sierra_connection.cpp) and the SMS status that may carry a
    // provisioning trigger (cdma_modem_sierra_provisioning.cpp).
    void OnPppStatus(LONG_PTR p);
    void OnCallDisconnected(const DWORD* words);
    void OnSmsStatus(LONG_PTR count);
    // Closes the base's AT port, re-arms the reset event and restarts the card.
    void ResetCard();
    // The connection thread's body; true when the call (or the provisioning session) came up.
    bool RunConnection();
    // Stops a thread left from the last call and readies the wait of the next; false when aborted.
    bool PrepareConnectionThread();
    DWORD HangUpCall(bool bEarlierCall = false) override;
    void EndCallBeforeDelete() override;
    // Provisioning: whether count new messages hold a trigger; the session's start and end.
    bool IsIotaRequest(DWORD count);
    bool StartIota();
    bool TerminateIota();
    // The provisioning library's progress messages to the connection manager's window (1x mode).
    bool IsProvisioningMessage(UINT message) const;
    long OnProvisioningMessage(UINT message, long lParam);

    // --- class-wide state, owned by the registered instance ------------------------------------------
    static inline CSingleInstanceGuard s_InstanceGuard;
    static inline CSdkNotificationQueue<EVENT_NOTIFICATION_STRUCT> s_EventQueue;
    static inline CSierraCdmaApi* s_pSierraCdmaApi = nullptr;
    static inline HANDLE s_hResetEvent = nullptr; // manual reset; signalled by notification 45
    static inline bool m_bResetDetected = false;  // a reset or power notification since the last open

public:
    static inline HANDLE m_hSemaphore = nullptr; // wakes the connection thread; count 0 to 1

protected:
    // --- own fields ----------------------------------------------------------------------------------------
    bool m_bEvdoWrapper = false;
    bool m_bMenuMessagesRegistered = false;
    UINT m_uSwiMenuToClient = 0;
    UINT m_uClientToSwiMenu = 0;
    bool m_bPppStatusSeen = false;
    char m_szIotaTrigger[kSwiCdmaIotaTriggerBytes] = {};
};
