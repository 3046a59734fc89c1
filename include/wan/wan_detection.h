// Device detection: the exported functions through which a program finds the cellular cards and
// modems attached to the PC, and the records that they exchange. Records of versions 1 and 2 from
// older callers are converted on the way in and out.
#pragma once

#include <wan/wan_records.h>

class CBaseDevice;

// Device type: the catalogue's "Interface" parameter and the selector of the device factories.
enum WAN_DEV_INTERFACE_ENUM : DWORD
{
    WAN_DEV_NONE = 0,
    WAN_DEV_GPRS_GENERIC = 1,
    WAN_DEV_GPRS_NOVATEL = 2,
    WAN_DEV_GPRS_SIERRA = 3,
    WAN_DEV_GPRS_GENERIC_4 = 4,
    WAN_DEV_GPRS_OPTION_DEV = 5,
    WAN_DEV_GPRS_BENQ = 6,
    WAN_DEV_GPRS_ERICSSON = 7,
    WAN_DEV_GPRS_SEIKO = 8,
    WAN_DEV_GPRS_OPTION = 9,
    WAN_DEV_GPRS_RIM = 10,
    WAN_DEV_CDMA_GENERIC = 11,
    WAN_DEV_CDMA_NOVATEL = 12,
    WAN_DEV_CDMA_SIERRA = 13,
    WAN_DEV_CDMA_SIERRA_SMS = 14,
    WAN_DEV_CDMA_AIRPRIME = 16,
    WAN_DEV_CDMA_GROWELL = 17,
    WAN_DEV_CDMA_NWT_EVDO = 19,
    WAN_DEV_CDMA_TYPE20 = 20,
    WAN_DEV_PHS_GENERIC = 21,
    WAN_DEV_PHS_PIN = 22,
    WAN_DEV_PHS_AIRH = 23,
    WAN_DEV_FOMA_GENERIC = 24,
    WAN_DEV_PHS_ASTEL = 25,
    WAN_DEV_FOMA_GENERIC_26 = 26,
    WAN_DEV_FOMA_MOTOROLA = 27,
    WAN_DEV_GPRS_NOVATEL_31 = 31,
    WAN_DEV_GPRS_HUAWEI_GENERIC = 32,
    WAN_DEV_GPRS_HUAWEI = 50,
    WAN_DEV_GPRS_NWT_PHOENIX = 51,
    WAN_DEV_GPRS_NOKIA = 52,
    WAN_DEV_GPRS_HTC = 53,
    WAN_DEV_CDMA_RIM = 60,
    WAN_DEV_CDMA_TYPE62 = 62,
    WAN_DEV_CDMA_TYPE63 = 63,
    WAN_DEV_CDMA_SIERRA_EVDO = 64,
    WAN_DEV_DYNAMIC = 70, // the plug-in device
};

enum WAN_DEV_STRING_INDEX
{
    WAN_DEV_STR_FRIENDLY_NAME = 0,
    WAN_DEV_STR_DRIVER_KEY = 1,
    WAN_DEV_STR_HARDWARE_IDS = 2, // a list of strings ended by an empty string
    WAN_DEV_STR_PORT_NAME = 3,
    WAN_DEV_STR_INSTANCE_ID = 4,
    WAN_DEV_STR_MANUFACTURER = 5,
    WAN_DEV_STR_MODEL = 6,
    WAN_DEV_STR_REVISION = 7,
    WAN_DEV_STR_REVISION_DATE = 8,
    WAN_DEV_STR_IMEI = 9,
    WAN_DEV_STR_OWN_NUMBER = 10,
    WAN_DEV_STR_DEVICE_DLL = 11,
    WAN_DEV_STR_COUNT = 12,
};

enum WAN_DEV_FEATURE_INDEX
{
    WAN_DEV_FEAT_PHONEBOOK_MEMS = 0,
    WAN_DEV_FEAT_SMS_MEMS,
    WAN_DEV_FEAT_COMM_TYPE,
    WAN_DEV_FEAT_SCCS_SUPPORT,
    WAN_DEV_FEAT_ENCODES_ALL_STRINGS,
    WAN_DEV_FEAT_SUPPORTS_SE_PB_EXTENSIONS,
    WAN_DEV_FEAT_HOLD_SERVICE_TYPE,
    WAN_DEV_FEAT_SPLIT_SMS_REQUESTS,
    WAN_DEV_FEAT_SERVICES,
    WAN_DEV_FEAT_CARD_TYPE,
    WAN_DEV_FEAT_PIN_LOCK,
    WAN_DEV_FEAT_POLLED_IO,
    WAN_DEV_FEAT_RIM_PROBE,
    WAN_DEV_FEAT_DISABLE_PLMN_LOCK_QUERY,
    WAN_DEV_FEAT_COUNT = 14,
};

enum WAN_DEV_CLASS_ENUM : DWORD
{
    WAN_DEV_CLASS_MODEM = 0,
    WAN_DEV_CLASS_PORTS = 1,
};

constexpr DWORD WAN_DEVICE_INFO_VERSION = 3;
constexpr DWORD WAN_DEVICE_INFO_VERSION_1 = 1;
constexpr DWORD WAN_DEVICE_INFO_VERSION_2 = 2;

// Origin of every record that the enumeration builds.
constexpr BYTE WAN_DEV_ORIGIN_ENUMERATION = 2;

// One detected device, version 3.
struct WAN_DEVICE_INFO_STRUCT
{
    DWORD Version; // 3
    DWORD Size;    // 152
    BYTE SubDevice;
    BYTE abReserved1[3];
    DWORD Interface; // WAN_DEV_INTERFACE_ENUM; 0 = no type known
    BYTE Origin;     // 2 in every record that the enumeration builds
    BYTE abReserved2[3];
    DWORD PoolSize;
    BYTE* Pool; // every non-null string points into it
    BYTE RequiresProbe;
    BYTE Probed;
    BYTE Supported;
    BYTE NotPresent;
    DWORD DeviceClass; // WAN_DEV_CLASS_ENUM
    BYTE ReadExtendedInfo;
    BYTE ExtendedInfoRead;
    BYTE abReserved3[2];
    WAN_DEVICE_INFO_STRUCT* MainDevice;
    WAN_DEVICE_INFO_STRUCT* SecondaryPortDevice;
    wchar_t* Strings[WAN_DEV_STR_COUNT];
    DWORD Features[WAN_DEV_FEAT_COUNT];
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_DEVICE_INFO_STRUCT) == 152);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT, Interface) == 12);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT, Pool) == 24);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT, RequiresProbe) == 28);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT, DeviceClass) == 32);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT, ReadExtendedInfo) == 36);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT, MainDevice) == 40);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT, Strings) == 48);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT, Features) == 96);

// Version 2 of the record, as older callers pass it.
struct WAN_DEVICE_INFO_STRUCT_V2
{
    DWORD Version; // 2
    DWORD Size;    // 144
    BYTE SubDevice;
    BYTE abReserved1[3];
    DWORD Interface;
    BYTE Origin;
    BYTE abReserved2[3];
    DWORD PoolSize;
    BYTE* Pool;
    BYTE RequiresProbe;
    BYTE Probed;
    BYTE Supported;
    BYTE NotPresent;
    DWORD DeviceClass;
    DWORD dwUnused;
    WAN_DEVICE_INFO_STRUCT_V2* MainDevice;
    WAN_DEVICE_INFO_STRUCT_V2* SecondaryPortDevice;
    wchar_t* Strings[WAN_DEV_STR_COUNT - 1];
    DWORD Features[WAN_DEV_FEAT_COUNT - 1];
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_DEVICE_INFO_STRUCT_V2) == 144);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT_V2, MainDevice) == 40);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT_V2, Strings) == 48);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT_V2, Features) == 92);

// Version 1 of the record.
struct WAN_DEVICE_INFO_STRUCT_V1
{
    DWORD Version; // 1
    DWORD Size;    // 112
    DWORD Interface;
    BYTE Origin;
    BYTE abReserved[3];
    DWORD PoolSize;
    BYTE* Pool;
    BYTE RequiresProbe;
    BYTE Probed;
    BYTE Supported;
    BYTE NotPresent;
    DWORD DeviceClass;
    WAN_DEVICE_INFO_STRUCT_V1* MainDevice;
    WAN_DEVICE_INFO_STRUCT_V1* SecondaryPortDevice;
    wchar_t* Strings[7];
    DWORD Features[11];
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_DEVICE_INFO_STRUCT_V1) == 112);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT_V1, Origin) == 12);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT_V1, RequiresProbe) == 24);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT_V1, MainDevice) == 32);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT_V1, Strings) == 40);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEVICE_INFO_STRUCT_V1, Features) == 68);

enum WAN_DEV_DETECT_ROOT : DWORD
{
    WAN_DEV_DETECT_LOCAL_MACHINE = 0,
    WAN_DEV_DETECT_CURRENT_USER = 1,
};

// The Size of each record version: 112, 144 and 152 bytes in the 32-bit library; a pointer-sized field
// makes the record larger at 64 bits.
constexpr DWORD WAN_DEVICE_INFO_SIZE_V1 = sizeof(WAN_DEVICE_INFO_STRUCT_V1);
constexpr DWORD WAN_DEVICE_INFO_SIZE_V2 = sizeof(WAN_DEVICE_INFO_STRUCT_V2);
constexpr DWORD WAN_DEVICE_INFO_SIZE_V3 = sizeof(WAN_DEVICE_INFO_STRUCT);

struct WAN_DEV_DETECT_INIT_STRUCT
{
    DWORD Version;     // 2 or 3
    DWORD Size;        // 20
    DWORD CurrentUser; // 1: HKEY_CURRENT_USER, 0: HKEY_LOCAL_MACHINE
    const wchar_t* Vendor;
    const wchar_t* Application;
};
WAN_ASSERT_LAYOUT32(sizeof(WAN_DEV_DETECT_INIT_STRUCT) == 20);
constexpr DWORD WAN_DEV_DETECT_INIT_SIZE = sizeof(WAN_DEV_DETECT_INIT_STRUCT);

enum WAN_DEV_DETECT_CALLBACK_TYPE : DWORD
{
    WAN_DEV_DETECT_SPECIAL_PASSWORD = 1, // the device being probed asks for its handheld password
};

constexpr int WAN_DEV_DETECT_PASSWORD_CHARS = 250;
constexpr DWORD WAN_DEV_DETECT_CALLBACK_VERSION = 3;

struct WAN_DEV_DETECT_CALLBACK_STRUCT
{
    DWORD Version; // 3
    DWORD Size;    // 524
    DWORD Type;    // WAN_DEV_DETECT_CALLBACK_TYPE
    WAN_DEVICE_INFO_STRUCT* DeviceInfo;
    CBaseDevice* Device;
    DWORD PasswordGiven; // 0 when the user cancelled
    wchar_t Password[WAN_DEV_DETECT_PASSWORD_CHARS];
};
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEV_DETECT_CALLBACK_STRUCT, DeviceInfo) == 12);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEV_DETECT_CALLBACK_STRUCT, PasswordGiven) == 20);
WAN_ASSERT_LAYOUT32(offsetof(WAN_DEV_DETECT_CALLBACK_STRUCT, Password) == 24);
WAN_ASSERT_LAYOUT32(sizeof(WAN_DEV_DETECT_CALLBACK_STRUCT) == 524);
constexpr DWORD WAN_DEV_DETECT_CALLBACK_SIZE = sizeof(WAN_DEV_DETECT_CALLBACK_STRUCT);

typedef void(__stdcall* WAN_DEV_DETECT_CALLBACK)(DWORD type, WAN_DEV_DETECT_CALLBACK_STRUCT* info,
                                                 void* context);

WAN_C_API DWORD InitDeviceDetection(const WAN_DEV_DETECT_INIT_STRUCT* init);
WAN_C_API DWORD DetectDevices(DWORD* newCount, DWORD* removedCount, DWORD* count,
                              WAN_DEVICE_INFO_STRUCT* previous);
WAN_C_API DWORD GetDeviceInfo(DWORD* bufferBytes, DWORD* count, WAN_DEVICE_INFO_STRUCT* buffer);
WAN_C_API DWORD FindSupportedDevices(DWORD* bufferBytes, DWORD count, DWORD* supportedCount,
                                     WAN_DEVICE_INFO_STRUCT* buffer);
WAN_C_API DWORD ProbeDevicesEx(DWORD count, DWORD* foundCount, WAN_DEVICE_INFO_STRUCT* records,
                               WAN_DEV_DETECT_CALLBACK callback, void* context);
WAN_C_API DWORD ProbeDevices(DWORD count, DWORD* foundCount, WAN_DEVICE_INFO_STRUCT* records);
WAN_C_API DWORD AbortDeviceDetection(BOOL abort);
WAN_C_API DWORD SetSpecialPassword(WAN_DEV_DETECT_CALLBACK_STRUCT answer);
