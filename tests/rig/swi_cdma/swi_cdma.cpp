// A stand-in Sierra Wireless CDMA SDK: a card with its own state, answering the SDK's entries and
// calling the registered callback from a thread of its own. Its records are declared here, from what
// the SDK's callers pass; nothing of the library that loads it is included.
#include "stand_in/slim_lock.h"
#include "stand_in/call_recorder.h"
#include "stand_in/delivery.h"
#include "stand_in/module.h"
#include "stand_in/sdk_entries.h"
#include "swi_cdma_control.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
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
    LONG lFirst = 0;
    LONG lSecond = 0;
    std::vector<MIP_PROFILE> Profiles;
};
#endif

struct STATE
{
    rig::CSlimLock Lock;
    rig::CSlimCondition Changed;
    bool bHeld = false; // notifications wait in the queue
    CALLBACK_FN pfnCallback = nullptr;
    // One thread, so that notifications arrive one at a time and in the card's order.
    stand_in::CDelivery<NOTIFICATION> Delivery{Lock, Changed, [this] { return !bHeld; },
                                               [this](NOTIFICATION& n)
                                               { return stand_in::CallingBack(pfnCallback, &n); }};
    stand_in::CCallRecorder<> Recorder;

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
    bool bCallComesUp = true;     // an originated call brings up PPP and the connected notification
    DWORD dwResetId = 0;          // the reset (45) or power (46) notification of a card that resets
    DWORD dwResetOnReadyCall = 0; // during this readiness call
    DWORD dwReadyCalls = 0;
    HANDLE hHangUpHandled = nullptr; // not owned; set by the caller once it handled a hang-up's end
    DWORD dwHangUpMs = 0;            // how long the card takes to answer a hang-up
    DWORD dwHangUps = 0;             // hang-ups that ended the call
#if defined(SWI_EVDOMX)
    EVDO_STATE Evdo;
#endif
};

STATE& State()
{
    static STATE* s = new STATE; // never destroyed: the worker may run while the process ends
    return *s;
}

// Queues a notification; the caller holds the state's lock.
void QueueLocked(STATE& s, DWORD id, DWORD v1 = 0, DWORD v2 = 0, DWORD v3 = 0, DWORD v4 = 0)
{
    s.Delivery.Push({id, {v1, v2, v3, v4}});
}

// A call: counted, and answered with the scripted result when there is one.
bool Scripted(const char* entry, DWORD& code)
{
    STATE& s = State();
    std::lock_guard<rig::CSlimLock> lock(s.Lock);
    return s.Recorder.Enter(entry, code);
}

// SCRIPTED(name) returns from the entry with its scripted result, if any; SCRIPTED_LOCKED(name) does the
// same, then locks the card's state s for the rest of the entry.
#define SCRIPTED(name) STAND_IN_RETURN_SCRIPTED(Scripted, name)
#define SCRIPTED_LOCKED(name)                                                                                \
    SCRIPTED(name);                                                                                          \
    STATE& s = State();                                                                                      \
    std::lock_guard<rig::CSlimLock> lock(s.Lock)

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
    stand_in::WriteText(buffer, size, text.c_str());
}

} // namespace

extern "C"
{

    // --- control -------------------------------------------------------------------------------------

    void __cdecl SwiCdmaRigReset()
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        s.Delivery.WaitNotDelivering(lock);
        s.Delivery.Clear();
        s.bHeld = false;
        s.Recorder.Clear();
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
        s.bCallComesUp = true;
        s.dwResetId = 0;
        s.dwResetOnReadyCall = 0;
        s.dwReadyCalls = 0;
        s.hHangUpHandled = nullptr;
        s.dwHangUpMs = 0;
        s.dwHangUps = 0;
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
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Recorder.Script(entry, code, kNotScripted);
    }

    DWORD __cdecl SwiCdmaRigCallCount(const char* entry)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.Recorder.Calls(entry);
    }

    void __cdecl SwiCdmaRigNotify(DWORD id, DWORD value1, DWORD value2, DWORD value3)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        QueueLocked(s, id, value1, value2, value3);
    }

    void __cdecl SwiCdmaRigHoldDelivery(BOOL hold)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.bHeld = hold != FALSE;
        s.Changed.notify_all();
    }

    void __cdecl SwiCdmaRigConfirmHangUpFirst(HANDLE handled)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.hHangUpHandled = handled;
    }

    void __cdecl SwiCdmaRigSetHangUpTime(DWORD ms)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.dwHangUpMs = ms;
    }

    BOOL __cdecl SwiCdmaRigWaitHungUp(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        return s.Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return s.dwHangUps > 0; });
    }

    BOOL __cdecl SwiCdmaRigWaitDelivered(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        return s.Delivery.WaitIdle(lock, timeoutMs);
    }

    void __cdecl SwiCdmaRigSetActivated(BOOL activated)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.bActivated = activated != FALSE;
    }

    void __cdecl SwiCdmaRigSetService(DWORD indication, DWORD roaming)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.dwService = indication;
        s.dwRoaming = roaming;
    }

    void __cdecl SwiCdmaRigSetCallComesUp(BOOL comesUp)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.bCallComesUp = comesUp != FALSE;
    }

    void __cdecl SwiCdmaRigResetDuringReady(DWORD call, DWORD id)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.dwResetId = id;
        s.dwResetOnReadyCall = call;
        s.dwReadyCalls = 0;
    }

    BOOL __cdecl SwiCdmaRigCallUp()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.bCallUp ? TRUE : FALSE;
    }

    void __cdecl SwiCdmaRigSetHdrService(WORD state)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        if (s.wHdrService == state)
            return;
        s.wHdrService = state;
        QueueLocked(s, 54, 0, state);
    }

    void __cdecl SwiCdmaRigSetLock(WORD lockCheck, WORD locked)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.wAutoLock = lockCheck;
        s.wLocked = locked;
    }

    void __cdecl SwiCdmaRigReceiveSms(const char* text)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Inbox.push_back(text ? text : "");
        QueueLocked(s, 17, 0, static_cast<DWORD>(s.Inbox.size()), 0);
    }

    void __cdecl SwiCdmaRigLastIotaTrigger(char* text, DWORD size)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        WriteText(text, size, s.strLastIotaTrigger);
    }

    void __cdecl SwiCdmaRigNam(DWORD nam, char* number, DWORD numberSize, char* msid, DWORD msidSize)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        if (nam >= kNamCount)
            return;
        WriteText(number, numberSize, s.Nams[nam].strNumber);
        WriteText(msid, msidSize, s.Nams[nam].strMsid);
    }

    // --- link and notifications ----------------------------------------------------------------------

    DWORD __cdecl SwiApiOpenEx(DWORD, DWORD_PTR info)
    {
        SCRIPTED_LOCKED("SwiApiOpenEx");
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
        SCRIPTED_LOCKED("SwiApiClose");
        s.bOpen = false;
        return kOk;
    }

    DWORD __cdecl SwiRegisterCallback(CALLBACK_FN callback)
    {
        SCRIPTED_LOCKED("SwiRegisterCallback");
        s.pfnCallback = callback;
        return kOk;
    }

    DWORD __cdecl SwiIsModemReady(DWORD)
    {
        SCRIPTED("SwiIsModemReady");
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // A card that resets itself while the host waits for it: the host has heard so when the call
        // returns.
        if (s.dwResetId != 0 && ++s.dwReadyCalls == s.dwResetOnReadyCall)
        {
            QueueLocked(s, s.dwResetId);
            s.Delivery.WaitIdle(lock, kHangUpHandshakeMs);
        }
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
        SCRIPTED_LOCKED("SwiResetModem");
        s.bCallUp = false;
        s.bProvisioningOpen = false;
        QueueLocked(s, 45);
        return kOk;
    }

    // --- signal, service, identity -------------------------------------------------------------------

    STAND_IN_REPORTS(SwiGetRssi, DWORD, s.dwRssi)

    STAND_IN_REPORTS(SwiGetServiceIndication, DWORD, s.dwService)

    STAND_IN_REPORTS(SwiGetRoamingStatus, DWORD, s.dwRoaming)

    DWORD __cdecl SwiGetCurrentBaseStation(WORD* record, DWORD)
    {
        SCRIPTED("SwiGetCurrentBaseStation");
        record[0] = 6; // IS-2000
        return kOk;
    }

    STAND_IN_REPORTS(SwiGetHdrSrvState, WORD, s.wHdrService)

    STAND_IN_REPORTS(SwiGetESN, DWORD, 0x80A1B2C3)

    STAND_IN_TEXT(SwiGetFirmwareVersion, "p2005600 2006/01/10 12:00:00")

    STAND_IN_TEXT(SwiGetFirmwareBuildDate, "2006/01/10")

    STAND_IN_TEXT(SwiGetHardwareVersion, "HW 1.0")

    STAND_IN_REPORTS(SwiGetCarrierID, DWORD, 2)

    DWORD __cdecl SwiGetActivationStatus(WORD* value, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetActivationStatus");
        *value = s.bActivated ? 1 : 0;
        return kOk;
    }

    DWORD __cdecl SwiGetPhoneNumber(char* buffer, DWORD size, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetPhoneNumber");
        WriteText(buffer, size, s.Nams[s.wActiveNam].strNumber);
        return kOk;
    }

    DWORD __cdecl SwiGetIMSI(WORD nam, char* buffer, DWORD size, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetIMSI");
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

    STAND_IN_REPORTS(SwiPstGetCurrentNam, WORD, s.wActiveNam)

    DWORD __cdecl SwiPstSetCurrentNam(WORD nam, DWORD)
    {
        SCRIPTED_LOCKED("SwiPstSetCurrentNam");
        if (nam >= kNamCount)
            return kFailed;
        s.wActiveNam = nam;
        return kOk;
    }

    DWORD __cdecl SwiPstUnlock(DWORD msl, DWORD)
    {
        SCRIPTED_LOCKED("SwiPstUnlock");
        s.bProvisioningOpen = msl == 123456;
        return s.bProvisioningOpen ? kOk : kFailed;
    }

    DWORD __cdecl SwiPstLock(WORD, WORD, WORD* result, WORD* mask, DWORD)
    {
        SCRIPTED_LOCKED("SwiPstLock");
        *result = 1;
        *mask = 0;
        s.bProvisioningOpen = false;
        return kOk;
    }

    DWORD __cdecl SwiSetMobileDirNum(WORD nam, const char* text, DWORD)
    {
        SCRIPTED_LOCKED("SwiSetMobileDirNum");
        if (!s.bProvisioningOpen || nam >= kNamCount)
            return kFailed;
        s.Nams[nam].strNumber = text;
        return kOk;
    }

    DWORD __cdecl SwiSetIMSI(WORD nam, const char* text, DWORD)
    {
        SCRIPTED_LOCKED("SwiSetIMSI");
        if (!s.bProvisioningOpen || nam >= kNamCount)
            return kFailed;
        s.Nams[nam].strMsid = text;
        return kOk;
    }

    STAND_IN_REPORTS(SwiPstGetDsMipActiveProf, WORD, s.wMipProfile)

    STAND_IN_KEEPS(SwiPstSetDsMipActiveProf, WORD, wMipProfile)

    STAND_IN_REPORTS(SwiGetMipErrCode, WORD, 0xFFFF)

    // --- the card's lock code ------------------------------------------------------------------------

    STAND_IN_REPORTS(SwiGetAutoLock, WORD, s.wAutoLock)

    STAND_IN_REPORTS(SwiGetLockStatus, WORD, s.wLocked)

    STAND_IN_KEEPS(SwiSetAutoLock, WORD, wAutoLock)

    DWORD __cdecl SwiLockModem(const char* code, DWORD* result, DWORD)
    {
        SCRIPTED_LOCKED("SwiLockModem");
        if (!code || s.strLockCode != code)
            return kFailed;
        s.wLocked = 0;
        *result = 0;
        return kOk;
    }

    DWORD __cdecl SwiChangeLockPIN(const char* code, const char* newCode, DWORD* result, DWORD)
    {
        SCRIPTED_LOCKED("SwiChangeLockPIN");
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
        SCRIPTED_LOCKED("SwiSetCallOriginateCmd");
        // A closed link reaches no card.
        if (!s.bOpen || s.dwService != 2)
            return kFailed;
        s.bCallUp = true;
        QueueLocked(s, 10, 0, callType);
        if (!s.bCallComesUp)
            return kOk;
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
        DWORD answerMs = 0;
        {
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            // A closed link reaches no card, and the call stays up.
            if (!s.bOpen || !s.bCallUp)
                return kFailed;
            s.bCallUp = false;
            PlugAdapter(false);
            QueueLocked(s, 15, 0, 0, 0);
            hHandled = s.hHangUpHandled;
            answerMs = s.dwHangUpMs;
            ++s.dwHangUps;
            s.Changed.notify_all();
        }
        // The card's confirmation may overtake the command's own answer, which a slow card gives late.
        if (hHandled)
            ::WaitForSingleObject(hHandled, kHangUpHandshakeMs);
        if (answerMs)
            ::Sleep(answerMs);
        return kOk;
    }

    // --- SMS and provisioning of the wrapper library -------------------------------------------------

    DWORD __cdecl SmsGetStatus(DWORD* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetSMSMessageStatus");
        record[1] = static_cast<DWORD>(s.Inbox.size());
        record[2] = 0;
        return kOk;
    }

    // Hands over the oldest new message, which is then no longer new.
    DWORD __cdecl SmsRetrieve(SMS_RETRIEVE* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiRetrieveSMSMessage");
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
        SCRIPTED_LOCKED("SwiPerformIOTA");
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

    STAND_IN_REPORTS(SwiEVDOGetRssi, DWORD, s.dwRssi)

    DWORD __cdecl SwiGetCallConnectionState(DWORD* state, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetCallConnectionState");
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

    STAND_IN_REPORTS(SwiGetTechSID, WORD, 4139)

    DWORD __cdecl SwiGetTechBSInfo(LONG* first, LONG* second, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetTechBSInfo");
        *first = s.Evdo.lFirst;
        *second = s.Evdo.lSecond;
        return kOk;
    }

    DWORD __cdecl SwiSetNDISPrefMode(DWORD mode)
    {
        SCRIPTED_LOCKED("SwiSetNDISPrefMode");
        if (s.bCallUp && mode != s.Evdo.dwNdisMode)
            return 0x390; // the mode cannot change while a data call is up
        s.Evdo.dwNdisMode = mode;
        return kOk;
    }

    DWORD __cdecl SwiGetNDISMode(DWORD* mode)
    {
        SCRIPTED_LOCKED("SwiGetNDISMode");
        mode[0] = s.Evdo.dwNdisMode ? 1 : 0;
        mode[1] = s.Evdo.dwNdisMode ? 1 : 0;
        return kOk;
    }

    STAND_IN_REPORTS(SwiGetIOTADisable, DWORD, s.Evdo.dwIotaDisabled)

    // A session: started, then ended as scripted, reported by notification 92 with the event and the
    // status in the two halves of word 2 and a failure code in word 3.
    DWORD __cdecl SwiStartIOTASession(DWORD)
    {
        SCRIPTED_LOCKED("SwiStartIOTASession");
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
        SCRIPTED_LOCKED("SwiPstGetDsMipGenUser");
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
        SCRIPTED_LOCKED("SwiPstSetDsMipGenUser");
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
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Evdo.dwIotaDisabled = disabled;
        s.Evdo.dwIotaStatus = endStatus;
    }

    void __cdecl SwiEvdoRigSetPosition(LONG first, LONG second)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Evdo.lFirst = first;
        s.Evdo.lSecond = second;
    }

    void __cdecl SwiEvdoRigSetProfileCount(DWORD count)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Evdo.Profiles.resize(count, MIP_PROFILE{"more@evdo.example"});
    }

    BOOL __cdecl SwiEvdoRigProfile(DWORD profile, char* nai, DWORD naiSize, DWORD* home, DWORD* primary)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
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
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        QueueLocked(s, 48, 0, state);
        NOTIFICATION& n = s.Delivery.Back();
        WriteText(reinterpret_cast<char*>(&n.dwValue[2]), sizeof(n.dwValue) - 2 * sizeof(DWORD), reason);
    }
#endif

} // extern "C"
