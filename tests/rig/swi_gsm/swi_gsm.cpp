// A stand-in SWI library for a Sierra Wireless GSM card: its own SIM, network and records, and a
// thread of its own from which it calls its host back, one notification per call, as the vendor's
// library does. Any entry can be made to fail through SwiRigSetResult; the builds that lack an entry
// differ only in their .def file. It declares its records itself, from the layouts the library is
// documented to have.
#include "stand_in/slim_lock.h"
#include "stand_in/call_recorder.h"
#include "stand_in/delivery.h"
#include "stand_in/module.h"
#include "stand_in/sdk_entries.h"
#include "swi_rig_control.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// Zero is the success answer throughout. Most entries return it even when the card refuses the
// request, because the real outcome travels in a notification sent from the delivery queue.
constexpr DWORD kOk = 0;
constexpr DWORD kFailed = 5;
constexpr DWORD kNotScripted = 0xFFFFFFFF;
// Bounds what SwiRigNotify copies and what SwiRigNotifyNonsense fills. The noise goes in DWORD
// steps, so its last word is at offset 1440.
constexpr size_t kNotificationBytes = 1444;
constexpr int kPinAttempts = 3;
constexpr DWORD kTimedOut = 3;
// A stalled call, or one made while the card is silent, gives up after this long, as the library
// gives up on a card that does not answer.
constexpr auto kUnansweredCallLimit = std::chrono::milliseconds(3000);

// The host gets one pointer to the raw record and has to read the id at offset 0 to know how to
// interpret the rest.
typedef void(__cdecl* NOTIFY_FN)(const void*);

// The library's notification record as the stand-in sends it: id, then the body at offset 4.
struct NOTIFICATION
{
    // The extra 64 bytes lie past everything the controls copy or fill, so they stay zero from the
    // BUILDER's initialisation.
    BYTE abBytes[kNotificationBytes + 64];
};

// SwiRigSetSim casts its argument straight to this type, so these numbers are part of the control
// interface and cannot be renumbered here alone.
enum SIM_STATE : DWORD
{
    SIM_READY = 0,
    SIM_PIN = 1,
    SIM_PUK = 2,
    SIM_MISSING = 3,
};

// One row of the search result that SwiGetPLMNSelection hands out. The codes are plain numbers
// here; that entry turns them into BCD for the card types that report them so.
struct NETWORK
{
    const char* pszName;
    const char* pszShort;
    DWORD dwMcc; // as the card reports it in the search (binary for model 11)
    DWORD dwMnc;
    DWORD dwType;
    BYTE bRegistered;
    BYTE bForbidden;
};
// The row order is the order in which a search returns them. SendNetworkStatus and SwiSetPLMNMode
// repeat the first row's name or codes as literals, so a change to that row has to be made there
// too.
constexpr NETWORK kNetworks[] = {
    {"Velnor Home", "VHome", 262, 1, 7, 1, 0},
    {"Velnor Other", "VOther", 262, 7, 1, 0, 0},
};

// A number below 1,000 as three BCD digits, hundreds in bits 8-11.
DWORD Bcd(DWORD value)
{
    // Each digit gets its own four bits: 262 becomes 2 << 8 | 6 << 4 | 2, which is 0x262, and 7
    // stays 0x007. A thousands digit would be dropped by the % 10.
    return (value / 100 % 10) << 8 | (value / 10 % 10) << 4 | value % 10;
}

// The whole card. Host calls, test controls and the delivery share this one object, and its fields
// are read and written under Lock.
struct STATE
{
    rig::CSlimLock Lock;
    // One condition serves several kinds of waiter: a stalled call, a silent card, a held
    // activation and the tests that wait for these. Each waits with its own predicate, so a change
    // has to wake them all with notify_all; waking a single one could pick the wrong waiter.
    rig::CSlimCondition Changed;
    // SwiRegisterCallback sets it and SwiRigReset leaves it alone, so a registered host stays
    // registered across a reset.
    NOTIFY_FN pfnCallback = nullptr;
    // A card that is gone or silent sends nothing; what a silent one queued arrives once it speaks.
    stand_in::CDelivery<NOTIFICATION> Delivery{
        Lock, Changed, [this] { return dwFault != SWI_RIG_FAULT_GONE && dwFault != SWI_RIG_FAULT_SILENT; },
        [this](NOTIFICATION& n) { return stand_in::CallingBack(pfnCallback, n.abBytes); },
        stand_in::CDelivery<NOTIFICATION>::MODULE::kPinned};
    stand_in::CCallRecorder<> Recorder;
    // The ids passed to SwiNotify, in call order and with repeats kept. SendSession searches it to
    // choose the form of the session report.
    std::vector<DWORD> Enabled;
    bool bOpen = false;
    DWORD dwAirCardType = 11;
    SIM_STATE eSim = SIM_PIN;
    // Whether the PIN is asked for, as SwiGetSimLock reports it. It is separate from eSim: a SIM
    // that was unlocked by its PIN is ready while the check is still on.
    bool bPinCheck = true;
    std::string strPin = "1234";
    std::string strPuk = "12345678";
    int nAttempts = kPinAttempts;
    DWORD dwLastVerifyType = 0;
    // Counts the results handed out since the search began; SwiGetPLMNSelection takes it modulo
    // the table size.
    size_t nNextNetwork = 0;
    BYTE bRadioDisabled = 0;
    DWORD dwBand = 0xFFFF;      // the band in use: automatic, GSM (11) or WCDMA (12)
    DWORD dwActiveProfile = 0;  // 0: no session
    DWORD dwWriteProtected = 0; // bit n: profile n may not be written
    // Seventeen slots let the profile number, 1 to 16, be the index itself; slot 0 is unused. The
    // entries check the number before they index.
    std::string strApn[17];     // what each profile holds
    DWORD dwPdpType[17] = {};
    // Writing the profile again does not clear its bit, so a test can still see an erase that was
    // followed by a write. SwiRigReset clears it.
    DWORD dwErased = 0; // bit n: profile n was erased
    struct CONTACT
    {
        std::string strName;
        std::vector<BYTE> Digits;
        bool bInternational;
    };
    std::map<DWORD, CONTACT> Contacts; // the SIM phonebook by index from 0
    // The lowest index the next read may return, not the index of an existing entry; the read
    // searches upward from here and so steps over gaps.
    DWORD dwWalk = 0;                  // where the next entry read goes on
    struct SMS
    {
        DWORD dwId;
        std::string strOrigin; // digits, "+" first when international
        std::string strText;   // GSM 7-bit codes, one a byte
        bool bNew;
    };
    std::vector<SMS> Inbox;
    size_t nNextSms = 0;
    // The user data therefore starts at byte 36, after the 32 destination bytes and the 4 of the
    // coding word.
    std::vector<BYTE> LastSent; // destination block (32 bytes), coding word, then the user data
    DWORD dwSent = 0;
    DWORD dwStoreResult = 0;      // what the store notification reports
    DWORD dwSendResult = 0;       // what the send notification reports
    bool bHoldActivation = false; // an activation waits, its session report delivered, until released
    bool bActivationHeld = false;
    DWORD dwSelectedMcc = 0; // the network of the last manual selection, as the host handed it back
    DWORD dwSelectedMnc = 0;
    bool bSilentSelection = false; // a selection is taken but never confirmed
    DWORD dwFault = SWI_RIG_FAULT_NONE;
    DWORD dwNonsense = 0;    // nonsense answers given, for the next one's code
    std::string strStall;    // the entry whose next call is stalled; empty: none
    bool bStalled = false;   // a call is stalled now
    // Needs dwFailOnceAfter and dwFailOnceCode beside it; those two mean nothing while this name
    // is empty.
    std::string strFailOnce; // the entry that fails once, after dwFailOnceAfter more calls; empty: none
    DWORD dwFailOnceAfter = 0;
    DWORD dwFailOnceCode = 0;
};

STATE& State()
{
    static STATE* s = new STATE; // never destroyed: the worker may run while the process ends
    return *s;
}

// Queues a notification: id, then fields written at their offsets.
struct BUILDER
{
    // Zeroed at the start, so every field that a sender does not Put reads as 0. BUILDER(9).Send()
    // relies on that: it sends an id and nothing else.
    NOTIFICATION n{};
    explicit BUILDER(DWORD id) { Put(0, id); }
    // The argument's type decides how many bytes are written, which is why callers spell out
    // DWORD(1) or BYTE(1). The offset is not checked; the caller keeps the field inside the
    // record.
    template <typename T> BUILDER& Put(size_t offset, T value)
    {
        std::memcpy(n.abBytes + offset, &value, sizeof(value));
        return *this;
    }
    // Takes the card's lock itself, so callers leave their own locked scope before they send. The
    // record is only queued here; the host's callback runs later, from the delivery.
    void Send()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Delivery.Push(n);
    }
};

// A call: counted, held while it is the stalled one, and answered as the card's fault makes it (a gone
// card fails it, a silent one lets it time out, a garbled one answers a code that means nothing), else
// with a result scripted for this call alone or for every call, when there is one.
bool Scripted(const char* entry, DWORD& code)
{
    STATE& s = State();
    std::unique_lock<rig::CSlimLock> lock(s.Lock);
    // Counted before anything can hold or fail the call, so a test sees calls that stalled, timed
    // out or were refused as well.
    s.Recorder.Count(entry);
    if (s.strStall == entry)
    {
        // Disarmed as soon as it catches a call, so one arming stalls one call and the next call
        // of the same entry passes. The notification wakes a test in SwiRigWaitStalled.
        s.strStall.clear();
        s.bStalled = true;
        s.Changed.notify_all();
        if (!s.Changed.wait_for(lock, kUnansweredCallLimit, [&] { return !s.bStalled; }))
        {
            // Nobody released the call within the limit, so it withdraws its own mark; otherwise
            // SwiRigWaitStalled would go on reporting a call that has already returned.
            s.bStalled = false;
            s.Changed.notify_all();
            code = kTimedOut;
            return true;
        }
    }
    // The card's fault is looked at before the scripted results, so a gone or garbled card hides
    // whatever a test scripted for the entry. A stalled call that was released comes through here
    // too.
    switch (s.dwFault)
    {
    case SWI_RIG_FAULT_GONE:
        code = kFailed;
        return true;
    case SWI_RIG_FAULT_SILENT:
        // If the card speaks again within the limit, the call carries on to the scripted results
        // below as if it had merely been slow.
        if (!s.Changed.wait_for(lock, kUnansweredCallLimit,
                                [&] { return s.dwFault != SWI_RIG_FAULT_SILENT; }))
        {
            code = kTimedOut;
            return true;
        }
        break;
    case SWI_RIG_FAULT_GARBLED:
        // The codes run from 0x7F00 to 0x7F7F and then start over: the first garbled call gets
        // 0x7F00, the second 0x7F01, the 129th 0x7F00 again.
        code = 0x7F00 + s.dwNonsense++ % 0x80;
        return true;
    }
    // The name is compared first, so calls of other entries do not use up the count. With a count
    // of 2, two calls pass (2 to 1, 1 to 0) and the third fails. Calls already answered above by a
    // fault or a timed-out stall do not count.
    if (s.strFailOnce == entry && s.dwFailOnceAfter-- == 0)
    {
        s.strFailOnce.clear();
        code = s.dwFailOnceCode;
        return true;
    }
    const DWORD* scripted = s.Recorder.Scripted(entry);
    if (!scripted)
        return false;
    code = *scripted;
    return true;
}

// SCRIPTED(name) returns from the entry with its scripted result, if any; SCRIPTED_LOCKED(name) does the
// same, then locks the card's state s for the rest of the entry.
#define SCRIPTED(name) STAND_IN_RETURN_SCRIPTED(Scripted, name)
// The lock comes after SCRIPTED because Scripted takes the same lock and may wait in it for
// seconds. The macro declares s and lock in the entry's scope, so the entry must not declare them
// itself, nor send a notification before that scope ends.
#define SCRIPTED_LOCKED(name)                                                                                \
    SCRIPTED(name);                                                                                          \
    STATE& s = State();                                                                                      \
    std::lock_guard<rig::CSlimLock> lock(s.Lock)

// The packet session's report as the card sends it: 84 where the host enabled that one (the UMTS
// cards), else 12.
void SendSession(bool active, DWORD cause)
{
    STATE& s = State();
    bool call;
    {
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // The answer is copied out under the lock and used after it is released, since Send locks
        // again. A host that enabled both 12 and 84 gets 84 alone.
        call = std::find(s.Enabled.begin(), s.Enabled.end(), DWORD(84)) != s.Enabled.end();
    }
    if (call)
        BUILDER(84).Put(12, BYTE(active ? 1 : 0)).Put(92, cause).Send();
    else
        BUILDER(12).Put(8, BYTE(active ? 1 : 0)).Put(32, cause).Send();
}

// SIM status notification 17: status at 8, action at 12, previous operation at 16, its error at 20.
void SendSimStatus(DWORD status, DWORD action, DWORD operation, DWORD error)
{
    BUILDER(17).Put(4, DWORD(40)).Put(8, status).Put(12, action).Put(16, operation).Put(20, error).Send();
}

// Reports the SIM as it stands, with operation and error 0 because no host request is being
// answered. SwiNotify uses it for id 17, and SwiSetSimVerify for a request that does not fit the
// SIM's state.
void SendCurrentSim()
{
    STATE& s = State();
    SIM_STATE sim;
    {
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        sim = s.eSim;
    }
    // The state is split over two fields: a needed PIN shows as action 1 and a missing SIM as
    // action 5, both with status 0, while a needed PUK shows as status 6 with action 0.
    switch (sim)
    {
    case SIM_READY:
        SendSimStatus(0, 0, 0, 0);
        break;
    case SIM_PIN:
        SendSimStatus(0, 1, 0, 0);
        break;
    case SIM_PUK:
        SendSimStatus(6, 0, 0, 0);
        break;
    case SIM_MISSING:
        SendSimStatus(0, 5, 0, 0);
        break;
    }
}

// Queues two records, 2 with the registration and then 18 with the operator's name, so enabling id
// 2 alone brings the host both.
void SendNetworkStatus()
{
    // Registered at home with packet service on 262 01.
    BUILDER(2)
        .Put(4, DWORD(56))
        .Put(8, DWORD(0))
        .Put(12, DWORD(1))
        .Put(16, DWORD(0))
        .Put(20, DWORD(0))
        .Put(40, DWORD(262))
        .Put(44, DWORD(1))
        .Put(48, DWORD(0x1234))
        .Put(52, DWORD(0x5678))
        .Send();
    BUILDER reg(18);
    // Twelve bytes are the eleven characters of the name and its terminator.
    std::memcpy(reg.n.abBytes + 27, "Velnor Home", 12);
    reg.Send();
}

// A control's change of one word of the card.
void SetWord(DWORD STATE::*word, DWORD value)
{
    // The member pointer picks the field, as in SetWord(&STATE::dwSendResult, 1). It wakes nobody,
    // so it suits only words that no wait predicate looks at; dwFault has to go through
    // SwiRigSetFault.
    STATE& s = State();
    std::lock_guard<rig::CSlimLock> lock(s.Lock);
    s.*word = value;
}

// Writes a field into the host's own record. The entries ignore the size the host passes, so the
// record must be as large as the offsets used require.
template <typename T> void Write(void* target, size_t offset, T value)
{
    std::memcpy(static_cast<BYTE*>(target) + offset, &value, sizeof(value));
}
// Copies the value out instead of casting the pointer, so the record may lie at any address.
template <typename T> T Read(const void* source, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const BYTE*>(source) + offset, sizeof(value));
    return value;
}
using stand_in::WriteText;

} // namespace

extern "C"
{

    // --- control
    // ------------------------------------------------------------------------------------------------

    void __cdecl SwiRigReset()
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // Waits for a callback in progress before the state under it is cleared. The wait needs
        // the lock object itself, hence unique_lock here.
        s.Delivery.WaitNotDelivering(lock);
        s.Delivery.Clear();
        s.Recorder.Clear();
        s.Enabled.clear();
        s.bOpen = false;
        s.dwAirCardType = 11;
        s.eSim = SIM_PIN;
        s.bPinCheck = true;
        s.nAttempts = kPinAttempts;
        s.dwLastVerifyType = 0;
        s.nNextNetwork = 0;
        s.bRadioDisabled = 0;
        s.dwBand = 0xFFFF;
        s.dwActiveProfile = 0;
        s.dwWriteProtected = 0;
        for (std::string& apn : s.strApn)
            apn.clear();
        std::memset(s.dwPdpType, 0, sizeof(s.dwPdpType));
        s.dwErased = 0;
        s.Contacts.clear();
        // The gap between index 0 and index 3 makes a phonebook walk prove that it follows the
        // indices. Digits are values, not characters, and the last field marks an international
        // number, so SwiRigContact shows Anna as "+1234".
        s.Contacts[0] = {"Anna", {1, 2, 3, 4}, true};
        s.Contacts[3] = {"Bert", {5, 5, 5}, false};
        s.dwWalk = 0;
        s.Inbox.clear();
        s.nNextSms = 0;
        s.LastSent.clear();
        s.dwSent = 0;
        s.dwStoreResult = 0;
        s.dwSendResult = 0;
        s.bHoldActivation = false;
        s.bActivationHeld = false;
        s.dwSelectedMcc = 0;
        s.dwSelectedMnc = 0;
        s.bSilentSelection = false;
        s.dwFault = SWI_RIG_FAULT_NONE;
        s.dwNonsense = 0;
        s.strStall.clear();
        s.bStalled = false;
        s.strFailOnce.clear();
        // Wakes the calls still waiting in a stall, a silent card or a held activation, whose
        // conditions were all cleared above. A held activation waits without a time limit, so
        // without this it would not return.
        s.Changed.notify_all();
    }

    void __cdecl SwiRigSetFault(DWORD fault)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // What a card that went away had queued never arrives.
        if (fault == SWI_RIG_FAULT_GONE)
            s.Delivery.Clear();
        s.dwFault = fault;
        // Calls waiting on a silent card wake and go on, and the delivery, which was given the
        // same condition, can look again at whether the card may speak.
        s.Changed.notify_all();
    }

    void __cdecl SwiRigStallNextCall(const char* entry)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // There is one slot, so a second arming replaces the first. The name must be the string
        // that the entry passes to SCRIPTED.
        s.strStall = entry;
    }

    BOOL __cdecl SwiRigWaitStalled(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // Returns at once when the call is already stalled, so the test need not be waiting first.
        // FALSE means that no call was stalled when the time ran out.
        return s.Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s.bStalled; });
    }

    void __cdecl SwiRigReleaseStalled()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // Also disarms a stall that no call has reached yet, so a late call does not get stuck
        // after the test has moved on.
        s.strStall.clear();
        s.bStalled = false;
        s.Changed.notify_all();
    }

    void __cdecl SwiRigFailOnce(const char* entry, DWORD after, DWORD code)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.strFailOnce = entry;
        s.dwFailOnceAfter = after;
        s.dwFailOnceCode = code;
    }

    void __cdecl SwiRigNotifyNonsense(DWORD count)
    {
        // Every id the library knows and some it does not, each with a body of noise whose length
        // word claims far more than a record holds.
        DWORD noise = 0x9E3779B9;
        // The ids run through 0 to 99 and repeat. The noise starts from the same word on each call
        // and wraps in 32-bit arithmetic, so a run that upset the host can be repeated exactly.
        for (DWORD i = 0; i < count; ++i)
        {
            BUILDER b(i % 100);
            for (size_t offset = 4; offset + sizeof(DWORD) <= kNotificationBytes; offset += sizeof(DWORD))
            {
                noise = noise * 1664525 + 1013904223;
                b.Put(offset, noise);
            }
            // Written after the fill, which had already put noise at offset 4. The first record
            // claims 0xFFFFFFF0 bytes, the next one fewer, and so on.
            b.Put(4, DWORD(0xFFFFFFF0 - i));
            b.Send();
        }
    }

    void __cdecl SwiRigReceiveSms(DWORD id, const char* origin, const char* text)
    {
        {
            STATE& s = State();
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            // Stored before the notification is queued, so a host that reads its messages from
            // within the callback finds this one.
            s.Inbox.push_back({id, origin, text, true});
        }
        BUILDER(5).Put(24, DWORD(1)).Send();
    }

    DWORD __cdecl SwiRigLastSent(BYTE* bytes, DWORD capacity, DWORD* length)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        *length = static_cast<DWORD>(s.LastSent.size());
        // Copies no more than the buffer holds, while the length above reports the full size, so
        // the caller can tell when its buffer was too small.
        std::memcpy(bytes, s.LastSent.data(), std::min<size_t>(capacity, s.LastSent.size()));
        // This is the number of send calls, not a byte count. The bytes are recorded by the store
        // entries, so after a store without a send they are already new while the count is
        // unchanged.
        return s.dwSent;
    }

    void __cdecl SwiRigSetStoreResult(DWORD result)
    {
        SetWord(&STATE::dwStoreResult, result);
    }

    void __cdecl SwiRigSetSendResult(DWORD result)
    {
        SetWord(&STATE::dwSendResult, result);
    }

    void __cdecl SwiRigHoldActivation(BOOL hold)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // Read once by SwiActivateProfile as it starts, so TRUE has to be set before the
        // activation; FALSE releases the one that is waiting.
        s.bHoldActivation = hold != FALSE;
        s.Changed.notify_all();
    }

    BOOL __cdecl SwiRigWaitActivationHeld(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        return s.Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return s.bActivationHeld; });
    }

    void __cdecl SwiRigDropSession(DWORD cause)
    {
        STATE& s = State();
        {
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            // Cleared before the report goes out, so a host that asks for the active profile from
            // its callback sees none. Unlike a deactivation, the report is sent even when no
            // session was up.
            s.dwActiveProfile = 0;
        }
        SendSession(false, cause);
    }

    // The name and the number (with "+" when international) of the SIM entry at index, or 0.
    DWORD __cdecl SwiRigContact(DWORD index, char* name, DWORD nameSize, char* number, DWORD numberSize)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        auto it = s.Contacts.find(index);
        if (it == s.Contacts.end())
            return 0;
        WriteText(name, nameSize, it->second.strName.c_str());
        std::string digits = it->second.bInternational ? "+" : "";
        for (BYTE d : it->second.Digits)
            digits += static_cast<char>('0' + d);
        WriteText(number, numberSize, digits.c_str());
        return 1;
    }

    void __cdecl SwiRigSetProfiles(DWORD writeProtected, DWORD activeProfile)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // Bits are counted from 0, so a mask of 0x6 protects profiles 1 and 2. The active profile
        // is changed silently; no session report is sent.
        s.dwWriteProtected = writeProtected;
        s.dwActiveProfile = activeProfile;
    }

    DWORD __cdecl SwiRigProfile(DWORD number, char* apn, DWORD size, DWORD* pdpType)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // An invalid number returns the same 0 as a profile that was not erased, and leaves the
        // caller's buffers untouched.
        if (number < 1 || number > 16)
            return 0;
        WriteText(apn, size, s.strApn[number].c_str());
        *pdpType = s.dwPdpType[number];
        return (s.dwErased >> number) & 1;
    }

    DWORD __cdecl SwiRigActiveProfile()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.dwActiveProfile;
    }

    void __cdecl SwiRigSetResult(const char* entry, DWORD code)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Recorder.Script(entry, code, kNotScripted);
    }

    DWORD __cdecl SwiRigCallCount(const char* entry)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.Recorder.Calls(entry);
    }

    DWORD __cdecl SwiRigEnabledNotifications(DWORD* ids, DWORD capacity)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        for (DWORD i = 0; i < capacity && i < s.Enabled.size(); ++i)
            ids[i] = s.Enabled[i];
        // Returns how many ids there are, even if fewer were copied, so a result above the
        // capacity tells the caller that its array was too small.
        return static_cast<DWORD>(s.Enabled.size());
    }

    void __cdecl SwiRigSetAirCardType(DWORD type)
    {
        SetWord(&STATE::dwAirCardType, type);
    }

    void __cdecl SwiRigSetSim(DWORD state)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.eSim = static_cast<SIM_STATE>(state);
        // State 0 also switches the PIN check off; the other states switch it on. No notification
        // is sent, so the host learns of the change when it next enables id 17 or tries a code.
        s.bPinCheck = state != SIM_READY;
    }

    void __cdecl SwiRigNotify(const BYTE* record, DWORD bytes)
    {
        BUILDER b(0);
        // The record's first four bytes replace the placeholder id 0. A longer record is cut at
        // the limit, and a shorter one leaves zeros behind it.
        std::memcpy(b.n.abBytes, record, bytes < kNotificationBytes ? bytes : kNotificationBytes);
        b.Send();
    }

    BOOL __cdecl SwiRigWaitDelivered(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        return s.Delivery.WaitIdle(lock, timeoutMs);
    }

    void __cdecl SwiRigSilentSelection(BOOL silent)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.bSilentSelection = silent != FALSE;
    }

    void __cdecl SwiRigLastSelection(DWORD* mcc, DWORD* mnc)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        *mcc = s.dwSelectedMcc;
        *mnc = s.dwSelectedMnc;
    }

    DWORD __cdecl SwiRigLastVerifyType()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.dwLastVerifyType;
    }

    DWORD __cdecl SwiRigBand()
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.dwBand;
    }

    // --- the library
    // ----------------------------------------------------------------------------------------------

    DWORD __cdecl SwiApiOpenEx(DWORD, DWORD)
    {
        SCRIPTED_LOCKED("SwiApiOpenEx");
        s.bOpen = true;
        return kOk;
    }

    DWORD __cdecl SwiApiClose()
    {
        SCRIPTED_LOCKED("SwiApiClose");
        s.bOpen = false;
        return kOk;
    }

    DWORD __cdecl SwiRegisterCallback(NOTIFY_FN callback)
    {
        SCRIPTED("SwiRegisterCallback");
        STATE& s = State();
        // A unique_lock, because the delivery's wait below works on the lock it is given.
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // A callback taken away is never called again once this returns.
        s.Delivery.WaitNotDelivering(lock);
        s.pfnCallback = callback;
        return kOk;
    }

    DWORD __cdecl SwiNotify(DWORD id, DWORD)
    {
        SCRIPTED("SwiNotify");
        {
            STATE& s = State();
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            // Recorded and unlocked before the answers below, since each of them takes the lock
            // again. A scripted result returns earlier, so such an enabling is neither recorded
            // nor answered.
            s.Enabled.push_back(id);
        }
        // The card answers an enabling with its present state.
        if (id == 17)
            SendCurrentSim();
        if (id == 2)
            SendNetworkStatus();
        if (id == 27 || id == 28)
            BUILDER(id).Put(8, BYTE(1)).Send();
        return kOk;
    }

    DWORD __cdecl SwiStopAllNotif(DWORD)
    {
        SCRIPTED("SwiStopAllNotif");
        return kOk;
    }

    DWORD __cdecl SwiSetHostStartup(DWORD, DWORD)
    {
        SCRIPTED("SwiSetHostStartup");
        return kOk;
    }

    STAND_IN_TEXT(SwiGetFirmwareBuildDate, "2006/05/04")

    STAND_IN_TEXT(SwiGetFirmwareVersion, "H1_0_8_3MCAP")

    STAND_IN_TEXT(SwiGetBootVersion, "BOOT 1.2")

    STAND_IN_REPORTS(SwiGetAirCardType, DWORD, s.dwAirCardType)

    DWORD __cdecl SwiGetImei(void* record, DWORD)
    {
        SCRIPTED("SwiGetImei");
        // Fifteen digits and the terminator, so the record must hold 20 bytes.
        std::strcpy(static_cast<char*>(record) + 4, "354000000000017");
        return kOk;
    }

    DWORD __cdecl SwiGetIMSI(char* msin, DWORD size, DWORD* mcc, DWORD* mnc, DWORD)
    {
        SCRIPTED("SwiGetIMSI");
        // The country and network codes below are in BCD whatever the card type: 0x262 and 0x01
        // are the same network as 262 and 1 in kNetworks.
        WriteText(msin, size, "1234567890");
        *mcc = 0x262;
        *mnc = 0x01;
        return kOk;
    }

    DWORD __cdecl SwiGetIddId(void* record, DWORD)
    {
        SCRIPTED("SwiGetIddId");
        // Two digits a byte, high half first; the F in the last byte is the usual filler after an
        // odd number of digits, here 19.
        const BYTE iccid[10] = {0x89, 0x49, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x4F};
        std::memcpy(static_cast<BYTE*>(record) + 4, iccid, sizeof(iccid));
        return kOk;
    }

    DWORD __cdecl SwiSetSimVerify(const void* record, DWORD)
    {
        SCRIPTED("SwiSetSimVerify");
        // The record holds the kind of code at 4, the code at 8 and, for an unblock, the new PIN
        // at 17. Both are read up to their terminator, so a code may have at most eight characters
        // before the next field begins.
        const DWORD type = Read<DWORD>(record, 4);
        const std::string first(static_cast<const char*>(record) + 8);
        const std::string second(static_cast<const char*>(record) + 17);
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // Kept before the outcome is decided, so the test can see which kind the host chose even
        // when it did not fit the SIM's state.
        s.dwLastVerifyType = type;
        if (type == 1 && s.eSim == SIM_PIN)
        {
            // A wrong PIN costs one attempt: from 3, the first two leave 2 and 1 and ask for the
            // PIN again, and the third leaves 0 and puts the SIM in its PUK state. The entry
            // returns kOk in all three cases; the verdict is the last value of the notification.
            if (first == s.strPin)
            {
                s.eSim = SIM_READY;
                lock.unlock();
                SendSimStatus(0, 0, 4, 0);
            }
            else if (--s.nAttempts == 0)
            {
                s.eSim = SIM_PUK;
                lock.unlock();
                SendSimStatus(6, 0, 4, 1);
            }
            else
            {
                lock.unlock();
                SendSimStatus(0, 1, 4, 1);
            }
            return kOk;
        }
        // The right PUK sets the new PIN, gives back the three attempts and leaves the SIM ready.
        // A wrong one does not match here and falls to the end, where the unchanged state is
        // reported.
        if (type == 3 && s.eSim == SIM_PUK && first == s.strPuk)
        {
            s.strPin = second;
            s.eSim = SIM_READY;
            s.nAttempts = kPinAttempts;
            lock.unlock();
            SendSimStatus(0, 0, 4, 0);
            return kOk;
        }
        if (s.eSim == SIM_MISSING)
        {
            // No SIM to check the code against: the verification fails and the SIM stays failed.
            lock.unlock();
            SendSimStatus(0, 5, type == 2 || type == 4 ? 5 : 4, 1);
            return kOk;
        }
        lock.unlock();
        // Anything that does not fit the state, such as a PIN for a SIM that is already ready,
        // changes nothing and is answered with the present state.
        SendCurrentSim();
        return kOk;
    }

    DWORD __cdecl SwiGetSimLock(void* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetSimLock");
        Write<BYTE>(record, 4, s.bPinCheck ? 1 : 0);
        return kOk;
    }

    DWORD __cdecl SwiSetSimLock(const void* record, DWORD)
    {
        SCRIPTED("SwiSetSimLock");
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // The current PIN follows the new on/off byte directly, at offset 5. A wrong PIN leaves
        // the check as it was, and the host learns this from error 1 in the notification, not from
        // the return value.
        const bool ok = std::string(static_cast<const char*>(record) + 5) == s.strPin;
        if (ok)
            s.bPinCheck = Read<BYTE>(record, 4) != 0;
        lock.unlock();
        SendSimStatus(0, 0, 1, ok ? 0 : 1);
        return kOk;
    }

    DWORD __cdecl SwiSetSimPassword(const void* record, DWORD)
    {
        SCRIPTED("SwiSetSimPassword");
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // The old PIN is at 8 and the new one at 17, as in SwiSetSimVerify. The new one is taken
        // only when the old one matches.
        const bool ok = std::string(static_cast<const char*>(record) + 8) == s.strPin;
        if (ok)
            s.strPin = static_cast<const char*>(record) + 17;
        lock.unlock();
        SendSimStatus(0, 0, 2, ok ? 0 : 1);
        return kOk;
    }

    DWORD __cdecl SwiSetSimAuthentication(void* record, DWORD)
    {
        SCRIPTED("SwiSetSimAuthentication");
        // The SIM's algorithm: SRES is the RAND's first four bytes, Kc its last eight.
        const BYTE* rand = static_cast<const BYTE*>(record) + 4;
        // The bytes are joined with the first as the highest, so a RAND that begins 01 02 03 04
        // gives the number 0x01020304, whatever order the machine stores it in.
        Write<DWORD>(record, 20, DWORD(rand[0]) << 24 | DWORD(rand[1]) << 16 | DWORD(rand[2]) << 8 | rand[3]);
        for (int i = 0; i < 8; ++i)
            Write<BYTE>(record, 24 + i, rand[8 + i]);
        return kOk;
    }

    constexpr DWORD kSimPhonebookEntries = 250;

    DWORD __cdecl SwiGetPhonebookAvailable(void* record, DWORD)
    {
        SCRIPTED("SwiGetPhonebookAvailable");
        Write<BYTE>(record, 4, 1);
        return kOk;
    }

    DWORD __cdecl SwiGetPhonebookSize(void* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetPhonebookSize");
        // The free entries come first, then the total: after a reset with its two contacts, 248
        // and 250.
        Write<DWORD>(record, 4, kSimPhonebookEntries - static_cast<DWORD>(s.Contacts.size()));
        Write<DWORD>(record, 8, kSimPhonebookEntries);
        Write<DWORD>(record, 28, 1); // one own number
        Write<DWORD>(record, 32, 2);
        return kOk;
    }

    DWORD __cdecl SwiGetPhonebookEntry(void* record, DWORD)
    {
        SCRIPTED("SwiGetPhonebookEntry");
        // Type 3 asks for the SIM's own number. It is answered without touching the walk, so a
        // host may ask for it in the middle of reading the contacts.
        const DWORD type = Read<DWORD>(record, 8);
        if (type == 3)
        {
            const BYTE digits[] = {4, 9, 1, 7, 2, 1, 2, 3, 4, 5};
            Write<DWORD>(record, 44, sizeof(digits));
            std::memcpy(static_cast<BYTE*>(record) + 48, digits, sizeof(digits));
            return kOk;
        }
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        if (Read<BYTE>(record, 90))
            s.dwWalk = 0;
        // The first entry at or after the walk's position. After a reset, a restarted walk finds
        // index 0 and moves to 1; the next read searches from 1, finds index 3 and moves to 4; a
        // third read finds nothing and fails.
        auto it = s.Contacts.lower_bound(s.dwWalk);
        if (it == s.Contacts.end())
            return kFailed;
        s.dwWalk = it->first + 1;
        Write<DWORD>(record, 4, it->first);
        // The whole name field is cleared and at most 31 characters are copied, so the name ends
        // in a zero even when it is cut.
        std::memset(static_cast<BYTE*>(record) + 12, 0, 32);
        std::strncpy(static_cast<char*>(record) + 12, it->second.strName.c_str(), 31);
        Write<DWORD>(record, 44, static_cast<DWORD>(it->second.Digits.size()));
        // StoreContact accepts at most 40 digits, so they end at offset 87, just before the flag
        // at 88. Raising that limit would let a long number run into the flags.
        std::memcpy(static_cast<BYTE*>(record) + 48, it->second.Digits.data(), it->second.Digits.size());
        Write<BYTE>(record, 88, 1);
        Write<BYTE>(record, 89, it->second.bInternational ? 1 : 0);
        // Tells the host whether another read will succeed: 1 with Anna, 0 with Bert, the last
        // entry.
        Write<BYTE>(record, 91, s.Contacts.upper_bound(it->first) != s.Contacts.end() ? 1 : 0);
        return kOk;
    }

    // The shared body of add and edit. An edit needs an existing entry at the index, while an add
    // also replaces one that is already there.
    DWORD StoreContact(const void* record, bool mustExist)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        const DWORD index = Read<DWORD>(record, 4);
        const DWORD digits = Read<DWORD>(record, 44);
        // The digit count comes from the host, so it is checked before that many bytes are read
        // from the record.
        if (index >= kSimPhonebookEntries || digits > 40 || (mustExist && !s.Contacts.count(index)))
            return kFailed;
        // Built aside and put into the phonebook only when every digit has passed, so a refused
        // record leaves the old entry intact.
        STATE::CONTACT contact;
        // A name that fills all 32 bytes has no terminator; strnlen stops at the end of the field.
        contact.strName.assign(static_cast<const char*>(record) + 12,
                               strnlen(static_cast<const char*>(record) + 12, 32));
        contact.Digits.assign(static_cast<const BYTE*>(record) + 48,
                              static_cast<const BYTE*>(record) + 48 + digits);
        // Digits must be the values 0 to 9. A number sent as text is refused, since the character
        // '1' is 49.
        for (BYTE d : contact.Digits)
        {
            if (d > 9)
                return kFailed;
        }
        contact.bInternational = Read<BYTE>(record, 89) != 0;
        s.Contacts[index] = contact;
        return kOk;
    }

    DWORD __cdecl SwiAddPhonebookEntry(const void* record, DWORD)
    {
        SCRIPTED("SwiAddPhonebookEntry");
        return StoreContact(record, false);
    }

    DWORD __cdecl SwiEditPhonebookEntry(const void* record, DWORD)
    {
        SCRIPTED("SwiEditPhonebookEntry");
        return StoreContact(record, true);
    }

    DWORD __cdecl SwiDeletePhonebookEntry(const void* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiDeletePhonebookEntry");
        // The index is at offset 8 here, not at 4 as for storing. Deleting an empty index fails.
        return s.Contacts.erase(Read<DWORD>(record, 8)) ? kOk : kFailed;
    }

    DWORD __cdecl SwiStartPLMNSearch(DWORD)
    {
        SCRIPTED("SwiStartPLMNSearch");
        {
            STATE& s = State();
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            // Rewound before the notification that the search has results, so a host that starts
            // reading at once gets the first network.
            s.nNextNetwork = 0;
        }
        BUILDER(31).Put(8, BYTE(1)).Send();
        return kOk;
    }

    DWORD __cdecl SwiGetPLMNSelection(void* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetPLMNSelection");
        const size_t count = sizeof(kNetworks) / sizeof(kNetworks[0]);
        // Reading past the last network wraps round to the first instead of failing; the host is
        // expected to stop by the flag at offset 73.
        const NETWORK& n = kNetworks[s.nNextNetwork % count];
        ++s.nNextNetwork;
        std::strcpy(static_cast<char*>(record) + 8, n.pszName);
        std::strcpy(static_cast<char*>(record) + 40, n.pszShort);
        // The UMTS models from the AirCard 860 on give the codes in binary, the older ones in BCD.
        const bool binary = s.dwAirCardType == 10 || s.dwAirCardType == 11 || s.dwAirCardType == 12 ||
                            s.dwAirCardType == 18 || s.dwAirCardType == 19;
        // For 262 a binary card writes 262, which is 0x106, and a BCD card writes 0x262. A host
        // that picks the wrong form for the card type therefore sees another network.
        Write<DWORD>(record, 56, binary ? n.dwMcc : Bcd(n.dwMcc));
        Write<DWORD>(record, 60, binary ? n.dwMnc : Bcd(n.dwMnc));
        Write<DWORD>(record, 64, n.dwType);
        Write<BYTE>(record, 68, n.bRegistered);
        Write<BYTE>(record, 69, n.bForbidden);
        // The counter has already moved on, so this says whether more follow: 1 after the first
        // network, 0 after the second.
        Write<BYTE>(record, 73, s.nNextNetwork < count ? 1 : 0);
        return kOk;
    }

    // The host passes this by value, so its size is part of the call. On 32-bit x86 the record
    // lies on the stack and a different size would make the entry look for the next argument in
    // the wrong place. The profile records below work the same way.
    struct PLMN_RECORD
    {
        BYTE abBytes[76];
    };

    DWORD __cdecl SwiSetPLMNMode(PLMN_RECORD network, DWORD)
    {
        SCRIPTED("SwiSetPLMNMode");
        const DWORD mode = Read<DWORD>(network.abBytes, 4);
        {
            STATE& s = State();
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            if (mode == 1)
            {
                // These are the offsets at which SwiGetPLMNSelection wrote the codes, and they are
                // kept as received, without conversion. SwiRigLastSelection can thus show whether
                // the host handed back BCD or binary.
                s.dwSelectedMcc = Read<DWORD>(network.abBytes, 56);
                s.dwSelectedMnc = Read<DWORD>(network.abBytes, 60);
            }
            // Tested after the codes are kept, so a selection that is not confirmed can still be
            // read back by the test.
            if (s.bSilentSelection)
                return kOk;
        }
        BUILDER(30).Put(8, DWORD(0)).Send();
        // The network status that follows says how the operator is now selected.
        BUILDER(2)
            .Put(4, DWORD(56))
            .Put(12, DWORD(1))
            .Put(20, mode)
            .Put(40, DWORD(262))
            .Put(44, DWORD(1))
            .Send();
        return kOk;
    }

    DWORD __cdecl SwiGetBandInfo(void* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetBandInfo");
        Write<DWORD>(record, 4, 2);
        // The band in use stands before the two selectable codes. It can be 0xFFFF, automatic,
        // which is not in that list.
        Write<DWORD>(record, 8, s.dwBand);
        Write<DWORD>(record, 12, 11);
        Write<DWORD>(record, 16, 12);
        return kOk;
    }

    DWORD __cdecl SwiSetBandInfo(const void* record, DWORD)
    {
        SCRIPTED("SwiSetBandInfo");
        {
            STATE& s = State();
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            // Taken as the host sent it, so SwiRigBand shows exactly the value that was asked for.
            s.dwBand = Read<DWORD>(record, 4);
        }
        BUILDER(9).Send();
        return kOk;
    }

    DWORD __cdecl SwiOptimizeTcp(BYTE tcp[20])
    {
        (void)tcp;
        SCRIPTED("SwiOptimizeTcp");
        return kOk;
    }

    STAND_IN_REPORTS(SwiGetModemDisable, BYTE, s.bRadioDisabled)

    DWORD __cdecl SwiSetModemDisable(DWORD disable, DWORD)
    {
        SCRIPTED("SwiSetModemDisable");
        {
            STATE& s = State();
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            s.bRadioDisabled = disable ? 1 : 0;
        }
        BUILDER(32).Put(8, BYTE(disable ? 1 : 0)).Send();
        return kOk;
    }

    // --- 3G profiles and the packet session ----------------------------------------------------------------

    DWORD __cdecl SwiGetGsmProfileSummary(void* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetGsmProfileSummary");
        // Profile n has its flag at 12 + 4n, from 16 for the first to 76 for the sixteenth. At
        // most one flag is 1, and with no session all are 0.
        for (DWORD n = 1; n <= 16; ++n)
            Write<DWORD>(record, 12 + 4 * n, n == s.dwActiveProfile ? 1 : 0);
        return kOk;
    }

    DWORD __cdecl SwiGetGsmProfileBasic(void* record, DWORD)
    {
        SCRIPTED("SwiGetGsmProfileBasic");
        // The record is both question and answer: the host puts the profile number at offset 4,
        // and the rest is filled in around it.
        const BYTE number = Read<BYTE>(record, 4);
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        if (number < 1 || number > 16)
            return kFailed;
        Write<BYTE>(record, 250, (s.dwWriteProtected >> number) & 1 ? 1 : 0);
        WriteText(static_cast<char*>(record) + 36, 112, s.strApn[number].c_str());
        return kOk;
    }

    DWORD __cdecl SwiGetGsmProfileDns(void*, DWORD)
    {
        SCRIPTED("SwiGetGsmProfileDns");
        return kOk;
    }

    DWORD __cdecl SwiGetGsmProfileQos(void*, DWORD)
    {
        SCRIPTED("SwiGetGsmProfileQos");
        return kOk;
    }

    struct BASIC_RECORD
    {
        BYTE abBytes[260];
    };
    struct DNS_RECORD
    {
        BYTE abBytes[48];
    };
    struct QOS_RECORD
    {
        BYTE abBytes[172];
    };

    DWORD __cdecl SwiSetGsmProfileBasic(BASIC_RECORD basic, DWORD)
    {
        SCRIPTED("SwiSetGsmProfileBasic");
        const BYTE number = basic.abBytes[4];
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        // A protected profile fails just as an invalid number does. The number is checked first,
        // so the shift stays within 32 bits.
        if (number < 1 || number > 16 || ((s.dwWriteProtected >> number) & 1))
            return kFailed;
        s.strApn[number] = reinterpret_cast<const char*>(basic.abBytes + 36);
        s.dwPdpType[number] = Read<DWORD>(basic.abBytes, 8);
        return kOk;
    }

    DWORD __cdecl SwiSetGsmProfileDns(DNS_RECORD, DWORD)
    {
        SCRIPTED("SwiSetGsmProfileDns");
        return kOk;
    }

    DWORD __cdecl SwiSetGsmProfileQos(QOS_RECORD, DWORD)
    {
        SCRIPTED("SwiSetGsmProfileQos");
        return kOk;
    }

    // --- 2G profiles: three, numbered 1 to 3, sharing the state of the first three 3G ones ---------------

    constexpr DWORD k2GProfiles = 3;

    DWORD __cdecl SwiGetProfileSummary(void* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetProfileSummary");
        for (DWORD i = 0; i < k2GProfiles; ++i)
        {
            // Pairs of number and active flag, eight bytes apart: profile 1 at 12 and 16, profile
            // 2 at 20 and 24, profile 3 at 28 and 32. While a 3G profile above 3 is active, all
            // three show 0.
            Write<DWORD>(record, 12 + 8 * i, i + 1);
            Write<DWORD>(record, 16 + 8 * i, s.dwActiveProfile == i + 1 ? 1 : 0);
        }
        return kOk;
    }

    DWORD __cdecl SwiGetProfile(void* record, DWORD number, DWORD)
    {
        SCRIPTED_LOCKED("SwiGetProfile");
        if (number < 1 || number > k2GProfiles)
            return kFailed;
        WriteText(static_cast<char*>(record) + 101, 101, s.strApn[number].c_str());
        Write<BYTE>(record, 264, (s.dwWriteProtected >> number) & 1 ? 1 : 0);
        return kOk;
    }

    DWORD __cdecl SwiSetProfile(const void* record, DWORD number, DWORD)
    {
        SCRIPTED_LOCKED("SwiSetProfile");
        if (number < 1 || number > k2GProfiles || ((s.dwWriteProtected >> number) & 1))
            return kFailed;
        const char* apn = static_cast<const char*>(record) + 101;
        // The name may fill its 101 bytes without a terminator, so the length is limited to the
        // field.
        s.strApn[number].assign(apn, strnlen(apn, 101));
        s.dwPdpType[number] = Read<DWORD>(record, 208);
        return kOk;
    }

    DWORD __cdecl SwiEraseProfile(DWORD number, DWORD)
    {
        SCRIPTED_LOCKED("SwiEraseProfile");
        // The same range as for the 3G profiles, since both kinds share this state. A number
        // outside it is answered with kOk and changes nothing.
        if (number >= 1 && number <= 16)
        {
            s.dwErased |= 1u << number;
            s.strApn[number].clear();
        }
        return kOk;
    }

    DWORD __cdecl SwiActivateProfile(DWORD number, BOOL activate, DWORD)
    {
        SCRIPTED("SwiActivateProfile");
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        // Read before the state changes, because a deactivation reports the end of a session only
        // if there was one.
        const bool bWasActive = s.dwActiveProfile != 0;
        if (activate)
        {
            s.dwActiveProfile = number;
            // Copied before the lock is released, so a hold set while the report is being queued
            // does not affect this activation.
            const bool hold = s.bHoldActivation;
            lock.unlock();
            // The session comes up a moment later, on the library's thread.
            SendSession(true, 0);
            if (hold)
            {
                // Held: the call returns only once its session report was handed over and the test
                // lets it go.
                lock.lock();
                // Waits until the session report has reached the host, so the host sees the
                // session up while its own activation call has not returned yet. Setting the flag
                // afterwards means SwiRigWaitActivationHeld returns only when both are true.
                s.Delivery.WaitIdle(lock);
                s.bActivationHeld = true;
                s.Changed.notify_all();
                // Has no time limit: the call ends with SwiRigHoldActivation(FALSE) or
                // SwiRigReset.
                s.Changed.wait(lock, [&] { return !s.bHoldActivation; });
                s.bActivationHeld = false;
            }
        }
        else
        {
            // A second deactivation finds no active profile and sends nothing, so the host gets
            // one report for each session ended this way.
            s.dwActiveProfile = 0;
            lock.unlock();
            if (bWasActive)
                SendSession(false, 10);
        }
        return kOk;
    }

    DWORD __cdecl SwiResetTrafficStatistics(DWORD)
    {
        SCRIPTED("SwiResetTrafficStatistics");
        return kOk;
    }

    DWORD __cdecl SwiGetTrafficStatistics(DWORD* sent, DWORD* received, DWORD)
    {
        SCRIPTED("SwiGetTrafficStatistics");
        *sent = 1000;
        *received = 2000;
        return kOk;
    }

    DWORD __cdecl SwiGetIPAddressEx(void* record, DWORD)
    {
        SCRIPTED("SwiGetIPAddressEx");
        // The same address as the text that SwiGetIPAddress answers, first part first; change the
        // two together.
        const BYTE address[4] = {10, 1, 2, 3};
        std::memcpy(static_cast<BYTE*>(record) + 12, address, sizeof(address));
        return kOk;
    }

    STAND_IN_TEXT(SwiGetIPAddress, "10.1.2.3")

    // --- SMS ---------------------------------------------------------------------------------------------

    DWORD __cdecl SmsGetStatus(void* record, DWORD)
    {
        // Calls are counted and scripted under this string, not under the function's name here, so
        // a test has to use the string. The other SMS entries follow the same pattern.
        SCRIPTED_LOCKED("SwiGetSMSMessageStatus");
        DWORD fresh = 0;
        for (const STATE::SMS& sms : s.Inbox)
            fresh += sms.bNew ? 1 : 0;
        Write<DWORD>(record, 16, static_cast<DWORD>(s.Inbox.size()));
        Write<DWORD>(record, 20, fresh);
        Write<DWORD>(record, 24, 30);
        return kOk;
    }

    DWORD __cdecl SmsRetrieve(void* record, DWORD)
    {
        SCRIPTED_LOCKED("SwiRetrieveSMSMessage");
        const bool newOnly = Read<BYTE>(record, 8) != 0;
        // The walk goes round the storage; in new-only mode it hands out each new message once.
        for (size_t tried = 0; tried < s.Inbox.size(); ++tried)
        {
            // The position is kept between calls and grows without being rewound. With two
            // messages, three reads in all-messages mode give the first, the second and the first
            // again. A new-only walk that finds nothing takes as many steps as there are messages,
            // so it ends where it began.
            STATE::SMS& sms = s.Inbox[s.nNextSms++ % s.Inbox.size()];
            if (newOnly && !sms.bNew)
                continue;
            // Handed out once, in either mode, a message is no longer new.
            sms.bNew = false;
            Write<DWORD>(record, 4, sms.dwId);
            Write<DWORD>(record, 16, 0);
            // The "+" becomes the flag at 56 and is left out of the digits: "+491" is sent as flag
            // 1, count 3 and the values 4, 9, 1.
            const bool plus = !sms.strOrigin.empty() && sms.strOrigin[0] == '+';
            const std::string digits = plus ? sms.strOrigin.substr(1) : sms.strOrigin;
            Write<DWORD>(record, 56, plus ? 1 : 0);
            Write<DWORD>(record, 64, static_cast<DWORD>(digits.size()));
            for (size_t i = 0; i < digits.size() && i < 20; ++i)
                Write<BYTE>(record, 68 + i, BYTE(digits[i] - '0'));
            Write<DWORD>(record, 96, 0);
            Write<DWORD>(record, 100, 0xFF);
            const BYTE stamp[14] = {0, 7, 0, 4, 0, 6, 1, 2, 3, 0, 4, 5, 0, 8};
            std::memcpy(static_cast<BYTE*>(record) + 112, stamp, sizeof(stamp));
            Write<DWORD>(record, 132, static_cast<DWORD>(sms.strText.size()));
            // No terminator is written; the host has to go by the length at offset 132.
            std::memcpy(static_cast<BYTE*>(record) + 136, sms.strText.data(), sms.strText.size());
            return kOk;
        }
        return kFailed;
    }

    DWORD __cdecl SmsDelete(WORD id, DWORD)
    {
        SCRIPTED_LOCKED("SwiDeleteSMS");
        for (auto it = s.Inbox.begin(); it != s.Inbox.end(); ++it)
        {
            if (it->dwId == id)
            {
                // Erasing invalidates the iterator, so the loop ends here. If two messages share
                // an id, the earlier one goes first.
                s.Inbox.erase(it);
                return kOk;
            }
        }
        return kFailed;
    }

    DWORD __cdecl SmsGetParam(void* record, DWORD)
    {
        SCRIPTED("SwiGetSmsParam");
        const BYTE centre[] = {4, 9, 1, 7, 2, 0, 0, 0};
        Write<BYTE>(record, 40, 1);
        Write<DWORD>(record, 44, 1);
        Write<DWORD>(record, 48, 1);
        Write<DWORD>(record, 52, sizeof(centre));
        std::memcpy(static_cast<BYTE*>(record) + 56, centre, sizeof(centre));
        return kOk;
    }

    DWORD __cdecl SmsSetParam(const void*, DWORD)
    {
        SCRIPTED("SwiSetSmsParam");
        return kOk;
    }

    // Keeps the parts of a stored message that a test compares, for both store entries. They are
    // joined without gaps, so five bytes of user data give a record of 32 + 4 + 5 = 41 bytes.
    void KeepStored(const void* record)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        const BYTE* bytes = static_cast<const BYTE*>(record);
        // The length is the host's own word, so it is limited before that many bytes are read.
        const DWORD length = std::min<DWORD>(Read<DWORD>(record, 12), 1024);
        s.LastSent.assign(bytes + 48, bytes + 80);
        s.LastSent.insert(s.LastSent.end(), bytes + 88, bytes + 92);
        s.LastSent.insert(s.LastSent.end(), bytes + 116, bytes + 116 + length);
    }

    DWORD __cdecl SmsStore(void* record, DWORD)
    {
        SCRIPTED("SwiStoreSMSMessage");
        KeepStored(record);
        return kOk;
    }

    DWORD __cdecl SmsSend(DWORD)
    {
        SCRIPTED_LOCKED("SwiSendSMS");
        // Counts the send and queues no notification, unlike SmsSendExp, which reports its outcome
        // as notification 42.
        ++s.dwSent;
        return kOk;
    }

    DWORD __cdecl SmsStoreExp(void* record, int* needed, int* stored, DWORD)
    {
        SCRIPTED("SwiStoreSMSMessageExp");
        KeepStored(record);
        *needed = 1;
        *stored = 1;
        DWORD result;
        {
            STATE& s = State();
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            // Copied under the lock and sent after it, because Send locks again. The call itself
            // still answers kOk; a scripted store failure reaches the host through notification
            // 41.
            result = s.dwStoreResult;
        }
        BUILDER(41).Put(8, result).Send();
        return kOk;
    }

    DWORD __cdecl SmsSendExp(DWORD)
    {
        SCRIPTED("SwiSendSMSExp");
        {
            STATE& s = State();
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            ++s.dwSent;
        }
        DWORD result;
        {
            // The count has gone up already, so a send that is reported as failed is still counted
            // as an attempt.
            STATE& s = State();
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            result = s.dwSendResult;
        }
        BUILDER(42).Put(8, result).Send();
        return kOk;
    }

    // Entries on roads that this stand-in does not play: counted, and answered "not supported".
#define SWI_UNPLAYED(name)                                                                                   \
    DWORD __cdecl name()                                                                                     \
    {                                                                                                        \
        SCRIPTED(#name);                                                                                     \
        return 1;                                                                                            \
    }
    // Declared without parameters although hosts may pass some: under __cdecl the caller clears
    // its own arguments, so the mismatch does not disturb the stack. SwiRigSetResult can replace
    // the 1 with another answer.
    SWI_UNPLAYED(SwiStopNotify)
    SWI_UNPLAYED(SwiGetDeviceID)
    SWI_UNPLAYED(SwiGetHardwareVersion)
    SWI_UNPLAYED(SwiGetRoamingState)
    SWI_UNPLAYED(SwiGetNetworkProviderID)
    SWI_UNPLAYED(SwiModemReset)
    SWI_UNPLAYED(SwiGetSerialNumber)
    SWI_UNPLAYED(SwiGetFirmwareRevision)
    SWI_UNPLAYED(SwiEnableNotif)
    SWI_UNPLAYED(SwiGetCellID)
    SWI_UNPLAYED(SwiGetServiceStatusEx)
    SWI_UNPLAYED(SwiGetRssiBer)
    SWI_UNPLAYED(SwiGetNetworkStatus)
    SWI_UNPLAYED(SwiGetPLMNMode)
    SWI_UNPLAYED(SwiGetDataCounters)
    SWI_UNPLAYED(SwiClearDataCounters)
    SWI_UNPLAYED(SwiGetFeatureCustomizations)
    SWI_UNPLAYED(SwiGetGsmProfileTft)
    SWI_UNPLAYED(SwiSetGsmProfileTft)

} // extern "C"
