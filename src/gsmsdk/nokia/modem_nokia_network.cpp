// GprsModemNokia: what the connection manager polls about the network (registration, signal, the
// network type as service type, the operator's name), the operator scan and selection, the network
// mode (the library's system lock) and the radio power. Every query asks the library at once.
#include "gsmsdk/nokia/modem_nokia_internal.h"

#include "codec/signal.h"
#include "platform/string_convert.h"

using namespace nokia;

namespace
{

// Registration values of WwanGetNetworkRegistrationStatus.
DWORD RegistrationOf(DWORD value)
{
    switch (value)
    {
    case 0:
        return REG_HOME;
    case 1:
        return REG_ROAMING;
    case 5:
        return REG_SEARCHING;
    case 2:
    case 3:
    case 4:
    case 6:
        return REG_NOT_REGISTERED;
    default:
        return REG_HOME;
    }
}

// Service type words of WwanGetNetworkType while no data connection is up.
constexpr DWORD kServiceGprs = 0x52;
constexpr DWORD kServiceUmts = 0x10012;
DWORD IdleServiceOf(DWORD networkType)
{
    switch (networkType)
    {
    case 0:
        return kServiceNotRegistered;
    case 1:
        return kServiceGprs;
    case 2:
        return kServiceUmts;
    default:
        return networkType;
    }
}

// The bearer words while a data connection is up.
constexpr DWORD kBearer3GBit = 0x10000;
constexpr DWORD kBearerHsdpa = 0x20000;
constexpr DWORD kBearerUmts = 0x10000;
constexpr DWORD kBearerPacket = 0x40;
constexpr DWORD kWcdmaFaster = 1;

// Service selections and the library's system locks.
struct SERVICE_LOCK
{
    SERVICE_FEATURES_ENUM eService;
    DWORD dwLock;
};
constexpr SERVICE_LOCK kServiceLocks[] = {
    {static_cast<SERVICE_FEATURES_ENUM>(1), 0},
    {static_cast<SERVICE_FEATURES_ENUM>(2), 1},
    {static_cast<SERVICE_FEATURES_ENUM>(4), 2},
};
constexpr DWORD kSupportedServices = 7;
constexpr DWORD kAutomaticLock = 0;

constexpr DWORD kSupportedPowerLevels = WAN_DEV_POWER_ON | WAN_DEV_POWER_OFF;

constexpr DWORD kSelectionAutomatic = 0;
constexpr DWORD kSelectionManual = 1;
constexpr int kAutomaticOperator = 0;
constexpr OP_INFO_ACT_ENUM kAnyAccessTechnology = static_cast<OP_INFO_ACT_ENUM>(-1);
// The scan names operators only; they carry no numeric id.
constexpr DWORD kScanOperatorId = static_cast<DWORD>(-1);
constexpr DWORD kOperatorChars = 256;

} // namespace

bool GprsModemNokia::QueryRegStatus()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    DWORD value = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetNetworkRegistrationStatus(&value))
    {
        LogSdkError("GprsModemNokia: WwanGetNetworkRegistrationStatus ", code);
        // What the card last said is no longer known to hold.
        SetLocked(m_dwRegStatus, static_cast<DWORD>(REG_QUERY_FAILED));
        return false;
    }
    const DWORD status = RegistrationOf(value);
    SetLocked(m_dwRegStatus, status);
    if (status != REG_NOT_REGISTERED)
    {
        QueryNetworkInfo();
        QueryCarrierInfo();
    }
    else
    {
        SetServiceTypeValue(kServiceNotRegistered);
    }
    return true;
}

bool GprsModemNokia::QueryGprsRegStatus()
{
    CSingleLock lock(&m_csDevice, TRUE);
    m_dwGprsRegStatus = m_dwRegStatus;
    return true;
}

bool GprsModemNokia::QueryRssi()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    DWORD percent = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetSignalStrength(&percent))
    {
        LogSdkError("GprsModemNokia: WwanGetSignalStrength  ", code);
        return false;
    }
    CSingleLock lock(&m_csDevice, TRUE);
    m_dwSignalPercent = percent;
    m_nRssiDbm = wan::codec::PercentToDbm(static_cast<int>(percent));
    return true;
}

bool GprsModemNokia::QueryNetworkInfo()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    DWORD networkType = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetNetworkType(&networkType))
    {
        LogSdkError("GprsModemNokia: WwanGetNetworkType ", code);
        return false;
    }
    DWORD service = IdleServiceOf(networkType);
    if (IsDataConnected())
    {
        if ((service & kBearer3GBit) && s_pApi->m_WwanGetWCDMANetwork)
        {
            DWORD wcdma = 0;
            if (s_pApi->m_WwanGetWCDMANetwork(&wcdma) != WWAN_OK)
                return false;
            service = wcdma == kWcdmaFaster ? kBearerHsdpa : kBearerUmts;
        }
        else
        {
            service = kBearerPacket;
        }
    }
    SetServiceTypeValue(service);
    return true;
}

bool GprsModemNokia::QueryCarrierInfo()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    wchar_t name[kOperatorChars] = {};
    DWORD ignored = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetOperator(name, kOperatorChars, &ignored))
    {
        LogSdkError("GprsModemNokia: WwanGetOperator ", code);
        return false;
    }
    name[kOperatorChars - 1] = L'\0';
    SetCarrierValue(CString(WideToMultiByte(name).c_str()));
    return true;
}

bool GprsModemNokia::QueryAvailableOperators(COperatorInfoArray& operators)
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    DWORD mode = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetOperatorSelectionMode(&mode))
    {
        LogSdkError("GprsModemNokia: WwanGetOperatorSelectionMode ", code);
        return false;
    }
    SetLocked(m_bOprSelectionMode, static_cast<BYTE>(mode != kSelectionAutomatic ? 1 : 0));

    StopWorker(m_pScanThread, "GprsModemNokia: Proper scan thread terminate failed");
    ::ResetEvent(m_hScanEvent);
    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_Operators.RemoveAll();
        m_bScanOk = false;
    }
    if (!BeginOwnedThread(m_pScanThread, &GprsModemNokia::NetworkScanThread, this))
        CDiagnostic::Log(LOG_CATEGORY, "Failed to create networt scan thread!!!");

    const HANDLE waits[] = {m_hScanEvent, m_hStopEvent.Get()};
    switch (::WaitForMultipleObjects(2, waits, FALSE, kScanWaitMs))
    {
    case WAIT_OBJECT_0:
    {
        CSingleLock lock(&m_csDevice, TRUE);
        operators.Copy(m_Operators);
        // A scan that the library refused found nothing; it is a failure, not an empty network.
        return m_bScanOk;
    }
    case WAIT_TIMEOUT:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: Network scan timed out");
        return false;
    default:
        return false;
    }
}

UINT __cdecl GprsModemNokia::NetworkScanThread(void* device)
{
    static_cast<GprsModemNokia*>(device)->RunNetworkScan();
    return 0;
}

void GprsModemNokia::RunNetworkScan()
{
    // Every way out sets the scan event, so that the waiting query ends at once.
    struct SCAN_END
    {
        HANDLE hEvent;
        ~SCAN_END() { ::SetEvent(hEvent); }
    } end{m_hScanEvent};

    DWORD chars = 0;
    DWORD count = 0;
    WWAN_RESULT code = s_pApi->m_WwanGetOperatorsList(nullptr, &chars, &count, nullptr);
    if (code != WWAN_OK && code != WWAN_ERROR_INSUFFICIENT_BUFFER)
    {
        LogSdkError("GprsModemNokia: WwanGetOperatorsList ", code);
        return;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNokia :: WwanGetOperatorsList returned %d operators",
                      static_cast<int>(count));
    if (count == 0 || chars == 0)
    {
        SetLocked(m_bScanOk, true);
        return;
    }
    std::unique_ptr<wchar_t[]> names(new (std::nothrow) wchar_t[chars + 1]());
    std::unique_ptr<DWORD[]> statuses(new (std::nothrow) DWORD[count]());
    if (!names || !statuses)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia:: QueryAvailableOperators Unable to allocate memory");
        return;
    }
    DWORD filledChars = chars;
    DWORD filledCount = count;
    code = s_pApi->m_WwanGetOperatorsList(names.get(), &filledChars, &filledCount, statuses.get());
    if (code != WWAN_OK)
    {
        LogSdkError("GprsModemNokia: WwanGetOperatorsList ", code);
        return;
    }
    // The library may answer fewer than it announced, never more than the buffers hold.
    filledCount = std::min(filledCount, count);
    names[chars] = L'\0';
    const CString text(WideToMultiByte(names.get()).c_str());
    COperatorInfoArray found;
    int start = 0;
    for (DWORD i = 0; i < filledCount; ++i)
    {
        int end = text.Find("\r\n", start);
        if (end < 0)
            end = text.GetLength();
        OPERATOR_INFO_STRUCT entry{};
        entry.nStatus = statuses[i];
        entry.strLongName = text.Mid(start, end - start);
        entry.strShortName = entry.strLongName;
        entry.dwOperatorId = kScanOperatorId;
        entry.AcT = static_cast<OP_INFO_ACT_ENUM>(0);
        found.Add(entry);
        start = std::min(end + 2, text.GetLength());
    }
    CSingleLock lock(&m_csDevice, TRUE);
    m_Operators.Copy(found);
    m_bScanOk = true;
}

bool GprsModemNokia::SelectOperator(int operatorId, OP_INFO_ACT_ENUM act)
{
    if (act != kAnyAccessTechnology || !IsDeviceReady() || !s_pApi)
        return false;
    if (operatorId == kAutomaticOperator)
    {
        // The mode is read afresh: the one kept from the last scan may be out of date, and a selection
        // left manual would keep the card off every other network.
        DWORD mode = kSelectionManual;
        if (const WWAN_RESULT code = s_pApi->m_WwanGetOperatorSelectionMode(&mode))
            LogSdkError("GprsModemNokia: WwanGetOperatorSelectionMode ", code);
        if (mode == kSelectionAutomatic)
        {
            SetLocked(m_bOprSelectionMode, BYTE(0));
            return true;
        }
        if (const WWAN_RESULT code = s_pApi->m_WwanSetOperatorSelectionMode(kSelectionAutomatic))
        {
            LogSdkError("GprsModemNokia: WwanSetOperatorSelectionMode ", code);
            return false;
        }
        SetLocked(m_bOprSelectionMode, BYTE(0));
        return true;
    }
    if (const WWAN_RESULT code = s_pApi->m_WwanSetOperatorSelectionMode(kSelectionManual))
    {
        LogSdkError("GprsModemNokia: WwanSetOperatorSelectionMode ", code);
        return false;
    }
    SetLocked(m_bOprSelectionMode, BYTE(1));
    if (const WWAN_RESULT code = s_pApi->m_WwanSetOperator(static_cast<DWORD>(operatorId)))
    {
        LogSdkError("GprsModemNokia: WwanSetOperator", code);
        return false;
    }
    return true;
}

SERVICE_FEATURES_ENUM GprsModemNokia::GetServiceSelection(DWORD* supported)
{
    if (supported)
        *supported = kSupportedServices;
    if (!IsDeviceUsable())
        return SERVICE_FEATURES_NONE;
    DWORD lock = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetSystemLock(&lock))
    {
        LogSdkError("GprsModemNokia: WwanGetSystemLock", code);
        return SERVICE_FEATURES_NONE;
    }
    CSingleLock deviceLock(&m_csDevice, TRUE);
    for (const SERVICE_LOCK& row : kServiceLocks)
    {
        if (row.dwLock == lock)
            m_eServiceSelection = row.eService;
    }
    m_dwSupportedServices = kSupportedServices;
    return m_eServiceSelection;
}

bool GprsModemNokia::SelectService(SERVICE_FEATURES_ENUM service)
{
    if (!IsDeviceUsable())
        return false;
    if (GetServiceSelection(nullptr) == service)
        return true;
    DWORD lock = kAutomaticLock;
    for (const SERVICE_LOCK& row : kServiceLocks)
    {
        if (row.eService == service)
            lock = row.dwLock;
    }
    if (const WWAN_RESULT code = s_pApi->m_WwanSetSystemLock(lock))
    {
        LogSdkError("GprsModemNokia: WwanSetSystemLock", code);
        return false;
    }
    // True only when the card now holds the selection asked for.
    return GetServiceSelection(nullptr) == service;
}

bool GprsModemNokia::QueryPowerLevel()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    m_dwLastPowerLevel = GetPowerLevelValue();
    DWORD status = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetRadioTransmitterStatus(&status))
    {
        LogSdkError("GprsModemNokia: WwanGetRadioTransmitterStatus  ", code);
        return false;
    }
    SetPowerLevelValue(status == kRadioOn ? WAN_DEV_POWER_ON : WAN_DEV_POWER_OFF);
    return true;
}

bool GprsModemNokia::QuerySupportedPowerLevel()
{
    SetSupportedPowerLevelValue(kSupportedPowerLevels);
    return true;
}

WAN_RESULT_ENUM GprsModemNokia::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level)
{
    if (!IsDeviceReady() || !s_pApi)
        return WAN_RESULT_FAILED;
    m_dwRequestedPowerLevel = level;
    QueryPowerLevel();
    if (GetPowerLevelValue() == level)
        return WAN_RESULT_OK;
    WWAN_RESULT code = WWAN_OK;
    switch (level)
    {
    case WAN_DEV_POWER_ON:
        code = s_pApi->m_WwanEnableRadio();
        break;
    case WAN_DEV_POWER_OFF:
        code = s_pApi->m_WwanDisableRadio();
        break;
    case WAN_DEV_POWER_NONE:
        break;
    default:
        code = static_cast<WWAN_RESULT>(level);
        break;
    }
    if (code != WWAN_OK)
    {
        LogSdkError("GprsModemNokia: SetPowerLevel", code);
        return WAN_RESULT_FAILED;
    }
    QueryPowerLevel();
    return WAN_RESULT_OK;
}
