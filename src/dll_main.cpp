// The library's entry point. Attach puts the vendor power API in place; the class library finds the
// module's own instance handle when it first registers a window class. Detach ends the process-wide device
// manager, which is safe under the loader lock: it never waits without a bound.
#include <windows.h>

#include "core/power_api.h"
#include "detection/device_manager.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        VelnorFsmGprs::RegisterVendorPowerApis();
    if (reason == DLL_PROCESS_DETACH)
        CDeviceManager::DestroyInstance();
    return TRUE;
}
