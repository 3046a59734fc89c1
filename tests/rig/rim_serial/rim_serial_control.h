// The control entries of the stand-in handheld library (rim_serial.dll and rim_serialV2.dll, one build
// each, each with its own state). A test scripts what the initialisation answers and makes the
// library's own thread ask for the password or log a line, then waits for the driver's answer.
// Every entry may be called from any thread.
#pragma once

#include <windows.h>

extern "C"
{
    // Stops asking, forgets the interface, the counters and the scripted result.
    void WINAPI RimRigReset();
    // What RIM_VSPLibInitializeNotify answers next (default 0, success).
    void WINAPI RimRigSetInitResult(int result);
    // The next initialisation that succeeds has the library's thread ask handlePasswordRequired for each
    // of these counts in turn, each after the last was answered, and returns only then: the handheld's
    // modem port works once it was unlocked.
    void WINAPI RimRigScriptOpening(const int* attemptsLeft, int count);
    // The answers to every request since the last reset, in order: results, and 20 digest bytes each;
    // returns how many there are (at most max are copied).
    int WINAPI RimRigGetAnswers(int* results, BYTE* digests, int max);
    // The library's thread calls handlePasswordRequired(attemptsLeft, digest) on the interface it was given.
    BOOL WINAPI RimRigRequestPassword(int attemptsLeft);
    // The same through handlePasswordRequiredEx, with the middle argument given.
    BOOL WINAPI RimRigRequestPasswordEx(int attemptsLeft, int middle);
    // Waits for the answer to the last request: its result and the 20 digest bytes.
    BOOL WINAPI RimRigWaitForAnswer(DWORD timeoutMs, int* result, BYTE* digest20);
    // The library's thread calls handleLog(level, text).
    BOOL WINAPI RimRigLog(ULONG level, LPCSTR text);
    // Calls of the named entry ("RIM_VSPLibDisconnect") since the last reset, and its last argument.
    DWORD WINAPI RimRigGetCallCount(LPCSTR entryName);
    int WINAPI RimRigLastDisconnectArgument();
}
