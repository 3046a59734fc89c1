// CdmaModemSierra: provisioning writes behind the MSL, the card's lock code, and over-the-air
// provisioning (IOTA), started by the user or by a trigger message.
#include "cdmasdk/sierra/cdma_modem_sierra.h"
#include "cdmasdk/sierra/cdma_modem_sierra_internal.h"

#include "cdma/cdma_internal.h"
#include "cdmasdk/sierra/sierra_cdma_api.h"
#include "device/action_ids.h"
#include "device/sdk/swi_result.h"
#include "support/sondrel/diagnostic.h"

#include <memory>

using namespace cdma;
using sierra_cdma::kAtPortBaud;
using sierra_cdma::kLibraryTimeoutMs;
using sierra_cdma::kShortTimeoutMs;
using sierra_sdk::ParseMsl;

namespace
{

constexpr DWORD kLockTimeoutMs = 5000;
constexpr DWORD kVerifyPauseMs = 1000;
constexpr char kIotaDialNumber[] = "#777";
constexpr DWORD kIotaProfileServiceType = 0x2000;

// Messages that the provisioning library posts to the connection manager's window, and the steps
// that answer them.
constexpr UINT WM_PSA_SESSION_RESULT = 0x52C;
constexpr UINT WM_PSA_UPLOAD_STATUS = 0x52D;
constexpr DWORD kPsaStepSessionOk = 1;
constexpr DWORD kPsaStepSessionOther = 2;
constexpr DWORD kPsaStepUploadDone = 5;
constexpr DWORD kPsaStepUploadMore = 6;
constexpr int kPsaRunning = 2;
constexpr int kPsaSucceeded = 4;

struct PSA_INIT_ROW
{
    int nResult;
    const char* pszLog; // null: the session started
};
constexpr PSA_INIT_ROW kPsaInitResults[] = {
    {0, nullptr},
    {1, "StartIOTA: IOTA init failed"},
    {2, nullptr}, // a session is already pending
    {3, "StartIOTA: Session failed"},
    {4, "StartIOTA: Session terminated"},
};
constexpr DWORD kPerformIotaDone = 1;

} // namespace

bool CdmaModemSierra::VerifyMSL(const char* msl)
{
    return CheckMsl(s_pSierraCdmaApi, msl);
}

bool CdmaModemSierra::SetDeviceLock(const char* code)
{
    if (!s_pSierraCdmaApi)
        return false;
    if (!sierra_sdk::IsProvisioningCommit(code))
        return UnlockStore(*s_pSierraCdmaApi, code);
    return CommitStore(*s_pSierraCdmaApi, [this] { ResetCard(); });
}

bool CdmaModemSierra::SetPhoneNum(const char* number)
{
    return WriteNumber(s_pSierraCdmaApi, number);
}

bool CdmaModemSierra::SetMSID(const char* msid)
{
    return WriteMsid(s_pSierraCdmaApi, msid);
}

// --- the card's lock code ---------------------------------------------------------------------------------

bool CdmaModemSierra::QueryPinEnabled()
{
    if (!s_pSierraCdmaApi)
        return false;
    WORD autoLock = 0;
    const DWORD code = s_pSierraCdmaApi->m_SwiGetAutoLock(&autoLock, kShortTimeoutMs);
    if (code != SWI_CDMA_RCODE_OK)
    {
        // Logged under the name that readers of the log know this failure by.
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: SwiGetLockStatus failed (%d) = %s",
                          static_cast<int>(code), SwiResultText(code));
        return false;
    }
    m_bPinEnabled = autoLock ? 1 : 0;
    SetSimStatus(autoLock ? DEV_SIM_PIN_ENABLED : DEV_SIM_READY);
    return true;
}

bool CdmaModemSierra::QuerySimPinInfo(bool notify)
{
    const bool bResult = QueryPinEnabled();
    const DWORD status = GetSimStatus();
    DWORD eventId = ACTION_SIM_READY;
    if (!bResult && !s_pSierraCdmaApi)
        return false;
    if (m_bPinEnabled)
    {
        WORD locked = 0;
        const DWORD code = s_pSierraCdmaApi->m_SwiGetLockStatus(&locked, kShortTimeoutMs);
        if (code != SWI_CDMA_RCODE_OK)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: SwiGetAutoLock %d failed (%d) = %s",
                              static_cast<int>(m_bPinEnabled), static_cast<int>(code), SwiResultText(code));
            return false;
        }
        eventId = locked ? ACTION_CARD_LOCKED : ACTION_SIM_READY;
        SetSimStatus(status | (locked ? DEV_SIM_PIN_REQUIRED : DEV_SIM_READY));
    }
    else
    {
        SetSimStatus(DEV_SIM_READY);
    }
    m_bSimStatusKnown = 1;
    if (eventId == ACTION_SIM_READY && !m_bPortOpen)
        CdmaModemGeneric::OpenDevice(GetComPortValue(), kAtPortBaud);
    if (notify)
        NotifyEvent(eventId);
    return bResult;
}

bool CdmaModemSierra::SetPin(CString pin, CString)
{
    if (!s_pSierraCdmaApi)
        return false;
    DWORD result = 0;
    const DWORD code = s_pSierraCdmaApi->m_SwiLockModem(pin, &result, kLockTimeoutMs);
    if (code != SWI_CDMA_RCODE_OK)
    {
        // The code itself is never logged.
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: SwiLockModem failed (%d) = %s",
                          static_cast<int>(code), SwiResultText(code));
        return false;
    }
    return QuerySimPinInfo(true);
}

bool CdmaModemSierra::SetSimSecurity(CString, bool enable)
{
    if (!s_pSierraCdmaApi)
        return false;
    const DWORD code = s_pSierraCdmaApi->m_SwiSetAutoLock(enable ? 1 : 0, kLockTimeoutMs);
    if (code != SWI_CDMA_RCODE_OK)
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "CdmaModemSierra: SwiSetAutoLock %d failed (%d) = %s, checking to see if action was completed.",
            enable ? 1 : 0, static_cast<int>(code), SwiResultText(code));
    SafeSleep(kVerifyPauseMs);
    QuerySimPinInfo(false);
    return (m_bPinEnabled != 0) == enable;
}

bool CdmaModemSierra::ChgPin(CString newPin, CString currentPin, DWORD)
{
    if (!s_pSierraCdmaApi)
        return false;
    DWORD result = 0;
    const DWORD code = s_pSierraCdmaApi->m_SwiChangeLockPIN(currentPin, newPin, &result, kLockTimeoutMs);
    bool bResult = code == SWI_CDMA_RCODE_OK;
    if (!bResult)
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "CdmaModemSierra: SwiChangeLockPin failed (%d) = %s, checking to see if action was completed.",
            static_cast<int>(code), SwiResultText(code));
    SafeSleep(kVerifyPauseMs);
    WORD locked = 0;
    if (s_pSierraCdmaApi->m_SwiGetLockStatus(&locked, kShortTimeoutMs) == SWI_CDMA_RCODE_OK && locked)
        bResult = SetPin(newPin, CString());
    return bResult;
}

// --- over-the-air provisioning ----------------------------------------------------------------------------

bool CdmaModemSierra::StartNotification(bool firstTime)
{
    const bool bResult = CdmaModemGeneric::StartNotification(firstTime);
    if (bResult && s_pSierraCdmaApi && s_pSierraCdmaApi->m_SwiGetSMSMessageStatus)
    {
        SWI_CDMA_SMS_STATUS status = {};
        status.dwSize = sizeof(status);
        if (s_pSierraCdmaApi->m_SwiGetSMSMessageStatus(&status, kLibraryTimeoutMs) == SWI_CDMA_RCODE_OK &&
            IsIotaRequest(status.dwNewCount + status.dwOtherNewCount))
            InitiateIOTA();
    }
    return bResult;
}

void CdmaModemSierra::OnSmsStatus(LONG_PTR count)
{
    if (IsIotaRequest(static_cast<DWORD>(count)))
        InitiateIOTA();
}

bool CdmaModemSierra::IsIotaRequest(DWORD count)
{
    if (count == 0 || !s_pSierraCdmaApi || !s_pSierraCdmaApi->m_SwiRetrieveSMSMessage ||
        !s_pSierraCdmaApi->m_SwiIsSMSIOTATrigger)
        return false;
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Looking for SMS IOTA trigger");
    auto message = std::make_unique<char[]>(kSwiCdmaSmsMessageBytes);
    bool bFound = false;
    for (DWORD n = 0; n < count; ++n)
    {
        SWI_CDMA_SMS_RETRIEVE record = {};
        record.dwSize = sizeof(record);
        record.pMessage = message.get();
        record.dwMessageMax = kSwiCdmaSmsMessageBytes - 1;
        if (s_pSierraCdmaApi->m_SwiRetrieveSMSMessage(&record, kLibraryTimeoutMs) != SWI_CDMA_RCODE_OK)
            break;
        if (s_pSierraCdmaApi->m_SwiIsSMSIOTATrigger(&record, m_szIotaTrigger))
        {
            m_szIotaTrigger[sizeof(m_szIotaTrigger) - 1] = '\0';
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra: detected SMS IOTA trigger (%s)",
                              m_szIotaTrigger);
            bFound = true;
        }
    }
    return bFound;
}

bool CdmaModemSierra::InitiateIOTA()
{
    if (!s_pSierraCdmaApi || !s_pSierraCdmaApi->m_bIotaSupported)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: IOTA not supported.");
        SendIotaStatus(IOTA_NOT_AVAILABLE);
        return false;
    }
    if (m_bInRasConnect && !Disconnect(GprsDevice::m_hWnd, true))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Initiate IOTA: Disconnect failed");
        return false;
    }
    if (m_bIotaActive && !TerminateIota())
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Initiate IOTA: TerminateIota failed");
        return false;
    }
    m_bIotaActive = true;
    NotifyEvent(ACTION_DETACH);
    m_dwRegStatus = REG_STATUS_ACTIVATION;
    m_dwGprsRegStatus = REG_STATUS_ACTIVATION;
    m_dwServiceType = SERVICE_TYPE_IOTA;

    // The session's call goes out on profile 0, which a card without profiles gets made for it.
    if (m_Profiles.empty())
        m_Profiles.resize(1);
    CUsrConnProfile& profile = m_Profiles[0];
    profile.m_bValid = true;
    profile.m_strDialNumber = kIotaDialNumber;
    profile.m_dwServiceType = kIotaProfileServiceType;
    SetActiveProfile(0);
    if (m_pActiveProfile != &profile)
    {
        m_nActiveProfile = 0;
        m_pActiveProfile = &profile;
    }

    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Starting connection for IOTA");
    if (Connect(GprsDevice::m_hWnd))
        return true;
    // A session whose call never started is ended, so that the manager is attached again.
    TerminateIota();
    return false;
}

bool CdmaModemSierra::StartIota()
{
    m_bIotaSucceeded = false;
    SendIotaStatus(IOTA_RUNNING);
    CSierraCdmaApi& api = *s_pSierraCdmaApi;
    if (!m_bEvdoWrapper)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Starting IOTA");
        const int result = api.m_SWIPSA_Init(GprsDevice::m_hWnd, 0, 0, 0, 0, 0);
        for (const PSA_INIT_ROW& row : kPsaInitResults)
        {
            if (row.nResult != result)
                continue;
            if (row.pszLog)
                CDiagnostic::Log(LOG_CATEGORY, row.pszLog);
            return row.pszLog == nullptr;
        }
        CDiagnostic::Log(LOG_CATEGORY, "StartIOTA: Unknown failure");
        return false;
    }
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra starting IOTA");
    const bool bTriggered = m_szIotaTrigger[0] != '\0';
    const DWORD code = api.m_SwiPerformIOTA(bTriggered ? m_szIotaTrigger : nullptr, 0);
    m_szIotaTrigger[0] = '\0';
    if (code != SWI_CDMA_RCODE_OK && code != kPerformIotaDone)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemSierra IOTA failed (%d)", static_cast<int>(code));
        return false;
    }
    return true;
}

bool CdmaModemSierra::TerminateIota()
{
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Terminating IOTA");
    if (!s_pSierraCdmaApi || !s_pSierraCdmaApi->m_bIotaSupported)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: IOTA not supported.");
        return false;
    }
    CSierraCdmaApi& api = *s_pSierraCdmaApi;
    if (!m_bEvdoWrapper)
    {
        if (api.m_SWIPSA_Close() != 0)
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: SWIPSA_Close failed");
    }
    else if (!m_bIotaSucceeded)
    {
        api.m_SwiCancelIOTA();
    }
    m_bIotaActive = false;
    Disconnect(GprsDevice::m_hWnd, true);
    SendIotaStatus(m_bIotaSucceeded ? IOTA_SUCCEEDED : IOTA_FAILED);
    NotifyEvent(ACTION_ATTACH);
    ResetCard();
    return true;
}

// The provisioning library's progress messages (1x mode), through DriverWindowProc.
long CdmaModemSierra::OnProvisioningMessage(UINT message, long lParam)
{
    int step = 0;
    if (message == WM_PSA_SESSION_RESULT)
    {
        step = s_pSierraCdmaApi->m_SWIPSA_RunFSM(lParam ? kPsaStepSessionOk : kPsaStepSessionOther);
    }
    else if (lParam == 1)
    {
        step = s_pSierraCdmaApi->m_SWIPSA_RunFSM(kPsaStepUploadMore);
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Upload complete, more data");
    }
    else if (lParam == 2)
    {
        step = s_pSierraCdmaApi->m_SWIPSA_RunFSM(kPsaStepUploadDone);
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: Upload complete");
    }
    else if (lParam == 0)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: IOTA post failed");
    }
    if (step == kPsaRunning)
        return 0;
    if (step == kPsaSucceeded)
    {
        m_bIotaSucceeded = true;
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: IOTA provisioning successful");
    }
    else
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemSierra: IOTA provisioning failed");
    }
    TerminateIota();
    return 0;
}

bool CdmaModemSierra::IsProvisioningMessage(UINT message) const
{
    return (message == WM_PSA_SESSION_RESULT || message == WM_PSA_UPLOAD_STATUS) && s_pSierraCdmaApi &&
           s_pSierraCdmaApi->m_bIotaSupported && !m_bEvdoWrapper;
}
