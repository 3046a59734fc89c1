// The stand-in nwv620.dll: Novatel's EV-DO diagnostic library as the EV-DO driver sees it, with its own
// state (NAM, service programming code, service, signal, versions) and control entries for the tests.
// It declares its own entry signatures and records and includes none of the library's headers. A call
// can be made to hang until NotifyDeviceRemoval gives up on the card, as the real library does when the
// card stops answering. Only Win32 primitives are used for its locks, so that it carries no thread
// library of its own.
#include "nwv_rig_control.h"
#include "stand_in/call_recorder.h"

#include <cstring>
#include <map>
#include <string>

namespace
{

typedef unsigned short STATUS;

constexpr STATUS OK = 0;
constexpr STATUS NOT_OPEN = 3;
constexpr STATUS BAD_ARGUMENT = 4;
constexpr DWORD SECONDARY_BAUD = 230400;

// The library's records as this stand-in lays them out; the driver must give the whole size.
struct SERVICE_RECORD
{
    DWORD service;
    DWORD signal;
    DWORD roaming;
    BYTE rest[244];
};
#pragma pack(push, 1)
struct VERSION_RECORD
{
    BYTE header[19];
    char date[11];
    char time[8];
    char release[8];
    BYTE spare[3];
    WORD version;
    BYTE rest[205];
};
#pragma pack(pop)
static_assert(sizeof(VERSION_RECORD) == 256);

struct CARD
{
    std::string spc = "000000";
    std::string number = "5551230000";
    std::string msid = "5551239999";
    DWORD service = 6;
    DWORD signal = 79;
    DWORD roaming = 0;
    BYTE mipError = 0;
    bool initialised = false;
    bool secondaryOpen = false;
    bool offLine = false;
    bool unlocked = false;
    int checksums = 0;
    int spcCalls = 0;
    int refuseSpcFrom = 0;                 // 0: never
    stand_in::CCallRecorder<int> recorder; // the calls, and the statuses that the test forced
    std::map<std::string, DWORD> hangNext; // entry -> delay (0: until removal)
    std::string hanging;                   // the entry blocked now
};

struct STATE
{
    STATE()
    {
        InitializeCriticalSection(&lock);
        removed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        hangChanged = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    CRITICAL_SECTION lock;
    HANDLE removed;     // set by NotifyDeviceRemoval; a hung call waits for it
    HANDLE hangChanged; // set when a call starts to hang
    CARD card;
};

STATE& State()
{
    static STATE state;
    return state;
}

class CGuard
{
public:
    CGuard() { EnterCriticalSection(&State().lock); }
    ~CGuard() { LeaveCriticalSection(&State().lock); }
};

void CopyText(char* to, const std::string& text, int room)
{
    if (room <= 0)
        return;
    std::strncpy(to, text.c_str(), size_t(room - 1));
    to[room - 1] = '\0';
}

// Counts the call and answers a forced status, if any; then hangs the call when the test asked for it.
// True when the call is done with *status.
bool Enter(const char* entry, int* status)
{
    DWORD delay = 0;
    bool hang = false;
    {
        CGuard guard;
        CARD& card = State().card;
        card.recorder.Count(entry);
        auto next = card.hangNext.find(entry);
        if (next != card.hangNext.end())
        {
            hang = true;
            delay = next->second;
            card.hangNext.erase(next);
            card.hanging = entry;
            ResetEvent(State().removed);
            SetEvent(State().hangChanged);
        }
    }
    if (hang)
    {
        const bool removed = WaitForSingleObject(State().removed, delay ? delay : INFINITE) == WAIT_OBJECT_0;
        CGuard guard;
        State().card.hanging.clear();
        if (removed)
        {
            *status = NWVRIG_STATUS_REMOVED;
            return true;
        }
    }
    CGuard guard;
    const int* forced = State().card.recorder.Scripted(entry);
    if (!forced)
        return false;
    *status = *forced;
    return true;
}

} // namespace

#define NWV_ENTRY(name)                                                                                      \
    int forcedStatus = 0;                                                                                    \
    if (Enter(#name, &forcedStatus))                                                                         \
        return forcedStatus;                                                                                 \
    CGuard guard;                                                                                            \
    CARD& card = State().card;                                                                               \
    (void)card;

extern "C"
{

    int __cdecl Loader_Initialize(int reserved)
    {
        NWV_ENTRY(Loader_Initialize)
        if (reserved != 0)
            return BAD_ARGUMENT;
        card.initialised = true;
        return OK;
    }

    int __cdecl Loader_Cleanup()
    {
        NWV_ENTRY(Loader_Cleanup)
        card.initialised = false;
        card.secondaryOpen = false;
        return OK;
    }

    int __cdecl OpenSecondaryPort(int baud, char* name, int size)
    {
        NWV_ENTRY(OpenSecondaryPort)
        if (!card.initialised || DWORD(baud) != SECONDARY_BAUD || name == nullptr)
            return BAD_ARGUMENT;
        CopyText(name, "COM9", size);
        card.secondaryOpen = true;
        return OK;
    }

    int __cdecl CloseSecondaryPort()
    {
        NWV_ENTRY(CloseSecondaryPort)
        card.secondaryOpen = false;
        return OK;
    }

    int __cdecl GetNetworkServiceInfo(SERVICE_RECORD* record)
    {
        NWV_ENTRY(GetNetworkServiceInfo)
        if (!card.secondaryOpen)
            return NOT_OPEN;
        std::memset(record, 0xA5, sizeof *record); // the whole record is written, as the card's is
        record->service = card.service;
        record->signal = card.signal;
        record->roaming = card.roaming;
        return OK;
    }

    int __cdecl Diag_Get_Software_Version(VERSION_RECORD* record)
    {
        NWV_ENTRY(Diag_Get_Software_Version)
        if (!card.secondaryOpen)
            return NOT_OPEN;
        std::memset(record, 0x5A, sizeof *record);
        std::memcpy(record->date, "Jan 02 2007", sizeof record->date);
        std::memcpy(record->time, "10:20:30", sizeof record->time);
        std::memcpy(record->release, "R312    ", sizeof record->release);
        record->version = 312;
        return OK;
    }

    int __cdecl Diag_Ext_Build_ID(DWORD* buildId, DWORD* other, int a, int b, int c, int d)
    {
        NWV_ENTRY(Diag_Ext_Build_ID)
        if (!card.secondaryOpen || buildId == nullptr || other == nullptr || a || b || c || d)
            return BAD_ARGUMENT;
        *buildId = 4711;
        *other = 1;
        return OK;
    }

    int __cdecl nam_directory_number_read(int nam, char* buffer, int size, int reserved)
    {
        NWV_ENTRY(nam_directory_number_read)
        if (!card.secondaryOpen || nam != 0 || reserved != 0 || buffer == nullptr)
            return BAD_ARGUMENT;
        CopyText(buffer, card.number, size);
        return OK;
    }

    int __cdecl nam_min1_min2_read(int nam, char* buffer, int size, int reserved)
    {
        NWV_ENTRY(nam_min1_min2_read)
        if (!card.secondaryOpen || nam != 0 || reserved != 0 || buffer == nullptr)
            return BAD_ARGUMENT;
        CopyText(buffer, card.msid, size);
        return OK;
    }

    int __cdecl mip_error_code_get(BYTE* error)
    {
        NWV_ENTRY(mip_error_code_get)
        if (!card.secondaryOpen || error == nullptr)
            return BAD_ARGUMENT;
        *error = card.mipError;
        return OK;
    }

    int __cdecl Diag_SPC(const char* code, BYTE* result)
    {
        NWV_ENTRY(Diag_SPC)
        if (code == nullptr || result == nullptr)
            return BAD_ARGUMENT;
        ++card.spcCalls;
        const bool refused = card.refuseSpcFrom > 0 && card.spcCalls >= card.refuseSpcFrom;
        *result = !refused && card.spc == code ? 1 : 0;
        // The code opens the NAM only while the card is off line.
        if (*result == 1 && card.offLine)
            card.unlocked = true;
        return OK;
    }

    int __cdecl Switch_To_Offline_Mode()
    {
        NWV_ENTRY(Switch_To_Offline_Mode)
        card.offLine = true;
        return OK;
    }

    int __cdecl Diag_Mode_Change(int mode)
    {
        NWV_ENTRY(Diag_Mode_Change)
        if (mode != 2)
            return BAD_ARGUMENT;
        card.offLine = false;
        card.unlocked = false;
        return OK;
    }

    int __cdecl nam_directory_number_write(int nam, const char* digits, int length, int reserved)
    {
        NWV_ENTRY(nam_directory_number_write)
        if (nam != 0 || reserved != 0 || digits == nullptr || length != int(std::strlen(digits)))
            return BAD_ARGUMENT;
        if (!card.unlocked)
            return NOT_OPEN;
        card.number.assign(digits, size_t(length));
        return OK;
    }

    int __cdecl nam_min1_min2_write(int nam, const char* digits, int length, int reserved)
    {
        NWV_ENTRY(nam_min1_min2_write)
        if (nam != 0 || reserved != 0 || digits == nullptr || length != int(std::strlen(digits)))
            return BAD_ARGUMENT;
        if (!card.unlocked)
            return NOT_OPEN;
        card.msid.assign(digits, size_t(length));
        return OK;
    }

    int __cdecl min_checksum_write(int a, int b, int c)
    {
        NWV_ENTRY(min_checksum_write)
        if (a != 0 || b != 1 || c != 0)
            return BAD_ARGUMENT;
        if (!card.unlocked)
            return NOT_OPEN;
        ++card.checksums;
        return OK;
    }

    // Resolved by the driver, never called: each answers that it is not supported.
    int __cdecl ESN_read(void*)
    {
        NWV_ENTRY(ESN_read)
        return BAD_ARGUMENT;
    }
    int __cdecl Diag_Get_New_Snapshot(void*)
    {
        NWV_ENTRY(Diag_Get_New_Snapshot)
        return BAD_ARGUMENT;
    }
    int __cdecl Diag_Get_Status(void*)
    {
        NWV_ENTRY(Diag_Get_Status)
        return BAD_ARGUMENT;
    }
    int __cdecl Diag_Get_ERI(void*)
    {
        NWV_ENTRY(Diag_Get_ERI)
        return BAD_ARGUMENT;
    }

    // Gives up on the card: a call blocked on it returns.
    void __cdecl NotifyDeviceRemoval()
    {
        CGuard guard;
        State().card.recorder.Count("NotifyDeviceRemoval");
        SetEvent(State().removed);
    }

    // --- control entries ------------------------------------------------------------------------------

    void __cdecl NwvRigReset()
    {
        CGuard guard;
        const bool initialised = State().card.initialised;
        const bool secondaryOpen = State().card.secondaryOpen;
        State().card = CARD();
        // What the loaded driver set up stays as it is.
        State().card.initialised = initialised;
        State().card.secondaryOpen = secondaryOpen;
    }

    void __cdecl NwvRigSetService(DWORD service, DWORD signal, DWORD roaming)
    {
        CGuard guard;
        State().card.service = service;
        State().card.signal = signal;
        State().card.roaming = roaming;
    }

    void __cdecl NwvRigSetMipError(BYTE error)
    {
        CGuard guard;
        State().card.mipError = error;
    }

    void __cdecl NwvRigForceStatus(const char* entry, int status, BOOL force)
    {
        CGuard guard;
        if (force)
            State().card.recorder.Script(entry, status);
        else
            State().card.recorder.Unscript(entry);
    }

    void __cdecl NwvRigRefuseSpcFromCall(int nth)
    {
        CGuard guard;
        State().card.refuseSpcFrom = nth > 0 ? State().card.spcCalls + nth : 0;
    }

    void __cdecl NwvRigHangNext(const char* entry, DWORD delayMs)
    {
        CGuard guard;
        State().card.hangNext[entry] = delayMs;
    }

    BOOL __cdecl NwvRigWaitUntilHanging(const char* entry, DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        for (;;)
        {
            {
                CGuard guard;
                if (State().card.hanging == entry)
                    return TRUE;
                ResetEvent(State().hangChanged);
            }
            const DWORD spent = GetTickCount() - start;
            if (spent >= timeoutMs ||
                WaitForSingleObject(State().hangChanged, timeoutMs - spent) != WAIT_OBJECT_0)
            {
                CGuard guard;
                return State().card.hanging == entry;
            }
        }
    }

    int __cdecl NwvRigCallCount(const char* entry)
    {
        CGuard guard;
        return static_cast<int>(State().card.recorder.Calls(entry));
    }

    void __cdecl NwvRigGetNam(char* number, char* msid, BOOL* offLine, int* checksums)
    {
        CGuard guard;
        CopyText(number, State().card.number, 32);
        CopyText(msid, State().card.msid, 32);
        *offLine = State().card.offLine;
        *checksums = State().card.checksums;
    }
}
