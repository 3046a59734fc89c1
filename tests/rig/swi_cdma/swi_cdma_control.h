// The control entries of the stand-in Sierra Wireless CDMA SDK (Swi_Cdma1x.dll, Swi_EvdoWrapper.dll,
// Swi_Evdo.dll, swi_evdomx.dll) and its provisioning library (SwiPsa.dll), through which a test scripts the
// card and reads back what the driver asked of it. Exported by these plain names beside the library's own;
// reach them with GetProcAddress on the loaded module.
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
    // Holds the notifications back in the library's queue (TRUE) until released (FALSE).
    void __cdecl SwiCdmaRigHoldDelivery(BOOL hold);
    // The card's confirmation of a hang-up comes before the command returns: SwiSetCallDisconnectCmd
    // returns only once the caller has set handled, having handled that confirmation (null: at once).
    void __cdecl SwiCdmaRigConfirmHangUpFirst(HANDLE handled);
    // A card slow to end a call: SwiSetCallDisconnectCmd answers only ms after the call was ended (0: at
    // once).
    void __cdecl SwiCdmaRigSetHangUpTime(DWORD ms);
    // Waits until a SwiSetCallDisconnectCmd since the reset has ended the call; on a slow card its
    // caller then waits for the answer.
    BOOL __cdecl SwiCdmaRigWaitHungUp(DWORD timeoutMs);
    // Waits until every notification queued so far was handed to the callback.
    BOOL __cdecl SwiCdmaRigWaitDelivered(DWORD timeoutMs);
    // The card's activation, service indication (0, 1, 2) and roaming status.
    void __cdecl SwiCdmaRigSetActivated(BOOL activated);
    void __cdecl SwiCdmaRigSetService(DWORD indication, DWORD roaming);
    // Whether an originated call brings up PPP and the call-connected notification; a call that does
    // not stays up on the card, silent, until it is hung up.
    void __cdecl SwiCdmaRigSetCallComesUp(BOOL comesUp);
    // The card resets itself during the call-th SwiIsModemReady from now, reporting so by notification
    // id (45 reset, 46 power) before that call returns.
    void __cdecl SwiCdmaRigResetDuringReady(DWORD call, DWORD id);
    // Whether the card holds a call now.
    BOOL __cdecl SwiCdmaRigCallUp();
    // The card's EV-DO service (0 none), which the wrapper library answers and reports by its
    // notification when it changes.
    void __cdecl SwiCdmaRigSetHdrService(WORD state);
    // The card's lock-code check (on or off) and whether the card is locked now; the lock code is "1234".
    void __cdecl SwiCdmaRigSetLock(WORD lockCheck, WORD locked);
    // A message arrives: it is new until the library hands it over, and the library reports the new
    // messages by its SMS status notification. One whose text begins "//IOTA" is a provisioning trigger.
    void __cdecl SwiCdmaRigReceiveSms(const char* text);
    // The trigger text that the last provisioning session was given ("" for none).
    void __cdecl SwiCdmaRigLastIotaTrigger(char* text, DWORD size);
    // The number and MSID of NAM nam as the card holds them now, into the buffers.
    void __cdecl SwiCdmaRigNam(DWORD nam, char* number, DWORD numberSize, char* msid, DWORD msidSize);

    // --- swi_evdomx.dll, the EV-DO library ------------------------------------------------------------
    // After the reset the EV-DO card is an AC595 with IOTA switched on, sessions that end in success,
    // calls that come up, the base station at 47 36' 12" and -122 19' 48", and two Mobile IP profiles
    // with profile 1 active.
    // IOTA switched off on the card (disabled), and how the next session ends (0 success, 1 failure).
    void __cdecl SwiEvdoRigSetIota(DWORD disabled, DWORD endStatus);
    // The base station's coordinates, in quarter arc-seconds.
    void __cdecl SwiEvdoRigSetPosition(LONG first, LONG second);
    // The number of Mobile IP profiles that the card answers for.
    void __cdecl SwiEvdoRigSetProfileCount(DWORD count);
    // A profile as the card holds it now.
    BOOL __cdecl SwiEvdoRigProfile(DWORD profile, char* nai, DWORD naiSize, DWORD* home, DWORD* primary);
    // Sends the PPP notification with its state and reason text.
    void __cdecl SwiEvdoRigNotifyPpp(DWORD state, const char* reason);

    // --- SwiPsa.dll ------------------------------------------------------------------------------------
    DWORD __cdecl SwiPsaRigCallCount(const char* entry);
    // Waits until the named entry was called at least once.
    BOOL __cdecl SwiPsaRigWaitCall(const char* entry, DWORD timeoutMs);
    // What every later step of a session answers: 4 provisioned (the start), 3 failed, 2 still running.
    void __cdecl SwiPsaRigSetSessionEnd(int result);
}
