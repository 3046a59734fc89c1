// GprsModemNokia: the card's identity (maker, model, revision, IMEI, IMSI, ICCID and the home network
// of the IMSI) and the SIM's PIN: its state, entry, unblocking, enabling and change.
#include "gsmsdk/nokia/modem_nokia_internal.h"

#include "codec/operator_id.h"

using namespace nokia;

namespace
{

// What a PIN state of WwanGetPinState means to the driver.
enum PIN_FLAG_CHANGE
{
    PIN_FLAG_SET,
    PIN_FLAG_CLEARED,
    PIN_FLAG_UNCHANGED,
};
struct PIN_STATE_ROW
{
    DWORD dwSimStatus;
    PIN_FLAG_CHANGE ePinFlag;
    DWORD dwEvent; // 0: none
};
constexpr DWORD kNoEvent = 0;
constexpr PIN_STATE_ROW kPinStates[] = {
    /* 0 */ {DEV_SIM_READY | DEV_SIM_PIN_ENABLED, PIN_FLAG_SET, ACTION_SIM_READY},
    /* 1 */ {DEV_SIM_PIN_ENABLED | DEV_SIM_PUK_REQUIRED, PIN_FLAG_SET, ACTION_CARD_LOCKED},
    /* 2 */ {DEV_SIM_MISSING, PIN_FLAG_UNCHANGED, kNoEvent},
    /* 3 */ {DEV_SIM_READY, PIN_FLAG_CLEARED, ACTION_SIM_READY},
    /* 4 */ {DEV_SIM_READY | DEV_SIM_PIN_ENABLED | DEV_SIM_PIN_REQUIRED, PIN_FLAG_SET, ACTION_CARD_LOCKED},
    /* 5 */ {DEV_SIM_READY, PIN_FLAG_CLEARED, ACTION_SIM_READY},
    /* 6 */ {DEV_SIM_MISSING, PIN_FLAG_UNCHANGED, kNoEvent},
    /* 7 */ {DEV_SIM_MISSING, PIN_FLAG_UNCHANGED, kNoEvent},
    /* 8 */ {DEV_SIM_MISSING, PIN_FLAG_UNCHANGED, kNoEvent},
};
// States beyond the table are read as a SIM that cannot be used.
constexpr PIN_STATE_ROW kUnknownPinState = {DEV_SIM_MISSING, PIN_FLAG_UNCHANGED, kNoEvent};

// Model texts of WwanGetSku.
const char* ModelOfSku(DWORD sku)
{
    switch (sku)
    {
    case 1:
        return "EMEA and APAC";
    case 2:
        return "ASMO";
    default:
        return "";
    }
}

} // namespace

bool GprsModemNokia::QueryCardInfo(bool reset)
{
    if (reset)
    {
        SetLocked(m_bDevInfoValid, BYTE(0));
        SetLocked(m_dwCardInfoRetries, DWORD(0));
        ForgetIdentity(IDENTITY_ALL);
    }
    SetLocked(m_bDevInfoValid, BYTE(1));
    if (!IsDeviceReady())
        return false;
    QueryMissingIdentity(IDENTITY_ALL);
    return true;
}

bool GprsModemNokia::QueryManufacturersIdentity()
{
    if (!IsDeviceReady())
        return false;
    SetManufacturerValue("Nokia");
    return true;
}

bool GprsModemNokia::QueryModemIdentity()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    DWORD sku = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetSku(&sku))
    {
        LogSdkError("GprsModemNokia: WwanGetSku ", code);
        return false;
    }
    SetModemIdentifyValue(ModelOfSku(sku));
    return true;
}

bool GprsModemNokia::QueryRevisionNumber()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    char text[kTextChars] = {};
    if (const WWAN_RESULT code = s_pApi->m_WwanGetDeviceSwVersion(text, kTextChars))
    {
        LogSdkError("GprsModemNokia: WwanGetDeviceSwVersion ", code);
        return false;
    }
    SetRevisionNumberIdentityValue(BufferText(text));
    char hardware[kTextChars] = {};
    if (const WWAN_RESULT code = s_pApi->m_WwanGetDeviceHwVersion(hardware, kTextChars))
    {
        LogSdkError("GprsModemNokia: WwanGetDeviceHwVersion ", code);
        return false;
    }
    SetHwVersionValue(BufferText(hardware));
    return true;
}

bool GprsModemNokia::QueryImei()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    char text[kTextChars] = {};
    if (const WWAN_RESULT code = s_pApi->m_WwanGetImei(text, kTextChars))
    {
        LogSdkError("GprsModemNokia: WwanGetImei ", code);
        return false;
    }
    SetImeiValue(BufferText(text));
    return true;
}

bool GprsModemNokia::QueryIccId()
{
    if (!IsDeviceReady() || !s_pApi || !s_pApi->m_WwanGetIccid)
        return false;
    char text[kTextChars] = {};
    if (const WWAN_RESULT code = s_pApi->m_WwanGetIccid(text, kTextChars))
    {
        LogSdkError("GprsModemNokia: WwanGetIccid ", code);
        return false;
    }
    SetIccIdValue(BufferText(text));
    return true;
}

bool GprsModemNokia::QueryIMSI()
{
    if (!IsDeviceReady() || !s_pApi)
        return false;
    char text[kTextChars] = {};
    if (const WWAN_RESULT code = s_pApi->m_WwanGetImsi(text, kTextChars))
    {
        LogSdkError("GprsModemNokia: WwanGetImsi ", code);
        return false;
    }
    const CString imsi = BufferText(text);
    SetIMSIValue(imsi);
    if (const auto home = wan::codec::HomeNetworkFromImsi(imsi.GetString()))
        SetLocked(m_dwAccessValue, static_cast<DWORD>(*home));
    // From the first IMSI on, the SIM's messages can be reached.
    bool first = false;
    {
        CSingleLock lock(&m_csDevice, TRUE);
        first = !m_bSmsReady;
        m_bSmsReady = 1;
    }
    if (first)
        NotifyEvent(ACTION_SMS_READY);
    return true;
}

bool GprsModemNokia::QuerySubNumber()
{
    return true;
}

bool GprsModemNokia::QuerySimPinInfo(bool notify)
{
    if (!s_pApi)
        return false;
    DWORD state = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetPinState(&state))
    {
        LogSdkError("GprsModemNokia: WWanGetPinState ", code);
        return false;
    }
    const PIN_STATE_ROW& row = state < std::size(kPinStates) ? kPinStates[state] : kUnknownPinState;
    {
        CSingleLock lock(&m_csDevice, TRUE);
        SetSimStatus(row.dwSimStatus);
        if (row.ePinFlag == PIN_FLAG_SET)
            m_bPinEnabled = 1;
        else if (row.ePinFlag == PIN_FLAG_CLEARED)
            m_bPinEnabled = 0;
        m_bSimReady = 1;
    }
    if (notify && row.dwEvent != kNoEvent)
        NotifyEvent(row.dwEvent);
    return true;
}

bool GprsModemNokia::SetPin(CString pin, CString puk)
{
    if (!s_pApi)
        return false;
    const bool unblock = (GetLocked(m_dwSimStatus) & DEV_SIM_PUK_REQUIRED) != 0;
    const WWAN_RESULT code = unblock ? s_pApi->m_WwanUnblockPin(puk.GetString(), pin.GetString())
                                     : s_pApi->m_WwanAuthenticatePin(pin.GetString());
    if (code != WWAN_OK)
    {
        LogSdkError("GprsModemNokia: WwanAuthenticatePin ", code);
        return false;
    }
    QuerySimPinInfo(true);
    return true;
}

bool GprsModemNokia::SetSimSecurity(CString pin, bool enable)
{
    if (!s_pApi)
        return false;
    if (const WWAN_RESULT code = s_pApi->m_WwanEnablePin(pin.GetString(), enable ? 1 : 0))
    {
        LogSdkError("GprsModemNokia: WwanEnablePin ", code);
        return false;
    }
    if (!QuerySimPinInfo(false))
        return false;
    return (GetLocked(m_bPinEnabled) != 0) == enable;
}

bool GprsModemNokia::ChgPin(CString newPin, CString oldPin, DWORD)
{
    if (!s_pApi)
        return false;
    if (const WWAN_RESULT code = s_pApi->m_WwanChangePin(oldPin.GetString(), newPin.GetString()))
    {
        LogSdkError("GprsModemNokia: WwanChangePin ", code);
        return false;
    }
    return true;
}
