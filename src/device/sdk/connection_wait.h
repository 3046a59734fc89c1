// The wait of the drivers whose data connection is a network adapter that the card brings up itself:
// after the call is started, a connection thread waits up to the system's PPP negotiation time for the
// card's confirmation, then polls once a second for the adapter's address within the same budget. The
// driver's thread owns the wait; the driver reports the outcome as dial events.
#pragma once

#include <windows.h>

#include <functional>

// The value "NegotiateTime" (seconds) under HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Services\RasMan\PPP"; 30 when it cannot be read.
DWORD ReadNegotiateTimeSeconds();

enum CONNECTION_WAIT_END
{
    CONNECTION_WAIT_UP,        // the address arrived
    CONNECTION_WAIT_TIMED_OUT, // the budget ran out without one
    CONNECTION_WAIT_CANCELLED, // hCancel was set
};

struct CONNECTION_WAIT_RESULT
{
    CONNECTION_WAIT_END End;
    bool bConfirmed; // hConfirm was set within the negotiation time
};

// Waits up to seconds for hConfirm (null: no confirmation to wait for, the whole time passes unless
// hCancel is set), then asks hasAddress() once a second: seconds tries after a confirmation, none
// after a time-out. hCancel (manual reset, may be null) ends every wait at once.
CONNECTION_WAIT_RESULT WaitForConnection(DWORD seconds, HANDLE hConfirm, HANDLE hCancel,
                                         const std::function<bool()>& hasAddress);
