// Device-change broadcasts to the hidden window. A change wakes the device search, whose next run
// sees what came or went.
#include "core/fsm_implementation.h"

namespace VelnorFsmGprs
{

LRESULT CGprsFsmImplementation::OnDeviceChange(WPARAM, LPARAM)
{
    ::SetEvent(m_hFindDevices);
    return TRUE;
}

} // namespace VelnorFsmGprs
