// The records of the Huawei host API ("Hostapi\HostAPI.dll") that the Huawei GSM driver fills or reads.
//
// The library packs its records to the byte and answers most calls with a one-byte boolean, so every
// record here is packed and its size and offsets are asserted. Strings are 8-bit and NUL-terminated
// unless a length travels with them. Which calling convention the library uses is not documented; one
// macro states the choice for every entry (see docs/huawei-host-api.md).
#pragma once

#include <windows.h>

#include <cstddef>

#define HUAWEI_CALL __cdecl

// Non-zero: the call succeeded.
typedef BYTE EW_RESULT;

// The observer that the library calls on a thread of its own: the event id and its payload, or null.
typedef void(HUAWEI_CALL* EW_OBSERVER)(DWORD eventId, void* payload);

// What the observer entries take after the callback; its meaning is the library's.
constexpr DWORD kEwObserverKind = 2;

// The events of the observers that the driver handles.
enum EW_EVENT_ID : DWORD
{
    EW_PBM_EVENT_SIM_READY = 50030,
    EW_WMS_SIM_MEMORY_STORE_FULL = 50045,
    EW_WMS_EVENT_SIM_READY = 50046,
    EW_SRV_EVENT_PLMN_ALL = 50050,
    EW_SRV_EVENT_RSSI = 50051,
    EW_SRV_EVENT_PLMN_ID = 50052,
    EW_SRV_EVENT_SERVICE_STATUS = 50053,
    EW_SRV_EVENT_SERVICE_STATUS_2 = 50054,
    EW_SRV_EVENT_SRV_DOMAIN = 50055,
    EW_SRV_EVENT_BYTE_57 = 50057,
    EW_SRV_EVENT_SYSTEM_MODE = 50058,
    EW_DEV_EVENT_READY = 50082,
    EW_DEV_EVENT_ABORT = 50121,
};

// The PIN indexes and states of SRVGetPinStatus.
enum EW_PIN_INDEX : DWORD
{
    EW_PIN1 = 0,
    EW_PIN2 = 1,
};
enum EW_PIN_STATE : BYTE
{
    EW_PIN_CHECK_OFF = 1,
    EW_PIN_CHECK_ON = 2,
    EW_PIN_BLOCKED = 3, // the PUK is needed
};
constexpr BYTE kEwPinStatusReservedPreset = 5;
constexpr BYTE kEwVerifyReservedPreset = 1;

// The selection modes of SRVSelectCurPlmn and SRVGetCurPlmn.
enum EW_PLMN_MODE : DWORD
{
    EW_PLMN_AUTOMATIC = 0,
    EW_PLMN_MANUAL = 1,
};

// The storages of the SMS and phonebook entries.
enum EW_STORAGE : BYTE
{
    EW_STORAGE_SIM = 0,
    EW_STORAGE_DEVICE = 1,
};

// The text codings of messages and phonebook names.
enum EW_CODING : BYTE
{
    EW_CODING_GSM7 = 0, // one septet a byte
    EW_CODING_UCS2 = 1, // big-endian
    EW_CODING_8BIT = 2,
};

#pragma pack(push, 1)

struct EW_VERSION_INFO
{
    BYTE abReserved[16];
    char szVersion[16];
};
static_assert(sizeof(EW_VERSION_INFO) == 32 && offsetof(EW_VERSION_INFO, szVersion) == 16);

struct EW_FIRMWARE_INFO
{
    char szSoftwareVersion[80];
};
static_assert(sizeof(EW_FIRMWARE_INFO) == 80);

struct EWRSSIType
{
    WORD wRssi;  // dBm below zero, as a positive number
    BYTE bLevel; // the signal value as the driver stores it
    BYTE bUnused;
};
static_assert(sizeof(EWRSSIType) == 4 && offsetof(EWRSSIType, bLevel) == 2);

struct EWPLMNType
{
    char szCode[7];   // MCC and MNC, up to 6 digits
    BYTE bNameCoding; // 0 8-bit text, else UCS2
    char szName[82];
};
static_assert(sizeof(EWPLMNType) == 90 && offsetof(EWPLMNType, bNameCoding) == 7 &&
              offsetof(EWPLMNType, szName) == 8);

constexpr size_t kEwPlmnCodeDigits = 6;
constexpr BYTE kEwPlmnListMax = 20;
constexpr BYTE kEwPlmnAvailableBelow = 3;

struct EW_PLMN_LIST_ENTRY
{
    char achCode[6]; // digits, NUL-terminated when shorter than six
    BYTE bGsm;       // non-zero: a GSM network
    BYTE bForbidden;
    BYTE bStatus; // below 3: available
    BYTE abUnused[7];
};
static_assert(sizeof(EW_PLMN_LIST_ENTRY) == 16 && offsetof(EW_PLMN_LIST_ENTRY, bStatus) == 8);

// The payload of EW_SRV_EVENT_PLMN_ALL.
struct EW_PLMN_LIST
{
    BYTE bCount;
    EW_PLMN_LIST_ENTRY Entries[kEwPlmnListMax];
};
static_assert(sizeof(EW_PLMN_LIST) == 321 && offsetof(EW_PLMN_LIST, Entries) == 1);

// The service domains of SRVGetSrvDomain and of the net configuration.
enum EW_SRV_DOMAIN : DWORD
{
    EW_DOMAIN_NONE = 0,
    EW_DOMAIN_CIRCUIT = 1,
    EW_DOMAIN_PACKET = 2,
    EW_DOMAIN_BOTH = 3,
};

struct EW_NET_CONFIGURATION
{
    BYTE abUnused[20];
    DWORD dwServiceDomain;
};
static_assert(sizeof(EW_NET_CONFIGURATION) == 24 && offsetof(EW_NET_CONFIGURATION, dwServiceDomain) == 20);

constexpr size_t kEwSmscChars = 21;

struct EW_WMS_CONFIGURATION
{
    BYTE abUnused[10];
    char achServiceCentre[kEwSmscChars]; // not terminated when full
};
static_assert(sizeof(EW_WMS_CONFIGURATION) == 31 && offsetof(EW_WMS_CONFIGURATION, achServiceCentre) == 10);

// A list of message or phonebook item ids; the library owns ids until it is released.
#pragma pack(pop)
struct EW_ID_LIST
{
    DWORD dwCount;
    DWORD* pIds;
};
#pragma pack(push, 1)

// The message statuses of EWSMSMessage.
enum EW_SMS_STATUS : BYTE
{
    EW_SMS_RECEIVED_UNREAD = 1,
    EW_SMS_RECEIVED_READ = 2,
    EW_SMS_STORED_SENT = 3, // also what an outgoing copy is saved with
    EW_SMS_STORED_UNSENT = 4,
};

constexpr size_t kEwAddressChars = 33;
constexpr size_t kEwSmsDataBytes = 160;

struct EWSMSMessage
{
    BYTE bUnused;
    BYTE bStatus;
    char szAddress[kEwAddressChars];
    BYTE abYear[2]; // the low four bits of the first byte: the year within the decade
    BYTE bMonth;
    BYTE bDay;
    BYTE bHour;
    BYTE bMinute;
    BYTE bSecond;
    BYTE bCoding;
    BYTE bZero;
    DWORD dwDataLength; // bytes
    BYTE abData[kEwSmsDataBytes];
};
static_assert(sizeof(EWSMSMessage) == 208 && offsetof(EWSMSMessage, szAddress) == 2 &&
              offsetof(EWSMSMessage, abYear) == 35 && offsetof(EWSMSMessage, bCoding) == 42 &&
              offsetof(EWSMSMessage, dwDataLength) == 44 && offsetof(EWSMSMessage, abData) == 48);

struct EWSMSSendType
{
    char szAddress[kEwAddressChars];
    char szServiceCentre[kEwSmscChars];
    BYTE bCoding;       // EW_CODING_GSM7 or EW_CODING_UCS2
    DWORD dwDataLength; // septets for 7-bit, bytes for UCS2
    BYTE abData[kEwSmsDataBytes];
    BYTE abUnused[1];
    BYTE bFlag220; // 1
    BYTE bFlag221; // 1
    BYTE abTail[45];
};
static_assert(sizeof(EWSMSSendType) == 267 && offsetof(EWSMSSendType, szServiceCentre) == 33 &&
              offsetof(EWSMSSendType, bCoding) == 54 && offsetof(EWSMSSendType, dwDataLength) == 55 &&
              offsetof(EWSMSSendType, abData) == 59 && offsetof(EWSMSSendType, bFlag220) == 220);

constexpr size_t kEwPbNameBytes = 66;

struct EWPBItemType
{
    BYTE abName[kEwPbNameBytes];
    DWORD dwNameLength; // bytes
    BYTE bNameCoding;   // EW_CODING
    char szNumber[kEwAddressChars];
};
static_assert(sizeof(EWPBItemType) == 104 && offsetof(EWPBItemType, dwNameLength) == 66 &&
              offsetof(EWPBItemType, bNameCoding) == 70 && offsetof(EWPBItemType, szNumber) == 71);

#pragma pack(pop)
