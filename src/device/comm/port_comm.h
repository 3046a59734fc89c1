// CPortComm: a Windows COM port under the AT transport. OpenPort configures the port and starts one I/O
// thread that moves bytes between the port and the two rings, either with overlapped I/O driven by comm
// events or, for cards whose drivers lose comm events, by polling every 250 ms.
//
// Threads: OpenPort, ClosePort and Write run on the transport's callers; the I/O loops run on the port's
// own thread and own the OVERLAPPED records and buffers they use. ClosePort stops the thread through the
// stop event, bounded by STOP_TIMEOUT_MS, then terminates it.
#pragma once

#include "device/comm/device_comm.h"

#include "platform/handles.h"

#include <dbt.h>

class CPortComm : public CDeviceComm
{
public:
    static constexpr DWORD STOP_TIMEOUT_MS = 3000;
    static constexpr DWORD POLL_INTERVAL_MS = 250;
    // Bytes moved by one read or write call; the buffers hold two more.
    static constexpr DWORD IO_CHUNK = 256;
    static constexpr DWORD IO_BUFFER_SIZE = IO_CHUNK + 2;
    static constexpr DWORD DRIVER_QUEUE_SIZE = 16384;
    // A read returns once the line has been quiet this long, or after the constant at the latest.
    static constexpr DWORD READ_INTERVAL_MS = 100;
    static constexpr DWORD READ_TOTAL_CONSTANT_MS = 250;
    static constexpr DWORD WRITE_TOTAL_MULTIPLIER_MS = 100;
    static constexpr DWORD WRITE_TOTAL_CONSTANT_MS = 1000;
    static constexpr WORD FLOW_LIMIT = 100; // XON and XOFF limits
    // More consecutive I/O errors than this end the I/O thread.
    static constexpr int MAX_IO_ERRORS = 3;
    // The polled loop gives up on a write after more failures than this within one pass.
    static constexpr int MAX_POLLED_WRITE_FAILURES = 4;
    // Set up with a stack overflow or another exception inside SetCommState and its relatives.
    static constexpr DWORD ERROR_SETUP_STACK_OVERFLOW = ERROR_STACK_OVERFLOW;

    explicit CPortComm(HANDLE hAbortEvent);
    ~CPortComm() override;

    DWORD OpenPort(const char* name, DWORD baud, DWORD byteSize, DWORD parity, DWORD stopBits,
                   bool bPolled) override;
    bool ClosePort() override;
    bool Write(const BYTE* data, DWORD length, DWORD timeoutMs, bool bIgnoreAbort) override;
    bool DeviceIoControl(DWORD code, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                         LPDWORD bytesReturned, LPOVERLAPPED overlapped) override;
    bool RegisterDeviceNotification(HWND hWnd) override;
    bool CompareHandle(HANDLE handle) override;

    // Puts an open port in the state every port of the transport runs in: modem lines up, the driver's
    // queues, no comm events, the read and write time-outs above and the line settings. Answers the
    // error of the last step that failed, or ERROR_SUCCESS. A bare exchange that is to cost what the
    // transport's does opens its port the same way.
    static DWORD ApplyPortSettings(HANDLE port, DWORD baud, DWORD byteSize, DWORD parity,
                                   BYTE xonChar = XON_CHAR, BYTE xoffChar = XOFF_CHAR);

private:
    bool HasEvents() const;
    bool StoreName(const char* name);
    void ConfigurePort(DWORD parity);
    void UnregisterDeviceNotification();
    void ClosePortHandle();

    static unsigned __stdcall IoThreadProc(void* pThis);
    void IoThread();
    void PolledIoThread();
    // Counts one I/O error unless the last error is "pending" or "incomplete"; answers whether it counted.
    bool CountIoError(int& errors, const char* format);
    bool IsStopping() const;

    CHandle m_hIoThread;
    CEvent m_StopEvent{FALSE, TRUE};
    CEvent m_TxRequestEvent{FALSE, TRUE};
    CEvent m_TxDoneEvent{FALSE, TRUE};
    CEvent m_TxErrorEvent{FALSE, TRUE};
    CHandle m_hPort; // empty while closed
    CHandle m_hAbortEvent;
    HDEVNOTIFY m_hDevNotify = nullptr;
};
