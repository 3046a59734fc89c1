/*
 * Drives a serial port through a Win32 handle, with one I/O thread doing the transfers. OpenPort
 * stores the device name, opens and configures the port and starts the thread; m_dwLastError
 * carries the outcome from step to step, and each step runs only if it still says success. Write
 * puts bytes in the transmit ring, raises the request event and waits for the thread's answer.
 * ClosePort signals stop, waits for the thread and only then closes the handle the thread works
 * on.
 */
#include "device/comm/port_comm.h"

#include "platform/seh_guard.h"
#include "platform/thread.h"

#include <support/pellum/os_version.h>
#include <support/sondrel/diagnostic.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// Room the stored name needs beyond the caller's: the "\\.\" prefix and the NUL.
constexpr size_t PORT_NAME_EXTRA = 5;
// Unescaped this is \\.\%s, so COM12 becomes \\.\COM12. Windows needs that form for port numbers
// of 10 and above.
constexpr char DEVICE_NAMESPACE_FORMAT[] = "\\\\.\\%s";

// A name that already starts with a backslash is taken as a full path and left alone, so the
// prefix is not added twice.
bool UsesDeviceNamespace(const char* name)
{
    return OpSysVersion >= OS_VERSION_NT && OpSysVersion <= 9 && name[0] != '\\';
}

const char* ModeName(bool bPolled)
{
    return bPolled ? "Polled" : "Async";
}
} // namespace

CPortComm::CPortComm(HANDLE hAbortEvent)
    : CDeviceComm(hAbortEvent), m_hAbortEvent(DuplicateOrCreateEvent(hAbortEvent))
{
    // Only logged here; OpenPort tests HasEvents again and refuses to open.
    if (!HasEvents())
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: Failed to create an event!!!");
}

CPortComm::~CPortComm()
{
    ClosePort();
}

bool CPortComm::HasEvents() const
{
    return m_StopEvent.IsValid() && m_TxRequestEvent.IsValid() && m_TxDoneEvent.IsValid() &&
           m_TxErrorEvent.IsValid() && m_hAbortEvent.IsValid();
}

bool CPortComm::StoreName(const char* name)
{
    // For COM12 this gives 5 + 5 = 10 bytes: four for the prefix, five for the name and one for
    // the NUL. The plain copy below takes 10 - 5 + 1 = 6 of them, the name with its NUL.
    const size_t size = strlen(name) + PORT_NAME_EXTRA;
    m_pszPortName.reset(new (std::nothrow) char[size]);
    if (!m_pszPortName)
        return false;
    if (UsesDeviceNamespace(name))
        snprintf(m_pszPortName.get(), size, DEVICE_NAMESPACE_FORMAT, name);
    else
        memcpy(m_pszPortName.get(), name, size - PORT_NAME_EXTRA + 1);
    return true;
}

DWORD CPortComm::OpenPort(const char* name, DWORD baud, DWORD byteSize, DWORD parity, DWORD stopBits,
                          bool bPolled)
{
    m_dwLastError = ERROR_OPEN_FAILED;
    if (name == nullptr)
        return m_dwLastError = ERROR_INVALID_PARAMETER;
    if (!HasEvents())
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: Unable to open port, event failed.");
        return ERROR_OPEN_FAILED;
    }

    m_bPolled = bPolled;
    // ClosePort leaves this event set, and a new I/O thread would take it as a request to stop.
    m_StopEvent.ResetEvent();
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CPortComm: OpenPort %s @ %u bps (%s)", name,
                      static_cast<unsigned>(baud), ModeName(bPolled));
    if (m_hPort.IsValid())
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: Port handle seems to be already open");
        return ERROR_OPEN_FAILED;
    }

    if (!StoreName(name))
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: Out of memory!!!!!");
        return m_dwLastError = ERROR_NOT_ENOUGH_MEMORY;
    }
    m_dwBaudRate = baud;
    m_dwParity = parity;
    m_dwStopBits = stopBits;
    m_dwByteSize = byteSize;

    // Polled mode opens the port for blocking calls. Otherwise it is opened overlapped, and reads
    // and writes on the handle then need an OVERLAPPED structure.
    const DWORD flags = bPolled ? 0 : FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING;
    // Share mode 0 makes the open exclusive, as Windows requires for serial ports; it fails while
    // another handle to the port is open.
    const HANDLE port = ::CreateFileA(m_pszPortName.get(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, flags, nullptr);
    if (port == INVALID_HANDLE_VALUE)
    {
        // Fetched before logging, since calls made by the logger could replace the thread's last
        // error.
        m_dwLastError = ::GetLastError();
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CPortComm: OpenPort error: %u",
                          static_cast<unsigned>(m_dwLastError));
    }
    else
    {
        m_hPort.Attach(port);
        // Must precede ConfigurePort, which writes m_dwLastError only when something goes wrong.
        m_dwLastError = ERROR_SUCCESS;
        ConfigurePort(parity);
    }

    if (m_dwLastError == ERROR_SUCCESS)
    {
        m_hIoThread = BeginThreadEx(IoThreadProc, this);
        if (!m_hIoThread.IsValid())
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: Failed to create RX thread!!!");
            m_dwLastError = ERROR_OPEN_FAILED;
        }
    }

    // Closes just the handle. ClosePort would set m_dwLastError to ERROR_SUCCESS and so lose the
    // code that is returned below.
    if (m_dwLastError != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CPortComm: %s: (%u) %s", name,
                          static_cast<unsigned>(m_dwLastError), SystemErrorText(m_dwLastError).GetString());
        ClosePortHandle();
    }
    return m_dwLastError;
}

void CPortComm::ConfigurePort(DWORD parity)
{
    // Some serial drivers overflow the stack inside SetCommState when the machine comes back from
    // hibernation; the open then fails instead of taking the process down.
    const DWORD exception = RunSehGuarded(
        [this, parity]
        {
            // Two kinds of failure are kept apart: an error code returned by the settings call is
            // stored here, while an exception leaves the lambda and is judged below.
            const DWORD error =
                ApplyPortSettings(m_hPort, m_dwBaudRate, m_dwByteSize, parity, m_cXonChar, m_cXoffChar);
            if (error != ERROR_SUCCESS)
                m_dwLastError = error;
        });

    if (exception == EXCEPTION_STACK_OVERFLOW)
    {
        // A stack overflow uses up the guard page. Until it is restored, another overflow on this
        // thread would end the process instead of raising an exception that can be caught.
        RestoreStackGuard();
        CDiagnostic::Log(COMM_LOG_CATEGORY,
                         "CPortComm: ERRROR We had the hibernation problem with SetCommState, it "
                         "happened in the Connect method, we called _resetstkoflw()");
        // A code of its own lets callers tell this case from an ordinary open failure, which the
        // branch below reports for every other exception.
        m_dwLastError = ERROR_SETUP_STACK_OVERFLOW;
    }
    else if (exception != 0)
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY,
                         "CPortComm: ERRROR We had the hibernation problem with SetCommState, it "
                         "happened in the Connect method");
        m_dwLastError = ERROR_OPEN_FAILED;
    }
}

void CPortComm::ClosePortHandle()
{
    // Detach empties the member before CloseHandle runs, so even a failed close leaves no old
    // handle behind to be closed again.
    if (m_hPort.IsValid() && !::CloseHandle(m_hPort.Detach()))
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: Failed to close serial_handle");
}

bool CPortComm::ClosePort()
{
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CPortComm: Closing port %s",
                      m_pszPortName ? m_pszPortName.get() : "");
    m_dwLastError = ERROR_SUCCESS;
    // Done while the port handle is still open, because the registration refers to that handle.
    UnregisterDeviceNotification();
    m_StopEvent.SetEvent();
    // The I/O thread cancels its own operations once it sees the stop event; this reaches what the
    // closing thread itself may have started.
    if (m_hPort.IsValid())
        ::CancelIo(m_hPort);

    bool bStopped = true;
    // If the thread has not ended after STOP_TIMEOUT_MS it is terminated and the result is false;
    // the port is closed all the same.
    if (m_hIoThread.IsValid() && ::WaitForSingleObject(m_hIoThread, STOP_TIMEOUT_MS) == WAIT_TIMEOUT)
    {
        CDiagnostic::TerminateThreadOutsideLog(m_hIoThread, 1);
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: Failed to stop RX thread, terminating!");
        bStopped = false;
    }
    m_hIoThread.Close();
    m_hPort.Close();
    m_dwBaudRate = 0;
    m_pszPortName.reset();
    return bStopped;
}

bool CPortComm::Write(const BYTE* data, DWORD length, DWORD timeoutMs, bool bIgnoreAbort)
{
    if (!m_TxDoneEvent.IsValid() || !m_StopEvent.IsValid() || !m_TxErrorEvent.IsValid() || !m_hPort.IsValid())
        return false;
    // Clears the outcome of the previous write, which would otherwise end the wait below at once.
    m_TxErrorEvent.ResetEvent();
    m_TxDoneEvent.ResetEvent();
    m_TxBuffer.Put(data, false, length);
    m_TxRequestEvent.SetEvent();
    if (timeoutMs == 0)
        return true;

    // Waiting on the thread handle too means that a writer is released as soon as the I/O thread
    // ends, not only at its time-out. The abort event stays last, so that a count of 3 leaves it
    // out.
    const HANDLE waits[] = {m_TxDoneEvent, m_TxErrorEvent, m_hIoThread, m_hAbortEvent};
    const DWORD count = bIgnoreAbort ? 3 : 4;
    if (::WaitForMultipleObjects(count, waits, FALSE, timeoutMs) == WAIT_OBJECT_0)
        return true;
    // Only the done event counts as success. After an error, thread end, abort or time-out the
    // remaining bytes are discarded, so they cannot go out ahead of the next write.
    m_TxBuffer.Clear();
    return false;
}

bool CPortComm::DeviceIoControl(DWORD code, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                                LPDWORD bytesReturned, LPOVERLAPPED overlapped)
{
    // On an overlapped port false can also mean that the request is still running; GetLastError
    // then gives ERROR_IO_PENDING, and both the OVERLAPPED structure and the buffers must stay
    // valid until it completes.
    return ::DeviceIoControl(m_hPort, code, inBuffer, inSize, outBuffer, outSize, bytesReturned,
                             overlapped) != FALSE;
}

bool CPortComm::RegisterDeviceNotification(HWND hWnd)
{
    if (IsWin9xFamily())
        return false;
    // Replaces an earlier registration, whose handle would be lost if the member were simply
    // overwritten.
    UnregisterDeviceNotification();
    m_hDevNotify = RegisterHandleNotification(hWnd, m_hPort);
    if (m_hDevNotify == nullptr)
    {
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CPortComm: RegisterDeviceNotification failed: %u.\n",
                          static_cast<unsigned>(::GetLastError()));
        return false;
    }
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CPortComm: registered handle 0x%08X.\n",
                      static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_hPort.Get())));
    return true;
}

void CPortComm::UnregisterDeviceNotification()
{
    if (m_hDevNotify)
        ::UnregisterDeviceNotification(m_hDevNotify);
    // Nulled so that ClosePort, or a second call, does not unregister the same handle again.
    m_hDevNotify = nullptr;
}

bool CPortComm::CompareHandle(HANDLE handle)
{
    // A closed port matches nothing, not even an invalid handle value passed in.
    return m_hPort.IsValid() && handle == m_hPort.Get();
}
