// The entry shapes of an SDK whose entries answer a DWORD code and take the caller's time-out last:
// one that hands out a value of the card, one that keeps one, one that writes a text of the card into
// the caller's buffer. Each expands in a stand-in that defines SCRIPTED(name) (counts the call and
// returns its scripted result, if any), SCRIPTED_LOCKED(name) (the same, then the card's state s, locked)
// and kOk.
#pragma once

#include "stand_in/module.h"

#define STAND_IN_REPORTS(name, type, value)                                                                  \
    DWORD __cdecl name(type* out, DWORD)                                                                     \
    {                                                                                                        \
        SCRIPTED_LOCKED(#name);                                                                              \
        *out = value;                                                                                        \
        return kOk;                                                                                          \
    }

#define STAND_IN_KEEPS(name, type, field)                                                                    \
    DWORD __cdecl name(type in, DWORD)                                                                       \
    {                                                                                                        \
        SCRIPTED_LOCKED(#name);                                                                              \
        s.field = in;                                                                                        \
        return kOk;                                                                                          \
    }

#define STAND_IN_TEXT(name, text)                                                                            \
    DWORD __cdecl name(char* buffer, DWORD size, DWORD)                                                      \
    {                                                                                                        \
        SCRIPTED(#name);                                                                                     \
        stand_in::WriteText(buffer, size, text);                                                             \
        return kOk;                                                                                          \
    }
