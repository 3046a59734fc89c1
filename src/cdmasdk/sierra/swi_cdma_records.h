// The calling convention, result codes and records of the Sierra Wireless CDMA SDK, as the driver
// builds and reads them.
//
// Only the fields that the driver uses are named; the rest is reserved space, and every record is
// zeroed before the driver fills it. Where the library's own size of a record is not known (the
// base-station record), the driver passes it inside a larger zeroed buffer. docs/sierra-cdma.md lists
// these as unproved on a real card.
#pragma once

#include <windows.h>

#include <cstddef>

// Every entry of the CDMA SDK is a plain function with the caller cleaning the stack; the decorated
// names of its SMS entries say so ("YA").
#define SWI_CDMA_CALL __cdecl

typedef DWORD SWI_CDMA_RCODE;
constexpr SWI_CDMA_RCODE SWI_CDMA_RCODE_OK = 0;

// The notification that the library hands to the registered callback: word 0 the id, words 1 to 3
// its values (for 53 and 54 only the low 16 bits of word 2 count). Notification 16 carries a fourth.
struct SWI_CDMA_NOTIFICATION
{
    DWORD dwId;
    DWORD dwValue[4];
};
static_assert(offsetof(SWI_CDMA_NOTIFICATION, dwValue) == 4);

typedef void(SWI_CDMA_CALL* SWI_CDMA_CALLBACK)(const SWI_CDMA_NOTIFICATION* notification);

// What SwiGetCurrentBaseStation fills; only the protocol revision is read.
struct SWI_CDMA_BASE_STATION
{
    WORD wProtocolRevision;
    BYTE reserved[510];
};

// What SwiGetSMSMessageStatus fills: the sum of the two first counts is the number of new messages.
struct SWI_CDMA_SMS_STATUS
{
    DWORD dwSize; // 16
    DWORD dwNewCount;
    DWORD dwOtherNewCount;
    DWORD dwReserved;
};
static_assert(sizeof(SWI_CDMA_SMS_STATUS) == 16);

// What SwiRetrieveSMSMessage fills with one message, into a buffer of the driver's.
struct SWI_CDMA_SMS_RETRIEVE
{
    DWORD dwSize; // the record's own size
    BYTE reserved[228];
    char* pMessage;     // a buffer of kSmsMessageBytes
    DWORD dwMessageMax; // its usable length
    DWORD dwReserved;
};
#if !defined(_WIN64)
static_assert(sizeof(SWI_CDMA_SMS_RETRIEVE) == 244 && offsetof(SWI_CDMA_SMS_RETRIEVE, pMessage) == 232 &&
              offsetof(SWI_CDMA_SMS_RETRIEVE, dwMessageMax) == 236);
#endif
constexpr DWORD kSwiCdmaSmsMessageBytes = 241;

// The text that SwiIsSMSIOTATrigger copies out of a trigger message.
constexpr DWORD kSwiCdmaIotaTriggerBytes = 256;
