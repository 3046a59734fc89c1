// The test side of the stand-in gateway library: its control entries, reached on the module that the
// library loads (LoadLibrary by the same name finds the same one). Used from the test's thread.
#pragma once

#include "nwt_gateway_control.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace rig
{

class CNwtGatewayRig
{
public:
    // Loads the stand-in, resets it and points its secondary port at portName.
    explicit CNwtGatewayRig(const char* portName) : m_hModule(::LoadLibraryA("NwtGatewayDLL.dll"))
    {
        if (!m_hModule || !::GetProcAddress(m_hModule, "NwtRigReset"))
            throw std::runtime_error("the stand-in NwtGatewayDLL.dll is not beside the test");
        Entry<void(WINAPI*)()>("NwtRigReset")();
        Entry<void(WINAPI*)(LPCSTR)>("NwtRigSetPort")(portName);
    }
    ~CNwtGatewayRig()
    {
        Entry<void(WINAPI*)()>("NwtRigReset")();
        ::FreeLibrary(m_hModule);
    }
    CNwtGatewayRig(const CNwtGatewayRig&) = delete;
    CNwtGatewayRig& operator=(const CNwtGatewayRig&) = delete;

    void Set(NWTRIG_SWITCH which, bool on)
    {
        Entry<void(WINAPI*)(NWTRIG_SWITCH, BOOL)>("NwtRigSetSwitch")(which, on);
    }
    DWORD Calls(const char* entry) { return Entry<DWORD(WINAPI*)(LPCSTR)>("NwtRigGetCallCount")(entry); }
    DWORD Writes(const char* text) { return Entry<DWORD(WINAPI*)(LPCSTR)>("NwtRigCountWrites")(text); }
    HANDLE ReadInside() { return Entry<HANDLE(WINAPI*)()>("NwtRigReadInsideEvent")(); }
    std::string LastDialEntry(HWND* hWnd = nullptr, UINT* message = nullptr)
    {
        char entry[256] = {};
        Entry<BOOL(WINAPI*)(LPSTR, DWORD, HWND*, UINT*)>("NwtRigGetLastDial")(entry, sizeof entry, hWnd,
                                                                              message);
        return entry;
    }

private:
    template <typename FUNCTION> FUNCTION Entry(const char* name) const
    {
        return reinterpret_cast<FUNCTION>(reinterpret_cast<void (*)()>(::GetProcAddress(m_hModule, name)));
    }

    HMODULE m_hModule;
};

} // namespace rig
