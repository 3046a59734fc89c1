// Generic requests: work that must run on the event processor for a caller that wants an answer.
// Each id has its parameter block; the caller-side operations fill the block, the processor runs the
// request on the device and writes the answer into the block. A block with a result field presets
// it to WAN_RESULT_FAILED, so a request that finds no device answers "failed".
#pragma once

#include <wan/wan_interface.h>

#include "device/device_types.h"

#include <vector>

namespace VelnorFsmGprs
{

enum E_GENERIC_ACTIONS : DWORD
{
    GENERIC_NONE = 0,
    GENERIC_SYNC_PHONEBOOK = 1,
    GENERIC_SMS_DELETED_OFFLINE = 2,
    GENERIC_SET_ACTIVE_PROFILE = 3,
    GENERIC_SET_USR_CONN_PROFILE = 4,
    GENERIC_INITIATE_IOTA = 5,
    GENERIC_SET_DEVICE_LOCK = 6,
    GENERIC_SET_PHONE_NUM = 7,
    GENERIC_SET_MSID = 8,
    GENERIC_GET_SMS_CENTER_ADDR = 10,
    GENERIC_SET_PIN = 11,
    GENERIC_SET_SIM_SECURITY = 12,
    GENERIC_CHANGE_PIN = 13,
    GENERIC_GET_LAST_MIP_ERROR = 14,
    GENERIC_VERIFY_MSL = 15,
    GENERIC_SELECT_SERVICE = 16,
    GENERIC_GET_SERVICE_SELECTION = 17,
    GENERIC_SET_ACTIVE_NAM = 18,
    GENERIC_SET_SMS_PARAMS = 19,
    GENERIC_GET_SMS_PARAMS = 20,
    GENERIC_GET_SMS_STATUS = 21,
    GENERIC_READ_SMS = 22,
    GENERIC_SEND_SMS = 23,
    GENERIC_DELETE_SMS = 24,
    GENERIC_GET_PB_PARAMS = 25,
    GENERIC_GET_PB_STATUS = 26,
    GENERIC_READ_PHONEBOOK = 27,
    GENERIC_WRITE_PHONEBOOK = 28,
    GENERIC_ADD_PB_ENTRY = 29,
    GENERIC_DELETE_PB_ENTRY = 30,
    GENERIC_TRIPLET_REQUEST = 31,
    GENERIC_NO_PDP_CONTEXT = 32,
    GENERIC_IOTA_STATUS = 33,
    GENERIC_SET_USSD = 35,
    GENERIC_SEND_USSD = 36,
    GENERIC_SELECT_OPERATOR = 37,
    GENERIC_SET_POWER_LEVEL = 38,
    GENERIC_GET_USR_CONN_PROFILE = 39,
    GENERIC_GET_GPS_DATA = 40,
    GENERIC_GET_SUPPORTED_GPS_INFO_TYPE = 41,
    GENERIC_SET_GPS_INFO_TYPE = 42,
};

// --- parameter blocks -------------------------------------------------------------------------------------
// Blocks that only carry inputs hold copies of the caller's texts, so that a request queued without
// waiting never reads memory that its caller has let go.

struct GENERIC_TEXT_REQUEST // 6, 7, 8, 15
{
    CString text;
};

struct GENERIC_NUMBER_REQUEST // 3, 18
{
    int nValue;
};

struct GENERIC_SET_PIN_REQUEST // 11
{
    CString pin; // the PIN, or the new PIN when a PUK follows
    CString puk; // empty when none
};

struct GENERIC_SIM_SECURITY_REQUEST // 12
{
    CString pin;
    bool bEnable;
};

struct GENERIC_CHANGE_PIN_REQUEST // 13
{
    CString newPin;
    CString currentPin;
    DWORD dwWhich; // DEV_SIM_PIN_REQUIRED or DEV_SIM_PIN2_REQUIRED
};

struct GENERIC_MIP_ERROR_REQUEST // 14
{
    UINT nError;
};

struct GENERIC_SERVICE_SELECTION_REQUEST // 17
{
    DWORD dwExtra;
    SERVICE_FEATURES_ENUM eAnswer;
};

struct GENERIC_SET_SMS_PARAMS_REQUEST // 19
{
    const WAN_SMS_SET_PARAMS_STRUCT* pParams;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_GET_SMS_PARAMS_REQUEST // 20
{
    WAN_SMS_PARAMS_STRUCT* pParams;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_SMS_STATUS_REQUEST // 21
{
    DWORD dwUnused;
    WAN_SMS_STATUS_STRUCT* pStatus;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_READ_SMS_REQUEST // 22
{
    DWORD* pBufferBytes;
    DWORD* pCount;
    DWORD* pTextBytes;
    BYTE* pText;
    WAN_SMS_HEADER_STRUCT* pOut;
    const WAN_SMS_HEADER_STRUCT* pFilter;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_SEND_SMS_REQUEST // 23
{
    const WAN_SMS_HEADER_STRUCT* pMessage;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_DELETE_SMS_REQUEST // 24
{
    DWORD dwIndex;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_PB_PARAMS_REQUEST // 25
{
    WAN_PB_PARAMS_STRUCT* pParams;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_PB_STATUS_REQUEST // 26
{
    WAN_PB_STATUS_STRUCT* pStatus;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_READ_PHONEBOOK_REQUEST // 27
{
    WAN_DEV_MEM_ENUM eStorage;
    DWORD* pBufferBytes;
    DWORD* pCount;
    WAN_PB_ENTRY_STRUCT* pEntries;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_WRITE_PHONEBOOK_REQUEST // 28
{
    WAN_DEV_MEM_ENUM eStorage;
    DWORD* pCount;
    WAN_PB_ENTRY_STRUCT* pEntries;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_ADD_PB_ENTRY_REQUEST // 29
{
    WAN_DEV_MEM_ENUM eStorage;
    WAN_PB_ENTRY_STRUCT* pEntry;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_DELETE_PB_ENTRY_REQUEST // 30
{
    WAN_DEV_MEM_ENUM eStorage;
    DWORD dwIndex;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_SET_USSD_REQUEST // 35
{
    BYTE bEnable;
    WAN_RESULT_ENUM eResult;
};

// The text is the block's own copy of the caller's bytes.
struct GENERIC_SEND_USSD_REQUEST // 36
{
    std::vector<BYTE> text;
    int nLength;
    BYTE bDcs;
    WAN_RESULT_ENUM eResult;
};

// Also what a device hands over with event 22 for an operator selection of its own.
struct GENERIC_SELECT_OPERATOR_REQUEST // 37
{
    int nOperator;
    OP_INFO_ACT_ENUM eAct;
};

struct GENERIC_POWER_LEVEL_REQUEST // 38
{
    WAN_DEV_POWER_LEVEL_ENUM eLevel;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_GPS_DATA_REQUEST // 40
{
    WAN_DEV_GPS_DATA* pData;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_GPS_TYPES_REQUEST // 41
{
    DWORD dwTypes;
    WAN_RESULT_ENUM eResult;
};

struct GENERIC_SET_GPS_TYPE_REQUEST // 42
{
    WAN_DEV_GPS_INFO_TYPE eType;
    WAN_RESULT_ENUM eResult;
};

// Ids 1, 16 and 33 carry the value itself in place of a block.
inline void* GenericValue(DWORD value)
{
    return reinterpret_cast<void*>(static_cast<UINT_PTR>(value));
}
inline DWORD GenericValueOf(void* param)
{
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(param));
}

} // namespace VelnorFsmGprs
