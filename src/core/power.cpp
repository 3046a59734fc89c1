// Power: where the power capability plugs into the machine. The power query of the card states,
// the vendor power API and the suspend handshake belong to it; until it is linked, a power query
// asks the card nothing, no power API is called and the system may suspend at once.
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
