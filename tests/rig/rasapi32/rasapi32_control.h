// The control entries of the stand-in RasApi32.dll, through which a test scripts what Remote Access
// does next and reads back what the library asked of it.
//
// The stand-in exports them beside the RAS entries, by these plain names at both widths; a test reaches
// them with GetProcAddress on the module that the library loaded (ras_rig.h wraps that). Every entry
// may be called from any thread. Nothing here is part of the library.
#pragma once

#include <windows.h>

#include <ras.h>

// How the next RasDialW goes.
enum RASRIG_DIAL_MODE : DWORD
{
    RASRIG_DIAL_CONNECT = 0, // every step, then RASCS_Connected after the delay
    RASRIG_DIAL_FAIL = 1,    // the steps up to the failing state, then that state with the error
    RASRIG_DIAL_HANG = 2,    // the steps up to RASCS_ConnectDevice, then nothing until hang-up
};

// The state at which a scripted failure happens when the script names none: the modem's dial.
constexpr DWORD RASRIG_DEFAULT_FAIL_STATE = static_cast<DWORD>(-1);

// The environment variable that gives every connection traffic from the start, for a program that the
// control entries cannot reach (one that another program started): "SENT,RECEIVED", the bytes that
// the line carries each second in each direction while it is connected.
constexpr char RASRIG_TRAFFIC_VARIABLE[] = "RASRIG_TRAFFIC";

// A snapshot of the stand-in, for assertions.
struct RASRIG_STATUS
{
    DWORD dwSize;               // sizeof(RASRIG_STATUS)
    DWORD dwConnections;        // handles that RasGetConnectStatusW still knows
    DWORD dwDials;              // RasDialW calls since the last reset
    DWORD dwLastDialError;      // what the last RasDialW returned at once
    WCHAR szDialPort[MAX_PATH]; // the port held by the newest connection ("COM7"), empty when none
};

extern "C"
{
    // Forgets every phone book and credential, ends every connection (waiting for their threads) and
    // every script, and returns the counters and settings to their defaults.
    void WINAPI RasRigReset();

    // Scripts the next RasDialW. delayMs is spent before the last step (RASCS_Connected or the failure);
    // failState is a RASCONNSTATE or RASRIG_DEFAULT_FAIL_STATE.
    void WINAPI RasRigScriptNextDial(RASRIG_DIAL_MODE mode, DWORD error, DWORD delayMs, DWORD failState);

    // The next call of the named RAS entry ("RasSetCredentialsW") fails with error and changes nothing.
    void WINAPI RasRigFailNextCall(LPCSTR entryName, DWORD error);

    // How many times the named RAS entry was called since the last reset.
    DWORD WINAPI RasRigGetCallCount(LPCSTR entryName);

    // The size of the system's RASENTRYW that the stand-in poses as (default sizeof(RASENTRYW)): a
    // larger one is a newer system with fields beyond the library's, a smaller one an older system.
    void WINAPI RasRigSetEntrySize(DWORD size);

    // How long a line takes to drop after RasHangUpW; RasGetConnectStatusW answers as before meanwhile.
    void WINAPI RasRigSetHangUpDelay(DWORD delayMs);

    // The counters of the newest connection (and of connections made from now on until the next reset).
    void WINAPI RasRigSetStatistics(DWORD bytesSent, DWORD bytesReceived, DWORD bps);

    // Steady traffic from now on: while connected, the counters of the newest connection (and of later
    // ones until the next reset) grow by these many bytes a second.
    void WINAPI RasRigSetTraffic(DWORD sentPerSecond, DWORD receivedPerSecond);

    // The local address that the PPP IP projection reports, for the newest connection and later ones.
    void WINAPI RasRigSetIpAddress(LPCWSTR ipAddress);

    // The newest connection's line drops with error: its state becomes RASCS_Disconnected and the port
    // is let go. Its handle stays valid until RasHangUpW, as with Remote Access.
    void WINAPI RasRigDropConnection(DWORD error);

    // The dial parameters and phone book of the last RasDialW (the phone book empty for the default).
    BOOL WINAPI RasRigGetLastDialParams(RASDIALPARAMSW* params, LPWSTR phoneBook, DWORD phoneBookChars);

    // The TCP receive window that DwSetEntryPropertiesPrivate stored for an entry; FALSE when none was.
    BOOL WINAPI RasRigGetTcpWindow(LPCWSTR phoneBook, LPCWSTR entryName, DWORD* window);

    BOOL WINAPI RasRigGetStatus(RASRIG_STATUS* status);
}

// The TCP receive window entry, which the platform's header does not declare: phone book, entry name
// and the window in bytes; a RAS error.
extern "C" DWORD WINAPI DwSetEntryPropertiesPrivate(LPCWSTR phoneBook, LPCWSTR entryName,
                                                    DWORD tcpWindowSize);
