// Owners of Windows handles and synchronisation objects.
//
// Each owner closes what it holds when it goes out of scope, so a failed open unwinds by scope. Owners
// move but never copy: one handle has one owner. The objects themselves take no lock.
#pragma once

#include <windows.h>

#include <setupapi.h>

#include <utility>

// What an owner needs to know of one kind of handle: its type, its empty value, what counts as held
// and how it is let go.
struct WAN_KERNEL_HANDLE_TRAITS
{
    using HANDLE_TYPE = HANDLE;
    static constexpr HANDLE Empty() noexcept { return nullptr; }
    // Some calls fail with null, others with INVALID_HANDLE_VALUE; neither is held.
    static bool IsHeld(HANDLE h) noexcept { return h && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};

struct WAN_REGKEY_HANDLE_TRAITS
{
    using HANDLE_TYPE = HKEY;
    static constexpr HKEY Empty() noexcept { return nullptr; }
    static bool IsHeld(HKEY h) noexcept { return h != nullptr; }
    static void Close(HKEY h) noexcept { ::RegCloseKey(h); }
};

struct WAN_MODULE_HANDLE_TRAITS
{
    using HANDLE_TYPE = HMODULE;
    static constexpr HMODULE Empty() noexcept { return nullptr; }
    static bool IsHeld(HMODULE h) noexcept { return h != nullptr; }
    static void Close(HMODULE h) noexcept { ::FreeLibrary(h); }
};

struct WAN_DEVINFO_HANDLE_TRAITS
{
    using HANDLE_TYPE = HDEVINFO;
    static HDEVINFO Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsHeld(HDEVINFO h) noexcept { return h && h != INVALID_HANDLE_VALUE; }
    static void Close(HDEVINFO h) noexcept { ::SetupDiDestroyDeviceInfoList(h); }
};

template <typename TRAITS> class CUniqueHandle
{
public:
    using HANDLE_TYPE = typename TRAITS::HANDLE_TYPE;

    CUniqueHandle() noexcept = default;
    explicit CUniqueHandle(HANDLE_TYPE h) noexcept : m_h(h) {}
    CUniqueHandle(CUniqueHandle&& other) noexcept : m_h(other.Detach()) {}
    CUniqueHandle& operator=(CUniqueHandle&& other) noexcept
    {
        Attach(other.Detach());
        return *this;
    }
    CUniqueHandle(const CUniqueHandle&) = delete;
    CUniqueHandle& operator=(const CUniqueHandle&) = delete;
    ~CUniqueHandle() { Close(); }

    HANDLE_TYPE Get() const noexcept { return m_h; }
    operator HANDLE_TYPE() const noexcept { return m_h; }
    bool IsValid() const noexcept { return TRAITS::IsHeld(m_h); }

    // Takes h, letting go of what was held before (unless it is h itself).
    void Attach(HANDLE_TYPE h) noexcept
    {
        if (h != m_h)
            Close();
        m_h = h;
    }
    HANDLE_TYPE Detach() noexcept { return std::exchange(m_h, TRAITS::Empty()); }
    void Close() noexcept
    {
        if (TRAITS::IsHeld(m_h))
            TRAITS::Close(m_h);
        m_h = TRAITS::Empty();
    }

    // For calls that hand out a handle through a pointer: whatever was held is let go first.
    HANDLE_TYPE* Receive() noexcept
    {
        Close();
        return &m_h;
    }

private:
    HANDLE_TYPE m_h = TRAITS::Empty();
};

using CHandle = CUniqueHandle<WAN_KERNEL_HANDLE_TRAITS>;
using CRegKeyHandle = CUniqueHandle<WAN_REGKEY_HANDLE_TRAITS>;
using CModule = CUniqueHandle<WAN_MODULE_HANDLE_TRAITS>;
using CDevInfoSet = CUniqueHandle<WAN_DEVINFO_HANDLE_TRAITS>;

// A handle of this process to the object behind handle, with the same access; empty when there is none
// or it cannot be made. The copy keeps the object alive after its first owner has closed it.
inline CHandle DuplicateForProcess(HANDLE handle)
{
    CHandle copy;
    if (WAN_KERNEL_HANDLE_TRAITS::IsHeld(handle))
        ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), copy.Receive(), 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
    return copy;
}

// The abort event of a holder: a duplicate of its owner's event, so that the owner's setting reaches it,
// or, when the owner has none or it cannot be duplicated, a manual-reset event of the holder's own.
inline CHandle DuplicateOrCreateEvent(HANDLE ownerEvent)
{
    CHandle event = DuplicateForProcess(ownerEvent);
    if (!event.IsValid())
        event.Attach(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    return event;
}

// ---------------------------------------------------------------------------------------------------

// Something a CSingleLock can hold.
class CSyncObject
{
public:
    virtual ~CSyncObject() = default;
    virtual BOOL Lock(DWORD dwTimeoutMs = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
};

// A kernel event. A failed creation leaves it empty: Lock then fails at once and Set does nothing.
class CEvent : public CSyncObject
{
public:
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCSTR pszName = nullptr,
                    LPSECURITY_ATTRIBUTES pSecurity = nullptr)
        : m_hObject(::CreateEventA(pSecurity, bManualReset, bInitiallyOwn, pszName))
    {
    }

    operator HANDLE() const noexcept { return m_hObject; }
    bool IsValid() const noexcept { return m_hObject.IsValid(); }
    BOOL SetEvent() noexcept { return ::SetEvent(m_hObject); }
    BOOL ResetEvent() noexcept { return ::ResetEvent(m_hObject); }
    bool IsSet() const noexcept { return ::WaitForSingleObject(m_hObject, 0) == WAIT_OBJECT_0; }

    BOOL Lock(DWORD dwTimeoutMs = INFINITE) override
    {
        return ::WaitForSingleObject(m_hObject, dwTimeoutMs) == WAIT_OBJECT_0;
    }
    BOOL Unlock() override { return TRUE; }

private:
    CHandle m_hObject;
};

// A kernel mutex. An abandoned mutex counts as taken: its owner ended, and the next one goes on.
class CMutex : public CSyncObject
{
public:
    explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCSTR pszName = nullptr,
                    LPSECURITY_ATTRIBUTES pSecurity = nullptr)
        : m_hObject(::CreateMutexA(pSecurity, bInitiallyOwn, pszName))
    {
    }

    operator HANDLE() const noexcept { return m_hObject; }
    bool IsValid() const noexcept { return m_hObject.IsValid(); }

    BOOL Lock(DWORD dwTimeoutMs = INFINITE) override
    {
        const DWORD result = ::WaitForSingleObject(m_hObject, dwTimeoutMs);
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    BOOL Unlock() override { return ::ReleaseMutex(m_hObject); }

private:
    CHandle m_hObject;
};

// A re-entrant critical section. It never moves, since Windows keeps pointers into it.
class CCriticalSection : public CSyncObject
{
public:
    CCriticalSection() noexcept { ::InitializeCriticalSection(&m_sect); }
    ~CCriticalSection() override { ::DeleteCriticalSection(&m_sect); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    operator CRITICAL_SECTION*() noexcept { return &m_sect; }

    // A critical section has no time-out: Lock waits as long as it takes.
    BOOL Lock(DWORD /*dwTimeoutMs*/ = INFINITE) override
    {
        ::EnterCriticalSection(&m_sect);
        return TRUE;
    }
    BOOL Unlock() override
    {
        ::LeaveCriticalSection(&m_sect);
        return TRUE;
    }

private:
    CRITICAL_SECTION m_sect;
};

// Holds one CSyncObject for a scope; the destructor lets go of it when it is held.
class CSingleLock
{
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE) : m_pObject(pObject)
    {
        if (bInitialLock)
            Lock();
    }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    ~CSingleLock() { Unlock(); }

    BOOL Lock(DWORD dwTimeoutMs = INFINITE)
    {
        if (!m_bLocked && m_pObject)
            m_bLocked = m_pObject->Lock(dwTimeoutMs) != FALSE;
        return m_bLocked;
    }
    BOOL Unlock()
    {
        if (m_bLocked)
            m_bLocked = m_pObject->Unlock() == FALSE;
        return !m_bLocked;
    }
    BOOL IsLocked() const noexcept { return m_bLocked; }

private:
    CSyncObject* m_pObject;
    bool m_bLocked = false;
};
