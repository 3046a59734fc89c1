// The 72 entries of a plug-in library, all called with the C calling convention. Each answers a 32-bit
// result, 0 for success, except GetInterfaceVersion, which answers the version. The table lists
// them in the plug-in interface's order; the first three are required, the others optional, and a
// missing optional entry makes its operation answer "not supported" without a call.
#pragma once

#include "plugin/plugin_records.h"
#include "platform/library.h"

#include <wan/wan_interface.h>

#define WAN_DD_ENTRY(name, result, ...) result(__cdecl* m_##name)(__VA_ARGS__) = nullptr;

struct DYNAMIC_DEVICE_API
{
    WAN_DD_ENTRY(InitInterface, DWORD, DD_INIT_INTERFACE_STRUCT*)
    WAN_DD_ENTRY(CloseInterface, DWORD)
    WAN_DD_ENTRY(GetInterfaceVersion, DWORD)
    WAN_DD_ENTRY(OpenDevice, DWORD, const char*, long)
    WAN_DD_ENTRY(CloseDevice, DWORD)
    WAN_DD_ENTRY(GetSimStatus, DWORD, DWORD*)
    WAN_DD_ENTRY(QuerySimPinInfo, DWORD, bool)
    WAN_DD_ENTRY(StartNotifications, DWORD)
    WAN_DD_ENTRY(QueryCardInfo, DWORD, bool)
    WAN_DD_ENTRY(QueryIMSI, DWORD)
    WAN_DD_ENTRY(Disconnect, DWORD, bool)
    WAN_DD_ENTRY(QueryConnectionStatus, DWORD, bool)
    WAN_DD_ENTRY(QueryIpAddress, DWORD)
    WAN_DD_ENTRY(IsSmsOkDuringDataConn, DWORD)
    WAN_DD_ENTRY(QueryIccId, DWORD)
    WAN_DD_ENTRY(QueryPlmnLock, DWORD)
    WAN_DD_ENTRY(QueryAvailableOperators, DWORD)
    WAN_DD_ENTRY(GetAvailableOperators, DWORD, DD_OPERATOR_LIST_STRUCT*)
    WAN_DD_ENTRY(SelectOperator, DWORD, int, DWORD)
    WAN_DD_ENTRY(QueryBatteryStatus, DWORD)
    WAN_DD_ENTRY(QuerySubNumber, DWORD)
    WAN_DD_ENTRY(QueryConnectionStatistics, DWORD)
    WAN_DD_ENTRY(DeviceWindowProc, DWORD, LRESULT*, UINT, WPARAM, LPARAM)
    WAN_DD_ENTRY(GetSmsParams, DWORD, WAN_SMS_PARAMS_STRUCT*)
    WAN_DD_ENTRY(SetSmsParams, DWORD, const WAN_SMS_SET_PARAMS_STRUCT*)
    WAN_DD_ENTRY(GetSmsStatus, DWORD, WAN_SMS_STATUS_STRUCT*)
    WAN_DD_ENTRY(ReadSms, DWORD, DWORD*, DWORD*, WAN_SMS_HEADER_STRUCT*, DWORD*, BYTE*,
                 const WAN_SMS_HEADER_STRUCT*)
    WAN_DD_ENTRY(SendSms, DWORD, const WAN_SMS_HEADER_STRUCT*)
    WAN_DD_ENTRY(DeleteSms, DWORD, DWORD)
    WAN_DD_ENTRY(QueryManufacturersIdentity, DWORD)
    WAN_DD_ENTRY(QueryModemModel, DWORD)
    WAN_DD_ENTRY(QueryImei, DWORD)
    WAN_DD_ENTRY(SetConnProfile, DWORD, DD_CONN_PROFILE_STRUCT*)
    WAN_DD_ENTRY(GetConnProfile, DWORD, int, DD_CONN_PROFILE_STRUCT*)
    WAN_DD_ENTRY(IsCircuitDataSupported, DWORD)
    WAN_DD_ENTRY(Connect, DWORD, HWND)
    WAN_DD_ENTRY(SetActiveNam, DWORD, int)
    WAN_DD_ENTRY(InitiateIOTA, DWORD)
    WAN_DD_ENTRY(VerifyMSL, DWORD, const char*)
    WAN_DD_ENTRY(SetDeviceLock, DWORD, const char*)
    WAN_DD_ENTRY(SetPhoneNum, DWORD, const char*)
    WAN_DD_ENTRY(SetMSID, DWORD, const char*)
    WAN_DD_ENTRY(SetTcpWindowSizeValue, DWORD, DWORD)
    WAN_DD_ENTRY(QuerySmsCenterAddr, DWORD)
    WAN_DD_ENTRY(GetLastMipError, DWORD, UINT*)
    WAN_DD_ENTRY(SelectService, DWORD, SERVICE_FEATURES_ENUM)
    WAN_DD_ENTRY(GetServiceSelection, DWORD, SERVICE_FEATURES_ENUM*, DWORD*)
    WAN_DD_ENTRY(GetTriplet, DWORD, DD_TRIPLET_STRUCT*)
    WAN_DD_ENTRY(QueryPowerLevel, DWORD)
    WAN_DD_ENTRY(QuerySupportedPowerLevel, DWORD)
    WAN_DD_ENTRY(QueryCircuitStatus, DWORD)
    WAN_DD_ENTRY(QueryPacketStatus, DWORD)
    WAN_DD_ENTRY(QueryNetworkInfo, DWORD)
    WAN_DD_ENTRY(SpecialPassword, DWORD, bool, const char*)
    WAN_DD_ENTRY(QuerySignal, DWORD)
    WAN_DD_ENTRY(QueryRevisionNumber, DWORD)
    WAN_DD_ENTRY(QuerySerialNumber, DWORD)
    WAN_DD_ENTRY(SetPin, DWORD, const char*, const char*)
    WAN_DD_ENTRY(SetSimSecurity, DWORD, const char*, bool)
    WAN_DD_ENTRY(ChangePin, DWORD, const char*, const char*, DWORD)
    WAN_DD_ENTRY(SetSmsEmailRelay, DWORD, const char*)
    WAN_DD_ENTRY(SetActiveProfile, DWORD, int)
    WAN_DD_ENTRY(GetActiveProfile, DWORD, int*)
    WAN_DD_ENTRY(SetDeviceRegInfo, DWORD, DD_REG_INFO_STRUCT*)
    WAN_DD_ENTRY(GetHardwareInfo, DWORD, DD_HW_INFO_STRUCT*)
    WAN_DD_ENTRY(GetNetAccessInfo, DWORD, DD_ACCESS_INFO_STRUCT*)
    WAN_DD_ENTRY(GetNetworkInfo, DWORD, DD_NET_INFO_STRUCT*)
    WAN_DD_ENTRY(GetCarrierInfo, DWORD, DD_CARRIER_INFO_STRUCT*)
    WAN_DD_ENTRY(GetConnectionStatus, DWORD, DD_CONN_STATUS_STRUCT*)
    WAN_DD_ENTRY(GetDevStatus, DWORD, DD_DEV_STATUS_STRUCT*)
    WAN_DD_ENTRY(IsDevInfoValid, DWORD, BYTE*)
    WAN_DD_ENTRY(IsInRasConnect, DWORD, BYTE*)
};

#undef WAN_DD_ENTRY

#define WAN_DD_REQUIRED(name) LibraryEntry<&DYNAMIC_DEVICE_API::m_##name>(#name)
#define WAN_DD_OPTIONAL(name) LibraryEntry<&DYNAMIC_DEVICE_API::m_##name>(#name, false)

// The lookup order, which is also the order of the "entry loaded" log lines.
inline constexpr LIBRARY_ENTRY<DYNAMIC_DEVICE_API> kDynamicDeviceEntries[] = {
    WAN_DD_REQUIRED(InitInterface),
    WAN_DD_REQUIRED(CloseInterface),
    WAN_DD_REQUIRED(GetInterfaceVersion),
    WAN_DD_OPTIONAL(OpenDevice),
    WAN_DD_OPTIONAL(CloseDevice),
    WAN_DD_OPTIONAL(GetSimStatus),
    WAN_DD_OPTIONAL(QuerySimPinInfo),
    WAN_DD_OPTIONAL(StartNotifications),
    WAN_DD_OPTIONAL(QueryCardInfo),
    WAN_DD_OPTIONAL(QueryIMSI),
    WAN_DD_OPTIONAL(Disconnect),
    WAN_DD_OPTIONAL(QueryConnectionStatus),
    WAN_DD_OPTIONAL(QueryIpAddress),
    WAN_DD_OPTIONAL(IsSmsOkDuringDataConn),
    WAN_DD_OPTIONAL(QueryIccId),
    WAN_DD_OPTIONAL(QueryPlmnLock),
    WAN_DD_OPTIONAL(QueryAvailableOperators),
    WAN_DD_OPTIONAL(GetAvailableOperators),
    WAN_DD_OPTIONAL(SelectOperator),
    WAN_DD_OPTIONAL(QueryBatteryStatus),
    WAN_DD_OPTIONAL(QuerySubNumber),
    WAN_DD_OPTIONAL(QueryConnectionStatistics),
    WAN_DD_OPTIONAL(DeviceWindowProc),
    WAN_DD_OPTIONAL(GetSmsParams),
    WAN_DD_OPTIONAL(SetSmsParams),
    WAN_DD_OPTIONAL(GetSmsStatus),
    WAN_DD_OPTIONAL(ReadSms),
    WAN_DD_OPTIONAL(SendSms),
    WAN_DD_OPTIONAL(DeleteSms),
    WAN_DD_OPTIONAL(QueryManufacturersIdentity),
    WAN_DD_OPTIONAL(QueryModemModel),
    WAN_DD_OPTIONAL(QueryImei),
    WAN_DD_OPTIONAL(SetConnProfile),
    WAN_DD_OPTIONAL(GetConnProfile),
    WAN_DD_OPTIONAL(IsCircuitDataSupported),
    WAN_DD_OPTIONAL(Connect),
    WAN_DD_OPTIONAL(SetActiveNam),
    WAN_DD_OPTIONAL(InitiateIOTA),
    WAN_DD_OPTIONAL(VerifyMSL),
    WAN_DD_OPTIONAL(SetDeviceLock),
    WAN_DD_OPTIONAL(SetPhoneNum),
    WAN_DD_OPTIONAL(SetMSID),
    WAN_DD_OPTIONAL(SetTcpWindowSizeValue),
    WAN_DD_OPTIONAL(QuerySmsCenterAddr),
    WAN_DD_OPTIONAL(GetLastMipError),
    WAN_DD_OPTIONAL(SelectService),
    WAN_DD_OPTIONAL(GetServiceSelection),
    WAN_DD_OPTIONAL(GetTriplet),
    WAN_DD_OPTIONAL(QueryPowerLevel),
    WAN_DD_OPTIONAL(QuerySupportedPowerLevel),
    WAN_DD_OPTIONAL(QueryCircuitStatus),
    WAN_DD_OPTIONAL(QueryPacketStatus),
    WAN_DD_OPTIONAL(QueryNetworkInfo),
    WAN_DD_OPTIONAL(SpecialPassword),
    WAN_DD_OPTIONAL(QuerySignal),
    WAN_DD_OPTIONAL(QueryRevisionNumber),
    WAN_DD_OPTIONAL(QuerySerialNumber),
    WAN_DD_OPTIONAL(SetPin),
    WAN_DD_OPTIONAL(SetSimSecurity),
    WAN_DD_OPTIONAL(ChangePin),
    WAN_DD_OPTIONAL(SetSmsEmailRelay),
    WAN_DD_OPTIONAL(SetActiveProfile),
    WAN_DD_OPTIONAL(GetActiveProfile),
    WAN_DD_OPTIONAL(SetDeviceRegInfo),
    WAN_DD_OPTIONAL(GetHardwareInfo),
    WAN_DD_OPTIONAL(GetNetAccessInfo),
    WAN_DD_OPTIONAL(GetNetworkInfo),
    WAN_DD_OPTIONAL(GetCarrierInfo),
    WAN_DD_OPTIONAL(GetConnectionStatus),
    WAN_DD_OPTIONAL(GetDevStatus),
    WAN_DD_OPTIONAL(IsDevInfoValid),
    WAN_DD_OPTIONAL(IsInRasConnect),
};
static_assert(std::size(kDynamicDeviceEntries) == 72, "a plug-in has 72 entries");

#undef WAN_DD_REQUIRED
#undef WAN_DD_OPTIONAL
