// Records and enumerations of the device interface: the per-device parameters, the snapshot
// records that drivers fill under their lock, and the small records that travel with device events.
#pragma once

#include <wan/wan_records.h>

// Per-device parameters handed to every device constructor, built from the matched catalogue entry
// and the feature keys. The strings belong to the builder; a device keeps its own copies of
// GprsProfileUIText and SecondaryPort.
struct DEVICE_FEATURE_STRUCT
{
    DWORD CardType;
    DWORD PhonebookRead;         // readable phonebook storages; default 3
    DWORD PhonebookWriteDefault; // default 1
    DWORD PhonebookWriteOnly;    // default 3
    DWORD SmsSendDefault;        // default 0
    DWORD SmsReceiveDefault;     // default 1
    DWORD SmsReadOnly;           // usable SMS storages; default 0x4003
    HANDLE hAbortEvent;          // the owner's abort event, manual reset; may be null
    DWORD CommType;              // COMM_TYPE_ENUM
    BYTE SCCSSupport;
    BYTE SupportsSePbExtensions;
    BYTE HoldServiceType;
    BYTE SplitSmsRequests;
    char* GprsProfileUIText;
    BYTE PowerDownOptionWhenClosed;
    BYTE SmsListAll;
    BYTE PolledIo;
    BYTE UseSierraPowerApi;
    const wchar_t* DeviceDLL; // read only while the device is constructed
    BYTE DisablePlmnLockQuery;
    BYTE abPad1[3];
    wchar_t* SierraPowerApiPath; // read only while the device is constructed
    BYTE CreatedByManager;       // the connection manager's factory built the record
    BYTE abPad2[3];
    char* SecondaryPort; // second port of a multi-port card, or null
};
WAN_ASSERT_LAYOUT32(sizeof(DEVICE_FEATURE_STRUCT) == 17 * 4);

enum COMM_TYPE_ENUM : DWORD
{
    COMM_TYPE_SERIAL = 0,  // CPortComm
    COMM_TYPE_GATEWAY = 1, // CNwtGwComm
};

enum E_OPEN_DEV : DWORD
{
    OPEN_DEV_NO_ERROR = 0,
    OPEN_DEV_PORT_BUSY = 1, // opened by another program
};

enum DEVICE_PRESENCE_ENUM : DWORD
{
    DEVICE_PRESENCE_UNKNOWN = 0, // the connection manager uses its own detection
    DEVICE_PRESENT = 1,
    DEVICE_NOT_PRESENT = 2,
};

enum E_AT_RESULT : DWORD
{
    AT_RESULT_NONE = 0,
    AT_RESULT_OK = 1,
    AT_RESULT_ERROR = 2,
};

// Result of the SMS listing slots.
enum E_SMS_STATUS : DWORD
{
    SMS_STATUS_NO_MESSAGE = 0,
    SMS_STATUS_MESSAGES = 1,
    SMS_STATUS_UNREAD = 2,
    SMS_STATUS_FAILURE = 4,
};

// GSM band last read from the card.
enum E_FREQ_BAND : DWORD
{
    FREQ_BAND_NONE = 0,
    FREQ_BAND_FIRST = 1,
    FREQ_BAND_SECOND = 2,
    FREQ_BAND_ALL = 3,
};

// SIM status word of a device.
enum DEVICE_SIM_STATUS : DWORD
{
    DEV_SIM_READY = 0x1,
    DEV_SIM_PIN_ENABLED = 0x2,
    DEV_SIM_PIN_REQUIRED = 0x4,
    DEV_SIM_PUK_REQUIRED = 0x8,
    DEV_SIM_PIN2_ENABLED = 0x10,
    DEV_SIM_PIN2_REQUIRED = 0x20,
    DEV_SIM_PUK2_REQUIRED = 0x40,
    DEV_SIM_LOCKED = 0x100,
    DEV_SIM_PIN_STATE_UNKNOWN = 0x4000,
    DEV_SIM_MISSING = 0x8000,
};

// Registration status codes of 3GPP TS 27.007 +CREG/+CGREG, and the two the library adds.
enum DEVICE_REG_STATUS : DWORD
{
    REG_NOT_REGISTERED = 0,
    REG_HOME = 1,
    REG_SEARCHING = 2,
    REG_DENIED = 3,
    REG_UNKNOWN = 4,
    REG_ROAMING = 5,
    REG_QUERY_FAILED = 7,
    REG_IOTA = 8, // over-the-air provisioning mode
};

// RAS connection states that devices report with their dial events.
constexpr DWORD RAS_STATE_CONNECTED = 0x2000;
constexpr DWORD RAS_STATE_DISCONNECTED = 0x2001;

struct WAN_RASIPADDR
{
    BYTE a, b, c, d;
};

enum PORT_MONITOR_DATA_TYPE : DWORD
{
    PORT_MONITOR_RX = 0, // bytes just read
    PORT_MONITOR_TX = 1, // bytes about to be written
};
typedef void (*PORT_MONITOR_CALLBACK)(void* context, BYTE* data, DWORD length, PORT_MONITOR_DATA_TYPE kind);

// SIM authentication triplet.
struct GSM_TRIPLET
{
    DWORD dwCardKind; // 0 either (USIM first), 1 SIM only, 2 USIM only
    DWORD dwStatus;   // 0 done, 1 no transport, 2 a file was not selectable, 3 the algorithm failed
    char* pszRand;    // 32 hexadecimal characters from the caller
    char* pszKc;      // allocated with strdup by the device; the caller frees it
    char* pszSres;    // likewise
};

// One received USSD message; owned by the connection manager once posted.
struct USSD_MESG_STRUCT
{
    BYTE* pText;    // zero-terminated heap array of dwLength bytes, or null
    DWORD dwLength; // bytes including the terminator; 0 without text
    DWORD dwStatus; // +CUSD <m>
    BYTE bDcs;      // 0 when absent
};

struct POWER_CHANGE_STRUCT
{
    DWORD dwPowerState; // a power level
    DWORD dwResult;     // WAN_RESULT_ENUM
};

// {id, parameter} pair that travels with events 22, 32 and 33; the sink copies it at once.
struct DEVICE_EVENT_PAIR
{
    DWORD dwFirst;
    DWORD dwSecond;
};

// The heap record that carries a pointer with a device event (a USSD message, a power change): the
// event id, then the payload, which the receiver frees with it.
struct DEVICE_EVENT_RECORD
{
    DWORD dwEventId;
    void* pPayload;
};

// --- snapshot records, each filled under one hold of the device lock -------------------------------------

struct DEV_REG_INFO_STRUCT
{
    CString strDeviceName;
    CString strDriverKey;
    CString strDeviceInstanceId;
};

struct DEV_HW_INFO_STRUCT
{
    CString strComPort;
    DWORD dwBaudRate = 0;
    char cParity = 'n';
    BYTE byDataBits = 0;
    DWORD dwStopBits = 0;
    CString strFwVersion;
    CString strHwVersion;
    CString strSerialNumber;
    CString strManufacturer;
    CString strModemIdentify;
    CString strRevisionNumberIdentity;
    CString strRevisionBuildDate;
    CString strImei;
};

struct DEV_ACCESS_INFO_STRUCT
{
    DWORD dwHomeNetwork = 0; // home network number taken from the IMSI
    CString strAccessText;
    CString strImsi;
    CString strSmsCenterAddr;
    CString strSubNumber;
    CString strSmsEmailRelay;
    CString strMsid;
    CString strIccId;
    DWORD dwNumProfiles = 0;
    DWORD dwActiveProfile = 0;
    DWORD dwNumNams = 0;
    DWORD dwActiveNam = 0;
};

struct DEV_NET_INFO_STRUCT
{
    DWORD dwServiceType;
    int nRssiDbm;
    DWORD dwSignalPercent;
    BYTE bPlmnModeFlag;
    BYTE bOprSelectionMode;
    DWORD dwRegStatus;
    DWORD dwGprsRegStatus;
};

struct DEV_CARRIER_INFO_STRUCT
{
    CString strCarrier;
    CString strNwkOprId;
    DWORD dwLac;
    DWORD dwCellId;
};

struct DEV_CONN_STATUS_STRUCT
{
    CString strAdapterName;
    CString strAdapterDescription;
    DWORD dwIpAddress; // a.b.c.d with a in the most significant byte; 0 unknown
    DWORD dwGatewayAddress;
    DWORD dwBytesSent;
    DWORD dwBytesReceived;
    DWORD dwBps;
    UINT nRasMsgId;
};

struct DEV_STATUS_STRUCT
{
    DWORD dwSupportedPowerLevel;
    DWORD dwPowerLevel;
    BYTE bPinState;
    DWORD dwBatteryLevel;
    DWORD dwPortError;
    BYTE bPowerApiInUse;
};

// The sink through which devices report events. Ids 22, 32 and 33 carry a DEVICE_EVENT_PAIR that may
// live on the sender's stack; every other id carries null or a heap block the receiver frees.
class WAN_API CDeviceNotify
{
public:
    virtual void NotifyDeviceEvent(DWORD eventId, void* data) = 0;

protected:
    ~CDeviceNotify() = default;
};

// Service-type bits of the device (the connection manager's service word).
enum SERVICE_BIT : DWORD
{
    SERVICE_NONE = 0x01,
    SERVICE_PACKET = 0x02,
    SERVICE_CIRCUIT = 0x04,
    SERVICE_GSM = 0x10,
    SERVICE_HSDPA = 0x20,
    SERVICE_EDGE = 0x40,
    SERVICE_UTRAN = 0x10000,
    SERVICE_HSPA = 0x20000,
    SERVICE_GSM_NONE = SERVICE_GSM | SERVICE_NONE,
};
