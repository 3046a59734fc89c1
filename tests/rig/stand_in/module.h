// What a stand-in library knows of its own module.
#pragma once

#include <windows.h>

#include <cstring>

namespace stand_in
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

// Copies text into a caller's buffer of size bytes, cut to fit and always ended; nothing where there is
// no buffer or no room.
inline void WriteText(char* buffer, DWORD size, const char* text)
{
    if (!buffer || size == 0)
        return;
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
}

} // namespace stand_in
