// A stand-in for Nokia's WWAN SDK, so far for binding it: every entry answers success and counts its
// calls. The builds differ only in their .def file: with every entry, without the optional ICCID entry,
// and without the required SIM-lock entry.
#include <windows.h>

namespace
{

volatile LONG g_nCalls = 0;

} // namespace

extern "C"
{
    DWORD __cdecl WwanRigUnscripted()
    {
        ::InterlockedIncrement(&g_nCalls);
        return 0;
    }
    // Calls of any entry since the library was loaded.
    DWORD __cdecl WwanRigCallCount()
    {
        return static_cast<DWORD>(g_nCalls);
    }
}
