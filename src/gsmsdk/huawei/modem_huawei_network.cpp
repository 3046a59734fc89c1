// GprsModemHuawei: identity, registration and signal, operators and the SIM's PIN protection, read
// from the host API into the device properties.
#include "gsmsdk/huawei/modem_huawei_internal.h"

#include <cstring>

using namespace huawei;

namespace
{

constexpr int kPinMinChars = 4;
constexpr int kPinMaxChars = 8;
constexpr DWORD kChgPinWhichPin1 = 0x4;
constexpr DWORD kChgPinWhichPin2 = 0x20;
constexpr BYTE kEntryNeededNone = 0;

constexpr DWORD kOperatorAvailable = 1;
constexpr DWORD kOperatorForbidden = 3;
constexpr DWORD kOperatorUnknown = 0;

bool IsPinLength(const CString& pin)
{
    return pin.GetLength() >= kPinMinChars && pin.GetLength() <= kPinMaxChars;
}

// The SIM status bits of one PIN index.
struct PIN_BITS
{
    DWORD dwEntered;
    DWORD dwNeeded;
    DWORD dwBlocked;
};
constexpr PIN_BITS kPinBits[] = {
    {DEV_SIM_PIN_ENABLED, DEV_SIM_PIN_REQUIRED, DEV_SIM_PIN_ENABLED | DEV_SIM_PUK_REQUIRED},
    {DEV_SIM_PIN2_ENABLED, DEV_SIM_PIN2_REQUIRED, DEV_SIM_PIN2_ENABLED | DEV_SIM_PUK2_REQUIRED},
};

} // namespace

DWORD huawei::OperatorCodeValue(const char* code)
{
    DWORD value = 0;
    for (size_t i = 0; i < kEwPlmnCodeDigits && code[i]; ++i)
        value = value * 10 + static_cast<DWORD>(code[i] - '0');
    return value;
}

// --- identity ---------------------------------------------------------------------------------------------

bool GprsModemHuawei::QueryManufacturersIdentity()
{
    SetManufacturerValue("Huawei");
    return true;
}

bool GprsModemHuawei::QueryModemIdentity()
{
    SetModemIdentifyValue("Huawei Mobile Connect E600");
    return true;
}

bool GprsModemHuawei::QueryRevisionNumber()
{
    EW_FIRMWARE_INFO firmware = {};
    DWORD error = 0;
    if (!s_pHuaweiGsmApi || !s_pHuaweiGsmApi->m_SRVGetFirmwareVersion(&firmware, &error))
    {
        DisplayError(error);
        return false;
    }
    firmware.szSoftwareVersion[sizeof(firmware.szSoftwareVersion) - 1] = '\0';
    SetRevisionNumberIdentityValue(firmware.szSoftwareVersion);
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: revision %s", firmware.szSoftwareVersion);
    return true;
}

bool GprsModemHuawei::QueryImei()
{
    char imei[20] = {};
    DWORD error = 0;
    if (!s_pHuaweiGsmApi || !s_pHuaweiGsmApi->m_SRVGetImeiInfo(imei, &error))
    {
        DisplayError(error);
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::Failed to query Imei, device may be missing IMEI");
        return false;
    }
    imei[sizeof(imei) - 1] = '\0';
    SetImeiValue(imei);
    return true;
}

bool GprsModemHuawei::QueryIMSI()
{
    char imsi[20] = {};
    DWORD error = 0;
    if (!s_pHuaweiGsmApi || !s_pHuaweiGsmApi->m_SRVGetImsiInfo(imsi, &error))
    {
        DisplayError(error);
        return false;
    }
    imsi[sizeof(imsi) - 1] = '\0';
    SetIMSIValue(imsi);
    return true;
}

bool GprsModemHuawei::QuerySerialNumber()
{
    DWORD esn = 0;
    DWORD error = 0;
    if (!s_pHuaweiGsmApi || !s_pHuaweiGsmApi->m_SRVGetESN(&esn, &error))
    {
        DisplayError(error);
        return false;
    }
    CString text;
    text.Format("%d", static_cast<int>(esn));
    SetSerialNumberValue(text);
    return true;
}

bool GprsModemHuawei::QuerySubNumber()
{
    // The card does not give its own number.
    if (!GetLocked(m_bPhonebookReady))
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::QuerySubNumber Phonebook not ready");
    return false;
}

bool GprsModemHuawei::QueryCardInfo(bool)
{
    const bool valid = QueryMissingIdentity(IDENTITY_REVISION | IDENTITY_IMSI | IDENTITY_IMEI);
    QuerySerialNumber();
    QuerySubNumber();
    GprsDevice::QueryIccId();
    QueryManufacturersIdentity();
    QueryModemIdentity();
    SetLocked(m_bDevInfoValid, BYTE(valid ? 1 : 0));
    return true;
}

// --- registration and signal ------------------------------------------------------------------------------

bool GprsModemHuawei::QueryRssi()
{
    EWRSSIType rssi = {};
    DWORD error = 0;
    if (!s_pHuaweiGsmApi || !s_pHuaweiGsmApi->m_SRVGetCurRSSI(&rssi, &error))
    {
        DisplayError(error);
        return false;
    }
    SetRSSI(rssi);
    return true;
}

bool GprsModemHuawei::QueryRegStatus()
{
    if (!s_pHuaweiGsmApi)
        return false;
    DWORD value = 0;
    DWORD error = 0;
    if (!s_pHuaweiGsmApi->m_SRVGetSrvStatus(&value, &error))
        DisplayError(error);
    error = 0;
    if (s_pHuaweiGsmApi->m_SRVGetSystemMode(&value, &error))
        SetSystemMode(value);
    else
        DisplayError(error);
    error = 0;
    const bool domainOk = s_pHuaweiGsmApi->m_SRVGetSrvDomain(&value, &error);
    if (domainOk)
        SetServiceDomain(value);
    else
        DisplayError(error);
    if (GetServiceTypeValue() & kServiceNoneBit)
    {
        SetLocked(m_dwRegStatus, kRegSearching);
        return domainOk;
    }
    error = 0;
    const bool roamOk = s_pHuaweiGsmApi->m_SRVGetRoamStatus(&value, &error);
    if (roamOk)
        SetRoamStatus(value);
    else
        DisplayError(error);
    QueryCarrier();
    return roamOk;
}

bool GprsModemHuawei::QueryGprsRegStatus()
{
    QueryRegStatus();
    CSingleLock lock(&m_csDevice, TRUE);
    m_dwGprsRegStatus = (m_dwServiceType & kServicePacketBit) ? m_dwRegStatus : kRegSearching;
    return true;
}

bool GprsModemHuawei::QueryNetworkInfo()
{
    if (!s_pHuaweiGsmApi)
        return false;
    EW_NET_CONFIGURATION config = {};
    DWORD error = 0;
    // Unlike the domain query's, a configured domain of none leaves the service type as it is.
    if (s_pHuaweiGsmApi->m_SRVGetNetConfiguration(&config, &error))
    {
        if (config.dwServiceDomain != EW_DOMAIN_NONE)
            SetServiceDomain(config.dwServiceDomain);
    }
    else
        DisplayError(error);
    DWORD mode = 0;
    EWPLMNType plmn = {};
    error = 0;
    if (!s_pHuaweiGsmApi->m_SRVGetCurPlmn(&mode, &plmn, &error))
    {
        DisplayError(error);
        return false;
    }
    {
        // The card's own answer says whether a manual selection is in force, so that an automatic
        // selection asked for later is not skipped.
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwOprSelectionMode = mode;
        m_bOprSelectionMode = mode == EW_PLMN_MANUAL ? 1 : 0;
    }
    SetPlmn(plmn);
    return true;
}

bool GprsModemHuawei::QueryCarrier()
{
    if (!IsDeviceReady() || !s_pHuaweiGsmApi)
        return false;
    SetNwkOprIdValue("");
    SetCarrierValue("");
    DWORD mode = 0;
    EWPLMNType plmn = {};
    DWORD error = 0;
    if (!s_pHuaweiGsmApi->m_SRVGetCurPlmn(&mode, &plmn, &error))
    {
        DisplayError(error);
        return false;
    }
    const CString code(plmn.szCode, static_cast<int>(strnlen(plmn.szCode, sizeof(plmn.szCode))));
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: m_SRVGetCurPlmn code %.5s", code.GetString());
    SetNwkOprIdValue(code);
    const CString name = OperatorName(plmn);
    CDiagnostic::Logf(LOG_CATEGORY,
                      plmn.bNameCoding == 0 ? "GprsModemHuawei: m_SRVGetCurPlmn ASCII Name: %s"
                                            : "GprsModemHuawei: m_SRVGetCurPlmn UCS2 Name: %s",
                      name.GetString());
    if (!name.IsEmpty())
        SetCarrierValue(name);
    return true;
}

bool GprsModemHuawei::QueryPlmnLock()
{
    SetLocked(m_bPlmnModeFlag, BYTE(0));
    return true;
}

bool GprsModemHuawei::QueryGsmBand()
{
    EW_NET_CONFIGURATION config = {};
    DWORD error = 0;
    if (s_pHuaweiGsmApi)
        s_pHuaweiGsmApi->m_SRVGetNetConfiguration(&config, &error);
    return true;
}

// --- operators --------------------------------------------------------------------------------------------

SDK_WAIT_RESULT GprsModemHuawei::ScanNetworks()
{
    if (!s_pHuaweiGsmApi)
        return SDK_WAIT_FAILED;
    DWORD error = 0;
    SDK_WAIT_RESULT wait = SDK_WAIT_FAILED;
    // The answer comes as EW_SRV_EVENT_PLMN_ALL; a close or the manager's abort ends the wait early.
    const EW_RESULT started = CallAndWait(
        m_hPlmnEvent, [&] { return s_pHuaweiGsmApi->m_SRVGetPLMNList(&error) ? 0 : 1; },
        {m_hAbortEvent, m_hStopEvent.Get()}, kScanWaitMs, wait);
    if (started != 0)
        DisplayError(error);
    return wait;
}

bool GprsModemHuawei::QueryAvailableOperators(COperatorInfoArray& operators)
{
    operators.RemoveAll();
    const SDK_WAIT_RESULT wait = ScanNetworks();
    if (wait == SDK_WAIT_FAILED)
        return false;
    if (wait != SDK_WAIT_ANSWERED)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: m_SRVGetPLMNList timed out.");
        m_bScanOk = false;
        return false;
    }
    m_bScanOk = true;
    CSingleLock lock(&s_EventQueue.GetLock(), TRUE);
    if (!m_pPlmnList || m_pPlmnList->bCount == 0)
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "GprsModemHuawei: did not return any list or returned with PLMN count 0.");
        m_pPlmnList.reset();
        return true;
    }
    const BYTE count = std::min(m_pPlmnList->bCount, kEwPlmnListMax);
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: returned PLMN count %d.", int(count));
    for (BYTE i = 0; i < count; ++i)
    {
        const EW_PLMN_LIST_ENTRY& entry = m_pPlmnList->Entries[i];
        OPERATOR_INFO_STRUCT info;
        info.dwOperatorId = OperatorCodeValue(entry.achCode);
        info.AcT = entry.bGsm ? OP_INFO_ACT_GSM : OP_INFO_ACT_UTRAN;
        info.nStatus = entry.bForbidden                        ? kOperatorForbidden
                       : entry.bStatus < kEwPlmnAvailableBelow ? kOperatorAvailable
                                                               : kOperatorUnknown;
        operators.Add(info);
    }
    m_pPlmnList.reset();
    return m_bScanOk;
}

bool GprsModemHuawei::SelectOperator(int operatorId, OP_INFO_ACT_ENUM act)
{
    if (act != OP_INFO_ACT_NONE || !s_pHuaweiGsmApi)
        return false;
    EWPLMNType plmn = {};
    DWORD error = 0;
    if (operatorId == 0)
    {
        if (!GetLocked(m_bOprSelectionMode))
            return true;
        plmn.szCode[0] = '0';
        if (!s_pHuaweiGsmApi->m_SRVSelectCurPlmn(EW_PLMN_AUTOMATIC, plmn, &error))
        {
            DisplayError(error);
            return false;
        }
        SetLocked(m_bOprSelectionMode, BYTE(0));
        return true;
    }

    // A network that the scan does not show cannot be selected, and saying so is the truth.
    if (ScanNetworks() != SDK_WAIT_ANSWERED)
        return false;
    bool found = false;
    {
        CSingleLock lock(&s_EventQueue.GetLock(), TRUE);
        if (!m_pPlmnList)
            return false;
        const BYTE count = std::min(m_pPlmnList->bCount, kEwPlmnListMax);
        for (BYTE i = 0; i < count && !found; ++i)
        {
            const EW_PLMN_LIST_ENTRY& entry = m_pPlmnList->Entries[i];
            if (OperatorCodeValue(entry.achCode) != static_cast<DWORD>(operatorId))
                continue;
            std::memcpy(plmn.szCode, entry.achCode, strnlen(entry.achCode, kEwPlmnCodeDigits));
            found = true;
        }
    }
    if (!found)
        return false;
    if (!s_pHuaweiGsmApi->m_SRVSelectCurPlmn(EW_PLMN_MANUAL, plmn, &error))
    {
        DisplayError(error);
        return false;
    }
    SetLocked(m_bOprSelectionMode, BYTE(1));
    return true;
}

// --- SIM --------------------------------------------------------------------------------------------------

bool GprsModemHuawei::QuerySimPinInfo(bool notify)
{
    if (!s_pHuaweiGsmApi)
        return false;
    DWORD status = DEV_SIM_PIN_STATE_UNKNOWN;
    DWORD event = ACTION_SIM_READY;
    bool result = false;
    for (DWORD which : {EW_PIN1, EW_PIN2})
    {
        BYTE state = 0;
        BYTE reserved = kEwPinStatusReservedPreset;
        DWORD error = 0;
        result = s_pHuaweiGsmApi->m_SRVGetPinStatus(which, &state, &reserved, &error) != 0;
        if (!result)
        {
            DisplayError(error);
            continue;
        }
        if (status == DEV_SIM_PIN_STATE_UNKNOWN)
            status = DEV_SIM_READY;
        if (state == EW_PIN_CHECK_ON)
        {
            BYTE verified = 0;
            BYTE needed = 0;
            error = 0;
            if (!s_pHuaweiGsmApi->m_SRVGetPinStatusEx(which, &state, &verified, &needed, &reserved, &error))
            {
                DisplayError(error);
                continue;
            }
            if (verified)
            {
                status |= kPinBits[which].dwEntered;
                continue;
            }
            status |= kPinBits[which].dwNeeded;
            event = ACTION_CARD_LOCKED;
            break;
        }
        if (state == EW_PIN_BLOCKED)
        {
            // A SIM that waits for its PUK is locked, not ready.
            status |= kPinBits[which].dwBlocked;
            event = ACTION_CARD_LOCKED;
            break;
        }
    }
    SetSimStatus(status);
    QueryPinEnabled();
    SetLocked(m_bSimStatusKnown, BYTE(1));
    if (notify)
        NotifyEvent(event);
    return result;
}

bool GprsModemHuawei::QueryPinEnabled()
{
    if (!s_pHuaweiGsmApi)
        return false;
    for (DWORD which : {EW_PIN1, EW_PIN2})
    {
        BYTE state = 0;
        BYTE reserved = kEwPinStatusReservedPreset;
        DWORD error = 0;
        if (!s_pHuaweiGsmApi->m_SRVGetPinStatus(which, &state, &reserved, &error))
        {
            DisplayError(error);
            return false;
        }
        if (state != EW_PIN_CHECK_ON)
            continue;
        BYTE verified = 0;
        BYTE needed = 0;
        if (!s_pHuaweiGsmApi->m_SRVGetPinStatusEx(which, &state, &verified, &needed, &reserved, &error))
        {
            DisplayError(error);
            return false;
        }
        if (!verified)
        {
            SetLocked(m_bPinPending, BYTE(1));
            return true;
        }
        SetLocked(m_bPinPending, BYTE(0));
    }
    return true;
}

bool GprsModemHuawei::SetPin(CString pin, CString puk)
{
    const DWORD sim = GetSimStatus();
    if ((sim & DEV_SIM_PIN2_REQUIRED) && !(sim & DEV_SIM_PIN_REQUIRED) && pin.IsEmpty())
    {
        SetLocked(m_bPinPending, BYTE(0));
        NotifyEvent(ACTION_SIM_READY);
        return true;
    }
    if (!s_pHuaweiGsmApi)
        return false;
    bool mustVerify = false;
    for (int pass = 0; pass < 2 && !mustVerify; ++pass)
    {
        BYTE state = 0;
        BYTE reserved = kEwPinStatusReservedPreset;
        DWORD error = 0;
        if (!s_pHuaweiGsmApi->m_SRVGetPinStatus(EW_PIN1, &state, &reserved, &error))
        {
            DisplayError(error);
            return false;
        }
        if (state == EW_PIN_BLOCKED)
        {
            // Which of the two texts the library takes first is not proved on a real card (see docs).
            BYTE result = 0;
            if (!s_pHuaweiGsmApi->m_SRVUnblockPin(EW_PIN1, puk, pin, &result, &error))
            {
                DisplayError(error);
                return false;
            }
        }
        else if (state != EW_PIN_CHECK_ON)
            continue;
        BYTE verified = 0;
        BYTE needed = kEntryNeededNone;
        if (!s_pHuaweiGsmApi->m_SRVGetPinStatusEx(EW_PIN1, &state, &verified, &needed, &reserved, &error))
        {
            DisplayError(error);
            return false;
        }
        mustVerify = !verified && needed != kEntryNeededNone;
    }
    if (!mustVerify)
        return true;
    BYTE reserved = kEwVerifyReservedPreset;
    DWORD error = 0;
    if (!s_pHuaweiGsmApi->m_SRVVerifyPin(EW_PIN1, pin, &reserved, &error))
    {
        DisplayError(error);
        return false;
    }
    QuerySimPinInfo(true);
    return true;
}

bool GprsModemHuawei::SetSimSecurity(CString pin, bool enable)
{
    if (!IsPinLength(pin) || !s_pHuaweiGsmApi)
        return false;
    DWORD error = 0;
    const auto entry = enable ? s_pHuaweiGsmApi->m_SRVEnablePin : s_pHuaweiGsmApi->m_SRVDisablePin;
    // A refused switch (a wrong PIN) must not read as done.
    if (!entry(EW_PIN1, pin, &error))
    {
        DisplayError(error);
        return false;
    }
    // The switch was taken; the status read afterwards is what may still fail.
    return QueryPinEnabled();
}

bool GprsModemHuawei::ChgPin(CString newPin, CString oldPin, DWORD which)
{
    DWORD index = 0;
    if (which & kChgPinWhichPin1)
        index = EW_PIN1;
    else if (which & kChgPinWhichPin2)
        index = EW_PIN2;
    else
        return false;
    if (!IsPinLength(newPin) || !IsPinLength(oldPin) || !s_pHuaweiGsmApi)
        return false;
    DWORD error = 0;
    if (!s_pHuaweiGsmApi->m_SRVChangePin(index, oldPin, newPin, &error))
    {
        DisplayError(error);
        return false;
    }
    return true;
}
