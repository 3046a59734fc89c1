// CNwtGwComm: the port under the AT transport for the Novatel cards that are reached through the gateway
// library (CNwtGatewayLoader) instead of a COM port of their own. The gateway opens and configures the
// card's primary and secondary ports itself; this class asks it to, then moves bytes between the two
// rings and the gateway's NwtWrite and NwtRead on one I/O thread.
//
// Threads: OpenPort, ClosePort and Write run on the transport's callers; IoThread on its own thread.
// The gateway's read asks a plain function whether an answer is complete, so the line-complete callback
// is also kept process-wide for it: one gateway port is active at a time.
#pragma once

#include "device/comm/device_comm.h"
#include "device/comm/nwt_gateway_loader.h"

#include "platform/handles.h"

#include <dbt.h>

class CNwtGwComm : public CDeviceComm
{
public:
    static constexpr DWORD STOP_TIMEOUT_MS = 15000;
    static constexpr DWORD IDLE_WAIT_MS = 1000;
    static constexpr DWORD READ_BUFFER_SIZE = 16384;
    static constexpr DWORD READ_CHUNK = READ_BUFFER_SIZE - 2;
    static constexpr DWORD WRITE_BUFFER_SIZE = 512;
    static constexpr DWORD WRITE_CHUNK = WRITE_BUFFER_SIZE - 2;
    static constexpr DWORD WRITE_TIMEOUT_MS = 2000;
    static constexpr DWORD WAKE_TIMEOUT_MS = 1000;
    // More consecutive write failures than this leave the writing of a pass.
    static constexpr int MAX_WRITE_ERRORS = 3;
    // From this OpSysVersion on, a blocked gateway read is cancelled before the thread is waited for.
    static constexpr int CANCEL_READ_OS_VERSION = 9;

    explicit CNwtGwComm(HANDLE hAbortEvent);
    ~CNwtGwComm() override;

    DWORD OpenPort(const char* name, DWORD baud, DWORD byteSize, DWORD parity, DWORD stopBits,
                   bool bPolled) override;
    bool ClosePort() override;
    bool Write(const BYTE* data, DWORD length, DWORD timeoutMs, bool bIgnoreAbort) override;
    bool SetLineCompleteFn(LINE_COMPLETE_CALLBACK callback, void* context, HANDLE hDataReadyEvent) override;
    bool RegisterDeviceNotification(HWND hWnd) override;
    bool CompareHandle(HANDLE handle) override;

    // The gateway's read-completion test: true without a line-complete callback, else whether the
    // callback finds a line end in text.
    static BOOL WINAPI IsReadComplete(const char* text);

private:
    bool HasEvents() const;
    // Opens one gateway port through its entries; false when it stays closed.
    template <auto IS_OPEN, auto OPEN, auto GET_HANDLE>
    bool OpenGatewayPort(HANDLE& handle, const char* openedText, const char* failedText);
    void UnregisterDeviceNotifications();
    bool IsStopping() const { return m_StopEvent.IsSet(); }

    static unsigned __stdcall IoThreadProc(void* pThis);
    void IoThread();
    // The I/O loop; returns when the thread is to end.
    void RunIoLoop(CNwtGatewayLoader& gateway, HANDLE hStop, HANDLE hTxRequest, BYTE* readBuffer,
                   BYTE* writeBuffer);
    // Writes what the transmit ring holds; false when the thread is to end. bWritten tells whether
    // anything went out, errors counts consecutive failures.
    bool WriteTransmitRing(CNwtGatewayLoader& gateway, BYTE* buffer, bool& bWritten, int& errors);
    // Reads while the gateway has data; false when the thread is to end.
    bool ReadAvailable(CNwtGatewayLoader& gateway, BYTE* buffer);

    CNwtGatewayLoader* m_pGateway = nullptr; // counted while the port is open
    BYTE m_bOpen = FALSE;
    CHandle m_hIoThread;
    CEvent m_StopEvent{FALSE, TRUE};
    CEvent m_TxRequestEvent{FALSE, TRUE};
    CEvent m_TxDoneEvent{FALSE, TRUE};
    CEvent m_TxErrorEvent{FALSE, TRUE};
    CHandle m_hAbortEvent;
    // The gateway's own handles: this class never closes them.
    HANDLE m_hPrimaryPort = INVALID_HANDLE_VALUE;
    HANDLE m_hSecondaryPort = INVALID_HANDLE_VALUE;
    HDEVNOTIFY m_hPrimaryNotify = nullptr;
    HDEVNOTIFY m_hSecondaryNotify = nullptr;
};
