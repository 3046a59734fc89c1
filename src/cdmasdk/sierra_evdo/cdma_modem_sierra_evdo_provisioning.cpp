// CdmaModemSierraEvdo: provisioning writes behind the MSL, the card's lock code (presented as its PIN),
// and over-the-air provisioning (IOTA) sessions with their progress reports.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"
#include "device/sdk/swi_result.h"
#include "support/sondrel/diagnostic.h"

#include <memory>

using namespace cdma;
using namespace sierra_sdk;
using namespace sierra_evdo;

namespace
{

constexpr DWORD kVerifyPauseMs = 1000;
constexpr DWORD kIotaSessionTimeoutMs = 60000;

// The values of notification 92: its event (16 bits at byte 4 of the copy) and status (byte 6).
constexpr WORD kIotaEventStarted = 0;
constexpr WORD kIotaEventEnded = 1;
constexpr WORD kIotaStatusSuccess = 0;
constexpr WORD kIotaStatusFailure = 1;

} // namespace

bool CdmaModemSierraEvdo::VerifyMSL(const char* msl)
{
    return CheckMsl(s_pSierraEvdoApi, msl);
}

bool CdmaModemSierraEvdo::SetDeviceLock(const char* code)
{
    if (!s_pSierraEvdoApi)
        return false;
    CSierraEvdoApi& api = *s_pSierraEvdoApi;
    if (!sierra_sdk::IsProvisioningCommit(code))
        return UnlockStore(api, code);
    // CloseDevice waits for the reset that the card reports.
    return CommitStore(api,
                       [this, &api]
                       {
                           HandBackMonitorPort();
                           if (s_hResetEvent)
                               ::ResetEvent(s_hResetEvent);
                           api.m_SwiResetModem();
                       });
}

bool CdmaModemSierraEvdo::SetPhoneNum(const char* number)
{
    return WriteNumber(s_pSierraEvdoApi, number);
}

bool CdmaModemSierraEvdo::SetMSID(const char* msid)
{
    return WriteMsid(s_pSierraEvdoApi, msid);
}

// --- the card's lock code ---------------------------------------------------------------------------------

bool CdmaModemSierraEvdo::QueryPinEnabled()
{
    if (!s_pSierraEvdoApi)
        return false;
    WORD autoLock = 0;
    const DWORD code = s_pSierraEvdoApi->m_SwiGetAutoLock(&autoLock, kShortTimeoutMs);
    if (code != SWI_EVDO_RCODE_OK)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: SwiGetAutoLock %d failed (%d) = %s",
                          static_cast<int>(m_dwCardType), static_cast<int>(code), SwiResultText(code));
        return false;
    }
    m_bSimCheckNeeded = autoLock ? 1 : 0;
    SetSimStatus(autoLock ? DEV_SIM_PIN_ENABLED : DEV_SIM_READY);
    return true;
}

bool CdmaModemSierraEvdo::QuerySimPinInfo(bool notify)
{
    if (!s_pSierraEvdoApi)
        return false;
    const bool bResult = QueryPinEnabled();
    DWORD status = GetSimStatus();
    DWORD eventId = ACTION_SIM_READY;
    if (m_bSimCheckNeeded)
    {
        WORD locked = 0;
        const DWORD code = s_pSierraEvdoApi->m_SwiGetLockStatus(&locked, kShortTimeoutMs);
        if (code != SWI_EVDO_RCODE_OK)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: SwiGetLockStatus %d failed (%d) = %s",
                              static_cast<int>(m_dwCardType), static_cast<int>(code), SwiResultText(code));
            return false;
        }
        eventId = locked ? ACTION_CARD_LOCKED : ACTION_SIM_READY;
        status |= locked ? DEV_SIM_PIN_REQUIRED : DEV_SIM_READY;
    }
    else
    {
        status = DEV_SIM_READY;
    }
    SetSimStatus(status);
    m_bSimReady = 1;
    if (notify)
        NotifyEvent(eventId);
    if (eventId == ACTION_SIM_READY && !m_bPortOpen)
        return true;
    return bResult;
}

bool CdmaModemSierraEvdo::SetPin(CString code, CString)
{
    if (!s_pSierraEvdoApi)
        return false;
    DWORD result = 0;
    const DWORD rc = s_pSierraEvdoApi->m_SwiLockModem(code, &result, kLongTimeoutMs);
    if (rc != SWI_EVDO_RCODE_OK)
    {
        // The code itself is never logged.
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo: SwiLockModem %d failed (%d) = %s",
                          static_cast<int>(m_dwCardType), static_cast<int>(rc), SwiResultText(rc));
        return false;
    }
    // The card must have let go of its lock for the code to count as right.
    return QuerySimPinInfo(true) && !(GetSimStatus() & DEV_SIM_PIN_REQUIRED);
}

bool CdmaModemSierraEvdo::SetSimSecurity(CString, bool on)
{
    if (!s_pSierraEvdoApi)
        return false;
    const DWORD code = s_pSierraEvdoApi->m_SwiSetAutoLock(on ? 1 : 0, kLongTimeoutMs);
    if (code != SWI_EVDO_RCODE_OK)
        CDiagnostic::Logf(LOG_CATEGORY,
                          "CdmaModemSierraEvdo: SwiSetAutoLock %d failed (%d) = %s, checking to see if "
                          "action was completed.",
                          static_cast<int>(m_dwCardType), static_cast<int>(code), SwiResultText(code));
    SafeSleep(kVerifyPauseMs);
    QuerySimPinInfo(false);
    return (m_bSimCheckNeeded != 0) == on;
}

bool CdmaModemSierraEvdo::ChgPin(CString newCode, CString oldCode, DWORD)
{
    if (!s_pSierraEvdoApi)
        return false;
    DWORD result = 0;
    const DWORD code = s_pSierraEvdoApi->m_SwiChangeLockPIN(oldCode, newCode, &result, kLongTimeoutMs);
    bool bResult = code == SWI_EVDO_RCODE_OK;
    if (!bResult)
        CDiagnostic::Logf(LOG_CATEGORY,
                          "CdmaModemSierraEvdo: SwiChangeLockPin %d failed (%d) = %s, checking to see if "
                          "action was completed.",
                          static_cast<int>(m_dwCardType), static_cast<int>(code), SwiResultText(code));
    SafeSleep(kVerifyPauseMs);
    WORD locked = 0;
    s_pSierraEvdoApi->m_SwiGetLockStatus(&locked, kShortTimeoutMs);
    if (locked)
        bResult = SetPin(newCode, CString());
    return bResult;
}

// --- over-the-air provisioning ----------------------------------------------------------------------------

bool CdmaModemSierraEvdo::InitiateIOTA()
{
    if (!s_pSierraEvdoApi || !m_bIotaSupported)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: IOTA not supported.");
        SendIotaStatus(IOTA_NOT_AVAILABLE);
        return false;
    }
    if (m_bInRasConnect && !Disconnect(GprsDevice::m_hWnd, true))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Initiate IOTA: Disconnect failed");
        return false;
    }
    if (m_bIotaActive && !TerminateIota())
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Initiate IOTA: TerminateIota failed");
        return false;
    }
    // The card reports the session's end from its own thread, which may come before the start call
    // returns; the session counts as running from before it is asked for, so that the end is never
    // overwritten by a late start.
    m_bIotaActive = true;
    if (!StartIota())
    {
        // A session that never started is not left running: the registration queries would report the
        // activation state for ever, and the caller would wait for an end that never comes.
        m_bIotaActive = false;
        SendIotaStatus(IOTA_FAILED);
        return false;
    }
    return true;
}

bool CdmaModemSierraEvdo::StartIota()
{
    m_bIotaSucceeded = false;
    SendIotaStatus(IOTA_RUNNING);
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo starting IOTA");
    const DWORD code = s_pSierraEvdoApi ? s_pSierraEvdoApi->m_SwiStartIOTASession(kIotaSessionTimeoutMs)
                                        : static_cast<DWORD>(-1);
    if (code != SWI_EVDO_RCODE_OK)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo IOTA failed (%d)", static_cast<int>(code));
        return false;
    }
    return true;
}

bool CdmaModemSierraEvdo::TerminateIota()
{
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Terminating IOTA");
    if (!m_bIotaSupported || !s_pSierraEvdoApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: IOTA not supported.");
        return false;
    }
    if (!m_bIotaSucceeded)
        s_pSierraEvdoApi->m_SwiStopIOTASession(0);
    m_bIotaActive = false;
    SendIotaStatus(m_bIotaSucceeded ? IOTA_SUCCEEDED : IOTA_FAILED);
    return true;
}

void CdmaModemSierraEvdo::OnIotaStatus(const DWORD* copy)
{
    const WORD event = LOWORD(copy[1]);
    const WORD status = HIWORD(copy[1]);
    const WORD failure = LOWORD(copy[2]);
    CDiagnostic::Logf(LOG_CATEGORY,
                      "CdmaModemSierraEvdo:: SWI_NOTIFY_IOTA_STATUS received Event %d, Status %d",
                      static_cast<int>(event), static_cast<int>(status));
    if (event == kIotaEventStarted)
        m_bIotaActive = true;
    else if (event == kIotaEventEnded)
        m_bIotaActive = false;
    if (status == kIotaStatusSuccess)
    {
        if (!m_bIotaActive)
        {
            m_bIotaSucceeded = true;
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo:: SWI_NOTIFY_IOTA_STATUS Success");
            SendIotaStatus(IOTA_SUCCEEDED);
        }
    }
    else if (status == kIotaStatusFailure)
    {
        m_bIotaSucceeded = false;
        m_bIotaActive = false;
        SendIotaStatus(IOTA_FAILED);
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierraEvdo:: SWI_NOTIFY_IOTA_STATUS Failure code %d",
                          static_cast<int>(failure));
    }
}

bool CdmaModemSierraEvdo::IsIotaRequest(DWORD count)
{
    // What marks a message as a provisioning trigger is not known: the waiting messages are taken from
    // the card and none starts a session.
    if (count == 0 || !s_pSierraEvdoApi)
        return false;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierraEvdo: Looking for SMS IOTA trigger");
    auto message = std::make_unique<char[]>(kSwiCdmaSmsMessageBytes);
    for (DWORD n = 0; n < count; ++n)
    {
        SWI_CDMA_SMS_RETRIEVE record = {};
        record.dwSize = sizeof(record);
        record.pMessage = message.get();
        record.dwMessageMax = kSwiCdmaSmsMessageBytes - 1;
        if (s_pSierraEvdoApi->m_SwiRetrieveSMSMessage(&record, kLibraryTimeoutMs) != SWI_EVDO_RCODE_OK)
            break;
    }
    return false;
}
