#include "device/at_device.h"

#include <cstring>
#include <new>
#include <string_view>

namespace
{

constexpr DWORD SETTLE_MS = 1000; // after opening, and between close and reopen
constexpr long ECHO_OFF_TIMEOUT_MS = 2000;
constexpr long BAUD_SWITCH_TIMEOUT_MS = 2000;
constexpr long RAW_TIMEOUT_MS = 1000;
constexpr DWORD FALLBACK_BAUD = 9600;

// The card's line ends, and the prompt of a message text, complete a line for the transport.
constexpr char LINE_TERMINATORS[] = "\r\n>";

} // namespace

bool CAtDevice::Send(const char* command, long timeoutMs, AT_RESPONSE_ENUM expected)
{
    return m_pModemComm && m_pModemComm->SendCommand(command, expected, timeoutMs, false) == AT_SEND_OK;
}

bool CAtDevice::Query(const char* command, const char* prefix, long timeoutMs)
{
    return m_pModemComm && m_pModemComm->SendQuery(command, prefix, timeoutMs, false) == AT_SEND_OK;
}

bool CAtDevice::SendWithParser(const char* command, long timeoutMs, AT_PARSER parser,
                               AT_RESPONSE_ENUM expected)
{
    return m_pModemComm &&
           m_pModemComm->SendWithParser(command, timeoutMs, parser, this, expected, false) == AT_SEND_OK;
}

void CAtDevice::LeaveDataMode(long escapeTimeoutMs, long atTimeoutMs)
{
    Send("+++\r", escapeTimeoutMs);
    if (!Send("+++AT\r", escapeTimeoutMs) && !Send("AT\r", atTimeoutMs))
        Send("AT\r", atTimeoutMs);
}

bool CAtDevice::CompareHandle(void* handle)
{
    return m_pModemComm && m_pModemComm->CompareHandle(handle);
}

bool CAtDevice::SetMonitor(PORT_MONITOR_CALLBACK callback, void* context)
{
    return m_pModemComm && m_pModemComm->SetMonitor(callback, context);
}

bool CAtDevice::SendRawData(const BYTE* data, DWORD length)
{
    if (!m_pModemComm)
        return false;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(length) + 1]);
    if (!text)
        return false;
    if (length != 0)
        std::memcpy(text.get(), data, length);
    text[length] = '\0';
    Send(text.get(), FixedTimeout(RAW_TIMEOUT_MS));
    return true;
}

void CAtDevice::CreateAtTransport(const DEVICE_FEATURE_STRUCT* features, const char* logCategory,
                                  bool withCommType)
{
    m_pModemComm.reset(new (std::nothrow)
                           CAtModemComm(features ? features->hAbortEvent : nullptr, m_csDevice));
    if (m_pModemComm && withCommType)
        m_pModemComm->SetCommType(m_Features.CommType);
    m_pLineTerminators.reset(new (std::nothrow)
                                 LINE_END_STRUCT{LINE_TERMINATORS, sizeof LINE_TERMINATORS - 1});
    if (!m_pModemComm || !m_pLineTerminators ||
        !m_pModemComm->SetLineCompleteFn(CAtModemComm::IsLineComplete, m_pLineTerminators.get()))
        CDiagnostic::Log(logCategory, "Failed to set up AtModemComm");
}

bool CAtDevice::OpenAtDevicePort(const char* port, long baud, const AT_PORT_OPEN_TEXTS& texts,
                                 bool& onSecondary)
{
    const AT_PORT_OPEN_RESULT opened = OpenAtPort(*m_pModemComm, port, m_Features.SecondaryPort,
                                                  m_Features.PolledIo != 0, DWORD(baud), texts);
    onSecondary = opened.bOnSecondary;
    if (opened.dwError == ERROR_SUCCESS)
        return true;
    if (IsPortBusyError(opened.dwError))
        SetDeviceOpenErrorCode(OPEN_DEV_PORT_BUSY);
    m_dwPortError = m_pModemComm->GetLastError();
    return false;
}

void CAtDevice::SettleAtPort()
{
    m_pModemComm->RegisterDeviceNotification(GprsDevice::m_hWnd);
    SafeSleep(SETTLE_MS);
    m_pModemComm->SetEchoStrip(true);
}

bool CAtDevice::RecoverAtBaudRate(const char* port)
{
    auto reopen = [&](DWORD rate)
    {
        if (OpenAtPortAt(*m_pModemComm, port, m_Features.PolledIo != 0, rate) == ERROR_SUCCESS)
            return true;
        m_dwPortError = m_pModemComm->GetLastError();
        return false;
    };
    m_pModemComm->CloseComm();
    if (!SafeSleep(SETTLE_MS) || !reopen(FALLBACK_BAUD))
        return false;
    if (!Send("ATE0\r", FixedTimeout(ECHO_OFF_TIMEOUT_MS)) ||
        !Send("AT+IPR=115200\r", FixedTimeout(BAUD_SWITCH_TIMEOUT_MS)))
    {
        m_pModemComm->CloseComm();
        SafeSleep(SETTLE_MS);
        return false;
    }
    m_pModemComm->CloseComm();
    return SafeSleep(SETTLE_MS) && reopen(kRecoveredBaud);
}

void CAtDevice::CompleteAtOpen(const char* port, DWORD rate)
{
    m_pModemComm->SetEchoStrip(false);
    m_bDeviceReady = 1;
    m_bPortOpen = 1;
    SetComPortValue(port);
    m_dwBaudRate = rate;
    DWORD byteSize = 0;
    DWORD stopBits = 0;
    if (m_pModemComm->GetPortSettings(&m_dwBaudRate, &byteSize, &m_cParity, &stopBits))
    {
        m_byDataBits = BYTE(byteSize);
        m_dwStopBits = stopBits;
    }
}

bool wan::at::Holds(const BYTE* received, const char* text, size_t tail)
{
    std::string_view all(reinterpret_cast<const char*>(received));
    if (tail != 0 && all.size() > tail)
        all.remove_prefix(all.size() - tail);
    return all.find(text) != std::string_view::npos;
}

int wan::at::Complete(E_AT_RESULT result)
{
    GprsDevice::m_AtResult = result;
    return 1;
}
