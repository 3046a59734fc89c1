// Enumerations and small records shared by the whole public surface.
#pragma once

#include <windows.h>
#include <ras.h>

#include <wan/wan_export.h>

// Result of the phonebook, SMS, GPS, USSD, power and detection operations and of the device methods
// behind them. 0 is success.
enum WAN_RESULT_ENUM : DWORD
{
    WAN_RESULT_OK = 0,
    WAN_RESULT_FAILED = 1, // also the initial result of every generic request
    WAN_RESULT_NOT_SUPPORTED = 2,
    WAN_RESULT_INVALID_VALUE = 3,
    WAN_RESULT_INVALID_PARAMETER = 4,
    WAN_RESULT_INVALID_VERSION = 5,
    WAN_RESULT_BUFFER_TOO_SMALL = 6, // the required sizes are written back
    WAN_RESULT_NO_ENTRIES = 7,
    WAN_RESULT_CODING_NOT_SUPPORTED = 9,
    WAN_RESULT_ENCODE_FAILED = 10,
    WAN_RESULT_NO_DEVICE = 12,
    WAN_RESULT_MEMORY_NOT_AVAILABLE = 14,
    WAN_RESULT_DEVICE_NOT_OPEN = 15,
    WAN_RESULT_CONNECTION_ACTIVE = 16,
    WAN_RESULT_COMMAND_FAILED = 17,
    WAN_RESULT_ABORTED = 18,
    WAN_RESULT_INVALID_VALIDITY = 20,
    WAN_RESULT_MUTEX_TIMEOUT = 21,
};

// One bit per storage name of 3GPP TS 27.007, for SMS and phonebook storages alike.
enum WAN_DEV_MEM_ENUM : DWORD
{
    WAN_DEV_MEM_NONE = 0,
    WAN_DEV_MEM_SM = 0x1,
    WAN_DEV_MEM_ME = 0x2,
    WAN_DEV_MEM_LD = 0x4,
    WAN_DEV_MEM_MC = 0x8,
    WAN_DEV_MEM_RC = 0x10,
    WAN_DEV_MEM_SD = 0x20,
    WAN_DEV_MEM_EN = 0x40,
    WAN_DEV_MEM_ON = 0x80,
    WAN_DEV_MEM_FD = 0x100,
    WAN_DEV_MEM_MT = 0x4000,
};

// Power levels of a card; 0 means that no level was reported.
enum WAN_DEV_POWER_LEVEL_ENUM : DWORD
{
    WAN_DEV_POWER_NONE = 0,
    WAN_DEV_POWER_ON = 2,
    WAN_DEV_POWER_OFF = 0x10, // low power: radio off
    WAN_DEV_POWER_DISABLED = 0x8000,
};

// SIM status bits as the drivers report them; the PIN kind of a PIN change.
enum SIM_STATUS_ENUM : DWORD
{
    SIM_READY = 0x1,
    SIM_PIN_REQUIRED = 0x4,
    SIM_PUK_REQUIRED = 0x8,
    SIM_PIN2_REQUIRED = 0x20,
    SIM_PUK2_REQUIRED = 0x40,
    SIM_PERSONALISATION_LOCK = 0x100,
    SIM_NO_INFORMATION = 0x8000,
};

// Access technology of an operator (3GPP TS 27.007 <AcT>); -1 when an entry has none.
enum OP_INFO_ACT_ENUM : int
{
    OP_INFO_ACT_NONE = -1,
    OP_INFO_ACT_GSM = 0,
    OP_INFO_ACT_GSM_COMPACT = 1,
    OP_INFO_ACT_UTRAN = 2,
    OP_INFO_ACT_GSM_EGPRS = 3,
    OP_INFO_ACT_UTRAN_HSDPA = 4,
    OP_INFO_ACT_UTRAN_HSUPA = 5,
    OP_INFO_ACT_UTRAN_HSPA = 6,
};

enum OPERATOR_SELECTION_ENUM : int
{
    OPERATOR_SELECTION_LOCKED = -1, // the card is locked to one network; also: no device
    OPERATOR_SELECTION_AUTOMATIC = 0,
    OPERATOR_SELECTION_MANUAL = 1,
};

// Network service (technology) selection; the values are the drivers' own, passed through.
enum SERVICE_FEATURES_ENUM : DWORD
{
    SERVICE_FEATURES_NONE = 0,
};

enum WAN_DEV_GPS_INFO_TYPE : DWORD
{
    WAN_DEV_GPS_INFO_NONE = 0,
    WAN_DEV_GPS_INFO_BASE_STATION = 1, // position of the serving base station
};

// Status of a received USSD message: the <m> value of 3GPP TS 27.007 +CUSD.
enum WAN_USSD_STATUS_ENUM : DWORD
{
    WAN_USSD_NO_ACTION = 0,
    WAN_USSD_ACTION_REQUIRED = 1,
    WAN_USSD_TERMINATED = 2,
    WAN_USSD_OTHER_CLIENT = 3,
    WAN_USSD_NOT_SUPPORTED = 4,
    WAN_USSD_TIMEOUT = 5,
};

// Direction of bytes handed to a port monitor.
enum DEV_MON_DATA_TYPE_ENUM : DWORD
{
    DEV_MON_DATA_RX = 0, // bytes just read from the card
    DEV_MON_DATA_TX = 1, // bytes about to be written to the card
};

// Options of a data connection beyond the profile; only the first field is read.
struct tagWAN_ADVANCED_CONNECTION_OPTIONS
{
    DWORD dwTcpWindowSize; // TCP receive window of the connection's adapter
};
typedef tagWAN_ADVANCED_CONNECTION_OPTIONS WAN_ADVANCED_CONNECTION_OPTIONS;
