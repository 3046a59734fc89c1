// What the files of GprsModemHuawei share and nobody else needs: the log category, the device events
// it reports and its waits.
#pragma once

#include "device/action_ids.h"
#include "gsmsdk/huawei/gprs_modem_huawei.h"
#include "support/sondrel/diagnostic.h"

namespace huawei
{

// The device events that the driver reports are the connection manager's action ids.
using namespace VelnorFsmGprs;

inline constexpr const char* LOG_CATEGORY = "GSM DEVICE";

// The service type words and bits that the driver writes.
inline constexpr DWORD kServiceNone = 0x11;
inline constexpr DWORD kServiceNoneBit = 0x1;
inline constexpr DWORD kServicePacketBit = 0x2;
inline constexpr DWORD kServiceCircuitBit = 0x4;

// Circuit registration values (+CREG).
inline constexpr DWORD kRegHome = 1;
inline constexpr DWORD kRegSearching = 2;
inline constexpr DWORD kRegRoaming = 5;

inline constexpr DWORD kScanWaitMs = 180000;

// An operator name as the card gives it: 8-bit text, or UCS2 high byte first.
CString OperatorName(const EWPLMNType& plmn);
// The numeric value of a scan entry's code: at most six digits, up to a NUL.
DWORD OperatorCodeValue(const char* code);

} // namespace huawei
