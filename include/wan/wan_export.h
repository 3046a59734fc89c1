// Export and calling-convention macros of the library's public surface.
#pragma once

#if defined(WAN_BUILD_DLL)
#define WAN_API __declspec(dllexport)
#else
#define WAN_API __declspec(dllimport)
#endif

// Exported C entry points keep their plain names: no C++ decoration, the default calling convention.
#define WAN_C_API extern "C" WAN_API
