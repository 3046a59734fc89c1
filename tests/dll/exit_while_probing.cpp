// A caller that ends its process while the library probes a card that does not answer, without closing
// the library first: the process must still end. Started by the card stories, which wait for it.
//
// Exit codes: 0 ended normally, 2 the probe never began.
#include "recording_caller.h"

#include "rig/card_slot.h"

#include <wan/wan.h>

constexpr UINT SILENT_CARD_PORT = 11;
constexpr DWORD PROBE_START_MS = 20000;

int main()
{
    rig::CardSlotDescription description;
    description.Port = SILENT_CARD_PORT;
    // Both stay for the life of the process, as the library may still call back or read the port.
    auto* slot = new rig::CCardSlot(description);
    slot->Card().SetSilent(true);
    auto* caller = new RecordingCaller;
    CWanImplementation* wan = CreateWanInterface(caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
    if (!wan)
        return 1;
    wan->Open();
    if (!slot->Card().WaitForCommand("AT", PROBE_START_MS))
        return 2;
    return 0;
}
