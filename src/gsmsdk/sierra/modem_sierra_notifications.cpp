// GprsModemSierra: the notification pipeline. The library's and the power API's callbacks copy and
// queue; the notification thread hands each record to HandleNotification, which changes the state and
// reports device events.
#include "gsmsdk/sierra/modem_sierra_internal.h"

#include "support/pellum/os_version.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

using namespace sierra;

namespace
{

// The library notifications that are queued; every other id but 1 is logged as unknown.
constexpr DWORD kQueuedNotifications[] = {2,  3,  5,  6,  7,  8,  9,  12, 17, 18, 21, 24, 26,
                                          27, 28, 30, 31, 32, 33, 40, 41, 42, 43, 81, 84};
constexpr DWORD kIgnoredNotification = 1;

// The packet session's disconnect causes by the card's cause number, logged as the card reports
// them. They are the network's own cause names, kept word for word: two of them say that the network
// lacked a message type or an information element.
constexpr const char* kDisconnectCauses[] = {
    "Operator determined barring",
    "LLC",
    "insufficient resources",
    "APN unknown or missing",
    "PDP address unknown or missing",
    "user authentication failed",
    "GGSN rejection",
    "service not supported",
    "not subscribed for that service",
    "service out of order",
    "regular deactivation",
    "Qos not accepted",
    "network failure",
    "reactivation required",
    "feature not supported",
    "semantic error in the TFT operation",
    "syntactical error in the TFT operation",
    "unknown PDP context",
    "PDP context without TFT already actived",
    "semantic error in packet filter(s)",
    "syntatical error in the packet filter(s)",
    "invalid transaction identifier value",
    "semantically incorrect message",
    "invalid mandatory information",
    "message type non-existent or not implemented",
    "message type not compatible with the protocol state",
    "information element non-existent or not implemented",
    "conditional IE error",
    "message not compatible with the protocol state",
    "protocol error, unspecified",
    "Normal",
};

// Service type words of the service icon.
constexpr DWORD kIconServiceWords[] = {0x16, 0x36, 0x56, 0x10016, 0x20016};
constexpr DWORD kServiceCircuitBit = 0x4;
constexpr DWORD kServiceKeptBits = 0x14;
constexpr DWORD kServiceOnlyBase = 0x10;

constexpr int kStrongSignalDbm = 60;
constexpr int kNoSignalDbm = 110;

bool IsQueued(DWORD id)
{
    return std::find(std::begin(kQueuedNotifications), std::end(kQueuedNotifications), id) !=
           std::end(kQueuedNotifications);
}

} // namespace

// Signal percent of an RSSI in dBm: 0 at -110 and below, 100 at -60 and above, linear between.
static DWORD SignalPercent(int rssi)
{
    const int magnitude = std::abs(rssi);
    if (magnitude >= kNoSignalDbm)
        return 0;
    if (magnitude <= kStrongSignalDbm)
        return 100;
    return static_cast<DWORD>(220 - 2 * magnitude);
}

// --- callbacks, on the library's and the power API's threads
// ------------------------------------------------

void GprsModemSierra::QueueRecord(NOTIFY_QUEUE_RECORD::KIND kind, const void* pData, size_t size)
{
    std::unique_ptr<NOTIFY_QUEUE_RECORD> record(new (std::nothrow) NOTIFY_QUEUE_RECORD{});
    if (!record)
        return;
    record->dwKind = kind;
    std::memcpy(record->abData, pData, std::min(size, sizeof(record->abData)));
    s_EventQueue.Push(std::move(record));
}

void GprsModemSierra::OnPowerLost()
{
    CSingleLock lock(&s_InstanceLock, TRUE);
    if (!s_pThis)
        return;
    s_pThis->CloseGenericPortLocked();
    s_pThis->m_bPowerLost = TRUE;
}

void SWI_CALL GprsModemSierra::GsmNotificationCallback(const void* pNotification)
{
    if (!pNotification)
        return;
    SWI_NOTIFY_HEADER header;
    std::memcpy(&header, pNotification, sizeof(header));
    if (header.eNotify == SWI_NOTIFY_Power)
        OnPowerLost();
    if (header.eNotify == kIgnoredNotification)
        return;
    if (!IsQueued(header.eNotify))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: GsmNotificationCallback unknown (%d)",
                          static_cast<int>(header.eNotify));
        return;
    }
    if (header.eNotify == SWI_NOTIFY_Reset)
        s_EventQueue.SignalReset();
    QueueRecord(NOTIFY_QUEUE_RECORD::KIND_LIBRARY, pNotification, kSwiNotificationBytes);
}

void SWI_CALL GprsModemSierra::GsmPowerNotificationCallback(const void* pNotification)
{
    if (!pNotification)
        return;
    SWIHW_NOTIFY_Power power;
    std::memcpy(&power, pNotification, sizeof(power));
    if (power.dwType != SWIHW_NOTIFY_TYPE_POWER)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: GsmPowerNotificationCallback UNKNOWN: %d",
                          static_cast<int>(power.dwType));
        return;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: GsmPowerNotificationCallback power: %d",
                      static_cast<int>(power.dwState));
    if (power.dwState == SWIHW_TYPE_PowerOff || power.dwState == SWIHW_TYPE_PowerDisabled)
        OnPowerLost();
    QueueRecord(NOTIFY_QUEUE_RECORD::KIND_POWER_API, &power, sizeof(power));
}

// --- the notification thread ------------------------------------------------------------------------------

unsigned GprsModemSierra::SwNotificationThread()
{
    const SDK_LOOP_RESULT result =
        m_NotifyDispatch.Run(m_hStopEvent, m_hNotificationEvent,
                             [this]
                             {
                                 std::unique_ptr<NOTIFY_QUEUE_RECORD> record =
                                     s_EventQueue.Pop(m_hNotificationEvent);
                                 if (!record)
                                     return false;
                                 HandleNotification(reinterpret_cast<UINT_PTR>(record.release()), 0);
                                 return true;
                             });
    if (result.End == SDK_LOOP_WAIT_FAILED)
        CDiagnostic::Logf(
            LOG_CATEGORY,
            "GprsModemSierra: Unknown wait response in SwiNotificationThread = 0x%08x,  EXITING "
            "THREAD!!@!",
            static_cast<unsigned>(result.dwWait));
    return 0;
}

long GprsModemSierra::HandleNotification(UINT_PTR pRecord, long)
{
    std::unique_ptr<NOTIFY_QUEUE_RECORD> record(reinterpret_cast<NOTIFY_QUEUE_RECORD*>(pRecord));
    if (!record)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: HandleNotification no data");
        return 0;
    }
    if (record->dwKind == NOTIFY_QUEUE_RECORD::KIND_LIBRARY)
        HandleLibraryNotification(*record);
    else if (record->dwKind == NOTIFY_QUEUE_RECORD::KIND_POWER_API)
        HandlePowerApiNotification(*record);
    return 0;
}

void GprsModemSierra::HandleLibraryNotification(const NOTIFY_QUEUE_RECORD& record)
{
    const DWORD id = record.NotificationId();
    const SWI_NOTIFY_VALUE value = record.As<SWI_NOTIFY_VALUE>();
    const SWI_NOTIFY_FLAG flag = record.As<SWI_NOTIFY_FLAG>();
    switch (id)
    {
    case SWI_NOTIFY_NetworkStatus:
    {
        struct
        {
            DWORD eNotify;
            SWI_STRUCT_NetworkStatus status;
        } network = record.As<decltype(network)>();
        ProcessNetworkStatus(network.status);
        break;
    }
    case SWI_NOTIFY_Rssi:
    {
        const int rssi = static_cast<int>(value.dwValue);
        CSingleLock lock(&m_csDevice, TRUE);
        m_nRssiDbm = rssi;
        m_dwSignalPercent = SignalPercent(rssi);
        break;
    }
    case SWI_NOTIFY_SmsStatus:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_SmsStatus (%d)",
                          static_cast<int>(record.As<SWI_NOTIFY_SMS_STATUS>().dwValue));
        m_bSmsMemStatusStale = true;
        m_bSmsListStale = true;
        NotifyEvent(ACTION_CHECK_SMS);
        break;
    case SWI_NOTIFY_SmsSimFull:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_SmsSimFull (%d)", flag.bFlag);
        break;
    case SWI_NOTIFY_Reset:
        SetLocked(m_dwRadioPowerLevel, DWORD(0));
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_Reset");
        if (m_bNotificationsStarted)
            StartNotification(true);
        break;
    case SWI_NOTIFY_Band:
    case SWI_NOTIFY_Unnamed26:
    case SWI_NOTIFY_DataRate:
        break;
    case SWI_NOTIFY_BandWrite:
        CDiagnostic::Log(LOG_CATEGORY, "SWI_NOTIFY_BandWrite received");
        m_hBandChangeEvent.SetEvent();
        break;
    case SWI_NOTIFY_PktSessionStatus:
    {
        const SWI_NOTIFY_PKT_SESSION_STATUS session = record.As<SWI_NOTIFY_PKT_SESSION_STATUS>();
        HandlePacketSession(session.bActive != 0, session.dwCause, false);
        break;
    }
    case SWI_NOTIFY_PktSessionCall:
    {
        const SWI_NOTIFY_PKT_SESSION_CALL session = record.As<SWI_NOTIFY_PKT_SESSION_CALL>();
        HandlePacketSession(session.bActive != 0, session.dwCause, true);
        break;
    }
    case SWI_NOTIFY_SimStatusExp:
    {
        struct
        {
            DWORD eNotify;
            SWI_STRUCT_SIM_StatusExp status;
        } sim = record.As<decltype(sim)>();
        ProcessSimStatus(sim.status);
        m_hPinStatusEvent.SetEvent();
        break;
    }
    case SWI_NOTIFY_RegistrationExp:
    {
        // The name ends at its terminator or at the end of the copied record, whichever comes first.
        const char* pszName = reinterpret_cast<const char*>(record.abData + kRegistrationNameOffset);
        const CString name(
            pszName, static_cast<int>(strnlen(pszName, kSwiNotificationBytes - kRegistrationNameOffset)));
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_RegistrationExp, carrier = %s",
                          name.GetString());
        if (!(GetServiceTypeValue() & kServiceNoneBit))
            SetCarrierValue(name);
        break;
    }
    case SWI_NOTIFY_ByteCounter:
    {
        const SWI_NOTIFY_BYTE_COUNTER counter = record.As<SWI_NOTIFY_BYTE_COUNTER>();
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwBytesSent = counter.dwFirstTotal - m_dwBytesSentBase;
        m_dwBytesReceived = counter.dwSecondTotal - m_dwBytesReceivedBase;
        break;
    }
    case SWI_NOTIFY_Power:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_Power (%d)",
                          static_cast<int>(value.dwValue));
        m_hDisconnectEvent.SetEvent();
        if (!m_bResetDetected)
        {
            m_bResetDetected = true;
            if (!m_bPowerOffNotified)
                NotifyEvent(m_bHpPowerSupported ? ACTION_MODEM_RESET : ACTION_CARD_REMOVED);
        }
        break;
    case SWI_NOTIFY_SmsReady:
        m_bSmsReady = flag.bFlag;
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_SmsReady (%d)", flag.bFlag);
        if (flag.bFlag)
            NotifyEvent(ACTION_SMS_READY);
        break;
    case SWI_NOTIFY_PhonebookReady:
        m_bPhonebookReady = flag.bFlag;
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_PhonebookReady (%d)", flag.bFlag);
        if (flag.bFlag)
            NotifyEvent(ACTION_PHONEBOOK_READY);
        break;
    case SWI_NOTIFY_PlmnMode:
        m_dwPlmnModeResult = value.dwValue;
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_PlmnMode (%d)",
                          static_cast<int>(value.dwValue));
        m_hPlmnSelectEvent.SetEvent();
        break;
    case SWI_NOTIFY_PlmnAvailable:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_PlmnAvailable (%d)", flag.bFlag);
        m_bPlmnAvailable = flag.bFlag != 0;
        m_hPlmnSearchEvent.SetEvent();
        break;
    case SWI_NOTIFY_ModemDisabled:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_ModemDisabled (%d) bHpPowerSupported=%d",
                          flag.bFlag, IsPowerApiRoad() ? 1 : 0);
        SetLocked(m_dwRadioPowerLevel, DWORD(flag.bFlag ? WAN_DEV_POWER_OFF : WAN_DEV_POWER_ON));
        NotifyEvent(ACTION_QUERY_POWER);
        break;
    case SWI_NOTIFY_PlmnReady:
    {
        CSingleLock lock(&m_csDevice, TRUE);
        m_bOprSelectionUnknown = flag.bFlag == 0;
        if (m_bOprSelectionUnknown)
            m_bOprSelectionMode = 0;
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_PlmnReady %d", flag.bFlag);
        break;
    }
    case SWI_NOTIFY_SmsStoreExp:
    case SWI_NOTIFY_SmsSendExp:
        CDiagnostic::Logf(LOG_CATEGORY,
                          id == SWI_NOTIFY_SmsStoreExp ? "GprsModemSierra: SWI_NOTIFY_SmsStoreExp (%d)"
                                                       : "GprsModemSierra: SWI_NOTIFY_SmsSendExp (%d)",
                          static_cast<int>(value.dwValue));
        m_dwSmsResult = value.dwValue;
        m_hSmsEvent.SetEvent();
        break;
    case SWI_NOTIFY_ServiceIcon:
    {
        const SWI_NOTIFY_SERVICE_ICON icon = record.As<SWI_NOTIFY_SERVICE_ICON>();
        HandleServiceIcon(icon.bServiceAvailable != 0, icon.dwIcon);
        break;
    }
    case SWI_NOTIFY_SmsSubmit:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_SmsSubmit (%d)",
                          static_cast<int>(value.dwValue));
        break;
    default:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: HandleNotification UNHANDLED (%d)",
                          static_cast<int>(id));
        break;
    }
}

void GprsModemSierra::HandlePacketSession(bool active, DWORD cause, bool call)
{
    CDiagnostic::Logf(LOG_CATEGORY,
                      call ? "SWI_NOTIFY_PktSessionCall received: (Active %d, %d)\n"
                           : "GprsModemSierra: SWI_NOTIFY_PktSessionStatus received: (Active %d, %d)\n",
                      active ? 1 : 0, static_cast<int>(cause));
    if (active)
    {
        bool held = false;
        {
            CSingleLock lock(&m_csDevice, TRUE);
            held = m_bSessionUpHeld = m_bActivating;
        }
        // Connect sends the report once its activation has been reported.
        if (!held)
            PostRasDialEvent(ACTION_CONNECTED, RAS_STATE_CONNECTED, 0);
        SetLocked(m_dwGatewayAddress, DWORD(0));
        SetLocked(m_bInRasConnect, BYTE(1));
        if (OpSysVersion == OS_VERSION_WIN9X)
            RenewAddress();
        return;
    }
    if (cause < std::size(kDisconnectCauses))
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI disconnect reason: %s",
                          kDisconnectCauses[cause]);
    else
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI disconnect reason: Unknown (%u)",
                          static_cast<unsigned>(cause));
    bool report = GetLocked(m_bInRasConnect) != 0;
    if (GetLocked(m_dwIpAddress) != 0)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SWI connection error: Connection DROPPED!!!");
        CSingleLock lock(&m_csDevice, TRUE);
        m_dwIpAddress = 0;
        m_dwGatewayAddress = 0;
        report = true;
    }
    if (report)
    {
        SetLocked(m_nActiveProfile, int(kNoIndex));
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, kRasErrorNoConnection);
    }
    SetLocked(m_bInRasConnect, BYTE(0));
    // Signalled last: a Disconnect that waits for this session's end may start the next session at
    // once, and the loss of this one must not be taken for the loss of that one.
    m_hDisconnectEvent.SetEvent();
}

void GprsModemSierra::HandleServiceIcon(bool available, DWORD icon)
{
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_ServiceIcon (%d, %d)", available ? 1 : 0,
                      static_cast<int>(icon));
    if (available)
    {
        CSingleLock lock(&m_csDevice, TRUE);
        DWORD word = icon < std::size(kIconServiceWords) ? kIconServiceWords[icon] : kIconServiceWords[0];
        if (m_bInRasConnect)
            word &= ~kServiceCircuitBit;
        SetServiceTypeValue(word);
        return;
    }
    {
        CSingleLock lock(&m_csDevice, TRUE);
        DWORD word = GetServiceTypeValue() & kServiceKeptBits;
        if (word == kServiceOnlyBase)
            word = kServiceNone;
        SetServiceTypeValue(word);
    }
    if (m_pSierraGsmApi)
        m_pSierraGsmApi->m_SwiNotify(SWI_NOTIFY_NetworkStatus, kNotifyRetryTimeoutMs);
}

void GprsModemSierra::HandlePowerApiNotification(const NOTIFY_QUEUE_RECORD& record)
{
    const SWIHW_NOTIFY_Power power = record.As<SWIHW_NOTIFY_Power>();
    if (power.dwType != SWIHW_NOTIFY_TYPE_POWER)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: On3GNotify, PowerApi UNHANDLED (%d)",
                          static_cast<int>(power.dwType));
        return;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SWIHW_NOTIFY_Power (%d)",
                      static_cast<int>(power.dwState));
    CSingleLock lock(&m_csDevice, TRUE);
    if (power.dwState == SWIHW_TYPE_PowerOff || power.dwState == SWIHW_TYPE_PowerDisabled)
    {
        m_bPowerOffNotified = TRUE;
        if (m_bPowerOnNotified)
            return;
        m_dwHpPowerState = power.dwState == SWIHW_TYPE_PowerOff ? WAN_DEV_POWER_OFF : WAN_DEV_POWER_DISABLED;
        if (!m_bPowerChangedToOff)
        {
            m_bPowerChangedToOff = TRUE;
            m_bMustInternalClosePort = TRUE;
            NotifyEvent(ACTION_INTERNAL_CARD_TASK);
        }
        NotifyEvent(ACTION_QUERY_POWER);
    }
    else if (power.dwState == SWIHW_TYPE_PowerOn && !m_bPowerOnNotified)
    {
        NotifyEvent(ACTION_MODEM_RESET);
        m_bPowerOnNotified = TRUE;
    }
}
