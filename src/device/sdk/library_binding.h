// What every binding of a vendor library logs as it binds: the line for a library that does not load,
// the version line of one that does, and the line for each entry it lacks. Each binding keeps its own
// texts in a VENDOR_LIBRARY_LOG; the steps between the lines (fallbacks, extra libraries, the start of
// the library) stay with the binding.
//
// Threads: whatever thread makes the binding; nothing here keeps state.
#pragma once

#include "platform/library.h"

#include <cstddef>

struct VENDOR_LIBRARY_LOG
{
    const char* pszCategory;
    // "Missing ... %s": %s is the name the library was loaded by (%S for a wide path). A text without
    // it names the library itself, as the binding's users know it.
    const char* pszMissing;
    // "C... %s %s": the name the library was loaded by (%S for a wide path), then its version text.
    const char* pszLoaded;
    // "... entry %s not found": the name the entry was looked up by. Null: no entry is logged.
    const char* pszEntryMissing;
    // False: only the required entries that are missing are logged.
    bool bLogOptionalEntries = true;
};

// Loads the library by name, or by a wide path, and logs the missing line or the version line; false
// when it did not load.
bool LoadVendorLibrary(CLibrary& library, const char* pszName, const VENDOR_LIBRARY_LOG& log);
bool LoadVendorLibrary(CLibrary& library, const wchar_t* pszPath, const VENDOR_LIBRARY_LOG& log);

// The version line of a library that loaded under pszName.
void LogVendorLibraryVersion(const CLibrary& library, const char* pszName, const VENDOR_LIBRARY_LOG& log);

// The missing-entry line for the entry looked up as pszName.
void LogMissingVendorEntry(const char* pszName, const VENDOR_LIBRARY_LOG& log);

// Resolves the table into the binding, logging each missing entry as the log asks.
template <typename OWNER, std::size_t N>
LIBRARY_RESOLVE_RESULT ResolveVendorEntries(const CLibrary& library, OWNER& owner,
                                            const LIBRARY_ENTRY<OWNER> (&entries)[N],
                                            const VENDOR_LIBRARY_LOG& log)
{
    return library.ResolveEntries(owner, entries,
                                  [&log](const LIBRARY_ENTRY<OWNER>& entry)
                                  {
                                      if (entry.bRequired || log.bLogOptionalEntries)
                                          LogMissingVendorEntry(entry.pszName, log);
                                  });
}
