// The plug-in interface as a plug-in vendor declares it: the records a plug-in library exchanges with
// its host. Declared here from the interface's layouts, not from the host's headers.
#pragma once

#include <windows.h>

#include <cstddef>

namespace stand_in
{

struct HEADER
{
    DWORD dwVersion;
    DWORD dwSize;
};

struct CALLBACK_DATA
{
    HEADER Header;
    DWORD dwValue1;
    DWORD dwValue2;
    BYTE bValue3;
    BYTE abPad[3];
    BYTE* pData;
    BYTE abReserved[96];
};

typedef DWORD(__cdecl* CALLBACK_FN)(DWORD code, CALLBACK_DATA* data, void* context);

struct INIT_DATA
{
    HEADER Header;
    HANDLE hAbortEvent;
    CALLBACK_FN pfnCallback;
    void* pContext;
    DWORD dwCardType;
};

struct CONN_PROFILE
{
    HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    BYTE bValid;
    DWORD dwServiceType;
    char* apszFirst[10]; // dial number ... APN
    DWORD dwProfile;
    char* apszMip[8];
    BYTE abFlags[6];
    BYTE abPad[2];
    char* pszQos;
    char* pszGprsAuth;
    DWORD dwBearerServiceType;
};

struct HW_INFO
{
    HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* apszTexts[9]; // port, firmware, hardware, serial, manufacturer, model, revision, build date, IMEI
    DWORD dwBaudRate;
    BYTE cParity;
    BYTE byDataBits;
    BYTE abPad[2];
    DWORD dwStopBits;
};

struct ACCESS_INFO
{
    HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* pszAccessText;
    DWORD dwHomeNetwork;
    char* apszTexts[6]; // IMSI, own number, MSID, ICCID, SMS centre, e-mail relay
    DWORD adwCounts[4];
};

struct NET_INFO
{
    HEADER Header;
    DWORD dwServiceType;
    int nRssiDbm;
    DWORD dwSignalPercent;
    BYTE bPlmnModeFlag;
    BYTE bOprSelectionMode;
    BYTE abPad[2];
    DWORD dwRegStatus;
    DWORD dwGprsRegStatus;
};

struct CARRIER_INFO
{
    HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* pszCarrier;
    char* pszOperatorId;
    DWORD dwLac;
    DWORD dwCellId;
    BYTE abReserved[12];
};

struct CONN_STATUS
{
    HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* pszAdapterName;
    char* pszAdapterDescription;
    DWORD adwValues[6];
};

struct DEV_STATUS
{
    HEADER Header;
    DWORD dwSupportedPowerLevel;
    DWORD dwPowerLevel;
    BYTE bPinState;
    BYTE abPad[3];
    DWORD dwBatteryLevel;
    DWORD dwPortError;
};

struct REG_INFO
{
    HEADER Header;
    DWORD dwBlockBytes;
    char* pBlock;
    char* pszDeviceName;
    char* pszDriverKey;
    char* pszDeviceInstanceId;
};

struct TRIPLET
{
    DWORD adwZero[2];
    DWORD dwBlockBytes;
    char* pBlock;
    DWORD dwCardKind;
    DWORD dwStatus;
    char* pszRand;
    char* pszKc;
    char* pszSres;
};

struct OPERATOR_ENTRY
{
    BYTE abOther1[16];
    char* pszLongName;
    char* pszStatus;
    BYTE abOther2[8];
    char* pszShortName;
    DWORD dwOperatorId;
    DWORD dwAct;
};

struct OPERATOR_LIST
{
    HEADER Header;
    DWORD dwCount;
    DWORD dwBlockBytes;
    char* pBlock;
};

#if !defined(_WIN64)
static_assert(sizeof(CALLBACK_DATA) == 120 && sizeof(INIT_DATA) == 24 && sizeof(CONN_PROFILE) == 120);
static_assert(offsetof(CONN_PROFILE, dwProfile) == 64 && offsetof(CONN_PROFILE, pszQos) == 108);
static_assert(sizeof(HW_INFO) == 64 && sizeof(ACCESS_INFO) == 64 && sizeof(NET_INFO) == 32);
static_assert(sizeof(CARRIER_INFO) == 44 && sizeof(CONN_STATUS) == 48 && sizeof(DEV_STATUS) == 28);
static_assert(sizeof(REG_INFO) == 28 && sizeof(TRIPLET) == 36 && sizeof(OPERATOR_ENTRY) == 44);
static_assert(sizeof(OPERATOR_LIST) == 20);
#endif

} // namespace stand_in
