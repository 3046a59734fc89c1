// What the files of CdmaModemSierraEvdo share: the library's time-outs and the open flags' keeper.
#pragma once

#include <windows.h>

namespace sierra_evdo
{

inline constexpr DWORD kLibraryTimeoutMs = 3000; // most queries and writes
inline constexpr DWORD kShortTimeoutMs = 1000;   // NAM, signal, lock state, home SID
inline constexpr DWORD kLongTimeoutMs = 5000;    // readiness, notifications, lock code, SID
inline constexpr DWORD kThreadStopMs = 3000;     // a connection or notification thread's bounded stop

// Keeps the open and ready flags across an open or close of the base's AT port: the base's open refuses
// an object whose open flag is set, and its close clears both.
class CKeepOpenFlags
{
public:
    CKeepOpenFlags(BYTE& open, BYTE& ready) : m_Open(open), m_Ready(ready), m_bOpen(open), m_bReady(ready) {}
    ~CKeepOpenFlags()
    {
        m_Open = m_bOpen;
        m_Ready = m_bReady;
    }
    CKeepOpenFlags(const CKeepOpenFlags&) = delete;
    CKeepOpenFlags& operator=(const CKeepOpenFlags&) = delete;

private:
    BYTE& m_Open;
    BYTE& m_Ready;
    BYTE m_bOpen;
    BYTE m_bReady;
};

} // namespace sierra_evdo
