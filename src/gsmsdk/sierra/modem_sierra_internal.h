// What the files of GprsModemSierra share and nobody else needs: the log category, the device events
// it reports, its time-outs and the card models that differ.
#pragma once

#include "device/action_ids.h"
#include "gsmsdk/sierra/gprs_modem_sierra.h"
#include "support/sondrel/diagnostic.h"

#include <algorithm>
#include <initializer_list>

namespace sierra
{

// The device events that the driver reports are the connection manager's action ids.
using namespace VelnorFsmGprs;

inline constexpr const char* LOG_CATEGORY = "GSM DEVICE";

// The dial errors of the data session's reports; its states are the devices' RAS states.
inline constexpr DWORD kRasErrorNoConnection = 668;

// Library time-outs, in milliseconds.
inline constexpr DWORD kNotifyTimeoutMs = 5000;
inline constexpr DWORD kNotifyRetryTimeoutMs = 1000;
inline constexpr DWORD kQuickTimeoutMs = 1000;
inline constexpr DWORD kSimTimeoutMs = 6000;
inline constexpr DWORD kLongTimeoutMs = 10000;
inline constexpr DWORD kHostStartupOnTimeoutMs = 60000;
inline constexpr DWORD kHostStartupOffTimeoutMs = 5000;

// The service type words that the driver writes.
inline constexpr DWORD kServiceNone = 0x11;
inline constexpr DWORD kServiceNoneBit = 0x1;
inline constexpr DWORD kServicePacketBit = 0x2;

// The services that the band setting selects.
inline constexpr SERVICE_FEATURES_ENUM SERVICE_FEATURES_AUTOMATIC = static_cast<SERVICE_FEATURES_ENUM>(1);
inline constexpr SERVICE_FEATURES_ENUM SERVICE_FEATURES_GSM = static_cast<SERVICE_FEATURES_ENUM>(2);
inline constexpr SERVICE_FEATURES_ENUM SERVICE_FEATURES_WCDMA = static_cast<SERVICE_FEATURES_ENUM>(4);

// The card models whose notifications, number formats and records differ.
enum AIRCARD_TYPE : DWORD
{
    AIRCARD_775 = 7,
    AIRCARD_UNKNOWN_9 = 9,
    AIRCARD_860 = 10,
    AIRCARD_MC8755 = 11,
    AIRCARD_MC8765 = 12,
    AIRCARD_AC875 = 18,
    AIRCARD_MC8775 = 19,
};

// The UMTS models: TCP tuning, their own notification list and service selection.
inline bool IsUmtsAirCard(DWORD type)
{
    for (DWORD umts :
         {AIRCARD_UNKNOWN_9, AIRCARD_860, AIRCARD_MC8755, AIRCARD_MC8765, AIRCARD_AC875, AIRCARD_MC8775})
    {
        if (type == umts)
            return true;
    }
    return false;
}

} // namespace sierra
