// The control entries of the stand-in nwv620.dll, through which a test sets what the card answers over
// the library's second port, makes a call hang or fail, and reads back what the library was asked.
// Exported beside the library's entries by plain names; a test reaches them with GetProcAddress on the
// loaded module.
#pragma once

#include <windows.h>

extern "C"
{
    // The card as it comes: SPC "000000", number "5551230000", MSID "5551239999", EV-DO service at home
    // with signal 79, version 312 of release "R312" built "Jan 02 2007, 10:20:30", build id 4711, no
    // Mobile IP error, on line, every call succeeding at once, every counter 0.
    void __cdecl NwvRigReset();
    // The network-service record: service code, signal value, roaming indicator.
    void __cdecl NwvRigSetService(DWORD service, DWORD signal, DWORD roaming);
    void __cdecl NwvRigSetMipError(BYTE error);
    // The next calls of the named entry return status (and change nothing); FALSE clears it.
    void __cdecl NwvRigForceStatus(const char* entry, int status, BOOL force);
    // Diag_SPC answers result 0 (refused) from its nth call on, counted from now; 0 clears it.
    void __cdecl NwvRigRefuseSpcFromCall(int nth);
    // The next call of the named entry blocks until NotifyDeviceRemoval (then it returns status 0x10),
    // or for delayMs when that is not 0 (then it returns as usual).
    void __cdecl NwvRigHangNext(const char* entry, DWORD delayMs);
    // Waits up to timeoutMs until a call of the named entry is blocked by NwvRigHangNext.
    BOOL __cdecl NwvRigWaitUntilHanging(const char* entry, DWORD timeoutMs);
    int __cdecl NwvRigCallCount(const char* entry);
    // The NAM as the card holds it (buffers of at least 32 characters), and whether it is off line.
    void __cdecl NwvRigGetNam(char* number, char* msid, BOOL* offLine, int* checksums);
}

// The status of a call that NotifyDeviceRemoval released.
constexpr int NWVRIG_STATUS_REMOVED = 0x10;
