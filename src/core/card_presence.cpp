// Card presence: the search for a card when the machine looks for one, the insertion poll, the
// removal check and the readiness check. Each turns the search's outcome into a driver and a
// readiness event, or into a card removal that sends the machine to st_NoCardOrPower.
#include "core/fsm_implementation.h"

#include "support/sondrel/diagnostic.h"

namespace VelnorFsmGprs
{

void CGprsFsmImplementation::PostCardRemoval()
{
    PostAction(ACTION_CARD_REMOVED);
}

void CGprsFsmImplementation::SelectionStep(const CString& selection)
{
    if (IsNoDeviceSelection(selection))
    {
        m_eDeviceType = WAN_DEV_NONE;
        return;
    }
    m_eDeviceType = GetDeviceInterfaceType(selection, 0);
    if (m_eDeviceType != WAN_DEV_NONE || selection.IsEmpty())
        return;
    // The selected device is absent: another one is used only when the caller allows it, else the
    // caller hears that one is there and may offer it to the user.
    const WAN_DEV_INTERFACE_ENUM other = GetDeviceInterfaceType(CString(), 0);
    if (other == WAN_DEV_NONE)
        return;
    if (m_bAutoOverride)
    {
        m_eDeviceType = other;
        return;
    }
    ClearCurDevInfo();
    if (CWanUiInterfaceInternal* internal = UiInternal())
        internal->AutoDevAvailable();
}

void CGprsFsmImplementation::QueryDevice()
{
    const CString selection = ReadModemPort();
    if (m_eDeviceType == WAN_DEV_NONE && m_szNewDevicePort[0])
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "QueryDevice: New device detected on %s", m_szNewDevicePort);
        if (CWanUiInterface* ui = Ui())
            ui->DeviceDetected(CString(m_szNewDevicePort));
    }
    SelectionStep(selection);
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
    SelectionStep(ReadModemPort());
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
    const CString port = CurrentPort();
    CDiagnostic::Logf(WAN_FSM_LOG, "Checking if device %s is removed.", port.GetString());
    m_eDeviceType = GetDeviceInterfaceType(port, 0);
    if (m_eDeviceType == WAN_DEV_NONE)
    {
        CDiagnostic::Logf(WAN_FSM_LOG, "Device %s not found", port.GetString());
        PostCardRemoval();
    }
}

void CGprsFsmImplementation::OnCardDetected()
{
    if (!m_pDevice)
    {
        DWORD portError = 0;
        InitDevice(portError, WAN_DEV_NONE, nullptr, 1);
    }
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
    // The event's entry actions run first and may already have dropped the driver.
    if (m_pDevice)
        m_pDevice->SetSmsEmailRelay(SmsEmailRelay());
}

} // namespace VelnorFsmGprs
