// The library's two exported entry points. One connection-manager object exists per process.
#include <new>

#include "core/fsm_implementation.h"
#include "support/pellum/app_settings.h"

namespace
{
constexpr char kAlreadyExists[] = "WAN interface already exists.";

CWanImpInternal* g_pWanInterface = nullptr;
} // namespace

WAN_C_API CWanImplementation* CreateWanInterface(CWanUiInterface* ui, HINSTANCE, HKEY registryRoot,
                                                 const char* vendor, const char* application)
{
    if (vendor && application)
        CAppSettings::SetVendorAppName(vendor, application);
    CAppSettings::SetRegistryRoot(registryRoot);

    if (g_pWanInterface)
    {
        g_pWanInterface->SetWanError(CWanImplementation::WAN_ERR_ALREADY_EXISTS, kAlreadyExists);
        return g_pWanInterface;
    }
    g_pWanInterface = new (std::nothrow) VelnorFsmGprs::CGprsFsmImplementation(ui);
    return g_pWanInterface;
}

WAN_C_API void DestroyWanInterface(CWanImplementation*)
{
    delete g_pWanInterface;
    g_pWanInterface = nullptr;
}
