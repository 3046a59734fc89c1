// Opening an AT driver's port: the card's secondary port first when the driver was given one, then
// the port it was asked for, two attempts in all at 8 data bits, no parity and one stop bit. Shared by
// the GSM and CDMA AT drivers, which log the steps in their own words.
#pragma once

#include "device/comm/at_modem_comm.h"

// The log lines of OpenAtPort: secondarySpecified takes the secondary port's name (%s), failed the
// Win32 error (%ld).
struct AT_PORT_OPEN_TEXTS
{
    const char* category;
    const char* secondarySpecified;
    const char* secondaryFailed;
    const char* failed;
};

struct AT_PORT_OPEN_RESULT
{
    DWORD dwError;     // ERROR_SUCCESS, or the Win32 error of the last attempt
    bool bOnSecondary; // the secondary port is the one open
};

AT_PORT_OPEN_RESULT OpenAtPort(CAtModemComm& comm, const char* port, const char* secondary, bool polled,
                               DWORD baud, const AT_PORT_OPEN_TEXTS& texts);

// Opens the port at the line settings every AT card uses.
DWORD OpenAtPortAt(CAtModemComm& comm, const char* port, bool polled, DWORD baud);

// Whether a failed open found the port held by another program.
constexpr bool IsPortBusyError(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}
