// The test side of the stand-in RasApi32.dll: reaches its control entries and its RAS entries, and a
// window that collects the dial progress that Remote Access posts.
//
// A test program that uses it copies the stand-in beside itself (wan_use_ras_stand_in in CMake) and
// runs with the DLL override rasapi32=n, so that the library's LoadLibrary("RasApi32.dll") finds the
// stand-in. Used from the test's thread.
#pragma once

#include "rasapi32_control.h"

#include <windows.h>

#include <ras.h>

#include <string>
#include <utility>
#include <vector>

namespace rig
{

class CRasRig
{
public:
    // Loads the stand-in and resets it; throws std::runtime_error when the RasApi32.dll that loads is
    // not the stand-in (the override is missing or the DLL was not copied).
    CRasRig();
    // Resets the stand-in again, ending every connection.
    ~CRasRig();
    CRasRig(const CRasRig&) = delete;
    CRasRig& operator=(const CRasRig&) = delete;

    void Reset();
    void ScriptNextDial(RASRIG_DIAL_MODE mode, DWORD error = 0, DWORD delayMs = 0,
                        DWORD failState = RASRIG_DEFAULT_FAIL_STATE);
    void FailNextCall(const char* entryName, DWORD error);
    DWORD CallCount(const char* entryName);
    void SetEntrySize(DWORD size);
    void SetHangUpDelay(DWORD delayMs);
    void SetStatistics(DWORD bytesSent, DWORD bytesReceived, DWORD bps);
    void SetTraffic(DWORD sentPerSecond, DWORD receivedPerSecond);
    void SetIpAddress(const wchar_t* ipAddress);
    void DropConnection(DWORD error);
    bool LastDialParams(RASDIALPARAMSW& params, std::wstring* phoneBook = nullptr);
    bool TcpWindow(const wchar_t* phoneBook, const wchar_t* entryName, DWORD& window);
    RASRIG_STATUS Status();

    // The stand-in's own RAS entries, for arranging a phone book and reading back what the library wrote.
    // An entry block is read in the system size the stand-in poses as.
    DWORD ReadEntry(const wchar_t* phoneBook, const wchar_t* entryName, std::vector<BYTE>& block);
    DWORD WriteEntry(const wchar_t* phoneBook, const wchar_t* entryName, const std::vector<BYTE>& block);
    DWORD ReadCredentials(const wchar_t* phoneBook, const wchar_t* entryName, RASCREDENTIALSW& credentials);
    DWORD ConnectStatus(HRASCONN hConn, RASCONNSTATUSW& status);

private:
    template <typename FUNCTION> FUNCTION Entry(const char* name) const;

    HMODULE m_hModule = nullptr;
};

// A message-only window that keeps every "RasDialEvent" it receives, in order.
class CRasDialWindow
{
public:
    using EVENT = std::pair<DWORD, DWORD>; // {RASCONNSTATE, error}

    CRasDialWindow();
    ~CRasDialWindow();
    CRasDialWindow(const CRasDialWindow&) = delete;
    CRasDialWindow& operator=(const CRasDialWindow&) = delete;

    HWND Handle() const { return m_hWnd; }
    UINT Message() const { return m_nMessage; }

    // Dispatches this thread's messages until an event with this state has arrived, or an event with an
    // error when bStopAtError; false when timeoutMs passed first.
    bool WaitForState(DWORD state, DWORD timeoutMs, bool bStopAtError = true);
    // Dispatches messages for ms, for checks that nothing more arrives.
    void Pump(DWORD ms);
    const std::vector<EVENT>& Events() const { return m_events; }

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    UINT m_nMessage = 0;
    std::vector<EVENT> m_events;
};

} // namespace rig
