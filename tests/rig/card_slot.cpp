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
    state.sim.pinEnabled = state.sim.pinEnabled || pinLocked;
    state.sim.pinVerified = false;
    state.network.cregMode = 0;
    state.network.cgregMode = 0;
    state.data.dataCall = false;
    for (auto& context : state.data.contexts)
        context.second.active = false;
    state.voice = CVoiceState{};
    state.ussdEnabled = false;
}

} // namespace

CCardSlot::CCardSlot(const CardSlotDescription& description)
    : m_description(description), m_cable(description.Port),
      m_card(description.MakeCard ? description.MakeCard(description.Port)
                                  : std::make_unique<CSimModem>(description.Port))
{
    m_card->WithState([&](CSimCardState& state) { PowerUp(state, m_description.PinLocked); });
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
}

void CCardSlot::Unplug()
{
    if (!m_device)
        return;
    m_device.reset();
    m_cable.Unplug();
    BroadcastPortChange(DBT_DEVICEREMOVECOMPLETE, PortName());
}

void CCardSlot::Plug()
{
    if (m_device)
        return;
    m_card->WithState([&](CSimCardState& state) { PowerUp(state, m_description.PinLocked); });
    m_cable.Plug();
    PlugDevice();
    BroadcastPortChange(DBT_DEVICEARRIVAL, PortName());
}

void BroadcastPortChange(WPARAM event, const std::wstring& portName)
{
    CDeviceBroadcast wide = CDeviceBroadcast::Port(portName);
    CDeviceBroadcast narrow = CDeviceBroadcast::PortA(std::string(portName.begin(), portName.end()));
    for (HWND window : FindProcessWindows())
        SendDeviceChange(window, event, IsWindowUnicode(window) ? &wide : &narrow);
    for (HWND window : FindProcessWindows())
        SendDeviceChange(window, DBT_DEVNODES_CHANGED);
}

void BroadcastPower(WPARAM event)
{
    for (HWND window : FindProcessWindows())
        SendPowerBroadcast(window, event);
}

} // namespace rig
