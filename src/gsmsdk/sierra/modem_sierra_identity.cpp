// GprsModemSierra: the card's identity, the SIM status as its notification reports it, and PIN entry,
// PIN check and PIN change.
#include "gsmsdk/sierra/modem_sierra_internal.h"

#include "codec/iccid.h"
#include "codec/operator_id.h"
#include "device/sdk/call_and_wait.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

using namespace sierra;

namespace
{

constexpr char kManufacturer[] = "Sierra Wireless, Inc.";
constexpr char kClosedModel[] = "MC87xx";
constexpr DWORD kVersionBytes = 80;
constexpr DWORD kPinAnswerMs = 20000;
constexpr DWORD kAuthenticationTimeoutMs = 10000;
constexpr DWORD kPresetAirCardType = 8;
constexpr int kMsinOfTwoDigitMnc = 10;
constexpr int kMaxOwnNumberDigits = 20;
constexpr int kMinRandChars = 3;
constexpr int kMaxSimCode = 8;

// The models by the number that SwiGetAirCardType answers.
constexpr const char* kAirCardModels[] = {
    "None",        "AirCard 710", "MP750",   "AirCard 750", "SingleBoard 750", "SingleBoard 750A",
    "AirCard 755", "AirCard 775", "MP775",   "Unknown",     "AirCard 860",     "MC8755",
    "MC8765",      "Unknown",     "Unknown", "Unknown",     "Unknown",         "Unknown",
    "AC875",       "MC8775",
};

// The SIM's states as the status notification reports them.
enum SIM_STATUS : DWORD
{
    SIM_STATUS_OK = 0,
    SIM_STATUS_PIN1_BLOCKED = 6,
    SIM_STATUS_PIN2_BLOCKED = 7,
};
enum SIM_ACTION : DWORD
{
    SIM_ACTION_NONE = 0,
    SIM_ACTION_PIN = 1,
    SIM_ACTION_PIN2 = 2,
    SIM_ACTION_PUK = 3,
    SIM_ACTION_PUK2 = 4,
    SIM_ACTION_SIM_FAILED = 5,
};
enum SIM_OPERATION : DWORD
{
    SIM_OPERATION_NONE = 0,
    SIM_OPERATION_VERIFY_PIN = 4,
    SIM_OPERATION_VERIFY_PIN2 = 5,
};
enum SIM_VERIFY_TYPE : DWORD
{
    SIM_VERIFY_PIN = 1,
    SIM_VERIFY_PIN2 = 2,
    SIM_UNBLOCK_PIN = 3,
    SIM_UNBLOCK_PIN2 = 4,
};

bool IsSimProblem(DWORD status)
{
    return status == 1 || status == 2 || status == 4 || status == 10;
}

// What a successful previous operation leads to.
enum AFTER_OPERATION
{
    AFTER_READY,     // the SIM is ready
    AFTER_PIN_QUERY, // the word keeps its base and the PIN check is read
    AFTER_NOTHING,
};
AFTER_OPERATION AfterSuccessfulOperation(DWORD operation)
{
    switch (operation)
    {
    case 0:
    case 4:
    case 5:
    case 6:
    case 7:
        return AFTER_READY;
    case 1:
    case 2:
    case 9:
    case 10:
        return AFTER_PIN_QUERY;
    default:
        return AFTER_NOTHING;
    }
}

// Bits that survive a status notification: ready, PIN check on, PIN2 state.
constexpr DWORD kKeptSimBits = DEV_SIM_READY | DEV_SIM_PIN_ENABLED | DEV_SIM_PIN2_ENABLED;

// Copies a code into a record's code field; false when it does not fit.
bool CopyCode(char (&field)[kSimCodeBytes], const CString& code)
{
    if (code.GetLength() > kMaxSimCode)
        return false;
    std::memcpy(field, code.GetString(), static_cast<size_t>(code.GetLength()));
    field[code.GetLength()] = '\0';
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

SDK_WAIT_RESULT GprsModemSierra::WaitForNotification(HANDLE hEvent, DWORD timeoutMs)
{
    return WaitForSdkAnswer(hEvent, {m_hStopEvent.Get(), m_hAbortEvent}, timeoutMs);
}

SWI_RCODE GprsModemSierra::CallAndWaitForSim(const std::function<SWI_RCODE()>& call)
{
    m_dwSimAnswerOperation = SIM_OPERATION_NONE;
    m_hPinStatusEvent.ResetEvent();
    if (const SWI_RCODE code = call())
        return code;
    const DWORD start = ::GetTickCount();
    for (;;)
    {
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= kPinAnswerMs ||
            WaitForNotification(m_hPinStatusEvent, kPinAnswerMs - elapsed) != SDK_WAIT_ANSWERED)
            break;
        if (m_dwSimAnswerOperation != SIM_OPERATION_NONE)
            break;
        m_hPinStatusEvent.ResetEvent();
        // An answer handled between the test and the reset set the operation, which is read again.
        if (m_dwSimAnswerOperation != SIM_OPERATION_NONE)
            break;
    }
    return SWI_RCODE_OK;
}

// --- identity
// ---------------------------------------------------------------------------------------------------

bool GprsModemSierra::QueryModemIdentity()
{
    if (!IsSdkOpen())
    {
        SetModemIdentifyValue(kClosedModel);
        return true;
    }
    DWORD type = kPresetAirCardType;
    if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetAirCardType(&type, kQuickTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetAirCardType failed, %d",
                          static_cast<int>(code));
        return false;
    }
    m_dwAirCardType = type;
    SetModemIdentifyValue(type < std::size(kAirCardModels) ? kAirCardModels[type] : "Unknown");
    return true;
}

bool GprsModemSierra::QueryRevisionNumber()
{
    if (!IsSdkOpen())
    {
        SetRevisionNumberIdentityValue(CString());
        SetRevisionBuildDateValue(CString());
        return true;
    }
    CSierraGsmApi& api = *m_pSierraGsmApi;
    // The library writes a terminated text; the last byte stays a terminator whatever it does.
    char buffer[kVersionBytes + 1] = {};
    if (const SWI_RCODE code = api.m_SwiGetBootVersion(buffer, kVersionBytes, kQuickTimeoutMs))
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetBootVersion failed, %d",
                          static_cast<int>(code));
    else
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetBootVersion , %s", buffer);

    std::memset(buffer, 0, sizeof(buffer));
    const SWI_RCODE firmware = api.m_SwiGetFirmwareVersion(buffer, kVersionBytes, kQuickTimeoutMs);
    if (firmware)
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetFirmwareVersion failed, %d",
                          static_cast<int>(firmware));
    else
        SetRevisionNumberIdentityValue(buffer);

    std::memset(buffer, 0, sizeof(buffer));
    if (const SWI_RCODE code = api.m_SwiGetFirmwareBuildDate(buffer, kVersionBytes, kQuickTimeoutMs))
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetFirmwareBuildDate failed, %d",
                          static_cast<int>(code));
    else
        SetRevisionBuildDateValue(buffer);
    return firmware == SWI_RCODE_OK;
}

bool GprsModemSierra::QueryImei()
{
    if (!IsSdkOpen())
    {
        SetImeiValue(CString());
        return true;
    }
    SWI_STRUCT_Imei imei = {};
    imei.dwSize = sizeof(imei);
    if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetImei(&imei, kQuickTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetImei failed, %d", static_cast<int>(code));
        return false;
    }
    SetImeiValue(CString(imei.szImei, static_cast<int>(strnlen(imei.szImei, sizeof(imei.szImei)))));
    return true;
}

bool GprsModemSierra::QueryIMSI()
{
    if (!IsSdkOpen())
    {
        SetIMSIValue(CString());
        return true;
    }
    char msin[kVersionBytes + 1] = {};
    DWORD mccBcd = 0;
    DWORD mncBcd = 0;
    if (const SWI_RCODE code =
            m_pSierraGsmApi->m_SwiGetIMSI(msin, kVersionBytes, &mccBcd, &mncBcd, kSimTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetIMSI failed, %d", static_cast<int>(code));
        return false;
    }
    unsigned mcc = wan::codec::DecodeBcd3(mccBcd).value_or(1000);
    unsigned mnc = wan::codec::DecodeBcd3(mncBcd).value_or(1000);
    if (mcc > 999 || mnc > 999)
        mcc = mnc = 0;
    char imsi[sizeof(msin) + 8];
    unsigned home = mnc;
    if (strnlen(msin, sizeof(msin)) == kMsinOfTwoDigitMnc)
    {
        std::snprintf(imsi, sizeof(imsi), "%03u%02u%s", mcc, mnc, msin);
        home = mnc * 10;
    }
    else
    {
        std::snprintf(imsi, sizeof(imsi), "%03u%03u%s", mcc, mnc, msin);
    }
    SetIMSIValue(imsi);
    SetLocked(m_dwAccessValue, DWORD(mcc * 1000 + home));
    return true;
}

bool GprsModemSierra::QuerySubNumber()
{
    if (!IsSdkOpen())
    {
        SetSubNumberValue(CString());
        return true;
    }
    if (!m_bPhonebookReady)
        return false;
    if (m_bSubNumberDone || !GetSubNumberValue().IsEmpty())
        return true;
    CSierraGsmApi& api = *m_pSierraGsmApi;
    SWI_STRUCT_PhonebookSize size = {};
    size.dwSize = sizeof(size);
    if (api.m_SwiGetPhonebookSize(&size, kSimTimeoutMs) == SWI_RCODE_OK)
    {
        const int entries = static_cast<int>(size.dwOwnEntries) - static_cast<int>(size.dwOwnFree);
        for (int attempt = 0; attempt < entries; ++attempt)
        {
            SWI_STRUCT_PhonebookEntry entry = {};
            entry.dwSize = sizeof(entry);
            entry.ePhonebookType = SWI_PHONEBOOK_OWN_NUMBERS;
            entry.bFirst = 1;
            if (const SWI_RCODE code = api.m_SwiGetPhonebookEntry(&entry, kSimTimeoutMs))
            {
                CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetPhonebookEntry failed, %d",
                                  static_cast<int>(code));
                continue;
            }
            // The length comes from the card: it is held to the digits the record has room for.
            const DWORD digits =
                std::min<DWORD>({entry.dwNumberLength, kMaxOwnNumberDigits, kPhonebookDigits});
            CString number;
            for (DWORD i = 0; i < digits; ++i)
            {
                if (entry.abDigits[i] > 9)
                    break;
                number += static_cast<char>('0' + entry.abDigits[i]);
            }
            SetSubNumberValue(number);
            return true;
        }
    }
    m_bSubNumberDone = GetSubNumberValue().IsEmpty();
    return !GetSubNumberValue().IsEmpty();
}

bool GprsModemSierra::QueryIccId()
{
    if (!IsSdkOpen())
    {
        SetIccIdValue(CString());
        return true;
    }
    IsDeviceReady();
    SWI_STRUCT_IccId iccid = {};
    iccid.dwSize = sizeof(iccid);
    if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetIddId(&iccid, kSimTimeoutMs))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetIddId error: %d", static_cast<int>(code));
        return false;
    }
    const std::optional<std::string> digits = wan::codec::IccidFromBcdHighFirst(iccid.abIccId, kIccidBytes);
    if (!digits)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SwiGetIddId gave a digit that is not decimal");
        return false;
    }
    SetIccIdValue(digits->c_str());
    return true;
}

bool GprsModemSierra::QueryManufacturersIdentity()
{
    SetManufacturerValue(kManufacturer);
    return true;
}

bool GprsModemSierra::QuerySerialNumber()
{
    bool result = true;
    if (GetImeiValue().IsEmpty())
        result = QueryImei();
    SetSerialNumberValue(GetImeiValue());
    return result;
}

bool GprsModemSierra::QueryCardInfo(bool refresh)
{
    const bool result = GprsModemGeneric::QueryCardInfo(refresh);
    QuerySmsCenterAddr();
    return result;
}

bool GprsModemSierra::GetTriplet(GSM_TRIPLET* triplet)
{
    if (!triplet || !m_pSierraGsmApi)
        return false;
    SWI_STRUCT_SIM_Authentication record = {};
    record.dwSize = sizeof(record);
    const char* rand = triplet->pszRand ? triplet->pszRand : "";
    const size_t randChars = std::strlen(rand);
    if (randChars < kMinRandChars)
        return false;
    for (size_t i = 0; i + 1 < randChars && i / 2 < kRandBytes; i += 2)
    {
        const int high = HexDigit(rand[i]);
        const int low = HexDigit(rand[i + 1]);
        // Only hexadecimal digits make a RAND; anything else is not handed to the SIM.
        if (high < 0 || low < 0)
            return false;
        record.abRand[i / 2] = static_cast<BYTE>(high << 4 | low);
    }
    if (m_pSierraGsmApi->m_SwiSetSimAuthentication(&record, kAuthenticationTimeoutMs))
        return false;
    constexpr size_t kSresChars = 9;
    constexpr size_t kKcChars = 2 * kKcBytes + 1;
    // The caller frees both texts with free().
    char* sres = static_cast<char*>(std::malloc(kSresChars));
    if (!sres)
        return false;
    char* kc = static_cast<char*>(std::malloc(kKcChars));
    if (!kc)
    {
        std::free(sres);
        return false;
    }
    std::snprintf(sres, kSresChars, "%08X", static_cast<unsigned>(record.dwSres));
    for (size_t i = 0; i < kKcBytes; ++i)
        std::snprintf(kc + 2 * i, 3, "%02X", record.abKc[i]);
    triplet->pszSres = sres;
    triplet->pszKc = kc;
    triplet->dwStatus = 0;
    return true;
}

// --- SIM status, on the notification thread
// --------------------------------------------------------------------

void GprsModemSierra::ApplySimReady(DWORD base)
{
    m_bSimCheckNeeded = 0;
    SetSimStatus(base | DEV_SIM_READY);
    QueryPinEnabled();
    NotifyEvent(ACTION_CHECK_SMS);
    NotifyEvent(ACTION_SIM_READY);
}

void GprsModemSierra::ProcessSimStatus(const SWI_STRUCT_SIM_StatusExp& status)
{
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: ProcessSimStatus %d, %d, %d, %d, %d",
                      static_cast<int>(status.eStatus), static_cast<int>(status.eUserAction),
                      static_cast<int>(status.ePreviousOperation), static_cast<int>(status.dwPreviousError),
                      static_cast<int>(status.dwLoggedValue));
    if (!IsSdkOpen())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: ProcessSimStatus Device not open");
        return;
    }
    const DWORD base = GetSimStatus() & kKeptSimBits;
    const DWORD locked = base & ~DWORD(DEV_SIM_READY);
    auto lockedWith = [&](DWORD bits)
    {
        SetSimStatus(locked | bits);
        m_bSimCheckNeeded = 1;
        NotifyEvent(ACTION_CARD_LOCKED);
    };
    auto noSim = [&]
    {
        SetSimStatus(DEV_SIM_MISSING);
        m_bSimCheckNeeded = 1;
        NotifyEvent(ACTION_NO_SIM);
    };

    switch (status.eUserAction)
    {
    case SIM_ACTION_PIN:
        lockedWith(DEV_SIM_PIN_ENABLED | DEV_SIM_PIN_REQUIRED);
        break;
    case SIM_ACTION_PIN2:
        lockedWith(DEV_SIM_PIN2_ENABLED | DEV_SIM_PIN2_REQUIRED);
        break;
    case SIM_ACTION_PUK:
        lockedWith(DEV_SIM_PIN_ENABLED | DEV_SIM_PIN_REQUIRED | DEV_SIM_PUK_REQUIRED);
        break;
    case SIM_ACTION_PUK2:
        lockedWith(DEV_SIM_PIN2_ENABLED | DEV_SIM_PIN2_REQUIRED | DEV_SIM_PUK2_REQUIRED);
        break;
    case SIM_ACTION_SIM_FAILED:
        noSim();
        break;
    case SIM_ACTION_NONE:
        if (IsSimProblem(status.eStatus))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SIM problem (%d)",
                              static_cast<int>(status.eStatus));
            noSim();
        }
        else if (status.eStatus == SIM_STATUS_PIN1_BLOCKED)
        {
            m_bSimCheckNeeded = 1;
            if (status.ePreviousOperation == SIM_OPERATION_NONE)
                CDiagnostic::Log(LOG_CATEGORY,
                                 "SWI_SIMSTATUSEXP_PIN1Blocked:SWI_PREVIOUSOPERATION_None: PUK is required");
            else if (status.ePreviousOperation == SIM_OPERATION_VERIFY_PIN)
                CDiagnostic::Log(LOG_CATEGORY,
                                 "SWI_SIMSTATUSEXP_PIN1Blocked:SWI_PREVIOUSOPERATION_VerifyPIN");
            else
                CDiagnostic::Logf(LOG_CATEGORY,
                                  "SWI_SIMSTATUSEXP_PIN1Blocked:INVALID ePreviousOperation (%d)\n",
                                  static_cast<int>(status.ePreviousOperation));
            m_nCardInfoRetries = 0;
            lockedWith(DEV_SIM_PIN_ENABLED | DEV_SIM_PUK_REQUIRED);
        }
        else if (status.eStatus == SIM_STATUS_PIN2_BLOCKED)
        {
            m_bSimCheckNeeded = 1;
            if (status.ePreviousOperation == SIM_OPERATION_NONE)
                CDiagnostic::Log(LOG_CATEGORY,
                                 "SWI_SIMSTATUSEXP_PIN2Blocked:SWI_PREVIOUSOPERATION_None: PUK2 is required");
            else if (status.ePreviousOperation == SIM_OPERATION_VERIFY_PIN2)
                CDiagnostic::Log(LOG_CATEGORY,
                                 "SWI_SIMSTATUSEXP_PIN2Blocked:SWI_PREVIOUSOPERATION_VerifyPIN2");
            else
                CDiagnostic::Logf(LOG_CATEGORY,
                                  "SWI_SIMSTATUSEXP_PIN2Blocked:INVALID ePreviousOperation (%d)\n",
                                  static_cast<int>(status.ePreviousOperation));
            m_nCardInfoRetries = 0;
            lockedWith(DEV_SIM_PIN2_ENABLED | DEV_SIM_PUK2_REQUIRED);
        }
        else if (status.eStatus == SIM_STATUS_OK && status.dwPreviousError == 0)
        {
            m_bSimOperationOk = true;
            switch (AfterSuccessfulOperation(status.ePreviousOperation))
            {
            case AFTER_READY:
                ApplySimReady(base);
                break;
            case AFTER_PIN_QUERY:
                SetSimStatus(base);
                QueryPinEnabled();
                break;
            case AFTER_NOTHING:
                break;
            }
        }
        else if (status.eStatus == SIM_STATUS_OK)
        {
            if (status.ePreviousOperation == SIM_OPERATION_NONE)
                ApplySimReady(base);
            else
                m_bSimOperationOk = false;
        }
        break;
    default:
        break;
    }
    m_bSimReady = 1;
    // Last, once the status word says what the answer did.
    m_dwSimAnswerOperation = status.ePreviousOperation;
}

// --- SIM operations, on the caller's thread
// ----------------------------------------------------------------------

bool GprsModemSierra::QuerySimPinInfo(bool)
{
    if (!IsSdkOpen())
        return false;
    // The SIM's state arrives with the notification that enabling it triggers.
    EnableNotification(SWI_NOTIFY_SimStatusExp, "SWI_NOTIFY_SimStatusExp");
    return false;
}

bool GprsModemSierra::SetPin(CString code, CString newPin)
{
    if (!IsSdkOpen())
        return false;
    const DWORD before = GetSimStatus();
    if ((before & DEV_SIM_PIN2_REQUIRED) && !(before & DEV_SIM_PIN_REQUIRED) && code.IsEmpty())
    {
        m_bSimCheckNeeded = 0;
        NotifyEvent(ACTION_SIM_READY);
        return true;
    }
    SWI_STRUCT_SIM_Verify verify = {};
    verify.dwSize = sizeof(verify);
    // The record holds eight characters of each code; a longer one is refused, not cut.
    if (!CopyCode(verify.szFirstCode, code))
        return false;
    if (newPin.IsEmpty())
    {
        verify.eType = (before & DEV_SIM_PIN_REQUIRED) ? SIM_VERIFY_PIN : SIM_VERIFY_PIN2;
    }
    else
    {
        if (!CopyCode(verify.szSecondCode, newPin))
            return false;
        verify.eType = (before & DEV_SIM_PUK_REQUIRED) ? SIM_UNBLOCK_PIN : SIM_UNBLOCK_PIN2;
    }
    m_bSimOperationOk = false;
    if (CallAndWaitForSim([&] { return m_pSierraGsmApi->m_SwiSetSimVerify(&verify, kSimTimeoutMs); }))
        return false;
    const DWORD after = GetSimStatus();
    if (after & DEV_SIM_READY)
        return true;
    if (before & DEV_SIM_READY)
        return false;
    if (before & DEV_SIM_PIN_REQUIRED)
        return !(after & (DEV_SIM_PIN_REQUIRED | DEV_SIM_PUK_REQUIRED));
    if (before & DEV_SIM_PIN2_REQUIRED)
        return !(after & (DEV_SIM_PIN2_REQUIRED | DEV_SIM_PUK2_REQUIRED));
    if (before & DEV_SIM_PUK_REQUIRED)
        return !(after & DEV_SIM_PUK_REQUIRED);
    if (before & DEV_SIM_PUK2_REQUIRED)
        return !(after & DEV_SIM_PUK2_REQUIRED);
    // No code was due: a SIM that is missing or failed was not unlocked by it.
    return !(after & DEV_SIM_MISSING);
}

bool GprsModemSierra::SetSimSecurity(CString pin, bool enable)
{
    SWI_STRUCT_SIM_EnableLock lockRecord = {};
    lockRecord.dwSize = sizeof(lockRecord);
    lockRecord.bEnable = enable ? 1 : 0;
    if (!IsSdkOpen() || !CopyCode(lockRecord.szPin, pin))
        return false;
    if (CallAndWaitForSim([&] { return m_pSierraGsmApi->m_SwiSetSimLock(&lockRecord, kSimTimeoutMs); }))
        return false;
    if (!QueryPinEnabled())
        return false;
    return ((GetSimStatus() & DEV_SIM_PIN_ENABLED) != 0) == enable;
}

bool GprsModemSierra::ChgPin(CString newPin, CString oldPin, DWORD which)
{
    if (!IsSdkOpen())
        return false;
    SWI_STRUCT_SIM_Password password = {};
    password.dwSize = sizeof(password);
    if (which & DEV_SIM_PIN_REQUIRED)
        password.eType = SIM_VERIFY_PIN;
    else if (which & DEV_SIM_PIN2_REQUIRED)
        password.eType = SIM_VERIFY_PIN2;
    else
        return false;
    if (!CopyCode(password.szOldCode, oldPin) || !CopyCode(password.szNewCode, newPin))
        return false;
    m_bSimOperationOk = false;
    if (CallAndWaitForSim([&] { return m_pSierraGsmApi->m_SwiSetSimPassword(&password, kSimTimeoutMs); }))
        return false;
    return m_bSimOperationOk;
}

bool GprsModemSierra::QueryPinEnabled()
{
    DWORD base = GetSimStatus() & ~DWORD(DEV_SIM_PIN_ENABLED);
    if (!IsSdkOpen())
    {
        SetSimStatus(base | DEV_SIM_PIN_STATE_UNKNOWN);
        return false;
    }
    SWI_STRUCT_SIM_LockStatus lockStatus = {};
    lockStatus.dwSize = sizeof(lockStatus);
    if (m_pSierraGsmApi->m_SwiGetSimLock(&lockStatus, kSimTimeoutMs))
    {
        m_bSimCheckNeeded = 0;
        SetSimStatus(base | DEV_SIM_PIN_STATE_UNKNOWN);
        return false;
    }
    if (lockStatus.bEnabled)
    {
        SetSimStatus(base | DEV_SIM_PIN_ENABLED);
        return true;
    }
    m_bSimCheckNeeded = 0;
    base &= ~DWORD(DEV_SIM_PIN_REQUIRED | DEV_SIM_PUK_REQUIRED);
    if (!(base & (DEV_SIM_MISSING | DEV_SIM_LOCKED | DEV_SIM_PUK2_REQUIRED | DEV_SIM_PIN2_REQUIRED)))
        base |= DEV_SIM_READY;
    SetSimStatus(base);
    return true;
}
