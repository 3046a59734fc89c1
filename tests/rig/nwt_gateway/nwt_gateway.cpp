// A stand-in gateway library for the Novatel cards reached through NwtGatewayDLL.dll: it owns the card's
// two ports and relays the AT traffic of the secondary port to a COM port that the test names (the near
// end of the rig's cable, with the simulated card on the far end). Its dial goes through the system's
// Remote Access (the stand-in RasApi32.dll in the tests), which reports progress to the window that the
// caller gave SetRasDialStatusCallback_DLL. It includes none of the library's headers.
#include "stand_in/slim_lock.h"
#include "nwt_gateway_control.h"
#include "stand_in/call_recorder.h"

#include <ras.h>
#include <raserror.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace
{

using READ_COMPLETE = BOOL(WINAPI*)(const char* text);
using RAS_DIAL = DWORD(WINAPI*)(LPRASDIALEXTENSIONS, LPCWSTR, LPRASDIALPARAMSW, DWORD, LPVOID, LPHRASCONN);
using RAS_STATUS = DWORD(WINAPI*)(HRASCONN, LPRASCONNSTATUSW);
using RAS_HANG_UP = DWORD(WINAPI*)(HRASCONN);

constexpr DWORD kNotifierWindowMessages = 0xFFFFFFFF;
constexpr DWORD kReadIntervalMs = 50;
constexpr DWORD kReadTotalMs = 100;
// A read that finds nothing gives up after this long, as the gateway's own does.
constexpr DWORD kIdleReadMs = 300;
constexpr DWORD kDialPollMs = 20;
constexpr DWORD kDialLimitMs = 60000;
constexpr DWORD kCardType = 0x31;
constexpr DWORD kNotConnected = ERROR_NOT_CONNECTED;

constexpr std::array<BOOL, NWTRIG_SWITCH_COUNT> kDefaultSwitches = {TRUE,  TRUE,  TRUE, TRUE, TRUE,
                                                                    FALSE, FALSE, TRUE, FALSE};

struct STATE
{
    rig::CSlimLock lock;
    std::string portName = "COM5";
    std::array<BOOL, NWTRIG_SWITCH_COUNT> switches = kDefaultSwitches;
    stand_in::CCallRecorder<> calls;
    std::map<std::string, DWORD> writes;
    HANDLE hSecondary = INVALID_HANDLE_VALUE; // the relay port
    HANDLE hPrimary = INVALID_HANDLE_VALUE;   // stands for the data port, which Remote Access uses
    HANDLE hCancelRead = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hReadInside = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hCancelDial = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hDialWnd = nullptr;
    UINT nDialMessage = 0;
    std::string lastDialEntry;
    HRASCONN hConn = nullptr;
    HMODULE hRas = nullptr;
};

STATE& State()
{
    static STATE* state = new STATE; // lives as long as the process: the library may call at unload
    return *state;
}

void Count(const char* entry)
{
    std::lock_guard guard(State().lock);
    State().calls.Count(entry);
}

bool Switch(NWTRIG_SWITCH which)
{
    std::lock_guard guard(State().lock);
    return State().switches[which] != FALSE;
}

template <typename FUNCTION> FUNCTION RasEntry(const char* name)
{
    STATE& state = State();
    if (!state.hRas)
        state.hRas = ::LoadLibraryA("RasApi32.dll");
    return state.hRas
               ? reinterpret_cast<FUNCTION>(reinterpret_cast<void (*)()>(::GetProcAddress(state.hRas, name)))
               : nullptr;
}

RASCONNSTATE ConnectionState(HRASCONN hConn, DWORD* error)
{
    RASCONNSTATUSW status = {};
    status.dwSize = sizeof status;
    const auto getStatus = RasEntry<RAS_STATUS>("RasGetConnectStatusW");
    if (!hConn || !getStatus || getStatus(hConn, &status) != ERROR_SUCCESS)
    {
        *error = kNotConnected;
        return RASCS_Disconnected;
    }
    *error = status.dwError;
    return status.rasconnstate;
}

void ClosePort(HANDLE& handle)
{
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

HANDLE OpenRelayPort(const std::string& name)
{
    const std::string path = "\\\\.\\" + name;
    const HANDLE port =
        ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return port;
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = kReadIntervalMs;
    timeouts.ReadTotalTimeoutConstant = kReadTotalMs;
    timeouts.WriteTotalTimeoutConstant = 1000;
    ::SetCommTimeouts(port, &timeouts);
    return port;
}

} // namespace

extern "C"
{

    BOOL WINAPI IsModemInserted_DLL()
    {
        Count("IsModemInserted_DLL");
        return Switch(NWTRIG_MODEM_INSERTED);
    }

    BOOL WINAPI IsPrimaryPortOpen_DLL()
    {
        std::lock_guard guard(State().lock);
        return State().hPrimary != INVALID_HANDLE_VALUE;
    }

    BOOL WINAPI IsSecondaryPortOpen_DLL()
    {
        std::lock_guard guard(State().lock);
        return State().hSecondary != INVALID_HANDLE_VALUE;
    }

    BOOL WINAPI OpenPrimaryPort_DLL()
    {
        Count("OpenPrimaryPort_DLL");
        STATE& state = State();
        std::lock_guard guard(state.lock);
        if (state.switches[NWTRIG_PRIMARY_OPENS] && state.hPrimary == INVALID_HANDLE_VALUE)
            state.hPrimary = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return state.hPrimary != INVALID_HANDLE_VALUE;
    }

    BOOL WINAPI OpenSecondaryPort_DLL()
    {
        Count("OpenSecondaryPort_DLL");
        STATE& state = State();
        std::lock_guard guard(state.lock);
        if (state.switches[NWTRIG_SECONDARY_OPENS] && state.hSecondary == INVALID_HANDLE_VALUE)
            state.hSecondary = OpenRelayPort(state.portName);
        return state.hSecondary != INVALID_HANDLE_VALUE;
    }

    BOOL WINAPI ClosePrimaryPort_DLL()
    {
        Count("ClosePrimaryPort_DLL");
        std::lock_guard guard(State().lock);
        ClosePort(State().hPrimary);
        return TRUE;
    }

    BOOL WINAPI CloseSecondaryPort_DLL()
    {
        Count("CloseSecondaryPort_DLL");
        std::lock_guard guard(State().lock);
        ClosePort(State().hSecondary);
        return TRUE;
    }

    HANDLE WINAPI GetPrimaryPortHandle_DLL()
    {
        std::lock_guard guard(State().lock);
        return State().hPrimary;
    }

    HANDLE WINAPI GetSecondaryPortHandle_DLL()
    {
        std::lock_guard guard(State().lock);
        return State().hSecondary;
    }

    BOOL WINAPI IsSecondaryPortForATCmds_DLL()
    {
        return Switch(NWTRIG_SECONDARY_FOR_AT);
    }

    BOOL WINAPI CanDoATCmdOnSecondaryPort_DLL()
    {
        return Switch(NWTRIG_AT_ON_SECONDARY);
    }

    BOOL WINAPI SendingATCmdsAllowed_DLL()
    {
        return Switch(NWTRIG_AT_ALLOWED);
    }

    BOOL WINAPI InitCard_DLL()
    {
        Count("InitCard_DLL");
        return TRUE;
    }

    BOOL WINAPI ShutDownCard_DLL()
    {
        Count("ShutDownCard_DLL");
        return TRUE;
    }

    DWORD WINAPI GetCardType_DLL()
    {
        return kCardType;
    }

    BOOL WINAPI NwtWrite_DLL(const BYTE* data, DWORD length, DWORD* written, DWORD timeoutMs)
    {
        (void)timeoutMs;
        STATE& state = State();
        HANDLE port = INVALID_HANDLE_VALUE;
        {
            std::lock_guard guard(state.lock);
            state.calls.Count("NwtWrite_DLL");
            ++state.writes[std::string(reinterpret_cast<const char*>(data), length)];
            if (state.switches[NWTRIG_WRITE_FAILS])
            {
                if (written)
                    *written = 0;
                return FALSE;
            }
            port = state.hSecondary;
        }
        DWORD done = 0;
        const BOOL ok = port != INVALID_HANDLE_VALUE && ::WriteFile(port, data, length, &done, nullptr);
        if (written)
            *written = done;
        return ok && done == length;
    }

    BOOL WINAPI NwtRead_DLL(BYTE* buffer, DWORD* length, DWORD flags, READ_COMPLETE isComplete)
    {
        (void)flags;
        STATE& state = State();
        if (!buffer || !length || *length == 0)
            return FALSE;
        HANDLE port = INVALID_HANDLE_VALUE;
        {
            std::lock_guard guard(state.lock);
            state.calls.Count("NwtRead_DLL");
            port = state.hSecondary;
        }
        ::SetEvent(state.hReadInside);
        struct LEAVE
        {
            HANDLE h;
            ~LEAVE() { ::ResetEvent(h); }
        } leave{state.hReadInside};

        if (Switch(NWTRIG_READ_BLOCKS))
        {
            ::WaitForSingleObject(state.hCancelRead, INFINITE);
            ::ResetEvent(state.hCancelRead);
            *length = 0;
            return FALSE;
        }
        if (port == INVALID_HANDLE_VALUE)
            return FALSE;

        const DWORD room = *length;
        std::string text;
        const DWORD started = ::GetTickCount();
        while (text.size() < room)
        {
            if (::WaitForSingleObject(state.hCancelRead, 0) == WAIT_OBJECT_0)
            {
                ::ResetEvent(state.hCancelRead);
                break;
            }
            char chunk[256];
            DWORD got = 0;
            const DWORD want = static_cast<DWORD>(std::min<size_t>(sizeof chunk, room - text.size()));
            if (!::ReadFile(port, chunk, want, &got, nullptr))
                return FALSE;
            if (got == 0)
            {
                if (!text.empty() || ::GetTickCount() - started >= kIdleReadMs)
                    break;
                continue;
            }
            text.append(chunk, got);
            if (!isComplete || isComplete(text.c_str()))
                break;
        }
        std::memcpy(buffer, text.data(), text.size());
        *length = static_cast<DWORD>(text.size());
        return TRUE;
    }

    BOOL WINAPI NwtCancelRead_DLL()
    {
        Count("NwtCancelRead_DLL");
        return ::SetEvent(State().hCancelRead);
    }

    BOOL WINAPI SetRasDialStatusCallback_DLL(HWND hWnd, UINT message)
    {
        std::lock_guard guard(State().lock);
        State().hDialWnd = hWnd;
        State().nDialMessage = message;
        return TRUE;
    }

    // Dials the phone-book entry through Remote Access and returns once the call is up or has failed.
    DWORD WINAPI NwtRasDial_DLL(const char* entryName)
    {
        STATE& state = State();
        HWND hWnd = nullptr;
        UINT message = 0;
        {
            std::lock_guard guard(state.lock);
            state.calls.Count("NwtRasDial_DLL");
            state.lastDialEntry = entryName ? entryName : "";
            hWnd = state.hDialWnd;
            message = state.nDialMessage;
            ::ResetEvent(state.hCancelDial);
        }
        // A dial that fails before Remote Access has begun it is reported by the gateway itself, to the
        // window its caller named, as Remote Access reports one that fails later.
        const auto refused = [&](DWORD error)
        {
            if (hWnd && message)
                ::PostMessageW(hWnd, message, RASCS_Disconnected, error);
            return error;
        };
        if (!entryName || !Switch(NWTRIG_DIAL_CONNECTS))
            return refused(ERROR_NO_CARRIER);
        const auto dial = RasEntry<RAS_DIAL>("RasDialW");
        if (!dial)
            return ERROR_DLL_INIT_FAILED;
        RASDIALPARAMSW params = {};
        params.dwSize = sizeof params;
        ::MultiByteToWideChar(CP_ACP, 0, entryName, -1, params.szEntryName, RAS_MaxEntryName + 1);
        HRASCONN hConn = nullptr;
        DWORD error = dial(nullptr, nullptr, &params, kNotifierWindowMessages, hWnd, &hConn);
        {
            std::lock_guard guard(state.lock);
            state.hConn = hConn;
        }
        if (error != ERROR_SUCCESS)
            return refused(error);
        for (DWORD waited = 0; waited < kDialLimitMs; waited += kDialPollMs)
        {
            const RASCONNSTATE now = ConnectionState(hConn, &error);
            if (now == RASCS_Connected)
                return ERROR_SUCCESS;
            if (now == RASCS_Disconnected || error != ERROR_SUCCESS)
                return error ? error : kNotConnected;
            if (::WaitForSingleObject(state.hCancelDial, kDialPollMs) == WAIT_OBJECT_0)
                return ERROR_USER_DISCONNECTION;
        }
        return ERROR_TIMEOUT;
    }

    BOOL WINAPI NwtIsRasConnected_DLL()
    {
        Count("NwtIsRasConnected_DLL");
        HRASCONN hConn = nullptr;
        {
            std::lock_guard guard(State().lock);
            hConn = State().hConn;
        }
        DWORD error = 0;
        return ConnectionState(hConn, &error) == RASCS_Connected;
    }

    HRASCONN WINAPI GetRasHandle_DLL()
    {
        std::lock_guard guard(State().lock);
        return State().hConn;
    }

    DWORD WINAPI NwtRasHangUp_DLL()
    {
        Count("NwtRasHangUp_DLL");
        HRASCONN hConn = nullptr;
        {
            std::lock_guard guard(State().lock);
            hConn = State().hConn;
            State().hConn = nullptr;
        }
        const auto hangUp = RasEntry<RAS_HANG_UP>("RasHangUpW");
        return hConn && hangUp ? hangUp(hConn) : ERROR_SUCCESS;
    }

    DWORD WINAPI NwtRasCancelDial_DLL()
    {
        Count("NwtRasCancelDial_DLL");
        ::SetEvent(State().hCancelDial);
        return NwtRasHangUp_DLL();
    }

    // --- control ------------------------------------------------------------------------------------------

    void WINAPI NwtRigReset()
    {
        NwtRasHangUp_DLL();
        STATE& state = State();
        std::lock_guard guard(state.lock);
        ClosePort(state.hPrimary);
        ClosePort(state.hSecondary);
        state.switches = kDefaultSwitches;
        state.calls.Clear();
        state.writes.clear();
        state.lastDialEntry.clear();
        state.hDialWnd = nullptr;
        state.nDialMessage = 0;
        ::ResetEvent(state.hCancelRead);
        ::ResetEvent(state.hCancelDial);
    }

    void WINAPI NwtRigSetPort(LPCSTR portName)
    {
        std::lock_guard guard(State().lock);
        State().portName = portName ? portName : "";
    }

    void WINAPI NwtRigSetSwitch(NWTRIG_SWITCH which, BOOL on)
    {
        if (which >= NWTRIG_SWITCH_COUNT)
            return;
        std::lock_guard guard(State().lock);
        State().switches[which] = on;
    }

    DWORD WINAPI NwtRigGetCallCount(LPCSTR entryName)
    {
        std::lock_guard guard(State().lock);
        return State().calls.Calls(entryName ? entryName : "");
    }

    DWORD WINAPI NwtRigCountWrites(LPCSTR text)
    {
        std::lock_guard guard(State().lock);
        const auto found = State().writes.find(text ? text : "");
        return found == State().writes.end() ? 0 : found->second;
    }

    HANDLE WINAPI NwtRigReadInsideEvent()
    {
        return State().hReadInside;
    }

    BOOL WINAPI NwtRigGetLastDial(LPSTR entryName, DWORD entryChars, HWND* hWnd, UINT* message)
    {
        std::lock_guard guard(State().lock);
        if (entryName && entryChars)
            lstrcpynA(entryName, State().lastDialEntry.c_str(), static_cast<int>(entryChars));
        if (hWnd)
            *hWnd = State().hDialWnd;
        if (message)
            *message = State().nDialMessage;
        return !State().lastDialEntry.empty();
    }

} // extern "C"
