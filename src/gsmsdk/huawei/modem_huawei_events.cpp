// GprsModemHuawei: the library's observer, the class-wide queue, the notification thread, the event
// handler, the setters that turn the library's values into device properties, and the error texts.
#include "gsmsdk/huawei/modem_huawei_internal.h"

#include "device/utf16_text.h"

#include <algorithm>
#include <cstring>

using namespace huawei;

namespace
{

// How much of each event's payload the driver keeps; events not listed keep nothing.
struct PAYLOAD_ROW
{
    DWORD dwEventId;
    size_t nBytes;
    bool bWidenByte; // the first byte, kept as a DWORD
};
constexpr PAYLOAD_ROW kPayloads[] = {
    {EW_SRV_EVENT_PLMN_ALL, sizeof(EW_PLMN_LIST), false},
    {EW_SRV_EVENT_RSSI, 3, false},
    {EW_SRV_EVENT_PLMN_ID, sizeof(EWPLMNType), false},
    {EW_SRV_EVENT_SERVICE_STATUS, 1, true},
    {EW_SRV_EVENT_SERVICE_STATUS_2, 1, true},
    {EW_SRV_EVENT_SRV_DOMAIN, 1, true},
    {EW_SRV_EVENT_BYTE_57, 1, true},
    {EW_SRV_EVENT_SYSTEM_MODE, sizeof(DWORD), false},
};

struct ERROR_TEXT
{
    DWORD dwCode;
    const char* pszText;
};
constexpr ERROR_TEXT kErrorTexts[] = {
    {10001, "GprsModemHuawei: MS execution fails."},
    {10002, "GprsModemHuawei: The MS does not support this command."},
    {10003, "GprsModemHuawei: Timeout error"},
    {10004, "GprsModemHuawei: Invalid pointer."},
    {10005, "GprsModemHuawei: There is no equipment or the equipment is disabled."},
    {10007, "GprsModemHuawei: Invalid Memory Type."},
    {10201, "GprsModemHuawei: Invalid handle."},
    {10202, "GprsModemHuawei: Invalid dialed Number."},
    {10301, "GprsModemHuawei: Serious error, namely the SIM card is not ready."},
    {10302, "GprsModemHuawei: Operation State Error."},
    {10401, "GprsModemHuawei: Incorrect PIN/PUK Code."},
    {10404, "GprsModemHuawei: PIN is locked permanently."},
    {10405, "GprsModemHuawei: Other errors are not defined."},
    {10505, "GprsModemHuawei: SMS Type Error."},
    {10506, "GprsModemHuawei: Decode SMS Data error."},
    {10507, "GprsModemHuawei: Invalid SMS State tag."},
    {10509, "GprsModemHuawei: Invalid Parameters."},
    {10706, "GprsModemHuawei: Invalid Operation Type Parameter."},
};

template <typename LAYOUT> LAYOUT PayloadAs(const GprsModemHuawei::EVENT_NOTIFICATION_STRUCT& record)
{
    LAYOUT layout = {};
    std::memcpy(&layout, record.Payload.data(), std::min(sizeof(layout), record.Payload.size()));
    return layout;
}

} // namespace

void HUAWEI_CALL GprsModemHuawei::HuaweiNotificationCallback(DWORD eventId, void* payload)
{
    auto record = std::make_unique<EVENT_NOTIFICATION_STRUCT>();
    record->dwEventId = eventId;
    CDiagnostic::Logf(LOG_CATEGORY, "HuaweiNotificationCallback: Received notification %d\n", int(eventId));
    if (eventId == EW_SRV_EVENT_PLMN_ALL)
        CDiagnostic::Log(LOG_CATEGORY, payload ? "GprsModemHuawei: EW_SRV_EVENT_PLMN_ALL"
                                               : "GprsModemHuawei: EW_SRV_EVENT_PLMN_ALL received no list");
    for (const PAYLOAD_ROW& row : kPayloads)
    {
        if (row.dwEventId != eventId || !payload)
            continue;
        const BYTE* bytes = static_cast<const BYTE*>(payload);
        if (row.bWidenByte)
        {
            const DWORD value = bytes[0];
            record->Payload.assign(reinterpret_cast<const BYTE*>(&value),
                                   reinterpret_cast<const BYTE*>(&value) + sizeof(value));
        }
        else
            record->Payload.assign(bytes, bytes + row.nBytes);
    }
    s_EventQueue.Push(std::move(record));
}

unsigned GprsModemHuawei::ProcessHuaweiEventQueue()
{
    const SDK_LOOP_RESULT end = m_NotifyDispatch.Run(m_hStopEvent, m_hNotificationEvent,
                                                     [this]
                                                     {
                                                         std::unique_ptr<EVENT_NOTIFICATION_STRUCT> record =
                                                             s_EventQueue.Pop(m_hNotificationEvent);
                                                         if (!record)
                                                             return false;
                                                         HandleEventNotification(record.get(), 0);
                                                         return true;
                                                     });
    if (end.End == SDK_LOOP_WAIT_FAILED)
        CDiagnostic::Logf(LOG_CATEGORY,
                          "GprsModemHuawei: Unknown wait response in ProcessHuaweiEventQueue = 0x%08x,  "
                          "EXITING THREAD!!@!",
                          static_cast<unsigned>(end.dwWait));
    return 0;
}

long GprsModemHuawei::HandleEventNotification(EVENT_NOTIFICATION_STRUCT* record, LONG)
{
    if (!record)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: HandleEventNotification no data");
        return 0;
    }
    const bool hasPayload = !record->Payload.empty();
    switch (record->dwEventId)
    {
    case EW_PBM_EVENT_SIM_READY:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_PBM_EVENT_SIM_READY");
        SetLocked(m_bPhonebookReady, BYTE(1));
        NotifyEvent(ACTION_PHONEBOOK_READY);
        break;
    case EW_WMS_SIM_MEMORY_STORE_FULL:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_WMS_SIM_MEMORY_STORE_FULL");
        break;
    case EW_WMS_EVENT_SIM_READY:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_WMS_EVENT_SIM_READY");
        SetLocked(m_bSmsReady, BYTE(1));
        NotifyEvent(ACTION_SMS_READY);
        break;
    case EW_SRV_EVENT_PLMN_ALL:
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_SRV_EVENT_PLMN_ALL");
        CSingleLock lock(&s_EventQueue.GetLock(), TRUE);
        m_pPlmnList.reset();
        if (hasPayload)
            m_pPlmnList = std::make_unique<EW_PLMN_LIST>(PayloadAs<EW_PLMN_LIST>(*record));
        m_hPlmnEvent.SetEvent();
        break;
    }
    case EW_SRV_EVENT_RSSI:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_SRV_EVENT_RSSI");
        if (hasPayload)
            SetRSSI(PayloadAs<EWRSSIType>(*record));
        break;
    case EW_SRV_EVENT_PLMN_ID:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_SRV_EVENT_PLMN_ID");
        if (hasPayload)
            SetPlmn(PayloadAs<EWPLMNType>(*record));
        break;
    case EW_SRV_EVENT_SERVICE_STATUS:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_SRV_EVENT_SERVICE_STATUS");
        if (hasPayload)
            SetRoamStatus(PayloadAs<DWORD>(*record));
        break;
    case EW_SRV_EVENT_SERVICE_STATUS_2:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_SRV_EVENT_SERVICE_STATUS");
        break;
    case EW_SRV_EVENT_SRV_DOMAIN:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_SRV_EVENT_SRV_DOMAIN");
        if (hasPayload)
            SetServiceDomain(PayloadAs<DWORD>(*record));
        break;
    case EW_SRV_EVENT_SYSTEM_MODE:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: EW_SRV_EVENT_SYSTEM_MODE");
        if (hasPayload)
            SetSystemMode(PayloadAs<DWORD>(*record));
        break;
    case EW_DEV_EVENT_READY:
        SetLocked(m_bDeviceReady, BYTE(1));
        break;
    case EW_DEV_EVENT_ABORT:
        if (m_hAbortEvent)
            ::SetEvent(m_hAbortEvent);
        break;
    default:
        break;
    }
    return 0;
}

// --- property setters -------------------------------------------------------------------------------------

void GprsModemHuawei::SetRSSI(const EWRSSIType& rssi)
{
    CSingleLock lock(&m_csDevice, TRUE);
    m_nRssiDbm = -static_cast<int>(rssi.wRssi);
    m_dwSignalPercent = rssi.bLevel;
}

void GprsModemHuawei::SetRoamStatus(DWORD roaming)
{
    SetLocked(m_dwRegStatus, roaming ? kRegRoaming : kRegHome);
}

// The library's answers set bits of the service type; they run several times a poll and on every event,
// so the same answers must give the same value. A domain replaces the domain bits of the last one: a
// card that drops from both domains to circuit only has no packet service any more.
void GprsModemHuawei::SetServiceDomain(DWORD domain)
{
    constexpr DWORD kDomainBits = kServiceCircuitBit | kServicePacketBit;
    CSingleLock lock(&m_csDevice, TRUE);
    switch (domain)
    {
    case EW_DOMAIN_NONE:
        m_dwServiceType = kServiceNoneBit;
        break;
    case EW_DOMAIN_CIRCUIT:
        m_dwServiceType = (m_dwServiceType & ~kDomainBits) | kServiceCircuitBit;
        break;
    case EW_DOMAIN_PACKET:
        m_dwServiceType = (m_dwServiceType & ~kDomainBits) | kServicePacketBit;
        break;
    case EW_DOMAIN_BOTH:
        m_dwServiceType |= kDomainBits;
        break;
    default:
        break;
    }
}

void GprsModemHuawei::SetSystemMode(DWORD mode)
{
    CSingleLock lock(&m_csDevice, TRUE);
    switch (mode)
    {
    case 0:
        m_dwServiceType = kServiceNoneBit;
        break;
    case 1:
        m_dwServiceType = 0x10;
        break;
    case 2:
        m_dwServiceType |= 0x10000;
        break;
    case 4:
        m_dwServiceType = 0x100;
        break;
    default:
        break;
    }
}

CString huawei::OperatorName(const EWPLMNType& plmn)
{
    const size_t limit = sizeof(plmn.szName);
    if (plmn.bNameCoding == 0)
        return CString(plmn.szName, static_cast<int>(strnlen(plmn.szName, limit)));
    // The card sends a UCS2 name high byte first, ended by a zero unit or the field's end.
    std::u16string text;
    for (size_t i = 0; i + 1 < limit; i += 2)
    {
        const char16_t unit = static_cast<char16_t>((BYTE(plmn.szName[i]) << 8) | BYTE(plmn.szName[i + 1]));
        if (!unit)
            break;
        text.push_back(unit);
    }
    return CString(ToCStringW(text));
}

void GprsModemHuawei::SetPlmn(const EWPLMNType& plmn)
{
    SetNwkOprIdValue(CString(plmn.szCode, static_cast<int>(strnlen(plmn.szCode, sizeof(plmn.szCode)))));
    SetCarrierValue(OperatorName(plmn));
}

void GprsModemHuawei::DisplayError(DWORD code)
{
    for (const ERROR_TEXT& row : kErrorTexts)
    {
        if (row.dwCode == code)
        {
            CDiagnostic::Log(LOG_CATEGORY, row.pszText);
            return;
        }
    }
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: Display Error %d", int(code));
}
