// The control entries of the stand-in SWI library (Swi32_ac710.dll) and power API (SwiHpAux.dll),
// through which a test scripts the card and reads back what the driver asked of it. Exported by these
// plain names beside the library's own; reach them with GetProcAddress on the loaded module.
#pragma once

#include <windows.h>

extern "C"
{
    // --- Swi32_ac710.dll -------------------------------------------------------------------------------
    // Back to a fresh card: SIM with PIN "1234" and PUK "12345678", PIN check on, PIN required, card
    // model 11 (MC8755), two networks, no scripted results; the call log emptied.
    void __cdecl SwiRigReset();
    // Every later call of the named entry answers code (0xFFFFFFFF: behave normally again).
    void __cdecl SwiRigSetResult(const char* entry, DWORD code);
    // Calls of the named entry since the reset.
    DWORD __cdecl SwiRigCallCount(const char* entry);
    // The notification ids enabled with SwiNotify, in order, into ids; returns how many there were.
    DWORD __cdecl SwiRigEnabledNotifications(DWORD* ids, DWORD capacity);
    void __cdecl SwiRigSetAirCardType(DWORD type);
    // The SIM: 0 ready without PIN check, 1 PIN required, 2 PUK required, 3 missing.
    void __cdecl SwiRigSetSim(DWORD state);
    // Sends a notification of the given bytes (at most 1,444) from the library's own thread.
    void __cdecl SwiRigNotify(const BYTE* record, DWORD bytes);
    // Waits until every notification queued so far was handed to the callback.
    BOOL __cdecl SwiRigWaitDelivered(DWORD timeoutMs);
    // The ids of the last verify request and its codes, for assertions.
    DWORD __cdecl SwiRigLastVerifyType();

    // --- SwiHpAux.dll ----------------------------------------------------------------------------------
    void __cdecl SwiRigPowerReset(int state);
    // Calls of a power entry made on a thread other than the one that initialised the API.
    DWORD __cdecl SwiRigPowerWrongThreadCalls();
    void __cdecl SwiRigPowerSetResult(const char* entry, int code);
    int __cdecl SwiRigPowerState();
    // The module's own switch: the state changes and the callback hears it from the API's thread.
    void __cdecl SwiRigPowerSwitch(int state);
    BOOL __cdecl SwiRigPowerWaitDelivered(DWORD timeoutMs);
}
