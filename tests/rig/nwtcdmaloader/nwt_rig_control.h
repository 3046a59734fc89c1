// The control entries of the stand-in nwtcdmaloader.dll, through which a test sets what the card's
// diagnostic channel answers and reads back what the library asked of it. Exported beside the
// library's entries by plain names; a test reaches them with GetProcAddress on the loaded module.
#pragma once

#include <windows.h>

// How many times Diag_Mode_Detect answers "not yet" before the card answers; NWTRIG_NEVER forever.
constexpr int NWTRIG_NEVER = -1;

extern "C"
{
    // The card as it comes: SPC "000000", NAM number "5551230000", MSID "5551239999", signal level 3,
    // on line, diagnostic mode at once, every call succeeding, every counter 0.
    void __cdecl NwtRigReset();
    void __cdecl NwtRigSetModeDetectDelay(int calls);
    void __cdecl NwtRigSetRssiLevel(int level);
    // The snapshot text: fields separated by blanks.
    void __cdecl NwtRigSetSnapshot(const char* text);
    // The next calls of the named entry return result (and change nothing); FALSE clears it.
    void __cdecl NwtRigForceResult(const char* entry, int result, BOOL force);
    int __cdecl NwtRigCallCount(const char* entry);
    // The NAM as the card holds it (buffers of at least 16 characters), and whether it is off line.
    void __cdecl NwtRigGetNam(char* number, char* msid, BOOL* offLine, BOOL* serviceMode);
}
