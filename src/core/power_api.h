// The vendor power API through which an embedded module is switched on at Open and off at Close.
// The binding belongs to the vendor's driver family, which registers a factory for it; until one is
// registered the connection manager has no power API and never switches a module.
#pragma once

#include <windows.h>

#include <memory>

namespace VelnorFsmGprs
{

// The module's power state as the power API reports it.
enum SWIHW_POWER_STATE : int
{
    SWIHW_TYPE_PowerUnknown = 0,
    SWIHW_TYPE_PowerOn = 1,
    SWIHW_TYPE_PowerOff = 2,
    SWIHW_TYPE_PowerDisabled = 3,
    SWIHW_TYPE_NotPresent = 4,
};

// One use of the binding; destroying it releases the binding. Called on the caller's thread; the
// binding carries the calls out on its own thread.
class CPowerApiBinding
{
public:
    virtual ~CPowerApiBinding() = default;
    // False when the power-API library could not be loaded.
    virtual bool IsPowerApiLoaded() const = 0;
    // 0 and the state, or the library's error code.
    virtual int SwiHWGetPower(int* state) = 0;
    virtual int SwiHWSetPower(int state) = 0;
};

// Gets the binding, loading the library from path (null: where the binding looks by itself); null
// when there is none.
typedef std::unique_ptr<CPowerApiBinding> (*POWER_API_FACTORY)(const wchar_t* path);

// Registers the factory (null removes it); returns the one it replaces.
POWER_API_FACTORY SetPowerApiFactory(POWER_API_FACTORY factory);

// Puts the vendor families' power API in place for the connection manager and for detection; the
// library does it when it is loaded.
void RegisterVendorPowerApis();

} // namespace VelnorFsmGprs
