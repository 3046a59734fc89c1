#include "cdmasdk/novatel/nwt_evdo_loader.h"

#include "device/sdk/library_binding.h"
#include "platform/thread.h"

#include <support/pellum/app_settings.h>
#include <support/pellum/reg_entry.h>
#include <support/sondrel/diagnostic.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{

constexpr const char* LOG_CATEGORY = "CDMA DEVICE";
constexpr const char* TIMEOUTS_KEY = "Wan\\Timeouts";
constexpr const char* DEFAULT_VALUE = "Default";
constexpr WORD STATUS_MASK = 0xFFFF;
constexpr int NAM = 0;

using LIBRARY_BINDING = CNwtEvdoLoader;

constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kEntries[] = {WAN_NWT_EVDO_ENTRIES(WAN_LIBRARY_ROW)};
static_assert(std::size(kEntries) == 21);

constexpr VENDOR_LIBRARY_LOG kLog = {
    .pszCategory = LOG_CATEGORY,
    .pszMissing = "Missing Novatel %s",
    .pszLoaded = "CNwtEvdoLoader %s %s",
    .pszEntryMissing = "Novatel EVDO API entry %s not found",
};

// The first comma-separated field of a time-out value in C notation; the default when it is empty.
DWORD FirstTimeoutField(const CString& text, DWORD defaultTimeout)
{
    const char* begin = text.GetString();
    const size_t length = std::strcspn(begin, ",");
    if (length == 0)
        return defaultTimeout;
    return DWORD(std::strtol(CString(begin, int(length)).GetString(), nullptr, 0));
}

HKEY ApplicationRoot()
{
    const HKEY root = CAppSettings::RegRoot();
    return root ? root : HKEY_CURRENT_USER;
}

} // namespace

CNwtEvdoLoader::CNwtEvdoLoader()
{
    if (!LoadVendorLibrary(m_library, LIBRARY_NAME, kLog))
        return;
    const LIBRARY_RESOLVE_RESULT resolved = ResolveVendorEntries(m_library, *this, kEntries, kLog);
    bool bound = resolved.AllRequiredFound();
    if (bound)
    {
        m_bWatchEnabled = TRUE;
        bound = StartWatchdog();
        LoadTimeouts();
    }
    if (bound)
    {
        const int status = Watched("Loader_Initialize", m_Loader_Initialize, 0);
        if (status != 0)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "CNwtEvdoLoader: Loader_Initialize failed (%d)", status);
            bound = false;
        }
    }
    if (!bound)
        Unload();
}

CNwtEvdoLoader::~CNwtEvdoLoader()
{
    if (m_library.IsLoaded())
        Watched("Loader_Cleanup", m_Loader_Cleanup);
    Unload();
    m_TimeoutMap.RemoveAll();
}

CNwtEvdoLoader* CNwtEvdoLoader::GetInstance()
{
    return CSharedLibraryBinding<CNwtEvdoLoader>::GetInstance();
}

bool CNwtEvdoLoader::StartWatchdog()
{
    auto watch = std::make_unique<NWT_CALL_WATCH>();
    HANDLE* events[] = {&watch->m_hStop, &watch->m_hStart, &watch->m_hEnd, &watch->m_hDone, &watch->m_hIdle};
    for (HANDLE* event : events)
        *event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (watch->m_hIdle)
        SetEvent(watch->m_hIdle);
    watch->m_pfnOnTimeout = m_NotifyDeviceRemoval;
    m_pWatch = std::move(watch);
    for (HANDLE* event : events)
        if (*event == nullptr)
            return false;
    m_hWatchdog = BeginThreadEx(&CNwtEvdoLoader::WatchdogThread, m_pWatch.get());
    if (!m_hWatchdog.IsValid())
    {
        CDiagnostic::Log(LOG_CATEGORY, "CNwtEvdoLoader: the call watch could not be started");
        return false;
    }
    return true;
}

void CNwtEvdoLoader::Unload()
{
    if (m_pWatch)
    {
        NWT_CALL_WATCH* watch = m_pWatch.get();
        bool ended = true;
        if (m_hWatchdog.IsValid())
        {
            // A call still timed is given up on as the thread stops, so that it returns.
            SetEvent(watch->m_hStop);
            ended = WaitForSingleObject(m_hWatchdog, WATCHDOG_STOP_MS) == WAIT_OBJECT_0;
        }
        // Calls of other threads may still be on their way out of the library.
        const bool idle = ended && WaitForSingleObject(watch->m_hIdle, CALLS_LEAVE_MS) == WAIT_OBJECT_0;
        if (!idle)
        {
            // Neither the library nor the record may go while a thread can still be inside or use them.
            CDiagnostic::Log(LOG_CATEGORY, "CNwtEvdoLoader: a call did not return; the library stays loaded");
            m_bWatchEnabled = FALSE;
            m_hWatchdog.Detach();
            m_pWatch.release();
            m_library.Detach();
            return;
        }
        m_bWatchEnabled = FALSE;
        CSingleLock(&watch->m_lock, TRUE).Unlock(); // the last caller has left EndWait
        for (HANDLE event : {watch->m_hStop, watch->m_hStart, watch->m_hEnd, watch->m_hDone, watch->m_hIdle})
            if (event)
                CloseHandle(event);
        m_pWatch.reset();
        m_hWatchdog.Close();
    }
    m_bWatchEnabled = FALSE;
    m_library.Free();
}

void CNwtEvdoLoader::LoadTimeouts()
{
    m_dwDefaultTimeout = DEFAULT_TIMEOUT_MS;
    try
    {
        const CQDRegEntry machine(TIMEOUTS_KEY, HKEY_LOCAL_MACHINE);
        CString text;
        if (CQDRegEntry(TIMEOUTS_KEY, HKEY_CURRENT_USER).GetValue(DEFAULT_VALUE, text) ||
            machine.GetValue(DEFAULT_VALUE, text))
            m_dwDefaultTimeout = DWORD(std::strtol(text.GetString(), nullptr, 0));
        // The machine's values first; the application's replace those of the same name.
        LoadTimeoutValues(machine);
        LoadTimeoutValues(CQDRegEntry(TIMEOUTS_KEY, ApplicationRoot()));
    }
    catch (const CQDException& e)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CNwtEvdoLoader: reading the time-outs failed - %s",
                          e.GetErrorText());
    }
}

void CNwtEvdoLoader::LoadTimeoutValues(const CQDRegEntry& key)
{
    for (DWORD index = key.GetValueCount(); index-- > 0;)
    {
        const CString name = key.GetValueNameAt(index);
        if (name.CompareNoCase(DEFAULT_VALUE) == 0)
            continue;
        CString text;
        key.GetValue(name, text);
        const DWORD timeout = FirstTimeoutField(text, m_dwDefaultTimeout);
        m_TimeoutMap.SetAt(name, reinterpret_cast<void*>(static_cast<uintptr_t>(timeout)));
    }
}

DWORD CNwtEvdoLoader::TimeoutFor(const char* entry) const
{
    void* value = nullptr;
    if (m_TimeoutMap.Lookup(entry, value) && value != nullptr)
        return DWORD(reinterpret_cast<uintptr_t>(value));
    return m_dwDefaultTimeout;
}

DWORD CNwtEvdoLoader::StartWait(const char* entry)
{
    if (!m_bWatchEnabled || !m_pWatch)
        return 0;
    NWT_CALL_WATCH& watch = *m_pWatch;
    const DWORD timeout = TimeoutFor(entry);
    DWORD call = 0;
    {
        CSingleLock lock(&watch.m_lock, TRUE);
        // Told by the caller that starts it, not by the watchdog, which may not have run since the call
        // before began.
        const bool alreadyWatching =
            std::any_of(watch.m_running.begin(), watch.m_running.end(),
                        [](const auto& running) { return !running.second.bGivenUp; });
        if (alreadyWatching)
            CDiagnostic::Logf(LOG_CATEGORY,
                              "CNwtEvdoLoader : ERROR Already waiting on NVT Func when start Wait called: %s",
                              entry);
        call = ++watch.m_dwLastCall;
        if (call == 0) // the numbers wrapped: 0 stands for "no call"
            call = ++watch.m_dwLastCall;
        watch.m_running[call] = {GetTickCount() + timeout, false};
        ResetEvent(watch.m_hIdle);
    }
    SetEvent(watch.m_hStart);
    return call;
}

void CNwtEvdoLoader::EndWait(const char*, DWORD call)
{
    if (!m_pWatch || call == 0)
        return;
    NWT_CALL_WATCH& watch = *m_pWatch;
    // Both signals under the lock: once the binding's end sees the library idle and has taken the lock
    // in turn, no caller touches the record again.
    CSingleLock lock(&watch.m_lock, TRUE);
    watch.m_running.erase(call);
    SetEvent(watch.m_hEnd);
    if (watch.m_running.empty())
        SetEvent(watch.m_hIdle);
}

unsigned __stdcall CNwtEvdoLoader::WatchdogThread(void* record)
{
    NWT_CALL_WATCH& watch = *static_cast<NWT_CALL_WATCH*>(record);
    const HANDLE events[] = {watch.m_hStop, watch.m_hStart, watch.m_hEnd};
    DWORD wait = INFINITE;
    for (;;)
    {
        const DWORD signalled = WaitForMultipleObjects(3, events, FALSE, wait);
        if (signalled != WAIT_OBJECT_0 + 1 && signalled != WAIT_OBJECT_0 + 2 && signalled != WAIT_TIMEOUT)
            break; // the stop, or a wait that failed
        // Cleared before the state is read, so that a start or an end after the read wakes the loop again.
        ResetEvent(watch.m_hStart);
        ResetEvent(watch.m_hEnd);
        bool giveUp = false;
        {
            CSingleLock lock(&watch.m_lock, TRUE);
            // Each call that overran is given up on once; one removal releases every call blocked on the
            // card.
            const DWORD now = GetTickCount();
            wait = INFINITE;
            for (auto& [number, running] : watch.m_running)
            {
                if (running.bGivenUp)
                    continue;
                const LONG left = LONG(running.dwDeadline - now);
                if (left <= 0)
                {
                    running.bGivenUp = true;
                    giveUp = true;
                    continue;
                }
                wait = std::min(wait, DWORD(left));
            }
        }
        if (giveUp && watch.m_pfnOnTimeout)
            watch.m_pfnOnTimeout();
    }
    bool giveUp = false;
    {
        CSingleLock lock(&watch.m_lock, TRUE);
        for (auto& [number, running] : watch.m_running)
        {
            giveUp = giveUp || !running.bGivenUp;
            running.bGivenUp = true;
        }
    }
    if (giveUp && watch.m_pfnOnTimeout)
        watch.m_pfnOnTimeout();
    SetEvent(watch.m_hDone);
    return 0;
}

template <typename FUNCTION, typename... ARGS>
int CNwtEvdoLoader::Watched(const char* entry, FUNCTION pfn, ARGS... args)
{
    if (pfn == nullptr)
        return 0;
    const DWORD call = StartWait(entry);
    const auto status = pfn(args...);
    EndWait(entry, call);
    return int(WORD(status) & STATUS_MASK);
}

int CNwtEvdoLoader::OpenSecondaryPort(int baud, char* portName, int size)
{
    return Watched("OpenSecondaryPort", m_OpenSecondaryPort, baud, portName, size);
}

int CNwtEvdoLoader::CloseSecondaryPort()
{
    return Watched("CloseSecondaryPort", m_CloseSecondaryPort);
}

int CNwtEvdoLoader::GetNetworkServiceInfo(NWT_NETWORK_SERVICE_INFO* info)
{
    return Watched("GetNetworkServiceInfo", m_GetNetworkServiceInfo, info);
}

int CNwtEvdoLoader::Diag_Get_Software_Version(NWT_SOFTWARE_VERSION* version)
{
    return Watched("Diag_Get_Software_Version", m_Diag_Get_Software_Version, version);
}

int CNwtEvdoLoader::Diag_Ext_Build_ID(DWORD* buildId, DWORD* other)
{
    return Watched("Diag_Ext_Build_ID", m_Diag_Ext_Build_ID, buildId, other, 0, 0, 0, 0);
}

int CNwtEvdoLoader::nam_directory_number_read(char* buffer, int size)
{
    return Watched("nam_directory_number_read", m_nam_directory_number_read, NAM, buffer, size, 0);
}

int CNwtEvdoLoader::nam_min1_min2_read(char* buffer, int size)
{
    return Watched("nam_min1_min2_read", m_nam_min1_min2_read, NAM, buffer, size, 0);
}

int CNwtEvdoLoader::mip_error_code_get(BYTE* error)
{
    return Watched("mip_error_code_get", m_mip_error_code_get, error);
}

int CNwtEvdoLoader::Diag_SPC(const char* code, BYTE* result)
{
    return Watched("Diag_SPC", m_Diag_SPC, code, result);
}

int CNwtEvdoLoader::Switch_To_Offline_Mode()
{
    return Watched("Switch_To_Offline_Mode", m_Switch_To_Offline_Mode);
}

int CNwtEvdoLoader::Diag_Mode_Change(int mode)
{
    return Watched("Diag_Mode_Change", m_Diag_Mode_Change, mode);
}

int CNwtEvdoLoader::nam_directory_number_write(const char* digits, int length)
{
    return Watched("nam_directory_number_write", m_nam_directory_number_write, NAM, digits, length, 0);
}

int CNwtEvdoLoader::nam_min1_min2_write(const char* digits, int length)
{
    return Watched("nam_min1_min2_write", m_nam_min1_min2_write, NAM, digits, length, 0);
}

int CNwtEvdoLoader::min_checksum_write()
{
    return Watched("min_checksum_write", m_min_checksum_write, 0, 1, 0);
}
