// The one number space of the connection manager: action ids, the ids of the events that devices
// report (most of them are posted as the action of the same number) and window-timer ids (a timer
// posts the action whose id it carries). It lives with the devices because every driver notifies
// with these ids.
#pragma once

#include <windows.h>

namespace VelnorFsmGprs
{

enum ACTION_ID : UINT
{
    ACTION_UPDATE_SIGNAL = 1,
    ACTION_GET_REGISTER = 2,
    ACTION_CHECK_SMS = 3,
    ACTION_UPDATE_TIME = 4,
    ACTION_UPDATE_DIAGNOSTICS = 5,
    ACTION_CHECK_MODEM_INSERTED = 6,
    ACTION_QUERY_POWER = 7,
    ACTION_CHECK_SIM = 8,
    ACTION_CHECK_MODEM_REMOVED = 10,
    ACTION_CHECK_DEVICE_READY = 11,
    ACTION_CHECK_RAS_CONN = 12,
    ACTION_ATTACH = 13,
    ACTION_CARD_LOCKED = 14,
    ACTION_DEVICE_RESET = 15,
    ACTION_SIM_READY = 16,
    ACTION_DETACH = 17,
    ACTION_QUERY_DEVICE = 18,
    ACTION_DISABLE = 19,
    ACTION_ENABLE = 20,
    ACTION_REMOVAL_COMPLETE = 21,
    ACTION_GENERIC_REQUEST = 22,
    ACTION_CARD_REMOVED = 23,
    ACTION_NO_SIM = 24,
    ACTION_SEARCH_CARRIER = 25,
    ACTION_MODEM_RESET = 26, // as a device event: the card lost power; as an action it does nothing
    ACTION_PENDING_CARD_REMOVAL = 27,
    ACTION_INTERNAL_CARD_TASK = 28,
    ACTION_PHONEBOOK_READY = 29,
    ACTION_POWER_DISABLED = 30,
    ACTION_POWER_OFF = 31,
    ACTION_CONNECTED = 32,
    ACTION_DISCONNECTED = 33,
    ACTION_NETWORK_AVAILABLE = 34,
    ACTION_ROAMING_CHANGED = 35,
    ACTION_CONNECT = 36,
    ACTION_DISCONNECT = 37,
    ACTION_SHUTDOWN = 38,
    ACTION_SMS_READY = 39,
    ACTION_USSD_MESSAGE = 40,
    ACTION_UPDATE_CARD_INFO = 41,
    ACTION_CONNECTION_STOPPED = 42,
    ACTION_PPP_MESSAGE = 43,
    ACTION_SMS_REQUEST = 44,
    ACTION_QUERY_OPERATORS = 45,
    ACTION_POWER_ON = 46,
    ACTION_SET_POWER_ON = 47,
    ACTION_SET_POWER_OFF = 48,
    ACTION_SEND_RAW_DATA = 49,
    ACTION_CHANGE_DEVMON = 50,
    ACTION_POWER_CHANGE = 51,
    ACTION_QUERY_GPS_DATA = 52,
};

// A device event that is never an action: a RIM handheld asks for its password. Detection answers
// it through its own sink; the connection manager drops it.
constexpr DWORD DEVICE_EVENT_PASSWORD_REQUIRED = 34;

} // namespace VelnorFsmGprs
