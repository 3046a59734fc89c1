// Binding of libraries that the system loads at run time by name: vendor SDKs, RAS, the plug-in device.
//
// A binding loads its library with CLibrary, logs the version line that GetVersionText gives, and
// resolves its table of entries into function-pointer members:
//
//     static constexpr LIBRARY_ENTRY<CVendorApi> kEntries[] = {
//         WAN_LIBRARY_ENTRY(CVendorApi, VendorOpen),             // into m_VendorOpen, required
//         LibraryEntry<&CVendorApi::m_Close>("_VendorClose@0"), // a decorated name
//         LibraryEntry<&CVendorApi::m_Extra>("VendorExtra", false),
//     };
//     const LIBRARY_RESOLVE_RESULT result = m_library.ResolveEntries(*this, kEntries, logMissing);
//
// CSharedLibraryBinding gives such a binding its one process-wide instance and its count of users.
#pragma once

#include "platform/handles.h"

#include <wan/wan_string.h>

#include <windows.h>

#include <cstddef>
#include <type_traits>
#include <utility>

// One row of a binding's entry table: the exported name, where the address goes, whether it is needed.
template <typename OWNER> struct LIBRARY_ENTRY
{
    const char* pszName;
    void (*pfnStore)(OWNER& owner, FARPROC pfnEntry);
    bool bRequired;
};

template <typename MEMBER> struct LIBRARY_MEMBER_TRAITS;
template <typename OWNER, typename FUNCTION> struct LIBRARY_MEMBER_TRAITS<FUNCTION OWNER::*>
{
    using OWNER_TYPE = OWNER;
    using FUNCTION_TYPE = FUNCTION;
};

template <auto MEMBER>
void StoreLibraryEntry(typename LIBRARY_MEMBER_TRAITS<decltype(MEMBER)>::OWNER_TYPE& owner, FARPROC pfnEntry)
{
    using FUNCTION = typename LIBRARY_MEMBER_TRAITS<decltype(MEMBER)>::FUNCTION_TYPE;
    static_assert(std::is_pointer_v<FUNCTION> && std::is_function_v<std::remove_pointer_t<FUNCTION>>,
                  "a library entry is stored in a function pointer");
    // Through void(*)(), which stands for any function type, to the entry's own type.
    owner.*MEMBER = reinterpret_cast<FUNCTION>(reinterpret_cast<void (*)()>(pfnEntry));
}

template <auto MEMBER>
constexpr LIBRARY_ENTRY<typename LIBRARY_MEMBER_TRAITS<decltype(MEMBER)>::OWNER_TYPE>
LibraryEntry(const char* pszName, bool bRequired = true)
{
    return {pszName, &StoreLibraryEntry<MEMBER>, bRequired};
}

// The entry `name` stored in the member m_name, required.
#define WAN_LIBRARY_ENTRY(ownerClass, name) LibraryEntry<&ownerClass::m_##name>(#name)

// A binding names each entry once, in a list macro whose rows give the member's pointer type and the
// entry's plain name; a row that looks the entry up by another exported name (a decorated one) gives it
// as a third column, and a list whose entries differ in being required takes a row macro for each kind.
// The rows of a list WAN_VENDOR_ENTRIES(ROW, ROW_AS), one a line in the list's definition:
//
//     ROW(VENDOR_OPEN_FN, VendorOpen)
//     ROW_AS(VENDOR_CLOSE_FN, VendorClose, "_VendorClose@0")
//
// In the class, WAN_VENDOR_ENTRIES(WAN_LIBRARY_MEMBER, WAN_LIBRARY_MEMBER_AS) declares m_VendorOpen and
// m_VendorClose, null until resolved. Where the table is written, with LIBRARY_BINDING naming the binding
// class, WAN_VENDOR_ENTRIES(WAN_LIBRARY_ROW, WAN_LIBRARY_ROW_AS) gives its rows, in the list's order.
#define WAN_LIBRARY_MEMBER(type, name) type m_##name = nullptr;
#define WAN_LIBRARY_MEMBER_AS(type, name, exportedName) type m_##name = nullptr;
#define WAN_LIBRARY_ROW(type, name) LibraryEntry<&LIBRARY_BINDING::m_##name>(#name),
#define WAN_LIBRARY_ROW_AS(type, name, exportedName) LibraryEntry<&LIBRARY_BINDING::m_##name>(exportedName),
#define WAN_LIBRARY_OPTIONAL_ROW(type, name) LibraryEntry<&LIBRARY_BINDING::m_##name>(#name, false),

// Sets every entry of the table back to null, as when it was never resolved.
template <typename OWNER, std::size_t N>
void ClearLibraryEntries(OWNER& owner, const LIBRARY_ENTRY<OWNER> (&entries)[N]) noexcept
{
    for (const LIBRARY_ENTRY<OWNER>& entry : entries)
        entry.pfnStore(owner, nullptr);
}

struct LIBRARY_RESOLVE_RESULT
{
    int nMissing = 0;                              // entries not found, required or not
    int nMissingRequired = 0;                      // required entries not found
    const char* pszFirstMissingRequired = nullptr; // the first of them, by table order
    bool AllRequiredFound() const noexcept { return nMissingRequired == 0; }
};

// The four parts of a file version, most significant first.
struct FILE_VERSION
{
    WORD wParts[4];
};

// "v1.2.3.4".
CString FormatFileVersion(const FILE_VERSION& version);

class CLibrary
{
public:
    CLibrary() noexcept = default;

    // Loads by name or path through the system's search order; false when it cannot be loaded.
    bool Load(LPCSTR pszName);
    bool Load(LPCWSTR pszName);
    void Free() noexcept { m_hModule.Close(); }
    bool IsLoaded() const noexcept { return m_hModule.IsValid(); }
    HMODULE GetHandle() const noexcept { return m_hModule; }
    HMODULE Detach() noexcept { return m_hModule.Detach(); }

    // The full path of the loaded module; empty when none is loaded.
    CString GetFileName() const;
    // The fixed file version of the loaded module's version resource; false when it has none.
    bool GetFileVersion(FILE_VERSION& version) const;
    // The version line's text: "v1.2.3.4", or "version unknown".
    CString GetVersionText() const;

    FARPROC GetProcAddress(LPCSTR pszName) const noexcept
    {
        return IsLoaded() ? ::GetProcAddress(m_hModule, pszName) : nullptr;
    }

    // Stores every entry's address (null when missing) and calls onMissing(entry) for each one missing.
    template <typename OWNER, std::size_t N, typename ON_MISSING>
    LIBRARY_RESOLVE_RESULT ResolveEntries(OWNER& owner, const LIBRARY_ENTRY<OWNER> (&entries)[N],
                                          ON_MISSING&& onMissing) const
    {
        LIBRARY_RESOLVE_RESULT result;
        for (const LIBRARY_ENTRY<OWNER>& entry : entries)
        {
            const FARPROC pfnEntry = GetProcAddress(entry.pszName);
            entry.pfnStore(owner, pfnEntry);
            if (pfnEntry)
                continue;
            ++result.nMissing;
            if (entry.bRequired && result.nMissingRequired++ == 0)
                result.pszFirstMissingRequired = entry.pszName;
            onMissing(entry);
        }
        return result;
    }

    template <typename OWNER, std::size_t N>
    LIBRARY_RESOLVE_RESULT ResolveEntries(OWNER& owner, const LIBRARY_ENTRY<OWNER> (&entries)[N]) const
    {
        return ResolveEntries(owner, entries, [](const LIBRARY_ENTRY<OWNER>&) {});
    }

private:
    CModule m_hModule;
};

// The one process-wide instance of a binding and its count of users. GetInstance makes the binding on
// first use and drops it at once when BINDING::IsBound() says that it did not bind; it counts nothing.
// AddRef counts a user while an instance exists, and the Release that leaves no user deletes it.
template <typename BINDING> class CSharedLibraryBinding
{
public:
    template <typename... ARGS> static BINDING* GetInstance(ARGS&&... args)
    {
        CSingleLock lock(&Lock(), TRUE);
        if (!s_pInstance)
        {
            auto* pBinding = new BINDING(std::forward<ARGS>(args)...);
            if (!pBinding->IsBound())
            {
                delete pBinding;
                return nullptr;
            }
            s_pInstance = pBinding;
        }
        return s_pInstance;
    }

    // GetInstance and AddRef in one step under the lock: the first user's arguments make the binding, and
    // every later user only counts, whatever it asks for.
    template <typename... ARGS> static BINDING* Acquire(ARGS&&... args)
    {
        CSingleLock lock(&Lock(), TRUE);
        BINDING* pBinding = GetInstance(std::forward<ARGS>(args)...);
        if (pBinding)
            ++s_nRefCount;
        return pBinding;
    }

    static void AddRef()
    {
        CSingleLock lock(&Lock(), TRUE);
        if (s_pInstance)
            ++s_nRefCount;
    }

    void Release()
    {
        CSingleLock lock(&Lock(), TRUE);
        if (--s_nRefCount >= 1)
            return;
        s_nRefCount = 0;
        if (s_pInstance == this)
            s_pInstance = nullptr;
        delete static_cast<BINDING*>(this);
    }

    static int GetUserCount()
    {
        CSingleLock lock(&Lock(), TRUE);
        return s_nRefCount;
    }

protected:
    CSharedLibraryBinding() = default;
    ~CSharedLibraryBinding() = default;

private:
    static CCriticalSection& Lock()
    {
        static CCriticalSection s_lock;
        return s_lock;
    }

    static inline BINDING* s_pInstance = nullptr;
    static inline int s_nRefCount = 0;
};
