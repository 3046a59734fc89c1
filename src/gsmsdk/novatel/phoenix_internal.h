// What the files of GprsModemNwtPhoenix share and nobody else needs: the log category, the device events
// it reports, the server's identifiers and DISPIDs, and the control windows.
#pragma once

#include "device/action_ids.h"
#include "device/generic_requests.h"
#include "gsmsdk/novatel/gprs_modem_nwt_phoenix.h"
#include "support/sondrel/diagnostic.h"

using namespace VelnorFsmGprs;

namespace phoenix
{

inline constexpr const char* LOG_CATEGORY = "GSM DEVICE";

inline constexpr char kBlazeModule[] = "Blaze.ocx";
inline constexpr char kServerProgram[] = "Phoenix.exe";
inline constexpr char kSmsCodecLibrary[] = "NwtPhoenixSMSCodecWrapper.dll";
inline constexpr char kProfileStore[] = "profiles.xml";

// The Blaze object and the profile manager of card type 20, by programmatic identifier.
inline constexpr wchar_t kGenericBlazeProgId[] = L"NVTL.Generic.Blaze.1";
inline constexpr wchar_t kGenericProfileManagerProgId[] = L"NVTL.Generic.ProfileManagerCtrl.1";
// The controls of card types 15 and 10, and the Blaze event interface.
inline constexpr CLSID CLSID_Blaze15 = {
    0x3080b77b, 0xd82b, 0x4004, {0xbc, 0xc8, 0xde, 0x34, 0x1a, 0xf7, 0xd3, 0x87}};
inline constexpr CLSID CLSID_ProfileManager15 = {
    0x448c0e90, 0x792d, 0x469e, {0x9b, 0xe1, 0x29, 0x73, 0x5d, 0xc5, 0x84, 0x21}};
inline constexpr IID DIID_BlazeEvents = {
    0xae2775f0, 0x0a91, 0x47b9, {0xba, 0xcb, 0x88, 0x77, 0x6e, 0x2b, 0x80, 0xf0}};

inline constexpr UINT kBlazeControlId = 3000;
inline constexpr UINT kProfileManagerControlId = 3001;

// The client object's methods that the driver calls.
enum CLIENT_DISPID : DISPID
{
    CLIENT_DEVICE_TECHNOLOGY = 2,
    CLIENT_GET_DEVICE_NETWORK = 3,
    CLIENT_GET_RSSI = 4,
    CLIENT_CONNECT = 5,
    CLIENT_DISCONNECT = 6,
    CLIENT_GET_CONNECT_STATUS = 8,
    CLIENT_GET_SOFTWARE_VERSION = 10,
    CLIENT_GET_HARDWARE_VERSION = 11,
    CLIENT_GET_DEVICE_MODEL = 12,
    CLIENT_GET_MOBILE_NUMBER = 13,
    CLIENT_GET_DEVICE_ID = 14,
    CLIENT_GET_DEVICE_STATE = 17,
    CLIENT_SET_PROFILE_QOS = 18,
    CLIENT_IS_ROAMING = 19,
    CLIENT_GET_DORMANCY = 20,
    CLIENT_UNLOCK = 21,
    CLIENT_SET_PIN_CHECK = 22,
    CLIENT_GET_LOCK_STATUS = 23,
    CLIENT_CHANGE_PIN = 24,
    CLIENT_SET_NETWORK_OPERATOR = 25,
    CLIENT_GET_NETWORK_OPERATOR_LIST = 26,
    CLIENT_GET_ADAPTER = 27,
    CLIENT_GET_MESSAGE = 32,
    CLIENT_DELETE_MESSAGE = 33,
    CLIENT_GET_MESSAGE_COUNT = 36,
    CLIENT_SEND_MESSAGE = 37,
    CLIENT_GET_CONTACT_INFO = 39,
    CLIENT_GET_CONTACT = 40,
    CLIENT_SET_CONTACT = 41,
    CLIENT_INIT_ACTIVATION = 46,
    CLIENT_GET_ACTIVATION_DATA = 47,
    CLIENT_GET_PROFILE_LIST = 48,
    CLIENT_GET_NETWORK_OPERATOR = 49,
    CLIENT_GET_CONNECTION_STATE = 53,
    CLIENT_SET_BAND_PREFERENCE = 56,
    CLIENT_GET_BAND_PREFERENCE = 57,
    CLIENT_SET_POWER_MODE = 62,
    CLIENT_GET_POWER_MODE = 66,
    CLIENT_GET_SIM_INFO = 70,
    CLIENT_GET_SMSC = 71,
    CLIENT_GET_PROFILE_ENTRY = 75,
    CLIENT_SET_NAI = 76,
    CLIENT_GET_CONNECTION_COUNTERS = 79,
    CLIENT_GET_ENS_INFO = 80,
    CLIENT_START_CDMA_MONITORING = 82,
    CLIENT_GET_CDMA_SIGNAL_DBM = 86,
    CLIENT_AT_COMMAND = 87,
    CLIENT_GET_DEVICE_MANUFACTURER = 102,
};

// The profile manager's methods, in both forms.
enum PROFILE_MANAGER_DISPID : DISPID
{
    PROFILE_MANAGER_INIT = 2,
    PROFILE_MANAGER_ACTIVE_NAME = 4,
    PROFILE_MANAGER_NAMES = 5,
    PROFILE_MANAGER_FILL = 6,
};

// The Blaze events, by DISPID of the event interface.
enum BLAZE_EVENT_DISPID : DISPID
{
    BLAZE_SIGNAL = 1,
    BLAZE_ROAMING = 2,
    BLAZE_DEVICE_STATE = 3,
    BLAZE_ROAMING_GENERIC = 4,
    BLAZE_ROAMING_GENERIC2 = 5,
    BLAZE_DORMANT = 6,
    BLAZE_NETWORK = 7,
    BLAZE_ACTIVATION = 8,
};

// The server's device states.
enum DEVICE_STATE : long
{
    STATE_UNKNOWN = 0,
    STATE_NO_CARD = 1,
    STATE_INITIALIZING = 2,
    STATE_DISABLED = 3,
    STATE_LOCKED = 4,
    STATE_SEARCHING = 5,
    STATE_IDLE = 6,
    STATE_CONNECTING = 7,
    STATE_AUTHENTICATING = 8,
    STATE_CONNECTED = 9,
    STATE_CONNECTED2 = 10,
    STATE_ACTIVATION = 11,
    STATE_SHUTDOWN = 12,
    STATE_STANDBY = 13,
};
// The log text of a state; empty for one outside the table.
const char* DeviceStateText(long state);

// Activation codes of generic request 22 {33, code}.
enum ACTIVATION_CODE : DWORD
{
    ACTIVATION_IDLE = 1,
    ACTIVATION_RUNNING = 2,
    ACTIVATION_FAILED = 3,
    ACTIVATION_DONE = 4,
};

// The server's signal level 0-5 as a percentage and in dBm.
inline constexpr DWORD SignalPercent(long level)
{
    return static_cast<DWORD>(level * 20);
}
inline constexpr int SignalDbm(long level)
{
    return static_cast<int>((level * 1260) / 100 - 110);
}

inline constexpr DWORD kRasErrorNoAnswer = 668;
inline constexpr DWORD kServiceTypeIdle = 33;
inline constexpr DWORD kBaseServiceGsm = 22;
inline constexpr DWORD kBaseServiceCdma = 262;
inline constexpr DWORD kRegSearching = 2;
inline constexpr DWORD kRegHome = 1;
inline constexpr DWORD kRegRoaming = 5;
inline constexpr DWORD kRegActivating = 8;

} // namespace phoenix

// The arguments of the open action.
struct PHOENIX_OPEN_PARAM : PHOENIX_ACTION_PARAM
{
    CString port;
    long param = 0;
};

// The arguments of the other actions, in the order of their operations' signatures.
struct PHOENIX_FLAG_PARAM : PHOENIX_ACTION_PARAM
{
    bool flag = false;
};
struct PHOENIX_NUMBER_PARAM : PHOENIX_ACTION_PARAM
{
    long number = 0;
};
struct PHOENIX_TWO_NUMBERS_PARAM : PHOENIX_ACTION_PARAM
{
    long first = 0;
    long second = 0;
};
struct PHOENIX_STRING_FLAG_PARAM : PHOENIX_ACTION_PARAM
{
    CString text;
    bool flag = false;
};
struct PHOENIX_TWO_STRINGS_PARAM : PHOENIX_ACTION_PARAM
{
    CString first;
    CString second;
    DWORD number = 0;
};
struct PHOENIX_PROFILE_PARAM : PHOENIX_ACTION_PARAM
{
    CUsrConnProfile* profile = nullptr;
    bool refused = false; // the card cannot take the profile: its number or its NAI write failed
};
struct PHOENIX_SMS_PARAM : PHOENIX_ACTION_PARAM
{
    const WAN_SMS_HEADER_STRUCT* header = nullptr;
    CSmsMessageArray* messages = nullptr;
    int index = 0;
    E_SMS_STATUS status = SMS_STATUS_FAILURE; // what a read found; a read that never ran failed
};
struct PHOENIX_PHONEBOOK_PARAM : PHOENIX_ACTION_PARAM
{
    DWORD storage = 0;
    PHONEBOOK_INFO* info = nullptr;
    CPhonebook* phonebook = nullptr;
    PHONEBOOK_ENTRY* entry = nullptr;
};
struct PHOENIX_OPERATORS_PARAM : PHOENIX_ACTION_PARAM
{
    COperatorInfoArray operators;
};

// The hidden frame that hosts the controls of card types 15 and 10 and carries their event map.
class CPhoenixHostFrame : public CControlContainer
{
public:
    GprsModemNwtPhoenix* m_pDriver = nullptr; // cleared by the driver before it destroys the frame

    DECLARE_EVENTSINK_MAP()
};

// The Blaze control window of card types 15 and 10.
class CBlazeWrapper15 : public CControlWnd
{
public:
    bool Create(LPCSTR pszWindowName, DWORD dwStyle, const RECT& rect, CControlContainer* pParent, UINT nId)
    {
        return CreateControl(phoenix::CLSID_Blaze15, pszWindowName, dwStyle, rect, pParent, nId);
    }
    void Disable() { ::EnableWindow(m_hWnd, FALSE); }
    void Enable() { ::EnableWindow(m_hWnd, TRUE); }
};

// The profile manager control window of card types 15 and 10.
class CProfileManager15 : public CControlWnd
{
public:
    bool Create(LPCSTR pszWindowName, DWORD dwStyle, const RECT& rect, CControlContainer* pParent, UINT nId)
    {
        return CreateControl(phoenix::CLSID_ProfileManager15, pszWindowName, dwStyle, rect, pParent, nId);
    }
};
