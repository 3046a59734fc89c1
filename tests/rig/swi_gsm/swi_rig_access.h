// How a test reaches the stand-ins' control entries: from the modules that the library loaded into
// the test's process, by name.
#pragma once

#include "swi_rig_control.h"

#include <windows.h>

namespace rig
{

template <typename FN> FN SwiControl(const char* module, const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA(module), name)));
}

} // namespace rig

// SWI(SwiRigReset)() calls the SWI stand-in's entry; POWER(...) the power API's.
#define SWI(name) rig::SwiControl<decltype(&name)>("Swi32_ac710.dll", #name)
#define POWER(name) rig::SwiControl<decltype(&name)>("SwiHpAux.dll", #name)
