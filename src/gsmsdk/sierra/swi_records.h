// The records of the Sierra Wireless SWI library and its power API, as the driver reads and writes them.
//
// Only the fields that the driver uses are named; the rest is reserved space. Every record is zeroed
// before the driver fills it. Where the library's own size of a record is not known, the driver passes
// the record inside a larger zeroed buffer (docs/sierra-gsm.md lists these as unproved on a real card).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Every SWI and power API entry is a plain function with the caller cleaning the stack.
#define SWI_CALL __cdecl

typedef DWORD SWI_RCODE;
constexpr SWI_RCODE SWI_RCODE_OK = 0;
constexpr SWI_RCODE SWI_RCODE_NOT_SUPPORTED = 10; // also what a missing open entry answers
constexpr SWI_RCODE SWI_RCODE_BUSY_RETRY = 153;   // SwiNotify: repeat once with a short time-out

// The power API's states, as SwiHWGetPower reports them and SwiHWSetPower takes them.
enum SWIHW_POWER_TYPE : int
{
    SWIHW_TYPE_PowerUnknown = 0,
    SWIHW_TYPE_PowerOn = 1,
    SWIHW_TYPE_PowerOff = 2,
    SWIHW_TYPE_PowerDisabled = 3,
    SWIHW_TYPE_NotPresent = 4,
};

// The notification ids that the driver enables or handles.
enum SWI_NOTIFY_ID : DWORD
{
    SWI_NOTIFY_NetworkStatus = 2,
    SWI_NOTIFY_Rssi = 3,
    SWI_NOTIFY_SmsStatus = 5,
    SWI_NOTIFY_SmsSimFull = 6,
    SWI_NOTIFY_Reset = 7,
    SWI_NOTIFY_Band = 8,
    SWI_NOTIFY_BandWrite = 9,
    SWI_NOTIFY_PktSessionStatus = 12,
    SWI_NOTIFY_SimStatusExp = 17,
    SWI_NOTIFY_RegistrationExp = 18,
    SWI_NOTIFY_ByteCounter = 21,
    SWI_NOTIFY_Power = 24,
    SWI_NOTIFY_Unnamed26 = 26,
    SWI_NOTIFY_SmsReady = 27,
    SWI_NOTIFY_PhonebookReady = 28,
    SWI_NOTIFY_PlmnMode = 30,
    SWI_NOTIFY_PlmnAvailable = 31,
    SWI_NOTIFY_ModemDisabled = 32,
    SWI_NOTIFY_PlmnReady = 33,
    SWI_NOTIFY_DataRate = 40,
    SWI_NOTIFY_SmsStoreExp = 41,
    SWI_NOTIFY_SmsSendExp = 42,
    SWI_NOTIFY_ServiceIcon = 43,
    SWI_NOTIFY_SmsSubmit = 81,
    SWI_NOTIFY_PktSessionCall = 84,
};

// --- notifications ------------------------------------------------------------------------------------

// What the driver copies of one library notification: the first bytes of the library's record.
constexpr size_t kSwiNotificationBytes = 1444;

struct SWI_NOTIFY_HEADER
{
    DWORD eNotify; // SWI_NOTIFY_ID
};

// Notifications whose one value sits at offset 8.
struct SWI_NOTIFY_VALUE
{
    DWORD eNotify;
    DWORD dwReserved;
    DWORD dwValue; // a signed RSSI for SWI_NOTIFY_Rssi
};
static_assert(offsetof(SWI_NOTIFY_VALUE, dwValue) == 8);

struct SWI_NOTIFY_FLAG
{
    DWORD eNotify;
    DWORD dwReserved;
    BYTE bFlag;
};
static_assert(offsetof(SWI_NOTIFY_FLAG, bFlag) == 8);

struct SWI_NOTIFY_SMS_STATUS
{
    DWORD eNotify;
    BYTE abReserved[20];
    DWORD dwValue;
};
static_assert(offsetof(SWI_NOTIFY_SMS_STATUS, dwValue) == 24);

struct SWI_NOTIFY_BYTE_COUNTER
{
    DWORD eNotify;
    DWORD dwReserved;
    DWORD dwFirstTotal;
    DWORD dwSecondTotal;
};
static_assert(offsetof(SWI_NOTIFY_BYTE_COUNTER, dwSecondTotal) == 12);

struct SWI_NOTIFY_PKT_SESSION_STATUS // id 12
{
    DWORD eNotify;
    DWORD dwReserved;
    BYTE bActive;
    BYTE abReserved[23];
    DWORD dwCause;
};
static_assert(offsetof(SWI_NOTIFY_PKT_SESSION_STATUS, dwCause) == 32);

struct SWI_NOTIFY_PKT_SESSION_CALL // id 84
{
    DWORD eNotify;
    DWORD adwReserved[2];
    BYTE bActive;
    BYTE abReserved[79];
    DWORD dwCause;
};
static_assert(offsetof(SWI_NOTIFY_PKT_SESSION_CALL, bActive) == 12);
static_assert(offsetof(SWI_NOTIFY_PKT_SESSION_CALL, dwCause) == 92);

struct SWI_NOTIFY_SERVICE_ICON
{
    DWORD eNotify;
    DWORD adwReserved[3];
    DWORD dwIcon;
    BYTE bServiceAvailable;
};
static_assert(offsetof(SWI_NOTIFY_SERVICE_ICON, dwIcon) == 16);
static_assert(offsetof(SWI_NOTIFY_SERVICE_ICON, bServiceAvailable) == 20);

// The network name of a registration report runs from offset 27 to its terminator, inside the record.
constexpr size_t kRegistrationNameOffset = 27;

struct SWI_STRUCT_NetworkStatus // at offset 4 of notification 2
{
    DWORD dwSize;
    DWORD dwNoService; // non-zero: no service
    DWORD dwService;   // 0 circuit only, 1 or 2 with packet service
    DWORD dwRoaming;   // 0 home
    DWORD dwSelection; // 1 manual
    DWORD adwReserved[4];
    DWORD dwMcc; // binary
    DWORD dwMnc; // binary
    DWORD dwNetworkId1;
    DWORD dwNetworkId2;
};
static_assert(offsetof(SWI_STRUCT_NetworkStatus, dwMcc) == 36);
static_assert(offsetof(SWI_STRUCT_NetworkStatus, dwNetworkId2) == 48);

struct SWI_STRUCT_SIM_StatusExp // at offset 4 of notification 17
{
    DWORD dwSize;
    DWORD eStatus;            // SIM_STATUS_*
    DWORD eUserAction;        // SIM_ACTION_*
    DWORD ePreviousOperation; // SIM_OPERATION_*
    DWORD dwPreviousError;    // 0: the previous operation succeeded
    DWORD adwReserved[2];
    DWORD dwLoggedValue;
};
static_assert(offsetof(SWI_STRUCT_SIM_StatusExp, dwLoggedValue) == 28);

// The power API's notification.
struct SWIHW_NOTIFY_Power
{
    DWORD dwType; // 0 power
    DWORD dwReserved;
    DWORD dwState; // SWIHW_POWER_TYPE
};
constexpr DWORD SWIHW_NOTIFY_TYPE_POWER = 0;

// --- SIM and identity ----------------------------------------------------------------------------------

constexpr size_t kSimCodeBytes = 9; // a code of at most 8 characters and its terminator

struct SWI_STRUCT_SIM_Verify
{
    DWORD dwSize; // 28
    DWORD eType;  // 1 PIN, 2 PIN2, 3 PIN with PUK, 4 PIN2 with PUK2
    char szFirstCode[kSimCodeBytes];
    char szSecondCode[kSimCodeBytes];
    BYTE abPad[2];
};
static_assert(sizeof(SWI_STRUCT_SIM_Verify) == 28 && offsetof(SWI_STRUCT_SIM_Verify, szSecondCode) == 17);

struct SWI_STRUCT_SIM_EnableLock
{
    DWORD dwSize; // 16
    BYTE bEnable;
    char szPin[kSimCodeBytes];
    BYTE abPad[2];
};
static_assert(sizeof(SWI_STRUCT_SIM_EnableLock) == 16 && offsetof(SWI_STRUCT_SIM_EnableLock, szPin) == 5);

struct SWI_STRUCT_SIM_LockStatus
{
    DWORD dwSize; // 8
    BYTE bEnabled;
    BYTE abPad[3];
};
static_assert(sizeof(SWI_STRUCT_SIM_LockStatus) == 8);

struct SWI_STRUCT_SIM_Password
{
    DWORD dwSize; // 28
    DWORD eType;  // 1 PIN, 2 PIN2
    char szOldCode[kSimCodeBytes];
    char szNewCode[kSimCodeBytes];
    BYTE abPad[2];
};
static_assert(sizeof(SWI_STRUCT_SIM_Password) == 28 && offsetof(SWI_STRUCT_SIM_Password, szNewCode) == 17);

constexpr size_t kImeiTextBytes = 40;
struct SWI_STRUCT_Imei
{
    DWORD dwSize;
    char szImei[kImeiTextBytes];
};

constexpr size_t kIccidBytes = 10;
struct SWI_STRUCT_IccId
{
    DWORD dwSize; // 16
    BYTE abIccId[kIccidBytes];
    BYTE abPad[2];
};
static_assert(sizeof(SWI_STRUCT_IccId) == 16);

// What SwiGetPhonebookSize fills: {free entries, entries} for each storage.
struct SWI_STRUCT_PhonebookSize
{
    DWORD dwSize;
    DWORD dwSimFree;
    DWORD dwSimEntries;
    DWORD adwReserved[4];
    DWORD dwOwnFree;
    DWORD dwOwnEntries;
    DWORD adwTail[7]; // room for pairs the library may add
};
static_assert(offsetof(SWI_STRUCT_PhonebookSize, dwSimEntries) == 8);
static_assert(offsetof(SWI_STRUCT_PhonebookSize, dwOwnFree) == 28 &&
              offsetof(SWI_STRUCT_PhonebookSize, dwOwnEntries) == 32);

// The library's phonebook storages (SWI_TYPE_Phonebook).
enum SWI_TYPE_Phonebook : DWORD
{
    SWI_PHONEBOOK_SIM = 0,
    SWI_PHONEBOOK_DEVICE = 1,
    SWI_PHONEBOOK_LAST_DIALLED = 2,
    SWI_PHONEBOOK_OWN_NUMBERS = 3,
    SWI_PHONEBOOK_MISSED = 4,
    SWI_PHONEBOOK_RECEIVED = 5,
    SWI_PHONEBOOK_SERVICE_DIALLING = 6,
};

constexpr size_t kPhonebookNameBytes = 32;
constexpr size_t kPhonebookDigits = 40;
struct SWI_STRUCT_PhonebookEntry
{
    DWORD dwSize;  // 96
    DWORD dwIndex; // from 0
    DWORD ePhonebookType;
    char szName[kPhonebookNameBytes];
    DWORD dwNumberLength;            // digits
    BYTE abDigits[kPhonebookDigits]; // 0-9 each, without "+"
    BYTE bPresent;
    BYTE bInternational;
    BYTE bFirst; // reading: 1 starts at the first entry, 0 takes the next one
    BYTE bMore;  // reading: more entries follow
    BYTE abPad[4];
};
static_assert(sizeof(SWI_STRUCT_PhonebookEntry) == 96);
static_assert(offsetof(SWI_STRUCT_PhonebookEntry, szName) == 12);
static_assert(offsetof(SWI_STRUCT_PhonebookEntry, dwNumberLength) == 44);
static_assert(offsetof(SWI_STRUCT_PhonebookEntry, abDigits) == 48);
static_assert(offsetof(SWI_STRUCT_PhonebookEntry, bPresent) == 88 &&
              offsetof(SWI_STRUCT_PhonebookEntry, bFirst) == 90);

struct SWI_STRUCT_PhonebookAvailable
{
    DWORD dwSize;
    BYTE bSimAvailable;
    BYTE abPad[3];
    DWORD adwTail[6];
};

struct SWI_STRUCT_PhonebookDelete
{
    DWORD dwSize; // 16
    DWORD ePhonebookType;
    DWORD dwIndex; // from 0
    DWORD dwReserved;
};
static_assert(sizeof(SWI_STRUCT_PhonebookDelete) == 16);

constexpr size_t kRandBytes = 16;
constexpr size_t kKcBytes = 8;
struct SWI_STRUCT_SIM_Authentication
{
    DWORD dwSize; // 32
    BYTE abRand[kRandBytes];
    DWORD dwSres;
    BYTE abKc[kKcBytes];
};
static_assert(sizeof(SWI_STRUCT_SIM_Authentication) == 32 &&
              offsetof(SWI_STRUCT_SIM_Authentication, dwSres) == 20);

// --- network ----------------------------------------------------------------------------------------------

constexpr size_t kPlmnNameBytes = 32;
constexpr size_t kPlmnShortNameBytes = 16;
struct SWI_STRUCT_PlmnSelection
{
    DWORD dwSize; // 76
    DWORD eMode;  // 0 automatic, 1 manual
    char szName[kPlmnNameBytes];
    char szAbovePlmn[kPlmnShortNameBytes];
    DWORD dwMcc;
    DWORD dwMnc;
    DWORD eNetwork; // 1-5 GSM family, 7 UMTS
    BYTE bRegistered;
    BYTE bForbidden;
    BYTE bHome;
    BYTE bWeak;
    BYTE bGprs;
    BYTE bMore; // more networks follow
    BYTE abPad[2];
};
static_assert(sizeof(SWI_STRUCT_PlmnSelection) == 76);
static_assert(offsetof(SWI_STRUCT_PlmnSelection, dwMcc) == 56 &&
              offsetof(SWI_STRUCT_PlmnSelection, bMore) == 73);

struct SWI_STRUCT_Band
{
    DWORD dwSize; // 8
    DWORD eBand;
};

constexpr size_t kMaxBands = 32;
struct SWI_STRUCT_BandInfo
{
    DWORD dwSize;
    DWORD dwAvailable; // bands that follow the current one
    DWORD eCurrent;
    DWORD aeAvailable[kMaxBands];
};
static_assert(offsetof(SWI_STRUCT_BandInfo, aeAvailable) == 12);

enum SWI_BAND : DWORD
{
    SWI_BAND_GSM = 11,
    SWI_BAND_WCDMA = 12,
    SWI_BAND_WCDMA_ALT = 13,
    SWI_BAND_AUTOMATIC = 0xFFFF,
};

struct SWI_STRUCT_Tcp // passed by value to SwiOptimizeTcp
{
    DWORD dwWindowSize; // 65535
    DWORD dwEnable;     // 1
    BYTE bOptimize;     // 1
    BYTE abPad[11];
};
static_assert(sizeof(SWI_STRUCT_Tcp) == 20);

// The callbacks that the library and the power API call on their own threads.
typedef void(SWI_CALL* SWI_NOTIFY_CALLBACK)(const void* pNotification);
typedef void(SWI_CALL* SWIHW_NOTIFY_CALLBACK)(const void* pNotification);

// --- connection profiles -----------------------------------------------------------------------------

struct SWI_STRUCT_ProfileSummary // the 2G cards' three profiles
{
    DWORD dwSize; // 36
    BYTE abReserved[8];
    struct
    {
        DWORD dwProfile;
        DWORD dwState; // 1 active
    } aProfiles[3];
};
static_assert(sizeof(SWI_STRUCT_ProfileSummary) == 36 &&
              offsetof(SWI_STRUCT_ProfileSummary, aProfiles) == 12);

constexpr int kGsmProfiles = 16;
struct SWI_STRUCT_GsmProfileSummary // the 3G cards' sixteen profiles
{
    DWORD dwSize; // 80
    BYTE abReserved[8];
    DWORD adwState[kGsmProfiles + 1]; // adwState[n], n = 1..16; 1 active
};
static_assert(sizeof(SWI_STRUCT_GsmProfileSummary) == 80 &&
              offsetof(SWI_STRUCT_GsmProfileSummary, adwState) == 12);

constexpr DWORD SWI_PROFILE_ACTIVE = 1;
constexpr int kQosNumbers = 5;

struct SWI_STRUCT_Profile // 2G
{
    DWORD dwSize; // 268
    char szFirstText[31];
    char szUserName[33];
    char szPassword[33];
    char szApn[101];
    BYTE bDataCompression;
    BYTE bHeaderCompression;
    BYTE bReserved;
    BYTE bDynamicAddress;
    BYTE abPad1[2];
    DWORD dwPdpType; // 0 IP, 1 PPP, 2 IPv6
    DWORD adwQos[kQosNumbers];
    BYTE abReserved[20];
    DWORD dwPrimaryDns;
    DWORD dwSecondaryDns;
    DWORD dwStaticAddress;
    BYTE bWriteProtected;
    BYTE bReserved2;
    BYTE abPad2[2];
};
static_assert(sizeof(SWI_STRUCT_Profile) == 268);
static_assert(offsetof(SWI_STRUCT_Profile, szUserName) == 35 && offsetof(SWI_STRUCT_Profile, szApn) == 101);
static_assert(offsetof(SWI_STRUCT_Profile, bDataCompression) == 202 &&
              offsetof(SWI_STRUCT_Profile, dwPdpType) == 208);
static_assert(offsetof(SWI_STRUCT_Profile, adwQos) == 212 &&
              offsetof(SWI_STRUCT_Profile, dwPrimaryDns) == 252);
static_assert(offsetof(SWI_STRUCT_Profile, bWriteProtected) == 264);

struct SWI_STRUCT_GsmProfileBasic // 3G
{
    DWORD dwSize; // 260
    BYTE bProfile;
    BYTE bValid; // set to 1 just before the record is written
    BYTE abPad1[2];
    DWORD dwPdpType;
    BYTE bDataCompression;
    BYTE bHeaderCompression;
    BYTE bDynamicAddress;
    BYTE bPad2;
    DWORD dwStaticAddressLength;
    char szStaticAddress[16];
    char szApn[112];
    DWORD dwAuthentication; // 1 PAP, 2 CHAP
    char szUserName[33];
    char szPassword[33];
    char szApnCopy[32];
    BYTE bWriteProtected;
    BYTE bReserved;
    BYTE abPad3[8];
};
static_assert(sizeof(SWI_STRUCT_GsmProfileBasic) == 260);
static_assert(offsetof(SWI_STRUCT_GsmProfileBasic, dwPdpType) == 8 &&
              offsetof(SWI_STRUCT_GsmProfileBasic, szApn) == 36);
static_assert(offsetof(SWI_STRUCT_GsmProfileBasic, dwAuthentication) == 148);
static_assert(offsetof(SWI_STRUCT_GsmProfileBasic, szApnCopy) == 218);
static_assert(offsetof(SWI_STRUCT_GsmProfileBasic, bWriteProtected) == 250);

struct SWI_STRUCT_GsmProfileDns
{
    DWORD dwSize; // 48
    BYTE bProfile;
    BYTE abPad[3];
    DWORD dwPrimaryLength;
    char szPrimary[16];
    DWORD dwSecondaryLength;
    char szSecondary[16];
};
static_assert(sizeof(SWI_STRUCT_GsmProfileDns) == 48 &&
              offsetof(SWI_STRUCT_GsmProfileDns, dwSecondaryLength) == 28);

struct SWI_STRUCT_GsmProfileQos
{
    DWORD dwSize; // 172
    BYTE bProfile;
    BYTE abReserved[119];
    BYTE bRequestedPresent;
    BYTE abPad[3];
    DWORD adwRequested[kQosNumbers];
    BYTE abTail[24];
};
static_assert(sizeof(SWI_STRUCT_GsmProfileQos) == 172);
static_assert(offsetof(SWI_STRUCT_GsmProfileQos, bRequestedPresent) == 124 &&
              offsetof(SWI_STRUCT_GsmProfileQos, adwRequested) == 128);

struct SWI_STRUCT_IpAddressEx
{
    DWORD dwSize; // 28
    BYTE bProfile;
    BYTE abPad[7];
    BYTE abAddress[4]; // first dotted number first
    BYTE abTail[12];
};
static_assert(sizeof(SWI_STRUCT_IpAddressEx) == 28 && offsetof(SWI_STRUCT_IpAddressEx, abAddress) == 12);

// --- SMS ---------------------------------------------------------------------------------------------------

enum SWI_TYPE_SMS_CodingScheme : DWORD
{
    SWI_SMS_CODING_GSM7 = 0, // one septet per byte
    SWI_SMS_CODING_8BIT = 1,
    SWI_SMS_CODING_UCS2 = 2,
};

constexpr DWORD SWI_SMS_ADDRESS_INTERNATIONAL = 1;
constexpr DWORD SWI_SMS_ADDRESS_ALPHANUMERIC = 5;
constexpr size_t kSmsAddressBytes = 20;

struct SWI_STRUCT_SMS_Address
{
    DWORD eType;
    DWORD dwPlan;
    DWORD dwLength; // digits, or characters of an alphanumeric address
    BYTE abAddress[kSmsAddressBytes];
};
static_assert(sizeof(SWI_STRUCT_SMS_Address) == 32);

struct SWI_STRUCT_SMS_Status
{
    DWORD dwSize; // 28
    DWORD adwReserved[3];
    DWORD dwStored;
    DWORD dwNew;
    DWORD dwCapacity;
};
static_assert(sizeof(SWI_STRUCT_SMS_Status) == 28 && offsetof(SWI_STRUCT_SMS_Status, dwStored) == 16);

constexpr size_t kSmsUserDataBytes = 1024;
constexpr size_t kSmsTimeStampBytes = 14;

struct SWI_STRUCT_SMS_RetrieveSms
{
    DWORD dwSize;      // 1160
    DWORD dwMessageId; // out
    BYTE bNewOnly;     // in: 0 all messages, 1 new ones
    BYTE abPad1[3];
    DWORD dwWalk;      // in: 116
    DWORD dwNotListed; // out: non-zero, the record is not a message to list
    DWORD dwReserved;
    SWI_STRUCT_SMS_Address ServiceCentre;
    SWI_STRUCT_SMS_Address Originator;
    BYTE abReserved[8];
    DWORD eCoding;
    DWORD dwClass;
    BYTE abReserved2[8];
    BYTE abTimeStamp[kSmsTimeStampBytes];
    BYTE abPad2[6];
    DWORD dwUserDataLength;
    BYTE abUserData[kSmsUserDataBytes];
};
static_assert(sizeof(SWI_STRUCT_SMS_RetrieveSms) == 1160);
static_assert(offsetof(SWI_STRUCT_SMS_RetrieveSms, ServiceCentre) == 24 &&
              offsetof(SWI_STRUCT_SMS_RetrieveSms, Originator) == 56);
static_assert(offsetof(SWI_STRUCT_SMS_RetrieveSms, eCoding) == 96 &&
              offsetof(SWI_STRUCT_SMS_RetrieveSms, abTimeStamp) == 112);
static_assert(offsetof(SWI_STRUCT_SMS_RetrieveSms, dwUserDataLength) == 132 &&
              offsetof(SWI_STRUCT_SMS_RetrieveSms, abUserData) == 136);

constexpr size_t kSmsSendBytes = 800;
struct SWI_STRUCT_SMS_StoreSms
{
    DWORD dwSize; // 1144
    DWORD dwReserved;
    DWORD dwStore; // 108
    DWORD dwUserDataLength;
    SWI_STRUCT_SMS_Address ServiceCentre;
    SWI_STRUCT_SMS_Address Destination;
    DWORD adwZero[2];
    DWORD eCoding; // 0 GSM 7-bit, 2 UCS2
    DWORD dwClass; // 0..3, 4 none
    DWORD dwReserved2;
    BYTE bValidityFormat; // 2 relative
    BYTE bValidity;       // 167: 24 hours
    BYTE abReserved[14];
    BYTE abUserData[kSmsUserDataBytes];
    BYTE abPad[4];
};
static_assert(sizeof(SWI_STRUCT_SMS_StoreSms) == 1144);
static_assert(offsetof(SWI_STRUCT_SMS_StoreSms, ServiceCentre) == 16 &&
              offsetof(SWI_STRUCT_SMS_StoreSms, Destination) == 48);
static_assert(offsetof(SWI_STRUCT_SMS_StoreSms, eCoding) == 88 &&
              offsetof(SWI_STRUCT_SMS_StoreSms, bValidityFormat) == 100);
static_assert(offsetof(SWI_STRUCT_SMS_StoreSms, abUserData) == 116);

struct SWI_STRUCT_SMS_Param
{
    DWORD dwSize; // 112
    BYTE abReserved[36];
    BYTE bServiceCentrePresent;
    BYTE abPad[3];
    SWI_STRUCT_SMS_Address ServiceCentre;
    BYTE abTail[36];
};
static_assert(sizeof(SWI_STRUCT_SMS_Param) == 112);
static_assert(offsetof(SWI_STRUCT_SMS_Param, bServiceCentrePresent) == 40 &&
              offsetof(SWI_STRUCT_SMS_Param, ServiceCentre) == 44);
