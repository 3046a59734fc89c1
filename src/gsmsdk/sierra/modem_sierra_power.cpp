// GprsModemSierra: the card's power on both roads (the power API for modules it serves, the library's
// radio switch otherwise), presence, the internal card task after a power-off, and the borrowed AT port
// for monitoring and raw data.
#include "gsmsdk/sierra/modem_sierra_internal.h"

using namespace sierra;

namespace
{
constexpr DWORD kSupportedPowerLevels = WAN_DEV_POWER_ON | WAN_DEV_POWER_OFF;
} // namespace

bool GprsModemSierra::IsPowerDisabled()
{
    if (!IsPowerApiRoad())
        return false;
    int state = SWIHW_TYPE_PowerUnknown;
    if (const int code = m_pSierraGsmApi->SwiHWGetPower(&state))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiHWGetPower failed: Returned Error Code: %d",
                          code);
        return false;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiHWGetPower = %d", state);
    CSingleLock lock(&m_csDevice, TRUE);
    switch (state)
    {
    case SWIHW_TYPE_PowerDisabled:
        m_dwHpPowerState = WAN_DEV_POWER_DISABLED;
        return true;
    case SWIHW_TYPE_PowerOff:
        m_dwHpPowerState = WAN_DEV_POWER_OFF;
        return true;
    case SWIHW_TYPE_PowerOn:
        m_dwHpPowerState = WAN_DEV_POWER_ON;
        return false;
    default:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: Warning, Unknown Response, SwiHWGetPower = %d, ",
                          state);
        return false;
    }
}

DEVICE_PRESENCE_ENUM GprsModemSierra::RequestDevicePresence()
{
    if (!IsPowerApiRoad())
        return DEVICE_PRESENCE_UNKNOWN;
    if (m_bPowerDisabled)
        return DEVICE_PRESENT;
    return m_bPowerOnNotified ? DEVICE_NOT_PRESENT : DEVICE_PRESENCE_UNKNOWN;
}

void GprsModemSierra::PerformInternalCardTask()
{
    CDiagnostic::Logf(
        LOG_CATEGORY,
        "GprsModemSierra::PerformInternalCardTask m_bPowerChangedToOff = %d, m_bMustInternalClosePort = %d",
        m_bPowerChangedToOff, m_bMustInternalClosePort);
    {
        CSingleLock lock(&m_csDevice, TRUE);
        if (!m_bPowerChangedToOff || !m_bMustInternalClosePort)
            return;
        m_bMustInternalClosePort = FALSE;
    }
    if (IsSdkOpen())
        CloseDevice(1);
    CSingleLock lock(&m_csDevice, TRUE);
    // A probe's driver has no window and tells nobody.
    if (GprsDevice::m_hWnd)
        NotifyEvent(m_dwHpPowerState == WAN_DEV_POWER_DISABLED ? ACTION_POWER_DISABLED : ACTION_POWER_OFF);
}

SWI_RCODE GprsModemSierra::SetModemDisable(bool disable)
{
    return m_pSierraGsmApi->m_SwiSetModemDisable(disable ? 1 : 0, kQuickTimeoutMs);
}

bool GprsModemSierra::ReadModemDisabled(DWORD& level)
{
    BYTE disabled = 0;
    if (m_pSierraGsmApi->m_SwiGetModemDisable(&disabled, kQuickTimeoutMs) != SWI_RCODE_OK)
        return false;
    level = disabled ? WAN_DEV_POWER_OFF : WAN_DEV_POWER_ON;
    return true;
}

WAN_RESULT_ENUM GprsModemSierra::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level)
{
    if (IsPowerApiRoad())
    {
        PauseEventDispatchThread();
        const DWORD known = GetLocked(m_dwHpPowerState);
        int state = SWIHW_TYPE_PowerUnknown;
        m_pSierraGsmApi->SwiHWGetPower(&state);
        WAN_RESULT_ENUM result = WAN_RESULT_FAILED;
        int wanted = SWIHW_TYPE_PowerUnknown;
        if (known == 0 || known == WAN_DEV_POWER_DISABLED || m_bPowerOnNotified)
            result = WAN_RESULT_FAILED;
        else if (level == known)
            result = WAN_RESULT_OK;
        else if (level != WAN_DEV_POWER_ON && level != WAN_DEV_POWER_OFF)
            result = WAN_RESULT_FAILED;
        else if (state != SWIHW_TYPE_PowerOn && state != SWIHW_TYPE_PowerOff)
            CDiagnostic::Logf(
                LOG_CATEGORY,
                "Skipping Set power level!!!!!!!!!!!!!, direct api call reported power level as %d", state);
        else
        {
            wanted = level == WAN_DEV_POWER_ON ? SWIHW_TYPE_PowerOn : SWIHW_TYPE_PowerOff;
            const int code = m_pSierraGsmApi->SwiHWSetPower(wanted);
            if (code)
            {
                // The module did not switch, so the state it had still holds.
                CDiagnostic::Logf(LOG_CATEGORY,
                                  "GprsModemSierra: SwiHWSetPower failed: Returned Error Code: %d", code);
                SetLocked(m_dwHpPowerState, known);
            }
            else
            {
                // Unknown until the power notification says what the module did.
                SetLocked(m_dwHpPowerState, DWORD(0));
                result = WAN_RESULT_OK;
            }
        }
        ResumeEventDispatchThread();
        return result;
    }

    if (!IsSdkOpen() || (level != WAN_DEV_POWER_ON && level != WAN_DEV_POWER_OFF))
        return WAN_RESULT_FAILED;
    if (SetModemDisable(level == WAN_DEV_POWER_OFF) == SWI_RCODE_OK)
    {
        SetLocked(m_dwRadioPowerLevel, DWORD(level));
        return WAN_RESULT_OK;
    }
    SetLocked(m_dwRadioPowerLevel, DWORD(0));
    return WAN_RESULT_FAILED;
}

bool GprsModemSierra::QueryPowerLevel()
{
    PauseEventDispatchThread();
    const DWORD hp = GetLocked(m_dwHpPowerState);
    DWORD radio = GetLocked(m_dwRadioPowerLevel);
    bool result = true;
    if (IsPowerApiRoad())
    {
        if (hp == 0)
            result = false;
        else if (m_bPowerOnNotified)
            SetPowerLevelValue(static_cast<WAN_DEV_POWER_LEVEL_ENUM>(hp));
        else if (hp == WAN_DEV_POWER_ON && !IsSdkOpen())
            result = false;
        else
        {
            if (hp == WAN_DEV_POWER_ON)
            {
                if (radio == 0)
                    ReadModemDisabled(radio);
                // A module that the power API reports on is never left with its radio disabled.
                if (radio == WAN_DEV_POWER_OFF)
                    radio = SetModemDisable(false) == SWI_RCODE_OK ? DWORD(WAN_DEV_POWER_ON) : 0;
            }
            CSingleLock lock(&m_csDevice, TRUE);
            m_dwRadioPowerLevel = radio;
            m_dwHpPowerState = hp;
            SetPowerLevelValue(static_cast<WAN_DEV_POWER_LEVEL_ENUM>(hp));
        }
    }
    else
    {
        if (IsSdkOpen() && radio == 0)
        {
            DWORD level = 0;
            if (ReadModemDisabled(level))
                SetLocked(m_dwRadioPowerLevel, level);
            else
                result = false;
        }
        SetPowerLevelValue(static_cast<WAN_DEV_POWER_LEVEL_ENUM>(GetLocked(m_dwRadioPowerLevel)));
    }
    ResumeEventDispatchThread();
    return result;
}

bool GprsModemSierra::QuerySupportedPowerLevel()
{
    SetSupportedPowerLevelValue(kSupportedPowerLevels);
    return true;
}

// --- the borrowed AT port
// --------------------------------------------------------------------------------------

bool GprsModemSierra::OpenGenericPortLocked()
{
    if (m_bGenericPortOpen || !m_bPortOpen || m_bPowerLost)
        return false;
    // The generic modem opens only a closed device; the driver's own flag is kept aside meanwhile.
    const BYTE open = m_bPortOpen;
    m_bPortOpen = 0;
    const bool opened = GprsModemGeneric::OpenDevice(m_strPort, m_lPortParam);
    m_bPortOpen = open;
    if (opened)
        m_bGenericPortOpen = TRUE;
    return opened;
}

void GprsModemSierra::CloseGenericPortLocked()
{
    if (!m_bGenericPortOpen)
        return;
    m_bGenericPortOpen = FALSE;
    if (m_pModemComm)
        m_pModemComm->CloseComm();
}

bool GprsModemSierra::SetMonitor(PORT_MONITOR_CALLBACK callback, void* context)
{
    {
        // The port monitor's thread and the event processor both borrow the port: the test of whether
        // it is open and the open itself are one step.
        CSingleLock lock(&s_InstanceLock, TRUE);
        if (callback)
            OpenGenericPortLocked();
        else
            CloseGenericPortLocked();
    }
    return GprsModemGeneric::SetMonitor(callback, context);
}

bool GprsModemSierra::SendRawData(const BYTE* data, DWORD length)
{
    // The send is part of the borrow: a monitor's end or a power loss that closed the port under it
    // would stop the port's threads and close the handles that the send is waiting on. Both wait for the
    // send (at most its one-second answer time) instead.
    CSingleLock lock(&s_InstanceLock, TRUE);
    const bool bOwnsPort = OpenGenericPortLocked();
    const bool result = GprsModemGeneric::SendRawData(data, length);
    if (bOwnsPort)
        CloseGenericPortLocked();
    return result;
}
