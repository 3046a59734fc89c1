#include "device/sdk/library_binding.h"

#include "support/sondrel/diagnostic.h"

bool LoadVendorLibrary(CLibrary& library, const char* pszName, const VENDOR_LIBRARY_LOG& log)
{
    if (!library.Load(pszName))
    {
        CDiagnostic::Logf(log.pszCategory, log.pszMissing, pszName);
        return false;
    }
    LogVendorLibraryVersion(library, pszName, log);
    return true;
}

bool LoadVendorLibrary(CLibrary& library, const wchar_t* pszPath, const VENDOR_LIBRARY_LOG& log)
{
    if (!library.Load(pszPath))
    {
        CDiagnostic::Logf(log.pszCategory, log.pszMissing, pszPath);
        return false;
    }
    CDiagnostic::Logf(log.pszCategory, log.pszLoaded, pszPath, library.GetVersionText().GetString());
    return true;
}

void LogVendorLibraryVersion(const CLibrary& library, const char* pszName, const VENDOR_LIBRARY_LOG& log)
{
    CDiagnostic::Logf(log.pszCategory, log.pszLoaded, pszName, library.GetVersionText().GetString());
}

void LogMissingVendorEntry(const char* pszName, const VENDOR_LIBRARY_LOG& log)
{
    if (log.pszEntryMissing)
        CDiagnostic::Logf(log.pszCategory, log.pszEntryMissing, pszName);
}
