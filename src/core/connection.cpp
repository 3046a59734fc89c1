// Data connection: the caller's connection operations, the connect rules, RAS dial progress in
// st_ProcessPPP, the entry and exit of st_Connected with the traffic tick and its rate window, and
// the hang-ups. The dial itself is the device's business; its progress reaches the manager as PPP
// messages (hidden window and device events 32 and 33).
#include "core/sync_request.h"

#include "support/quillet/feature_manager.h"
#include "support/sondrel/diagnostic.h"

#include <ras.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace VelnorFsmGprs
{

namespace
{

constexpr UINT kTrafficTickMs = 1000;
// What CheckConnProfile answers for every name: the profile is the caller's to judge.
constexpr auto kProfileStatusCallerJudges = static_cast<CWanImpInternal::PROFILESTATUS>(4);
constexpr UINT kDefaultConnectionCheckMs = 10000;
constexpr UINT kCheckRasConnectionMs = 1000;
constexpr DWORD kMillisecondsPerSecond = 1000;
constexpr DWORD kBitsPerByte = 8;
constexpr DWORD kSecondsPerMinute = 60;
constexpr DWORD kSecondsPerHour = 3600;
// The card's radio may be switched off: bit of m_dwPowerFlags, clear while a connection is up.
constexpr DWORD kPowerFlagCanSwitchOff = CWanImpInternal::WAN_POWER_OFF;
// The Novatel gateway card keeps its adapter across a lost card: it is closed by a RAS check.
constexpr WAN_DEV_INTERFACE_ENUM kGatewayCard = WAN_DEV_GPRS_NOVATEL;

// The dial states that the caller hears of even without an error.
constexpr DWORD kReportedDialStates[] = {
    RASCS_OpenPort,        RASCS_PortOpened,          RASCS_ConnectDevice,
    RASCS_DeviceConnected, RASCS_AllDevicesConnected, RASCS_Authenticate,
    RASCS_AuthNotify,      RASCS_AuthProject,         RASCS_Authenticated};

bool IsReportedDialState(DWORD state)
{
    return std::find(std::begin(kReportedDialStates), std::end(kReportedDialStates), state) !=
           std::end(kReportedDialStates);
}

// "%H:%M:%S" of a number of seconds.
CString DurationText(DWORD seconds)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", static_cast<unsigned>(seconds / kSecondsPerHour),
                  static_cast<unsigned>(seconds / kSecondsPerMinute % kSecondsPerMinute),
                  static_cast<unsigned>(seconds % kSecondsPerMinute));
    return text;
}

CString UnsignedText(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(value));
    return text;
}
} // namespace

// --- the caller's operations
// --------------------------------------------------------------------------------

// The caller hears of the outcome through its callbacks, so the call itself always succeeds.
bool CGprsFsmImplementation::Connect()
{
    CDiagnostic::Log(WAN_FSM_LOG, "Connect");
    CSingleLock lock(&m_QueueLock, TRUE);
    if (PostAction(ACTION_CONNECT))
    {
        // The connect runs before the polls that were waiting.
        for (UINT poll : {ACTION_UPDATE_SIGNAL, ACTION_QUERY_POWER, ACTION_CHECK_SMS, ACTION_GET_REGISTER,
                          ACTION_QUERY_GPS_DATA})
            MoveActionToEndOfQueue(poll);
    }
    return true;
}

void CGprsFsmImplementation::Disconnect()
{
    CDiagnostic::Log(WAN_FSM_LOG, "Disconnect");
    PostAction(ACTION_DISCONNECT);
}

bool CGprsFsmImplementation::IsConnected()
{
    return GetState() == FSM_STATE::st_Connected;
}

void CGprsFsmImplementation::Enable()
{
    m_bUserDisabled = false;
    CDiagnostic::Log(WAN_FSM_LOG, "Enable");
    if (m_hFindDevices.IsValid())
        ::SetEvent(m_hFindDevices);
    PostAction(ACTION_ENABLE);
}

void CGprsFsmImplementation::Disable()
{
    m_bUserDisabled = true;
    CDiagnostic::Log(WAN_FSM_LOG, "Disable");
    // A device operation under way stops, so that the machine can take the card down.
    if (m_hAbortEvent.IsValid())
        ::SetEvent(m_hAbortEvent);
    PostAction(ACTION_DISABLE);
}

bool CGprsFsmImplementation::IsEnabled()
{
    return GetState() != FSM_STATE::st_Disabled;
}

CWanImpInternal::PROFILESTATUS CGprsFsmImplementation::CheckConnProfile(const char*)
{
    return kProfileStatusCallerJudges;
}

bool CGprsFsmImplementation::GetConnectStatistics(CONNECT_STATS_STRUCT* stats)
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    if (!stats || !m_pDevice)
        return false;
    DEV_CONN_STATUS_STRUCT status{};
    m_pDevice->GetConnectionStatus(&status);
    if (m_pDevice->IsInRasConnect())
        m_dwConnectSeconds = (::GetTickCount() - m_dwConnectStart) / kMillisecondsPerSecond;
    *stats = CONNECT_STATS_STRUCT{status.dwBytesReceived,
                                  status.dwBytesSent,
                                  m_dwConnectSeconds,
                                  m_dwTransmitRate,
                                  m_dwReceiveRate,
                                  0,
                                  0};
    return true;
}

LRESULT CGprsFsmImplementation::OnGetPassword(WPARAM, LPARAM)
{
    return 0;
}

// --- the connect rules
// --------------------------------------------------------------------------------------

void CGprsFsmImplementation::RulesConnect()
{
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        m_dwTransmitRate = 0;
        m_dwReceiveRate = 0;
        m_dwConnectSeconds = 0;
    }
    CWanUiInterfaceInternal* internal = UiInternal();
    if (internal && m_bProfileName && internal->ReqCheckUsrConnProfile(m_szProfileName) != 0)
    {
        CDiagnostic::Log(WAN_FSM_LOG, "Invalid profile specified");
        return;
    }
    SetUsrConnProfile();
    DeliverEvent(tn_StartConnection);
}

void CGprsFsmImplementation::ResetRateStatistics()
{
    m_RateSamples.assign(m_nUserRatePeriod > 0 ? static_cast<size_t>(m_nUserRatePeriod) : 0, RATE_SAMPLE{});
    m_dwTransmitRate = m_dwReceiveRate = 0;
    m_dwLastTransmitRate = m_dwLastReceiveRate = 0;
    m_dwRateIndex = m_dwRateValid = m_dwRateLastSecond = 0;
    m_dwLastTransmitted = m_dwLastReceived = 0;
}

void CGprsFsmImplementation::RuleStartConnection()
{
    ResetRateStatistics();
    if (CWanUiInterfaceInternal* internal = UiInternal(); internal && m_bProfileName)
        internal->SetUserProfile(m_szProfileName, m_ActiveProfile.m_strUserName);
    m_bDisconnectOwed = true;
    if (CWanUiInterface* ui = Ui())
        ui->Connecting();
    {
        CSingleLock lock(&m_PppLock, TRUE);
        m_PppMessages.clear();
        m_PppMessages.push_back({0, 0});
    }
    if (m_pDevice && !m_pDevice->Connect(m_hWnd))
    {
        ForceDisconnect();
        PostAction(ACTION_CONNECTION_STOPPED);
    }
}

void CGprsFsmImplementation::RuleStopConnection()
{
    if (CWanUiInterface* ui = Ui())
        ui->Disconnecting();
    PostAction(ACTION_CONNECTION_STOPPED);
}

// --- dial progress
// --------------------------------------------------------------------------------------------

void CGprsFsmImplementation::acIn_ProcessPPP()
{
    PPP_MESSAGE message{};
    {
        CSingleLock lock(&m_PppLock, TRUE);
        if (m_PppMessages.empty())
        {
            CDiagnostic::Log(
                WAN_FSM_LOG,
                "WARNING!: Entered acIn_ProcessPPP w/ no ppp msgs in the queue... something went wrong!!");
            return;
        }
        message = m_PppMessages.front();
        m_PppMessages.pop_front();
    }
    CDiagnostic::Logf(WAN_FSM_LOG, "acIn_ProcessPPP - Msg %d, Err %lu", static_cast<int>(message.dwRasState),
                      static_cast<unsigned long>(message.dwRasError));

    bool report = message.dwRasError != 0;
    if (message.dwRasState == RASCS_Connected && !(m_pDevice && m_pDevice->IgnoreRascsConnected()))
    {
        PostAction(ACTION_CONNECTED);
        report = true;
    }
    else if (message.dwRasState == RASCS_Disconnected)
    {
        if (message.dwRasError == 0)
            PostAction(ACTION_DISCONNECTED);
        report = true;
    }
    else if (IsReportedDialState(message.dwRasState))
        report = true;
    if (!report)
        return;

    if (CWanUiInterface* ui = Ui(); ui && !message.bToldCaller)
        ui->PPPStatus(message.dwRasError, static_cast<tagRASCONNSTATE>(message.dwRasState));
    // A failed dial goes back to the carrier search.
    if (message.dwRasError != 0)
        PostAction(ACTION_SEARCH_CARRIER);
}

// --- st_Connected ------------------------------------------------------------------------------------------

CString CGprsFsmImplementation::ConnectedName()
{
    if (m_bProfileName)
        return CString(m_szProfileName);
    // The device's own name, not the one composed for the caller's display: that one is empty while
    // an operator selection is pending, and the connection is up on the network the card is on.
    DEV_CARRIER_INFO_STRUCT carrier{};
    if (m_pDevice)
        m_pDevice->GetCarrierInfo(&carrier);
    return carrier.strCarrier;
}

void CGprsFsmImplementation::acIn_Connected()
{
    {
        CSingleLock lock(&m_PowerLock, TRUE);
        m_dwPowerFlags &= ~kPowerFlagCanSwitchOff;
    }
    m_bDisconnectOwed = true;
    CDiagnostic::Log(WAN_FSM_LOG, "acIn_Connected");
    if (!m_pDevice)
        CDiagnostic::Log(WAN_FSM_LOG, "Connected with no device?!?!?");
    else
    {
        DEV_CARRIER_INFO_STRUCT carrier{};
        m_pDevice->GetCarrierInfo(&carrier);
        CDiagnostic::Logf(WAN_FSM_LOG, "Carrier: %s (%s)", carrier.strCarrier.GetString(),
                          carrier.strNwkOprId.GetString());

        m_pDevice->QueryConnectionStatus(true);
        const DEV_NET_INFO_STRUCT net = ReadNetworkInfo();
        DEV_CONN_STATUS_STRUCT status{};
        m_pDevice->GetConnectionStatus(&status);
        m_dwLinkStatistic = status.dwBps;
        UpdateDiagnostics();
        CDiagnostic::Logf(WAN_FSM_LOG, "Connected IP: 0x%08lX",
                          static_cast<unsigned long>(status.dwIpAddress));

        m_dwReportedServiceType = net.dwServiceType;
        m_bServiceChanged = false;
        if (CWanUiInterface* ui = Ui())
        {
            ui->Connected(ConnectedName().GetString(), net.dwServiceType);
        }
        m_bConnected = true;
    }

    m_dwConnectStart = ::GetTickCount();
    SetTimer(ACTION_UPDATE_TIME, kTrafficTickMs);

    UINT checkMs = kDefaultConnectionCheckMs;
    if (CFeatureManager* features = CFeatureManager::GetInstance())
    {
        const CString value = features->GetValue("WWAN:CheckConnectionTimer");
        if (!value.IsEmpty())
        {
            const long period = std::strtol(value.GetString(), nullptr, 10);
            checkMs = period < 0 ? kDefaultConnectionCheckMs : static_cast<UINT>(period);
        }
    }
    if (checkMs != 0)
        SetTimer(ACTION_UPDATE_DIAGNOSTICS, checkMs);

    const bool smsWanted = m_bPollSms || (m_pDevice && m_bSmsSendReceivePending) || m_bSmsReadAllPending;
    if (m_pDevice && m_pDevice->IsSmsOkDuringRasConn() && m_dwSmsPollPeriod != 0 && smsWanted)
        SetTimer(ACTION_CHECK_SMS, m_dwSmsPollPeriod);
    SetCardStatus(CARD_STATUS_CONNECTED);
}

void CGprsFsmImplementation::AddRateSample(const DEV_CONN_STATUS_STRUCT& status)
{
    const DWORD window = static_cast<DWORD>(m_RateSamples.size());
    if (window == 0)
        return;
    m_dwConnectSeconds = (::GetTickCount() - m_dwConnectStart) / kMillisecondsPerSecond;
    if (m_dwConnectSeconds <= m_dwRateLastSecond)
        return;
    // Seconds in which no tick ran had no bytes of their own: their slots hold nothing, and the
    // bytes of the whole gap count in the new sample, so that the window's sum stays right.
    const DWORD gap = m_dwConnectSeconds - m_dwRateLastSecond;
    const DWORD silent = std::min(gap - 1, window - 1);
    for (DWORD slot = 0; slot < silent; ++slot)
    {
        m_RateSamples[m_dwRateIndex] = RATE_SAMPLE{};
        m_dwRateIndex = (m_dwRateIndex + 1) % window;
    }
    m_RateSamples[m_dwRateIndex] = {status.dwBytesSent - m_dwLastTransmitted,
                                    status.dwBytesReceived - m_dwLastReceived};
    m_dwRateIndex = (m_dwRateIndex + 1) % window;
    m_dwRateValid = std::min(m_dwRateValid + silent + 1, window);

    unsigned long long transmitted = 0;
    unsigned long long received = 0;
    for (DWORD slot = 0; slot < m_dwRateValid; ++slot)
    {
        transmitted += m_RateSamples[slot].dwTransmitted;
        received += m_RateSamples[slot].dwReceived;
    }
    m_dwTransmitRate = static_cast<DWORD>(transmitted * kBitsPerByte / m_dwRateValid);
    m_dwReceiveRate = static_cast<DWORD>(received * kBitsPerByte / m_dwRateValid);
    m_dwRateLastSecond = m_dwConnectSeconds;
}

void CGprsFsmImplementation::UpdateTime()
{
    if (!m_pDevice)
        return;
    m_pDevice->GetConnectionStatistics();
    DEV_CONN_STATUS_STRUCT status{};
    m_pDevice->GetConnectionStatus(&status);
    CWanUiInterface* ui = Ui();

    if (status.dwBytesSent != m_dwLastTransmitted || status.dwBytesReceived != m_dwLastReceived)
    {
        if (ui)
            ui->UpdTxRxBytes(status.dwBytesSent, status.dwBytesReceived);
        // Counts pass 2 GiB on a long connection, so they are written unsigned.
        const bool connected = IsConnected();
        CSingleLock lock(&m_csDeviceData, TRUE);
        m_DeviceData.m_strTxBytes = connected ? UnsignedText(status.dwBytesSent) : CString("0");
        m_DeviceData.m_strRxBytes = connected ? UnsignedText(status.dwBytesReceived) : CString("0");
    }
    m_dwLinkStatistic = status.dwBps;
    AddRateSample(status);

    if (m_dwTransmitRate == m_dwLastTransmitRate && m_dwReceiveRate == m_dwLastReceiveRate &&
        status.dwBytesSent == m_dwLastTransmitted && status.dwBytesReceived == m_dwLastReceived)
        return;
    CONNECT_STATS_STRUCT stats{status.dwBytesReceived,
                               status.dwBytesSent,
                               m_dwConnectSeconds,
                               m_dwTransmitRate,
                               m_dwReceiveRate,
                               0,
                               0};
    if (ui)
        ui->UpdateConnectionStats(&stats);
    m_dwLastTransmitRate = m_dwTransmitRate;
    m_dwLastReceiveRate = m_dwReceiveRate;
    m_dwLastTransmitted = status.dwBytesSent;
    m_dwLastReceived = status.dwBytesReceived;
}

void CGprsFsmImplementation::acOut_Connected()
{
    CDiagnostic::Log(WAN_FSM_LOG, "acOut_Connected");
    m_bConnected = false;
    CancelTimer(ACTION_UPDATE_TIME);
    CancelTimer(ACTION_UPDATE_DIAGNOSTICS);
    CancelTimer(ACTION_CHECK_SMS);
    m_dwConnectSeconds = (::GetTickCount() - m_dwConnectStart) / kMillisecondsPerSecond;
    const CString duration = DurationText(m_dwConnectSeconds);

    char closing[128];
    if (!m_pDevice)
        std::snprintf(closing, sizeof(closing), "Disconnected (%s)", duration.GetString());
    else
    {
        DEV_CONN_STATUS_STRUCT status{};
        m_pDevice->GetConnectionStatus(&status);
        std::snprintf(closing, sizeof(closing), "Disconnected (%s, Tx %u, Rx %u)", duration.GetString(),
                      static_cast<unsigned>(status.dwBytesSent),
                      static_cast<unsigned>(status.dwBytesReceived));
        if (!m_pDevice->Disconnect(m_hWnd, !m_bClosing))
        {
            CDiagnostic::Log(WAN_FSM_LOG, "Disconnect failed");
            PostCardRemoval();
        }
        UpdateDiagnostics();
    }
    {
        CSingleLock lock(&m_PowerLock, TRUE);
        m_dwPowerFlags |= kPowerFlagCanSwitchOff;
    }
    ReportDisconnected();
    CDiagnostic::Log(WAN_FSM_LOG, closing);
}

// --- hang-ups
// ------------------------------------------------------------------------------------------------

void CGprsFsmImplementation::ForceDisconnect()
{
    if (!m_pDevice)
        return;
    if (!m_pDevice->Disconnect(m_hWnd, !m_bClosing))
    {
        CDiagnostic::Log(WAN_FSM_LOG, "Major problem: RAS hangup issue!!!");
        PostCardRemoval();
        return;
    }
    UpdateDiagnostics();
    ReportDialEndsOfDisconnect();
    ReportDisconnected();
}

void CGprsFsmImplementation::ReportDialEndsOfDisconnect()
{
    // A driver that stops its own dial reports the end (631 for a cancel) from its threads while the
    // machine leaves the dial, whose state would take that message no more. The caller hears it here,
    // and once: a message still taken by the dial is not told again.
    std::vector<PPP_MESSAGE> ends;
    {
        CSingleLock lock(&m_PppLock, TRUE);
        for (PPP_MESSAGE& message : m_PppMessages)
        {
            if (message.dwRasState != RASCS_Disconnected || message.dwRasError == 0 || message.bToldCaller)
                continue;
            message.bToldCaller = true;
            ends.push_back(message);
        }
    }
    CWanUiInterface* ui = Ui();
    for (const PPP_MESSAGE& message : ends)
    {
        if (ui)
            ui->PPPStatus(message.dwRasError, static_cast<tagRASCONNSTATE>(message.dwRasState));
    }
}

void CGprsFsmImplementation::ReportDisconnected()
{
    if (!m_bDisconnectOwed)
        return;
    m_bDisconnectOwed = false;
    if (CWanUiInterface* ui = Ui())
        ui->Disconnected();
}

void CGprsFsmImplementation::CloseAdapter()
{
    if (m_eDeviceType != kGatewayCard)
    {
        PostCardRemoval();
        return;
    }
    m_dwRegStatus = 0;
    m_dwRoamingStatus = 0;
}

void CGprsFsmImplementation::DisconnectAndCloseAdapter()
{
    if (m_eDeviceType != kGatewayCard)
    {
        CloseAdapter();
        return;
    }
    m_dwRegStatus = 0;
    m_dwRoamingStatus = 0;
    SetTimer(ACTION_CHECK_RAS_CONN, kCheckRasConnectionMs);
    CDiagnostic::Log(WAN_FSM_LOG, "SetTimer(IDT_CHECK_RAS_CONN)");
}

// --- adapter names
// ------------------------------------------------------------------------------------------

CString CGprsFsmImplementation::GetAdapterName()
{
    DEV_CONN_STATUS_STRUCT status{};
    return ReadDeviceRecord(&CBaseDevice::GetConnectionStatus, status) ? status.strAdapterName : CString();
}

CString CGprsFsmImplementation::GetAdapterDescription()
{
    DEV_CONN_STATUS_STRUCT status{};
    return ReadDeviceRecord(&CBaseDevice::GetConnectionStatus, status) ? status.strAdapterDescription
                                                                       : CString();
}

} // namespace VelnorFsmGprs
