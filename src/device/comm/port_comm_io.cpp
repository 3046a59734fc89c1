// The two I/O loops of CPortComm, each running on the port's own thread.
#include "device/comm/port_comm.h"

#include <support/sondrel/diagnostic.h>

#include <memory>
#include <new>

namespace
{

// Comm events the loop asks for, and the ones it knows without acting on.
constexpr DWORD KNOWN_EVENTS = EV_RXCHAR | EV_TXEMPTY;

// The error of a write that returned fewer bytes than asked: the write time-out ran out.
constexpr DWORD ERROR_SHORT_WRITE = ERROR_COUNTER_TIMEOUT;

bool IsPendingError(DWORD error)
{
    return error == ERROR_IO_PENDING || error == ERROR_IO_INCOMPLETE;
}

// A read that waited out its time-out found a quiet line, which is no fault: Windows ends it with
// success, Wine with ERROR_TIMEOUT. Either way the count of bytes it reports holds.
BOOL ReadEnded(BOOL bRead)
{
    return bRead || ::GetLastError() == ERROR_TIMEOUT;
}

// One overlapped operation of the I/O thread: its record, and whether the system still holds it. A
// record the system holds must outlive the operation, and so must its buffer.
struct CPortOperation
{
    explicit CPortOperation(HANDLE hEvent) { ov.hEvent = hEvent; }

    // Notes the outcome of a call that started the operation; false when it failed outright.
    bool Started(BOOL bDoneAtOnce)
    {
        bOutstanding = bDoneAtOnce || ::GetLastError() == ERROR_IO_PENDING;
        if (bDoneAtOnce)
            ::SetEvent(ov.hEvent);
        return bOutstanding;
    }
    bool IsFinished() const { return bOutstanding && HasOverlappedIoCompleted(&ov); }
    // Takes the outcome of a finished operation.
    BOOL Collect(HANDLE port, DWORD* transferred)
    {
        bOutstanding = false;
        return ::GetOverlappedResult(port, &ov, transferred, FALSE);
    }
    // After CancelIo: waits until the system has let go of the record.
    void Drain(HANDLE port)
    {
        DWORD transferred = 0;
        if (bOutstanding)
            ::GetOverlappedResult(port, &ov, &transferred, TRUE);
        bOutstanding = false;
    }

    OVERLAPPED ov = {};
    bool bOutstanding = false;
    DWORD dwLength = 0; // bytes asked of an outstanding write
};
} // namespace

unsigned __stdcall CPortComm::IoThreadProc(void* pThis)
{
    auto* port = static_cast<CPortComm*>(pThis);
    if (port->m_bPolled)
        port->PolledIoThread();
    else
        port->IoThread();
    return 0;
}

bool CPortComm::IsStopping() const
{
    return m_StopEvent.IsSet();
}

bool CPortComm::CountIoError(int& errors, const char* format)
{
    m_dwLastError = ::GetLastError();
    if (IsPendingError(m_dwLastError))
        return false;
    CDiagnostic::Logf(COMM_LOG_CATEGORY, format, static_cast<unsigned>(m_dwLastError));
    ++errors;
    return true;
}

void CPortComm::IoThread()
{
    if (!m_hPort.IsValid())
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: IoThread terminated, no port available.");
        return;
    }
    std::unique_ptr<BYTE[]> readBuffer(new (std::nothrow) BYTE[IO_BUFFER_SIZE]);
    std::unique_ptr<BYTE[]> writeBuffer(new (std::nothrow) BYTE[IO_BUFFER_SIZE]);
    if (!readBuffer || !writeBuffer)
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: IoThread terminated, no memory available.");
        return;
    }
    CEvent commEvent(FALSE, TRUE);
    CEvent readEvent(FALSE, TRUE);
    if (!commEvent.IsValid() || !readEvent.IsValid())
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: IoThread failed to create an event.");
        return;
    }

    const HANDLE port = m_hPort;
    CPortOperation wait(commEvent);
    CPortOperation read(readEvent);
    CPortOperation write(m_TxRequestEvent); // a finished write wakes the loop like a new request
    DWORD commMask = EV_RXCHAR;
    DWORD eventMask = 0;
    int errors = 0;

    const auto startWait = [&]
    {
        eventMask = 0;
        if (!wait.Started(::WaitCommEvent(port, &eventMask, &wait.ov)))
            CountIoError(errors, "CPortComm: IoThread detected WaitCommEvent error %u");
    };
    const auto startRead = [&]
    {
        if (!read.Started(::ReadFile(port, readBuffer.get(), IO_CHUNK, nullptr, &read.ov)))
            CountIoError(errors, "CPortComm: IoThread detected ReadFile error %u");
    };
    // Bytes that arrived while no wait was armed raise no comm event: read them at once.
    const auto watchForBytes = [&]
    {
        COMSTAT status = {};
        DWORD lineErrors = 0;
        if (::ClearCommError(port, &lineErrors, &status) && status.cbInQue > 0)
            return startRead();
        commMask |= EV_RXCHAR;
        ::SetCommMask(port, commMask);
        startWait();
    };

    // A finished write that moved every byte asked; a short one failed with its own error.
    const auto collectWrite = [&]
    {
        DWORD written = 0;
        if (!write.Collect(port, &written))
            return false;
        if (written < write.dwLength)
        {
            ::SetLastError(ERROR_SHORT_WRITE);
            return false;
        }
        errors = 0;
        return true;
    };
    const auto failWrite = [&]
    {
        if (CountIoError(errors, "CPortComm: IoThread detected WriteFile error %u"))
            m_TxErrorEvent.SetEvent();
    };

    ::SetCommMask(port, commMask);
    startWait();
    CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: IoThread running.");

    const HANDLE waits[] = {commEvent, readEvent, m_TxRequestEvent, m_StopEvent};
    for (;;)
    {
        const DWORD signalled = ::WaitForMultipleObjects(std::size(waits), waits, FALSE, INFINITE);
        if (IsStopping() || signalled >= WAIT_OBJECT_0 + std::size(waits) - 1)
            break;
        ::ResetEvent(waits[signalled - WAIT_OBJECT_0]);

        // Comm events.
        while (wait.IsFinished())
        {
            DWORD transferred = 0;
            if (!wait.Collect(port, &transferred))
                eventMask = 0;
            else if (eventMask == 0)
                ::SetLastError(ERROR_SUCCESS); // completed, yet reported nothing: no stale error applies
            commEvent.ResetEvent();
            if (eventMask == 0)
            {
                // A wait that reports nothing: the driver failed it, or its mask was taken away.
                if (CountIoError(errors, "CPortComm: IoThread detected WaitCommEvent error %u") &&
                    errors > MAX_IO_ERRORS)
                    break;
            }
            else
            {
                errors = 0;
                if (eventMask & EV_RXCHAR)
                {
                    startRead();
                    commMask &= ~EV_RXCHAR; // the read takes over until the line goes quiet
                }
                if (eventMask & ~KNOWN_EVENTS)
                    CDiagnostic::Logf(COMM_LOG_CATEGORY,
                                      "CPortComm: IoThread detected unknown event (0x%04X)",
                                      static_cast<unsigned>(eventMask));
            }
            if (IsStopping() || commMask == 0)
                break;
            ::SetCommMask(port, commMask);
            startWait();
        }

        // Reads: go on reading while bytes come; an empty read means the line went quiet.
        if (read.IsFinished())
        {
            DWORD received = 0;
            BOOL bRead = ReadEnded(read.Collect(port, &received));
            readEvent.ResetEvent();
            for (;;)
            {
                if (!bRead)
                {
                    CountIoError(errors, "CPortComm: IoThread detected ReadFile error %u");
                    break;
                }
                errors = 0;
                if (received == 0)
                    break;
                HandOverReceived(readBuffer.get(), received);
                if (IsStopping())
                    break;
                if (!read.Started(::ReadFile(port, readBuffer.get(), IO_CHUNK, nullptr, &read.ov)))
                {
                    bRead = FALSE;
                    continue;
                }
                if (!read.IsFinished())
                    break;
                bRead = ReadEnded(read.Collect(port, &received));
                readEvent.ResetEvent();
            }
            if (!read.bOutstanding && !IsStopping() && errors <= MAX_IO_ERRORS)
                watchForBytes();
        }

        // Writes: one outstanding at a time; bytes queued meanwhile wait in the ring.
        bool bWrote = false;
        if (write.IsFinished())
        {
            if (!collectWrite())
                failWrite();
            else
                bWrote = true;
        }
        if (!write.bOutstanding && m_TxBuffer.GetCount() > 0)
        {
            m_TxRequestEvent.ResetEvent();
            while (m_TxBuffer.GetCount() > 0)
            {
                write.dwLength = TakeTransmit(writeBuffer.get(), IO_CHUNK);
                if (!write.Started(::WriteFile(port, writeBuffer.get(), write.dwLength, nullptr, &write.ov)))
                {
                    failWrite();
                    break;
                }
                if (!write.IsFinished())
                    break; // the rest goes once this one has
                if (!collectWrite())
                {
                    failWrite();
                    break;
                }
                bWrote = true;
                if (IsStopping())
                    break;
            }
        }
        if (bWrote && !write.bOutstanding && m_TxBuffer.GetCount() == 0)
            m_TxDoneEvent.SetEvent();

        if (errors > MAX_IO_ERRORS)
            break;
    }

    // Clearing the mask ends a pending wait (CancelIo alone does not reach it on every system); then
    // every operation the system still holds is waited for before its record and buffer go.
    ::SetCommMask(port, 0);
    ::CancelIo(port);
    wait.Drain(port);
    read.Drain(port);
    write.Drain(port);
    CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: IoThread terminated");
}

void CPortComm::PolledIoThread()
{
    if (!m_hPort.IsValid() || !m_TxRequestEvent.IsValid() || !m_StopEvent.IsValid())
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY,
                         "CPortComm: PolledIoThread terminated, no port available (or event error).");
        return;
    }
    std::unique_ptr<BYTE[]> readBuffer(new (std::nothrow) BYTE[IO_BUFFER_SIZE]);
    std::unique_ptr<BYTE[]> writeBuffer(new (std::nothrow) BYTE[IO_BUFFER_SIZE]);
    if (!readBuffer || !writeBuffer)
    {
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: PolledIoThread terminated, no memory available.");
        return;
    }
    const HANDLE port = m_hPort;
    ::SetCommMask(port, 0);
    CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: PolledIoThread running.");

    const HANDLE waits[] = {m_StopEvent, m_TxRequestEvent};
    int errors = 0;
    bool bRequested = false;
    for (;;)
    {
        const DWORD signalled = ::WaitForMultipleObjects(std::size(waits), waits, FALSE, POLL_INTERVAL_MS);
        if (signalled == WAIT_OBJECT_0 + 1)
        {
            m_TxRequestEvent.ResetEvent();
            bRequested = true;
        }
        else if (signalled != WAIT_TIMEOUT)
            break;

        // The port's read time-outs bound each call. A full read means more is waiting: a burst is taken
        // whole, before the driver's queue can overflow.
        DWORD received = 0;
        do
        {
            if (!ReadEnded(::ReadFile(port, readBuffer.get(), IO_CHUNK, &received, nullptr)))
                received = 0;
            if (received > 0)
                HandOverReceived(readBuffer.get(), received);
        } while (received == IO_CHUNK && !IsStopping());

        if (!bRequested)
        {
            if (errors > MAX_IO_ERRORS)
                break;
            continue;
        }
        bRequested = false;

        bool bLastWriteOk = true;
        DWORD length = 0;
        while (!bLastWriteOk || m_TxBuffer.GetCount() > 0)
        {
            // A failed write is tried again with the same bytes within the pass.
            if (bLastWriteOk)
                length = TakeTransmit(writeBuffer.get(), IO_CHUNK);
            DWORD written = 0;
            const BOOL bWritten = ::WriteFile(port, writeBuffer.get(), length, &written, nullptr);
            if (!bWritten || written < length)
            {
                if (bWritten)
                    ::SetLastError(ERROR_SHORT_WRITE);
                m_dwLastError = ::GetLastError();
                CDiagnostic::Logf(COMM_LOG_CATEGORY, "CPortComm: PolledIoThread detected WriteFile error %u",
                                  static_cast<unsigned>(m_dwLastError));
                bLastWriteOk = false;
                if (++errors > MAX_POLLED_WRITE_FAILURES)
                    break;
            }
            else
            {
                bLastWriteOk = true;
                errors = 0;
            }
            if (IsStopping())
                break;
        }
        if (bLastWriteOk)
            m_TxDoneEvent.SetEvent();
        else if (errors > MAX_IO_ERRORS)
            m_TxErrorEvent.SetEvent();
        if (errors > MAX_IO_ERRORS)
            break;
    }

    ::SetCommMask(port, 0);
    ::CancelIo(port);
    CDiagnostic::Log(COMM_LOG_CATEGORY, "CPortComm: PolledIoThread terminated");
}
