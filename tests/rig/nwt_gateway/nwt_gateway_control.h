// The control entries of the stand-in gateway library (NwtGatewayDLL.dll), through which a test says
// which port the card's AT traffic goes to, scripts the gateway's answers and reads back what the
// library asked of it. A test reaches them with GetProcAddress on the module the library loaded
// (CNwtGatewayRig wraps that). Every entry may be called from any thread.
#pragma once

#include <windows.h>

// What the gateway answers, one switch each; NwtRigReset restores the defaults in brackets.
enum NWTRIG_SWITCH : DWORD
{
    NWTRIG_MODEM_INSERTED = 0,   // IsModemInserted_DLL [TRUE]
    NWTRIG_PRIMARY_OPENS = 1,    // OpenPrimaryPort_DLL opens the data port [TRUE]
    NWTRIG_SECONDARY_OPENS = 2,  // OpenSecondaryPort_DLL opens the AT port [TRUE]
    NWTRIG_AT_ALLOWED = 3,       // SendingATCmdsAllowed_DLL [TRUE]
    NWTRIG_AT_ON_SECONDARY = 4,  // CanDoATCmdOnSecondaryPort_DLL [TRUE]
    NWTRIG_SECONDARY_FOR_AT = 5, // IsSecondaryPortForATCmds_DLL [FALSE]
    NWTRIG_WRITE_FAILS = 6,      // every NwtWrite_DLL fails [FALSE]
    NWTRIG_DIAL_CONNECTS = 7,    // NwtRasDial_DLL connects through Remote Access [TRUE]
    NWTRIG_READ_BLOCKS = 8,      // NwtRead_DLL blocks until NwtCancelRead_DLL [FALSE]
    NWTRIG_SWITCH_COUNT
};

extern "C"
{
    // Closes the ports, hangs up, forgets the counters and restores every switch.
    void WINAPI NwtRigReset();
    // The COM port ("COM5") that stands for the card's secondary port.
    void WINAPI NwtRigSetPort(LPCSTR portName);
    void WINAPI NwtRigSetSwitch(NWTRIG_SWITCH which, BOOL on);
    // How many times the named entry ("InitCard_DLL") was called since the last reset.
    DWORD WINAPI NwtRigGetCallCount(LPCSTR entryName);
    // How many writes carried exactly these bytes.
    DWORD WINAPI NwtRigCountWrites(LPCSTR text);
    // Set by the entry whenever a read is inside NwtRead_DLL, cleared when it returns; waitable.
    HANDLE WINAPI NwtRigReadInsideEvent();
    // The entry name, window and message of the last dial.
    BOOL WINAPI NwtRigGetLastDial(LPSTR entryName, DWORD entryChars, HWND* hWnd, UINT* message);
}
