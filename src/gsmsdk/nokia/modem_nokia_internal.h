// What the files of GprsModemNokia share and nobody else needs: the log category, the device events it
// reports, the library's values it reads and the driver's time-outs.
#pragma once

#include "device/action_ids.h"
#include "gsmsdk/nokia/gprs_modem_nokia.h"
#include "support/sondrel/diagnostic.h"

namespace nokia
{

// The device events that the driver reports are the connection manager's action ids.
using namespace VelnorFsmGprs;

inline constexpr const char* LOG_CATEGORY = "GSM DEVICE";

// The library's events.
enum WWAN_EVENT : DWORD
{
    WWAN_EVENT_NETWORK_TYPE = 1,
    WWAN_EVENT_SIM_STATUS = 2,
    WWAN_EVENT_SMS_SEND_STATUS = 3,
    WWAN_EVENT_SMS_RECEIVED = 4,
    WWAN_EVENT_SIGNAL_STRENGTH_TRIGGER = 5,
    WWAN_EVENT_SIGNAL_STRENGTH = 6,
    WWAN_EVENT_ROAMING_CHANGE = 7,
    WWAN_EVENT_THROTTLING = 8,
    WWAN_EVENT_RADIO_TRANSMITTER_STATUS = 9,
    WWAN_EVENT_NETWORK_REGISTRATION_STATUS = 10,
    WWAN_EVENT_DATA_CONNECTION_STATUS = 11,
    WWAN_EVENT_ASYNC_FUNCTION_RETURN = 12,
    WWAN_EVENT_CHANNEL_NUMBER_CHANGE = 13,
};
inline constexpr DWORD kSmsSentParameter = 1;

inline constexpr DWORD kRasErrorNotConfirmed = 718;

// What the library's status values mean.
inline constexpr DWORD kDataConnectionUp = 2;
inline constexpr DWORD kRadioOn = 1;

// The service type words that the driver writes.
inline constexpr DWORD kServiceNone = 0x11;
inline constexpr DWORD kServiceNotRegistered = 0x13;

// Bounds of the driver's waits, in milliseconds.
inline constexpr DWORD kThreadStopMs = 15000;
inline constexpr DWORD kScanWaitMs = 180000;
inline constexpr DWORD kSmsSentWaitMs = 30000;
inline constexpr DWORD kDisconnectWaitMs = 5000;

// The texts of the library's answers are 8-bit, at most this long with their terminator.
inline constexpr DWORD kTextChars = kWwanTextBufferChars;

// A text that the library wrote into a buffer of kTextChars, ended within it.
inline CString BufferText(const char (&buffer)[kTextChars])
{
    return CString(buffer, static_cast<int>(strnlen(buffer, kTextChars)));
}

} // namespace nokia
