// CNwtEvdoLoader: the binding of Novatel's EV-DO diagnostic library "nwv620.dll", loaded at run time by
// name. CdmaModemNwtEvdo reaches the card's signal, software identity, NAM and Mobile IP error over the
// card's second port only through it.
//
// Every call into the library is watched: a call that has not returned within its time-out (the
// "Wan\Timeouts" value named after the entry, else the default) makes the watchdog thread call the
// library's NotifyDeviceRemoval, so that the library gives up on the card and the blocked call returns.
// Each call gets a number; the watchdog fires at most once for a call, and the end of one call never
// disarms the watch of a call that started after it.
//
// One instance per process, made on first use and kept until the process ends.
//
// Threads: the wrappers run on the event processor and on the window thread, unserialised; the watch
// record's lock guards the current call's number, name and time-out between them and the watchdog.
#pragma once

#include "platform/containers.h"
#include "platform/handles.h"
#include "platform/library.h"

#include <windows.h>

#include <map>
#include <memory>

// The library's entries are plain C calls.
#define NWV_CALL __cdecl

// The network-service record that GetNetworkServiceInfo fills. The library's own record is longer than
// the fields read here, so the record carries room for the rest.
struct NWT_NETWORK_SERVICE_INFO
{
    DWORD dwServiceCode; // NWT_SERVICE_...
    DWORD dwSignal;      // a positive value: 47 and below is full signal, 110 and above none
    DWORD dwRoaming;     // non-zero while roaming
    BYTE byReserved[244];
};
static_assert(offsetof(NWT_NETWORK_SERVICE_INFO, dwSignal) == 4);
static_assert(offsetof(NWT_NETWORK_SERVICE_INFO, dwRoaming) == 8);

enum NWT_SERVICE_CODE : DWORD
{
    NWT_SERVICE_NONE = 0,
    NWT_SERVICE_1X_DATA = 5,
    NWT_SERVICE_EVDO_DATA = 6,
};

// The software-version record that Diag_Get_Software_Version fills: bytes without alignment, texts not
// terminated. Room is left for the fields that the library writes beyond those read here.
#pragma pack(push, 1)
struct NWT_SOFTWARE_VERSION
{
    BYTE byHeader[19];
    char szBuildDate[11];
    char szBuildTime[8];
    char szRelease[8];
    BYTE bySpare[3];
    WORD wVersion;
    BYTE byReserved[205];
};
#pragma pack(pop)
static_assert(offsetof(NWT_SOFTWARE_VERSION, szBuildDate) == 19);
static_assert(offsetof(NWT_SOFTWARE_VERSION, szBuildTime) == 30);
static_assert(offsetof(NWT_SOFTWARE_VERSION, szRelease) == 38);
static_assert(offsetof(NWT_SOFTWARE_VERSION, wVersion) == 49);

// What the caller threads and the watchdog share. The events are manual-reset; the lock guards the
// fields below it. Calls from the event processor and the window thread may overlap: each running call
// is kept with its own deadline, so that the end of one never unwatches another.
struct NWT_CALL_WATCH
{
    HANDLE m_hStop = nullptr;  // ends the thread
    HANDLE m_hStart = nullptr; // a call has begun
    HANDLE m_hEnd = nullptr;   // a call has returned
    HANDLE m_hDone = nullptr;  // set by the thread as it ends
    HANDLE m_hIdle = nullptr;  // set while no call is inside the library
    void(NWV_CALL* m_pfnOnTimeout)() = nullptr;

    struct RUNNING_CALL
    {
        DWORD dwDeadline; // tick count
        bool bGivenUp;    // the time-out action ran for it
    };
    CCriticalSection m_lock;
    DWORD m_dwLastCall = 0;                  // number of the call last started
    std::map<DWORD, RUNNING_CALL> m_running; // by call number
};

// Every entry of the library, in the order it is looked up; all are required.
#define WAN_NWT_EVDO_ENTRIES(ROW)                                                                            \
    ROW(PFN_INITIALIZE, Loader_Initialize)                                                                   \
    ROW(PFN_NOARGS, Loader_Cleanup)                                                                          \
    ROW(PFN_UNKNOWN, ESN_read)                                                                               \
    ROW(PFN_DIAG_SPC, Diag_SPC)                                                                              \
    ROW(PFN_NAM_READ, nam_directory_number_read)                                                             \
    ROW(PFN_NAM_WRITE, nam_directory_number_write)                                                           \
    ROW(PFN_NAM_WRITE, nam_min1_min2_write)                                                                  \
    ROW(PFN_NAM_READ, nam_min1_min2_read)                                                                    \
    ROW(PFN_CHECKSUM, min_checksum_write)                                                                    \
    ROW(PFN_OPEN_PORT, OpenSecondaryPort)                                                                    \
    ROW(PFN_NOARGS, CloseSecondaryPort)                                                                      \
    ROW(PFN_UNKNOWN, Diag_Get_New_Snapshot)                                                                  \
    ROW(PFN_MODE_CHANGE, Diag_Mode_Change)                                                                   \
    ROW(PFN_BUILD_ID, Diag_Ext_Build_ID)                                                                     \
    ROW(PFN_SOFTWARE_VERSION, Diag_Get_Software_Version)                                                     \
    ROW(PFN_UNKNOWN, Diag_Get_Status)                                                                        \
    ROW(PFN_UNKNOWN, Diag_Get_ERI)                                                                           \
    ROW(PFN_NOARGS, Switch_To_Offline_Mode)                                                                  \
    ROW(PFN_MIP_ERROR, mip_error_code_get)                                                                   \
    ROW(PFN_SERVICE_INFO, GetNetworkServiceInfo)                                                             \
    ROW(PFN_NOTIFY, NotifyDeviceRemoval)

class WAN_API CNwtEvdoLoader : public CSharedLibraryBinding<CNwtEvdoLoader>
{
public:
    static constexpr const char* LIBRARY_NAME = "nwv620.dll";
    static constexpr DWORD DEFAULT_TIMEOUT_MS = 3000;
    static constexpr DWORD WATCHDOG_STOP_MS = 1000;
    // How long the binding's end waits for calls of other threads to leave the library.
    static constexpr DWORD CALLS_LEAVE_MS = 1000;

    typedef int(NWV_CALL* PFN_NOARGS)();
    typedef int(NWV_CALL* PFN_INITIALIZE)(int reserved);
    typedef int(NWV_CALL* PFN_UNKNOWN)(void* record); // resolved, never called
    typedef int(NWV_CALL* PFN_DIAG_SPC)(const char* code, BYTE* result);
    typedef int(NWV_CALL* PFN_NAM_READ)(int nam, char* buffer, int size, int reserved);
    typedef int(NWV_CALL* PFN_NAM_WRITE)(int nam, const char* digits, int length, int reserved);
    typedef int(NWV_CALL* PFN_CHECKSUM)(int first, int second, int third);
    typedef int(NWV_CALL* PFN_OPEN_PORT)(int baud, char* portName, int size);
    typedef int(NWV_CALL* PFN_MODE_CHANGE)(int mode);
    typedef int(NWV_CALL* PFN_BUILD_ID)(DWORD* buildId, DWORD* other, int zero1, int zero2, int zero3,
                                        int zero4);
    typedef int(NWV_CALL* PFN_SOFTWARE_VERSION)(NWT_SOFTWARE_VERSION* version);
    typedef int(NWV_CALL* PFN_MIP_ERROR)(BYTE* error);
    typedef int(NWV_CALL* PFN_SERVICE_INFO)(NWT_NETWORK_SERVICE_INFO* info);
    typedef void(NWV_CALL* PFN_NOTIFY)();

    // Loads the library, resolves every entry, starts the watchdog and initialises the library; on any
    // failure the library is unloaded again and IsBound() is false.
    CNwtEvdoLoader();
    virtual ~CNwtEvdoLoader();

    // The instance, made on first use; null when the library cannot be bound (the next call tries again).
    static CNwtEvdoLoader* GetInstance();
    bool IsBound() const { return m_library.IsLoaded(); }

    // Arms the watch for the named entry; the number it gives goes back to EndWait. 0 when unwatched.
    DWORD StartWait(const char* entry);
    // Ends the watch of call `call`; the end of an older call leaves a newer one watched.
    void EndWait(const char* entry, DWORD call);
    // The time-out that a call of the entry is watched with, ms.
    DWORD TimeoutFor(const char* entry) const;
    DWORD GetDefaultTimeout() const { return m_dwDefaultTimeout; }

    // One wrapper per entry called: 0 without calling when the entry is missing, else the low 16 bits of
    // the entry's status, under the watch.
    int OpenSecondaryPort(int baud, char* portName, int size);
    int CloseSecondaryPort();
    int GetNetworkServiceInfo(NWT_NETWORK_SERVICE_INFO* info);
    int Diag_Get_Software_Version(NWT_SOFTWARE_VERSION* version);
    int Diag_Ext_Build_ID(DWORD* buildId, DWORD* other);
    int nam_directory_number_read(char* buffer, int size);
    int nam_min1_min2_read(char* buffer, int size);
    int mip_error_code_get(BYTE* error);
    int Diag_SPC(const char* code, BYTE* result);
    int Switch_To_Offline_Mode();
    int Diag_Mode_Change(int mode);
    int nam_directory_number_write(const char* digits, int length);
    int nam_min1_min2_write(const char* digits, int length);
    int min_checksum_write();

    // --- the entries ------------------------------------------------------------------------------------
    WAN_NWT_EVDO_ENTRIES(WAN_LIBRARY_MEMBER)

private:
    // The watched call of one entry.
    template <typename FUNCTION, typename... ARGS> int Watched(const char* entry, FUNCTION pfn, ARGS... args);
    void LoadTimeouts();
    void LoadTimeoutValues(const class CQDRegEntry& key);
    bool StartWatchdog();
    // Stops the watchdog, and frees the library once no thread can call into it any more.
    void Unload();
    static unsigned __stdcall WatchdogThread(void* record);

    std::unique_ptr<NWT_CALL_WATCH> m_pWatch;
    CMapStringToPtr m_TimeoutMap;
    DWORD m_dwDefaultTimeout = DEFAULT_TIMEOUT_MS;
    BOOL m_bWatchEnabled = FALSE;
    CHandle m_hWatchdog;
    CLibrary m_library;
};
