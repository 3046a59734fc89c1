// How a test reaches the stand-ins' control entries: from the modules that the library loaded into
// the test's process, by name.
#pragma once

#include "../kept_library.h"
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
//
// The first story to build this holder loads both for the rest of the program (see kept_library.h). A
// story that opens the card's AT port leaves Wine's list of threads with thread-local storage holding
// the port's ended event thread; the power stand-in, whose thread runs only in some stories, was freed
// by the last holder and loaded again by the next story's, and that load walked the stale entry: a free
// of freed memory and a page fault before the next story's driver was built.
class CSwiStandIns
{
public:
    CSwiStandIns() : m_hSwi(::LoadLibraryA("Swi32_ac710.dll")), m_hPower(::LoadLibraryA("SwiHpAux.dll"))
    {
        static const CKeptLibrary keptSwi(L"Swi32_ac710.dll");
        static const CKeptLibrary keptPower(L"SwiHpAux.dll");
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
