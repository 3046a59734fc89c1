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

namespace rig
{

// Both stand-ins loaded beside the program while a test lives, back to a fresh card in a module that
// is switched on.
class CSwiStandIns
{
public:
    CSwiStandIns() : m_hSwi(::LoadLibraryA("Swi32_ac710.dll")), m_hPower(::LoadLibraryA("SwiHpAux.dll"))
    {
        if (!Loaded())
            return;
        SWI(SwiRigReset)();
        POWER(SwiRigPowerReset)(1);
    }
    ~CSwiStandIns()
    {
        if (m_hPower)
            ::FreeLibrary(m_hPower);
        if (m_hSwi)
            ::FreeLibrary(m_hSwi);
    }
    CSwiStandIns(const CSwiStandIns&) = delete;
    CSwiStandIns& operator=(const CSwiStandIns&) = delete;

    bool Loaded() const { return m_hSwi && m_hPower; }

private:
    HMODULE m_hSwi;
    HMODULE m_hPower;
};

} // namespace rig
