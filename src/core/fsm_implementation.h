// VelnorFsmGprs::CGprsFsmImplementation: the single connection-manager object behind the caller's
// interface. Created by CreateWanInterface on the caller's thread; deleted by DestroyWanInterface.
//
// Threads: the caller's thread owns the hidden window (timers, device-change, power and RAS messages)
// and runs construction, Open (with the start event), Close and the destructor; the event processor
// runs every other action and state-machine event; the port monitor hands port traffic to the caller.
//
// Locks, in the order in which two may be held: m_csDeviceData, then m_DeviceLock, then m_QueueLock,
// then m_TimerLock.
// - m_QueueLock (re-entrant) guards m_ActionQueue, m_pCurrentAction and the restart of a timer;
// - m_DeviceLock guards m_pDevice against its deletion while caller-thread getters use it;
// - m_TimerLock guards m_Timers; m_PppLock the PPP message queue; m_MonitorLock the monitor queue;
//   m_ProfileLock the profile a caller handed over until the processor takes it (nothing is taken
//   under it).
//
// The members are spread over files by capability: lifecycle.cpp, action_queue.cpp,
// sync_request.cpp, event_processor.cpp, timers.cpp, hidden_window.cpp, device_events.cpp,
// generic_requests.cpp, state_actions.cpp, and the capabilities that hang on the machine
// (card_presence.cpp, device_change.cpp, power.cpp, registration.cpp, connection.cpp, messaging.cpp,
// caller_requests.cpp).
#pragma once

#include <wan/wan_callbacks.h>

#include <dbt.h>

#include "device/action_ids.h"
#include "core/action_queue.h"
#include "core/fsm_engine.h"
#include "device/generic_requests.h"
#include "core/operator_names.h"
#include "device/base_device.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "support/pellum/critical_section_lock.h"
#include "support/pellum/message_office/message_id.h"
#include "support/pellum/notification_center.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class CMenu;
class CDeviceManager;
class CFeatureManager;
class CBaseMessage;
class IMessageViewer;
class IMessageCenter;
class IAPIMessageViewer;

namespace VelnorFsmGprs
{

class CRequestState;

// The log category of every line the connection manager writes.
inline constexpr char WAN_FSM_LOG[] = "WAN FSM";

// The card status word that the caller reads, set by the state entry actions.
enum CARD_STATUS : DWORD
{
    CARD_STATUS_NO_CARD = 1,
    CARD_STATUS_CONNECTED = 2,
    CARD_STATUS_SEARCHING_NAMED = 3, // searching, a carrier name is known
    CARD_STATUS_SEARCHING = 4,
    CARD_STATUS_NETWORK_AVAILABLE = 5,
    CARD_STATUS_CARD_LOCKED = 6,
    CARD_STATUS_NO_SIM = 7,
};

// What a driver without a network record leaves in one.
inline constexpr int kNoSignalDbm = -110;
// Bit 0 of a service type marks it as not valid yet.
inline constexpr DWORD kServiceNotValid = 0x1;

// The header of the GPS record, as callers and devices exchange it.
inline constexpr DWORD kGpsRecordVersion = 1;
inline constexpr DWORD kGpsRecordSize = sizeof(WAN_DEV_GPS_DATA);

// One sample of the rate window: the bytes of one connection second.
struct RATE_SAMPLE
{
    DWORD dwTransmitted;
    DWORD dwReceived;
};

// One message of RAS dial progress, queued for st_ProcessPPP.
struct PPP_MESSAGE
{
    DWORD dwRasState;
    DWORD dwRasError;
    bool bToldCaller = false; // a failed end already reported while the call was being taken down
};

// One record of port traffic on its way to the caller.
struct MONITOR_RECORD
{
    enum TYPE : DWORD
    {
        MONITOR_DATA = 1,
        MONITOR_STOP = 2,
    };
    DWORD dwType;
    std::unique_ptr<BYTE[]> pData;
    DWORD dwLength;
    PORT_MONITOR_DATA_TYPE eKind;
    DWORD dwTick;
};

// A window timer: the id is the action it posts; handle 0 means the timer is not running.
struct TIMER_RECORD
{
    UINT nId;
    UINT_PTR nHandle;
    UINT nPeriodMs;
};

// The operator selection repeated after card changes.
struct PENDING_OPERATOR_SELECTION
{
    bool bPending;
    int nOperator;
    OP_INFO_ACT_ENUM eAct;
};

struct CFsmTestAccess;

// Applies the storage settings of "WWAN:DeviceMemorySetup" to the record's phonebook and SMS fields.
void ApplyMemorySetup(CFeatureManager& features, DEVICE_FEATURE_STRUCT& record);
// Whether the container holds an entry of a storage of the mask.
bool HoldsStorage(CPhonebook& book, DWORD storage);

class WAN_API CGprsFsmImplementation : public CWnd,
                                       public CWanImpInternal,
                                       public CDeviceNotify,
                                       public INotificationSubscriber,
                                       public FsmEngineGprs
{
public:
    explicit CGprsFsmImplementation(CWanUiInterface* ui);
    CGprsFsmImplementation(CWanUiInterface* ui, int value);
    ~CGprsFsmImplementation() override;

    // --- the window's own slots -------------------------------------------------------------------
    virtual LRESULT OnPowerBroadcast(WPARAM event, LPARAM data);
    virtual void ThreadsStopped();
    BOOL OnInitDialog() override;
    virtual void UpdateMenuItems(CMenu& menu);
    virtual void te_GetRegisterGprs();
    virtual DWORD SpecialPasswordRequired(WAN_DEV_DETECT_CALLBACK_STRUCT* record);
    virtual void OnUssdMessage(USSD_MESG_STRUCT* message);
    virtual void OnPowerChange(POWER_CHANGE_STRUCT* change);

    // --- the caller's interface -------------------------------------------------------------------
    void Open() override;
    void Close() override;
    void Enable() override;
    void Disable() override;
    bool IsEnabled() override;
    bool Connect() override;
    bool IsConnected() override;
    void Disconnect() override;
    bool IsRoaming() override;
    CString GetCarrierName() override;
    int GetRssi() override;
    CString GetAdapterName() override;
    CString GetAdapterDescription() override;
    CString GetDeviceName() override;
    CString GetDeviceDescription() override;
    int GetNumProfiles() override;
    int GetActiveProfile() override;
    bool SetActiveProfile(int profile) override;
    int GetNumNams() override;
    int GetActiveNam() override;
    bool SetActiveNam(int nam) override;
    bool SetUsrConnProfile(int index, CUsrConnProfile& profile) override;
    bool GetUsrConnProfile(int index, CUsrConnProfile& profile) override;
    bool GetUsrConnProfile(CUsrConnProfile& profile) override;
    bool InitiateIOTA() override;
    bool VerifyMSL(const char* msl) override;
    bool SetDeviceLock(const char* code) override;
    CString GetPhoneNum() override;
    bool SetPhoneNum(const char* number) override;
    CString GetMSID() override;
    bool SetMSID(const char* msid) override;
    CString GetIMSI() override;
    DWORD GetHomeOprId() override;
    CString GetHomeOprName() override;
    DWORD GetSimStatusBm() override;
    E_SIM_STATUS GetSimStatus() override;
    bool GetConnectStatistics(CONNECT_STATS_STRUCT* stats) override;
    DWORD GetServiceType() override;
    bool GetSupportCircuitData() override;
    TRIPLET_REQUEST TripletRequest(const char* rand, TRIPLET_REQUEST_TYPE type) override;
    bool SendRawData(const BYTE* data, DWORD length) override;
    WAN_RESULT_ENUM GetGPSData(WAN_DEV_GPS_DATA* data) override;
    WAN_RESULT_ENUM GetSupportedGPSInfoType(DWORD* types) override;
    WAN_RESULT_ENUM SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE type) override;
    DWORD GetSupportedServiceTypes() override;
    bool SetAdvancedConnectionOptions(tagWAN_ADVANCED_CONNECTION_OPTIONS* options) override;
    void SetAutoOverride(bool enable) override;
    bool SetPin(CString pin, CString puk) override;
    bool SetSimSecurity(CString pin, bool enable) override;
    bool ChangePin(CString newPin, CString currentPin, E_SIM_STATUS which) override;
    bool ChangePin(CString newPin, CString currentPin, SIM_STATUS_ENUM which) override;
    bool QueryAvailableOperators() override;
    bool SelectOperator(int index, OP_INFO_ACT_ENUM act) override;
    OPERATOR_SELECTION_ENUM GetOperatorSelectionMode() override;
    bool SelectService(SERVICE_FEATURES_ENUM service) override;
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD* extra) override;
    UINT GetConnectionSpeed() override;
    CString GetCarrierId() override;
    void GetDiagnosticsData(CWanDeviceData& data) override;
    UINT GetLastMIPerror() override;
    bool StartDeviceMonitor() override;
    bool StopDeviceMonitor() override;
    CWanDeviceData GetWanDeviceData() override;

    bool SetUsrConnProfile(CUsrConnProfile& profile) override;
    void SetInternalCallback(CWanUiInterfaceInternal* callback) override;
    CString GetGenericAtResponse() override;
    DWORD GetProcessorThreadId() override;
    void OnSms() override;
    void SmsShowWindow(int show) override;
    void ShowSettings(CWnd* parent) override;
    int SmsGetNumberFolders() override;
    CString SmsGetFolderName(int folder) override;
    bool SmsCreateFolder(const char* folder) override;
    bool SmsDeleteFolder(const char* folder) override;
    bool SmsSendMessage(const char* address, const char* text) override;
    int SmsGetNumberMessages(const char* folder) override;
    CString SmsGetMessageText(const char* folder, int message) override;
    CString SmsGetMessageAddress(const char* folder, int message) override;
    bool SmsDeleteMessage(const char* folder, int message) override;
    bool SmsMoveMessage(const char* folder, int message, const char* toFolder) override;
    bool SmsUpdateMessage(const char* folder, int message, const char* address, const char* text) override;
    CString GetSmsCenterAddr() override;
    DWORD GetSmsMailStatus() override;
    void SetUsrConnProfile(const char* profileName, bool force) override;
    PROFILESTATUS CheckConnProfile(const char* profileName) override;

    using CWanImpInternal::SetUsrConnProfile;

    // --- SMS, phonebook and USSD (sms_requests.cpp) -------------------------------------------------
    WAN_RESULT_ENUM GetSmsParams(WAN_SMS_PARAMS_STRUCT* params) override;
    WAN_RESULT_ENUM SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT* params) override;
    WAN_RESULT_ENUM GetSmsStatus(WAN_SMS_STATUS_STRUCT* status) override;
    WAN_RESULT_ENUM ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out, DWORD* textBytes,
                            BYTE* text, const WAN_SMS_HEADER_STRUCT* filter) override;
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* message) override;
    WAN_RESULT_ENUM DeleteSms(DWORD index) override;
    WAN_RESULT_ENUM GetPbParams(WAN_PB_PARAMS_STRUCT* params) override;
    WAN_RESULT_ENUM GetPbStatus(WAN_DEV_MEM_ENUM storage, WAN_PB_STATUS_STRUCT* status) override;
    WAN_RESULT_ENUM ReadPhonebook(WAN_DEV_MEM_ENUM storage, DWORD* bufferBytes, DWORD* count,
                                  WAN_PB_ENTRY_STRUCT* entries) override;
    WAN_RESULT_ENUM WritePhonebook(WAN_DEV_MEM_ENUM storage, DWORD* count,
                                   WAN_PB_ENTRY_STRUCT* entries) override;
    WAN_RESULT_ENUM AddEntry(WAN_DEV_MEM_ENUM storage, WAN_PB_ENTRY_STRUCT* entry) override;
    WAN_RESULT_ENUM DeleteEntry(WAN_DEV_MEM_ENUM storage, DWORD index) override;
    WAN_RESULT_ENUM SetUssd(bool enable) override;
    WAN_RESULT_ENUM SendUssdCommand(const BYTE* text, int length, BYTE dcs) override;
    void SetSmsEmailRelay(const CString& relay) override;
    // Actions 29 and 39: the phonebook or the SMS storage of the SIM is ready.
    void SimReady(UINT id);
    void NoSimDetected();

    // --- the message viewer (sms_viewer.cpp) --------------------------------------------------------
    // The host's receiver of what the viewer would show; the viewer calls it under its own lock.
    void SetMessageCenter(IMessageCenter* center);
    IMessageViewer* GetMessageViewer() const { return m_pMessageViewer; }

    // --- device selection and power (device_search.cpp, power.cpp) ---------------------------------
    bool SelectDevice(const CString& port) override;
    bool GetSelectedDevice(CString& port) override;
    bool SetSpecialPassword(WAN_DEV_DETECT_CALLBACK_STRUCT answer) override;
    WAN_DEV_POWER_LEVEL_ENUM GetPowerLevel(DWORD* supported) override;
    WAN_RESULT_ENUM SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level) override;
    bool GetPowerLevel(WAN_POWER_LEVEL& level) override;
    bool GetSupportedPower(DWORD& supported, DWORD& current) override;
    bool SetPowerLevel(WAN_POWER_LEVEL level) override;
    bool IsDeviceUsingPowerApi() override;

    // --- the device sink and the notification center ---------------------------------------------
    void NotifyDeviceEvent(DWORD eventId, void* data) override;
    void OnNotify(NOTIFICATION_TYPES type, void* data) override;

    // --- the action queue (any thread) -------------------------------------------------------------
    bool PostAction(UINT id, void* p1 = nullptr, UINT p2 = 0, CWanCallback* callback = nullptr,
                    CDataParams* params = nullptr, int freeP1 = 1);
    ACTION_RECORD RemoveAction(UINT id);
    bool MoveActionToEndOfQueue(UINT id);
    // Runs a generic request on the event processor; waits for its answer unless called there.
    bool SendRequest(E_GENERIC_ACTIONS request, void* param, bool wait);

    // Waits for one of the handles while dispatching the thread's messages; the wait helper's answer.
    static DWORD WaitMessageLoop(HANDLE* handles, int count, DWORD timeoutMs = INFINITE,
                                 DWORD wakeMask = 0xFF, UINT removeFlags = PM_REMOVE);

    static UINT MainEventProcessor(void* object);
    static UINT AtMonitorThread(void* object);
    static void IoMonitor(void* context, BYTE* data, DWORD length, PORT_MONITOR_DATA_TYPE kind);
    static DWORD DetectionCallback(DWORD type, WAN_DEV_DETECT_CALLBACK_STRUCT* record, void* context);

    // --- timers (event processor and caller's thread) ----------------------------------------------
    UINT SetTimer(UINT id, UINT periodMs, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT id);
    void CheckRestartTimer(UINT id);
    void CancelTimer(UINT id);
    bool IsTimerSet(UINT id);
    void KillAllTimers();
    void HandleOnTimer(UINT id);
    void OnTimer(UINT id);
    void VoiceCallKillTimers();
    void VoiceCallSetTimers();
    LRESULT OnVoiceCallAction(WPARAM id, LPARAM data);

    BOOL SafeSleep(DWORD ms);
    BOOL IsAbortSet();
    bool ChangeDevMonitor();

    CString GetGenericAtCommand() const { return m_strGenericAtCommand; }
    void SetGenericAtResponse(const CString& response) { m_strGenericAtResponse = response; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDeviceChange(WPARAM event, LPARAM data);
    void OnIgnorItems(UINT id);
    LRESULT OnSmsReqReadAll(WPARAM wParam, LPARAM lParam);
    LRESULT OnSmsReqSendMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnSmsReqStatusChg(WPARAM wParam, LPARAM lParam);
    LRESULT OnSmsReqSendRcvMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnSmsSyncAddressBook(WPARAM wParam, LPARAM lParam);
    LRESULT OnInboxMessageDelete(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // --- engine actions ------------------------------------------------------------------------------
    void CheckCallStatus() override;
    void StartNotification() override;
    void SetSignalLevel() override;
    void SetStartTime() override;
    void SetRoamingStatus() override;
    void SetServiceIndication() override;
    void IsModemInserted() override;
    void IsModemRemoved() override;
    void CloseAdapter() override;
    void DisconnectAndCloseAdapter() override;
    void UpdateTime() override;
    void SmsReqHandler() override;
    void SmsReqHandlerInRasDialState() override;
    void SmsReqHandlerQueued() override;
    void ForceDisconnect() override;
    void RuleStartConnection() override;
    void RuleStopConnection() override;
    void OnCardDetected() override;
    void QueryDevice() override;
    void ExecuteGenericQuery() override;
    void GenericQueryFailure() override;
    void DetachedDeviceArrival() override;
    void DetachedDeviceRemoval() override;
    void DetachedDeviceChange() override;
    void DeviceResetDetected() override;
    void QueryPower() override;
    void SetPowerOn() override;
    void SetPowerOff() override;
    void QueryGprsRegistrationStatus() override;
    void QueryRegistrationStatus() override;
    void UpdateDiagnostics() override;
    void te_CheckSmsStatus() override;
    void te_GetRegister() override;
    void te_UpdateCardInfo() override;
    void te_PerformInternalCardTask() override;

    // --- entry and exit actions of the device, card, SIM and registration states ----------------
    void acIn_Initialize() override;
    void acIn_NoCard() override;
    void acOut_NoCard() override;
    void acIn_DeviceIsNotReady() override;
    void acOut_DeviceIsNotReady() override;
    void acIn_Disabled() override;
    void acOut_Disabled() override;
    void acIn_PendingCardRemoval() override;
    void acOut_PendingCardRemoval() override;
    void acIn_Detached() override;
    void acOut_Detached() override;
    void acIn_Card() override;
    void acOut_Card() override;
    void acIn_CheckSim() override;
    void acOut_CheckSim() override;
    void acIn_CardLocked() override;
    void acOut_CardLocked() override;
    void acIn_NoSim() override;
    void acIn_PowerOnAndCardUnlocked() override;
    void acOut_PowerOnAndCardUnlocked() override;
    void acIn_CheckRegStatus() override;
    void acOut_CheckRegStatus() override;
    void acIn_SearchingForCarrier() override;
    void acIn_AvailableNetwork() override;
    void acOut_AvailableNetwork() override;
    void acIn_ProcessPPP() override;
    void acIn_Connected() override;
    void acOut_Connected() override;

    // --- entry and exit actions of the power states (power.cpp) -------------------------------------
    void acIn_CheckPower() override;
    void acOut_CheckPower() override;
    void acIn_PowerOff() override;
    void acOut_PowerOff() override;
    void acIn_PowerOn() override;
    void acOut_PowerOn() override;
    void acIn_PowerDisabled() override;
    void acOut_PowerDisabled() override;

    LRESULT OnQueryGprsRegistrationStatus(WPARAM wParam, LPARAM lParam);
    // The password of a dial is the profile's, so the message that asks for one is only taken.
    LRESULT OnGetPassword(WPARAM wParam, LPARAM lParam);

private:
    friend struct CFsmTestAccess;
    friend struct CGprsFsmActionTable;
    friend struct CGprsFsmGenericTable;

    // How a typed request treats its block when it cannot wait (on the event processor).
    enum REQUEST_ANSWER
    {
        REQUEST_INPUTS_ONLY, // the block is copied into the request, which runs later
        REQUEST_WITH_ANSWER, // the caller needs what the request writes: refused there
    };

    // --- lifecycle.cpp --------------------------------------------------------------------------------
    void PreInit(CWanUiInterface* ui, int value);
    // Waits for a thread to end while sent messages reach the caller's windows; false when it did not.
    bool WaitForThread(HANDLE thread, DWORD timeoutMs);
    // The record that asks Windows for the arrivals and removals of one device-interface class.
    static DEV_BROADCAST_DEVICEINTERFACE_A DeviceInterfaceFilter(const GUID& classGuid);

    // --- action_queue.cpp ---------------------------------------------------------------------------
    // Empties the queue as the processor would release its records, without their callbacks.
    void EmptyActionQueue();
    bool IsQueued(UINT id) const;

    // --- sync_request.cpp --------------------------------------------------------------------------
    bool IsProcessorThread() const;
    // Posts action 22 for a request whose state the record and the caller share; waits when asked.
    bool RunRequest(E_GENERIC_ACTIONS request, std::shared_ptr<CRequestState> state, bool wait);
    template <typename TBLOCK>
    bool SendTypedRequest(E_GENERIC_ACTIONS request, TBLOCK& block, REQUEST_ANSWER kind);
    // A typed request whose block carries a WAN_RESULT_ENUM: that result, once the request has run.
    template <typename TBLOCK>
    WAN_RESULT_ENUM SendResultRequest(E_GENERIC_ACTIONS request, TBLOCK& block, REQUEST_ANSWER kind);
    // sms_requests.cpp: no device 12; with the connection rule, 16 while a dial-up on a card that
    // cannot reach its storage then is up; else 0.
    WAN_RESULT_ENUM CheckSmsAccess(bool connectionRule);

    // --- event_processor.cpp -------------------------------------------------------------------------
    void RunEventProcessor();
    void Dispatch(CGprsActionList& action);
    void OnUpdateSignalAction(CGprsActionList& action);
    void OnUpdateDiagnosticsAction(CGprsActionList& action);
    void OnCheckSimAction(CGprsActionList& action);
    void OnCheckDeviceReadyAction(CGprsActionList& action);
    void OnCheckRasConnAction(CGprsActionList& action);
    void OnSimReadyAction(CGprsActionList& action);
    void OnGenericRequestAction(CGprsActionList& action);
    void OnInternalCardTaskAction(CGprsActionList& action);
    void OnPhonebookReadyAction(CGprsActionList& action);
    void OnConnectAction(CGprsActionList& action);
    void OnShutdownAction(CGprsActionList& action);
    void OnSmsReadyAction(CGprsActionList& action);
    void OnUssdMessageAction(CGprsActionList& action);
    void OnQueryOperatorsAction(CGprsActionList& action);
    void OnSendRawDataAction(CGprsActionList& action);
    void OnChangeDevMonitorAction(CGprsActionList& action);
    void OnPowerChangeAction(CGprsActionList& action);
    void OnQueryGpsDataAction(CGprsActionList& action);
    // Takes the payload out of a device-event record and frees the record.
    static void* TakeEventPayload(CGprsActionList& action);

    // --- generic_requests.cpp -----------------------------------------------------------------------
    // Puts a carrier search at the head of the queue after a new operator or service selection.
    void RestartCarrierSearch();
    void GenericSyncPhonebook();
    void GenericSmsDeletedOffline();
    void GenericSetActiveProfile();
    void GenericSetUsrConnProfile();
    void GenericInitiateIota();
    void GenericSetDeviceLock();
    void GenericSetPhoneNum();
    void GenericSetMsid();
    void GenericGetSmsCenterAddr();
    void GenericSetPin();
    void GenericSetSimSecurity();
    void GenericChangePin();
    void GenericGetLastMipError();
    void GenericVerifyMsl();
    void GenericSelectService();
    void GenericGetServiceSelection();
    void GenericSetActiveNam();
    void GenericSetSmsParams();
    void GenericGetSmsParams();
    void GenericGetSmsStatus();
    void GenericReadSms();
    void GenericSendSms();
    void GenericDeleteSms();
    void GenericGetPbParams();
    void GenericGetPbStatus();
    void GenericReadPhonebook();
    void GenericWritePhonebook();
    void GenericAddPbEntry();
    void GenericDeletePbEntry();
    void GenericTripletRequest();
    void GenericNoPdpContext();
    void GenericIotaStatus();
    void GenericSetUssd();
    void GenericSendUssd();
    void GenericSelectOperator();
    void GenericSetPowerLevel();
    void GenericGetUsrConnProfile();
    void GenericGetGpsData();
    void GenericGetSupportedGpsInfoType();
    void GenericSetGpsInfoType();
    // Re-reads a storage of the card's phonebook with the read events around it.
    void RereadCardPhonebook(WAN_DEV_MEM_ENUM storage);
    bool ReadPhonebookWithEvents(WAN_DEV_MEM_ENUM storage);
    template <typename TBLOCK> TBLOCK* GenericBlock() const { return static_cast<TBLOCK*>(m_pGenericParam); }

    // --- state_actions.cpp ---------------------------------------------------------------------------
    // Clears the device manager's choice, takes the device out from under m_DeviceLock and deletes
    // it outside the lock.
    void DeleteDevice();
    void ClearDeviceSelection();
    void EmptyPppQueue();
    // Starts timer 1 unless it runs; remembers whether it started.
    void StartSignalTimer();
    void StopSignalTimer();
    void StartGpsPoll();
    void StopGpsPoll();
    // Reads the device's network record, preset as a driver without one would leave it.
    DEV_NET_INFO_STRUCT ReadNetworkInfo();

    // --- capabilities that hang on the machine ------------------------------------------------------
    // card_presence.cpp: the device manager's active device and its abort of a running detection.
    void DeviceManagerClearActive();
    void DeviceManagerAbort(bool abort);
    // messaging.cpp: the message viewer and the operator-name table.
    void CreateMessageViewer();
    void HookMessageViewer();
    void ReleaseMessageViewer();
    void LoadOperatorNames();
    void ShowMessageView();
    // messaging.cpp and registration.cpp: what a card leaves behind when it goes.
    void ResetPerCardState();
    void EmptyDeletedSmsList();
    // registration.cpp: the count of card-information updates.
    void ResetCardInfoCount();
    // The card status word, also in the caller's device record at once. Callers hold no device lock.
    void SetCardStatus(CARD_STATUS status);
    // device_search.cpp: the choice of the device to use, on the selected port (any port when the
    // selection is empty); the type, WAN_DEV_NONE when there is none. m_CurDevInfo holds the choice.
    WAN_DEV_INTERFACE_ENUM GetDeviceInterfaceType(const CString& selection, int unused);
    WAN_DEV_INTERFACE_ENUM ChooseFromList(const wchar_t* selection);
    WAN_RESULT_ENUM RefreshDevInfo(DWORD* newCount, DWORD* removedCount);
    WAN_RESULT_ENUM UpdateDevInfo();
    void FreeDevInfoList();
    static bool MatchDevInfo(const WAN_DEVICE_INFO_STRUCT* first, const WAN_DEVICE_INFO_STRUCT* second);
    // Deep copy into a record that owns its pool; under m_DeviceLock for m_CurDevInfo's readers.
    bool CopyDevInfoStruct(WAN_DEVICE_INFO_STRUCT* dst, const WAN_DEVICE_INFO_STRUCT* src);
    // Empties m_CurDevInfo under m_DeviceLock.
    void ClearCurDevInfo();
    // The port of m_CurDevInfo in the ANSI code page, read under m_DeviceLock; empty without one.
    CString CurrentPort();
    WAN_DEVICE_INFO_STRUCT* DevInfoList()
    {
        return reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(m_pDevInfoList.get());
    }
    // The user's selection, "ModemPort" under "Wan".
    static CString ReadModemPort();
    static bool IsNoDeviceSelection(const CString& selection);
    static CDeviceManager* DeviceManager();
    // card_presence.cpp: the search of QueryDevice and IsModemInserted with the user's selection.
    void SelectionStep(const CString& selection);
    // device_factory.cpp: creates and opens the driver of the type (0: m_eDeviceType) on the port
    // (null or empty: the chosen record's).
    void InitDevice(DWORD& portError, WAN_DEV_INTERFACE_ENUM type, const char* port, int reportBlockedPort);
    // Posts a card removal as PostAction does for the front id 23.
    void PostCardRemoval();
    // power.cpp: switches the card on (1) or off (0) through the vendor power API when configured;
    // 1 when the module's state changed.
    int CallHpPowerApi(int on);
    bool ExecuteSetPower(bool on, bool notify);
    void SelfEnable();
    void SelfDisable();
    // The power state to the caller: PowerStateChange(level), then PowerChange with the recorded result.
    void ReportPowerState(DWORD level, DWORD reportedLevel);
    // The shared steps of entering and leaving st_PowerOff and st_PowerDisabled.
    void EnterLowPower(DWORD level, DWORD reportedLevel);
    void LeaveLowPower();
    // Waits on the abort event, or sleeps without one.
    void AbortableWait(DWORD ms);
    // Posts a power action and moves the registration poll behind it, under m_QueueLock.
    void PostPowerAction(UINT id);
    // device_change.cpp
    bool CardPortMatches(const char* broadcastPort);
    BOOL IsInPendingRemoveTable(const CString& name);
    // The wait of the caller's thread for m_hDeviceShutdown (or the other handle), bounded while no
    // state machine runs that could set it.
    void WaitForDeviceShutdown(HANDLE other);
    // registration.cpp
    bool QueryRssi();
    void QueryGpsData();
    // sms_viewer.cpp: the bridge to the message viewer, event processor unless noted.
    // Tells the viewer whether there is a device, its number and whether e-mail can be relayed.
    void SendSmsInfoToViewer();
    void SmsReqHandler(IMessageViewer* viewer);
    void SmsReqHandlerQueued(IMessageViewer* viewer);
    bool SmsComposeMessage(CBaseMessage* message, CStringW& to, CStringW& text);
    void SmsSendToViewer(CSmsMessageArray& messages);
    // The viewer messages of the records not reported yet, as a chain; messages shown incomplete before
    // are updated in the viewer instead.
    CBaseMessage* CreateMessages(CSmsMessageArray& messages);
    void SmsDeletedOffline(CSmsMessageArray& messages);
    // A card time stamp "yy/MM/dd,hh:mm:ss+zz" as local seconds since 1970; 0 when it is none.
    static long GetTimeasLong(const wchar_t* timestamp);
    // Any thread: a copy of m_strSmsEmailRelay.
    CString SmsEmailRelay();
    // Caller's thread: the viewer's programming interface, or null (logged).
    IAPIMessageViewer* MessageApi();
    // phonebook_sync.cpp: the card's phonebook, the caller's and the viewer's.
    bool ReadPhonebook(DWORD mask);
    // The storage's limits as m_CardPhonebook holds them, asked of the device (and kept) when missing.
    bool CardLimits(DWORD storage, PHONEBOOK_INFO& limits);
    WAN_RESULT_ENUM CopyPhonebook(DWORD* bufferBytes, DWORD* count, WAN_PB_ENTRY_STRUCT* entries);
    bool UpdateUserPhonebook(DWORD* count, WAN_PB_ENTRY_STRUCT* entries);
    bool SyncPhonebooks();
    bool WritePhonebook();
    WAN_RESULT_ENUM AddPhoneBookEntry(WAN_PB_ENTRY_STRUCT* entry);
    void CreatePhoneBookEntry(PHONEBOOK_ENTRY* out, WAN_PB_ENTRY_STRUCT* in);
    // The last entry of m_CallerPhonebook at that index in that storage (0: any), into found, whose
    // number list receives its numbers.
    bool FindPBEntry(DWORD index, DWORD storage, PHONEBOOK_ENTRY* found);
    void SyncPhonebookWithViewer(DWORD direction);
    void WriteAddressBookToCard(DWORD writeDefault, DWORD writable);
    void ReadCardToAddressBook(DWORD direction, DWORD readable);
    void NotifySyncProgress(LPARAM code);
    // connection.cpp
    void RulesConnect();
    // Empties the rate window and the counts last reported, for a new connection.
    void ResetRateStatistics();
    // Writes the samples of the connection second just reached and recomputes both rates.
    void AddRateSample(const DEV_CONN_STATUS_STRUCT& status);
    // Tells the caller of the connection's end, once for each connection it heard begin.
    void ReportDisconnected();
    // Tells the caller of the failed dial ends that the device reported while it was taken down.
    void ReportDialEndsOfDisconnect();
    // The name a Connected report carries: the chosen profile's, else the network's as the device
    // reads it now.
    CString ConnectedName();
    // caller_requests.cpp: logs the operation's name and sends its text.
    bool SendTextRequest(E_GENERIC_ACTIONS request, const char* name, const char* text);
    // Sends a number to the device; without a device records error 6 and answers false.
    bool SendDeviceNumberRequest(E_GENERIC_ACTIONS request, int value);
    // registration.cpp
    bool IsRoamingRefusedOrSelectionPending() const;
    // diagnostics.cpp: fills the cached record's identity; callers hold m_csDeviceData.
    void CollectWanDeviceData();
    // The country of an MCC (decimal text) from the country file of the user's language.
    CStringW GetGsmCountryName(const char* mcc) { return m_CountryTable.GetCountryName(mcc); }
    // The selected device's detection text as 8-bit text; empty when there is none. Read under
    // m_DeviceLock: the caller's getters use it while the processor may replace the record.
    CString SelectedDeviceText(int index);
    // profiles.cpp
    // Hands the active profile to the device just before a dial.
    bool SetUsrConnProfile();
    // The operator-name table's bearer service type for the network the device is on.
    void ApplyEonsBearerServiceType(CUsrConnProfile& profile, const DEV_CARRIER_INFO_STRUCT& carrier);
    // On the event processor: a profile that a caller handed over whole becomes the active one.
    void TakeHandedProfile();
    // Obsolete: a caller gets error 1.
    void GetUsrConnProfile();

    // Reads a field of the device under m_DeviceLock, or answers the default without a device.
    template <typename FN, typename RESULT> RESULT WithDevice(FN read, RESULT none);
    // Fills one of the device's snapshot records under m_DeviceLock; without a device records
    // error 6 and answers false.
    template <typename RECORD> bool ReadDeviceRecord(bool (CBaseDevice::*read)(RECORD*), RECORD& record);
    bool HasDevice();
    // Error 6, which every operation that needs a device records without one.
    void SetNoDeviceError() { SetWanError(WAN_ERR_NO_DEVICE, "No device detected."); }

    CWanUiInterface* Ui() const { return m_pUi.load(); }
    CWanUiInterfaceInternal* UiInternal() const { return m_pUiInternal.load(); }

    // --- members ------------------------------------------------------------------------------------
    CBaseDevice* m_pDevice = nullptr;
    bool m_bDeviceOpen = false;
    std::atomic<DWORD> m_dwProcessorThreadId{0};
    CString m_strGenericAtCommand;
    CString m_strGenericAtResponse;
    int m_nUserRatePeriod = 0;
    bool m_bArchiveInbox = false;
    bool m_bSupportSmsUnicode = false;
    CHandle m_hAbortEvent;
    E_GENERIC_ACTIONS m_eGenericRequest = GENERIC_NONE;
    void* m_pGenericParam = nullptr;
    bool m_bGenericResult = false;
    std::unique_ptr<CWinThread> m_pProcessorThread;
    std::atomic<bool> m_bProcessorEnded{false};
    std::deque<ACTION_RECORD> m_ActionQueue;
    mutable CCriticalSectionLock m_QueueLock;
    CHandle m_hActionEvent;
    std::atomic<CWanUiInterface*> m_pUi;
    CWanUiInterface* m_pUiKept;
    std::atomic<CWanUiInterfaceInternal*> m_pUiInternal{nullptr};
    CWanUiInterfaceInternal* m_pUiInternalKept = nullptr;
    GUID m_guidModemClass{};
    GUID m_guidPortsClass{};
    DWORD m_bAlwaysOn = 0;
    UINT m_dwConnectionSpeed = 0;
    std::atomic<DWORD> m_dwSmsMailStatus{0};
    CCriticalSection m_csDeviceData;
    CWanDeviceData m_DeviceData;
    CHandle m_hDeviceShutdown;
    std::atomic<bool> m_bClosing{false};
    CHandle m_hFindDevices;
    CStringArray m_arrOrderlyRemovalCards;
    CHandle m_hCancelRequest;
    CCriticalSectionLock m_DeviceLock;
    CCriticalSectionLock m_PppLock;
    std::deque<PPP_MESSAGE> m_PppMessages;
    CCriticalSectionLock m_PowerLock;
    DWORD m_dwPowerFlags = 0;
    DWORD m_dwReportedPowerLevel = 0;
    bool m_bRetryPowerQuery = false;
    DWORD m_dwLastPowerState = 0;
    // The result reported with the next PowerChange; 16 says that no power change was recorded.
    static constexpr DWORD kNoPowerResult = WAN_RESULT_CONNECTION_ACTIVE;
    DWORD m_dwPowerResult = kNoPowerResult;
    DWORD m_dwPowerOnLevel = 0;
    DWORD m_dwPowerOffLevel = 0;
    DWORD m_dwPowerDisabledLevel = 0;
    bool m_bPowerDisableActive = false;
    bool m_bPowerEnablePending = false;
    // Set by Disable, cleared by Enable: the caller's own disabling, which a self-disable never is.
    std::atomic<bool> m_bUserDisabled{false};
    std::atomic<bool> m_bMonitorOn{false};
    std::deque<std::unique_ptr<MONITOR_RECORD>> m_MonitorQueue;
    std::unique_ptr<CWinThread> m_pAtMonitorThread;
    CCriticalSectionLock m_MonitorLock;
    CHandle m_hMonitorEvent;
    std::atomic<bool> m_bCardActive{false};
    DWORD m_dwSmsPollPeriod = 0;
    int m_nSimCheckFailures = 0;
    DWORD m_dwGpsPollPeriod = 0;
    std::map<UINT, TIMER_RECORD> m_Timers;
    CCriticalSection m_TimerLock;
    CGprsActionList* m_pCurrentAction = nullptr;
    HDEVNOTIFY m_hDevNotify[3] = {};
    CHandle m_hPowerResume;
    __time64_t m_tStartTime = 0;

    // The device in use and its record.
    WAN_DEV_INTERFACE_ENUM m_eDeviceType = WAN_DEV_NONE;
    WAN_DEVICE_INFO_STRUCT m_CurDevInfo{};
    std::unique_ptr<BYTE[]> m_pDevInfoList;
    DWORD m_dwDevInfoCount = 0;
    DWORD m_dwDevInfoBufSize = 0;
    // The port of the last port arrival, cut so that it stays terminated.
    static constexpr size_t kNewDevicePortChars = 16;
    char m_szNewDevicePort[kNewDevicePortChars + 1] = {};
    CString m_strCardTechnology;
    // Written by the caller's thread, read by the search on the event processor.
    std::atomic<bool> m_bAutoOverride{false};

    // Polls that device creation switches on.
    bool m_bPollSignal = false;
    bool m_bPollRegistration = false;
    bool m_bPollSms = false;
    bool m_bSignalTimerRunning = false;
    bool m_bGpsPollRunning = false;

    // What the registration states report.
    DWORD m_dwCardStatus = 0;
    DWORD m_dwRegStatus = 0;
    DWORD m_dwRoamingStatus = 0;
    bool m_bServiceChanged = false;
    DWORD m_dwReportedServiceType = 0;
    // Until the caller chooses an operator, the selection asked for is automatic with no access
    // technology: drivers hand the technology on to their library as it is.
    PENDING_OPERATOR_SELECTION m_PendingOperator{false, 0, OP_INFO_ACT_NONE};
    bool m_bDevInfoReported = false;
    bool m_bIotaMode = false;
    int m_nLastRssi = 0;
    int m_nLastRssiPercent = 0;
    // Registration and signal polls.
    DWORD m_dwCircuitErrors = 0;
    DWORD m_dwPacketErrors = 0;
    CString m_strLastOperatorId;
    bool m_bRoamingRefused = false;
    int m_nLastBatteryLevel = -1; // the level last reported with UpdateBattery
    int m_nIccIdRetries = 0;
    int m_nPlmnLockRetries = 0;
    int m_nBatteryRetries = 0;
    int m_nCardInfoCount = 0;
    WAN_DEV_GPS_DATA m_GpsData{};
    CEonsTable m_EonsTable;
    CGsmCountryTable m_CountryTable;

    // The data connection.
    bool m_bConnected = false;
    // The caller has heard a connection begin (Connecting or Connected) and not yet its end. One loss
    // can pass several hang-ups (leaving st_Connected, then the carrier search that a dial error
    // posts, or a power change that hangs up before it leaves), and the caller hears only the first.
    bool m_bDisconnectOwed = false;
    DWORD m_dwConnectStart = 0;
    DWORD m_dwConnectSeconds = 0;
    DWORD m_dwLastTransmitted = 0;
    DWORD m_dwLastReceived = 0;
    DWORD m_dwLinkStatistic = 0;
    std::vector<RATE_SAMPLE> m_RateSamples; // empty while rates are off
    DWORD m_dwRateIndex = 0;
    DWORD m_dwRateValid = 0;
    DWORD m_dwRateLastSecond = 0;
    DWORD m_dwTransmitRate = 0;
    DWORD m_dwReceiveRate = 0;
    DWORD m_dwLastTransmitRate = 0;
    DWORD m_dwLastReceiveRate = 0;

    // Connection profiles. The active profile is the event processor's alone: the device reads it
    // through the pointer it was handed, on the processor and its dial. A profile that a caller hands
    // over whole waits in m_HandedProfile, under m_ProfileLock, until the processor takes it.
    static constexpr size_t kProfileNameBytes = 256;
    CUsrConnProfile m_ActiveProfile;
    CCriticalSection m_ProfileLock;
    CUsrConnProfile m_HandedProfile;
    bool m_bProfileHanded = false;
    bool m_bProfileName = false;
    char m_szProfileName[kProfileNameBytes] = {};
    char m_szPrevProfileName[kProfileNameBytes] = {};

    bool m_bDetachedArrival = false;
    bool m_bDetachedRemoval = false;
    bool m_bDetachedChange = false;

    // SMS and phonebook state of the card in use.
    CPhonebook m_CardPhonebook;
    CPhonebook m_CallerPhonebook;
    // The viewer's flags: set by the window's handlers on the caller's thread, taken by the processor.
    std::atomic<bool> m_bSmsDeleteCheckPending{false};
    std::atomic<bool> m_bSmsReadAllPending{false};
    std::atomic<bool> m_bSmsSendReceivePending{false};
    std::atomic<bool> m_bSmsStorageFull{false};
    std::atomic<bool> m_bSmsMailboxFull{false};
    std::atomic<DWORD> m_dwSmsViewerStatus{CMessageID::MESSAGE_STATUS_NO_SMS};
    // Guarded by m_DeviceLock: the caller sets it, the processor reads it.
    CString m_strSmsEmailRelay;
    // The viewer is made by the constructor and released by the destructor; it serialises its calls.
    IMessageViewer* m_pMessageViewer = nullptr;
    // The card's messages as the viewer was given them (event processor only).
    CSmsMessageArray m_ViewerSms;
    COperatorInfoArray m_Operators;

    static std::atomic<bool> m_ExitProcessorThread;
};

template <typename RECORD>
bool CGprsFsmImplementation::ReadDeviceRecord(bool (CBaseDevice::*read)(RECORD*), RECORD& record)
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    if (!m_pDevice)
    {
        SetNoDeviceError();
        return false;
    }
    (m_pDevice->*read)(&record);
    return true;
}

template <typename FN, typename RESULT> RESULT CGprsFsmImplementation::WithDevice(FN read, RESULT none)
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    if (!m_pDevice)
        return none;
    return read(*m_pDevice);
}

} // namespace VelnorFsmGprs
