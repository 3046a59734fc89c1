// A simulated GSM card plugged into the PC where the library's detection looks for a real one: a
// null-modem cable whose near end is COMn, a setup-class "Modem" device attached to COMn (what the
// shipped device catalogue recognises, and the probe then opens as a generic GSM modem), and the
// simulated card serving the far end; for a card with a control port, a second cable and a serial
// port device for it, on which the same card answers.
//
// Pulling the card removes the device from the device tree, pulls the cable (the library's open
// handle fails from then on) and broadcasts what Windows would tell the process's top-level windows:
// the port's removal, then the change of the device tree. Plugging it back reverses each step and
// powers the card up afresh, with its SIM asking for the PIN again when the PIN is enabled.
//
// Needs nothing of the library: a caller's test or a small host program uses it with the public
// headers and the import library. Used from one thread, the one that owns the library's window (the
// broadcasts are sent, so the handlers run before a call returns); destruction unplugs everything.
#pragma once

#include "rig/null_modem_cable.h"
#include "rig/setup_device.h"
#include "sim_modem/sim_modem.h"

#include <functional>
#include <memory>
#include <string>

namespace rig
{

struct CardSlotDescription
{
    UINT Port = 7;
    std::wstring FriendlyName = L"Velnor VT-3G Modem";
    // The SIM asks for its PIN (CSimCodes::pin) at power-up.
    bool PinLocked = false;
    // A second port of the card, on which it answers too (0: none): a cable of its own and a device
    // among the serial ports ("Ports") under this description, as a card's control port is listed.
    UINT ControlPort = 0;
    std::wstring ControlPortDescription;
    // Makes the card that answers on the port and on the control port (0 when there is none): a
    // vendor's dialect; the generic card when empty.
    std::function<std::unique_ptr<CSimModem>(UINT port, UINT controlPort)> MakeCard;
    // A device name of the card's own under which its port opens too ("GC75_CTRL0"); empty: none.
    std::string PortAlias;
};

class CCardSlot
{
public:
    // Plugs the card in; throws std::runtime_error when a piece of the rig cannot be set up.
    explicit CCardSlot(const CardSlotDescription& description = {});
    ~CCardSlot();
    CCardSlot(const CCardSlot&) = delete;
    CCardSlot& operator=(const CCardSlot&) = delete;

    // The card, for its state, overrides and received commands.
    CSimModem& Card() { return *m_card; }
    UINT Port() const { return m_description.Port; }
    // "COM7".
    std::wstring PortName() const;
    bool IsPlugged() const { return m_device != nullptr; }

    // Pulls the card out; nothing when it is out.
    void Unplug();
    // Puts it back in, as a card just powered up; nothing when it is in.
    void Plug();

private:
    void PlugDevice();

    CardSlotDescription m_description;
    CNullModemCable m_cable;
    std::unique_ptr<CNullModemCable> m_controlCable;
    std::unique_ptr<CSimulatedDevice> m_device;
    std::unique_ptr<CSimulatedDevice> m_controlDevice;
    std::unique_ptr<CSimModem> m_card;
    std::unique_ptr<CPortAlias> m_alias;
};

// What Windows sends every top-level window when a port comes or goes: the event with the port's
// record (in 8 bits when the window's class is), then DBT_DEVNODES_CHANGED. Windows of other
// processes are not told.
void BroadcastPortChange(WPARAM event, const std::wstring& portName);

// WM_POWERBROADCAST to every top-level window of this process, as Windows sends it before a suspend
// (PBT_APMSUSPEND) and after the resume; returns once every window has answered.
void BroadcastPower(WPARAM event);

} // namespace rig
