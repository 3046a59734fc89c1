// CRasHelper: one dial-up connection through Windows Remote Access, embedded in every GprsDevice.
//
// It writes and reads phone-book entries with their credentials, dials one connection with the
// parameters of the last entry written (or given ones), hangs it up and reads its state, statistics
// and address. RasApi32.dll is bound once per process (ras_api.h); while that binding is not ready
// every operation refuses with ERROR_NOT_READY and its "not ready" log line.
//
// Results are Win32 and RAS error codes, 0 for success. An empty phone-book text means the system's
// default phone book, as NULL does. Credentials never reach the log.
//
// Threads: no lock. Each device calls its helper from the connection manager's event processor or from
// its own connection thread, one operation at a time.
#pragma once

#include <wan/wan_profile.h>

#include <windows.h>

#include <ras.h>

#include <memory>
#include <vector>

// One device that RAS can dial on (the system's header names it only through a macro).
using WAN_RASDEVINFO = RASDEVINFOA;

class CRasHelper
{
public:
    // The entry and dial-parameter blocks in their Windows XP sizes.
    static constexpr DWORD kEntrySize = sizeof(WAN_RASENTRY);
    static constexpr DWORD kCredentialsSize = sizeof(RASCREDENTIALSW);
    static constexpr DWORD kDialParamsSize = sizeof(RASDIALPARAMSW);

    // How HangUp waits for the line to drop: at most kHangUpPolls checks, kHangUpPollMs apart.
    static constexpr DWORD kHangUpPollMs = 100;
    static constexpr DWORD kHangUpPolls = 3000;

    // Binds RasApi32.dll unless an earlier helper has.
    CRasHelper();
    ~CRasHelper();
    CRasHelper(const CRasHelper&) = delete;
    CRasHelper& operator=(const CRasHelper&) = delete;

    // Reads an entry (no name: the phone book's defaults) into *entry, whose dwSize must be kEntrySize.
    // With a name and credentials also reads the stored user name, password and domain.
    DWORD GetEntry(const wchar_t* phoneBook, const wchar_t* entryName, WAN_RASENTRY* entry,
                   RASCREDENTIALSW* credentials);
    // Writes the entry and its credentials and keeps the dial parameters for Dial. *pRasMsgId receives
    // the "RasDialEvent" message id whatever the outcome, once the arguments are given.
    DWORD SetEntry(const wchar_t* phoneBook, const wchar_t* entryName, WAN_RASENTRY* entry,
                   RASCREDENTIALSW* credentials, UINT* pRasMsgId);
    bool DeleteEntry(const wchar_t* phoneBook, const wchar_t* entryName);

    // Starts the dial (params null: the parameters of the last SetEntry). 0 when it started; progress
    // then comes to hNotifyWnd as the "RasDialEvent" message. A failure hangs up what RAS made.
    DWORD Dial(HWND hNotifyWnd, const RASDIALPARAMSW* params);
    // Hangs up and waits until the line has dropped. The handle is gone afterwards, also on failure.
    DWORD HangUp();
    // True only while the connection is up without an error; *pError (when given) gets the error.
    bool IsConnected(DWORD* pError);
    // Counters of the connection (each pointer may be null) and its local IP address text, cut to fit
    // ipAddressChars characters with the terminator.
    bool GetStatistics(DWORD* pDurationMs, DWORD* pBytesReceived, DWORD* pBytesSent, DWORD* pBps,
                       wchar_t* ipAddress, int ipAddressChars);
    // Adopts a connection that was dialled elsewhere (a driver whose gateway dials for it).
    bool SetHandle(HRASCONN hRasConn);

    HRASCONN GetHandle() const { return m_hRasConn; }

    // The devices that RAS can dial on, in its order. A RAS error, 0 for success;
    // ERROR_NOT_ENOUGH_MEMORY when the list could not be held.
    static DWORD EnumDevices(std::vector<WAN_RASDEVINFO>& devices);

private:
    // Whether RAS still answers for the connection: it does until it has let go of the line.
    bool IsKnownToRas();

    std::unique_ptr<wchar_t[]> m_pszPhoneBook; // of the last SetEntry; null for the default phone book
    WAN_RASENTRY m_RasEntry;                   // the last entry written
    RASDIALPARAMSW m_DialParams;               // what Dial dials with; holds the password
    HRASCONN m_hRasConn = nullptr;
};
