// The records that the plug-in device and a plug-in library exchange. Every record begins with
// {version 1, its own size}; a record that carries strings continues with {bytes, block}, a block
// that the device allocates and the plug-in fills with NUL-terminated 8-bit texts. The plug-in is
// another vendor's DLL, so the layouts are fixed at 32 bits and a pointer travels in a pointer-sized
// field, which keeps the same source right at 64 bits.
#pragma once

#include "device/device_types.h"

#include <cstddef>

constexpr DWORD DD_RECORD_VERSION = 1;
constexpr DWORD DD_INTERFACE_VERSION = 1; // the one interface version a plug-in may answer

struct DD_RECORD_HEADER
{
    DWORD dwVersion;
    DWORD dwSize;
};

enum DD_CALLBACK_ENUM : DWORD
{
    DD_CB_SIM_LOCKED = 1,
    DD_CB_SIM_READY = 2,
    DD_CB_NO_SIM = 3,
    DD_CB_DIAL_STATUS = 4,
    DD_CB_CONNECTED = 5,
    DD_CB_DISCONNECTED = 6,
    DD_CB_DEVICE_REMOVED = 7,
    DD_CB_IOTA_STATUS = 8,
    DD_CB_DETACHED = 9,
    DD_CB_ATTACHED = 10,
    DD_CB_DEVICE_RESET = 11,
    DD_CB_SIGNAL_CHANGED = 12,
    DD_CB_REGISTRATION_CHANGED = 13,
    DD_CB_SMS_READY = 14,
    DD_CB_NEW_SMS = 15,
    DD_CB_USSD_MESSAGE = 16,
};

// Optional argument of a callback.
struct DD_CALLBACK_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwValue1;
    DWORD dwValue2;
    BYTE bValue3;
    BYTE abPad[3];
    BYTE* pData;
    BYTE abReserved[96];
};
WAN_ASSERT_LAYOUT32(sizeof(DD_CALLBACK_STRUCT) == 120);
WAN_ASSERT_LAYOUT32(offsetof(DD_CALLBACK_STRUCT, pData) == 20);

typedef WAN_RESULT_ENUM(__cdecl* DD_CALLBACK_FN)(DD_CALLBACK_ENUM code, DD_CALLBACK_STRUCT* data,
                                                 void* context);

// Argument of InitInterface; the plug-in may keep it for as long as it likes, so the device never frees it.
struct DD_INIT_INTERFACE_STRUCT
{
    DD_RECORD_HEADER Header;
    HANDLE hAbortEvent;
    DD_CALLBACK_FN pfnCallback;
    void* pContext; // handed back with every callback
    DWORD dwCardType;
};
WAN_ASSERT_LAYOUT32(sizeof(DD_INIT_INTERFACE_STRUCT) == 24);

struct DD_CONN_PROFILE_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    BYTE bValid;
    BYTE abPad1[3];
    DWORD dwServiceType;
    char* pszDialNumber;
    char* pszPhonebook;
    char* pszUserName;
    char* pszPassword;
    char* pszIpAddress;
    char* pszDns1;
    char* pszDns2;
    char* pszWins1;
    char* pszWins2;
    char* pszApn;
    DWORD dwProfile;
    char* pszMipNai;
    char* pszMipHomeAddr;
    char* pszMipPrimaryHa;
    char* pszMipSecondaryHa;
    char* pszMipMnAaaSpi;
    char* pszMipMnHaSpi;
    char* pszMipMnAaaSecret;
    char* pszMipMnHaSecret;
    BYTE bMipReverseTunneling;
    BYTE bMipNaiFlags;
    BYTE bMipMnAaaSpiFlags;
    BYTE bMipMnHaSpiFlags;
    BYTE bMipMnAaaSecretFlags;
    BYTE bMipMnHaSecretFlags;
    BYTE abPad2[2];
    char* pszQos;
    char* pszGprsAuth;
    DWORD dwBearerServiceType; // sent only
};
WAN_ASSERT_LAYOUT32(sizeof(DD_CONN_PROFILE_STRUCT) == 120);
WAN_ASSERT_LAYOUT32(offsetof(DD_CONN_PROFILE_STRUCT, dwProfile) == 64);
WAN_ASSERT_LAYOUT32(offsetof(DD_CONN_PROFILE_STRUCT, bMipReverseTunneling) == 100);
WAN_ASSERT_LAYOUT32(offsetof(DD_CONN_PROFILE_STRUCT, pszQos) == 108);

struct DD_HW_INFO_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* pszComPort;
    char* pszFwVersion;
    char* pszHwVersion;
    char* pszSerialNumber;
    char* pszManufacturer;
    char* pszModemIdentify;
    char* pszRevisionNumberIdentity;
    char* pszRevisionBuildDate;
    char* pszImei;
    DWORD dwBaudRate;
    BYTE cParity;
    BYTE byDataBits;
    BYTE abPad[2];
    DWORD dwStopBits;
};
WAN_ASSERT_LAYOUT32(sizeof(DD_HW_INFO_STRUCT) == 64);
WAN_ASSERT_LAYOUT32(offsetof(DD_HW_INFO_STRUCT, dwBaudRate) == 52);

struct DD_ACCESS_INFO_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* pszAccessText;
    DWORD dwHomeNetwork;
    char* pszImsi;
    char* pszSubNumber;
    char* pszMsid;
    char* pszIccId;
    char* pszSmsCenterAddr;
    char* pszSmsEmailRelay;
    DWORD dwNumProfiles;
    DWORD dwActiveProfile;
    DWORD dwNumNams;
    DWORD dwActiveNam;
};
WAN_ASSERT_LAYOUT32(sizeof(DD_ACCESS_INFO_STRUCT) == 64);
WAN_ASSERT_LAYOUT32(offsetof(DD_ACCESS_INFO_STRUCT, dwNumProfiles) == 48);

struct DD_NET_INFO_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwServiceType;
    int nRssiDbm;
    DWORD dwSignalPercent;
    BYTE bPlmnModeFlag;
    BYTE bOprSelectionMode;
    BYTE abPad[2];
    DWORD dwRegStatus;
    DWORD dwGprsRegStatus;
};
WAN_ASSERT_LAYOUT32(sizeof(DD_NET_INFO_STRUCT) == 32);

struct DD_CARRIER_INFO_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* pszCarrier;
    char* pszNwkOprId;
    DWORD dwLac;
    DWORD dwCellId;
    BYTE abReserved[12];
};
WAN_ASSERT_LAYOUT32(sizeof(DD_CARRIER_INFO_STRUCT) == 44);

struct DD_CONN_STATUS_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* pszAdapterName;
    char* pszAdapterDescription;
    DWORD dwIpAddress;
    DWORD dwGatewayAddress;
    DWORD dwBytesSent;
    DWORD dwBytesReceived;
    DWORD dwBps;
    DWORD dwRasMsgId;
};
WAN_ASSERT_LAYOUT32(sizeof(DD_CONN_STATUS_STRUCT) == 48);

struct DD_DEV_STATUS_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwSupportedPowerLevel;
    DWORD dwPowerLevel;
    BYTE bPinState;
    BYTE abPad[3];
    DWORD dwBatteryLevel;
    DWORD dwPortError;
};
WAN_ASSERT_LAYOUT32(sizeof(DD_DEV_STATUS_STRUCT) == 28);

// Sent only. In the block the instance id comes first, then the driver key, then the device name.
struct DD_REG_INFO_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* pszDeviceName;
    char* pszDriverKey;
    char* pszDeviceInstanceId;
};
WAN_ASSERT_LAYOUT32(sizeof(DD_REG_INFO_STRUCT) == 28);

// The triplet carries no header values: its first two words are sent as 0.
struct DD_TRIPLET_STRUCT
{
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwBlockBytes; // the input's length + kTripletOutputBytes + its terminator
    char* pBlock;
    DWORD dwCardKind;
    DWORD dwStatus;
    char* pszRand; // at the start of the block
    char* pszKc;
    char* pszSres;
};
WAN_ASSERT_LAYOUT32(sizeof(DD_TRIPLET_STRUCT) == 36);

// One entry of an operator scan; the bytes the device does not read are the plug-in's.
struct DD_OPERATOR_ENTRY
{
    BYTE abUnread1[16];
    char* pszLongName;
    char* pszStatus; // decimal text of the +COPS status
    BYTE abUnread2[8];
    char* pszShortName;
    DWORD dwOperatorId;
    DWORD dwAct; // OP_INFO_ACT_ENUM
};
WAN_ASSERT_LAYOUT32(sizeof(DD_OPERATOR_ENTRY) == 44);
WAN_ASSERT_LAYOUT32(offsetof(DD_OPERATOR_ENTRY, pszShortName) == 32);

struct DD_OPERATOR_LIST_STRUCT
{
    DD_RECORD_HEADER Header;
    DWORD dwCount; // written by the plug-in
    DWORD dwBlockBytes;
    char* pBlock; // DD_OPERATOR_ENTRY[dwCount]
};
WAN_ASSERT_LAYOUT32(sizeof(DD_OPERATOR_LIST_STRUCT) == 20);
