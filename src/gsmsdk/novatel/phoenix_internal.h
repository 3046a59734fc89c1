// What the files of GprsModemNwtPhoenix share and nobody else needs: the log category, the device events
// it reports, the server's identifiers and DISPIDs, and the control windows.
#pragma once

#include "device/action_ids.h"
#include "device/generic_requests.h"
#include "gsmsdk/novatel/gprs_modem_nwt_phoenix.h"
#include "support/sondrel/diagnostic.h"

#include <deque>
#include <string>
#include <utility>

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
// The actions below may outlast their poster's wait: a started action is waited for only so long, and
// its poster then returns to a caller that frees what it passed. Each record therefore owns copies of
// the caller's inputs, and its results reach the caller's memory only through HandBack, on the poster's
// own thread while it still waits.

// A profile to make active: the action works on its own copy (it fills in a missing dial number and
// renames a GSM entry), which replaces the caller's profile, with the card's refusal, when the action
// finishes in time. A poster that gave up reads neither.
struct PHOENIX_PROFILE_PARAM : PHOENIX_ACTION_PARAM
{
    explicit PHOENIX_PROFILE_PARAM(CUsrConnProfile& caller) : profile(caller), m_pCaller(&caller) {}
    void HandBack() override
    {
        *m_pCaller = profile;
        handedRefused = refused;
    }
    // The caller's profile, which a GSM card keeps as its active one, as every device does; the action
    // stores the address and never reads or writes through it.
    CUsrConnProfile* Caller() const { return m_pCaller; }
    CUsrConnProfile profile;    // the action's
    bool refused = false;       // the card cannot take the profile: its number or its NAI write failed
    bool handedRefused = false; // the poster's copy of it

private:
    CUsrConnProfile* m_pCaller;
};

// A message to send: the caller's header with its texts copied.
struct PHOENIX_SEND_PARAM : PHOENIX_ACTION_PARAM
{
    explicit PHOENIX_SEND_PARAM(const WAN_SMS_HEADER_STRUCT* caller);
    PHOENIX_SEND_PARAM(const PHOENIX_SEND_PARAM&) = delete;
    PHOENIX_SEND_PARAM& operator=(const PHOENIX_SEND_PARAM&) = delete;
    // The copy, or null when the caller gave no header.
    const WAN_SMS_HEADER_STRUCT* Header() const { return m_bHeader ? &m_Header : nullptr; }

private:
    WAN_SMS_HEADER_STRUCT m_Header = {}; // its texts point into the strings below
    bool m_bHeader = false;
    std::wstring m_strAddress;
    std::wstring m_strSecondAddress;
    std::wstring m_strReplyAddress;
    std::wstring m_strSubject;
    std::wstring m_strText;
};

// The manager's message list, for a read or a delete: the action works on its own copy, which replaces
// the caller's list when the action finishes in time.
struct PHOENIX_MESSAGES_PARAM : PHOENIX_ACTION_PARAM
{
    PHOENIX_MESSAGES_PARAM(CSmsMessageArray& caller, int messageIndex)
        : messages(caller), index(messageIndex), m_pCaller(&caller)
    {
    }
    void HandBack() override
    {
        *m_pCaller = std::move(messages);
        handedStatus = status;
    }
    CSmsMessageArray messages;                      // the action's
    int index;                                      // the message a delete names
    E_SMS_STATUS status = SMS_STATUS_FAILURE;       // what a read found; a read that never ran failed
    E_SMS_STATUS handedStatus = SMS_STATUS_FAILURE; // the poster's copy of it

private:
    CSmsMessageArray* m_pCaller;
};

// The limits of the phonebook, filled into the action's copy of the caller's record.
struct PHOENIX_PHONEBOOK_INFO_PARAM : PHOENIX_ACTION_PARAM
{
    explicit PHOENIX_PHONEBOOK_INFO_PARAM(PHONEBOOK_INFO& caller) : info(caller), m_pCaller(&caller) {}
    void HandBack() override { *m_pCaller = info; }
    PHONEBOOK_INFO info; // the action's

private:
    PHONEBOOK_INFO* m_pCaller;
};

// The phonebook's entries as the action read them, added to the caller's book in the order read.
struct PHOENIX_PHONEBOOK_ENTRIES_PARAM : PHOENIX_ACTION_PARAM
{
    struct READ_ENTRY
    {
        PHONEBOOK_ENTRY entry;
        CPhonebookNumberArray numbers;
    };
    explicit PHOENIX_PHONEBOOK_ENTRIES_PARAM(CPhonebook& caller) : m_pCaller(&caller) {}
    void HandBack() override
    {
        for (READ_ENTRY& read : entries)
        {
            read.entry.pNumbers = &read.numbers;
            m_pCaller->AddEntry(&read.entry);
        }
    }
    std::deque<READ_ENTRY> entries; // the action's

private:
    CPhonebook* m_pCaller;
};

// An entry to write, copied with its numbers; the card's answer (its place, a failed write) goes back
// into the caller's entry.
struct PHOENIX_WRITE_ENTRY_PARAM : PHOENIX_ACTION_PARAM
{
    explicit PHOENIX_WRITE_ENTRY_PARAM(PHONEBOOK_ENTRY& caller) : entry(caller), m_pCaller(&caller)
    {
        if (caller.pNumbers)
        {
            numbers = *caller.pNumbers;
            entry.pNumbers = &numbers;
        }
    }
    PHOENIX_WRITE_ENTRY_PARAM(const PHOENIX_WRITE_ENTRY_PARAM&) = delete;
    PHOENIX_WRITE_ENTRY_PARAM& operator=(const PHOENIX_WRITE_ENTRY_PARAM&) = delete;
    void HandBack() override
    {
        m_pCaller->nIndex = entry.nIndex;
        m_pCaller->bMerged = entry.bMerged;
    }
    PHONEBOOK_ENTRY entry; // the action's; its numbers are those below
    CPhonebookNumberArray numbers;

private:
    PHONEBOOK_ENTRY* m_pCaller;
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
