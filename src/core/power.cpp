// Power: the hooks of the power capability in the machine. The power states, the vendor power API
// and the suspend handshake hang here; without them a card counts as powered, no power API is
// called and the system may suspend at once.
#include "core/fsm_implementation.h"

namespace VelnorFsmGprs
{

void CGprsFsmImplementation::CallHpPowerApi(int) {}

void CGprsFsmImplementation::QueryPower() {}

void CGprsFsmImplementation::SetPowerOn() {}

void CGprsFsmImplementation::SetPowerOff() {}

LRESULT CGprsFsmImplementation::OnPowerBroadcast(WPARAM, LPARAM)
{
    return TRUE;
}

void CGprsFsmImplementation::OnPowerChange(POWER_CHANGE_STRUCT* change)
{
    delete change;
}

} // namespace VelnorFsmGprs
