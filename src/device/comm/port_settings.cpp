// The settings every COM port of the transport runs with. Kept apart from the port's I/O so that a
// program measuring what the transport adds to an exchange can open its own port the same way.
#include "device/comm/port_comm.h"

#include <support/sondrel/diagnostic.h>

namespace
{
// Parity values of OpenPort that the port runs with; space and mark are only stored and reported.
constexpr DWORD PARITY_VALUE_NONE = 0;
constexpr DWORD PARITY_VALUE_EVEN = 1;
constexpr DWORD PARITY_VALUE_ODD = 2;
} // namespace

DWORD CPortComm::ApplyPortSettings(HANDLE port, DWORD baud, DWORD byteSize, DWORD parity, BYTE xonChar,
                                   BYTE xoffChar)
{
    DWORD error = ERROR_SUCCESS;
    ::EscapeCommFunction(port, SETDTR);
    ::EscapeCommFunction(port, SETRTS);
    ::SetupComm(port, DRIVER_QUEUE_SIZE, DRIVER_QUEUE_SIZE);
    if (!::SetCommMask(port, 0))
        error = ::GetLastError();

    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = READ_INTERVAL_MS;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = READ_TOTAL_CONSTANT_MS;
    timeouts.WriteTotalTimeoutMultiplier = WRITE_TOTAL_MULTIPLIER_MS;
    timeouts.WriteTotalTimeoutConstant = WRITE_TOTAL_CONSTANT_MS;
    if (!::SetCommTimeouts(port, &timeouts))
        error = ::GetLastError();

    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    ::GetCommState(port, &dcb);
    dcb.BaudRate = baud;
    dcb.fBinary = TRUE;
    switch (parity)
    {
    case PARITY_VALUE_NONE:
        dcb.Parity = NOPARITY;
        dcb.fParity = FALSE;
        break;
    case PARITY_VALUE_EVEN:
        dcb.Parity = EVENPARITY;
        dcb.fParity = TRUE;
        break;
    case PARITY_VALUE_ODD:
        dcb.Parity = ODDPARITY;
        dcb.fParity = TRUE;
        break;
    default:
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CPortComm: Unknown parity (%d)", static_cast<int>(parity));
        dcb.Parity = NOPARITY;
        dcb.fParity = FALSE;
        break;
    }
    // Cards run with one stop bit whatever the caller asked; the request is only stored and reported.
    dcb.StopBits = ONESTOPBIT;
    dcb.ByteSize = static_cast<BYTE>(byteSize);
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = FLOW_LIMIT;
    dcb.XoffLim = FLOW_LIMIT;
    dcb.XonChar = static_cast<char>(xonChar);
    dcb.XoffChar = static_cast<char>(xoffChar);
    dcb.EvtChar = 0;
    if (!::SetCommState(port, &dcb))
        error = ::GetLastError();
    return error;
}
