// Registration, signal, roaming and the device getters of the caller's thread. The getters read
// the device under m_DeviceLock, so that the event processor cannot delete it while they use it.
#include "core/sync_request.h"

#include "support/sondrel/diagnostic.h"

#include <cstdio>

namespace VelnorFsmGprs
{

namespace
{
constexpr int kNoSignalDbm = -110;
} // namespace

template <typename FN, typename RESULT> RESULT CGprsFsmImplementation::WithDevice(FN read, RESULT none)
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    if (!m_pDevice)
        return none;
    return read(*m_pDevice);
}

bool CGprsFsmImplementation::HasDevice()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    return m_pDevice != nullptr;
}

bool CGprsFsmImplementation::QueryRssi()
{
    if (!m_pDevice || !m_pDevice->QueryRssi())
        return false;
    DEV_NET_INFO_STRUCT info{};
    info.nRssiDbm = kNoSignalDbm;
    m_pDevice->GetNetworkInfo(&info);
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

void CGprsFsmImplementation::SetSignalLevel()
{
    QueryRssi();
}

void CGprsFsmImplementation::te_PerformInternalCardTask()
{
    if (m_pDevice)
        m_pDevice->PerformInternalCardTask();
    else
        CDiagnostic::Log(WAN_FSM_LOG, "te_PerformInternalCardTask w/ no card()");
}

// The registration reports, roaming rules and card-information polls of the registration
// capability hang on these; each needs a device, which only a found card brings.
void CGprsFsmImplementation::SetRoamingStatus() {}
void CGprsFsmImplementation::SetServiceIndication() {}
void CGprsFsmImplementation::QueryGprsRegistrationStatus() {}
void CGprsFsmImplementation::QueryRegistrationStatus() {}
void CGprsFsmImplementation::te_GetRegister() {}
void CGprsFsmImplementation::te_GetRegisterGprs() {}
void CGprsFsmImplementation::te_UpdateCardInfo() {}
void CGprsFsmImplementation::ResetCardInfoCount() {}
void CGprsFsmImplementation::QueryGpsData() {}
void CGprsFsmImplementation::LoadOperatorNames() {}

void CGprsFsmImplementation::UpdateDiagnostics()
{
    CSingleLock lock(&m_csDeviceData, TRUE);
    if (!m_pDevice)
        m_DeviceData.m_nBatteryLevel = -1;
}

// --- the caller's getters --------------------------------------------------------------------------------

bool CGprsFsmImplementation::IsRoaming()
{
    return m_dwRoamingStatus > 1;
}

CString CGprsFsmImplementation::GetCarrierName()
{
    DEV_CARRIER_INFO_STRUCT carrier{};
    return ReadDeviceRecord(&CBaseDevice::GetCarrierInfo, carrier) ? carrier.strCarrier : CString();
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

void CGprsFsmImplementation::GetDiagnosticsData(CWanDeviceData& data)
{
    CSingleLock lock(&m_csDeviceData, TRUE);
    data = m_DeviceData;
}

CWanDeviceData CGprsFsmImplementation::GetWanDeviceData()
{
    CSingleLock lock(&m_csDeviceData, TRUE);
    return m_DeviceData;
}

} // namespace VelnorFsmGprs
