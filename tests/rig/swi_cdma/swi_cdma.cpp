// A stand-in Sierra Wireless CDMA SDK: a card with its own state, answering the SDK's entries and
// calling the registered callback from a thread of its own. Its records are declared here, from what
// the SDK's callers pass; nothing of the library that loads it is included.
#include "swi_cdma_control.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace
{

constexpr DWORD kNotScripted = 0xFFFFFFFF;
constexpr DWORD kOk = 0;
constexpr DWORD kFailed = 5; // "response failed"
constexpr DWORD kNamCount = 2;

struct NOTIFICATION
{
    DWORD dwId;
    DWORD dwValue[4];
};
typedef void(__cdecl* CALLBACK_FN)(const NOTIFICATION*);

struct NAM
{
    std::string strNumber;
    std::string strMsid;
};

struct STATE
{
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<NOTIFICATION> Queue;
    std::thread Worker;
    bool bDelivering = false;
    CALLBACK_FN pfnCallback = nullptr;
    std::map<std::string, DWORD> Results;
    std::map<std::string, DWORD> Calls;

    bool bOpen = false;
    bool bActivated = true;
    DWORD dwService = 2;
    DWORD dwRoaming = 0;
    DWORD dwRssi = 70;
    NAM Nams[kNamCount];
    WORD wActiveNam = 0;
    bool bProvisioningOpen = false;
    std::string strLockCode = "1234";
    WORD wAutoLock = 0;
    WORD wLocked = 0;
    WORD wMipProfile = 0;
    bool bCallUp = false;
};

STATE& State()
{
    static STATE* s = new STATE; // never destroyed: the worker may run while the process ends
    return *s;
}

void Worker()
{
    STATE& s = State();
    std::unique_lock<std::mutex> lock(s.Lock);
    for (;;)
    {
        s.Changed.wait(lock, [&] { return !s.Queue.empty(); });
        NOTIFICATION n = s.Queue.front();
        s.Queue.pop_front();
        const CALLBACK_FN callback = s.pfnCallback;
        s.bDelivering = true;
        lock.unlock();
        if (callback)
            callback(&n);
        lock.lock();
        s.bDelivering = false;
        s.Changed.notify_all();
    }
}

// Queues a notification; the caller holds the state's lock.
void QueueLocked(STATE& s, DWORD id, DWORD v1 = 0, DWORD v2 = 0, DWORD v3 = 0, DWORD v4 = 0)
{
    if (!s.Worker.joinable())
    {
        s.Worker = std::thread(Worker);
        s.Worker.detach();
    }
    s.Queue.push_back({id, {v1, v2, v3, v4}});
    s.Changed.notify_all();
}

// A call: counted, and answered with the scripted result when there is one.
bool Scripted(const char* entry, DWORD& code)
{
    STATE& s = State();
    std::lock_guard<std::mutex> lock(s.Lock);
    ++s.Calls[entry];
    auto it = s.Results.find(entry);
    if (it == s.Results.end())
        return false;
    code = it->second;
    return true;
}
#define SCRIPTED(name)                                                                                       \
    do                                                                                                       \
    {                                                                                                        \
        DWORD scriptedCode;                                                                                  \
        if (Scripted(name, scriptedCode))                                                                    \
            return scriptedCode;                                                                             \
    } while (0)

void WriteText(char* buffer, DWORD size, const std::string& text)
{
    if (!buffer || size == 0)
        return;
    std::strncpy(buffer, text.c_str(), size - 1);
    buffer[size - 1] = '\0';
}

} // namespace

extern "C"
{

    // --- control -------------------------------------------------------------------------------------

    void __cdecl SwiCdmaRigReset()
    {
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
        s.Changed.wait(lock, [&] { return !s.bDelivering; });
        s.Queue.clear();
        s.Results.clear();
        s.Calls.clear();
        s.bOpen = false;
        s.bActivated = true;
        s.dwService = 2;
        s.dwRoaming = 0;
        s.dwRssi = 70;
        s.Nams[0] = {"5551230001", "3105551230"};
        s.Nams[1] = {"5551230002", "3105551231"};
        s.wActiveNam = 0;
        s.bProvisioningOpen = false;
        s.strLockCode = "1234";
        s.wAutoLock = 0;
        s.wLocked = 0;
        s.wMipProfile = 0;
        s.bCallUp = false;
    }

    void __cdecl SwiCdmaRigSetResult(const char* entry, DWORD code)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (code == kNotScripted)
            s.Results.erase(entry);
        else
            s.Results[entry] = code;
    }

    DWORD __cdecl SwiCdmaRigCallCount(const char* entry)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        auto it = s.Calls.find(entry);
        return it == s.Calls.end() ? 0 : it->second;
    }

    void __cdecl SwiCdmaRigNotify(DWORD id, DWORD value1, DWORD value2, DWORD value3)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        QueueLocked(s, id, value1, value2, value3);
    }

    BOOL __cdecl SwiCdmaRigWaitDelivered(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
        return s.Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return s.Queue.empty() && !s.bDelivering; });
    }

    void __cdecl SwiCdmaRigSetActivated(BOOL activated)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.bActivated = activated != FALSE;
    }

    void __cdecl SwiCdmaRigSetService(DWORD indication, DWORD roaming)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.dwService = indication;
        s.dwRoaming = roaming;
    }

    void __cdecl SwiCdmaRigNam(DWORD nam, char* number, DWORD numberSize, char* msid, DWORD msidSize)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (nam >= kNamCount)
            return;
        WriteText(number, numberSize, s.Nams[nam].strNumber);
        WriteText(msid, msidSize, s.Nams[nam].strMsid);
    }

    // --- link and notifications ----------------------------------------------------------------------

    DWORD __cdecl SwiApiOpenEx(DWORD, DWORD)
    {
        SCRIPTED("SwiApiOpenEx");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.bOpen = true;
        return kOk;
    }

    DWORD __cdecl SwiApiClose()
    {
        SCRIPTED("SwiApiClose");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.bOpen = false;
        return kOk;
    }

    DWORD __cdecl SwiRegisterCallback(CALLBACK_FN callback)
    {
        SCRIPTED("SwiRegisterCallback");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.pfnCallback = callback;
        return kOk;
    }

    DWORD __cdecl SwiIsModemReady(DWORD)
    {
        SCRIPTED("SwiIsModemReady");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        return s.bOpen ? kOk : kFailed;
    }

    DWORD __cdecl SwiNotify(DWORD, DWORD)
    {
        SCRIPTED("SwiNotify");
        return kOk;
    }

    DWORD __cdecl SwiStopNotify(DWORD, DWORD)
    {
        SCRIPTED("SwiStopNotify");
        return kOk;
    }

    DWORD __cdecl SwiResetModem()
    {
        SCRIPTED("SwiResetModem");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.bCallUp = false;
        s.bProvisioningOpen = false;
        QueueLocked(s, 45);
        return kOk;
    }

    // --- signal, service, identity -------------------------------------------------------------------

    DWORD __cdecl SwiGetRssi(DWORD* value, DWORD)
    {
        SCRIPTED("SwiGetRssi");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *value = s.dwRssi;
        return kOk;
    }

    DWORD __cdecl SwiGetServiceIndication(DWORD* value, DWORD)
    {
        SCRIPTED("SwiGetServiceIndication");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *value = s.dwService;
        return kOk;
    }

    DWORD __cdecl SwiGetRoamingStatus(DWORD* value, DWORD)
    {
        SCRIPTED("SwiGetRoamingStatus");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *value = s.dwRoaming;
        return kOk;
    }

    DWORD __cdecl SwiGetCurrentBaseStation(WORD* record, DWORD)
    {
        SCRIPTED("SwiGetCurrentBaseStation");
        record[0] = 6; // IS-2000
        return kOk;
    }

    DWORD __cdecl SwiGetHdrSrvState(WORD* value, DWORD)
    {
        SCRIPTED("SwiGetHdrSrvState");
        *value = 0;
        return kOk;
    }

    DWORD __cdecl SwiGetESN(DWORD* value, DWORD)
    {
        SCRIPTED("SwiGetESN");
        *value = 0x80A1B2C3;
        return kOk;
    }

    DWORD __cdecl SwiGetFirmwareVersion(char* buffer, DWORD size, DWORD)
    {
        SCRIPTED("SwiGetFirmwareVersion");
        WriteText(buffer, size, "p2005600 2006/01/10 12:00:00");
        return kOk;
    }

    DWORD __cdecl SwiGetFirmwareBuildDate(char* buffer, DWORD size, DWORD)
    {
        SCRIPTED("SwiGetFirmwareBuildDate");
        WriteText(buffer, size, "2006/01/10");
        return kOk;
    }

    DWORD __cdecl SwiGetHardwareVersion(char* buffer, DWORD size, DWORD)
    {
        SCRIPTED("SwiGetHardwareVersion");
        WriteText(buffer, size, "HW 1.0");
        return kOk;
    }

    DWORD __cdecl SwiGetCarrierID(DWORD* value, DWORD)
    {
        SCRIPTED("SwiGetCarrierID");
        *value = 2;
        return kOk;
    }

    DWORD __cdecl SwiGetActivationStatus(WORD* value, DWORD)
    {
        SCRIPTED("SwiGetActivationStatus");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *value = s.bActivated ? 1 : 0;
        return kOk;
    }

    DWORD __cdecl SwiGetPhoneNumber(char* buffer, DWORD size, DWORD)
    {
        SCRIPTED("SwiGetPhoneNumber");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        WriteText(buffer, size, s.Nams[s.wActiveNam].strNumber);
        return kOk;
    }

    DWORD __cdecl SwiGetIMSI(WORD nam, char* buffer, DWORD size, DWORD)
    {
        SCRIPTED("SwiGetIMSI");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (nam >= kNamCount)
            return kFailed;
        WriteText(buffer, size, s.Nams[nam].strMsid);
        return kOk;
    }

    // --- NAM, provisioning, Mobile IP ----------------------------------------------------------------

    DWORD __cdecl SwiGetNamInfo(WORD* count, WORD* second, DWORD)
    {
        SCRIPTED("SwiGetNamInfo");
        *count = kNamCount;
        *second = 0;
        return kOk;
    }

    DWORD __cdecl SwiPstGetCurrentNam(WORD* nam, DWORD)
    {
        SCRIPTED("SwiPstGetCurrentNam");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *nam = s.wActiveNam;
        return kOk;
    }

    DWORD __cdecl SwiPstSetCurrentNam(WORD nam, DWORD)
    {
        SCRIPTED("SwiPstSetCurrentNam");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (nam >= kNamCount)
            return kFailed;
        s.wActiveNam = nam;
        return kOk;
    }

    DWORD __cdecl SwiPstUnlock(DWORD msl, DWORD)
    {
        SCRIPTED("SwiPstUnlock");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.bProvisioningOpen = msl == 123456;
        return s.bProvisioningOpen ? kOk : kFailed;
    }

    DWORD __cdecl SwiPstLock(WORD, WORD, WORD* result, WORD* mask, DWORD)
    {
        SCRIPTED("SwiPstLock");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *result = 1;
        *mask = 0;
        s.bProvisioningOpen = false;
        return kOk;
    }

    DWORD __cdecl SwiSetMobileDirNum(WORD nam, const char* text, DWORD)
    {
        SCRIPTED("SwiSetMobileDirNum");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (!s.bProvisioningOpen || nam >= kNamCount)
            return kFailed;
        s.Nams[nam].strNumber = text;
        return kOk;
    }

    DWORD __cdecl SwiSetIMSI(WORD nam, const char* text, DWORD)
    {
        SCRIPTED("SwiSetIMSI");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (!s.bProvisioningOpen || nam >= kNamCount)
            return kFailed;
        s.Nams[nam].strMsid = text;
        return kOk;
    }

    DWORD __cdecl SwiPstGetDsMipActiveProf(WORD* profile, DWORD)
    {
        SCRIPTED("SwiPstGetDsMipActiveProf");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *profile = s.wMipProfile;
        return kOk;
    }

    DWORD __cdecl SwiPstSetDsMipActiveProf(WORD profile, DWORD)
    {
        SCRIPTED("SwiPstSetDsMipActiveProf");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.wMipProfile = profile;
        return kOk;
    }

    DWORD __cdecl SwiGetMipErrCode(WORD* code, DWORD)
    {
        SCRIPTED("SwiGetMipErrCode");
        *code = 0xFFFF;
        return kOk;
    }

    // --- the card's lock code ------------------------------------------------------------------------

    DWORD __cdecl SwiGetAutoLock(WORD* value, DWORD)
    {
        SCRIPTED("SwiGetAutoLock");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *value = s.wAutoLock;
        return kOk;
    }

    DWORD __cdecl SwiGetLockStatus(WORD* value, DWORD)
    {
        SCRIPTED("SwiGetLockStatus");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *value = s.wLocked;
        return kOk;
    }

    DWORD __cdecl SwiSetAutoLock(WORD value, DWORD)
    {
        SCRIPTED("SwiSetAutoLock");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.wAutoLock = value;
        return kOk;
    }

    DWORD __cdecl SwiLockModem(const char* code, DWORD* result, DWORD)
    {
        SCRIPTED("SwiLockModem");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (!code || s.strLockCode != code)
            return kFailed;
        s.wLocked = 0;
        *result = 0;
        return kOk;
    }

    DWORD __cdecl SwiChangeLockPIN(const char* code, const char* newCode, DWORD* result, DWORD)
    {
        SCRIPTED("SwiChangeLockPIN");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (!code || !newCode || s.strLockCode != code)
            return kFailed;
        s.strLockCode = newCode;
        *result = 0;
        return kOk;
    }

    // --- data call ----------------------------------------------------------------------------------

    // The card brings the call up on its own: connecting, the PPP states, then connected.
    DWORD __cdecl SwiSetCallOriginateCmd(DWORD callType, const char*, DWORD)
    {
        SCRIPTED("SwiSetCallOriginateCmd");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (s.dwService != 2)
            return kFailed;
        s.bCallUp = true;
        QueueLocked(s, 10, 0, callType);
        for (DWORD ppp : {4u, 5u, 7u, 8u})
            QueueLocked(s, 48, 0, ppp);
        QueueLocked(s, 11, 0, 0, 0x0101);
        return kOk;
    }

    DWORD __cdecl SwiSetCallDisconnectCmd()
    {
        SCRIPTED("SwiSetCallDisconnectCmd");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (!s.bCallUp)
            return kFailed;
        s.bCallUp = false;
        QueueLocked(s, 15, 0, 0, 0);
        return kOk;
    }

    // --- SMS and provisioning of the wrapper library -------------------------------------------------

    DWORD __cdecl SmsGetStatus(DWORD* record, DWORD)
    {
        SCRIPTED("SwiGetSMSMessageStatus");
        record[1] = 0;
        record[2] = 0;
        return kOk;
    }

    DWORD __cdecl SmsRetrieve(void*, DWORD)
    {
        SCRIPTED("SwiRetrieveSMSMessage");
        return kFailed;
    }

    BOOL __cdecl SwiIsSMSIOTATrigger(void*, char* trigger)
    {
        DWORD code;
        if (Scripted("SwiIsSMSIOTATrigger", code))
            return code != 0;
        trigger[0] = '\0';
        return FALSE;
    }

    DWORD __cdecl SwiPerformIOTA(const char*, DWORD)
    {
        SCRIPTED("SwiPerformIOTA");
        return 1;
    }

    DWORD __cdecl SwiCancelIOTA()
    {
        SCRIPTED("SwiCancelIOTA");
        return kOk;
    }

// Entries that the driver resolves but never calls: counted only.
#define SWI_UNPLAYED(name)                                                                                   \
    DWORD __cdecl name()                                                                                     \
    {                                                                                                        \
        SCRIPTED(#name);                                                                                     \
        return kOk;                                                                                          \
    }
    SWI_UNPLAYED(SwiGetCallConnectionState)
    SWI_UNPLAYED(SwiGetByteCounter)
    SWI_UNPLAYED(SwiGetMobileDirNum)
    SWI_UNPLAYED(SwiPstSetDsMipGenUser)
    SWI_UNPLAYED(SwiPstGetDsMipGenUser)
    SWI_UNPLAYED(SwiGetDeviceID)
    SWI_UNPLAYED(SwiGetBootVersion)
    SWI_UNPLAYED(SwiGetRoamingState)
    SWI_UNPLAYED(SwiGetNetworkProviderID)
    SWI_UNPLAYED(SwiGetTrafficStatistics)
    SWI_UNPLAYED(SwiPstGetHomeSidNid)

} // extern "C"
