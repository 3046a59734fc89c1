// Every line of the plug-in device goes to the category "DYNAMIC DEVICE".
#pragma once

#include "support/sondrel/diagnostic.h"

inline constexpr char kDynamicDeviceLog[] = "DYNAMIC DEVICE";

inline void DynamicDeviceLog(const char* text)
{
    CDiagnostic::Log(kDynamicDeviceLog, text);
}

template <typename... ARGS> void DynamicDeviceLogf(const char* format, ARGS... args)
{
    CDiagnostic::Logf(kDynamicDeviceLog, format, args...);
}
