// GprsModemSierra: the driver of device type 3, Sierra Wireless GSM/GPRS/EDGE/UMTS cards that the
// system reaches only through the SWI library (CSierraGsmApi). It keeps the generic GSM modem's AT
// machinery for port monitoring and raw data on the card's AT port; everything else goes through the
// library.
//
// Most state is pushed: the library and the power API call the class-wide callbacks on their own
// threads, which copy each notification into a record on the class-wide queue; the driver's
// notification thread hands the records one by one to HandleNotification, which updates the state and
// reports device events. The polling operations answer from that state.
//
// The class is spread over files by capability: modem_sierra_core.cpp (construction, open, close),
// modem_sierra_notifications.cpp (callbacks, queue, notification thread, HandleNotification),
// modem_sierra_identity.cpp (identity, SIM and PIN), modem_sierra_network.cpp (registration, operators,
// services) and modem_sierra_power.cpp (power, presence, raw data).
//
// Threads: the connection manager's event processor and caller threads call the operations; the
// notification thread runs HandleNotification while it holds the dispatch mutex, which open, close and
// the power operations take too. s_InstanceLock guards s_pThis, the device-open flag as the callbacks
// see it, the borrowed AT port (m_bGenericPortOpen, the port's opening and closing, which the port
// monitor's thread and the event processor both do, and a raw send over it) and m_bPowerLost; the
// device lock guards the power words and the service type word. Only one instance serves the card at a
// time.
#pragma once

#include "device/sdk/call_and_wait.h"
#include "device/sdk/instance_guard.h"
#include "device/sdk/notification_loop.h"
#include "device/sdk/notification_queue.h"
#include "gsm/gprs_modem_generic.h"
#include "gsmsdk/sierra/sierra_gsm_api.h"
#include "platform/thread.h"

#include <cstring>
#include <functional>
#include <memory>

// One queued notification: a copy of the library's record or the power API's three words.
struct NOTIFY_QUEUE_RECORD
{
    enum KIND : DWORD
    {
        KIND_LIBRARY = 1,
        KIND_POWER_API = 2,
    };
    DWORD dwKind;
    BYTE abData[kSwiNotificationBytes];

    // The record's data read as one of the notification layouts.
    template <typename LAYOUT> LAYOUT As() const
    {
        static_assert(sizeof(LAYOUT) <= kSwiNotificationBytes, "the layout lies inside the copied record");
        LAYOUT layout;
        std::memcpy(&layout, abData, sizeof(layout));
        return layout;
    }
    DWORD NotificationId() const { return As<SWI_NOTIFY_HEADER>().eNotify; }
};
static_assert(sizeof(NOTIFY_QUEUE_RECORD) == 1448);

class WAN_API GprsModemSierra : public GprsModemGeneric
{
public:
    GprsModemSierra(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // --- core (modem_sierra_core.cpp) ---------------------------------------------------------------
    void PreDelete() override;
    void CloseDevice() override;
    bool IsDeviceReady() override;
    bool StartNotification(bool firstTime) override;
    bool IsSmsOkDuringRasConn() override;
    bool QueryPlmnLock() override;
    bool QueryBatteryStatus() override;
    bool QueryRegStatus() override;
    bool QueryGprsRegStatus() override;
    bool QueryNetworkInfo() override;
    bool QueryRssi() override;
    bool QueryCarrier() override;
    bool QueryGsmBand() override;
    bool QueryCarrierInfo() override;
    bool OpenDevice(const char* port, long param) override;
    using GprsModemGeneric::OpenDevice;

    // --- identity, SIM and PIN (modem_sierra_identity.cpp) -------------------------------------------
    bool QuerySimPinInfo(bool firstTime) override;
    bool QueryCardInfo(bool refresh) override;
    bool QueryIMSI() override;
    bool QueryIccId() override;
    bool QuerySubNumber() override;
    bool QueryManufacturersIdentity() override;
    bool QueryModemIdentity() override;
    bool QueryImei() override;
    bool GetTriplet(GSM_TRIPLET* triplet) override;
    bool QueryRevisionNumber() override;
    bool QuerySerialNumber() override;
    // The code first; a PUK's place among the two arguments is not proved on a real card (see docs).
    bool SetPin(CString code, CString newPin) override;
    bool SetSimSecurity(CString pin, bool enable) override;
    bool ChgPin(CString newPin, CString oldPin, DWORD which) override;
    bool QueryPinEnabled() override;

    // --- registration, operators, services (modem_sierra_network.cpp) --------------------------------
    bool QueryAvailableOperators(COperatorInfoArray& operators) override;
    bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) override;
    bool SelectService(SERVICE_FEATURES_ENUM service) override;
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* supported) override;

    // --- connection profiles and data connection (modem_sierra_connection.cpp) -----------------------
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;
    bool GetUSrConnProfile(int index, CUsrConnProfile& profile) override;
    int GetActiveProfile() override;
    bool Connect(HWND hWnd) override;
    // The circuit-data dial's preparation: the bearer command goes over the borrowed AT port, which is
    // then handed back, so that Remote Access dials on a free port.
    bool SetRasDialParams(CString& entryName) override;
    bool Disconnect(HWND hWnd, bool bWait) override;
    bool QueryConnectionStatus(bool bQueryAddress) override;
    bool GetIpAddress() override;
    void GetConnectionStatistics() override;

    // --- SMS (modem_sierra_sms.cpp) ---------------------------------------------------------------------
    bool QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage) override;
    WAN_RESULT_ENUM SelectSmsMemory(WAN_DEV_MEM_ENUM read, WAN_DEV_MEM_ENUM write,
                                    WAN_DEV_MEM_ENUM receive) override;
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& bReread, bool& bRefresh) override;
    WAN_RESULT_ENUM ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out, DWORD* textBytes,
                            BYTE* text, const WAN_SMS_HEADER_STRUCT* filter) override;
    bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) override;
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* message) override;
    bool SmsDelete(CSmsMessageArray& messages, int index) override;
    bool QuerySmsCenterAddr() override;
    bool SetSmscAddress(const wchar_t* address) override;
    using GprsModemGeneric::SelectSmsMemory;

    // --- phonebook (modem_sierra_phonebook.cpp) ---------------------------------------------------------
    DWORD GetPhonebookMems() override;
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override;
    bool GetPhonebookEntries(DWORD storage, CPhonebook& phonebook) override;
    bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) override;

    // --- power, presence, raw data (modem_sierra_power.cpp) -------------------------------------------
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override;
    bool QueryPowerLevel() override;
    bool QuerySupportedPowerLevel() override;
    bool SetMonitor(PORT_MONITOR_CALLBACK callback, void* context) override;
    bool SendRawData(const BYTE* data, DWORD length) override;
    DEVICE_PRESENCE_ENUM RequestDevicePresence() override;
    void PerformInternalCardTask() override;

    // Added after the generic modem's slots.
    virtual void CloseDevice(int bKeepPowerWatch);
    // The record pointer travels in a pointer-sized first argument; the result is always 0.
    virtual long HandleNotification(UINT_PTR pRecord, long reserved);

    // The class-wide callbacks that the library and the power API call on their own threads.
    static void SWI_CALL GsmNotificationCallback(const void* pNotification);
    static void SWI_CALL GsmPowerNotificationCallback(const void* pNotification);
    static UINT __cdecl LaunchThread(void* pThis);

    // The queue's records, for the owner of a test: how many are waiting.
    static size_t GetQueuedNotificationCount() { return s_EventQueue.GetCount(); }

protected:
    ~GprsModemSierra() override;

    // The library's phonebook storage of a storage mask (the first of the low eight bits decides), and back.
    static bool TranslateMemType(DWORD storage, SWI_TYPE_Phonebook* type);
    static DWORD TranslateMemType(SWI_TYPE_Phonebook type);
    // Marks an entry whose number was not written because the card cannot hold it, and says why.
    static void RefusePhonebookNumber(PHONEBOOK_ENTRY& entry, const char* pszReason);

    bool StartStage1Notifications();
    void PauseEventDispatchThread();
    void ResumeEventDispatchThread();
    void ClearNotifyQueue();

private:
    // SwiNotify with the library's one retry after 153; false (logged) when it stays refused.
    bool EnableNotification(DWORD id, const char* pszName);
    bool IsSdkOpen();
    void SetSdkOpen(bool open);
    // Closes the library's link after a failed open: callback off, link closed, queue cleared.
    void AbandonOpen(bool bUnregisterCallback);
    void UnregisterPowerCallback();
    // The borrowed AT port, both under s_InstanceLock. The open is true only when this call opened the
    // port, so that a borrower hands back only what it opened itself; it leaves a port open already.
    // The close ends the borrow: it closes the inherited AT transport only, leaving the registration
    // state as it is.
    bool OpenGenericPortLocked();
    void CloseGenericPortLocked();
    bool IsPowerApiRoad();
    // The device's abort events, for the waits on a notification's answer.
    SDK_WAIT_RESULT WaitForNotification(HANDLE hEvent, DWORD timeoutMs);
    // Makes a SIM request and waits for the status that answers it: one that names a previous
    // operation. The card's own reports in between name none and are passed over.
    SWI_RCODE CallAndWaitForSim(const std::function<SWI_RCODE()>& call);

    unsigned SwNotificationThread();
    void HandleLibraryNotification(const NOTIFY_QUEUE_RECORD& record);
    void HandlePowerApiNotification(const NOTIFY_QUEUE_RECORD& record);
    void HandlePacketSession(bool active, DWORD cause, bool call);
    void HandleServiceIcon(bool available, DWORD icon);
    void ProcessSimStatus(const SWI_STRUCT_SIM_StatusExp& status);
    void ProcessNetworkStatus(const SWI_STRUCT_NetworkStatus& status);
    void ApplySimReady(DWORD base);
    static void OnPowerLost();
    static void QueueRecord(NOTIFY_QUEUE_RECORD::KIND kind, const void* pData, size_t size);

    bool IsCircuitProfile();
    bool Is3GCard() const;
    int WriteProfile(CUsrConnProfile& profile);
    int WriteProfile3G(CUsrConnProfile& profile);
    void ParseQos(SWI_STRUCT_Profile* record, CUsrConnProfile& profile);
    int RenewAddress();

    bool SmsConvert(const SWI_STRUCT_SMS_RetrieveSms& record, CGsmSmsMsg& message, bool bNew);
    static CString GetTimeStamp(const BYTE (&stamp)[kSmsTimeStampBytes]);
    static CStringW GetSmsData(const BYTE* data, DWORD length, DWORD coding);
    static CString GetAddressNumber(const SWI_STRUCT_SMS_Address& address);
    // Fills the store record of one message and stores and sends it; the text's coding is chosen.
    enum SMS_SEND_RESULT
    {
        SMS_SENT,
        SMS_NOT_SENT,
        SMS_BAD_ADDRESS,
        SMS_NOTHING_TO_SEND,
    };
    SMS_SEND_RESULT SendMessageText(const wchar_t* destination, const wchar_t* text, DWORD ucs2Bytes,
                                    WAN_SMS_CODING_ENUM coding, DWORD smsClass);
    bool StoreAndSend(SWI_STRUCT_SMS_StoreSms& message);
    bool IsUsingSyncSms() const;

    bool IsPhonebookUsable(bool needsOpen);
    // Counts a phonebook failure; true when it is still one of the first five in a row, to be logged.
    bool CountPhonebookFailure();
    bool ReadPhonebookSize(SWI_STRUCT_PhonebookSize& size, bool count);

    bool StartOperatorSearch();
    bool GetNextOperator(SWI_STRUCT_PlmnSelection* network);
    // The numeric operator id of a search result, read in the coding of this card model.
    DWORD SearchResultNumber(const SWI_STRUCT_PlmnSelection& network) const;
    bool WaitForSelection(bool manual);
    bool IsPowerDisabled();
    SWI_RCODE SetModemDisable(bool disable);
    bool ReadModemDisabled(DWORD& level);

    // --- class-wide state ---------------------------------------------------------------------------------
    static inline CSingleInstanceGuard s_InstanceGuard;
    static inline CSdkNotificationQueue<NOTIFY_QUEUE_RECORD> s_EventQueue;
    static inline CCriticalSection s_InstanceLock;
    static inline GprsModemSierra* s_pThis = nullptr;
    static inline volatile bool s_bHostStartupPending = true;

    // --- members ------------------------------------------------------------------------------------------
    bool m_bSecondInstance = false;
    CEvent m_hPlmnSearchEvent{FALSE, TRUE};
    volatile bool m_bPlmnAvailable = false;
    CEvent m_hPlmnSelectEvent{FALSE, TRUE};
    volatile DWORD m_dwPlmnModeResult = 0;
    DWORD m_nSmsCount = 0;
    CEvent m_hSmsEvent{FALSE, TRUE};
    volatile DWORD m_dwSmsResult = 12;
    CEvent m_hPinStatusEvent{FALSE, TRUE};
    volatile bool m_bSimOperationOk = false;
    volatile DWORD m_dwSimAnswerOperation = 0; // the previous operation that the last SIM status named
    bool m_bNotificationsStarted = false;
    CModule m_hIpHelper;
    FARPROC m_pfnGetAdaptersInfo = nullptr;
    FARPROC m_pfnGetInterfaceInfo = nullptr;
    FARPROC m_pfnIpRenewAddress = nullptr;
    DWORD m_dwAirCardType = 0;
    SWI_STRUCT_SMS_Param m_SmsParam = {};
    std::unique_ptr<CWinThread> m_pNotificationThread;
    CEvent m_hResetEvent{TRUE, TRUE};
    CEvent m_hNotificationEvent{FALSE, TRUE};
    CEvent m_hBandChangeEvent{FALSE, TRUE};
    CEvent m_hDisconnectEvent{FALSE, TRUE};
    // While Connect's own activation runs, the card's report that the session is up is held back and
    // sent after the activation's report, so that the caller hears the device connect before the
    // connection is up. Both guarded by m_csDevice.
    bool m_bActivating = false;
    bool m_bSessionUpHeld = false;
    CString m_strPort;
    long m_lPortParam = 0;
    bool m_bSubNumberDone = false;
    bool m_bSmsMemStatusStale = true;
    bool m_bSmsListStale = true;
    DWORD m_eSmsReadStatus = 0;
    volatile BOOL m_bGenericPortOpen = FALSE;
    volatile BOOL m_bPowerLost = FALSE;
    BOOL m_bPowerChangedToOff = FALSE;
    BOOL m_bMustInternalClosePort = FALSE;
    BOOL m_bPowerDisabled = FALSE;
    BOOL m_bPowerOffNotified = FALSE;
    BOOL m_bPowerOnNotified = FALSE;
    BOOL m_bPowerCallbackRegistered = FALSE;
    CSdkNotificationDispatcher m_NotifyDispatch; // the dispatch mutex
    BOOL m_bHpPowerSupported = FALSE;
    DWORD m_dwHpPowerState = 0;
    DWORD m_dwRadioPowerLevel = 0;
    PHONEBOOK_INFO m_PhonebookInfo = {}; // limits of the storage last asked for

    volatile bool m_bResetDetected = false;
    bool m_bUsePowerApi = false;              // the feature record's choice, kept from construction
    CStringW m_strPowerApiPath;               // copied at construction: the record's text does not outlive it
    CSierraGsmApi* m_pSierraGsmApi = nullptr; // held from the first open that needs it to destruction
};
