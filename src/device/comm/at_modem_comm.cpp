#include "device/comm/at_modem_comm.h"

#include "device/comm/nwt_gw_comm.h"
#include "device/comm/port_comm.h"

#include <codec/at_mask.h>

#include <support/pellum/os_version.h>
#include <support/sondrel/diagnostic.h>

#include <cstring>
#include <new>

namespace
{
constexpr const char* RX_THREAD_NAME = "RxAT";
} // namespace

CAtModemComm::CAtModemComm(HANDLE hAbortEvent, CRITICAL_SECTION* pDeviceLock) : m_pDeviceLock(pDeviceLock)
{
    if (!m_LockDataMutex.IsValid())
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: Failed to create LockData mutex!!!");
    m_hAbortEvent = DuplicateOrCreateEvent(hAbortEvent);

    LoadTimeouts();

    m_pRxThread.reset(AfxBeginThread(RxThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (m_pRxThread)
    {
        m_pRxThread->m_bAutoDelete = FALSE;
        SetDbgThreadName(RX_THREAD_NAME, m_pRxThread->m_nThreadID);
        m_pRxThread->ResumeThread();
    }
    else
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: Failed to create AT receiver thread!!!");

    if (m_DataReadyEvent.IsValid() && m_StopEvent.IsValid() && m_ErrorEvent.IsValid() &&
        m_OkEvent.IsValid() && m_hAbortEvent.IsValid() && m_pRxThread)
    {
        m_WaitList[0] = m_StopEvent;
        m_WaitList[1] = m_ErrorEvent;
        m_WaitList[2] = m_OkEvent;
        m_WaitList[3] = m_pRxThread->m_hThread;
        m_WaitList[4] = m_hAbortEvent;
        m_bCanWait = true;
    }
    else
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: Failed to create AT events!!!");
}

CAtModemComm::~CAtModemComm()
{
    SetLineCompleteFn(nullptr, nullptr);
    CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: CloseComm");
    {
        CSingleLock hold(&m_csData, TRUE);
        ClearPendingParser();
    }
    if (m_pDeviceComm)
        m_pDeviceComm->ClosePort();
    m_bOpen = false;

    // RxAT reads from the port object, so it stops before the object goes.
    if (m_pRxThread)
    {
        m_StopEvent.SetEvent();
        if (::WaitForSingleObject(m_pRxThread->m_hThread, THREAD_STOP_TIMEOUT_MS) == WAIT_TIMEOUT)
        {
            CDiagnostic::Log(COMM_LOG_CATEGORY, "Shutdown failure in CAtModemComm, terminating thread\n");
            // Under the device lock, so that the thread never dies inside a property accessor.
            if (m_pDeviceLock)
                ::EnterCriticalSection(m_pDeviceLock);
            CDiagnostic::TerminateThreadOutsideLog(m_pRxThread->m_hThread, 1);
            if (m_pDeviceLock)
                ::LeaveCriticalSection(m_pDeviceLock);
        }
        m_pRxThread.reset();
    }
    m_pDeviceComm.reset();
}

std::unique_ptr<CDeviceComm> CAtModemComm::CreatePort(DWORD commType, HANDLE hAbortEvent)
{
    switch (commType)
    {
    case COMM_TYPE_SERIAL:
        return std::unique_ptr<CDeviceComm>(new (std::nothrow) CPortComm(hAbortEvent));
    case COMM_TYPE_GATEWAY:
        return std::unique_ptr<CDeviceComm>(new (std::nothrow) CNwtGwComm(hAbortEvent));
    default:
        return nullptr;
    }
}

bool CAtModemComm::LockData(DWORD timeoutMs)
{
    DWORD result = WAIT_FAILED;
    if (m_StopEvent.IsValid() && m_LockDataMutex.IsValid() && m_hAbortEvent.IsValid())
    {
        const HANDLE waits[] = {m_StopEvent, m_LockDataMutex, m_hAbortEvent};
        result = ::WaitForMultipleObjects(std::size(waits), waits, FALSE, timeoutMs);
        // An abandoned mutex is ours all the same: the thread that held it has ended.
        if (result == WAIT_OBJECT_0 + 1 || result == WAIT_ABANDONED_0 + 1)
            return true;
    }
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: LockData wait failed %u",
                      static_cast<unsigned>(result));
    return false;
}

bool CAtModemComm::UnlockData()
{
    if (m_LockDataMutex.Unlock())
        return true;
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: UnlockData release failed %u",
                      static_cast<unsigned>(::GetLastError()));
    return false;
}

void CAtModemComm::SetEchoStrip(bool bStrip)
{
    CSingleLock hold(&m_csData, TRUE);
    m_bStripEcho = bStrip;
    if (!bStrip)
        m_Echo.Clear();
}

void CAtModemComm::SetUcs2Mode(bool bUcs2)
{
    m_bUcs2Mode = bUcs2;
}

bool CAtModemComm::SetCommType(DWORD type)
{
    if (m_bOpen)
        return false;
    m_dwCommType = type;
    return true;
}

DWORD CAtModemComm::OpenComm(const char* port, bool bPolled, DWORD baud, DWORD byteSize, DWORD parity,
                             DWORD stopBits)
{
    m_dwLastError = ERROR_OPEN_FAILED;
    if (!m_DataReadyEvent.IsValid() || !m_OkEvent.IsValid() || !m_ErrorEvent.IsValid() ||
        !m_StopEvent.IsValid() || !m_hAbortEvent.IsValid())
        return ERROR_OPEN_FAILED;
    CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: OpenComm( standard %s - %s )", port ? port : "",
                      bPolled ? "Polled" : "Async");

    if (!m_pDeviceComm)
    {
        m_pDeviceComm = CreatePort(m_dwCommType, m_hAbortEvent);
        if (!m_pDeviceComm)
            return ERROR_OPEN_FAILED;
    }

    m_pDeviceComm->SetMonitor(m_pfnMonitor, m_pMonitorContext);
    m_dwLastError = m_pDeviceComm->OpenPort(port, baud, byteSize, parity, stopBits, bPolled);
    bool bReady = m_dwLastError == ERROR_SUCCESS;
    if (bReady)
    {
        CSingleLock hold(&m_csData, TRUE);
        bReady =
            m_pDeviceComm->SetLineCompleteFn(m_pfnLineComplete, m_pLineCompleteContext, m_DataReadyEvent);
    }
    if (!bReady)
        CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: Failed to open port");
    if (m_dwLastError == ERROR_SUCCESS)
        m_bOpen = true;
    return m_dwLastError;
}

bool CAtModemComm::CloseComm()
{
    CDiagnostic::Log(COMM_LOG_CATEGORY, "CAtModemComm: CloseComm");
    {
        CSingleLock hold(&m_csData, TRUE);
        ClearPendingParser();
        m_nAnswersOwed = 0; // a closed port owes nothing: a card answers on the line it was asked on
        m_strHeld.clear();
        m_strLeftBehind.clear();
    }
    const bool bClosed = m_pDeviceComm && m_pDeviceComm->ClosePort();
    m_bOpen = false;
    return bClosed;
}

bool CAtModemComm::SetLineCompleteFn(LINE_COMPLETE_CALLBACK callback, void* context)
{
    CSingleLock hold(&m_csData, TRUE);
    m_pfnLineComplete = callback;
    m_pLineCompleteContext = context;
    if (m_pDeviceComm && m_DataReadyEvent.IsValid())
        return m_pDeviceComm->SetLineCompleteFn(callback, context, m_DataReadyEvent);
    return true;
}

bool CAtModemComm::SetMonitor(PORT_MONITOR_CALLBACK callback, void* context)
{
    m_pfnMonitor = callback;
    m_pMonitorContext = context;
    return m_pDeviceComm ? m_pDeviceComm->SetMonitor(callback, context) : true;
}

bool CAtModemComm::RegisterDeviceNotification(HWND hWnd)
{
    return m_pDeviceComm && m_pDeviceComm->RegisterDeviceNotification(hWnd);
}

bool CAtModemComm::CompareHandle(HANDLE handle)
{
    return m_pDeviceComm && m_pDeviceComm->CompareHandle(handle);
}

DWORD CAtModemComm::GetLastError()
{
    return m_pDeviceComm ? m_pDeviceComm->GetLastError() : ERROR_NOT_SUPPORTED;
}

bool CAtModemComm::GetPortSettings(DWORD* baud, DWORD* byteSize, char* parity, DWORD* stopBits)
{
    return m_pDeviceComm && m_pDeviceComm->GetPortSettings(baud, byteSize, parity, stopBits);
}

bool CAtModemComm::DeviceIoControl(DWORD code, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                                   LPDWORD bytesReturned, LPOVERLAPPED overlapped)
{
    return m_pDeviceComm && m_pDeviceComm->DeviceIoControl(code, inBuffer, inSize, outBuffer, outSize,
                                                           bytesReturned, overlapped);
}

bool CAtModemComm::RegisterParser(const char* prefix, AT_PARSER fn, void* context, AT_RESPONSE_ENUM* pCode)
{
    CString key(prefix);
    key.MakeUpper();
    CSingleLock hold(&m_csData, TRUE);
    if (fn == nullptr)
    {
        const AT_PARSER_STRUCT* row = m_ParserMap.Lookup(key);
        if (row && row == m_pPendingParser)
            m_pPendingParser = nullptr;
        const bool bRemoved = m_ParserMap.RemoveKey(key);
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: Removed parser for %s", prefix);
        return bRemoved;
    }

    if (const AT_PARSER_STRUCT* old = m_ParserMap.Lookup(key))
    {
        CDiagnostic::Logf(COMM_LOG_CATEGORY, "CAtModemComm: Replacing parser for %s", prefix);
        if (old == m_pPendingParser)
            m_pPendingParser = nullptr;
    }
    std::unique_ptr<AT_PARSER_STRUCT> row(new (std::nothrow) AT_PARSER_STRUCT{AT_RESPONSE_LINE, context, fn});
    if (!row)
        return false;
    if (pCode && *pCode != AT_RESPONSE_LINE)
        row->code = *pCode;
    else
    {
        row->code = static_cast<AT_RESPONSE_ENUM>(m_nNextParserCode++ * AT_PARSER_CODE_STEP);
        if (pCode)
            *pCode = row->code;
    }
    m_ParserMap.SetAt(key, std::move(row));
    return true;
}

std::vector<std::pair<CString, AT_PARSER>> CAtModemComm::GetParsers()
{
    CSingleLock hold(&m_csData, TRUE);
    std::vector<std::pair<CString, AT_PARSER>> parsers;
    for (const auto& [prefix, row] : m_ParserMap.Rows())
        parsers.emplace_back(prefix, row->function);
    return parsers;
}

int CAtModemComm::IsLineComplete(void* context, BYTE* data, DWORD length)
{
    const auto* lineEnds = static_cast<const LINE_END_STRUCT*>(context);
    if (lineEnds == nullptr || data == nullptr)
        return -1;
    for (DWORD i = length; i-- > 0;)
    {
        if (memchr(lineEnds->characters, data[i], lineEnds->count))
            return static_cast<int>(i);
    }
    return -1;
}

CString CAtModemComm::LogText(const char* text)
{
    return CString(wan::codec::LoggableAtText(text).c_str());
}
