// The control entries of the stand-in IP Helper (iphlpapi.dll): the network adapters that cards bring up
// in their adapter mode, as GetAdaptersInfo lists them. A stand-in card library plugs its adapter when
// its call comes up and unplugs it when the call ends; a test withholds what the network would not give
// and reads back what the library asked. Exported by these plain names beside GetAdaptersInfo; reach
// them with GetProcAddress on the loaded module, which is there only when the stand-in was loaded.
#pragma once

#include <windows.h>

extern "C"
{
    // No adapters, nothing withheld, no scripted result, the call count at 0.
    void __cdecl IpRigReset();
    // Lists an adapter with this description (a second plug with the same description replaces it). A
    // null or empty address or gateway, or one that is withheld, is listed as "0.0.0.0".
    void __cdecl IpRigPlugAdapter(const char* description, const char* address, const char* gateway);
    // Takes the adapter with this description off the list.
    void __cdecl IpRigUnplugAdapter(const char* description);
    // Adapters plugged from now on get no address, or no gateway, from the network.
    void __cdecl IpRigWithhold(BOOL address, BOOL gateway);
    // Every later GetAdaptersInfo that has room answers code (0xFFFFFFFF: behave normally again).
    void __cdecl IpRigSetResult(DWORD code);
    // Calls of GetAdaptersInfo since the reset.
    DWORD __cdecl IpRigCallCount();
    // Whether an adapter whose description holds this text is listed.
    BOOL __cdecl IpRigIsListed(const char* descriptionPart);
}
