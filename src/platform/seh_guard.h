// RunSehGuarded: runs a block of Win32 calls under a structured-exception guard, for the few places where
// a system call is known to fault (a serial driver that overflows the stack after hibernation) and the
// caller must survive it. GCC has no __try, so the guard is a vectored exception handler that, while the
// faulting thread is inside a guarded block, jumps back to the block's start with the exception's code.
//
// The jump skips the frames between the fault and the guard without unwinding them, so the body must be
// plain calls: no object with a destructor may live inside it. Only faults (codes of error severity, such
// as EXCEPTION_ACCESS_VIOLATION and EXCEPTION_STACK_OVERFLOW) are caught; informational exceptions (debug
// output) and C++ exceptions take their usual way.
//
// Any thread may run a guarded block; guards nest, each thread keeping its own innermost one.
#pragma once

#include <windows.h>

#include <malloc.h>

namespace seh_guard_detail
{

struct GUARD_FRAME
{
    void* jump[5]; // the buffer of __builtin_setjmp
    DWORD code;
    GUARD_FRAME* previous;
};

inline thread_local GUARD_FRAME* t_pInnermost = nullptr;

// Exceptions of error severity have both top bits of their code set.
constexpr DWORD SEVERITY_BITS = 0xC0000000;
constexpr DWORD ERROR_SEVERITY = 0xC0000000;

inline LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* info)
{
    GUARD_FRAME* frame = t_pInnermost;
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (frame == nullptr || (code & SEVERITY_BITS) != ERROR_SEVERITY)
        return EXCEPTION_CONTINUE_SEARCH;
    frame->code = code;
    t_pInnermost = frame->previous;
    __builtin_longjmp(frame->jump, 1);
}

inline void InstallHandler()
{
    // First in the chain, once for the process; it stays installed, since it does nothing outside a guard.
    static const PVOID handler = ::AddVectoredExceptionHandler(TRUE, GuardHandler);
    (void)handler;
}

} // namespace seh_guard_detail

// Runs body() and answers 0, or the code of the structured exception that ended it early. After
// EXCEPTION_STACK_OVERFLOW the thread's stack guard page is gone: call RestoreStackGuard.
template <typename BODY> DWORD RunSehGuarded(BODY&& body)
{
    using namespace seh_guard_detail;
    InstallHandler();
    GUARD_FRAME frame{};
    frame.previous = t_pInnermost;
    if (__builtin_setjmp(frame.jump) != 0)
        return frame.code; // the handler has made the previous guard the innermost again
    t_pInnermost = &frame;
    body();
    t_pInnermost = frame.previous;
    return 0;
}

// Puts the guard page back below the stack after a stack overflow was caught, so that the next overflow
// raises EXCEPTION_STACK_OVERFLOW again instead of ending the process.
inline bool RestoreStackGuard()
{
    return _resetstkoflw() != 0;
}
