// Registration, signal and roaming: the polls that the registration and signal timers drive on the
// event processor, the roaming decision the caller takes part in, the carrier name shown to the caller,
// and the device getters of the caller's thread. The getters read the device under m_DeviceLock, so
// that the event processor cannot delete it while they use it.
#include "core/sync_request.h"

#include "codec/operator_id.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/diagnostic.h"

#include <array>
#include <cstdio>
#include <utility>

namespace VelnorFsmGprs
{

namespace
{

// Answers in a row with registration status 7 that are taken for a passing failure; the next one
// probes the card.
constexpr DWORD kTolerableRegistrationErrors = 3;
// Failed identity, ICCID, PLMN-lock or battery queries in a row after which they are no longer made.
constexpr int kQueryRetries = 5;
constexpr int kCardInfoRuns = 5;

// Registration status as the connection manager reports it.
enum REGISTRATION_STATUS : DWORD
{
    REGISTRATION_NONE = 0,
    REGISTRATION_CIRCUIT = 1,
    REGISTRATION_PACKET = 2,
};

// Roaming status: not registered, home network, roaming; an operator-name entry may give more.
enum ROAMING_STATUS : DWORD
{
    ROAMING_NOT_REGISTERED = 0,
    ROAMING_HOME = 1,
    ROAMING_ROAMING = 2,
    ROAMING_HIGHEST = 7,
};

constexpr DWORD kRegistrationQueryFailed = 7;

// Carrier-name formats of "WWAN:CarrierNameFormat".
enum CARRIER_NAME_FORMAT : int
{
    CARRIER_NAME_ENTRY = 0,        // the entry's name
    CARRIER_NAME_TEXT_NETWORK = 1, // roaming text, then the network's name (else the entry's)
    CARRIER_NAME_TEXT_ENTRY = 2,   // roaming text, then the entry's name (else the network's)
    CARRIER_NAME_NETWORK = -1,     // the network's own name; also every other value
};

// The SIM states in the order in which they win over each other.
struct SIM_STATUS_ROW
{
    DWORD dwBit;
    CWanImplementation::E_SIM_STATUS eStatus;
};
constexpr SIM_STATUS_ROW kSimStatusRows[] = {
    {DEV_SIM_PUK_REQUIRED, CWanImplementation::E_SIM_PUK_REQUIRED},
    {DEV_SIM_PIN_REQUIRED, CWanImplementation::E_SIM_PIN_REQUIRED},
    {DEV_SIM_PUK2_REQUIRED, CWanImplementation::E_SIM_PUK2_REQUIRED},
    {DEV_SIM_PIN2_REQUIRED, CWanImplementation::E_SIM_PIN2_REQUIRED},
    {DEV_SIM_READY, CWanImplementation::E_SIM_READY},
    {DEV_SIM_LOCKED, CWanImplementation::E_SIM_LOCKED},
};

// Sets status to value and notes a change in changed.
template <typename T> void Change(T& status, T value, bool& changed)
{
    if (status != value)
    {
        status = value;
        changed = true;
    }
}
} // namespace

bool CGprsFsmImplementation::HasDevice()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    return m_pDevice != nullptr;
}

// --- the registration poll --------------------------------------------------------------------------------

void CGprsFsmImplementation::QueryRegistrationStatus()
{
    if (!m_pDevice || !m_bDeviceOpen)
        return;

    // The record is complete once the card gives its IMSI.
    DEV_ACCESS_INFO_STRUCT access;
    m_pDevice->GetNetAccessInfo(&access);
    if (access.strImsi.IsEmpty() && !m_pDevice->IsDevInfoValid())
    {
        m_pDevice->QueryIMSI();
        access = DEV_ACCESS_INFO_STRUCT{};
        m_pDevice->GetNetAccessInfo(&access);
        DEV_HW_INFO_STRUCT hardware;
        m_pDevice->GetHardwareInfo(&hardware);
        if (!access.strImsi.IsEmpty())
        {
            {
                CSingleLock lock(&m_csDeviceData, TRUE);
                CollectWanDeviceData();
                m_DeviceData.SetImei(hardware.strImei.GetString());
                m_DeviceData.SetIccId(access.strIccId.GetString());
                m_DeviceData.SetHomeOprId(access.dwHomeNetwork);
                m_DeviceData.SetHomeOprName(access.strAccessText.GetString());
                m_DeviceData.m_strImsi = access.strImsi; // so that the record reported next carries it
            }
            if (CWanUiInterface* ui = Ui())
                ui->DeviceInfoReady(&m_DeviceData);
        }
    }

    const DWORD oldRoaming = m_dwRoamingStatus;
    m_pDevice->QueryPowerLevel();

    if (m_PendingOperator.bPending &&
        !m_pDevice->SelectOperator(m_PendingOperator.nOperator, m_PendingOperator.eAct))
        CDiagnostic::Logf(WAN_FSM_LOG, "Failed to select operator %u (%d).",
                          static_cast<unsigned>(m_PendingOperator.nOperator),
                          static_cast<int>(m_PendingOperator.eAct));
    m_PendingOperator.bPending = false;

    if (!m_pDevice->QueryRegStatus())
        CDiagnostic::Log(WAN_FSM_LOG, "QueryRegStatus failed.");
    if (!m_pDevice->QueryGprsRegStatus())
        CDiagnostic::Log(WAN_FSM_LOG, "QueryGprsRegStatus failed.");

    DEV_NET_INFO_STRUCT net{};
    net.nRssiDbm = kNoSignalDbm;
    m_pDevice->GetNetworkInfo(&net);
    if (!(net.dwServiceType & kServiceNotValid))
    {
        if (!m_pDevice->QueryNetworkInfo())
            CDiagnostic::Log(WAN_FSM_LOG, "QueryNetworkInfo failed.");
        else
        {
            DEV_CARRIER_INFO_STRUCT carrier{};
            m_pDevice->GetCarrierInfo(&carrier);
            if (carrier.strNwkOprId != m_strLastOperatorId)
            {
                m_strLastOperatorId = carrier.strNwkOprId;
                m_bServiceChanged = true;
            }
        }
    }

    const DWORD circuit = net.dwRegStatus;
    const DWORD packet = net.dwGprsRegStatus;
    if (circuit != kRegistrationQueryFailed)
        m_dwCircuitErrors = 0;
    if (packet != kRegistrationQueryFailed)
        m_dwPacketErrors = 0;

    switch (circuit)
    {
    case REG_HOME:
        m_dwRoamingStatus = ROAMING_HOME;
        break;
    case REG_ROAMING:
        m_dwRoamingStatus = ROAMING_ROAMING;
        break;
    case kRegistrationQueryFailed:
        if (m_dwCircuitErrors < kTolerableRegistrationErrors)
            ++m_dwCircuitErrors;
        else if (!m_pDevice->QueryImei())
        {
            CDiagnostic::Log(WAN_FSM_LOG, "Device not responding");
            PostCardRemoval();
            return;
        }
        break;
    case REG_IOTA:
        if (m_dwRoamingStatus != ROAMING_NOT_REGISTERED)
        {
            if (CWanUiInterface* ui = Ui())
                ui->NoService();
        }
        m_dwRoamingStatus = ROAMING_NOT_REGISTERED;
        Change<DWORD>(m_dwRegStatus, REGISTRATION_NONE, m_bServiceChanged);
        CDiagnostic::Log(WAN_FSM_LOG, "IOTA mode detected.\n");
        break;
    default:
        m_dwRoamingStatus = ROAMING_NOT_REGISTERED;
        Change<DWORD>(m_dwRegStatus, REGISTRATION_NONE, m_bServiceChanged);
        break;
    }

    // An operator-name entry may say more about roaming than the network does.
    DEV_CARRIER_INFO_STRUCT carrier{};
    m_pDevice->GetCarrierInfo(&carrier);
    if (FeatureOn(CFeatureManager::GetInstance(), "WWAN:UseEONSForRoamingStatus") &&
        !carrier.strNwkOprId.IsEmpty() && m_dwRoamingStatus != ROAMING_NOT_REGISTERED)
    {
        CEonsEntry entry;
        if (m_EonsTable.FindEntry(carrier.strNwkOprId, entry, carrier.dwLac))
        {
            m_dwRoamingStatus = static_cast<DWORD>(entry.m_nRoamingStatus);
            const std::optional<uint32_t> network =
                wan::codec::OperatorIdNumber(carrier.strNwkOprId.GetString());
            if (network && *network == access.dwHomeNetwork)
                m_dwRoamingStatus = ROAMING_HOME;
        }
    }
    if (m_dwRoamingStatus != oldRoaming)
        m_bServiceChanged = true;

    switch (packet)
    {
    case REG_HOME:
    case REG_ROAMING:
        Change<DWORD>(m_dwRegStatus, REGISTRATION_PACKET, m_bServiceChanged);
        break;
    case kRegistrationQueryFailed:
        if (m_dwPacketErrors < kTolerableRegistrationErrors)
            ++m_dwPacketErrors;
        else
        {
            Change<DWORD>(m_dwRegStatus, REGISTRATION_NONE, m_bServiceChanged);
            if (!m_pDevice->QueryImei())
            {
                CDiagnostic::Log(WAN_FSM_LOG, "Device is not responding");
                PostCardRemoval();
            }
        }
        CDiagnostic::Logf(WAN_FSM_LOG, "Registration error. Registrations status == %d (%d)",
                          static_cast<int>(packet), static_cast<int>(m_dwPacketErrors));
        break;
    case REG_IOTA:
        Change<DWORD>(m_dwRegStatus, REGISTRATION_NONE, m_bServiceChanged);
        CDiagnostic::Log(WAN_FSM_LOG, "IOTA mode detected.\n");
        break;
    default:
        CDiagnostic::Logf(WAN_FSM_LOG, "No GPRS detected. Registrations status == %d",
                          static_cast<int>(packet));
        Change<DWORD>(m_dwRegStatus,
                      circuit == REG_HOME || circuit == REG_ROAMING ? REGISTRATION_CIRCUIT
                                                                    : REGISTRATION_NONE,
                      m_bServiceChanged);
        break;
    }

    if (net.dwServiceType != m_dwReportedServiceType)
        m_bServiceChanged = true;
    // The flag stays set until the service indication or a Connected report has told the caller.
    if (m_bServiceChanged)
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "Service changed 0x%08X, %d, %d\n",
                          static_cast<unsigned>(net.dwServiceType), static_cast<int>(circuit),
                          static_cast<int>(packet));
        PostAction(ACTION_ROAMING_CHANGED);
    }
    if (!m_bPollRegistration)
        CancelTimer(ACTION_GET_REGISTER);
}

void CGprsFsmImplementation::QueryGprsRegistrationStatus()
{
    QueryRegistrationStatus();
}

void CGprsFsmImplementation::te_GetRegister()
{
    QueryRegistrationStatus();
    UpdateDiagnostics();
}

void CGprsFsmImplementation::te_GetRegisterGprs()
{
    QueryGprsRegistrationStatus();
}

// --- roaming and the service the caller hears of ----------------------------------------------------------

void CGprsFsmImplementation::SetRoamingStatus()
{
    CWanUiInterface* ui = Ui();
    if (m_dwRoamingStatus == ROAMING_NOT_REGISTERED)
        PostAction(ACTION_SEARCH_CARRIER);
    else if (m_dwRoamingStatus == ROAMING_HOME && ui)
        ui->SetRoaming(false);
    else if (m_dwRoamingStatus <= ROAMING_HIGHEST && ui)
        ui->SetRoaming(true);

    if (m_dwRoamingStatus == ROAMING_NOT_REGISTERED)
        return;
    if (ui && ui->IsRoamingAllowed(static_cast<int>(m_dwRoamingStatus)))
    {
        m_bRoamingRefused = false;
        CWanUiInterfaceInternal* internal = UiInternal();
        if (m_bProfileName && internal && internal->ReqCheckUsrConnProfile(m_szProfileName) != 0)
            PostAction(ACTION_SEARCH_CARRIER);
        else
            PostAction(ACTION_NETWORK_AVAILABLE);
        return;
    }
    // A refused network is not used: the search goes on until an allowed one is found.
    m_bRoamingRefused = true;
    PostAction(ACTION_SEARCH_CARRIER);
}

void CGprsFsmImplementation::SetServiceIndication()
{
    const DEV_NET_INFO_STRUCT net = ReadNetworkInfo();
    CWanUiInterface* ui = Ui();
    if (m_dwRegStatus == REGISTRATION_NONE)
    {
        m_bServiceChanged = false;
        m_dwReportedServiceType = net.dwServiceType | kServiceNotValid;
        if (ui)
            ui->NoService();
    }
    else if (m_pDevice && m_bServiceChanged)
    {
        m_bServiceChanged = false;
        m_dwReportedServiceType = net.dwServiceType;
        if (ui)
            ui->NetworkAvailable(m_dwRoamingStatus >= ROAMING_ROAMING, net.dwServiceType);
    }
}

// --- the signal poll --------------------------------------------------------------------------------------

void CGprsFsmImplementation::SetSignalLevel()
{
    if (!m_pDevice)
        return;
    CWanUiInterface* ui = Ui();
    if (!m_pDevice->IsDevInfoValid())
    {
        m_pDevice->QueryCardInfo(false);
        SendSmsInfoToViewer();
        if (m_pDevice->IsDevInfoValid())
        {
            m_bDevInfoReported = true;
            UpdateDiagnostics();
            if (ui)
                ui->DeviceInfoReady(&m_DeviceData);
        }
    }

    const bool locked = m_dwCardStatus == CARD_STATUS_CARD_LOCKED;
    if (m_pDevice->IsDeviceReady())
    {
        DEV_ACCESS_INFO_STRUCT access;
        m_pDevice->GetNetAccessInfo(&access);
        if (access.strIccId.IsEmpty() && m_nIccIdRetries < kQueryRetries)
        {
            if (m_pDevice->QueryIccId())
                m_nIccIdRetries = 0;
            else if (!locked)
                ++m_nIccIdRetries;
        }
        if (m_nPlmnLockRetries < kQueryRetries)
        {
            if (m_pDevice->QueryPlmnLock())
                m_nPlmnLockRetries = 0;
            else if (!locked)
                ++m_nPlmnLockRetries;
        }
        if (m_nBatteryRetries < kQueryRetries)
        {
            if (!m_pDevice->QueryBatteryStatus())
                ++m_nBatteryRetries;
            else
            {
                DEV_STATUS_STRUCT status{};
                m_pDevice->GetDevStatus(&status);
                const int level = static_cast<int>(status.dwBatteryLevel);
                {
                    CSingleLock lock(&m_csDeviceData, TRUE);
                    m_DeviceData.m_nBatteryLevel = level;
                }
                m_nBatteryRetries = 0;
                if (level != m_nLastBatteryLevel)
                {
                    m_nLastBatteryLevel = level;
                    if (ui)
                        ui->UpdateBattery(level);
                }
            }
        }
        // A locked card answers nothing; once it is unlocked the battery is asked again.
        if (m_nBatteryRetries >= kQueryRetries && locked)
            m_nBatteryRetries = 0;
    }

    DEV_ACCESS_INFO_STRUCT access;
    m_pDevice->GetNetAccessInfo(&access);
    if (access.strSubNumber.IsEmpty())
        m_pDevice->QuerySubNumber();

    if (!QueryRssi())
        return;
    const DEV_NET_INFO_STRUCT net = ReadNetworkInfo();
    const bool searching = m_dwCardStatus == CARD_STATUS_SEARCHING_NAMED ||
                           m_dwCardStatus == CARD_STATUS_SEARCHING || m_dwCardStatus == CARD_STATUS_NO_SIM;
    if ((net.dwServiceType & kServiceNotValid) || searching || net.dwServiceType == m_dwReportedServiceType)
        return;
    m_dwReportedServiceType = net.dwServiceType;
    m_bServiceChanged = false;
    if (!ui)
        return;
    if (!m_pDevice->IsInRasConnect())
        ui->NetworkAvailable(m_dwRoamingStatus > ROAMING_HOME, net.dwServiceType);
    else if (m_bConnected)
        ui->Connected(ConnectedName().GetString(), net.dwServiceType);
}

bool CGprsFsmImplementation::QueryRssi()
{
    if (!m_pDevice || !m_pDevice->QueryRssi())
        return false;
    const DEV_NET_INFO_STRUCT info = ReadNetworkInfo();
    const int percent = static_cast<int>(info.dwSignalPercent);
    if (info.nRssiDbm == m_nLastRssi && percent == m_nLastRssiPercent)
        return true;
    char text[64];
    std::snprintf(text, sizeof(text), "RSSI %d -> %d, (%d dBms)\n", m_nLastRssi, percent, info.nRssiDbm);
    ::OutputDebugStringA(text);
    m_nLastRssi = info.nRssiDbm;
    m_nLastRssiPercent = percent;
    if (CWanUiInterface* ui = Ui())
        ui->UpdateRssi(info.nRssiDbm, percent);
    return true;
}

// --- card information, internal tasks, GPS
// ------------------------------------------------------------------

void CGprsFsmImplementation::te_UpdateCardInfo()
{
    if (m_nCardInfoCount < kCardInfoRuns && m_pDevice && m_pDevice->IsDeviceReady())
    {
        DEV_ACCESS_INFO_STRUCT access;
        DEV_HW_INFO_STRUCT hardware;
        m_pDevice->GetNetAccessInfo(&access);
        m_pDevice->GetHardwareInfo(&hardware);
        CBaseDevice& device = *m_pDevice;
        const std::pair<const CString*, bool (CBaseDevice::*)()> items[] = {
            {&hardware.strManufacturer, &CBaseDevice::QueryManufacturersIdentity},
            {&hardware.strModemIdentify, &CBaseDevice::QueryModemIdentity},
            {&hardware.strRevisionNumberIdentity, &CBaseDevice::QueryRevisionNumber},
            {&access.strImsi, &CBaseDevice::QueryIMSI},
            {&hardware.strImei, &CBaseDevice::QueryImei},
            {&hardware.strSerialNumber, &CBaseDevice::QuerySerialNumber},
            {&access.strSubNumber, &CBaseDevice::QuerySubNumber},
            {&access.strIccId, &CBaseDevice::QueryIccId},
        };
        for (const auto& [value, query] : items)
        {
            if (value->IsEmpty())
                (device.*query)();
        }
        ++m_nCardInfoCount;
    }
    UpdateDiagnostics();
}

void CGprsFsmImplementation::ResetCardInfoCount()
{
    m_nCardInfoCount = 0;
}

void CGprsFsmImplementation::SetCardStatus(CARD_STATUS status)
{
    m_dwCardStatus = status;
    CSingleLock lock(&m_csDeviceData, TRUE);
    m_DeviceData.m_nCardStatus = static_cast<int>(status);
}

void CGprsFsmImplementation::te_PerformInternalCardTask()
{
    if (m_pDevice)
        m_pDevice->PerformInternalCardTask();
    else
        CDiagnostic::Log(WAN_FSM_LOG, "te_PerformInternalCardTask w/ no card()");
}

void CGprsFsmImplementation::QueryGpsData()
{
    if (m_GpsData.dwVersion != kGpsRecordVersion)
    {
        m_GpsData.dwVersion = kGpsRecordVersion;
        m_GpsData.dwSize = kGpsRecordSize;
    }
    if (!m_pDevice || m_pDevice->GetGPSData(&m_GpsData) != WAN_RESULT_OK)
        return;
    if (CWanUiInterface* ui = Ui())
        ui->GpsInfo(&m_GpsData);
}

// --- names
// --------------------------------------------------------------------------------------------------

void CGprsFsmImplementation::LoadOperatorNames()
{
    // Every Open reads the file: its entries replace the table's rather than join them again, so
    // that a caller who opens and closes for months keeps one table. A file that cannot be read
    // leaves the table as it was. The caller's getters look names up under the device lock.
    CEonsTable table;
    if (!table.LoadFile("EONS.xml"))
        return;
    CSingleLock lock(&m_DeviceLock, TRUE);
    m_EonsTable = std::move(table);
}

bool CGprsFsmImplementation::IsRoamingRefusedOrSelectionPending() const
{
    return m_PendingOperator.bPending || m_bRoamingRefused;
}

CString CGprsFsmImplementation::GetCarrierName()
{
    DEV_CARRIER_INFO_STRUCT carrier{};
    CEonsEntry entry;
    {
        CSingleLock lock(&m_DeviceLock, TRUE);
        if (!m_pDevice)
        {
            SetNoDeviceError();
            return CString();
        }
        // No name while the network in use is not the one the caller will keep.
        if (IsRoamingRefusedOrSelectionPending())
            return CString();
        m_pDevice->GetCarrierInfo(&carrier);
        if (!m_EonsTable.FindEntry(carrier.strNwkOprId, entry, carrier.dwLac))
            return carrier.strCarrier;
    }

    // Without the feature library, or with the key empty, the network's own name is shown.
    CFeatureManager* features = CFeatureManager::GetInstance();
    const int format =
        features ? features->GetAsInt("WWAN:CarrierNameFormat", CARRIER_NAME_NETWORK) : CARRIER_NAME_NETWORK;
    switch (format)
    {
    case CARRIER_NAME_ENTRY:
        return entry.m_strName;
    case CARRIER_NAME_TEXT_NETWORK:
        return entry.m_strRoamingStatusText +
               (carrier.strCarrier.IsEmpty() ? entry.m_strName : carrier.strCarrier);
    case CARRIER_NAME_TEXT_ENTRY:
        return entry.m_strRoamingStatusText +
               (entry.m_strName.IsEmpty() ? carrier.strCarrier : entry.m_strName);
    default:
        return carrier.strCarrier;
    }
}

// --- the caller's getters --------------------------------------------------------------------------------

bool CGprsFsmImplementation::IsRoaming()
{
    return m_dwRoamingStatus > ROAMING_HOME;
}

DWORD CGprsFsmImplementation::GetSimStatusBm()
{
    return WithDevice([](CBaseDevice& device) { return device.GetSimStatus(); }, DWORD{DEV_SIM_MISSING});
}

CWanImplementation::E_SIM_STATUS CGprsFsmImplementation::GetSimStatus()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    if (!m_pDevice)
        return E_SIM_NO_INFORMATION;
    const DWORD mask = GetSimStatusBm();
    for (const SIM_STATUS_ROW& row : kSimStatusRows)
    {
        if (mask & row.dwBit)
            return row.eStatus;
    }
    return (mask & DEV_SIM_MISSING) ? E_SIM_NO_INFORMATION : E_SIM_OTHER;
}

// Empty while an operator selection is still to be repeated on the card.
CString CGprsFsmImplementation::GetCarrierId()
{
    DEV_CARRIER_INFO_STRUCT carrier{};
    if (!ReadDeviceRecord(&CBaseDevice::GetCarrierInfo, carrier) || m_PendingOperator.bPending)
        return CString();
    return carrier.strNwkOprId;
}

int CGprsFsmImplementation::GetRssi()
{
    return WithDevice(
        [](CBaseDevice& device)
        {
            DEV_NET_INFO_STRUCT info{};
            info.nRssiDbm = kNoSignalDbm;
            device.GetNetworkInfo(&info);
            return info.nRssiDbm;
        },
        0);
}

DWORD CGprsFsmImplementation::GetServiceType()
{
    return WithDevice(
        [](CBaseDevice& device)
        {
            DEV_NET_INFO_STRUCT info{};
            device.GetNetworkInfo(&info);
            return info.dwServiceType;
        },
        DWORD{CUsrConnProfile::SERVICE_TYPE_DEFAULT});
}

OPERATOR_SELECTION_ENUM CGprsFsmImplementation::GetOperatorSelectionMode()
{
    return WithDevice(
        [](CBaseDevice& device)
        {
            DEV_NET_INFO_STRUCT info{};
            device.GetNetworkInfo(&info);
            if (info.bPlmnModeFlag)
                return OPERATOR_SELECTION_LOCKED;
            return info.bOprSelectionMode ? OPERATOR_SELECTION_MANUAL : OPERATOR_SELECTION_AUTOMATIC;
        },
        OPERATOR_SELECTION_LOCKED);
}

bool CGprsFsmImplementation::GetSupportCircuitData()
{
    return WithDevice([](CBaseDevice& device) { return device.GetSupportCircuitData(); }, false);
}

bool CGprsFsmImplementation::QueryAvailableOperators()
{
    CDiagnostic::Log(WAN_FSM_LOG, "QueryAvailableOperators");
    PostAction(ACTION_QUERY_OPERATORS);
    return true;
}

bool CGprsFsmImplementation::SelectOperator(int index, OP_INFO_ACT_ENUM act)
{
    CDiagnostic::Logf(WAN_FSM_LOG, "SelectOperator %u, %d", static_cast<unsigned>(index),
                      static_cast<int>(act));
    if (!HasDevice())
        return false;
    GENERIC_SELECT_OPERATOR_REQUEST block{index, act};
    return SendTypedRequest(GENERIC_SELECT_OPERATOR, block, REQUEST_INPUTS_ONLY);
}

bool CGprsFsmImplementation::SelectService(SERVICE_FEATURES_ENUM service)
{
    CDiagnostic::Logf(WAN_FSM_LOG, "SelectService 0x%04X", static_cast<unsigned>(service));
    if (!HasDevice())
        return false;
    return SendRequest(GENERIC_SELECT_SERVICE, GenericValue(service), true);
}

SERVICE_FEATURES_ENUM CGprsFsmImplementation::GetServiceSelection(DWORD* extra)
{
    CDiagnostic::Log(WAN_FSM_LOG, "GetServiceSelection");
    if (!HasDevice())
        return SERVICE_FEATURES_NONE;
    GENERIC_SERVICE_SELECTION_REQUEST block{0, SERVICE_FEATURES_NONE};
    const bool ok = SendTypedRequest(GENERIC_GET_SERVICE_SELECTION, block, REQUEST_WITH_ANSWER);
    if (extra)
        *extra = ok ? block.dwExtra : 0;
    return ok ? block.eAnswer : SERVICE_FEATURES_NONE;
}

} // namespace VelnorFsmGprs
