// GprsDevice: the common base of every driver except the plug-in device. It adds slots 98-144 to the
// device interface, gives every slot a default body, and holds the state that all drivers share: the
// device lock and property store, the feature record, the abort events, the SMS cache and parameter
// block, the embedded RAS helper, and the process-wide statics through which drivers report.
//
// Threads: constructed and driven on the connection manager's event-processor thread (or the
// detection thread while probing); property accessors and snapshot getters are called from any
// thread and take m_csDevice, which guards every property, the SMS parameter block and status map,
// and the snapshot records. The statics are unguarded: one device at a time owns them.
#pragma once

#include "device/base_device.h"
#include "device/gsm_sms_msg.h"
#include "device/ras/ras_helper.h"
#include "platform/containers.h"
#include "platform/handles.h"

#include <functional>
#include <memory>

struct _IP_ADAPTER_INFO;

namespace wan::codec
{
enum class CodecError : uint8_t;
}

// The names of the string properties, one row each; every row has a member m_str<Name> and the
// accessors Get<Name>Value and Set<Name>Value.
#define WAN_DEVICE_STRING_PROPERTIES(ROW)                                                                    \
    ROW(SerialNumber)                                                                                        \
    ROW(AdapterName)                                                                                         \
    ROW(AdapterDescription)                                                                                  \
    ROW(Manufacturer)                                                                                        \
    ROW(ModemIdentify)                                                                                       \
    ROW(RevisionBuildDate)                                                                                   \
    ROW(RevisionNumberIdentity)                                                                              \
    ROW(Carrier)                                                                                             \
    ROW(Imei)                                                                                                \
    ROW(IccId)                                                                                               \
    ROW(SubNumber)                                                                                           \
    ROW(NwkOprId)                                                                                            \
    ROW(DeviceName)                                                                                          \
    ROW(DeviceInstanceId)                                                                                    \
    ROW(DriverKey)                                                                                           \
    ROW(IMSI)                                                                                                \
    ROW(FwVersion)                                                                                           \
    ROW(HwVersion)                                                                                           \
    ROW(DeviceCarrier)                                                                                       \
    ROW(ComPort)                                                                                             \
    ROW(MSID)

class WAN_API GprsDevice : public CBaseDevice
{
public:
    // State of one voice line in m_VoiceCallStatus.
    enum VOICE_LINE_STATUS : int
    {
        VOICE_LINE_FREE = -1,
        VOICE_LINE_DISCONNECTED = 0,
        VOICE_LINE_CONNECTED = 2,
        VOICE_LINE_TAKEN = 5, // set up for an outgoing or incoming call
    };
    static constexpr int kVoiceLines = 2;
    static constexpr int kNoVoiceLine = -1;   // m_CurLine: no line chosen
    static constexpr int kNoLineFits = 2;     // m_CurLine and the index queries: every line is in use
    static constexpr int kCallerIdChars = 20; // m_VoiceCallCallerId, terminator included when it fits

    // What the card's service is, as the drivers keep it in m_dwServiceState.
    enum SERVICE_STATE_ENUM : DWORD
    {
        SERVICE_STATE_NONE = 0,
        SERVICE_STATE_CIRCUIT = 1, // circuit-switched service only
        SERVICE_STATE_PACKET = 2,
    };

    // Bit of m_dwCapabilities (what QueryCapabilities answers) kept in step with SetSupportCircuitData.
    static constexpr DWORD DEV_CAP_CIRCUIT_DATA = 0x2;

    GprsDevice(HWND hWnd, const DEVICE_FEATURE_STRUCT* features);
    ~GprsDevice() override;
    GprsDevice(const GprsDevice&) = delete;
    GprsDevice& operator=(const GprsDevice&) = delete;

    // --- slots 0-97: defaults of the device interface ---------------------------------------------------
    WAN_RESULT_ENUM GetSmsParams(WAN_SMS_PARAMS_STRUCT* params) override;
    WAN_RESULT_ENUM SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT* params) override;
    WAN_RESULT_ENUM GetSmsStatus(WAN_SMS_STATUS_STRUCT* status) override;
    WAN_RESULT_ENUM ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out, DWORD* textBytes,
                            BYTE* text, const WAN_SMS_HEADER_STRUCT* filter) override;
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT* message) override;
    WAN_RESULT_ENUM DeleteSms(DWORD index) override;
    void PreDelete() override;
    // Stores the sink for every GprsDevice-derived driver, then opens through slot 104.
    bool OpenDevice(const char* port, CDeviceNotify* sink, long param) override;
    void CloseDevice() override;
    DWORD GetSimStatus() override;
    bool QuerySimPinInfo(bool firstTime) override;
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
    bool SetSmsEmailRelay(const CString& relay) override;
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

    // --- slots 98-144 ------------------------------------------------------------------------------------
    virtual bool QueryActivityStatus();                    // 98
    virtual bool QueryCarrier();                           // 99
    virtual bool QueryGsmBand();                           // 100
    virtual int GetDeviceChangeTimer();                    // 101
    virtual bool QueryPinEnabled();                        // 102
    virtual bool SetGsmBand(E_FREQ_BAND band);             // 103
    virtual bool OpenDevice(const char* port, long param); // 104
    virtual int GetNumProfiles();                          // 105
    virtual int GetNumNams();                              // 106
    virtual int GetActiveNam();                            // 107
    virtual bool IsCdmaDevice();                           // 108
    virtual CString GetPhoneNum();                         // 109
    virtual CString GetMSID();                             // 110
    virtual CString GetIMSI();                             // 111
    virtual int QueryCallIndex();                          // 112
    virtual int QueryConnectedIndex();                     // 113
    virtual int QueryDisconnectedIndex(bool& unused);      // 114
    virtual bool GetVoiceCallActivated(bool mask);         // 115
    virtual bool VoiceConnect(CString number);             // 116
    virtual bool VoiceAnswer(int line);                    // 117
    virtual bool VoiceDisconnect(int line, bool all);      // 118
    virtual bool VoiceHold(int line);                      // 119
    virtual bool VoiceResume(int line);                    // 120
    virtual bool VoiceConference(int line);                // 121
    virtual bool SendDtmf(int digit);                      // 122
    virtual int GetSmsMessageSegments(const WAN_SMS_HEADER_STRUCT* message,
                                      WAN_SMS_CODING_ENUM coding);                                     // 123
    virtual int GetSmsMessageSegments(const wchar_t* text, WAN_SMS_CODING_ENUM coding);                // 124
    virtual int EncodeSmsAddress(const wchar_t* address, bool emailRelay, char* out, int maxHexChars); // 125
    virtual E_SMS_STATUS SmsParsePdu(CSmsMessageArray& messages, CString* response,
                                     const CString* storageName,
                                     int index); // 126
    virtual E_SMS_STATUS SmsParseText(CSmsMessageArray& messages, CString* response,
                                      const CString* storageName);         // 127
    virtual bool QueryURC();                                               // 128
    virtual void QueryCallerId();                                          // 129
    virtual void SetDeviceOpenErrorCode(E_OPEN_DEV code);                  // 130
    virtual int SafeSleep(DWORD ms);                                       // 131
    virtual int IsAborted();                                               // 132
    virtual wchar_t* CreateEmailSms(const WAN_SMS_HEADER_STRUCT* message); // 133
    virtual WAN_RESULT_ENUM SelectSmsMemory(WAN_DEV_MEM_ENUM read, WAN_DEV_MEM_ENUM write,
                                            WAN_DEV_MEM_ENUM receive);     // 134
    virtual bool QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage);              // 135
    virtual bool SetSmscAddress(const wchar_t* address);                   // 136
    virtual WAN_RESULT_ENUM SetRasEntry(CUsrConnProfile* profile);         // 137
    virtual bool ConvertIpToRas(CString& text, WAN_RASIPADDR* address);    // 138
    virtual WAN_RESULT_ENUM OverrideRasSettings(WAN_RASENTRY* entry);      // 139
    virtual WAN_RESULT_ENUM DefaultRasSettings(WAN_RASENTRY* entry);       // 140
    virtual WAN_RESULT_ENUM DeleteRasEntry(CUsrConnProfile* profile);      // 141
    virtual bool GetConnectionStatus(bool refresh);                        // 142
    virtual CString GetDefaultDunName();                                   // 143
    virtual CString GetDialNum(CUsrConnProfile::SERVICE_TYPE serviceType); // 144

    using CBaseDevice::GetConnectionStatus;
    using CBaseDevice::OpenDevice;

    // --- non-virtual helpers ------------------------------------------------------------------------------
    // The device lock; re-entrant, so a driver may hold it across several setters.
    void FastLock();
    void FastUnlock();
    void SetSimStatus(DWORD status);
    bool GetPinDialogPresent();
    void SetPinDialogPresent(bool present);
    // Declares circuit-switched data support and keeps DEV_CAP_CIRCUIT_DATA in step.
    void SetSupportCircuitData(bool supported);
    // A 3GPP range list such as "(1-5,7)" as a bit mask, bits above maxBit left out; 0 when malformed.
    static DWORD ParseRange(const char* text, int maxBit);
    // The lowest set bit among bits 0..count-1, or -1.
    static int GetBitSet(DWORD mask, int count);
    // Reports a dial event (32 connected, 33 disconnected) with {state, error} to the sink, if any.
    void PostRasDialEvent(int eventId, int rasState, DWORD rasError);
    // Reports an event without data to the sink, if any; any thread.
    static void NotifyEvent(DWORD eventId);
    // Reports an event with the pair {first, second} to the sink, if any; any thread. The sink copies
    // the pair at once, so it lives on this stack.
    static void NotifyEventPair(DWORD eventId, DWORD first, DWORD second);
    // "a.b.c.d" (exactly four dotted decimal parts) as one value, a in the most significant byte; else 0.
    static DWORD iConvertIp(CString text);
    // The gateway of the adapter that holds the connection's address, into m_dwGatewayAddress.
    bool GetGatewayIpAddress();
    // The address and gateway of the adapter whose description contains adapterDescription (drivers whose
    // data path is a network adapter); true only when both are known. A driver that logs the search in
    // its own words names the category and the prefix of its lines.
    bool GetIpAddressNdis(CString adapterDescription);
    bool GetIpAddressNdis(CString adapterDescription, const char* category, const char* logPrefix);
    // The adapter list of IP Helper, from which pick chooses one adapter (or none); the chosen one's
    // address and gateway through Pellum's IP manager (0 when it has none). The list failures and a
    // missing adapter are logged under category as "<logPrefix> ...".
    enum ADAPTER_ADDRESS_RESULT
    {
        ADAPTER_LIST_FAILED,   // no list, or no memory for it
        ADAPTER_NOT_FOUND,     // pick chose none
        ADAPTER_NO_PARAMETERS, // the IP manager knows nothing of the adapter
        ADAPTER_ADDRESS_READ,
    };
    using ADAPTER_PICK = std::function<const _IP_ADAPTER_INFO*(const _IP_ADAPTER_INFO* adapters)>;
    static ADAPTER_ADDRESS_RESULT ReadAdapterAddress(const char* category, const char* logPrefix,
                                                     const ADAPTER_PICK& pick, DWORD& address,
                                                     DWORD& gateway);
    // The profile's security bits (CUsrConnProfile::SECURITY) from RAS entry options, and back.
    static DWORD TranslateFromRasSecurity(DWORD rasOptions);
    static DWORD TranslateFromWanSecurity(DWORD profileBits);
    static void DeleteDevice(CBaseDevice* device);
    // Writes the modem's "UserInit" value under its driver key, which the modem replays when RAS opens it.
    bool SetRegistryUserInitKey(CString& init);
    // The service type once a dial is under way: from the active profile's and the current one, unless
    // the feature record holds the current technology.
    void UpdateServiceTypeAfterDial();

    // Numeric SMS-storage accessors and the TCP window are public.
    DWORD GetSmsReadMemsValue();
    void SetSmsReadMemsValue(DWORD mask);
    DWORD GetSmsWriteMemsValue();
    void SetSmsWriteMemsValue(DWORD mask);
    DWORD GetSmsReceiveMemsValue();
    void SetSmsReceiveMemsValue(DWORD mask);
    WAN_DEV_MEM_ENUM GetSmsReadMemValue();
    void SetSmsReadMemValue(WAN_DEV_MEM_ENUM storage);
    WAN_DEV_MEM_ENUM GetSmsWriteMemValue();
    void SetSmsWriteMemValue(WAN_DEV_MEM_ENUM storage);
    WAN_DEV_MEM_ENUM GetSmsReceiveMemValue();
    void SetSmsReceiveMemValue(WAN_DEV_MEM_ENUM storage);
    DWORD GetTcpWindowSizeValue();

    // --- SMS helpers that every driver shares ------------------------------------------------------------
    // Thin over wan::codec, so that counting, packing and building agree. Null arguments give the failure
    // value of each (0, -1, false, null) and log nothing.

    // 1 (GSM 7-bit) when every character has a GSM code, escaped ones included; else 4 (UCS2). The euro
    // sign is in the extension table but chooses UCS2, as every character from U+0100 on does.
    static WAN_SMS_CODING_ENUM GetMessageCoding(const wchar_t* text);
    // The segments a message needs, counted by the same split that builds its PDUs: the text (for an
    // e-mail message, the text that CreateEmailSms composes) with the reply address in the first
    // segment. 0 lets the text choose its coding. A text that needs more than 255 segments is
    // WAN_RESULT_ENCODE_FAILED, as is a reply or e-mail address that cannot be coded; 8-bit data and
    // unknown codings are WAN_RESULT_CODING_NOT_SUPPORTED; segments is 0 then.
    static WAN_RESULT_ENUM CountSmsSegments(const WAN_SMS_HEADER_STRUCT* message, WAN_SMS_CODING_ENUM coding,
                                            int& segments);
    static WAN_RESULT_ENUM CountSmsSegments(const wchar_t* text, WAN_SMS_CODING_ENUM coding, int& segments);
    // The caller's result for a codec failure.
    static WAN_RESULT_ENUM SmsResultOf(wan::codec::CodecError error);
    // Packs at most *count characters into the *octets octets that follow fillBits (0-6) zero bits, as
    // two upper-case hex digits per octet with no terminator. An escaped character is taken whole or
    // not at all; a character the alphabet lacks goes as '?'. On return *count holds the characters taken
    // and *octets the octets written; the result is the septets written, -1 for a null pointer, a
    // negative count or room, or fill bits outside 0-6.
    static int EncodeSmsSeptets(const wchar_t* text, int* count, int fillBits, char* out, int* octets);
    // Unpacks at most maxSeptets septets from octets octets after fillBits (0-6) bits into out, which
    // receives one character per septet that is not an escape and a terminator (maxSeptets + 1 units
    // always suffice). Returns the characters written.
    static int DecodeSmsSeptets(const BYTE* data, int octets, int fillBits, wchar_t* out, int maxSeptets);
    // Reads one TP address field from the available octets at field into address; returns the octets the
    // field takes, 0 (address unchanged) when it does not fit in them.
    static int DecodeSmsAddress(CStringW& address, const BYTE* field, int available);
    static bool IsEmailAddress(const wchar_t* text);

    // The joining pass over a listing: chains parts stored twice, assembles concatenated messages through
    // their part tables, numbers what changed and splits e-mail relay texts. The PDU listing parsers call
    // it after each listing. Message numbers come from this device.
    void ConcatenateMessages(CSmsMessageArray& messages);
    // Splits an e-mail relay text into address, subject and text: a leading address ends at the first
    // blank, "##" or "("; the subject follows between "##" and "#", or between "(" and ")".
    static void ParseSmsMessageBody(CGsmSmsMsg& message);
    // Deletes every part of a message, its duplicates included, through the driver's SmsDelete, and then
    // mends the part tables and duplicate chains of what is left, which the deletion shifted.
    bool DeleteSmsMessage(CSmsMessageArray& messages, int messageId);

    // The caller's listing of the message cache. Unfiltered, the cache is emptied and the driver asked for
    // every message; filtered, the cache stays, and the driver is asked for everything only when
    // bFilteredReadsAll is set (else it reads the card only when it knows something changed).
    WAN_RESULT_ENUM ReadSmsListing(DWORD* headerBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* headers,
                                   DWORD* textBytes, BYTE* texts, const WAN_SMS_HEADER_STRUCT* filter,
                                   bool bFilteredReadsAll);

    // The per-storage SMS status records that the drivers' storage queries fill; false when the storage
    // has none.
    bool GetSmsStatusStruct(WAN_DEV_MEM_ENUM storage, WAN_SMS_STATUS_STRUCT* status);
    void SetSmsStatusStruct(WAN_DEV_MEM_ENUM storage, WAN_SMS_STATUS_STRUCT* status);

    // --- process-wide statics: one device at a time owns them --------------------------------------------
    static CDeviceNotify* m_pDeviceNotify;     // the sink of every driver; cleared by each constructor
    static HWND m_hWnd;                        // the window of the most recent constructor, null when probing
    static UINT m_nRasMsgID;                   // registered "RasDialEvent" message
    static E_AT_RESULT m_AtResult;             // outcome of the CDMA drivers' synchronous AT exchange
    static int m_CurLine;                      // current voice line, kNoLineFits, or kNoVoiceLine
    static int m_VoiceCallStatus[kVoiceLines]; // VOICE_LINE_STATUS of each line
    static int m_VoiceCallStatusFlag[kVoiceLines]; // set by the AT driver when it finds a line disconnected
    static char m_VoiceCallCallerId[kCallerIdChars];
    static bool m_InVoiceConnect; // a voice call is being set up or is up
    static bool m_URC_CallStatusQuerySupported;
    // Exported for the callers that name them; nothing reads or writes them.
    static bool m_URC_CallerIdSupported;
    static bool m_bLookForColp;

protected:
    // Property accessors: each holds the device lock while it copies; string getters return copies.
#define WAN_DEVICE_STRING_ACCESSORS(Name)                                                                    \
    CString Get##Name##Value();                                                                              \
    void Set##Name##Value(const CString& value);
    WAN_DEVICE_STRING_PROPERTIES(WAN_DEVICE_STRING_ACCESSORS)
#undef WAN_DEVICE_STRING_ACCESSORS
    DWORD GetServiceTypeValue();
    void SetServiceTypeValue(DWORD value);
    WAN_DEV_POWER_LEVEL_ENUM GetPowerLevelValue();
    void SetPowerLevelValue(WAN_DEV_POWER_LEVEL_ENUM level);
    DWORD GetSupportedPowerLevelValue();
    void SetSupportedPowerLevelValue(DWORD mask);
    // The service centre and the e-mail relay are kept as wide texts and read back in the ANSI code page.
    CString GetSmsCenterAddrValue();
    void SetSmsCenterAddrValue(const CString& address);
    CString GetSmsEmailRelayValue();
    void SetSmsEmailRelayValue(const CString& address);
    // True while the power level is not known (0) or on (2); false for low power and every other level.
    bool IsRadioOn();

    // The identity values that a card-info round reads, as a combination of bits.
    enum IDENTITY_FIELDS : DWORD
    {
        IDENTITY_MANUFACTURER = 1,
        IDENTITY_MODEL = 2,
        IDENTITY_REVISION = 4,
        IDENTITY_IMSI = 8,
        IDENTITY_IMEI = 16,
        IDENTITY_ALL = 31,
    };
    // Asks the card, in the order of the bits, for each of the fields whose value is still empty
    // (through the driver's own Query operations); false when one of those asked failed.
    bool QueryMissingIdentity(DWORD fields);
    // Empties the fields' values, so that the next round asks for them again.
    void ForgetIdentity(DWORD fields);

    // One value copied in or out under the device lock.
    template <typename T> T GetLocked(const T& field)
    {
        CSingleLock lock(&m_csDevice, TRUE);
        return field;
    }
    template <typename T> void SetLocked(T& field, const T& value)
    {
        CSingleLock lock(&m_csDevice, TRUE);
        field = value;
    }

    // --- abort events and the feature record --------------------------------------------------------------
    HANDLE m_hAbortEvent = nullptr;   // what SafeSleep, IsAborted and the AT transport wait on; may be null
    CHandle m_hStopEvent;             // the device's own abort event: drivers set it to stop their threads
    CHandle m_hOwnAbortEvent;         // stands in for a missing owner's event
    DEVICE_FEATURE_STRUCT m_Features; // with its own copies of GprsProfileUIText and SecondaryPort
    CCriticalSection m_csDevice;      // the device lock, also handed to the AT transport
    CRasHelper m_RasHelper;

    // --- state the connection manager reads through the snapshots ------------------------------------------
    // Initial values are those of a card that has reported nothing yet.
    static constexpr DWORD kUnknownLocation = static_cast<DWORD>(-1);
    static constexpr int kNoSignalDbm = -110;
    static constexpr int kNoIndex = -1;
    static constexpr DWORD kDefaultCapabilities = 13;
    static constexpr DWORD kSmsStorageFull = 3;

    BYTE m_bPortOpen = 0;    // commands can be sent; set by the drivers' OpenDevice, cleared by PreDelete
    BYTE m_bDeviceReady = 0; // set by OpenDevice, cleared by CloseDevice; what a plain IsDeviceReady answers
    DWORD m_dwPortError = 0; // Win32 error of the last failed open
    BYTE m_dwPinState = 0;   // set by the SIM code once a PIN state was read
    BYTE m_byVoiceActivity = 0; // voice-activity bits that GetVoiceCallActivated tests
    DWORD m_dwBatteryLevel = 0;
    BYTE m_bIgnoreRascsConnected = 0;
    DWORD m_dwBaudRate = 0; // port settings as opened
    char m_cParity = 'N';
    BYTE m_byDataBits = 0;
    DWORD m_dwStopBits = 0;
    DWORD m_nLac = kUnknownLocation;         // location area of the last registration report
    DWORD m_nCellId = kUnknownLocation;      // cell of the last registration report
    DWORD m_dwRegStatus = REG_SEARCHING;     // circuit registration, +CREG values; 8: CDMA activation
    DWORD m_dwGprsRegStatus = REG_SEARCHING; // packet registration, same values
    DWORD m_dwIpAddress = 0;                 // a.b.c.d with a in the most significant byte; 0 unknown
    DWORD m_dwGatewayAddress = 0;            // same form
    CString m_strAccessText;                 // the home-carrier text
    DWORD m_dwAccessValue = 0;    // the home network id: MCC * 1000 + MNC from the IMSI, or a CDMA home SID
    BYTE m_bPlmnModeFlag = 0;     // the PLMN-lock flag: the SIM forbids manual operator selection
    BYTE m_bOprSelectionMode = 0; // the manual-selection flag: the operator is not selected automatically
    int m_nRssiDbm = kNoSignalDbm;
    DWORD m_dwSignalPercent = 0;
    DWORD m_dwBytesSent = 0;     // since the connection was found
    DWORD m_dwBytesReceived = 0; // since the connection was found
    DWORD m_dwBps = 0;           // line speed
    DWORD m_dwBytesSentBase = 0; // counters when the connection was found
    DWORD m_dwBytesReceivedBase = 0;
    DWORD m_dwSmsState = 0; // kSmsStorageFull when the card's SMS storage is full
    BYTE m_bDevInfoValid = 0;
    BYTE m_bInRasConnect = 0; // a data call is being made or is up
    int m_nNumProfiles = 1;
    int m_nActiveProfile = kNoIndex;
    int m_nNumNams = 0;
    int m_nActiveNam = kNoIndex;
    DWORD m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_DEFAULT;     // the ServiceType property
    DWORD m_dwIdleServiceType = CUsrConnProfile::SERVICE_TYPE_DEFAULT; // ServiceType once a connection ends
    E_FREQ_BAND m_eGsmBand = FREQ_BAND_NONE;                           // GSM band last read from the card
    CUsrConnProfile* m_pActiveProfile = nullptr;   // the profile last handed to SetUsrConnProfile; not owned
    DWORD m_dwCardType = 0;                        // the feature record's CardType; drivers add model bits
    DWORD m_dwCapabilities = kDefaultCapabilities; // what QueryCapabilities answers
    CString m_strVoiceNumber[kVoiceLines];         // caller id kept per voice line by QueryCallIndex
    DWORD m_dwSimStatus = DEV_SIM_MISSING;         // DEVICE_SIM_STATUS bits
    bool m_bPinDialogPresent = false;
    bool m_bSupportCircuitData = false;
    SERVICE_FEATURES_ENUM m_eServiceSelection = SERVICE_FEATURES_NONE; // access technology last read
    DWORD m_dwSupportedServices = 0;                                   // selections the card accepts
    int m_nNextMessageId = 1;                                          // number of the next SMS message
    E_OPEN_DEV m_eOpenError = OPEN_DEV_NO_ERROR;
    BYTE m_bSmsReady = 0;       // the SIM's SMS storage is usable; its event is sent once
    BYTE m_bPhonebookReady = 0; // the SIM's phonebook is usable; its event is sent once
    BYTE m_bPowerApiInUse = 0;  // the card's power is switched through a vendor power library
    BYTE m_bUssdEnabled = 0;
    CString m_strTechnology = "GPRS";
    // PDP-context capabilities, copied into the profiles handed out; until a driver learns better, the
    // device accepts every authentication protocol.
    DWORD m_dwSupportedDataCompression = 0;
    DWORD m_dwSupportedHeaderCompression = 0;
    DWORD m_dwSupportedPdpTypes = 0;
    DWORD m_dwSupportedSecurity = CUsrConnProfile::SECURITY_ALL;

    // --- state that the drivers share ----------------------------------------------------------------------
    // Several drivers read and write these words; the base class gives only their initial values, and the
    // drivers say what they put in them.

    // The serving operator was read; set by QueryNetworkInfo, cleared when the device closes.
    BYTE m_bNetworkInfoValid = 0;
    // Identity rounds of QueryCardInfo that came back incomplete; at 5 the card counts as read.
    DWORD m_dwCardInfoRetries = 0;
    // A SIM status was determined, or the card needs no SIM.
    BYTE m_bSimReady = 0;
    // The SIM still has to be checked: a code is due or the SIM is missing.
    BYTE m_bSimCheckNeeded = 1;
    // The SIM status has been read from the card.
    BYTE m_bSimStatusKnown = 0;
    // The PIN request is switched on.
    BYTE m_bPinEnabled = 0;
    // A PIN was asked for and is not yet verified.
    BYTE m_bPinPending = 0;
    // The SIM waits for a code or is missing; registration queries hold back meanwhile.
    BYTE m_bSimBlocked = 0;
    // SERVICE_STATE_ENUM.
    DWORD m_dwServiceState = SERVICE_STATE_NONE;
    // The +COPS <mode> last read, 0 automatic; m_bOprSelectionMode says whether it is manual.
    DWORD m_dwOprSelectionMode = 0;
    // The card has not yet said how its operator is selected.
    BYTE m_bOprSelectionUnknown = 0;
    // PDP context of the data connection.
    DWORD m_dwPdpContextId = 1;
    // The dial-port flag: RAS dials on the AT port, so a dial closes the port first and the hang-up
    // takes it back.
    BYTE m_bReleasePortForDial = 1;
    // The service-tracking flag: a successful dial sets the service type from the profile.
    BYTE m_bUpdateServiceType = 1;
    // Messages the card holds, as the driver counts them.
    DWORD m_dwStoredMessages = 0;
    // The driver's SMS bookkeeping; cleared when the device closes.
    DWORD m_dwSmsBookkeeping = 0;
    // Failed phonebook operations in a row; only the first five are logged.
    DWORD m_dwPhonebookErrors = 0;
    // The card makes voice calls.
    BYTE m_bVoiceSupported = 0;
    // Pause in ms in a driver's command sequences; the drivers of slower cards raise it.
    DWORD m_dwCommandDelay = 250;

    // --- SMS state, guarded by the device lock ----------------------------------------------------------
    CSmsMessageArray m_SmsCache2;
    // The version 2 block of GetSmsParams; the three storage masks and the selected receive storage live
    // here. Its two text pointers stay null: the texts are the wide strings of the property store, and
    // the block keeps only their sizes.
    WAN_SMS_PARAMS_STRUCT m_SmsParams{};
    WAN_DEV_MEM_ENUM m_eSmsWriteMem = WAN_DEV_MEM_NONE;
    WAN_DEV_MEM_ENUM m_eSmsReadMem = WAN_DEV_MEM_NONE;
    CMap<DWORD, DWORD, WAN_SMS_STATUS_STRUCT, WAN_SMS_STATUS_STRUCT&> m_SmsMap;

    // --- power and TCP window, guarded by the device lock ----------------------------------------------
    DWORD m_dwSupportedPowerLevels = 0;
    WAN_DEV_POWER_LEVEL_ENUM m_ePowerLevel = WAN_DEV_POWER_NONE;
    DWORD m_dwTcpWindowSize = 0; // 0: leave the adapter's window alone

private:
    // Points m_hAbortEvent at the owner's event (or our own), duplicated where the platform needs it.
    void AttachAbortEvent(HANDLE ownerEvent);
    static std::unique_ptr<char[]> DuplicateText(const char* text);

    // Property store.
#define WAN_DEVICE_STRING_MEMBER(Name) CString m_str##Name;
    WAN_DEVICE_STRING_PROPERTIES(WAN_DEVICE_STRING_MEMBER)
#undef WAN_DEVICE_STRING_MEMBER
    CStringW m_strSmsCenterAddr;
    CStringW m_strSmsEmailRelay;

    // Owners behind m_Features' two strings and behind m_hAbortEvent when it is a duplicate.
    std::unique_ptr<char[]> m_pszProfileUIText;
    std::unique_ptr<char[]> m_pszSecondaryPort;
    CHandle m_hAbortEventCopy;
};
