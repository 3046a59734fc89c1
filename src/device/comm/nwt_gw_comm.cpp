/*
 * Carries AT traffic between callers and the gateway library by way of the transmit ring, a set of
 * events and one I/O thread. OpenPort takes a loader reference, has the library open the card's
 * ports and starts the thread; ClosePort stops the thread first and then gives up ports, card and
 * reference, and also cleans up after an open that failed half way. Write only queues bytes and
 * raises the request event, then waits for the thread to report done or error. The thread drains
 * the ring, reads until the library has nothing more, and checks the stop event between those
 * steps. The line-complete callback sits in process-wide storage behind its own lock.
 */
#include "device/comm/nwt_gw_comm.h"

#include "platform/thread.h"

#include <support/pellum/os_version.h>
#include <support/sondrel/diagnostic.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{

constexpr char CARD_WAKE[] = "\r\n";
// Leaves out the terminating NUL, so exactly two bytes, CR and LF, are sent.
constexpr DWORD CARD_WAKE_LENGTH = sizeof CARD_WAKE - 1;

// The line-complete callback that the gateway's read-completion test uses, for the one active port.
struct READ_COMPLETE_CALLBACK
{
    LINE_COMPLETE_CALLBACK callback = nullptr;
    void* context = nullptr;
};

// A function-local static is built on first use, so it does not depend on the order in which
// static objects are initialised.
CCriticalSection& ReadCompleteLock()
{
    static CCriticalSection s_lock;
    return s_lock;
}

// Hold ReadCompleteLock for as long as the returned reference is used: callback and context are
// two separate fields, and a reader without the lock could pair a new callback with an old
// context.
READ_COMPLETE_CALLBACK& ReadCompleteCallback()
{
    static READ_COMPLETE_CALLBACK s_callback;
    return s_callback;
}

// Takes the handle by reference and nulls it, so a repeated call does nothing and the same
// notification is not unregistered twice.
void Unregister(HDEVNOTIFY& notify)
{
    if (notify)
        ::UnregisterDeviceNotification(notify);
    notify = nullptr;
}

// Narrows the handle to 32 bits for the 0x%08X log format; the result is for display and must not
// be turned back into a handle.
unsigned HandleValue(HANDLE handle)
{
    return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(handle));
}

// Both empty values count as "no handle": INVALID_HANDLE_VALUE is the initial value and the
// fallback when the library lacks the entry, while null is what a library call may hand back.
bool IsHeld(HANDLE handle)
{
    return handle != INVALID_HANDLE_VALUE && handle != nullptr;
}

} // namespace

// A failed event does not stop construction; it is only logged here, and OpenPort repeats the
// HasEvents test and refuses to open.
CNwtGwComm::CNwtGwComm(HANDLE hAbortEvent)
    : CDeviceComm(hAbortEvent), m_hAbortEvent(DuplicateOrCreateEvent(hAbortEvent))
{
    if (!HasEvents())
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: Failed to create an event!!!");
}

CNwtGwComm::~CNwtGwComm()
{
    // Any one of the three means that something is left to undo. A port that was never opened, or
    // was already closed, skips ClosePort and its log lines.
    if (m_bOpen || m_pGateway || m_hIoThread.IsValid())
        ClosePort();
}

bool CNwtGwComm::HasEvents() const
{
    return m_StopEvent.IsValid() && m_TxRequestEvent.IsValid() && m_TxDoneEvent.IsValid() &&
           m_TxErrorEvent.IsValid() && m_hAbortEvent.IsValid();
}

// The three entries come in as member pointers, so one body serves both ports. The answer of OPEN
// is ignored: what counts is IS_OPEN asked a second time. When the library lacks OPEN, Call yields
// FALSE, the second question still says no and the port is reported as failed.
template <auto IS_OPEN, auto OPEN, auto GET_HANDLE>
bool CNwtGwComm::OpenGatewayPort(HANDLE& handle, const char* openedText, const char* failedText)
{
    if (m_pGateway->Ask<IS_OPEN>())
        CDiagnostic::Log(COMM_LOG_CATEGORY, openedText);
    else
    {
        m_pGateway->Call<OPEN>(FALSE);
        if (!m_pGateway->Ask<IS_OPEN>())
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, failedText);
            return false;
        }
    }
    // Without the GET_HANDLE entry the port still counts as opened, but its handle stays
    // INVALID_HANDLE_VALUE. ClosePort then skips the close entry for it, and
    // RegisterDeviceNotification refuses.
    handle = m_pGateway->Call<GET_HANDLE>(INVALID_HANDLE_VALUE);
    return true;
}

DWORD CNwtGwComm::OpenPort(const char* name, DWORD baud, DWORD byteSize, DWORD parity, DWORD stopBits,
                           bool bPolled)
{
    // Set first, so the early exits that return ERROR_OPEN_FAILED directly leave the same code in
    // m_dwLastError.
    m_dwLastError = ERROR_OPEN_FAILED;
    if (!HasEvents())
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: Unable to open port, event failed.");
        return ERROR_OPEN_FAILED;
    }
    if (name == nullptr)
        return m_dwLastError = ERROR_INVALID_PARAMETER;
    // ClosePort leaves the stop event set. Without this reset the new I/O thread would see it at
    // its first wait and end at once.
    m_StopEvent.ResetEvent();
    m_TxRequestEvent.ResetEvent();
    m_TxDoneEvent.ResetEvent();
    m_TxErrorEvent.ResetEvent();
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CNwtGwComm: OpenPort %s", name);
    if (IsHeld(m_hPrimaryPort) || IsHeld(m_hSecondaryPort))
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: Port handle seems to be already open");
        return ERROR_OPEN_FAILED;
    }

    const size_t size = std::strlen(name) + 1;
    m_pszPortName.reset(new (std::nothrow) char[size]);
    if (!m_pszPortName)
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: Out of memory!!!!!");
        return m_dwLastError = ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(m_pszPortName.get(), name, size);
    // Only reported: the gateway configures its ports itself.
    m_bPolled = bPolled;
    m_dwBaudRate = baud;
    m_dwByteSize = byteSize;
    m_dwParity = parity;
    m_dwStopBits = stopBits;

    DWORD result = ERROR_OPEN_FAILED;
    m_pGateway = CNwtGatewayLoader::GetInstance();
    if (m_pGateway)
    {
        // This reference belongs to the open port. Release in ClosePort gives it back, on the
        // failure path below as well, since that path runs ClosePort too.
        CNwtGatewayLoader::AddRef();
        using L = CNwtGatewayLoader;
        if (!m_pGateway->Ask<&L::m_IsModemInserted_DLL>())
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: IsModemInserted failed");
        else
        {
            // A card whose data port stays closed still takes AT commands on its secondary port.
            OpenGatewayPort<&L::m_IsPrimaryPortOpen_DLL, &L::m_OpenPrimaryPort_DLL,
                            &L::m_GetPrimaryPortHandle_DLL>(m_hPrimaryPort,
                                                            "CAtModemComm: Primary port is opened",
                                                            "CAtModemComm: OpenPrimaryPort failed");
            // Only the secondary port decides the result; the primary port's answer above is
            // dropped. Success needs an inserted modem, an open secondary port and a yes from
            // SendingATCmdsAllowed. If one of them fails, result keeps ERROR_OPEN_FAILED.
            if (OpenGatewayPort<&L::m_IsSecondaryPortOpen_DLL, &L::m_OpenSecondaryPort_DLL,
                                &L::m_GetSecondaryPortHandle_DLL>(m_hSecondaryPort,
                                                                  "CAtModemComm: Secondary port is opened",
                                                                  "CAtModemComm: OpenSecondaryPort failed"))
            {
                if (!m_pGateway->Ask<&L::m_SendingATCmdsAllowed_DLL>())
                    CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: SendingATCmdsAllowed failed");
                else
                {
                    // A no is only logged and does not fail the open.
                    if (!m_pGateway->Ask<&L::m_CanDoATCmdOnSecondaryPort_DLL>())
                        CDiagnostic::Log(COMM_LOG_CATEGORY,
                                         "CAtModemComm: Cannot do AT commands on secondary port");
                    result = ERROR_SUCCESS;
                }
            }
        }
    }

    if (result == ERROR_SUCCESS)
    {
        if (m_hIoThread.IsValid())
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: RX thread already running!!!");
        // The thread ends at once when it finds the port closed, so the flag goes up before it starts.
        m_bOpen = TRUE;
        m_hIoThread = BeginThreadEx(IoThreadProc, this);
        if (!m_hIoThread.IsValid())
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: Failed to create RX thread!!!");
            m_bOpen = FALSE;
            result = ERROR_OPEN_FAILED;
        }
    }

    // Covers each failure from the missing library to the thread that did not start. ClosePort
    // copes with a partial open because it tests thread, gateway and port handles separately
    // before using them.
    if (result != ERROR_SUCCESS)
    {
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CNwtGwComm: %s: (%u) %s", name, static_cast<unsigned>(result),
                          SystemErrorText(result).GetString());
        ClosePort();
    }
    return m_dwLastError = result;
}

bool CNwtGwComm::ClosePort()
{
    // Cleared first, so Write turns new data away while the rest is being shut down.
    m_bOpen = FALSE;
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CNwtGwComm: Closing port %s",
                      m_pszPortName ? m_pszPortName.get() : "");
    UnregisterDeviceNotifications();
    // Must be set before the wait below, because the I/O thread ends only when it sees this event
    // or gives up after write errors. Setting it before the read is cancelled also matters: a
    // thread returning from the cancelled read then finds the stop request at its next check.
    m_StopEvent.SetEvent();

    bool bResult = true;
    if (m_hIoThread.IsValid())
    {
        // The stop event cannot interrupt a thread that is blocked inside NwtRead, so the library
        // is asked to let go of the read.
        if (OpSysVersion >= CANCEL_READ_OS_VERSION && m_pGateway)
            m_pGateway->Call<&CNwtGatewayLoader::m_NwtCancelRead_DLL>(FALSE);
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: entering first wait!");
        // Up to 15 seconds are granted. Running out of them makes ClosePort return false, though
        // the ports are still closed and the members reset.
        if (::WaitForSingleObject(m_hIoThread, STOP_TIMEOUT_MS) == WAIT_OBJECT_0)
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: completed first wait!");
        else
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: Failed to stop RX thread, terminating!");
            WaitOrTerminateThread(m_hIoThread, 0);
            bResult = false;
        }
        m_hIoThread.Close();
    }

    // Comes after the thread has been dealt with, since the thread uses the same ports. Within the
    // block the order counts as well: ports, then card, then the reference, because after Release
    // the library may be unloaded and its entries must not be called through this pointer.
    if (m_pGateway)
    {
        using L = CNwtGatewayLoader;
        if (IsHeld(m_hPrimaryPort))
            m_pGateway->Call<&L::m_ClosePrimaryPort_DLL>(FALSE);
        if (IsHeld(m_hSecondaryPort))
            m_pGateway->Call<&L::m_CloseSecondaryPort_DLL>(FALSE);
        m_pGateway->Call<&L::m_ShutDownCard_DLL>(FALSE);
        m_pGateway->Release();
        m_pGateway = nullptr;
    }
    // Resetting both handles is what lets a later OpenPort pass its "already open" test, and it
    // makes CompareHandle answer false for old handle values.
    m_hPrimaryPort = INVALID_HANDLE_VALUE;
    m_hSecondaryPort = INVALID_HANDLE_VALUE;
    m_dwBaudRate = 0;
    m_pszPortName.reset();
    return bResult;
}

// Queues the data for the I/O thread and waits for the outcome. With timeoutMs 0 it returns true
// as soon as the data is queued, so that result says nothing about whether the card received it.
bool CNwtGwComm::Write(const BYTE* data, DWORD length, DWORD timeoutMs, bool bIgnoreAbort)
{
    if (!m_StopEvent.IsValid() || !m_bOpen)
        return false;
    // Both results are cleared before the request goes up; otherwise the outcome of an earlier
    // write would satisfy the wait below immediately.
    m_TxDoneEvent.ResetEvent();
    m_TxErrorEvent.ResetEvent();
    m_TxBuffer.Put(data, false, length);
    m_TxRequestEvent.SetEvent();
    if (timeoutMs == 0)
        return true;

    // The abort event has to stay last: bIgnoreAbort drops it by waiting on the first two handles
    // only. The done event is first, so it wins when several are set at once.
    const HANDLE waits[] = {m_TxDoneEvent, m_TxErrorEvent, m_hAbortEvent};
    const DWORD count = bIgnoreAbort ? 2 : 3;
    if (::WaitForMultipleObjects(count, waits, FALSE, timeoutMs) == WAIT_OBJECT_0)
        return true;
    // Error, abort or time-out: what is still queued is dropped, so it does not go out after the
    // caller has been told that the write failed.
    m_TxBuffer.Clear();
    return false;
}

bool CNwtGwComm::SetLineCompleteFn(LINE_COMPLETE_CALLBACK callback, void* context, HANDLE hDataReadyEvent)
{
    // The base class gets the callback for this port; the copy below is for IsReadComplete, which
    // the library calls without any object pointer.
    CDeviceComm::SetLineCompleteFn(callback, context, hDataReadyEvent);
    CSingleLock hold(&ReadCompleteLock(), TRUE);
    ReadCompleteCallback() = {callback, context};
    return true;
}

BOOL WINAPI CNwtGwComm::IsReadComplete(const char* text)
{
    // Held during the callback as well. Once SetLineCompleteFn has returned, IsReadComplete is
    // therefore no longer using the previous context. The callback must not wait for another
    // thread that is itself calling SetLineCompleteFn.
    CSingleLock hold(&ReadCompleteLock(), TRUE);
    const READ_COMPLETE_CALLBACK& stored = ReadCompleteCallback();
    // Tested before text, so without a callback even a null text counts as complete and the read
    // does not wait for a line end.
    if (!stored.callback)
        return TRUE;
    if (!text)
        return FALSE;
    // The cast only fits the callback's parameter type. The length comes from strlen, so a zero
    // byte inside the answer hides what follows it; a result of 0 or more means complete, a
    // negative one means read on.
    BYTE* bytes = reinterpret_cast<BYTE*>(const_cast<char*>(text));
    return stored.callback(stored.context, bytes, static_cast<DWORD>(std::strlen(text))) >= 0;
}

bool CNwtGwComm::RegisterDeviceNotification(HWND hWnd)
{
    // Both handles are required, so a port opened with only its secondary side gets no device
    // notifications.
    if (IsWin9xFamily() || !IsHeld(m_hPrimaryPort) || !IsHeld(m_hSecondaryPort))
        return false;
    // Drops earlier registrations first; overwriting the members would lose the handles needed to
    // unregister them.
    UnregisterDeviceNotifications();
    m_hPrimaryNotify = RegisterHandleNotification(hWnd, m_hPrimaryPort);
    if (!m_hPrimaryNotify)
    {
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CNwtGwComm: RegisterDeviceNotification primary failed: %u.\n",
                          static_cast<unsigned>(::GetLastError()));
        return false;
    }
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CNwtGwComm: registered primary handle 0x%08X.\n",
                      HandleValue(m_hPrimaryPort));
    m_hSecondaryNotify = RegisterHandleNotification(hWnd, m_hSecondaryPort);
    if (!m_hSecondaryNotify)
    {
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CNwtGwComm: RegisterDeviceNotification secondary failed: %u.\n",
                          static_cast<unsigned>(::GetLastError()));
        return false;
    }
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CNwtGwComm: registered secondary handle 0x%08X.\n",
                      HandleValue(m_hSecondaryPort));
    return true;
}

void CNwtGwComm::UnregisterDeviceNotifications()
{
    // Both go: a notification left registered would name a port handle that the gateway reuses.
    Unregister(m_hPrimaryNotify);
    Unregister(m_hSecondaryNotify);
}

bool CNwtGwComm::CompareHandle(HANDLE handle)
{
    // The IsHeld test keeps a null or invalid argument from matching a port that has no handle.
    return IsHeld(handle) && (handle == m_hPrimaryPort || handle == m_hSecondaryPort);
}

unsigned __stdcall CNwtGwComm::IoThreadProc(void* pThis)
{
    static_cast<CNwtGwComm*>(pThis)->IoThread();
    return 0;
}

void CNwtGwComm::IoThread()
{
    if (!m_bOpen)
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread terminated, no port available.");
        return;
    }
    CNwtGatewayLoader* gateway = CNwtGatewayLoader::GetInstance();
    if (!gateway)
        return;
    // The thread's own reference keeps the library loaded while it runs, independently of the one
    // held by the open port. The returns after this point release it.
    CNwtGatewayLoader::AddRef();
    // The loop waits on duplicates that belong to this thread and refer to the same events, so a
    // SetEvent on the member wakes it.
    const CHandle hStop = DuplicateForProcess(m_StopEvent);
    const CHandle hTxRequest = DuplicateForProcess(m_TxRequestEvent);
    std::unique_ptr<BYTE[]> readBuffer(new (std::nothrow) BYTE[READ_BUFFER_SIZE]);
    std::unique_ptr<BYTE[]> writeBuffer(new (std::nothrow) BYTE[WRITE_BUFFER_SIZE]);
    if (!readBuffer || !writeBuffer || !hStop.IsValid() || !hTxRequest.IsValid())
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread terminated, no memory available.");
        gateway->Release();
        return;
    }
    RunIoLoop(*gateway, hStop, hTxRequest, readBuffer.get(), writeBuffer.get());
    gateway->Release();
    CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread terminated");
}

// One pass is wait, write, perhaps wake, read. The wait also ends after IDLE_WAIT_MS, so the card
// is read about once a second even when nobody writes.
void CNwtGwComm::RunIoLoop(CNwtGatewayLoader& gateway, HANDLE hStop, HANDLE hTxRequest, BYTE* readBuffer,
                           BYTE* writeBuffer)
{
    const HANDLE waits[] = {hStop, hTxRequest};
    // Lives outside the loop so that write failures in successive passes add up.
    int errors = 0;
    for (;;)
    {
        const DWORD signalled = ::WaitForMultipleObjects(std::size(waits), waits, FALSE, IDLE_WAIT_MS);
        // A stop request has the lower index and wins if both events are set. The request event is
        // reset before the ring is drained: data queued during the drain sets it again and causes
        // another pass, whereas a reset afterwards could lose that request.
        if (signalled == WAIT_OBJECT_0 + 1)
        {
            ::ResetEvent(hTxRequest);
            if (IsStopping())
            {
                CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread AbortDetected location 1");
                return;
            }
        }
        else if (signalled != WAIT_TIMEOUT)
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread  AbortDetected location 2");
            return;
        }

        bool bWritten = false;
        if (!WriteTransmitRing(gateway, writeBuffer, bWritten, errors))
            return;
        // With AT commands on the secondary port the card answers only once it has been written to.
        if (!bWritten && gateway.Ask<&CNwtGatewayLoader::m_IsSecondaryPortForATCmds_DLL>())
        {
            DWORD written = 0;
            gateway.Call<&CNwtGatewayLoader::m_NwtWrite_DLL>(FALSE, reinterpret_cast<const BYTE*>(CARD_WAKE),
                                                             CARD_WAKE_LENGTH, &written, WAKE_TIMEOUT_MS);
            if (IsStopping())
            {
                CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread  AbortDetected location 5");
                return;
            }
        }
        if (!ReadAvailable(gateway, readBuffer))
            return;
    }
}

bool CNwtGwComm::WriteTransmitRing(CNwtGatewayLoader& gateway, BYTE* buffer, bool& bWritten, int& errors)
{
    while (m_TxBuffer.GetCount() > 0)
    {
        // Takes at most 510 bytes at a time; with full takes, 1200 queued bytes go out as 510, 510
        // and 180.
        const DWORD length = TakeTransmit(buffer, WRITE_CHUNK);
        if (IsStopping())
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread  AbortDetected location 3");
            return false;
        }
        // The ring can be emptied between the count and the take, for instance by Write clearing
        // it after a time-out.
        if (length == 0)
            break;
        DWORD written = 0;
        const BOOL bOk = gateway.Call<&CNwtGatewayLoader::m_NwtWrite_DLL>(FALSE, buffer, length, &written,
                                                                          WRITE_TIMEOUT_MS);
        // A write also counts as good when the library answers no but reports the full length as
        // written.
        if (bOk || written == length)
        {
            errors = 0;
            bWritten = true;
            // Done is reported only with the ring empty, so a caller whose data needs several
            // chunks is not released after the first.
            if (m_TxBuffer.GetCount() == 0)
                m_TxDoneEvent.SetEvent();
        }
        else
        {
            m_dwLastError = ERROR_NOT_READY;
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread NwtWrite failed");
            // Counts failures in a row, as a success sets it back to 0. Three are tolerated; the
            // fourth makes the test below true (4 > 3) and ends the thread.
            ++errors;
            m_TxErrorEvent.SetEvent();
        }
        if (IsStopping())
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread  AbortDetected location 4");
            return false;
        }
        // A gateway that keeps refusing ends the thread; writers waiting then run into their time-out.
        if (errors > MAX_WRITE_ERRORS)
            return false;
    }
    return true;
}

// Reads until the library refuses or delivers nothing. A refused read is no reason to end the
// thread: the loop is left and the result is still true; only a stop request gives false.
bool CNwtGwComm::ReadAvailable(CNwtGatewayLoader& gateway, BYTE* buffer)
{
    DWORD received = 0;
    do
    {
        if (IsStopping())
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "CNwtGwComm: IoThread  AbortDetected location 6");
            return false;
        }
        // Set anew for each read, because the library overwrites it with the number of bytes
        // received.
        DWORD length = READ_CHUNK;
        if (!gateway.Call<&CNwtGatewayLoader::m_NwtRead_DLL>(FALSE, buffer, &length, DWORD{0},
                                                             &IsReadComplete))
            break;
        // The gateway's count is not trusted beyond the buffer it was given.
        received = std::min(length, READ_CHUNK);
        if (received > 0)
        {
            // At most 16382 bytes are accepted into a buffer of 16384, so the terminator always
            // falls inside it.
            buffer[received] = '\0';
            HandOverReceived(buffer, received);
        }
    } while (received > 0);
    return true;
}
