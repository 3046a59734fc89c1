// GprsModemNwtPhoenix: the driver of device type 51, a Novatel card that the system reaches only through
// the vendor's automation server (a local server, "Phoenix.exe") and its controls, with no AT port of its
// own.
//
// The server's objects are apartment-threaded: they are created, called and released on one thread that
// pumps messages. That thread is the driver's action thread. Every operation of the device interface that
// touches the server is posted as a numbered action (one row of the action table in
// phoenix_actions.cpp) and waited for with the row's time-out; a poster running on the action thread
// itself runs its action at once. A poster whose action has started waits one more time-out at most, so
// an action may go on after its caller returned: its record owns copies of the caller's inputs, and its
// results reach the caller only through the record's HandBack, on the poster's thread while it still
// waits. The Blaze object's events arrive on the action thread, inside the
// server calls that pump there: for card type 20 through the driver's own event sink, handled there
// and then; for card types 15 and 10 through the host frame's event map, which queues them for the
// event thread.
//
// The class is spread over files by capability: phoenix_core.cpp (construction, deletion, queues,
// threads), phoenix_actions.cpp (the action table, posting and dispatch), phoenix_server.cpp (the
// registration check, open, close and the control windows) and phoenix_events.cpp (event handlers and
// StartNotification).
//
// Locks: m_hActionQueueMutex guards the action queue and the started / abandoned hand-over of a queued
// action; m_hEventQueueMutex the event queue; m_hDispatchMutex is held while one event record is
// handled; s_InstanceLock guards s_pThis. The device lock of GprsDevice guards the service-type word.
#pragma once

#include "device/gprs_device.h"
#include "platform/containers.h"
#include "platform/control_host.h"
#include "platform/dispatch.h"
#include "platform/event_sink.h"
#include "platform/handles.h"
#include "platform/library.h"
#include "platform/thread.h"

#include <deque>
#include <memory>

// One queued event of the Blaze control: the queue id and its value.
struct PHOENIX_EVENT_RECORD
{
    DWORD dwEventId;
    LONG lValue;
};
static_assert(sizeof(PHOENIX_EVENT_RECORD) == 8, "an event record is two words");

// The base of an action's arguments and results; reference-counted, freed by its last holder.
struct PHOENIX_ACTION_PARAM
{
    virtual ~PHOENIX_ACTION_PARAM() = default;
    void AddRef() noexcept { InterlockedIncrement(&nRefs); }
    void Release() noexcept
    {
        if (InterlockedDecrement(&nRefs) == 0)
            delete this;
    }
    // Runs on the poster's thread once the poster has seen the action finish: a record that carries
    // results copies them into the caller's memory here, and nowhere else.
    virtual void HandBack() {}
    LONG nRefs = 1;
};

// One queued request to the action thread.
struct PHOENIX_ACTION_STRUCT
{
    LONG nRefs;       // the queue holds one, the poster one; an inline run takes one more
    DWORD dwActionId; // a row of the action table
    PHOENIX_ACTION_PARAM* pParam;
    DWORD dwTimeoutMs; // how long the poster waits
    BOOL bCancellable; // the poster also wakes on the abort events; skipped after an abort or abandon
    BOOL bAbandoned;   // the poster gave up before the action started
    BOOL bNoLateWait;  // a poster that times out returns at once even if the action has started
    BOOL bStarted;     // the action thread has taken it from the queue
    DWORD dwResult;    // 0 success, 1 failure, 18 skipped or flushed, or the operation's own code
    HANDLE hDoneEvent; // manual-reset, set when the action has finished
};

// The entries of the SMS codec library, by their exported names. Where the library states no calling
// convention, the binding uses one, the system's.
struct PHOENIX_SMS_CODEC
{
    int(__stdcall* m_SetDeviceType)(int technology) = nullptr;
    int(__stdcall* m_DecodeToFormatedData)(const BYTE* raw, BYTE* formatted, int* part, int* total,
                                           int outgoing) = nullptr;
    int(__stdcall* m_EncodeToRawData)(const BYTE* formatted, BYTE* raw, int part, int total) = nullptr;
    int(__stdcall* m_GetDeviceProp)(BYTE* properties) = nullptr;
};

class CPhoenixHostFrame;
class CBlazeWrapper15;
class CProfileManager15;

class WAN_API GprsModemNwtPhoenix : public GprsDevice
{
public:
    GprsModemNwtPhoenix(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);

    // Action ids, the rows of the action table.
    enum PHOENIX_ACTION : DWORD
    {
        PHX_OPEN = 1,
        PHX_CONNECT = 2,
        PHX_DISCONNECT = 3,
        PHX_REG_STATUS = 4,
        PHX_GPRS_REG_STATUS = 5,
        PHX_RSSI = 6,
        PHX_SIM_PIN_INFO = 7,
        PHX_START_NOTIFICATION = 8,
        PHX_CLOSE = 9,
        PHX_SIM_SECURITY = 10,
        PHX_CHANGE_PIN = 11,
        PHX_CARD_INFO = 12,
        PHX_POWER_LEVEL = 13,
        PHX_NETWORK_INFO = 14,
        PHX_SMS_MEM_STATUS = 15,
        PHX_PLMN_LOCK = 16,
        PHX_SMS_CENTER = 17,
        PHX_CONNECTION_STATUS = 18,
        PHX_OPERATORS = 19,
        PHX_SEND_SMS = 20,
        PHX_READ_SMS = 21,
        PHX_DELETE_SMS = 22,
        PHX_SET_PIN = 25,
        PHX_PHONEBOOK_INFO = 27,
        PHX_PHONEBOOK_ENTRIES = 28,
        PHX_WRITE_PHONEBOOK = 29,
        PHX_SET_POWER = 30,
        PHX_SELECT_OPERATOR = 31,
        PHX_SHUTDOWN = 32,
        PHX_IMSI = 33,
        PHX_GSM_BAND = 34,
        PHX_MANUFACTURER = 35,
        PHX_MODEL = 36,
        PHX_REVISION = 37,
        PHX_IMEI = 38,
        PHX_SUB_NUMBER = 39,
        PHX_OPERATOR_ID = 40,
        PHX_IOTA = 41,
        PHX_SET_PROFILE = 43,
        PHX_LAST = 43,
        // The server's objects answer only on the action thread, so the three operations that the
        // interface runs on the calling thread are actions too, with ids of their own.
        PHX_PIN_ENABLED = 44,
        PHX_CARRIER = 45,
        PHX_SET_BAND = 46,
    };

    // Action results beyond success and failure.
    static constexpr DWORD ACTION_RESULT_OK = 0;
    static constexpr DWORD ACTION_RESULT_FAILED = 1;
    static constexpr DWORD ACTION_RESULT_SKIPPED = 18;

    // --- core and server access ---------------------------------------------------------------------------
    void PreDelete() override;
    bool OpenDevice(const char* port, long param) override;
    using GprsDevice::OpenDevice;
    void CloseDevice() override;
    bool IsDeviceReady() override;
    bool StartNotification(bool firstTime) override;
    int IsAborted() override;
    int GetActiveProfile() override;
    bool SetActiveNam(int nam) override;
    bool QueryRevisionNumber() override;

    // --- identity, network, SIM and power (phoenix_identity.cpp) -------------------------------------------
    bool QueryCardInfo(bool reset) override;
    bool QueryManufacturersIdentity() override;
    bool QueryModemIdentity() override;
    bool QueryImei() override;
    bool QuerySubNumber() override;
    bool QueryIMSI() override;
    bool QueryRssi() override;
    bool QueryRegStatus() override;
    bool QueryGprsRegStatus() override;
    bool QueryNetworkInfo() override;
    bool QueryCarrier() override;
    bool QueryAvailableOperators(COperatorInfoArray& operators) override;
    bool SelectOperator(int operatorId, OP_INFO_ACT_ENUM act) override;
    bool QueryGsmBand() override;
    bool SetGsmBand(E_FREQ_BAND band) override;
    bool QueryPlmnLock() override;
    bool QuerySimPinInfo(bool notify) override;
    bool QueryPinEnabled() override;
    bool SetPin(CString pin, CString second) override;
    bool SetSimSecurity(CString pin, bool enable) override;
    bool ChgPin(CString first, CString second, DWORD which) override;
    bool QueryPowerLevel() override;
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override;
    bool InitiateIOTA() override;

    // --- data connection and profiles (phoenix_connection.cpp) ---------------------------------------------
    bool Connect(HWND hWnd) override;
    bool Disconnect(HWND hWnd, bool force) override;
    bool QueryConnectionStatus(bool firstTime) override;
    void GetConnectionStatistics() override;
    bool GetIpAddress() override;
    bool SetUsrConnProfile(CUsrConnProfile* profile) override;
    bool GetUSrConnProfile(int index, CUsrConnProfile& profile) override;
    bool SetActiveProfile(int profile) override;

    // --- SMS and phonebook (phoenix_sms.cpp) ---------------------------------------------------------------
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* message) override;
    bool SmsSend(const wchar_t* address, const wchar_t* text, bool flag) override;
    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool& first, bool& all) override;
    bool SmsDelete(CSmsMessageArray& messages, int index) override;
    bool QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage) override;
    bool QuerySmsCenterAddr() override;
    DWORD GetPhonebookMems() override;
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override;
    bool GetPhonebookEntries(DWORD storage, CPhonebook& phonebook) override;
    bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) override;

    // Added after GprsDevice's slots, in this order.
    virtual bool QueryCarrierInfo();
    virtual bool QueryNwkOprId();
    virtual long HandleEventNotification(PHOENIX_EVENT_RECORD* record, DWORD reserved);
    virtual long HandlePhoenixAction(PHOENIX_ACTION_STRUCT* action, DWORD reserved);

    // The queue ids of the Blaze control's events (card types 15 and 10).
    enum PHOENIX_EVENT : DWORD
    {
        EVENT_DEVICE_STATE = 1,
        EVENT_SIGNAL = 2,
        EVENT_ROAMING = 3,
        EVENT_DORMANT = 4,
        EVENT_NETWORK = 5,
        EVENT_ACTIVATION = 6,
    };
    // Queues an event record for the event thread; dropped when the queue's lock cannot be had.
    void PostEventNotification(DWORD eventId, LONG value);

    // The host frame's event handlers: each queues its event for the instance in s_pThis.
    static void OnBlazeDeviceState(long value);
    static void OnBlazeSignal(long value);
    static void OnBlazeRoaming(long value);
    static void OnBlazeDormant(long value);
    static void OnBlazeNetwork(long value);
    static void OnBlazeActivation(long value);

    static UINT __cdecl LaunchActionThread(void* pThis);
    static UINT __cdecl LaunchPhoenixThread(void* pThis);

protected:
    ~GprsModemNwtPhoenix() override;

    // --- the action machinery (phoenix_actions.cpp) --------------------------------------------------------
    // Posts one action and waits as its row says; true when it ended with result 0. pResult receives the
    // action's result; timeoutMs replaces the row's time-out when non-zero.
    bool PostAction(DWORD actionId, PHOENIX_ACTION_PARAM* param = nullptr, DWORD* pResult = nullptr,
                    DWORD timeoutMs = 0);
    // Runs the operation of the action's row on the action thread; false when the row has none.
    bool RunAction(PHOENIX_ACTION_STRUCT* action);
    unsigned ProcessPhoenixActionQueue();
    unsigned ProcessPhoenixEventQueue();
    static void ReleaseAction(PHOENIX_ACTION_STRUCT* action);
    void FlushEventQueue();
    void FlushActionQueue();

    // Posts an action with its argument record and drops the poster's hold on it; false when the record
    // could not be allocated.
    bool PostWith(DWORD actionId, PHOENIX_ACTION_PARAM* param, DWORD* pResult = nullptr);

    // --- operations run on the action thread
    // ----------------------------------------------------------------
    bool DoOpen(PHOENIX_ACTION_PARAM* param);
    bool DoQueryCardInfo(PHOENIX_ACTION_PARAM* param);
    bool DoQueryManufacturersIdentity(PHOENIX_ACTION_PARAM* param);
    bool DoQueryModemIdentity(PHOENIX_ACTION_PARAM* param);
    bool DoQueryImei(PHOENIX_ACTION_PARAM* param);
    bool DoQuerySubNumber(PHOENIX_ACTION_PARAM* param);
    bool DoQueryIMSI(PHOENIX_ACTION_PARAM* param);
    bool DoQueryRssi(PHOENIX_ACTION_PARAM* param);
    bool DoQueryRegStatus(PHOENIX_ACTION_PARAM* param);
    bool DoQueryGprsRegStatus(PHOENIX_ACTION_PARAM* param);
    bool DoQueryNetworkInfo(PHOENIX_ACTION_PARAM* param);
    bool DoQueryNwkOprId(PHOENIX_ACTION_PARAM* param);
    bool DoQueryCarrier(PHOENIX_ACTION_PARAM* param);
    bool DoQueryAvailableOperators(PHOENIX_ACTION_PARAM* param);
    bool DoSelectOperator(PHOENIX_ACTION_PARAM* param);
    bool DoQueryGsmBand(PHOENIX_ACTION_PARAM* param);
    bool DoSetGsmBand(PHOENIX_ACTION_PARAM* param);
    bool DoQueryPlmnLock(PHOENIX_ACTION_PARAM* param);
    bool DoQuerySimPinInfo(PHOENIX_ACTION_PARAM* param);
    bool DoQueryPinEnabled(PHOENIX_ACTION_PARAM* param);
    bool DoSetPin(PHOENIX_ACTION_PARAM* param);
    bool DoSetSimSecurity(PHOENIX_ACTION_PARAM* param);
    bool DoChgPin(PHOENIX_ACTION_PARAM* param);
    bool DoQueryPowerLevel(PHOENIX_ACTION_PARAM* param);
    bool DoSetPowerLevel(PHOENIX_ACTION_PARAM* param);
    bool DoInitiateIOTA(PHOENIX_ACTION_PARAM* param);
    // Sets the action's result and done event itself, once the server has taken the dial (or not); the
    // connection is followed to its end afterwards.
    void DoConnect(PHOENIX_ACTION_STRUCT* action);
    bool DoDisconnect(PHOENIX_ACTION_PARAM* param);
    bool DoQueryConnectionStatus(PHOENIX_ACTION_PARAM* param);
    bool DoSetUsrConnProfile(PHOENIX_ACTION_PARAM* param);
    void FillQos(const CDispatchDriver& profile, const CDispatchDriver& qos);
    // Clears the connection flags; a non-zero RAS error also reports the disconnection.
    void EndConnection(DWORD rasError);
    void DisconnectQuietly();
    void LoadCdmaProfiles();
    bool ReadCdmaProfile(const CString& name, int index);
    static void CopyMobileIp(const CUsrConnProfile& from, CUsrConnProfile& to);
    static bool SameMobileIp(const CUsrConnProfile& a, const CUsrConnProfile& b);
    // The send returns its own result code; the read its status, kept in the record.
    DWORD DoSendSms(const WAN_SMS_HEADER_STRUCT* header);
    E_SMS_STATUS DoSmsReadMessages(CSmsMessageArray& messages);
    // A read's messages into those held: a message held already keeps its number; a new one whose number
    // a held message of its storage has gets the storage's next free number, the parts of one message
    // alike. The server numbers by place, and places move down after a delete.
    static void MergeReadMessages(CSmsMessageArray& held, const CSmsMessageArray& found);
    bool DoSmsDeleteAction(PHOENIX_ACTION_PARAM* param);
    bool DoSmsDelete(CSmsMessageArray& messages, int messageId);
    bool DoQuerySmsMemStatus(PHOENIX_ACTION_PARAM* param);
    // The storages the card's messages are read from, written to and received into, which the caller's
    // SMS requests are checked against.
    void SetSmsStorages();
    bool DoQuerySmsCenterAddr(PHOENIX_ACTION_PARAM* param);
    bool DoGetPhonebookInfo(PHOENIX_ACTION_PARAM* param);
    bool DoGetPhonebookEntries(PHOENIX_ACTION_PARAM* param);
    bool DoWritePhonebookEntry(PHOENIX_ACTION_PARAM* param);
    bool ReadContact(long slot, CStringW& name, CStringW& number, long& status);
    int FindFreePhonebookSlot();

    // Helpers of those operations. Client throws COleException when there is no client object.
    const CDispatchDriver& Client() const;
    static void LogException(const char* call, const COleException& e);
    bool StoreIdentity(DISPID dispid, const char* call, void (GprsModemNwtPhoenix::*store)(const CString&));
    // Adds the server's network technology to the base service type; false for an empty answer.
    bool ReadNetworkTechnology();
    bool ReadOperatorList(COperatorInfoArray& operators);
    // GetLockStatus; true when answered (status 0 or a lock value present).
    bool ReadLockStatus(long& lock, long& check, long& status);
    bool DoClose(PHOENIX_ACTION_PARAM* param);
    bool DoStartNotification(PHOENIX_ACTION_PARAM* param);
    bool DoQueryRevisionNumber(PHOENIX_ACTION_PARAM* param);

    // --- server access (phoenix_server.cpp) ----------------------------------------------------------------
    bool IsServerRegistered();
    void RegisterControls();
    bool CreateBlaze();
    bool CreateProfileManager();
    void LoadSmsCodec();
    long ReadDeviceState();
    // The profile manager's call, through whichever form the card type uses.
    CComVariant CallProfileManager(DISPID dispid, const CDispatchArgs& args);
    bool IsCdmaCard() const
    {
        return m_nDeviceTechnology == kTechnologyCdma || m_nDeviceTechnology == kTechnologyEvdo;
    }

    // --- events (phoenix_events.cpp)
    // -------------------------------------------------------------------------
    static void OnSinkEvent(void* pContext, DISPID dispid, const DISPPARAMS& params);
    void OnEventDeviceState(long state);
    void OnEventSigStr(long value);
    void OnEventRoaming(long value);
    void OnEventDormant(long value);
    void OnEventNetwork(long value);
    void OnEventActivationStatus(long value);
    void ReportActivation(DWORD code);
    static void PostToInstance(DWORD eventId, long value);

public:
    static constexpr DWORD kCardTypeGeneric = 20;
    static constexpr DWORD kCardType15 = 15;
    static constexpr DWORD kCardTypeEmbedded = 10;
    static constexpr int kTechnologyCdma = 4;
    static constexpr int kTechnologyEvdo = 9;

protected:
    // --- class-wide state
    // ------------------------------------------------------------------------------------
    static inline GprsModemNwtPhoenix* s_pThis = nullptr;
    static inline CCriticalSection s_InstanceLock;
    static inline HWND s_bInstanceExists = nullptr;
    static inline bool s_bBlazeModulePinned = false;

    // --- server objects, all owned by the action thread ----------------------------------------------------
    std::unique_ptr<CDispatchDriver> m_pClient;
    CEventSink* m_pEventSink = nullptr;
    std::unique_ptr<CDispatchDriver> m_pBlazeDispatch;
    std::unique_ptr<CBlazeWrapper15> m_pBlazeWrapper;
    std::unique_ptr<CPhoenixHostFrame> m_pHostFrame;
    std::unique_ptr<CDispatchDriver> m_pProfileManager;
    std::unique_ptr<CProfileManager15> m_pProfileManager15;

    bool m_bOpened = false;
    bool m_bConnected = false;
    bool m_bComInitialized = false;
    bool m_bSecondInstance = false;
    bool m_bConnectReported = false;
    bool m_bActivating = false;
    bool m_bActivated = false;
    bool m_bServerRegistered = false;
    bool m_bClosing = false;
    int m_nDeviceTechnology = 0;
    DWORD m_dwBaseServiceType = 0;
    int m_nPowerMode = 0;
    int m_nFreePhonebookSlot = -1;
    int m_nSmscFailures = 0;         // failed service-centre reads; after five the server is no longer asked
    int m_nStoredMessages = 0;       // messages the last read found in all storages
    int m_nCdmaOperatorFailures = 0; // invalid answers to the CDMA operator query; it stops at six

    // The driver's queues and their signals. m_hThreadStopEvent ends the event thread; it is not the
    // base's m_hStopEvent, the device's own abort event, which CloseDevice sets for good.
    CEvent m_hEventQueueEvent{FALSE, TRUE};
    CEvent m_hActionQueueEvent{FALSE, TRUE};
    CMutex m_hEventQueueMutex;
    CMutex m_hActionQueueMutex;
    CMutex m_hDispatchMutex;
    CEvent m_hThreadStopEvent{FALSE, TRUE};
    std::deque<PHOENIX_EVENT_RECORD*> m_EventQueue;
    std::deque<PHOENIX_ACTION_STRUCT*> m_ActionQueue;
    std::unique_ptr<CWinThread> m_pEventThread;
    std::unique_ptr<CWinThread> m_pActionThread;

    CLibrary m_SmsCodec;
    PHOENIX_SMS_CODEC m_Codec; // its entries, all null until every one of them is found
    CString m_strClientProgId;
    CString m_strProfileProgId;
    CString m_strQosProgId;
    CArray<CUsrConnProfile, const CUsrConnProfile&> m_Profiles;
};
