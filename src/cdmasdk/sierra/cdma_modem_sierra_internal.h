// What the files of CdmaModemSierra share: the log category, the library's time-outs and the AT port's
// speed.
#pragma once

#include <windows.h>

namespace sierra_cdma
{

inline constexpr const char* LOG_CATEGORY = "CDMA DEVICE";
inline constexpr DWORD kLibraryTimeoutMs = 3000; // most queries and writes
inline constexpr DWORD kShortTimeoutMs = 1000;   // signal, NAM, lock state
inline constexpr DWORD kThreadStopMs = 3000;     // a connection or notification thread's bounded stop
inline constexpr long kAtPortBaud = 115200;      // the AT port whenever the driver opens it itself

} // namespace sierra_cdma
