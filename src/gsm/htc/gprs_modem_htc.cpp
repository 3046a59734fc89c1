// GprsModemHtc: fixed answers for what the phone keeps to itself, its identity with defaults, and a
// dial with the phone's own dial string.
#include "gsm/htc/gprs_modem_htc.h"

#include "gsm/modem_internal.h"

using namespace gsm;

namespace
{

// The SIM is ready; its lock state cannot be read through the phone.
constexpr DWORD SIM_READY_LOCK_UNKNOWN = 0x4001;
constexpr DWORD SERVICE_REGISTERED = SERVICE_GSM | SERVICE_PACKET;
constexpr int PDP_STATE_UNKNOWN = -1;
constexpr char DIAL_STRING[] = "*99#";

} // namespace

GprsModemHtc::GprsModemHtc(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features)
{
}

GprsModemHtc::~GprsModemHtc() = default;

bool GprsModemHtc::QuerySimPinInfo(bool notify)
{
    ReportSimReady(notify, SIM_READY_LOCK_UNKNOWN);
    return true;
}

bool GprsModemHtc::StartNotification(bool)
{
    return true;
}

bool GprsModemHtc::QueryCardInfo(bool full)
{
    if (full)
        ForgetCardInfo();
    m_bDevInfoValid = 1;
    if (!IsDeviceReady())
        return false;
    QueryMissingIdentity(IDENTITY_MANUFACTURER | IDENTITY_MODEL | IDENTITY_REVISION | IDENTITY_IMSI);
    return true;
}

bool GprsModemHtc::QueryManufacturersIdentity()
{
    GprsModemGeneric::QueryManufacturersIdentity();
    if (GetManufacturerValue().IsEmpty())
        SetManufacturerValue("HTC, Inc.");
    return true;
}

bool GprsModemHtc::QueryModemIdentity()
{
    GprsModemGeneric::QueryModemIdentity();
    if (GetModemIdentifyValue().IsEmpty())
        SetModemIdentifyValue("HTC USB Modem");
    return true;
}

bool GprsModemHtc::SetUsrConnProfile(CUsrConnProfile* profile)
{
    // The phone sets up its own PDP context.
    return GprsDevice::SetUsrConnProfile(profile);
}

bool GprsModemHtc::Connect(HWND hWnd)
{
    if (!m_pActiveProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHtc: SetRasDialParams Active profile is not valid.");
        return false;
    }
    const CString entryName =
        m_pActiveProfile->m_strEntryName.IsEmpty() ? GetDefaultDunName() : m_pActiveProfile->m_strEntryName;
    // The phone takes no context number in its dial string.
    m_pActiveProfile->m_strDialNumber = DIAL_STRING;
    DeleteRasEntry(m_pActiveProfile);
    if (SetRasEntry(m_pActiveProfile) != WAN_RESULT_OK)
        return false;
    return DialEntry(hWnd, entryName);
}

bool GprsModemHtc::QueryRegStatus()
{
    FastLock();
    m_dwRegStatus = REG_HOME;
    SetServiceTypeValue(SERVICE_REGISTERED);
    FastUnlock();
    return true;
}

bool GprsModemHtc::QueryGprsRegStatus()
{
    m_dwGprsRegStatus = REG_HOME;
    return true;
}

// What the phone keeps to itself: a query counts as answered, a change as refused.
bool GprsModemHtc::QueryIccId()
{
    return true;
}
bool GprsModemHtc::QueryPlmnLock()
{
    return false;
}
bool GprsModemHtc::QueryAvailableOperators(COperatorInfoArray&)
{
    return false;
}
bool GprsModemHtc::SelectOperator(int, OP_INFO_ACT_ENUM)
{
    return false;
}
bool GprsModemHtc::QueryBatteryStatus()
{
    return false;
}
bool GprsModemHtc::QuerySubNumber()
{
    return true;
}
E_SMS_STATUS GprsModemHtc::SmsReadMessages(CSmsMessageArray&, bool&, bool&)
{
    return SMS_STATUS_FAILURE;
}
bool GprsModemHtc::SmsDelete(CSmsMessageArray&, int)
{
    return false;
}
bool GprsModemHtc::SmsSend(const wchar_t*, const wchar_t*, bool)
{
    return false;
}
bool GprsModemHtc::QuerySmsCenterAddr()
{
    return false;
}
DWORD GprsModemHtc::GetPhonebookMems()
{
    return 0;
}
bool GprsModemHtc::GetPhonebookInfo(DWORD, PHONEBOOK_INFO*)
{
    return false;
}
bool GprsModemHtc::GetPhonebookEntries(DWORD, CPhonebook&)
{
    return false;
}
bool GprsModemHtc::WritePhonebookEntry(PHONEBOOK_ENTRY*, PHONEBOOK_INFO*)
{
    return false;
}
bool GprsModemHtc::QueryPowerLevel()
{
    return true;
}
bool GprsModemHtc::QuerySupportedPowerLevel()
{
    return true;
}
bool GprsModemHtc::QueryRssi()
{
    return true;
}
bool GprsModemHtc::SetPin(CString, CString)
{
    return false;
}
bool GprsModemHtc::SetSimSecurity(CString, bool)
{
    return false;
}
bool GprsModemHtc::QueryCarrier()
{
    return true;
}
bool GprsModemHtc::QueryPinEnabled()
{
    return true;
}
int GprsModemHtc::GetPdpState()
{
    return PDP_STATE_UNKNOWN;
}
bool GprsModemHtc::QueryCarrierInfo()
{
    return true;
}
