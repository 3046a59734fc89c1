// What the stand-in libraries share about their own module.
#pragma once

#include <windows.h>

namespace swi_rig
{

// Keeps the calling module loaded until the process ends. A stand-in that starts a thread of its own
// calls it first: the thread's code must outlive the host's last FreeLibrary, which may come while the
// thread is still starting or waits for work.
inline void PinThisModule()
{
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCWSTR>(&PinThisModule), &self);
}

} // namespace swi_rig
