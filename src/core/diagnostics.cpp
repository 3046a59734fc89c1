// Diagnostics: the cached description of the current card (CWanDeviceData) that the caller reads,
// filled from the device's snapshot records on the event processor. m_csDeviceData guards the record;
// the device-access lock is taken inside it, never the other way round.
#include "core/fsm_implementation.h"

#include "codec/operator_id.h"
#include "platform/string_convert.h"
#include "support/sondrel/diagnostic.h"

#include <cstdio>

namespace VelnorFsmGprs
{

namespace
{

constexpr char kNoModem[] = "No modem detected";
constexpr int kBatteryUnknown = -1;
constexpr int kBatteryRetries = 5;
// A cell or area that the network did not give is reported as one of these.
constexpr DWORD kUnknownCellOrArea = 65535;

CString DecimalText(int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

// The cell id or location area code as text; empty when the network gave none.
CString CellText(DWORD value)
{
    if (value == 0 || value == kUnknownCellOrArea || value == CEonsTable::kUnknownLac)
        return CString();
    char text[16];
    std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(value));
    return text;
}
} // namespace

CString CGprsFsmImplementation::SelectedDeviceText(int index)
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    const wchar_t* text = m_CurDevInfo.Strings[index];
    return text ? CString(WideToMultiByte(text).c_str()) : CString();
}

void CGprsFsmImplementation::CollectWanDeviceData()
{
    CSingleLock lock(&m_DeviceLock, TRUE);
    CWanDeviceData& data = m_DeviceData;
    if (!m_pDevice)
    {
        data.SetModemModel(kNoModem);
        for (void (CWanDeviceData::*clear)(const char*) :
             {&CWanDeviceData::SetManufacturer, &CWanDeviceData::SetModemRevision,
              &CWanDeviceData::SetModemRevisionDate, &CWanDeviceData::SetCarrier, &CWanDeviceData::SetImei,
              &CWanDeviceData::SetIccId, &CWanDeviceData::SetSubNumber, &CWanDeviceData::SetInterfaceType})
            (data.*clear)("");
        data.SetIpAddress(0);
        data.SetGatewayAddress(0);
        data.SetValid(false);
        data.SetHomeOprId(0);
        data.SetPlmnLocked(false);
        data.SetServiceType(0);
        SetNoDeviceError();
        return;
    }

    DEV_STATUS_STRUCT status{};
    DEV_CONN_STATUS_STRUCT connection{};
    DEV_ACCESS_INFO_STRUCT access;
    DEV_HW_INFO_STRUCT hardware;
    DEV_NET_INFO_STRUCT net{};
    net.nRssiDbm = kNoSignalDbm;
    m_pDevice->GetDevStatus(&status);
    m_pDevice->GetConnectionStatus(&connection);
    m_pDevice->GetNetAccessInfo(&access);
    m_pDevice->GetHardwareInfo(&hardware);
    m_pDevice->GetNetworkInfo(&net);

    data.SetManufacturer(hardware.strManufacturer.GetString());
    data.SetModemModel(hardware.strModemIdentify.IsEmpty() ? kNoModem
                                                           : hardware.strModemIdentify.GetString());
    data.SetModemRevision(hardware.strRevisionNumberIdentity.GetString());
    data.SetModemRevisionDate(hardware.strRevisionBuildDate.GetString());
    data.SetCarrier(GetCarrierName().GetString());
    data.SetImei(hardware.strImei.GetString());
    data.SetIccId(access.strIccId.GetString());
    data.SetSubNumber(m_pDevice->GetFormatedSubscriberNumber().GetString());
    data.SetTechnology(m_strCardTechnology.GetString());
    data.SetIpAddress(connection.dwIpAddress);
    data.SetGatewayAddress(connection.dwGatewayAddress);
    data.SetCapabilities(m_pDevice->QueryCapabilities());
    data.SetModemPort(hardware.strComPort.GetString());
    data.SetPortConfig(hardware.cParity, hardware.byDataBits, static_cast<int>(hardware.dwStopBits),
                       hardware.dwBaudRate);
    data.SetFwVersion(hardware.strFwVersion.GetString());
    data.SetHwVersion(hardware.strHwVersion.GetString());
    data.SetDeviceCarrier(access.strAccessText.GetString());
    data.SetServiceType(net.dwServiceType);
    data.SetValid(m_pDevice->IsDevInfoValid());
    CString interfaceType;
    interfaceType.Format("%d:%d", static_cast<int>(m_eDeviceType),
                         static_cast<int>(m_CurDevInfo.Features[WAN_DEV_FEAT_CARD_TYPE]));
    data.SetInterfaceType(interfaceType.GetString());
}

void CGprsFsmImplementation::UpdateDiagnostics()
{
    DEV_ACCESS_INFO_STRUCT access;
    {
        CSingleLock lock(&m_csDeviceData, TRUE);
        CWanDeviceData& data = m_DeviceData;
        if (!m_pDevice)
        {
            // The home operator, carrier, technology, PLMN lock and country stay as the last card left them.
            for (CString* text : {&data.m_strSignalPercent, &data.m_strRssi, &data.m_strDeviceDescription,
                                  &data.m_strImsi, &data.m_strTxBytes, &data.m_strRxBytes, &data.m_strApn,
                                  &data.m_strSerialNumber, &data.m_strCellId, &data.m_strMcc, &data.m_strMnc,
                                  &data.m_strLac, &data.m_strConnectionType})
                text->Empty();
            for (void (CWanDeviceData::*clear)(const char*) :
                 {&CWanDeviceData::SetFwVersion, &CWanDeviceData::SetHwVersion, &CWanDeviceData::SetImei,
                  &CWanDeviceData::SetIccId, &CWanDeviceData::SetManufacturer, &CWanDeviceData::SetModemPort,
                  &CWanDeviceData::SetModemModel, &CWanDeviceData::SetModemRevision,
                  &CWanDeviceData::SetSubNumber})
                (data.*clear)("");
            data.m_nBatteryLevel = kBatteryUnknown;
            data.m_nCardStatus = 0;
            data.SetIpAddress(0);
            return;
        }

        DEV_CARRIER_INFO_STRUCT carrier{};
        DEV_HW_INFO_STRUCT hardware;
        m_pDevice->GetCarrierInfo(&carrier);
        const DEV_NET_INFO_STRUCT net = ReadNetworkInfo();
        m_pDevice->GetNetAccessInfo(&access);
        m_pDevice->GetHardwareInfo(&hardware);
        CollectWanDeviceData();

        data.m_strSignalPercent = DecimalText(static_cast<int>(net.dwSignalPercent));
        data.m_strRssi = DecimalText(net.nRssiDbm);
        data.SetFwVersion(hardware.strFwVersion.GetString());
        data.SetHwVersion(hardware.strHwVersion.GetString());
        data.m_strDeviceDescription = SelectedDeviceText(WAN_DEV_STR_MODEL);
        data.SetImei(hardware.strImei.GetString());
        data.SetIccId(access.strIccId.GetString());
        data.m_strImsi = access.strImsi;
        data.SetHomeOprId(access.dwHomeNetwork);
        data.SetHomeOprName(access.strAccessText.GetString());
        data.SetPlmnLocked(net.bPlmnModeFlag != 0);
        data.m_strApn = m_ActiveProfile.m_strApn;
        data.m_strSerialNumber = hardware.strSerialNumber;

        if (m_pDevice->IsDeviceReady() && m_nBatteryRetries < kBatteryRetries)
        {
            if (m_pDevice->QueryBatteryStatus())
            {
                DEV_STATUS_STRUCT status{};
                m_pDevice->GetDevStatus(&status);
                data.m_nBatteryLevel = static_cast<int>(status.dwBatteryLevel);
                m_nBatteryRetries = 0;
            }
            else
                ++m_nBatteryRetries;
        }

        data.m_strCellId = CellText(carrier.dwCellId);
        const wan::codec::OperatorId id = wan::codec::SplitOperatorId(carrier.strNwkOprId.GetString());
        data.m_strMcc = id.m_strMcc.c_str();
        data.m_strMnc = id.m_strMnc.c_str();
        data.m_strLac = CellText(carrier.dwLac);
        data.m_strCountryName = GetGsmCountryName(data.m_strMcc.GetString());
        data.m_strConnectionType.Empty();
        data.m_nCardStatus = static_cast<int>(m_dwCardStatus);
    }

    if (!m_bDevInfoReported)
        return;
    m_bDevInfoReported = false;
    CWanDeviceData record;
    {
        CSingleLock lock(&m_csDeviceData, TRUE);
        record = m_DeviceData;
    }
    const wchar_t* name = m_CurDevInfo.Strings[WAN_DEV_STR_FRIENDLY_NAME];
    const wchar_t* description = m_CurDevInfo.Strings[WAN_DEV_STR_MODEL];
    CDiagnostic::Logf(WAN_FSM_LOG, "Manufacturer: %s", record.GetManufacturer().GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "Model: %s", record.GetModemModel().GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "Device Name: %S", name ? name : L"");
    CDiagnostic::Logf(WAN_FSM_LOG, "Device Description: %S", description ? description : L"");
    CDiagnostic::Logf(WAN_FSM_LOG, "Port: %s", record.GetModemPort().GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "Tech: %s", record.GetTechnology().GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "Revision: %s", record.GetModemRevision().GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "Rev Date: %s", record.GetModemRevisionDate().GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "FW: %s", record.GetFwVersion().GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "HW: %s", record.GetHwVersion().GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "IMEI / ESN: %s", record.GetImei().GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "IMSI: %s", access.strImsi.GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "ICCID: %s", access.strIccId.GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "Phone Number: %s", access.strSubNumber.GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "MSID: %s", access.strMsid.GetString());
    CDiagnostic::Logf(WAN_FSM_LOG, "Home Operator ID: %d", static_cast<int>(access.dwHomeNetwork));
    CDiagnostic::Logf(WAN_FSM_LOG, "Home Operator Name: %s", access.strAccessText.GetString());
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
