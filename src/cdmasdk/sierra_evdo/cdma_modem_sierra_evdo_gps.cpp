// CdmaModemSierraEvdo: the serving base station's position as GPS data, and the card's AT port, opened
// on demand for the port monitor and raw data.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"
#include "support/sondrel/diagnostic.h"

#include <cstdlib>

using cdma::LOG_CATEGORY;
using namespace sierra_evdo;

namespace
{

constexpr LONG kQuartersPerSecond = 4;
constexpr LONG kSecondsPerDegree = 3600;
constexpr LONG kSecondsPerMinute = 60;
constexpr LONG kSecondsScale = 1000;

} // namespace

WAN_GPS_COORDINATE CdmaModemSierraEvdo::CoordinateFromQuarterSeconds(LONG value)
{
    // Quarter seconds are dropped, and only the degrees carry the sign.
    const LONG seconds = value / kQuartersPerSecond;
    const LONG degrees = seconds / kSecondsPerDegree;
    const LONG minutes = (seconds - degrees * kSecondsPerDegree) / kSecondsPerMinute;
    WAN_GPS_COORDINATE coordinate = {};
    coordinate.lDegrees = degrees;
    coordinate.lMinutes = std::labs(minutes);
    coordinate.lSecondsX1000 =
        std::labs((seconds - (degrees * kSecondsPerMinute + minutes) * kSecondsPerMinute) * kSecondsScale);
    return coordinate;
}

WAN_RESULT_ENUM CdmaModemSierraEvdo::GetGPSData(WAN_DEV_GPS_DATA* data)
{
    if (!s_pSierraEvdoApi || !data)
        return WAN_RESULT_FAILED;
    LONG first = 0;
    LONG second = 0;
    const DWORD code = s_pSierraEvdoApi->m_SwiGetTechBSInfo(&first, &second, kLibraryTimeoutMs);
    if (code != SWI_EVDO_RCODE_OK)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo::SwiGetTechBSInfo failed with error code %d",
                          static_cast<int>(code));
        return WAN_RESULT_FAILED;
    }
    data->Latitude = CoordinateFromQuarterSeconds(first);
    data->Longitude = CoordinateFromQuarterSeconds(second);
    data->dwInfoType = WAN_DEV_GPS_INFO_BASE_STATION;
    ::GetSystemTime(&data->FixTime);
    return WAN_RESULT_OK;
}

WAN_RESULT_ENUM CdmaModemSierraEvdo::GetSupportedGPSInfoType(DWORD* types)
{
    if (!types)
        return WAN_RESULT_FAILED;
    *types = WAN_DEV_GPS_INFO_BASE_STATION;
    return WAN_RESULT_OK;
}

WAN_RESULT_ENUM CdmaModemSierraEvdo::SetGPSInfoType(WAN_DEV_GPS_INFO_TYPE type)
{
    return type == WAN_DEV_GPS_INFO_BASE_STATION ? WAN_RESULT_OK : WAN_RESULT_INVALID_VALUE;
}

// --- the AT port ------------------------------------------------------------------------------------------

bool CdmaModemSierraEvdo::OpenMonitorPortLocked()
{
    if (m_bMonitorPortOpen || !m_bPortOpen)
        return false;
    CKeepOpenFlags keep(m_bPortOpen, m_bDeviceReady);
    m_bPortOpen = 0;
    m_bMonitorPortOpen = CdmaModemGeneric::OpenDevice(m_strPort, m_lBaudRate);
    return m_bMonitorPortOpen;
}

void CdmaModemSierraEvdo::CloseMonitorPortLocked()
{
    if (!m_bMonitorPortOpen)
        return;
    CKeepOpenFlags keep(m_bPortOpen, m_bDeviceReady);
    m_bMonitorPortOpen = false;
    CdmaModemGeneric::CloseDevice();
}

void CdmaModemSierraEvdo::HandBackMonitorPort()
{
    CSingleLock lock(&s_PortLock, TRUE);
    CloseMonitorPortLocked();
}

bool CdmaModemSierraEvdo::SetMonitor(PORT_MONITOR_CALLBACK callback, void* context)
{
    {
        CSingleLock lock(&s_PortLock, TRUE);
        if (callback)
            OpenMonitorPortLocked();
        else
            CloseMonitorPortLocked();
    }
    return CdmaModemGeneric::SetMonitor(callback, context);
}

bool CdmaModemSierraEvdo::SendRawData(const BYTE* data, DWORD length)
{
    bool bOwnsOpening = false;
    {
        CSingleLock lock(&s_PortLock, TRUE);
        bOwnsOpening = OpenMonitorPortLocked();
    }
    const bool bResult = CdmaModemGeneric::SendRawData(data, length);
    if (bOwnsOpening)
        HandBackMonitorPort();
    return bResult;
}
