#include "device/comm/device_comm.h"

#include <dbt.h>

#include <algorithm>

namespace
{
// GetPortSettings reports the parity by its letter, indexed by the stored value.
constexpr char PARITY_LETTERS[] = {'N', 'E', 'O', 'S', 'M'};
} // namespace

CDeviceComm::CDeviceComm(HANDLE /*hAbortEvent*/)
{
    m_RxBuffer.Allocate(RING_SIZE, true);
    m_TxBuffer.Allocate(RING_SIZE, true);
}

CDeviceComm::~CDeviceComm()
{
    CSingleLock hold(&m_csCallbacks, TRUE);
    m_pfnMonitor = nullptr;
    m_pMonitorContext = nullptr;
}

DWORD CDeviceComm::GetLastError()
{
    return m_dwLastError;
}

bool CDeviceComm::Read(BYTE* buffer, DWORD* pLength)
{
    return m_RxBuffer.Get(buffer, pLength, false);
}

bool CDeviceComm::ReadLine(BYTE* buffer, DWORD* pLength)
{
    if (buffer == nullptr || pLength == nullptr || *pLength == 0)
        return false;
    DWORD length = *pLength - 1; // room for the NUL
    const bool bTaken = m_RxBuffer.Get(buffer, &length, true);
    *pLength = length;
    if (bTaken)
        buffer[length] = 0;
    return bTaken;
}

void CDeviceComm::GetBufferCounts(DWORD* rxUsed, DWORD* rxSize, DWORD* txUsed, DWORD* txSize)
{
    if (rxUsed)
        *rxUsed = m_RxBuffer.GetCount();
    if (rxSize)
        *rxSize = m_RxBuffer.GetSize();
    if (txUsed)
        *txUsed = m_TxBuffer.GetCount();
    if (txSize)
        *txSize = m_TxBuffer.GetSize();
}

bool CDeviceComm::SetLineCompleteFn(LINE_COMPLETE_CALLBACK callback, void* context, HANDLE hDataReadyEvent)
{
    CSingleLock hold(&m_csCallbacks, TRUE);
    m_pfnLineComplete = callback;
    m_pLineCompleteContext = context;
    m_hDataReadyEvent = hDataReadyEvent;
    return true;
}

bool CDeviceComm::Reserved9(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    return false;
}

bool CDeviceComm::Reserved10(DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    return false;
}

bool CDeviceComm::GetPortSettings(DWORD* baud, DWORD* byteSize, char* parity, DWORD* stopBits)
{
    if (!baud || !byteSize || !parity || !stopBits)
        return false;
    *baud = m_dwBaudRate;
    *byteSize = m_dwByteSize;
    *parity = m_dwParity < std::size(PARITY_LETTERS) ? PARITY_LETTERS[m_dwParity] : 0;
    *stopBits = m_dwStopBits;
    return true;
}

bool CDeviceComm::DeviceIoControl(DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED)
{
    return false;
}

bool CDeviceComm::RegisterDeviceNotification(HWND)
{
    return false;
}

bool CDeviceComm::CompareHandle(HANDLE)
{
    return false;
}

bool CDeviceComm::SetMonitor(PORT_MONITOR_CALLBACK callback, void* context)
{
    CSingleLock hold(&m_csCallbacks, TRUE);
    m_pfnMonitor = callback;
    m_pMonitorContext = context;
    return true;
}

void CDeviceComm::HandOverReceived(BYTE* data, DWORD length)
{
    CSingleLock hold(&m_csCallbacks, TRUE);
    if (m_pfnMonitor)
        m_pfnMonitor(m_pMonitorContext, data, length, PORT_MONITOR_RX);
    const int lastLineEnd = m_pfnLineComplete ? m_pfnLineComplete(m_pLineCompleteContext, data, length) : -1;
    if (lastLineEnd < 0)
    {
        m_RxBuffer.Put(data, false, length);
        return;
    }
    const DWORD marked = std::min(static_cast<DWORD>(lastLineEnd) + 1, length);
    m_RxBuffer.Put(data, true, marked);
    if (m_hDataReadyEvent)
        ::SetEvent(m_hDataReadyEvent);
    m_RxBuffer.Put(data + marked, false, length - marked);
}

DWORD CDeviceComm::TakeTransmit(BYTE* buffer, DWORD maxLength)
{
    DWORD length = maxLength;
    if (!m_TxBuffer.Get(buffer, &length, false))
        return 0;
    CSingleLock hold(&m_csCallbacks, TRUE);
    if (m_pfnMonitor && length > 0)
        m_pfnMonitor(m_pMonitorContext, buffer, length, PORT_MONITOR_TX);
    return length;
}

CString CDeviceComm::SystemErrorText(DWORD error)
{
    char text[512] = {};
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                          error, 0, text, sizeof text, nullptr);
    CString result(text, static_cast<int>(length));
    result.TrimRight("\r\n");
    return result;
}

HDEVNOTIFY CDeviceComm::RegisterHandleNotification(HWND hWnd, HANDLE handle)
{
    DEV_BROADCAST_HANDLE filter = {};
    filter.dbch_size = sizeof filter;
    filter.dbch_devicetype = DBT_DEVTYP_HANDLE;
    filter.dbch_handle = handle;
    return ::RegisterDeviceNotificationA(hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}
