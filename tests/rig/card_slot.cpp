/*
 * Builds the simulated card out of cables, device entries and a modem, and moves them together
 * between plugged and unplugged. The constructor resets the card's volatile state before the
 * device shows up, and Plug keeps that order; Unplug takes the devices away before the cables.
 * Whether m_device is set is the plugged state, which makes a repeated Plug or Unplug do nothing.
 * The modem object outlives an unplugging, so what a test put on the SIM is still there
 * afterwards. Plug and Unplug broadcast last, when the rig already shows the new state to the
 * handlers.
 */
#include "card_slot.h"

#include "window_messages.h"

#include <dbt.h>

namespace rig
{

namespace
{

std::wstring ComName(UINT port)
{
    return L"COM" + std::to_wstring(port);
}

// What a card holds across power-up is on the SIM and in its memory; the rest starts afresh.
void PowerUp(CSimCardState& state, bool pinLocked)
{
    state.echo = true;
    state.baudRate = 0;
    state.radio = 1;
    // The lock is added here and not taken away: a SIM whose PIN a test enabled keeps it even when
    // the description has PinLocked false.
    state.sim.pinEnabled = state.sim.pinEnabled || pinLocked;
    state.sim.pinVerified = false;
    state.network.cregMode = 0;
    state.network.cgregMode = 0;
    state.data.dataCall = false;
    // The contexts keep their definitions and lose just their activation.
    for (auto& context : state.data.contexts)
        context.second.active = false;
    state.voice = CVoiceState{};
    state.ussdEnabled = false;
}

} // namespace

CCardSlot::CCardSlot(const CardSlotDescription& description)
    : m_description(description), m_cable(description.Port),
      m_controlCable(description.ControlPort ? std::make_unique<CNullModemCable>(description.ControlPort)
                                             : nullptr),
      m_card(description.MakeCard ? description.MakeCard(description.Port, description.ControlPort)
                                  : std::make_unique<CSimModem>(description.Port, description.ControlPort))
{
    m_card->WithState([&](CSimCardState& state) { PowerUp(state, m_description.PinLocked); });
    if (!description.PortAlias.empty())
        m_alias = std::make_unique<CPortAlias>(description.PortAlias, description.Port);
    PlugDevice();
}

CCardSlot::~CCardSlot() = default;

std::wstring CCardSlot::PortName() const
{
    return ComName(m_description.Port);
}

void CCardSlot::PlugDevice()
{
    DeviceDescription device = ModemDescription(m_description.FriendlyName, PortName());
    device.InstanceName = L"WANRIG_MODEM";
    m_device = std::make_unique<CSimulatedDevice>(device);
    if (!m_controlCable)
        return;
    DeviceDescription control;
    control.Class = DeviceClass::Ports;
    control.InstanceName = L"WANRIG_CONTROL";
    control.Description = control.FriendlyName = m_description.ControlPortDescription;
    control.PortName = ComName(m_description.ControlPort);
    m_controlDevice = std::make_unique<CSimulatedDevice>(control);
}

void CCardSlot::Unplug()
{
    if (!m_device)
        return;
    m_controlDevice.reset();
    m_device.reset();
    m_cable.Unplug();
    if (m_controlCable)
        m_controlCable->Unplug();
    BroadcastPortChange(DBT_DEVICEREMOVECOMPLETE, PortName());
}

void CCardSlot::Plug()
{
    if (m_device)
        return;
    m_card->WithState([&](CSimCardState& state) { PowerUp(state, m_description.PinLocked); });
    m_cable.Plug();
    if (m_controlCable)
        m_controlCable->Plug();
    PlugDevice();
    BroadcastPortChange(DBT_DEVICEARRIVAL, PortName());
}

void BroadcastPortChange(WPARAM event, const std::wstring& portName)
{
    CDeviceBroadcast wide = CDeviceBroadcast::Port(portName);
    // Narrowing character by character is enough, as a port name such as COM7 is plain ASCII.
    CDeviceBroadcast narrow = CDeviceBroadcast::PortA(std::string(portName.begin(), portName.end()));
    for (HWND window : FindProcessWindows())
        SendDeviceChange(window, event, IsWindowUnicode(window) ? &wide : &narrow);
    // The windows are listed anew, because a handler of the first message may have opened or
    // closed some.
    for (HWND window : FindProcessWindows())
        SendDeviceChange(window, DBT_DEVNODES_CHANGED);
}

void BroadcastPower(WPARAM event)
{
    for (HWND window : FindProcessWindows())
        SendPowerBroadcast(window, event);
}

} // namespace rig
