// The records and result codes of Nokia's WWAN SDK ("WwanSDK.dll") that the Nokia GSM driver passes or
// reads. Every entry answers a 32-bit result code, 0 for success. Which calling convention the library
// uses is not documented; one macro states the choice for every entry (see docs/nokia-wwan-sdk.md).
#pragma once

#include <windows.h>

#include <cstddef>

#define WWAN_CALL __cdecl

typedef DWORD WWAN_RESULT;
constexpr WWAN_RESULT WWAN_OK = 0;
constexpr WWAN_RESULT WWAN_ERROR_INSUFFICIENT_BUFFER = 0xC4110023;

// The event callback: the event id and its parameter; the driver answers 0.
typedef DWORD(WWAN_CALL* WWAN_EVENT_CALLBACK)(DWORD eventId, DWORD parameter);

// One entry of the subscription array.
struct WWAN_EVENT_ENTRY
{
    DWORD dwEventId;
    DWORD dwReserved; // 0
};
static_assert(sizeof(WWAN_EVENT_ENTRY) == 8);

constexpr DWORD kWwanTextBufferChars = 256;

// The outgoing SMS record; the driver zero-fills it before writing its fields.
struct WWAN_SMS_SEND
{
    BYTE abReserved0[8];
    BYTE bOne; // 1
    BYTE bReserved9;
    BYTE bDataCoding;
    BYTE bAddressLength; // bytes of abAddress used
    BYTE abAddress[12];  // semi-octet address
    BYTE abReserved24[13];
    BYTE bValidityLength; // 0 none, 1 relative, 7 absolute
    BYTE abValidity[7];
    BYTE abReserved45[3];
    WORD wUserDataLength;
    BYTE abReserved50[2];
    DWORD dwUserDataBytes;
    BYTE* pUserData; // owned by the driver, freed after the send returns
};
#if !defined(_WIN64)
static_assert(sizeof(WWAN_SMS_SEND) == 60 && offsetof(WWAN_SMS_SEND, bDataCoding) == 10 &&
              offsetof(WWAN_SMS_SEND, abAddress) == 12 && offsetof(WWAN_SMS_SEND, bValidityLength) == 37 &&
              offsetof(WWAN_SMS_SEND, wUserDataLength) == 48 &&
              offsetof(WWAN_SMS_SEND, dwUserDataBytes) == 52 && offsetof(WWAN_SMS_SEND, pUserData) == 56);
#endif

#pragma pack(push, 1)
// The received-SMS record of kind 3.
struct WWAN_SMS_RECEIVED
{
    BYTE bFirstOctet;
    BYTE bProtocolId;
    BYTE bDataCoding;
    BYTE abTimeStamp[7]; // year, month, day, hour, minute, second, zone
    BYTE bCentreLength;
    BYTE abCentre[12];
    BYTE bOriginLength;
    BYTE abOrigin[12];
    BYTE abReserved36[4];
    DWORD dwUserDataLength;
    BYTE* pUserData; // the driver's buffer of dwUserDataLength bytes
};
#pragma pack(pop)
#if !defined(_WIN64)
static_assert(sizeof(WWAN_SMS_RECEIVED) == 48 && offsetof(WWAN_SMS_RECEIVED, bCentreLength) == 10 &&
              offsetof(WWAN_SMS_RECEIVED, bOriginLength) == 23 &&
              offsetof(WWAN_SMS_RECEIVED, abOrigin) == 24 &&
              offsetof(WWAN_SMS_RECEIVED, dwUserDataLength) == 40 &&
              offsetof(WWAN_SMS_RECEIVED, pUserData) == 44);
#endif

// The name of a result code; "Unknown" for a code outside the table.
const char* WwanResultName(WWAN_RESULT code);
