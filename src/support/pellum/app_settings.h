// Process-wide settings that the host hands to the library at start-up: the vendor and application names,
// the registry root of the system's own values, and whether XML files are kept enciphered.
//
// Set on the host's thread before the library is used and read from any thread; a lock guards them.
#pragma once

#include <wan/wan_export.h>
#include <wan/wan_string.h>

#include <windows.h>

// The directory of the host's executable, without a final separator.
CString GetExeDirectory();

class CAppSettings
{
public:
    static void SetVendorAppName(const char* vendor, const char* application);
    static CString GetVendorName();
    static CString GetAppName();

    // The root below which the system's own keys ("Wan" and below) lie; null when the host chose none,
    // and then the registry classes use HKEY_CURRENT_USER.
    static void SetRegistryRoot(HKEY root);
    static HKEY RegRoot();

    // Off unless the host switches it on: then the XML files read through CBaseXML also get an
    // enciphered copy (CDefaultEncryption).
    static bool EncryptionEnabled();
    static void SetEncryptionEnabled(bool enabled);
};
