// The log of device detection: every line of the detection code goes to the category "WAN DM".
#pragma once

#include <support/sondrel/diagnostic.h>

inline void DetectionLog(const char* text)
{
    CDiagnostic::Log("WAN DM", text);
}

template <typename... ARGS> void DetectionLogf(const char* format, ARGS... args)
{
    CDiagnostic::Logf("WAN DM", format, args...);
}
