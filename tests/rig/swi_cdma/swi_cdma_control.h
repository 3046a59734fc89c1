// The control entries of the stand-in Sierra Wireless CDMA SDK (Swi_Cdma1x.dll, Swi_EvdoWrapper.dll,
// Swi_Evdo.dll) and its provisioning library (SwiPsa.dll), through which a test scripts the card and
// reads back what the driver asked of it. Exported by these plain names beside the library's own; reach
// them with GetProcAddress on the loaded module.
#pragma once

#include <windows.h>

extern "C"
{
    // --- the SDK library -----------------------------------------------------------------------------
    // Back to a fresh card: activated, ESN 0x80A1B2C3, number "5551230001", MSID "3105551230", two NAMs
    // with NAM 0 active, MSL 123456, lock code "1234" with the lock check off, digital service at home,
    // signal 70 dB below 1 mW, Mobile IP profile 0 active; no scripted results, the call log emptied.
    void __cdecl SwiCdmaRigReset();
    // Every later call of the named entry answers code (0xFFFFFFFF: behave normally again).
    void __cdecl SwiCdmaRigSetResult(const char* entry, DWORD code);
    // Calls of the named entry since the reset.
    DWORD __cdecl SwiCdmaRigCallCount(const char* entry);
    // Sends notification id with its three values from the library's own thread.
    void __cdecl SwiCdmaRigNotify(DWORD id, DWORD value1, DWORD value2, DWORD value3);
    // Waits until every notification queued so far was handed to the callback.
    BOOL __cdecl SwiCdmaRigWaitDelivered(DWORD timeoutMs);
    // The card's activation, service indication (0, 1, 2) and roaming status.
    void __cdecl SwiCdmaRigSetActivated(BOOL activated);
    void __cdecl SwiCdmaRigSetService(DWORD indication, DWORD roaming);
    // The number and MSID of NAM nam as the card holds them now, into the buffers.
    void __cdecl SwiCdmaRigNam(DWORD nam, char* number, DWORD numberSize, char* msid, DWORD msidSize);

    // --- SwiPsa.dll ------------------------------------------------------------------------------------
    DWORD __cdecl SwiPsaRigCallCount(const char* entry);
    // Waits until the named entry was called at least once.
    BOOL __cdecl SwiPsaRigWaitCall(const char* entry, DWORD timeoutMs);
}
