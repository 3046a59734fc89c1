// CQDRegEntry: one registry key below a root, the way every layer reads and writes the registry.
//
// The entry holds only the root and the key's path; each operation opens the key for what it needs and
// closes it again, so an entry may be kept for long and the key may come and go meanwhile. A null root
// means HKEY_CURRENT_USER.
//
// Absence is not a failure: reading an absent key or value leaves the target unchanged and answers false,
// and an absent key counts no values and no subkeys. Every other failure of the registry (access denied,
// a value of an unusable type, an index past the end, a move onto an existing key) throws CQDException.
//
// Not thread-safe as an object; different entries may be used on different threads.
#pragma once

#include <support/pellum/qd_exception.h>

#include <wan/wan_export.h>
#include <wan/wan_string.h>

#include <windows.h>

#include <string>

class CQDRegEntry
{
public:
    explicit CQDRegEntry(HKEY root = HKEY_CURRENT_USER);
    // bCreate creates the key at once (it is otherwise created by the first SetValue).
    CQDRegEntry(const char* key, HKEY root, bool bCreate = false);

    // Aims the entry at key below root. valueName and defaultValue name the entry's own value, read back
    // by GetString; both may be null.
    void Initialize(const char* key, const char* valueName = nullptr, const char* defaultValue = nullptr,
                    HKEY root = HKEY_CURRENT_USER);

    // Text reads REG_SZ and REG_EXPAND_SZ (unexpanded) as they stand and a REG_DWORD in decimal. A number
    // reads a REG_DWORD, or a text value that is a whole number in C notation (decimal, 0x hex, 0 octal).
    bool GetValue(const char* name, CString& value) const;
    bool GetValue(const char* name, DWORD& value) const;
    bool GetValue(const char* name, int& value) const;
    // The value named by Initialize, or its default when absent.
    CString GetString() const;

    // Creates the key (and the keys above it) when needed.
    void SetValue(const char* name, const char* value);
    void SetValue(const char* name, DWORD value);
    void SetValue(const char* name, int value) { SetValue(name, static_cast<DWORD>(value)); }
    void DeleteValue(const char* name);

    DWORD GetValueCount() const;
    CString GetValueNameAt(DWORD index) const;
    DWORD GetSubKeyCount() const;
    CString GetSubKeyNameAt(DWORD index) const;

    // Renames the subkey from to to, with all its values and subkeys. The source must exist and the
    // target must not, nor may it lie below the source; a copy that fails half-way is removed again and
    // the source stays.
    void MoveSubKey(const char* from, const char* to);
    // Removes the subkey with everything below it; an absent subkey is no failure.
    void DeleteSubKey(const char* name);

    HKEY GetRoot() const { return m_hRoot; }

private:
    HKEY m_hRoot;
    std::string m_strKey;
    std::string m_strValueName;
    std::string m_strDefault;
};
