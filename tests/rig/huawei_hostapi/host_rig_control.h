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
    // A received unread message in SIM storage, as 8-bit text; returns its id.
    DWORD __cdecl HostRigReceive(const char* address, const char* text);
    // The index-th message handed to SMSSendMsg (267 bytes) into record; returns how many were sent.
    DWORD __cdecl HostRigSent(DWORD index, BYTE* record, DWORD size);
    // Messages kept in storage 0 (SIM) or 1 (device); 2: the phonebook's items.
    DWORD __cdecl HostRigStoredCount(BYTE storage);
    // The system mode and the service domain the card reports from now on (a fresh card: 1 and 3).
    void __cdecl HostRigSetService(DWORD systemMode, DWORD domain);
    // The code of the last accepted selection and its mode.
    DWORD __cdecl HostRigSelected(char* code, DWORD size);
}
