// The control entries of the stand-in WWAN SDK (WwanSDK.dll), through which a test scripts the card and
// reads back what the driver asked of it. Reach them with GetProcAddress.
#pragma once

#include <windows.h>

extern "C"
{
    // Back to a fresh card: SIM state 2 (usable), PIN "1234" required (PIN state 4), PUK "12345678";
    // registered at home on UMTS (network type 2, 3G bearer value 1) with 64 % signal, operator
    // "Velnor Net", automatic selection, system lock 0, radio on; two operators in a scan ("Velnor Net"
    // status 2, "Other Net" status 1); connects are answered; no scripted results, no messages, no
    // subscriptions; the call counts emptied.
    void __cdecl WwanRigReset();
    // Every later call of the named entry answers this code (0: behave normally again).
    void __cdecl WwanRigSetResult(const char* entry, DWORD code);
    DWORD __cdecl WwanRigCallCount(const char* entry);
    void __cdecl WwanRigSetSimState(DWORD state);
    void __cdecl WwanRigSetPinState(DWORD state);
    // WwanEnablePin accepts the PIN but leaves the PIN state as it was.
    void __cdecl WwanRigIgnorePinEnable(BOOL ignore);
    void __cdecl WwanRigSetRegistration(DWORD value);
    void __cdecl WwanRigSetOperatorSelectionMode(DWORD mode);
    DWORD __cdecl WwanRigOperatorSelectionMode();
    // The operator of the last WwanSetOperator, 0 when none.
    DWORD __cdecl WwanRigSelectedOperator();
    DWORD __cdecl WwanRigSystemLock();
    // WwanSetSystemLock answers success but keeps the lock.
    void __cdecl WwanRigIgnoreSystemLock(BOOL ignore);
    DWORD __cdecl WwanRigRadioStatus();
    // How a connect is answered: 0 up, 1 never (no return event), 2 returned without a connection.
    void __cdecl WwanRigSetConnectAnswer(DWORD answer);
    // The card drops the data connection by itself, as a lost network does.
    void __cdecl WwanRigDropConnection();
    DWORD __cdecl WwanRigDataConnectionStatus();
    // The APN, user and password of the last WwanConnect, separated by '|'.
    void __cdecl WwanRigLastConnect(char* text, DWORD size);
    void __cdecl WwanRigSetCounters(ULONGLONG received, ULONGLONG sent, DWORD speed);
    // The send status that the next messages report: 1 sent, anything else failed.
    void __cdecl WwanRigSetSendStatus(DWORD parameter);
    // The index-th message handed to WwanSendSMS: the record's first 56 bytes (pointer field left out)
    // and its user data. Returns how many were sent; *userDataBytes is the record's byte count.
    DWORD __cdecl WwanRigSent(DWORD index, BYTE* record56, BYTE* userData, DWORD userDataSize,
                              DWORD* userDataBytes);
    // A message for WwanReceiveSMS: data coding scheme, originator (TP address field), the seven
    // time-stamp bytes and the user data, handed out `deliveries` times before it is gone.
    void __cdecl WwanRigReceive(BYTE scheme, const BYTE* origin, DWORD originBytes, const BYTE* stamp7,
                                const BYTE* userData, DWORD userDataBytes, DWORD deliveries);
    // Sends an event from the library's own thread to the subscribed callback.
    void __cdecl WwanRigNotify(DWORD eventId, DWORD parameter);
    // Events subscribed and not unsubscribed.
    DWORD __cdecl WwanRigSubscribedCount();
    // The library is initialised (WwanInitialize without WwanUninitialize).
    BOOL __cdecl WwanRigInitialized();
}
