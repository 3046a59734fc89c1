// GprsModemNwtPhoenix: identity, registration, signal, operators, bands, SIM security, power and
// over-the-air activation. The operations run on the action thread; their posters are at the end.
#include "gsmsdk/novatel/phoenix_internal.h"

#include "codec/operator_id.h"
#include "support/pellum/app_settings.h"
#include "support/pellum/reg_entry.h"

#include <cstring>
#include <string>

using namespace phoenix;

namespace
{

constexpr char kDefaultManufacturer[] = "Novatel Wireless Inc";
// Where the PIN that an unblocked SIM is given may be set; the card's own default when it is not.
constexpr char kSettingsKey[] = "Wan\\Phoenix";
constexpr char kUnblockPinValue[] = "UnblockPin";
constexpr char kDefaultUnblockPin[] = "5182";

constexpr DWORD kServiceNoService = 0x1;
constexpr DWORD kServicePacket = 0x2;
constexpr DWORD kServiceGprs = 0x20;
constexpr DWORD kServiceEdge = 0x40;
constexpr DWORD kServiceEvdo = 0x800;
constexpr DWORD kServiceUmts = 0x10000;
constexpr DWORD kServiceUmtsPacket = 0x10002;
constexpr DWORD kServiceRadioOff = 0x11;
constexpr DWORD kRegRadioOff = 0;

constexpr int kMaxCdmaOperatorAnswers = 6;
constexpr int kOperatorListBytes = 520;
constexpr DWORD kUnderSixDigits = 100000;
constexpr long kCurrentOperator = 2;
constexpr long kAccessTechnologyUmts = 2;

constexpr int kGsmPinLimit = 9;
constexpr int kCdmaPinLimit = 5;
constexpr DWORD kChangePinBit = 0x4;
constexpr long kUnlockKindPuk = 4;
constexpr long kUnlockKindPuk2 = 5;

// The SIM lock values of GetLockStatus with the status word each gives; the check value 1 means the
// PIN check is on.
constexpr long kPinCheckOn = 1;
constexpr DWORD kSimKeptBits = DEV_SIM_PIN_ENABLED | DEV_SIM_PIN2_ENABLED;
struct LOCK_ROW
{
    long lock;
    DWORD status;
    DWORD event;
};
constexpr LOCK_ROW kLockTable[] = {
    {0, DEV_SIM_READY | DEV_SIM_PIN_ENABLED, ACTION_SIM_READY},
    {1, DEV_SIM_PIN_ENABLED | DEV_SIM_PIN_REQUIRED, ACTION_CARD_LOCKED},
    {3, DEV_SIM_PIN_ENABLED | DEV_SIM_PIN_REQUIRED, ACTION_CARD_LOCKED},
    {4, DEV_SIM_PIN2_ENABLED | DEV_SIM_PIN2_REQUIRED, ACTION_CARD_LOCKED},
    {5, DEV_SIM_PIN_ENABLED | DEV_SIM_PUK_REQUIRED, ACTION_CARD_LOCKED},
    {6, DEV_SIM_PIN2_ENABLED | DEV_SIM_PUK2_REQUIRED, ACTION_CARD_LOCKED},
};

// Power modes of the server and the levels they stand for.
constexpr long kPowerModeOn = 0;
constexpr long kPowerModeLow = 4;
constexpr long kPowerModeLow2 = 6;
constexpr long kPowerModeOnline = 5;
constexpr long kPowerModeOnline2 = 7;
constexpr long kPowerFlagDisabled = 1;
constexpr long kSetPowerOnline = 5;
constexpr long kSetPowerLow = 6;
constexpr long kSetPowerOther = -1;
constexpr DWORD kPowerRetryMs = 1000;

// Band preferences of the server by E_FREQ_BAND.
constexpr long kBandFirst = 4;
constexpr long kBandSecond = 3;
constexpr long kBandAll = 0xFFFF;

// The service bit of each network technology the server names.
struct NETWORK_BIT
{
    const char* name;
    DWORD bit;
};
constexpr NETWORK_BIT kNetworkBits[] = {
    {"EV-DO", kServiceEvdo}, {"EDGE", kServiceEdge}, {"GPRS", kServiceGprs}, {"UMTS", kServiceUmts}};

CString Trimmed(CString text)
{
    text.Trim();
    return text;
}

CString Unquoted(CString text)
{
    text.Trim();
    text.Trim('"');
    return text;
}

// Splits at any of the separators; with keepEmpty, consecutive separators give empty fields.
std::vector<CString> Split(const CString& text, const char* separators, bool keepEmpty)
{
    std::vector<CString> fields;
    CString field;
    for (int i = 0; i <= text.GetLength(); ++i)
    {
        const char c = text.GetAt(i);
        if (i == text.GetLength() || std::strchr(separators, c))
        {
            if (keepEmpty || !field.IsEmpty())
                fields.push_back(field);
            field.Empty();
        }
        else
            field += c;
    }
    return fields;
}

CString UnblockPin()
{
    CString pin;
    const HKEY root = CAppSettings::RegRoot() ? CAppSettings::RegRoot() : HKEY_CURRENT_USER;
    if (CQDRegEntry(kSettingsKey, root).GetValue(kUnblockPinValue, pin) && !pin.IsEmpty())
        return pin;
    if (CQDRegEntry(kSettingsKey, HKEY_LOCAL_MACHINE).GetValue(kUnblockPinValue, pin) && !pin.IsEmpty())
        return pin;
    return kDefaultUnblockPin;
}

} // namespace

const CDispatchDriver& GprsModemNwtPhoenix::Client() const
{
    if (!m_pClient || !*m_pClient)
        throw COleException(E_POINTER);
    return *m_pClient;
}

void GprsModemNwtPhoenix::LogException(const char* call, const COleException& e)
{
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: %s had exception scode %d", call,
                      static_cast<int>(e.m_sc));
}

// --- identity -------------------------------------------------------------------------------------------

bool GprsModemNwtPhoenix::DoQueryCardInfo(PHOENIX_ACTION_PARAM* param)
{
    const auto* flag = static_cast<const PHOENIX_FLAG_PARAM*>(param);
    if (flag && flag->flag)
    {
        SetHwVersionValue("");
        SetIMSIValue("");
    }
    QueryImei();
    QuerySubNumber();
    QueryManufacturersIdentity();
    QueryModemIdentity();
    QueryIMSI();
    QueryRevisionNumber();
    try
    {
        SetAdapterNameValue(Client().CallString(CLIENT_GET_ADAPTER));
    }
    catch (const COleException& e)
    {
        LogException("GetAdapter", e);
    }
    if (!IsDeviceReady())
        return false;
    m_bDevInfoValid = 1;
    return true;
}

bool GprsModemNwtPhoenix::DoQueryManufacturersIdentity(PHOENIX_ACTION_PARAM*)
{
    try
    {
        SetManufacturerValue(Client().CallString(CLIENT_GET_DEVICE_MANUFACTURER));
    }
    catch (const COleException& e)
    {
        LogException("GetDeviceManufacturer", e);
        SetManufacturerValue(kDefaultManufacturer);
    }
    return true;
}

bool GprsModemNwtPhoenix::StoreIdentity(DISPID dispid, const char* call,
                                        void (GprsModemNwtPhoenix::*store)(const CString&))
{
    try
    {
        const CString value = Client().CallString(dispid);
        if (value.IsEmpty())
            return false;
        (this->*store)(value);
        return true;
    }
    catch (const COleException& e)
    {
        LogException(call, e);
        return false;
    }
}

bool GprsModemNwtPhoenix::DoQueryModemIdentity(PHOENIX_ACTION_PARAM*)
{
    return StoreIdentity(CLIENT_GET_DEVICE_MODEL, "GetDeviceModel",
                         &GprsModemNwtPhoenix::SetModemIdentifyValue);
}

bool GprsModemNwtPhoenix::DoQueryImei(PHOENIX_ACTION_PARAM*)
{
    const bool stored =
        StoreIdentity(CLIENT_GET_DEVICE_ID, "GetDeviceId", &GprsModemNwtPhoenix::SetImeiValue);
    if (!stored)
        CDiagnostic::Log(LOG_CATEGORY,
                         "GprsModemNwtPhoenix::Imei value is empty,  device may be missing IMEI.");
    return stored;
}

bool GprsModemNwtPhoenix::DoQuerySubNumber(PHOENIX_ACTION_PARAM*)
{
    return StoreIdentity(CLIENT_GET_MOBILE_NUMBER, "GetMobileNumber",
                         &GprsModemNwtPhoenix::SetSubNumberValue);
}

bool GprsModemNwtPhoenix::DoQueryIMSI(PHOENIX_ACTION_PARAM*)
{
    try
    {
        CComVariant imsi;
        CComVariant iccid;
        if (Client().CallLong(CLIENT_GET_SIM_INFO, CDispatchArgs().AddRef(imsi).AddRef(iccid)) != 0)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: GetSIMInfo failed");
            return false;
        }
        const CString text = imsi.ToString();
        SetIMSIValue(text);
        // The home network follows the country's network-code length, as for every other card.
        if (const auto home = wan::codec::HomeNetworkFromImsi(text.GetString()))
            SetLocked(m_dwAccessValue, static_cast<DWORD>(*home));
        SetIccIdValue(iccid.ToString());
        m_bPhonebookReady = 1;
        NotifyEvent(ACTION_PHONEBOOK_READY);
        if (m_bSmsReady)
            NotifyEvent(ACTION_SMS_READY);
        return true;
    }
    catch (const COleException& e)
    {
        LogException("GetSIMInfo", e);
        return false;
    }
}

// --- signal and registration ----------------------------------------------------------------------------

bool GprsModemNwtPhoenix::DoQueryRssi(PHOENIX_ACTION_PARAM*)
{
    try
    {
        const long value = Client().CallLong(CLIENT_GET_RSSI);
        const int dbm =
            IsCdmaCard() ? static_cast<int>(Client().CallLong(CLIENT_GET_CDMA_SIGNAL_DBM)) : SignalDbm(value);
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwSignalPercent = SignalPercent(value);
        m_nRssiDbm = dbm;
    }
    catch (const COleException& e)
    {
        LogException("GetRSSI", e);
    }
    return true;
}

bool GprsModemNwtPhoenix::ReadNetworkTechnology()
{
    const CString network = Client().CallString(CLIENT_GET_DEVICE_NETWORK);
    CSingleLock lock(&m_csDevice, TRUE);
    if (network.IsEmpty())
    {
        m_dwServiceType |= kServiceNoService;
        return false;
    }
    DWORD service = m_dwBaseServiceType;
    for (const NETWORK_BIT& row : kNetworkBits)
    {
        if (network == row.name)
            service += row.bit;
    }
    m_dwServiceType = service;
    return true;
}

bool GprsModemNwtPhoenix::DoQueryNetworkInfo(PHOENIX_ACTION_PARAM*)
{
    try
    {
        return ReadNetworkTechnology();
    }
    catch (const COleException& e)
    {
        LogException("GetDeviceNetwork", e);
        return false;
    }
}

bool GprsModemNwtPhoenix::DoQueryRegStatus(PHOENIX_ACTION_PARAM*)
{
    if (!IsRadioOn())
    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwRegStatus = kRegRadioOff;
        m_dwServiceType = kServiceRadioOff;
        m_dwIdleServiceType = kServiceRadioOff;
        return true;
    }
    if (IsCdmaCard())
    {
        if (m_bActivating)
        {
            if (GetLocked(m_dwRegStatus) != kRegActivating)
                ReportActivation(ACTIVATION_RUNNING);
            SetLocked(m_dwRegStatus, kRegActivating);
            return true;
        }
        if (GetLocked(m_dwRegStatus) == kRegActivating)
            ReportActivation(ACTIVATION_IDLE);
    }
    try
    {
        ReadNetworkTechnology();
        SetLocked(m_dwIdleServiceType, GetLocked(m_dwServiceType));
        if (!(GetLocked(m_dwServiceType) & kServiceNoService))
        {
            QueryCarrier();
            const long roaming = Client().CallLong(CLIENT_IS_ROAMING);
            SetLocked(m_dwRegStatus, roaming ? kRegRoaming : kRegHome);
        }
    }
    catch (const COleException& e)
    {
        LogException("QueryRegStatus", e);
        return false;
    }
    return true;
}

bool GprsModemNwtPhoenix::DoQueryGprsRegStatus(PHOENIX_ACTION_PARAM* param)
{
    const bool ok = DoQueryRegStatus(param);
    CSingleLock lock(&m_csDevice, TRUE);
    m_dwGprsRegStatus = (m_dwServiceType & kServicePacket) ? m_dwRegStatus : kRegSearching;
    return ok;
}

// --- operators ------------------------------------------------------------------------------------------

bool GprsModemNwtPhoenix::DoQueryNwkOprId(PHOENIX_ACTION_PARAM*)
{
    if (m_dwCardType != kCardTypeGeneric)
        return false;
    try
    {
        CComVariant answer;
        if (IsCdmaCard())
        {
            if (m_nCdmaOperatorFailures >= kMaxCdmaOperatorAnswers)
                return true;
            const char* command = "AT+CSS?\r";
            Client().Call(CLIENT_AT_COMMAND,
                          CDispatchArgs({CComVariant(std::wstring(L"AT+CSS?\r"))}).AddRef(answer));
            const CString text = answer.ToString();
            const int ok = text.Find("OK");
            if (ok > 0)
            {
                const CString body = Trimmed(text.Left(ok));
                const int comma = body.Find(',');
                if (comma >= 0)
                    SetNwkOprIdValue(body.Mid(comma + 1));
            }
            else
            {
                ++m_nCdmaOperatorFailures;
                CDiagnostic::Logf(LOG_CATEGORY, "Invalid response for %s", command);
            }
            return true;
        }

        // The numeric format is asked for first; its OK only confirms the format, so the operator is
        // read in any case.
        Client().Call(CLIENT_AT_COMMAND,
                      CDispatchArgs({CComVariant(std::wstring(L"AT+COPS=3,2"))}).AddRef(answer));
        answer.Clear();
        const char* query = "AT+COPS?";
        Client().Call(CLIENT_AT_COMMAND,
                      CDispatchArgs({CComVariant(std::wstring(L"AT+COPS?"))}).AddRef(answer));
        CString text = answer.ToString();
        const int tag = text.Find("+COPS:");
        if (tag >= 0)
            text = text.Mid(tag + 1);
        else
            CDiagnostic::Logf(LOG_CATEGORY, "Invalid response for %s", query);

        const std::vector<CString> pieces = Split(text, "()", false);
        if (pieces.size() != 1)
            return true;
        const CString line = pieces[0].SpanExcluding("\r\n");
        const std::vector<CString> fields = Split(line, ":,", true);
        if (fields.size() < 2 || Trimmed(fields[1]).IsEmpty())
            return false;
        const long mode = std::atol(fields[1]);
        SetLocked(m_dwOprSelectionMode, static_cast<DWORD>(mode));
        SetLocked(m_bOprSelectionMode, static_cast<BYTE>(mode != 0));
        if (fields.size() > 3)
        {
            const long format = std::atol(fields[2]);
            const CString name = Unquoted(fields[3]);
            if (format == 0 || format == 1)
                SetCarrierValue(name);
            else if (format == 2)
                SetNwkOprIdValue(name);
        }
        if (fields.size() > 4)
        {
            CSingleLock lock(&m_csDevice, TRUE);
            // Bits are set, not added: the packet bit is already there on a packet network.
            if (std::atol(fields[4]) == kAccessTechnologyUmts)
                m_dwServiceType |= kServiceUmtsPacket;
            else
                m_dwServiceType &= ~kServiceUmts;
        }
        return true;
    }
    catch (const COleException& e)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: QueryNwkOprId had exception %d",
                          static_cast<int>(e.m_sc));
        return false;
    }
}

bool GprsModemNwtPhoenix::ReadOperatorList(COperatorInfoArray& operators)
{
    CComVariant list;
    const long status = Client().CallLong(CLIENT_GET_NETWORK_OPERATOR_LIST, CDispatchArgs().AddRef(list));
    if (status != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY,
                          "GprsModemNwtPhoenix: GetNetworkOperatorList failed with error code %d",
                          static_cast<int>(status));
        return false;
    }
    const CString text = list.ToString().Left(kOperatorListBytes);
    const std::vector<CString> pieces = Split(text, "()\r\n", false);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const CString piece = Trimmed(pieces[i]);
        if (piece == ",,")
        {
            // A second answer may follow the first one's end.
            bool more = false;
            for (size_t k = i + 1; k < pieces.size() && !more; ++k)
                more = pieces[k].Find("+COPS:") >= 0;
            if (!more)
                break;
            continue;
        }
        if (piece == "," || piece.IsEmpty())
            continue;
        const std::vector<CString> fields = Split(piece, ",", true);
        if (fields.size() < 4)
            continue;
        OPERATOR_INFO_STRUCT info{};
        info.nStatus = static_cast<DWORD>(std::atol(Unquoted(fields[0])));
        info.strLongName = Unquoted(fields[1]);
        info.strShortName = Unquoted(fields[2]);
        DWORD id = static_cast<DWORD>(std::strtoul(Unquoted(fields[3]), nullptr, 10));
        if (id < kUnderSixDigits)
            id *= 10;
        info.dwOperatorId = id;
        info.AcT = fields.size() > 4 ? static_cast<OP_INFO_ACT_ENUM>(std::atol(fields[4])) : OP_INFO_ACT_NONE;
        operators.Add(info);
    }
    return true;
}

bool GprsModemNwtPhoenix::DoQueryAvailableOperators(PHOENIX_ACTION_PARAM* param)
{
    auto* operators = static_cast<PHOENIX_OPERATORS_PARAM*>(param);
    if (!operators)
        return false;
    try
    {
        return ReadOperatorList(operators->operators);
    }
    catch (const COleException& e)
    {
        LogException("GetNetworkOperatorList", e);
        return false;
    }
}

bool GprsModemNwtPhoenix::DoQueryCarrier(PHOENIX_ACTION_PARAM*)
{
    try
    {
        const bool ok = QueryNwkOprId();
        const CString name = Client().CallString(CLIENT_GET_NETWORK_OPERATOR);
        if (name.CompareNoCase("No Service") == 0)
        {
            SetLocked(m_dwServiceType, m_dwBaseServiceType + kServiceNoService);
            return true;
        }
        if (ok || (name.CompareNoCase(GetCarrierValue()) == 0 && !GetNwkOprIdValue().IsEmpty()))
        {
            SetCarrierValue(name);
            return true;
        }
        COperatorInfoArray operators;
        if (!ReadOperatorList(operators))
            return false;
        for (INT_PTR i = 0; i < operators.GetSize(); ++i)
        {
            if (operators[i].nStatus == kCurrentOperator)
            {
                CString id;
                id.Format("%d", static_cast<int>(operators[i].dwOperatorId));
                SetCarrierValue(name);
                SetNwkOprIdValue(id);
                return true;
            }
        }
        return false;
    }
    catch (const COleException& e)
    {
        LogException("GetNetworkOperator", e);
        return false;
    }
}

bool GprsModemNwtPhoenix::DoSelectOperator(PHOENIX_ACTION_PARAM* param)
{
    const auto* select = static_cast<const PHOENIX_TWO_NUMBERS_PARAM*>(param);
    if (!select || select->second != OP_INFO_ACT_NONE)
        return false;
    try
    {
        if (select->first == 0)
        {
            if (!GetLocked(m_bOprSelectionMode))
                return true;
            if (Client().CallLong(CLIENT_SET_NETWORK_OPERATOR,
                                  {CComVariant(0L), CComVariant(0L), CComVariant(std::wstring())}) != 0)
            {
                CDiagnostic::Log(LOG_CATEGORY,
                                 "GprsModemNwtPhoenix: SetNetworkOperator failed for automatic nw selection");
                return false;
            }
            return true;
        }
        // The list gives every id in six digits; a two-digit network code goes back as the five the
        // network knows.
        const CString id = wan::codec::OperatorIdText(static_cast<uint32_t>(select->first)).c_str();
        const long status = Client().CallLong(
            CLIENT_SET_NETWORK_OPERATOR,
            {CComVariant(1L), CComVariant(2L), CComVariant(std::wstring(CStringW(id).GetString()))});
        if (status != 0)
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: SetNetworkOperator failed with error %d",
                              static_cast<int>(status));
        return status == 0;
    }
    catch (const COleException& e)
    {
        LogException("SetNetworkOperator", e);
        return false;
    }
}

// --- bands and PLMN lock --------------------------------------------------------------------------------

bool GprsModemNwtPhoenix::DoSetGsmBand(PHOENIX_ACTION_PARAM* param)
{
    const auto* band = static_cast<const PHOENIX_NUMBER_PARAM*>(param);
    if (!band)
        return false;
    long preference = 0;
    switch (band->number)
    {
    case FREQ_BAND_FIRST:
        preference = kBandFirst;
        break;
    case FREQ_BAND_SECOND:
        preference = kBandSecond;
        break;
    case FREQ_BAND_ALL:
        preference = kBandAll;
        break;
    default:
        break;
    }
    try
    {
        if (Client().CallLong(CLIENT_SET_BAND_PREFERENCE, {CComVariant(preference)}) == 0)
            return true;
    }
    catch (const COleException& e)
    {
        LogException("SetBandPreference", e);
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: SetBandPreference failed");
    return false;
}

bool GprsModemNwtPhoenix::DoQueryGsmBand(PHOENIX_ACTION_PARAM*)
{
    try
    {
        CComVariant band;
        if (Client().CallLong(CLIENT_GET_BAND_PREFERENCE, CDispatchArgs().AddRef(band)) == 0)
        {
            switch (band.ToLong())
            {
            case kBandSecond:
                SetLocked(m_eGsmBand, FREQ_BAND_SECOND);
                break;
            case kBandFirst:
                SetLocked(m_eGsmBand, FREQ_BAND_FIRST);
                break;
            case kBandAll:
                SetLocked(m_eGsmBand, FREQ_BAND_ALL);
                break;
            default:
                break;
            }
            return true;
        }
    }
    catch (const COleException& e)
    {
        LogException("GetBandPreference", e);
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: GetBandPreference failed");
    return false;
}

bool GprsModemNwtPhoenix::DoQueryPlmnLock(PHOENIX_ACTION_PARAM*)
{
    try
    {
        CComVariant ens;
        if (Client().CallLong(CLIENT_GET_ENS_INFO, CDispatchArgs().AddRef(ens)) == 0)
        {
            CSingleLock lock(&m_csDevice, TRUE);
            if (ens.ToLong() == 0)
            {
                m_bPlmnModeFlag = 1;
                m_bOprSelectionMode = 0;
            }
            else
                m_bPlmnModeFlag = 0;
            return true;
        }
    }
    catch (const COleException& e)
    {
        LogException("GetENSInfo", e);
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: GetENSInfo failed");
    return false;
}

// --- SIM security ---------------------------------------------------------------------------------------

bool GprsModemNwtPhoenix::ReadLockStatus(long& lock, long& check, long& status)
{
    CComVariant lockValue;
    CComVariant checkValue;
    status = Client().CallLong(CLIENT_GET_LOCK_STATUS, CDispatchArgs().AddRef(lockValue).AddRef(checkValue));
    lock = lockValue.ToLong();
    check = checkValue.ToLong();
    return status == 0 || !lockValue.IsEmpty();
}

bool GprsModemNwtPhoenix::DoQuerySimPinInfo(PHOENIX_ACTION_PARAM* param)
{
    const auto* flag = static_cast<const PHOENIX_FLAG_PARAM*>(param);
    const bool notify = flag && flag->flag;
    const DWORD old = GetLocked(m_dwSimStatus);
    const DWORD kept = old & kSimKeptBits;
    long lock = 0;
    long check = 0;
    long status = 0;
    bool answered = false;
    try
    {
        answered = ReadLockStatus(lock, check, status);
    }
    catch (const COleException& e)
    {
        LogException("GetLockStatus", e);
    }
    if (!answered)
    {
        // The SIM's state is not known, so it is not reported ready: the status keeps what it knew.
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: GetLockStatus failed with error code %d",
                          static_cast<int>(status));
        SetLocked(m_dwSimStatus, kept);
        return false;
    }
    DWORD word = 0;
    DWORD event = ACTION_SIM_READY;
    if (check == kPinCheckOn)
    {
        m_bPinEnabled = 1;
        word = kept | DEV_SIM_READY;
        for (const LOCK_ROW& row : kLockTable)
        {
            if (row.lock == lock)
            {
                word = kept | row.status;
                event = row.event;
            }
        }
    }
    else
    {
        m_bPinEnabled = 0;
        word = DEV_SIM_READY | (old & DEV_SIM_PIN_ENABLED) | (old & DEV_SIM_PIN2_ENABLED);
    }
    SetLocked(m_dwSimStatus, word);
    m_bSimStatusKnown = 1;
    if (notify)
        NotifyEvent(event);
    return true;
}

bool GprsModemNwtPhoenix::DoSetPin(PHOENIX_ACTION_PARAM* param)
{
    const auto* pins = static_cast<const PHOENIX_TWO_STRINGS_PARAM*>(param);
    if (!pins)
        return false;
    const DWORD sim = GetLocked(m_dwSimStatus);
    if ((sim & DEV_SIM_PIN2_REQUIRED) && !(sim & DEV_SIM_PIN_REQUIRED) && pins->first.IsEmpty())
    {
        m_bPinEnabled = 0;
        NotifyEvent(ACTION_SIM_READY);
        return true;
    }
    bool result = false;
    try
    {
        long lock = 0;
        long check = 0;
        long status = 0;
        if (!ReadLockStatus(lock, check, status))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: GetLockStatus failed with Error %d",
                              static_cast<int>(status));
            return false;
        }
        const long kind = lock - 1;
        const CString& code =
            (kind == kUnlockKindPuk || kind == kUnlockKindPuk2) ? pins->second : pins->first;
        const long unlock = Client().CallLong(
            CLIENT_UNLOCK, {CComVariant(kind), CComVariant(std::wstring(CStringW(code).GetString()))});
        if (unlock != 0)
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: Unlock failed with error %d",
                              static_cast<int>(unlock));
        else
        {
            result = true;
            // An unblocked SIM takes a new PIN at once; the SIM is not usable when that fails.
            if (kind == kUnlockKindPuk)
                result = ChgPin(pins->first, UnblockPin(), kChangePinBit);
        }
    }
    catch (const COleException& e)
    {
        LogException("Unlock", e);
        result = false;
    }
    QuerySimPinInfo(true);
    return result;
}

bool GprsModemNwtPhoenix::DoSetSimSecurity(PHOENIX_ACTION_PARAM* param)
{
    const auto* security = static_cast<const PHOENIX_STRING_FLAG_PARAM*>(param);
    if (!security)
        return false;
    try
    {
        const long status = Client().CallLong(
            CLIENT_SET_PIN_CHECK, {CComVariant(security->flag ? 1L : 0L),
                                   CComVariant(std::wstring(CStringW(security->text).GetString()))});
        if (status == 0 && !security->flag)
            SetLocked(m_dwSimStatus, GetLocked(m_dwSimStatus) & ~static_cast<DWORD>(DEV_SIM_PIN_ENABLED));
        else if (status != 0)
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: SetSimSecurity failed");
    }
    catch (const COleException& e)
    {
        LogException("SetSimSecurity", e);
    }
    PHOENIX_FLAG_PARAM quiet;
    quiet.flag = false;
    if (!DoQuerySimPinInfo(&quiet))
        return false;
    return (m_bPinEnabled != 0) == security->flag;
}

bool GprsModemNwtPhoenix::DoChgPin(PHOENIX_ACTION_PARAM* param)
{
    const auto* pins = static_cast<const PHOENIX_TWO_STRINGS_PARAM*>(param);
    const int limit = IsCdmaCard() ? kCdmaPinLimit : kGsmPinLimit;
    if (pins && pins->first.GetLength() < limit && pins->second.GetLength() < limit &&
        (pins->number & kChangePinBit))
    {
        try
        {
            if (Client().CallLong(CLIENT_CHANGE_PIN,
                                  {CComVariant(std::wstring(CStringW(pins->second).GetString())),
                                   CComVariant(std::wstring(CStringW(pins->first).GetString()))}) == 0)
                return true;
        }
        catch (const COleException& e)
        {
            LogException("ChgPin", e);
        }
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: ChgPin failed");
    return false;
}

bool GprsModemNwtPhoenix::DoQueryPinEnabled(PHOENIX_ACTION_PARAM*)
{
    try
    {
        long lock = 0;
        long check = 0;
        long status = 0;
        if (ReadLockStatus(lock, check, status))
        {
            if (check == kPinCheckOn)
                m_bPinEnabled = 1;
            return true;
        }
    }
    catch (const COleException& e)
    {
        LogException("GetLockStatus", e);
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: GetLockStatus failed");
    return false;
}

// --- power ----------------------------------------------------------------------------------------------

bool GprsModemNwtPhoenix::DoQueryPowerLevel(PHOENIX_ACTION_PARAM*)
{
    WAN_DEV_POWER_LEVEL_ENUM level = WAN_DEV_POWER_NONE;
    long status = 0;
    bool answered = false;
    try
    {
        CComVariant mode;
        CComVariant flag;
        status = Client().CallLong(CLIENT_GET_POWER_MODE, CDispatchArgs().AddRef(mode).AddRef(flag));
        answered = status == 0 || !mode.IsEmpty();
        if (answered)
        {
            switch (mode.ToLong())
            {
            case kPowerModeOn:
                level = static_cast<WAN_DEV_POWER_LEVEL_ENUM>(1);
                break;
            case kPowerModeLow:
            case kPowerModeLow2:
                level = WAN_DEV_POWER_OFF;
                break;
            case kPowerModeOnline:
            case kPowerModeOnline2:
                level = WAN_DEV_POWER_ON;
                break;
            default:
                break;
            }
            if (flag.ToLong() == kPowerFlagDisabled)
                level = WAN_DEV_POWER_DISABLED;
        }
    }
    catch (const COleException& e)
    {
        LogException("GetPowerMode", e);
    }
    if (!answered)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: GetPowerMode Failed with error %d",
                          static_cast<int>(status));
        SafeSleep(kPowerRetryMs);
    }
    SetPowerLevelValue(level);
    return answered;
}

bool GprsModemNwtPhoenix::DoSetPowerLevel(PHOENIX_ACTION_PARAM* param)
{
    const auto* level = static_cast<const PHOENIX_NUMBER_PARAM*>(param);
    if (!level)
        return false;
    m_nPowerMode = static_cast<int>(level->number);
    DoQueryPowerLevel(nullptr);
    if (static_cast<long>(GetPowerLevelValue()) == level->number)
        return true;
    const long mode = level->number == WAN_DEV_POWER_ON    ? kSetPowerOnline
                      : level->number == WAN_DEV_POWER_OFF ? kSetPowerLow
                                                           : kSetPowerOther;
    bool ok = false;
    try
    {
        const long status = Client().CallLong(CLIENT_SET_POWER_MODE, {CComVariant(mode)});
        ok = status == 0;
        if (!ok)
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: SetPowerMode Failed error %d",
                              static_cast<int>(status));
    }
    catch (const COleException& e)
    {
        LogException("SetPowerMode", e);
    }
    DoQueryPowerLevel(nullptr);
    return ok;
}

// --- over-the-air activation ----------------------------------------------------------------------------

bool GprsModemNwtPhoenix::DoInitiateIOTA(PHOENIX_ACTION_PARAM*)
{
    try
    {
        CComVariant first;
        CComVariant second;
        if (Client().CallLong(CLIENT_GET_ACTIVATION_DATA, CDispatchArgs().AddRef(first).AddRef(second)) != 0)
            return false;
        m_bActivating = true;
        CComVariant out;
        const long status = Client().CallLong(
            CLIENT_INIT_ACTIVATION,
            CDispatchArgs(
                {CComVariant(0L), CComVariant(std::wstring(CStringW(GetSubNumberValue()).GetString())),
                 CComVariant(first.ToWide()), CComVariant(std::wstring()), CComVariant(second.ToLong())})
                .AddRef(out));
        if (status == 0)
        {
            SetLocked(m_dwRegStatus, kRegActivating);
            return true;
        }
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix::InitActivation failed with error code %d",
                          static_cast<int>(status));
        m_bActivating = false;
        ReportActivation(ACTIVATION_FAILED);
        return false;
    }
    catch (const COleException& e)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: exception in InitiateIOTA, scode %d %s",
                          static_cast<int>(e.m_sc), "");
        return false;
    }
}

// --- posters --------------------------------------------------------------------------------------------

namespace
{

template <typename PARAM> PARAM* NewParam()
{
    return new (std::nothrow) PARAM;
}

PHOENIX_FLAG_PARAM* FlagParam(bool flag)
{
    auto* param = NewParam<PHOENIX_FLAG_PARAM>();
    if (param)
        param->flag = flag;
    return param;
}

PHOENIX_NUMBER_PARAM* NumberParam(long number)
{
    auto* param = NewParam<PHOENIX_NUMBER_PARAM>();
    if (param)
        param->number = number;
    return param;
}

PHOENIX_TWO_STRINGS_PARAM* TwoStringsParam(const CString& first, const CString& second, DWORD number)
{
    auto* param = NewParam<PHOENIX_TWO_STRINGS_PARAM>();
    if (param)
    {
        param->first = first;
        param->second = second;
        param->number = number;
    }
    return param;
}

} // namespace

bool GprsModemNwtPhoenix::QueryCardInfo(bool reset)
{
    return PostWith(PHX_CARD_INFO, FlagParam(reset));
}

bool GprsModemNwtPhoenix::QueryManufacturersIdentity()
{
    return PostAction(PHX_MANUFACTURER);
}

bool GprsModemNwtPhoenix::QueryModemIdentity()
{
    return PostAction(PHX_MODEL);
}

bool GprsModemNwtPhoenix::QueryImei()
{
    return PostAction(PHX_IMEI);
}

bool GprsModemNwtPhoenix::QuerySubNumber()
{
    return PostAction(PHX_SUB_NUMBER);
}

bool GprsModemNwtPhoenix::QueryIMSI()
{
    return PostAction(PHX_IMSI);
}

bool GprsModemNwtPhoenix::QueryRssi()
{
    return PostAction(PHX_RSSI);
}

bool GprsModemNwtPhoenix::QueryRegStatus()
{
    return PostAction(PHX_REG_STATUS);
}

bool GprsModemNwtPhoenix::QueryGprsRegStatus()
{
    return PostAction(PHX_GPRS_REG_STATUS);
}

bool GprsModemNwtPhoenix::QueryNetworkInfo()
{
    return PostAction(PHX_NETWORK_INFO);
}

bool GprsModemNwtPhoenix::QueryNwkOprId()
{
    return PostAction(PHX_OPERATOR_ID);
}

bool GprsModemNwtPhoenix::QueryCarrier()
{
    return PostAction(PHX_CARRIER);
}

bool GprsModemNwtPhoenix::QueryAvailableOperators(COperatorInfoArray& operators)
{
    auto* param = NewParam<PHOENIX_OPERATORS_PARAM>();
    if (!param)
        return false;
    const bool ok = PostAction(PHX_OPERATORS, param);
    if (ok)
    {
        operators.RemoveAll();
        for (INT_PTR i = 0; i < param->operators.GetSize(); ++i)
            operators.Add(param->operators[i]);
    }
    param->Release();
    return ok;
}

bool GprsModemNwtPhoenix::SelectOperator(int operatorId, OP_INFO_ACT_ENUM act)
{
    auto* param = NewParam<PHOENIX_TWO_NUMBERS_PARAM>();
    if (param)
    {
        param->first = operatorId;
        param->second = static_cast<long>(act);
    }
    return PostWith(PHX_SELECT_OPERATOR, param);
}

bool GprsModemNwtPhoenix::QueryGsmBand()
{
    return PostAction(PHX_GSM_BAND);
}

bool GprsModemNwtPhoenix::SetGsmBand(E_FREQ_BAND band)
{
    return PostWith(PHX_SET_BAND, NumberParam(static_cast<long>(band)));
}

bool GprsModemNwtPhoenix::QueryPlmnLock()
{
    return PostAction(PHX_PLMN_LOCK);
}

bool GprsModemNwtPhoenix::QuerySimPinInfo(bool notify)
{
    return PostWith(PHX_SIM_PIN_INFO, FlagParam(notify));
}

bool GprsModemNwtPhoenix::QueryPinEnabled()
{
    return PostAction(PHX_PIN_ENABLED);
}

bool GprsModemNwtPhoenix::SetPin(CString pin, CString second)
{
    return PostWith(PHX_SET_PIN, TwoStringsParam(pin, second, 0));
}

bool GprsModemNwtPhoenix::SetSimSecurity(CString pin, bool enable)
{
    auto* param = NewParam<PHOENIX_STRING_FLAG_PARAM>();
    if (param)
    {
        param->text = pin;
        param->flag = enable;
    }
    return PostWith(PHX_SIM_SECURITY, param);
}

bool GprsModemNwtPhoenix::ChgPin(CString first, CString second, DWORD which)
{
    return PostWith(PHX_CHANGE_PIN, TwoStringsParam(first, second, which));
}

bool GprsModemNwtPhoenix::QueryPowerLevel()
{
    return PostAction(PHX_POWER_LEVEL);
}

WAN_RESULT_ENUM GprsModemNwtPhoenix::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level)
{
    PHOENIX_NUMBER_PARAM* param = NumberParam(static_cast<long>(level));
    if (!param)
        return WAN_RESULT_FAILED;
    return PostWith(PHX_SET_POWER, param) ? WAN_RESULT_OK : WAN_RESULT_FAILED;
}

bool GprsModemNwtPhoenix::InitiateIOTA()
{
    return PostAction(PHX_IOTA);
}
