// The control entries of the stand-in Huawei host API (Hostapi\HostAPI.dll), through which a test
// scripts the card and reads back what the driver asked of it. Reach them with GetProcAddress.
#pragma once

#include <windows.h>

extern "C"
{
    // Back to a fresh card: PIN "1234", PUK "12345678", PIN check on and not entered, two networks
    // ("26201" home, "262077" other), registered at home; no scripted results; the call log emptied.
    void __cdecl HostRigReset();
    // Every later call of the named entry fails with this error code (0: behave normally again;
    // 0xFFFFFFFF: succeed and send no answer, for the entries whose answer is an event).
    void __cdecl HostRigSetResult(const char* entry, DWORD error);
    DWORD __cdecl HostRigCallCount(const char* entry);
    // PIN1: 1 check off, 2 check on and not entered, 3 blocked.
    void __cdecl HostRigSetSim(BYTE state);
    // Sends an event with a copy of the payload (null: none) from the library's own thread.
    void __cdecl HostRigNotify(DWORD eventId, const void* payload, DWORD bytes);
    BOOL __cdecl HostRigWaitDelivered(DWORD timeoutMs);
    // The two texts of the last SRVUnblockPin, in the order they came.
    void __cdecl HostRigLastUnblock(char* first, char* second, DWORD size);
    // The code of the last accepted selection and its mode.
    DWORD __cdecl HostRigSelected(char* code, DWORD size);
}
