// CDeviceComm: the byte-stream port under the AT transport. It keeps the port settings, a receive and a
// transmit ring, the callback that finds complete response lines and the port-monitor callback.
// CPortComm (a COM port) and the gateway port implement it; the virtual slots below keep their order in
// every implementation.
//
// Threads: the transport's callers open, close and write; the port's I/O thread puts received bytes and
// runs the callbacks; the AT receiver thread reads complete lines. Each ring guards itself. m_csCallbacks
// guards the two callbacks and is held while they run, so that once a callback has been replaced it is
// never called again with its old context. The settings change only while the I/O thread is not running.
#pragma once

#include "device/comm/ring_buffer.h"
#include "device/device_types.h"

#include <windows.h>

#include <memory>

// Answers the index within data of the last line terminator, or a negative value when data holds none.
typedef int (*LINE_COMPLETE_CALLBACK)(void* context, BYTE* data, DWORD length);

// The log category of the transports and their ports.
inline constexpr const char* COMM_LOG_CATEGORY = "DEVICE COMM";

class CDeviceComm
{
public:
    // Both rings start at this size and grow by half when a burst does not fit.
    static constexpr DWORD RING_SIZE = 8192;
    static constexpr DWORD DEFAULT_BAUD_RATE = 115200;
    static constexpr DWORD DEFAULT_BYTE_SIZE = 8;
    static constexpr DWORD DEFAULT_STOP_BITS = 1;
    static constexpr BYTE XON_CHAR = 17;
    static constexpr BYTE XOFF_CHAR = 19;

    // The owner's abort event, which the base does not use.
    explicit CDeviceComm(HANDLE hAbortEvent);
    CDeviceComm(const CDeviceComm&) = delete;
    CDeviceComm& operator=(const CDeviceComm&) = delete;

    virtual ~CDeviceComm(); // 0
    virtual DWORD OpenPort(const char* name, DWORD baud, DWORD byteSize, DWORD parity, DWORD stopBits,
                           bool bPolled) = 0;                                                   // 1
    virtual bool ClosePort() = 0;                                                               // 2
    virtual DWORD GetLastError();                                                               // 3
    virtual bool Write(const BYTE* data, DWORD length, DWORD timeoutMs, bool bIgnoreAbort) = 0; // 4
    virtual bool Read(BYTE* buffer, DWORD* pLength);                                            // 5
    // Takes the bytes up to the line mark into at most *pLength - 1 bytes and ends them with a NUL;
    // *pLength becomes the number taken, or the number needed when they do not fit.
    virtual bool ReadLine(BYTE* buffer, DWORD* pLength);                                      // 6
    virtual void GetBufferCounts(DWORD* rxUsed, DWORD* rxSize, DWORD* txUsed, DWORD* txSize); // 7
    virtual bool SetLineCompleteFn(LINE_COMPLETE_CALLBACK callback, void* context,
                                   HANDLE hDataReadyEvent);                                    // 8
    virtual bool Reserved9(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR);             // 9
    virtual bool Reserved10(DWORD_PTR, DWORD_PTR, DWORD_PTR);                                  // 10
    virtual bool GetPortSettings(DWORD* baud, DWORD* byteSize, char* parity, DWORD* stopBits); // 11
    virtual bool DeviceIoControl(DWORD code, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                                 LPDWORD bytesReturned, LPOVERLAPPED overlapped); // 12
    virtual bool RegisterDeviceNotification(HWND hWnd);                           // 13
    virtual bool CompareHandle(HANDLE handle);                                    // 14
    virtual bool SetMonitor(PORT_MONITOR_CALLBACK callback, void* context);       // 15

protected:
    // Hands a chunk just read to the monitor, then to the receive ring: the bytes up to the last complete
    // line go in marked and wake the reader, the rest follows unmarked.
    void HandOverReceived(BYTE* data, DWORD length);
    // Takes up to maxLength bytes to send from the transmit ring and shows them to the monitor.
    DWORD TakeTransmit(BYTE* buffer, DWORD maxLength);
    // The system's wording of a Win32 error, without its line end, for the ports' failure lines.
    static CString SystemErrorText(DWORD error);
    // Asks for WM_DEVICECHANGE to the window about the device behind handle; null when refused (the
    // system's error tells why). The Windows 9x family has no such notification: callers ask first.
    static HDEVNOTIFY RegisterHandleNotification(HWND hWnd, HANDLE handle);

    DWORD m_dwLastError = 0;
    BYTE m_bPolled = FALSE;
    std::unique_ptr<char[]> m_pszPortName; // as opened; null while closed
    DWORD m_dwBaudRate = DEFAULT_BAUD_RATE;
    DWORD m_dwParity = NOPARITY;
    DWORD m_dwStopBits = DEFAULT_STOP_BITS;
    DWORD m_dwByteSize = DEFAULT_BYTE_SIZE;
    DWORD m_adwReserved[3] = {};
    BYTE m_cXonChar = XON_CHAR;
    BYTE m_cXoffChar = XOFF_CHAR;
    CRingBuffer m_RxBuffer;
    CRingBuffer m_TxBuffer;
    LINE_COMPLETE_CALLBACK m_pfnLineComplete = nullptr;
    void* m_pLineCompleteContext = nullptr;
    HANDLE m_hDataReadyEvent = nullptr; // the transport's
    PORT_MONITOR_CALLBACK m_pfnMonitor = nullptr;
    void* m_pMonitorContext = nullptr;
    CCriticalSection m_csCallbacks;
};
