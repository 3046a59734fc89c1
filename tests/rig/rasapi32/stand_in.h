// The inside of the stand-in RasApi32.dll: one process-wide state under one lock, shared by the phone
// book (phonebook.cpp), the connections and their dial threads (connection.cpp) and the control entries
// (control.cpp).
//
// Phone books live in memory, keyed by their path (empty for the system's default phone book) and
// entry names compared without case, as Remote Access compares them. Entries are kept as the raw
// blocks that RasSetEntryPropertiesW took, in the system size the stand-in poses as.
#pragma once

#include "stand_in/slim_lock.h"
#include "rasapi32_control.h"

#include <windows.h>

#include <ras.h>
#include <raserror.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rasrig
{

// Remote Access compares phone-book paths and entry names without case.
struct NoCaseLess
{
    bool operator()(const std::wstring& left, const std::wstring& right) const
    {
        return ::_wcsicmp(left.c_str(), right.c_str()) < 0;
    }
};

struct Credentials
{
    DWORD dwMask = 0; // RASCM_* bits of what is stored
    std::wstring strUserName;
    std::wstring strPassword;
    std::wstring strDomain;
};

struct Entry
{
    std::wstring strName;
    std::vector<BYTE> block; // a whole system-sized RASENTRYW
    Credentials credentials;
    bool bHasTcpWindow = false;
    DWORD dwTcpWindow = 0;
};

using Phonebook = std::map<std::wstring, Entry, NoCaseLess>;

struct DialScript
{
    RASRIG_DIAL_MODE eMode = RASRIG_DIAL_CONNECT;
    DWORD dwError = 0;
    DWORD dwDelayMs = 0;
    DWORD dwFailState = RASRIG_DEFAULT_FAIL_STATE;
};

struct Counters
{
    DWORD dwBytesSent = 0;
    DWORD dwBytesReceived = 0;
    DWORD dwBps = 0;
    // What the line carries each second on top of the counts, since dwSinceTick, while it is connected.
    DWORD dwSentPerSecond = 0;
    DWORD dwReceivedPerSecond = 0;
    DWORD dwSinceTick = 0;
};

// The counters of a new state: no traffic, unless RASRIG_TRAFFIC_VARIABLE gives some.
Counters InitialCounters();

struct Connection
{
    HRASCONN hConn = nullptr;
    std::wstring strEntry;
    HANDLE hPort = INVALID_HANDLE_VALUE; // the device port, held while the connection lives
    std::wstring strPort;
    RASCONNSTATE eState = RASCS_OpenPort;
    DWORD dwError = 0;
    DWORD dwConnectedTick = 0;
    Counters counters;
    std::wstring strIpAddress;
    HANDLE hStop = nullptr;     // set by RasHangUpW
    HANDLE hFinished = nullptr; // set by the dial thread as it goes
    bool bHungUp = false;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        if (hStop)
            ::CloseHandle(hStop);
        if (hFinished)
            ::CloseHandle(hFinished);
    }
};

// Everything, guarded by Lock().
struct State
{
    std::map<std::wstring, Phonebook, NoCaseLess> phonebooks;
    std::vector<std::shared_ptr<Connection>> connections; // oldest first
    DialScript nextDial;
    std::map<std::string, DWORD> failNext;   // entry name -> error of its next call
    std::map<std::string, DWORD> callCounts; // entry name -> calls
    DWORD dwEntrySize = sizeof(RASENTRYW);
    DWORD dwHangUpDelayMs = 0;
    Counters counters = InitialCounters();
    std::wstring strIpAddress = L"10.64.64.64";
    DWORD dwDials = 0;
    DWORD dwLastDialError = 0;
    RASDIALPARAMSW lastDialParams = {};
    std::wstring strLastDialPhonebook;
    ULONG_PTR nextHandle = 0x5A00;
};

rig::CSlimLock& Lock();
State& GetState();

// Counts a call of the named entry and answers the error scripted for it (0 when none), under the lock.
DWORD EnterCall(const char* entryName);

// The phone book at path (null or empty: the default one), made on first use.
Phonebook& PhonebookAt(LPCWSTR path);
Entry* FindEntry(LPCWSTR path, LPCWSTR name);

// Copies text into target of capacity characters, cut to fit and always terminated.
inline void CopyText(WCHAR* target, size_t capacity, const WCHAR* text)
{
    const size_t count = std::min(::wcslen(text), capacity - 1);
    ::wmemcpy(target, text, count);
    target[count] = L'\0';
}

// Ends every connection, waiting for the dial threads; called with the lock not held.
void EndAllConnections();

// The port a device name stands for ("COM7"): the name itself when it is a port or a device path
// ("\\.\NUL"), else the "AttachedTo" port of the modem whose friendly name it is; empty when it
// stands for no port.
std::wstring ResolveDevicePort(const std::wstring& deviceName);

// Opens the port for the connection the way Remote Access does, exclusively. ERROR_PORT_NOT_AVAILABLE
// when it is held, also by another handle of this process; ERROR_PORT_NOT_FOUND when it is not there.
DWORD OpenDevicePort(const std::wstring& port, HANDLE& hPort);

} // namespace rasrig
