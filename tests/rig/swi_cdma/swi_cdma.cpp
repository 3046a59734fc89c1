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
#include <vector>

namespace
{

constexpr DWORD kNotScripted = 0xFFFFFFFF;
constexpr DWORD kOk = 0;
constexpr DWORD kFailed = 5; // "response failed"
constexpr DWORD kNamCount = 2;
// The longest that a hang-up waits for the caller to have handled the card's confirmation.
constexpr DWORD kHangUpHandshakeMs = 20000;

// The EV-DO library's record is larger: its PPP notification carries a reason text from byte 12.
struct NOTIFICATION
{
    DWORD dwId;
    DWORD dwValue[15];
};
typedef void(__cdecl* CALLBACK_FN)(const NOTIFICATION*);

// The SMS retrieve record as the wrapper library's callers hand it over: the record's size, the
// message's particulars (which this card leaves zero), and the caller's buffer for the text with its
// usable length.
struct SMS_RETRIEVE
{
    DWORD dwSize;
    BYTE particulars[228];
    char* pText;
    DWORD dwTextMax;
    DWORD dwReserved;
};
// A message whose text begins so asks the card to provision itself over the air.
constexpr char kIotaTriggerPrefix[] = "//IOTA";
constexpr DWORD kIotaTriggerBytes = 256;

struct NAM
{
    std::string strNumber;
    std::string strMsid;
};

#if defined(SWI_EVDOMX)
// A Mobile IP profile as the EV-DO card keeps it.
struct MIP_PROFILE
{
    std::string strNai;
    WORD wMnHaSpiSet = 0;
    DWORD dwMnHaSpi = 0;
    WORD wMnAaaSpiSet = 0;
    DWORD dwMnAaaSpi = 0;
    WORD wReverseTunnel = 0;
    DWORD dwHomeAddress = 0;
    DWORD dwPrimaryHa = 0;
    DWORD dwSecondaryHa = 0;
};

struct EVDO_STATE
{
    DWORD dwNdisMode = 0;
    DWORD dwIotaDisabled = 0;
    DWORD dwIotaStatus = 0; // how the next session ends: 0 success, 1 failure
    bool bCallComesUp = true;
    LONG lFirst = 0;
    LONG lSecond = 0;
    std::vector<MIP_PROFILE> Profiles;
};
#endif

struct STATE
{
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<NOTIFICATION> Queue;
    bool bWorkerStarted = false; // one worker, so that notifications arrive one at a time and in order
    bool bDelivering = false;
    bool bHeld = false; // notifications wait in the queue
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
    WORD wHdrService = 0;          // EV-DO service, as the wrapper library reports it
    std::deque<std::string> Inbox; // new messages, oldest first
    std::string strLastIotaTrigger;
    bool bCallUp = false;
    HANDLE hHangUpHandled = nullptr; // not owned; set by the caller once it handled a hang-up's end
#if defined(SWI_EVDOMX)
    EVDO_STATE Evdo;
#endif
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
        s.Changed.wait(lock, [&] { return !s.Queue.empty() && !s.bHeld; });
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
    if (!s.bWorkerStarted)
    {
        // A detached thread is no longer joinable: a flag, not the thread object, says it runs.
        std::thread(Worker).detach();
        s.bWorkerStarted = true;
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

// The network adapter that the card brings up while its call is up, with the address and gateway that
// the network leases to it. The PC's adapter list is the stand-in IP Helper's, reached by name when it is
// loaded; without it (Wine's own in its place) the call has no adapter that the library can see.
#if defined(SWI_EVDOMX)
constexpr char kAdapterDescription[] = "Sierra Wireless AC595 Wireless Network Adapter";
#else
constexpr char kAdapterDescription[] = "Sierra Wireless AirCard 555 Network Adapter";
#endif
constexpr char kLeasedAddress[] = "10.64.0.7";
constexpr char kLeasedGateway[] = "10.64.0.1";

FARPROC IpHelperControl(const char* entry)
{
    const HMODULE module = ::GetModuleHandleA("iphlpapi.dll");
    return module ? ::GetProcAddress(module, entry) : nullptr;
}

void PlugAdapter(bool up)
{
    if (up)
    {
        typedef void(__cdecl * PLUG)(const char*, const char*, const char*);
        if (const FARPROC plug = IpHelperControl("IpRigPlugAdapter"))
            reinterpret_cast<PLUG>(reinterpret_cast<void (*)()>(plug))(kAdapterDescription, kLeasedAddress,
                                                                       kLeasedGateway);
        return;
    }
    typedef void(__cdecl * UNPLUG)(const char*);
    if (const FARPROC unplug = IpHelperControl("IpRigUnplugAdapter"))
        reinterpret_cast<UNPLUG>(reinterpret_cast<void (*)()>(unplug))(kAdapterDescription);
}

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
        s.bHeld = false;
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
        s.wHdrService = 0;
        s.Inbox.clear();
        s.strLastIotaTrigger.clear();
        s.bCallUp = false;
        s.hHangUpHandled = nullptr;
        PlugAdapter(false);
#if defined(SWI_EVDOMX)
        s.Evdo = EVDO_STATE{};
        s.Evdo.lFirst = 4 * 3600 * 47 + 4 * 60 * 36 + 4 * 12; // 47 degrees 36' 12"
        s.Evdo.lSecond = -(4 * 3600 * 122 + 4 * 60 * 19 + 4 * 48);
        s.Evdo.Profiles = {{"velnor@evdo.example", 1, 1234, 1, 5678, 0, 0x0A000001, 0x0A000002, 0},
                           {"second@evdo.example", 1, 256, 1, 257, 1, 0, 0x0A000003, 0x0A000004}};
        s.wMipProfile = 1;
#endif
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

    void __cdecl SwiCdmaRigHoldDelivery(BOOL hold)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.bHeld = hold != FALSE;
        s.Changed.notify_all();
    }

    void __cdecl SwiCdmaRigConfirmHangUpFirst(HANDLE handled)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.hHangUpHandled = handled;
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

    void __cdecl SwiCdmaRigSetHdrService(WORD state)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (s.wHdrService == state)
            return;
        s.wHdrService = state;
        QueueLocked(s, 54, 0, state);
    }

    void __cdecl SwiCdmaRigSetLock(WORD lockCheck, WORD locked)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.wAutoLock = lockCheck;
        s.wLocked = locked;
    }

    void __cdecl SwiCdmaRigReceiveSms(const char* text)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.Inbox.push_back(text ? text : "");
        QueueLocked(s, 17, 0, static_cast<DWORD>(s.Inbox.size()), 0);
    }

    void __cdecl SwiCdmaRigLastIotaTrigger(char* text, DWORD size)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        WriteText(text, size, s.strLastIotaTrigger);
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

    DWORD __cdecl SwiApiOpenEx(DWORD, DWORD_PTR info)
    {
        SCRIPTED("SwiApiOpenEx");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.bOpen = true;
#if defined(SWI_EVDOMX)
        // The EV-DO library reports the card's model at byte 32 of its record: 5, the AC595.
        if (info)
            reinterpret_cast<DWORD*>(info)[8] = 5;
#else
        (void)info;
#endif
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
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *value = s.wHdrService;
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
#if defined(SWI_EVDOMX)
        if (!s.Evdo.bCallComesUp)
            return kOk;
#endif
        for (DWORD ppp : {4u, 5u, 7u, 8u})
            QueueLocked(s, 48, 0, ppp);
        QueueLocked(s, 11, 0, 0, 0x0101);
        PlugAdapter(true);
        return kOk;
    }

    DWORD __cdecl SwiSetCallDisconnectCmd()
    {
        SCRIPTED("SwiSetCallDisconnectCmd");
        STATE& s = State();
        HANDLE hHandled = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.Lock);
            if (!s.bCallUp)
                return kFailed;
            s.bCallUp = false;
            PlugAdapter(false);
            QueueLocked(s, 15, 0, 0, 0);
            hHandled = s.hHangUpHandled;
        }
        // The card's confirmation may overtake the command's own answer.
        if (hHandled)
            ::WaitForSingleObject(hHandled, kHangUpHandshakeMs);
        return kOk;
    }

    // --- SMS and provisioning of the wrapper library -------------------------------------------------

    DWORD __cdecl SmsGetStatus(DWORD* record, DWORD)
    {
        SCRIPTED("SwiGetSMSMessageStatus");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        record[1] = static_cast<DWORD>(s.Inbox.size());
        record[2] = 0;
        return kOk;
    }

    // Hands over the oldest new message, which is then no longer new.
    DWORD __cdecl SmsRetrieve(SMS_RETRIEVE* record, DWORD)
    {
        SCRIPTED("SwiRetrieveSMSMessage");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (s.Inbox.empty() || !record || !record->pText)
            return kFailed;
        WriteText(record->pText, record->dwTextMax + 1, s.Inbox.front());
        s.Inbox.pop_front();
        return kOk;
    }

    BOOL __cdecl SwiIsSMSIOTATrigger(const SMS_RETRIEVE* record, char* trigger)
    {
        DWORD code;
        if (Scripted("SwiIsSMSIOTATrigger", code))
            return code != 0;
        trigger[0] = '\0';
        if (!record || !record->pText ||
            std::strncmp(record->pText, kIotaTriggerPrefix, std::strlen(kIotaTriggerPrefix)) != 0)
            return FALSE;
        WriteText(trigger, kIotaTriggerBytes, record->pText);
        return TRUE;
    }

    DWORD __cdecl SwiPerformIOTA(const char* trigger, DWORD)
    {
        SCRIPTED("SwiPerformIOTA");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.strLastIotaTrigger = trigger ? trigger : "";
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
    SWI_UNPLAYED(SwiGetMobileDirNum)
    SWI_UNPLAYED(SwiGetDeviceID)
    SWI_UNPLAYED(SwiGetBootVersion)
    SWI_UNPLAYED(SwiGetRoamingState)
    SWI_UNPLAYED(SwiGetNetworkProviderID)
    SWI_UNPLAYED(SwiGetTrafficStatistics)
#if !defined(SWI_EVDOMX)
    SWI_UNPLAYED(SwiGetCallConnectionState)
    SWI_UNPLAYED(SwiGetByteCounter)
    SWI_UNPLAYED(SwiPstSetDsMipGenUser)
    SWI_UNPLAYED(SwiPstGetDsMipGenUser)
    SWI_UNPLAYED(SwiPstGetHomeSidNid)
#else
    SWI_UNPLAYED(SwiSetIOTADisable)
    SWI_UNPLAYED(SwiGetIOTALog)
    SWI_UNPLAYED(SwiGetIOTALogSize)

    // --- the EV-DO library's own entries -------------------------------------------------------------

    DWORD __cdecl SwiEVDOGetRssi(DWORD* value, DWORD)
    {
        SCRIPTED("SwiEVDOGetRssi");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *value = s.dwRssi;
        return kOk;
    }

    DWORD __cdecl SwiGetCallConnectionState(DWORD* state, DWORD)
    {
        SCRIPTED("SwiGetCallConnectionState");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *state = s.bCallUp ? 0x4000 : 0;
        return kOk;
    }

    DWORD __cdecl SwiGetByteCounter(DWORD* first, DWORD* second, DWORD)
    {
        SCRIPTED("SwiGetByteCounter");
        *first = 1000;
        *second = 2000;
        return kOk;
    }

    DWORD __cdecl SwiPstGetHomeSidNid(WORD, WORD* record, DWORD)
    {
        SCRIPTED("SwiPstGetHomeSidNid");
        record[0] = 4139;
        record[1] = 65535;
        return kOk;
    }

    DWORD __cdecl SwiGetTechSID(WORD* sid, DWORD)
    {
        SCRIPTED("SwiGetTechSID");
        *sid = 4139;
        return kOk;
    }

    DWORD __cdecl SwiGetTechBSInfo(LONG* first, LONG* second, DWORD)
    {
        SCRIPTED("SwiGetTechBSInfo");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *first = s.Evdo.lFirst;
        *second = s.Evdo.lSecond;
        return kOk;
    }

    DWORD __cdecl SwiSetNDISPrefMode(DWORD mode)
    {
        SCRIPTED("SwiSetNDISPrefMode");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (s.bCallUp && mode != s.Evdo.dwNdisMode)
            return 0x390; // the mode cannot change while a data call is up
        s.Evdo.dwNdisMode = mode;
        return kOk;
    }

    DWORD __cdecl SwiGetNDISMode(DWORD* mode)
    {
        SCRIPTED("SwiGetNDISMode");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        mode[0] = s.Evdo.dwNdisMode ? 1 : 0;
        mode[1] = s.Evdo.dwNdisMode ? 1 : 0;
        return kOk;
    }

    DWORD __cdecl SwiGetIOTADisable(DWORD* disabled, DWORD)
    {
        SCRIPTED("SwiGetIOTADisable");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *disabled = s.Evdo.dwIotaDisabled;
        return kOk;
    }

    // A session: started, then ended as scripted, reported by notification 92 with the event and the
    // status in the two halves of word 2 and a failure code in word 3.
    DWORD __cdecl SwiStartIOTASession(DWORD)
    {
        SCRIPTED("SwiStartIOTASession");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        QueueLocked(s, 92, 0, MAKELONG(0, 2), 0);
        QueueLocked(s, 92, 0, MAKELONG(1, s.Evdo.dwIotaStatus), s.Evdo.dwIotaStatus ? 17 : 0);
        return kOk;
    }

    DWORD __cdecl SwiStopIOTASession(DWORD)
    {
        SCRIPTED("SwiStopIOTASession");
        return kOk;
    }

    DWORD __cdecl SwiPstGetDsMipGenUser(WORD profile, DWORD naiSize, char* nai, WORD* mnHaSet, DWORD* mnHaSpi,
                                        WORD* mnAaaSet, DWORD* mnAaaSpi, WORD* reverseTunnel, DWORD* home,
                                        DWORD* primary, DWORD* secondary, DWORD)
    {
        SCRIPTED("SwiPstGetDsMipGenUser");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (profile >= s.Evdo.Profiles.size())
            return kFailed;
        const MIP_PROFILE& p = s.Evdo.Profiles[profile];
        WriteText(nai, naiSize, p.strNai);
        *mnHaSet = p.wMnHaSpiSet;
        *mnHaSpi = p.dwMnHaSpi;
        *mnAaaSet = p.wMnAaaSpiSet;
        *mnAaaSpi = p.dwMnAaaSpi;
        *reverseTunnel = p.wReverseTunnel;
        *home = p.dwHomeAddress;
        *primary = p.dwPrimaryHa;
        *secondary = p.dwSecondaryHa;
        return kOk;
    }

    DWORD __cdecl SwiPstSetDsMipGenUser(WORD profile, DWORD naiLength, const char* nai, WORD mnHaSet,
                                        DWORD mnHaSpi, WORD mnAaaSet, DWORD mnAaaSpi, WORD reverseTunnel,
                                        DWORD home, DWORD primary, DWORD secondary, DWORD)
    {
        SCRIPTED("SwiPstSetDsMipGenUser");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (profile >= s.Evdo.Profiles.size() || !nai)
            return kFailed;
        MIP_PROFILE& p = s.Evdo.Profiles[profile];
        p.strNai.assign(nai, naiLength);
        p.wMnHaSpiSet = mnHaSet;
        p.dwMnHaSpi = mnHaSpi;
        p.wMnAaaSpiSet = mnAaaSet;
        p.dwMnAaaSpi = mnAaaSpi;
        p.wReverseTunnel = reverseTunnel;
        p.dwHomeAddress = home;
        p.dwPrimaryHa = primary;
        p.dwSecondaryHa = secondary;
        return kOk;
    }

    // --- control of the EV-DO card ---------------------------------------------------------------------

    void __cdecl SwiEvdoRigSetIota(DWORD disabled, DWORD endStatus)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.Evdo.dwIotaDisabled = disabled;
        s.Evdo.dwIotaStatus = endStatus;
    }

    void __cdecl SwiEvdoRigSetCallComesUp(BOOL comesUp)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.Evdo.bCallComesUp = comesUp != FALSE;
    }

    void __cdecl SwiEvdoRigSetPosition(LONG first, LONG second)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.Evdo.lFirst = first;
        s.Evdo.lSecond = second;
    }

    void __cdecl SwiEvdoRigSetProfileCount(DWORD count)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.Evdo.Profiles.resize(count, MIP_PROFILE{"more@evdo.example"});
    }

    BOOL __cdecl SwiEvdoRigProfile(DWORD profile, char* nai, DWORD naiSize, DWORD* home, DWORD* primary)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (profile >= s.Evdo.Profiles.size())
            return FALSE;
        const MIP_PROFILE& p = s.Evdo.Profiles[profile];
        WriteText(nai, naiSize, p.strNai);
        *home = p.dwHomeAddress;
        *primary = p.dwPrimaryHa;
        return TRUE;
    }

    // The PPP notification of the EV-DO library, with its reason text.
    void __cdecl SwiEvdoRigNotifyPpp(DWORD state, const char* reason)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        QueueLocked(s, 48, 0, state);
        NOTIFICATION& n = s.Queue.back();
        WriteText(reinterpret_cast<char*>(&n.dwValue[2]), sizeof(n.dwValue) - 2 * sizeof(DWORD), reason);
    }
#endif

} // extern "C"
