// GprsModemNwtPhoenix: the Blaze events, from the sink (card type 20, on the action thread) or from the
// event queue (card types 15 and 10, on the event thread), and StartNotification.
#include "gsmsdk/novatel/phoenix_internal.h"

using namespace phoenix;

void GprsModemNwtPhoenix::PostToInstance(DWORD eventId, long value)
{
    CSingleLock lock(&s_InstanceLock, TRUE);
    if (s_pThis)
        s_pThis->PostEventNotification(eventId, value);
}

void GprsModemNwtPhoenix::OnBlazeDeviceState(long value)
{
    PostToInstance(EVENT_DEVICE_STATE, value);
}
void GprsModemNwtPhoenix::OnBlazeSignal(long value)
{
    PostToInstance(EVENT_SIGNAL, value);
}
void GprsModemNwtPhoenix::OnBlazeRoaming(long value)
{
    PostToInstance(EVENT_ROAMING, value);
}
void GprsModemNwtPhoenix::OnBlazeDormant(long value)
{
    PostToInstance(EVENT_DORMANT, value);
}
void GprsModemNwtPhoenix::OnBlazeNetwork(long value)
{
    PostToInstance(EVENT_NETWORK, value);
}
void GprsModemNwtPhoenix::OnBlazeActivation(long value)
{
    PostToInstance(EVENT_ACTIVATION, value);
}

void GprsModemNwtPhoenix::OnSinkEvent(void* pContext, DISPID dispid, const DISPPARAMS& params)
{
    auto* pThis = static_cast<GprsModemNwtPhoenix*>(pContext);
    const long value = EventArgLong(params);
    switch (dispid)
    {
    case BLAZE_DEVICE_STATE:
        pThis->OnEventDeviceState(value);
        break;
    case BLAZE_SIGNAL:
        pThis->OnEventSigStr(value);
        break;
    case BLAZE_ROAMING:
    case BLAZE_ROAMING_GENERIC:
    case BLAZE_ROAMING_GENERIC2:
        pThis->OnEventRoaming(value);
        break;
    case BLAZE_DORMANT:
        pThis->OnEventDormant(value);
        break;
    case BLAZE_NETWORK:
        pThis->OnEventNetwork(value);
        break;
    case BLAZE_ACTIVATION:
        pThis->OnEventActivationStatus(value);
        break;
    default:
        break;
    }
}

long GprsModemNwtPhoenix::HandleEventNotification(PHOENIX_EVENT_RECORD* record, DWORD)
{
    if (!record)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: HandleEventNotification no data");
        return 0;
    }
    using HANDLER = void (GprsModemNwtPhoenix::*)(long);
    static constexpr struct
    {
        DWORD dwEventId;
        HANDLER pfnHandler;
    } kHandlers[] = {
        {EVENT_DEVICE_STATE, &GprsModemNwtPhoenix::OnEventDeviceState},
        {EVENT_SIGNAL, &GprsModemNwtPhoenix::OnEventSigStr},
        {EVENT_ROAMING, &GprsModemNwtPhoenix::OnEventRoaming},
        {EVENT_DORMANT, &GprsModemNwtPhoenix::OnEventDormant},
        {EVENT_NETWORK, &GprsModemNwtPhoenix::OnEventNetwork},
        {EVENT_ACTIVATION, &GprsModemNwtPhoenix::OnEventActivationStatus},
    };
    for (const auto& row : kHandlers)
    {
        if (row.dwEventId == record->dwEventId)
            (this->*row.pfnHandler)(record->lValue);
    }
    delete record;
    return 0;
}

void GprsModemNwtPhoenix::OnEventRoaming(long value)
{
    m_dwRegStatus = value ? kRegRoaming : kRegHome;
}

void GprsModemNwtPhoenix::OnEventSigStr(long value)
{
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: OnEventSigStr called with value %d",
                      static_cast<int>(value));
    m_dwSignalPercent = SignalPercent(value);
    m_nRssiDbm = SignalDbm(value);
}

void GprsModemNwtPhoenix::OnEventDormant(long value)
{
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: OnEventDormant called with value %d",
                      static_cast<int>(value));
}

void GprsModemNwtPhoenix::OnEventNetwork(long value)
{
    CSingleLock lock(&m_csDevice, TRUE);
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: OnEventNetwork called with value %d",
                      static_cast<int>(value));
    static constexpr struct
    {
        long lValue;
        DWORD dwBit;
    } kNetworkBits[] = {{0, 0x1}, {4, 0x20}, {5, 0x400}, {6, 0x800}, {7, 0x10000}, {8, 0x20000}, {9, 0x40}};
    DWORD serviceType = m_dwBaseServiceType;
    for (const auto& row : kNetworkBits)
    {
        if (row.lValue == value)
            serviceType += row.dwBit;
    }
    if (value == 0)
    {
        m_dwRegStatus = kRegSearching;
        m_dwGprsRegStatus = kRegSearching;
    }
    m_dwServiceType = serviceType;
}

void GprsModemNwtPhoenix::ReportActivation(DWORD code)
{
    NotifyEventPair(ACTION_GENERIC_REQUEST, GENERIC_IOTA_STATUS, code);
}

void GprsModemNwtPhoenix::OnEventActivationStatus(long value)
{
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: OnEventActivationStatus called with value %d",
                      static_cast<int>(value));
    constexpr long kActivationStarted = 1;
    constexpr long kActivationSucceeded = 14;
    constexpr long kActivationEnded = 15;
    switch (value)
    {
    case kActivationStarted:
        // The activation state's own start report: sent once per activation.
        if (!m_bActivating)
        {
            m_bActivating = true;
            ReportActivation(ACTIVATION_RUNNING);
        }
        break;
    case kActivationSucceeded:
        ReportActivation(ACTIVATION_DONE);
        m_bActivated = true;
        m_bActivating = false;
        break;
    case kActivationEnded:
        ReportActivation(ACTIVATION_FAILED);
        m_bActivating = false;
        m_bActivated = false;
        break;
    default:
        break;
    }
}

void GprsModemNwtPhoenix::OnEventDeviceState(long state)
{
    constexpr long kActivationEnded = 15;
    constexpr long kActivationStarted = 1;
    constexpr int kRasOpenPort = 1;
    constexpr int kRasAuthenticate = 14;
    switch (state)
    {
    case STATE_UNKNOWN:
    case STATE_NO_CARD:
    case STATE_INITIALIZING:
        m_bOpened = false;
        break;
    case STATE_DISABLED:
        m_bOpened = true;
        break;
    case STATE_LOCKED:
        if (m_bOpened)
            QuerySimPinInfo(true);
        break;
    case STATE_SEARCHING:
        m_bOpened = true;
        if (m_bActivating)
            OnEventActivationStatus(kActivationEnded);
        break;
    case STATE_IDLE:
        m_bOpened = true;
        if (m_bConnected)
        {
            CDiagnostic::Log(
                LOG_CATEGORY,
                "GprsModemNwtPhoenix:: OnEventDeviceSTate received with idle device state, disconnecting");
            m_bConnected = false;
            m_bInRasConnect = 0;
            PostRasDialEvent(ACTION_DISCONNECTED, RAS_STATE_DISCONNECTED, kRasErrorNoAnswer);
        }
        if (m_bActivating)
            OnEventActivationStatus(kActivationEnded);
        break;
    case STATE_CONNECTING:
        if (m_bInRasConnect)
            PostRasDialEvent(ACTION_CONNECTED, kRasOpenPort, 0);
        m_bOpened = true;
        break;
    case STATE_AUTHENTICATING:
        PostRasDialEvent(ACTION_CONNECTED, kRasAuthenticate, 0);
        m_bOpened = true;
        break;
    case STATE_CONNECTED:
    case STATE_CONNECTED2:
        m_bOpened = true;
        if (!m_bConnectReported)
        {
            m_bConnectReported = true;
            m_bConnected = true;
            m_bInRasConnect = 1;
            PostRasDialEvent(ACTION_CONNECTED, RAS_STATE_CONNECTED, 0);
        }
        break;
    case STATE_ACTIVATION:
        m_bOpened = true;
        // Marking the activation as running before its status handler would make that handler skip
        // the start report; the handler marks it itself.
        if (!m_bActivating)
            OnEventActivationStatus(kActivationStarted);
        break;
    case STATE_SHUTDOWN:
    case STATE_STANDBY:
        m_bOpened = true;
        break;
    default:
        break;
    }

    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: OnEventDeviceState called with state %d %s",
                      static_cast<int>(state), DeviceStateText(state));
}

bool GprsModemNwtPhoenix::DoStartNotification(PHOENIX_ACTION_PARAM*)
{
    try
    {
        OnEventDeviceState(ReadDeviceState());
        OnEventRoaming(Client().CallLong(CLIENT_IS_ROAMING));
        OnEventSigStr(Client().CallLong(CLIENT_GET_RSSI));
        OnEventNetwork(0);
        OnEventDormant(Client().CallLong(CLIENT_GET_DORMANCY));
        m_bOpened = true;
        if (!IsCdmaCard())
        {
            m_dwBaseServiceType = kBaseServiceGsm;
            if (m_bSmsReady)
                m_Codec.m_SetDeviceType(m_nDeviceTechnology);
            return true;
        }
        m_strTechnology = "CDMA";
        m_dwBaseServiceType = kBaseServiceCdma;
        Client().Call(CLIENT_START_CDMA_MONITORING);
        ReportActivation(m_bActivating ? ACTIVATION_RUNNING : ACTIVATION_IDLE);
        LoadCdmaProfiles();
        return true;
    }
    catch (const COleException&)
    {
        return false;
    }
}
