// The control entries of the stand-in SWI library (Swi32_ac710.dll) and power API (SwiHpAux.dll),
// through which a test scripts the card and reads back what the driver asked of it. Exported by these
// plain names beside the library's own; reach them with GetProcAddress on the loaded module.
#pragma once

#include <windows.h>

// What ails the card (SwiRigSetFault).
enum SWI_RIG_FAULT : DWORD
{
    SWI_RIG_FAULT_NONE = 0,
    SWI_RIG_FAULT_GONE = 1,    // pulled out: every call fails at once, nothing is notified
    SWI_RIG_FAULT_SILENT = 2,  // every call times out; notifications wait until the card speaks again
    SWI_RIG_FAULT_GARBLED = 3, // every call answers a code that means nothing
};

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
    // The band the card uses: 0xFFFF automatic (after a reset), else the last one set.
    DWORD __cdecl SwiRigBand();
    // The MCC and MNC of the network record that the last manual selection handed back, as coded there.
    void __cdecl SwiRigLastSelection(DWORD* mcc, DWORD* mnc);
    // While set, an operator selection is accepted but the card never reports its outcome.
    void __cdecl SwiRigSilentSelection(BOOL silent);
    // The profiles (16 on a 3G card, the first 3 on a 2G one): bit n of writeProtected protects profile
    // n; activeProfile 0 means no session.
    void __cdecl SwiRigSetProfiles(DWORD writeProtected, DWORD activeProfile);
    // The APN and library PDP type that profile n holds; 1 when it was erased since the reset.
    DWORD __cdecl SwiRigProfile(DWORD number, char* apn, DWORD size, DWORD* pdpType);
    DWORD __cdecl SwiRigActiveProfile();
    // The SIM phonebook's entry at index (from 0): its name and number, "+" first when international; 0
    // when there is none. A fresh card holds Anna (+1234) at 0 and Bert (555) at 3, of 250 places.
    // A message arrives in the SIM: its identifier, originator ("+" first when international) and text as
    // GSM 7-bit codes, one a byte; the card reports the storage change.
    void __cdecl SwiRigReceiveSms(DWORD id, const char* origin, const char* text);
    // Messages sent since the reset; the last stored one's destination block (32 bytes), coding word (4)
    // and user data, into bytes.
    DWORD __cdecl SwiRigLastSent(BYTE* bytes, DWORD capacity, DWORD* length);
    // What the store notification of later messages reports; 0 stored.
    void __cdecl SwiRigSetStoreResult(DWORD result);
    // What the send notification of later messages reports; 0 sent.
    void __cdecl SwiRigSetSendResult(DWORD result);
    // While held, an activation returns only once its session report was handed to the callback and the
    // hold is lifted; SwiRigWaitActivationHeld waits until one is held so.
    void __cdecl SwiRigHoldActivation(BOOL hold);
    BOOL __cdecl SwiRigWaitActivationHeld(DWORD timeoutMs);
    // The network ends the packet session with that cause; the card reports it.
    void __cdecl SwiRigDropSession(DWORD cause);
    DWORD __cdecl SwiRigContact(DWORD index, char* name, DWORD nameSize, char* number, DWORD numberSize);
    void __cdecl SwiRigSetFault(DWORD fault);
    // The next call of the named entry is held, as a card that takes its time over it, until
    // SwiRigReleaseStalled or until the library would give up on it (it then answers a time-out);
    // SwiRigWaitStalled waits until a call is held so.
    void __cdecl SwiRigStallNextCall(const char* entry);
    BOOL __cdecl SwiRigWaitStalled(DWORD timeoutMs);
    void __cdecl SwiRigReleaseStalled();
    // The named entry answers code once, at its call after the next `after` calls, which go as usual.
    void __cdecl SwiRigFailOnce(const char* entry, DWORD after, DWORD code);
    // Sends count nonsense notifications: ids known and unknown, bodies of noise, lengths that lie.
    void __cdecl SwiRigNotifyNonsense(DWORD count);

    // --- SwiHpAux.dll ----------------------------------------------------------------------------------
    void __cdecl SwiRigPowerReset(int state);
    // Calls of a power entry made on a thread other than the one that initialised the API.
    DWORD __cdecl SwiRigPowerWrongThreadCalls();
    void __cdecl SwiRigPowerSetResult(const char* entry, int code);
    int __cdecl SwiRigPowerState();
    // The module's own switch: the state changes and the callback hears it from the API's thread.
    void __cdecl SwiRigPowerSwitch(int state);
    BOOL __cdecl SwiRigPowerWaitDelivered(DWORD timeoutMs);
    // Whether a host's callback is registered now.
    BOOL __cdecl SwiRigPowerCallbackSet();
}
