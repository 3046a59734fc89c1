// The calling convention, result codes and records of the Sierra Wireless EV-DO library, as the driver
// builds and reads them.
//
// Only the fields that the driver uses are named; the rest is reserved space, and every record is
// zeroed before the driver fills it. Where the library's own size of a record is not known (the open
// record, the base-station and home-SID records, the notification), the driver passes or reads it inside a
// larger zeroed buffer. docs/sierra-cdma.md lists these as unproved on a real card.
#pragma once

#include "cdmasdk/sierra/swi_cdma_records.h"

#include <windows.h>

#include <cstddef>

// Every entry of the EV-DO library is a plain C function with the caller cleaning the stack.
#define SWI_EVDO_CALL __cdecl

typedef DWORD SWI_EVDO_RCODE;
constexpr SWI_EVDO_RCODE SWI_EVDO_RCODE_OK = 0;
// SwiSetNDISPrefMode's answer while a data call is up: the mode cannot change.
constexpr SWI_EVDO_RCODE SWI_EVDO_RCODE_IN_DATA_CALL = 0x390;

// What the library hands to the registered callback: 32-bit words, word 0 the id, words 1 to 3 its
// values. Notification 48 carries a NUL-terminated reason text from byte 12 on.
struct SWI_EVDO_NOTIFICATION
{
    DWORD dwId;
    DWORD dwValue[2]; // words 1 and 2
    union
    {
        DWORD dwWords[13]; // words 3 to 15
        char szReason[52];
    };
};
static_assert(offsetof(SWI_EVDO_NOTIFICATION, szReason) == 12 && sizeof(SWI_EVDO_NOTIFICATION) == 64);

typedef void(SWI_EVDO_CALL* SWI_EVDO_CALLBACK)(const SWI_EVDO_NOTIFICATION* notification);

// What SwiApiOpenEx fills: the card's model code at byte 32.
struct SWI_EVDO_OPEN_INFO
{
    BYTE reserved[32];
    DWORD dwDeviceModel;
    BYTE reserved2[476];
};
static_assert(offsetof(SWI_EVDO_OPEN_INFO, dwDeviceModel) == 32);
constexpr DWORD kSwiEvdoModelAc595 = 5;

// What SwiPstGetHomeSidNid fills: the home SID first.
struct SWI_EVDO_HOME_SID_NID
{
    WORD wHomeSid;
    BYTE reserved[254];
};

// What SwiGetNamInfo fills beside the count: only the low 16 bits of the count are read.
struct SWI_EVDO_NAM_INFO
{
    DWORD dwNamCount;
    BYTE reserved[252];
};

// What SwiGetNDISMode fills: the mode is in force when the first byte is set and the second value is 1.
struct SWI_EVDO_NDIS_MODE
{
    DWORD dwEnabled; // only its first byte counts
    DWORD dwActive;
};
static_assert(sizeof(SWI_EVDO_NDIS_MODE) == 8);

// The NAI buffer of a Mobile IP profile.
constexpr DWORD kSwiEvdoNaiBytes = 73;
