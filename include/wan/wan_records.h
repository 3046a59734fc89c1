// Records that the caller exchanges with the library: phonebook, SMS, GPS and operator scans.
// Every caller record begins with its version and its size in bytes; a mismatch answers
// WAN_RESULT_INVALID_VERSION. Texts are zero-terminated UTF-16 and their byte counts include the
// terminator. Pointers travel in pointer-sized fields, so the records are right at both widths;
// the offsets asserted below are those of the 32-bit library.
#pragma once

#include <cstddef>

#include <wan/wan_containers.h>
#include <wan/wan_string.h>
#include <wan/wan_types.h>

#if defined(_WIN64)
#define WAN_ASSERT_LAYOUT32(expr)
#else
#define WAN_ASSERT_LAYOUT32(expr) static_assert(expr, #expr)
#endif

// ---------------------------------------------------------------------------------------------------------
// Phonebook records (version 4).

enum WAN_PB_FIELD_TYPE_ENUM : DWORD
{
    WAN_PB_FIELD_NAME = 1,
    WAN_PB_FIELD_NUMBER = 2,
};

struct WAN_PB_FIELD_STRUCT
{
    DWORD dwFieldType;    // WAN_PB_FIELD_TYPE_ENUM
    DWORD dwLength;       // bytes of the text with its terminator; 0 for an empty name
    const wchar_t* pText; // UTF-16 text
    DWORD dwTag;          // carried into the stored number on writing; 0 on reading
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_PB_FIELD_STRUCT) == 16);

struct WAN_PB_ENTRY_STRUCT
{
    DWORD dwVersion; // 4
    DWORD dwSize;    // 24
    DWORD dwStorage; // WAN_DEV_MEM_ENUM
    DWORD dwIndex;
    DWORD dwFieldCount;
    WAN_PB_FIELD_STRUCT* pFields;
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_PB_ENTRY_STRUCT) == 24);

struct WAN_PB_PARAMS_STRUCT
{
    DWORD dwVersion;      // 4
    DWORD dwSize;         // 16
    DWORD dwStorageMask;  // phonebook storages that the device offers
    DWORD dwEncodingKind; // 2 when the device codes all strings in UCS2, else 1
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_PB_PARAMS_STRUCT) == 16);

struct WAN_PB_STATUS_STRUCT
{
    DWORD dwVersion; // 4
    DWORD dwSize;    // 36
    DWORD dwStorage; // set by the caller
    DWORD dwHighestIndex;
    DWORD dwEntriesRead; // entries read from the storage
    DWORD dwFieldTypes;  // number of field types
    BYTE bReserved;
    BYTE bNameField;   // 1
    BYTE bNumberField; // 1
    BYTE bEmailField;
    BYTE bGroupField;
    BYTE abUnused[7];
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_PB_STATUS_STRUCT) == 36);
WAN_ASSERT_LAYOUT32(offsetof(WAN_PB_STATUS_STRUCT, bGroupField) == 28);

// ---------------------------------------------------------------------------------------------------------
// SMS records (version 2).

enum WAN_SMS_CODING_ENUM : DWORD
{
    WAN_SMS_CODING_DEFAULT = 0, // on sending: the driver chooses
    WAN_SMS_CODING_7BIT = 1,
    WAN_SMS_CODING_8BIT = 2,
    WAN_SMS_CODING_UCS2 = 4,
};

// Status bits of a message, in headers, filters and the message cache.
enum WAN_SMS_STATUS_ENUM : DWORD
{
    WAN_SMS_STATUS_READ = 0x1,
    WAN_SMS_STATUS_UNREAD = 0x2,
    WAN_SMS_STATUS_SENT = 0x4,
    WAN_SMS_STATUS_UNSENT = 0x8,
    WAN_SMS_STATUS_INCOMPLETE = 0x10, // parts of a concatenated message are missing
    WAN_SMS_STATUS_STORE_UNSENT = 0x20,
    WAN_SMS_STATUS_NONE = 0x8000,
};

enum WAN_SMS_TYPE_ENUM : DWORD
{
    WAN_SMS_TYPE_SMS = 1,
    WAN_SMS_TYPE_EMAIL = 2, // an e-mail relay message
};

// A point in time or a relative period as the SMS records carry it.
struct WAN_SMS_TIME_STRUCT
{
    WORD wYear;
    BYTE bMonth;
    BYTE bDay;
    BYTE bHour;
    BYTE bMinute;
    DWORD dwSeconds; // with month or day 0 (validity): a relative period in seconds, 0 none
    LONG lZone;      // quarter hours, negative west of Greenwich
    DWORD dwUnused;
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_SMS_TIME_STRUCT) == 20);

struct WAN_SMS_HEADER_STRUCT
{
    DWORD dwVersion;  // 2
    DWORD dwSize;     // 104
    DWORD dwType;     // WAN_SMS_TYPE_ENUM; as a filter a mask
    BYTE bNew;        // not handed out before; as a filter 1 = only new messages
    BYTE abPad[3];    // 0
    DWORD dwTextSize; // bytes with the terminator
    DWORD dwMessageId;
    DWORD dwStatus;  // WAN_SMS_STATUS_ENUM bits
    DWORD dwCoding;  // WAN_SMS_CODING_ENUM
    DWORD dwStorage; // WAN_DEV_MEM_ENUM; as a filter a mask
    DWORD dwClass;   // (1 << class), 0 none; as a filter a mask
    WAN_SMS_TIME_STRUCT Validity;
    WAN_SMS_TIME_STRUCT TimeStamp;
    wchar_t* pAddress;       // originator, or the e-mail address of a relay message
    wchar_t* pSecondAddress; // destination of a stored outgoing message; the recipient on sending
    wchar_t* pReplyAddress;
    DWORD dwUnused;
    wchar_t* pSubject;
    wchar_t* pText;
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_SMS_HEADER_STRUCT) == 104);
WAN_ASSERT_LAYOUT32(offsetof(WAN_SMS_HEADER_STRUCT, Validity) == 40);
WAN_ASSERT_LAYOUT32(offsetof(WAN_SMS_HEADER_STRUCT, TimeStamp) == 60);
WAN_ASSERT_LAYOUT32(offsetof(WAN_SMS_HEADER_STRUCT, pAddress) == 80);
WAN_ASSERT_LAYOUT32(offsetof(WAN_SMS_HEADER_STRUCT, pText) == 100);

struct WAN_SMS_SET_PARAMS_STRUCT
{
    DWORD dwVersion;        // 2
    DWORD dwSize;           // 32
    DWORD dwReceiveStorage; // WAN_DEV_MEM_ENUM
    DWORD dwPollInterval;   // seconds; 0 stops polling
    DWORD dwServiceCentreSize;
    DWORD dwRelaySize; // not 0 requires pRelay
    wchar_t* pServiceCentre;
    wchar_t* pRelay;
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_SMS_SET_PARAMS_STRUCT) == 32);

struct WAN_SMS_PARAMS_STRUCT
{
    DWORD dwVersion; // 2
    DWORD dwSize;    // 60
    WAN_SMS_SET_PARAMS_STRUCT Current;
    DWORD dwReadableStorages;
    DWORD dwWritableStorages;
    DWORD dwReceiveStorages;
    DWORD dwFixed5;
    DWORD dwFixed2;
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_SMS_PARAMS_STRUCT) == 60);

struct WAN_SMS_STATUS_STRUCT
{
    DWORD dwVersion; // 2
    DWORD dwSize;    // 20
    DWORD dwStorage; // set by the caller
    DWORD dwCapacity;
    DWORD dwFree;
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_SMS_STATUS_STRUCT) == 20);

// ---------------------------------------------------------------------------------------------------------
// GPS (version 1).

struct WAN_GPS_COORDINATE
{
    LONG lDegrees; // carries the sign of the coordinate
    LONG lMinutes;
    LONG lSecondsX1000; // seconds times 1,000
};

struct WAN_DEV_GPS_DATA
{
    DWORD dwVersion; // 1
    DWORD dwSize;    // 56
    WAN_GPS_COORDINATE Latitude;
    WAN_GPS_COORDINATE Longitude;
    DWORD dwUnused;
    DWORD dwInfoType; // WAN_DEV_GPS_INFO_TYPE
    SYSTEMTIME FixTime;
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_DEV_GPS_DATA) == 56);

// ---------------------------------------------------------------------------------------------------------
// One entry of an operator scan.

struct OPERATOR_INFO_STRUCT
{
    DWORD nStatus; // +COPS=? status: 0 unknown, 1 available, 2 current, 3 forbidden
    CString strLongName;
    CString strShortName;
    DWORD dwOperatorId; // numeric id, the value that SelectOperator takes
    OP_INFO_ACT_ENUM AcT;
};
WAN_ASSERT_LAYOUT32(sizeof(OPERATOR_INFO_STRUCT) == 20);

typedef CArray<OPERATOR_INFO_STRUCT, OPERATOR_INFO_STRUCT> COperatorInfoArray;
