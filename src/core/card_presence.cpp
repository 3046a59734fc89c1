// Card presence: the search for a card when the machine looks for one, the insertion poll, the
// removal check and the readiness check. Each turns the search's outcome into a driver and a
// readiness event, or into a card removal that sends the machine to st_NoCardOrPower.
#include "core/fsm_implementation.h"

#include "support/sondrel/diagnostic.h"

namespace VelnorFsmGprs
{

namespace
{

CString PortOf(const WAN_DEVICE_INFO_STRUCT& info)
{
    const wchar_t* port = info.Strings[WAN_DEV_STR_PORT_NAME];
    return port ? CString(port) : CString();
}
} // namespace

// The library's device search is the detection layer's; this build links none, so no port holds a
// supported device.
WAN_DEV_INTERFACE_ENUM CGprsFsmImplementation::GetDeviceInterfaceType(const CString&)
{
    return WAN_DEV_NONE;
}

// Drivers come from the device factory, which only a found device type reaches.
bool CGprsFsmImplementation::InitDevice()
{
    return m_pDevice != nullptr;
}

void CGprsFsmImplementation::DeviceManagerClearActive() {}

void CGprsFsmImplementation::DeviceManagerAbort(bool) {}

DWORD CGprsFsmImplementation::SpecialPasswordRequired(WAN_DEV_DETECT_CALLBACK_STRUCT* record)
{
    CWanUiInterface* ui = Ui();
    return ui && ui->SpecialPasswordRequired(record) ? 1 : 0;
}

void CGprsFsmImplementation::PostCardRemoval()
{
    PostAction(ACTION_CARD_REMOVED);
}

void CGprsFsmImplementation::QueryDevice()
{
    if (m_eDeviceType == WAN_DEV_NONE && !m_szNewDevicePort.IsEmpty())
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "QueryDevice: New device detected on %s",
                          m_szNewDevicePort.GetString());
        if (CWanUiInterface* ui = Ui())
            ui->DeviceDetected(m_szNewDevicePort);
    }
    m_eDeviceType = GetDeviceInterfaceType(CString());
    if (m_eDeviceType != WAN_DEV_NONE)
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "QueryDevice: Found supported device %d",
                          static_cast<int>(m_eDeviceType));
        OnCardDetected();
        return;
    }
    CDiagnostic::Log(WAN_FSM_LOG, "QueryDevice: Card not detected");
    if (CWanUiInterface* ui = Ui())
        ui->CardNotDetected();
}

void CGprsFsmImplementation::IsModemInserted()
{
    CDiagnostic::Log(WAN_FSM_LOG, "IsModemInserted ");
    m_eDeviceType = GetDeviceInterfaceType(CString());
    if (m_eDeviceType != WAN_DEV_NONE)
        OnCardDetected();
    else
        PostCardRemoval();
}

void CGprsFsmImplementation::IsModemRemoved()
{
    if (m_pDevice)
    {
        const DEVICE_PRESENCE_ENUM presence = m_pDevice->RequestDevicePresence();
        if (presence == DEVICE_PRESENT)
            return;
        if (presence == DEVICE_NOT_PRESENT)
        {
            ::SetEvent(m_hFindDevices);
            PostCardRemoval();
        }
    }
    const CString port = PortOf(m_CurDevInfo);
    CDiagnostic::Logf(WAN_FSM_LOG, "Checking if device %s is removed.", port.GetString());
    m_eDeviceType = GetDeviceInterfaceType(port);
    if (m_eDeviceType == WAN_DEV_NONE)
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "Device %s not found", port.GetString());
        PostCardRemoval();
    }
}

void CGprsFsmImplementation::OnCardDetected()
{
    if (!m_pDevice)
        InitDevice();
    if (!m_pDevice)
    {
        CString text("Failed to initialize device");
        if (const wchar_t* name = m_CurDevInfo.Strings[WAN_DEV_STR_FRIENDLY_NAME])
            text.AppendFormat(" (%s)", CString(name).GetString());
        CDiagnostic::Log(WAN_FSM_LOG, text);
        PostCardRemoval();
        return;
    }
    CDiagnostic::Logf(WAN_FSM_LOG, "Card detected: %s", m_strCardTechnology.GetString());
    if (CWanUiInterface* ui = Ui())
        ui->CardDetected(m_strCardTechnology);
    DeliverEvent(m_pDevice->IsDeviceReady() ? tn_DeviceReady : tn_DeviceNotReady);
    m_pDevice->SetSmsEmailRelay(m_strSmsEmailRelay);
}

} // namespace VelnorFsmGprs
