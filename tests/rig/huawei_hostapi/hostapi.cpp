// A stand-in Huawei host API for one GSM card: its own SIM, networks and records, and a thread of its
// own from which it calls its observers back, as the vendor's library does. Records are packed and
// results one byte wide. Any entry can be made to fail through HostRigSetResult; it declares its
// records itself, from the layouts the library is documented to have.
#include "stand_in/slim_lock.h"
#include "host_rig_control.h"
#include "stand_in/call_recorder.h"
#include "stand_in/delivery.h"

#include <windows.h>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{

// Receives the event's id and its payload, null when the event has none. The payload belongs to
// the queued event, so an observer that needs it after returning must copy it.
typedef void(__cdecl* OBSERVER)(DWORD, void*);

#pragma pack(push, 1)
struct VERSION_REC
{
    BYTE reserved[16];
    char text[16];
};
struct RSSI_REC
{
    WORD dbm;
    BYTE level;
    BYTE unused;
};
// The code field takes six digits and a terminator, so "262077" fits as a C string here, unlike in
// SCAN_ENTRY.
struct PLMN_REC
{
    char code[7];
    BYTE coding;
    char name[82];
};
// Sixteen bytes. The code has no room for a terminator when it has six digits: "262077" fills the
// field, while "26201" leaves one zero byte behind it.
struct SCAN_ENTRY
{
    char code[6];
    BYTE gsm;
    BYTE forbidden;
    BYTE status;
    BYTE unused[7];
};
struct SCAN_LIST
{
    BYTE count;
    SCAN_ENTRY entries[20];
};
struct NET_CONFIG
{
    BYTE unused[20];
    DWORD domain;
};
struct WMS_CONFIG
{
    BYTE unused[10];
    char centre[21];
};
// The year is two bytes, low byte first. The text in data is as long as length says and carries no
// terminator.
struct SMS_REC
{
    BYTE unused;
    BYTE status;
    char address[33];
    BYTE year[2];
    BYTE month, day, hour, minute, second;
    BYTE coding;
    BYTE zero;
    DWORD length;
    BYTE data[160];
};
// What the driver hands to SMSSendMsg; HostRigSent gives it back to the test byte for byte, so a
// test depends on these offsets too: address at 0, centre at 33, coding at 54, length at 55, data
// at 59.
struct SEND_REC
{
    char address[33];
    char centre[21];
    BYTE coding;
    DWORD length;
    BYTE data[160];
    BYTE tail[48];
};
struct PB_REC
{
    BYTE name[66];
    DWORD nameLength;
    BYTE coding;
    char number[33];
};
#pragma pack(pop)
static_assert(sizeof(SMS_REC) == 208 && sizeof(SEND_REC) == 267 && sizeof(PB_REC) == 104 &&
              sizeof(WMS_CONFIG) == 31);
// A scan list is the count byte and twenty entries of 16 bytes: 1 + 320 = 321.
static_assert(sizeof(PLMN_REC) == 90 && sizeof(SCAN_LIST) == 321 && sizeof(NET_CONFIG) == 24);

// Declared outside the packed block. The array is allocated by ListOf and belongs to the caller
// until it passes the list to the matching release entry.
struct ID_LIST
{
    DWORD count;
    DWORD* ids;
};

// hasPayload keeps a null payload apart from one of zero bytes, which the empty vector alone could
// not do.
struct EVENT
{
    DWORD id;
    std::vector<BYTE> payload;
    bool hasPayload;
};

struct NETWORK
{
    const char* code;
    const char* name;
    BYTE gsm;
};
// The order matters: index 0 is the home network, to which a reset and a selection with mode 0
// return, and which the scan reports with status 2.
constexpr NETWORK kNetworks[] = {{"26201", "Velnor Home", 1}, {"262077", "Velnor Other", 0}};

constexpr DWORD kErrorPin = 10401;
constexpr DWORD kSilent = 0xFFFFFFFF; // a scripted result: the call succeeds and no answer follows
constexpr DWORD kEventPlmnAll = 50050;
constexpr DWORD kEventReady = 50082;
constexpr DWORD kEventSmsReady = 50046;
constexpr DWORD kEventPhonebookReady = 50030;
constexpr DWORD kPhonebookCapacity = 250;
constexpr DWORD kPhonebookNameBytes = 14;
constexpr DWORD kSmsCapacity = 30;

// Everything the card knows. The entries read and change it under lock, and the delivery is built
// with that same lock. The lock and the condition must stay declared before delivery, whose
// initialiser takes them by reference.
struct STATE
{
    rig::CSlimLock lock;
    rig::CSlimCondition changed;
    // One set serves the five families, so an observer hears events of every family, and a
    // function registered twice is held, and called, once.
    std::set<OBSERVER> observers;
    // The library stays loaded for the process's life (a test loads it once), so the thread may run
    // until the process ends.
    stand_in::CDelivery<EVENT> delivery{lock, changed, [] { return true; },
                                        [this](EVENT& event) { return Deliverer(event); }};
    stand_in::CCallRecorder<> recorder;
    BYTE pinState = 2;
    bool pinVerified = false;
    std::string pin = "1234";
    std::string puk = "12345678";
    std::string unblockFirst, unblockSecond;
    std::string selectedCode;
    DWORD selectedMode = 0;
    DWORD currentMode = 0;
    size_t currentNetwork = 0;
    DWORD systemMode = 1;
    DWORD serviceDomain = 3;
    bool started = false;
    // Index 0 is the SIM and index 1 the device. Both draw their ids from nextId, as do new
    // phonebook items, so a message id alone tells which storage it is in.
    std::map<DWORD, SMS_REC> messages[2];
    std::map<DWORD, PB_REC> items;
    DWORD nextId = 1;
    std::vector<SEND_REC> sent;

    // Every observer of the moment hears the event.
    std::function<void()> Deliverer(EVENT& event) const
    {
        // The observers are copied into the returned function, so one that registers or
        // unregisters during the calls does not disturb the loop. The event is captured by
        // reference and must live until the function has run.
        return [listeners = observers, &event]
        {
            for (OBSERVER observer : listeners)
                observer(event.id, event.hasPayload ? event.payload.data() : nullptr);
        };
    }
};

// Never destroyed: the worker may still wait on it while the process ends.
STATE& State()
{
    // Made on first use by whichever entry comes first; the initialisation of a local static runs
    // once even when threads race for it.
    static STATE* state = new STATE;
    return *state;
}

// Under the lock.
void Queue(DWORD id, const void* payload, size_t bytes)
{
    // The payload is copied, so a caller may pass a local variable, as SRVGetPLMNList does with
    // its list.
    STATE& s = State();
    EVENT event{id, {}, payload != nullptr};
    if (payload)
        event.payload.assign(static_cast<const BYTE*>(payload), static_cast<const BYTE*>(payload) + bytes);
    s.delivery.Push(std::move(event));
}

// Counts the call; false, with the scripted error, when the test made it fail.
bool Enter(const char* entry, DWORD* error)
{
    // A scripted kSilent passes as success here. An entry whose answer is an event must look the
    // script up itself to hold the answer back.
    STATE& s = State();
    DWORD scripted = 0;
    if (!s.recorder.Enter(entry, scripted) || scripted == 0 || scripted == kSilent)
        return true;
    if (error)
        *error = scripted;
    return false;
}

// Opens an entry: takes the lock, which the guard holds until the entry returns, then counts the
// call and leaves with 0 when a failure is scripted. __func__ must be the exported name that tests
// script and count by, so the macro belongs directly in the entry. Helpers shared by several
// entries, such as Register and SwitchPin, are given the name instead. The final return takes its
// semicolon from the place of use.
#define ENTER(error)                                                                                         \
    std::lock_guard<rig::CSlimLock> guard(State().lock);                                                     \
    if (!Enter(__func__, error))                                                                             \
    return 0

// Reads the current network, so the caller holds the lock. Zeroing the record first and copying at
// most one byte less than each field leaves both texts terminated.
void FillPlmn(PLMN_REC* plmn)
{
    const NETWORK& network = kNetworks[State().currentNetwork];
    std::memset(plmn, 0, sizeof(*plmn));
    std::strncpy(plmn->code, network.code, sizeof(plmn->code) - 1);
    std::strncpy(plmn->name, network.name, sizeof(plmn->name) - 1);
}

} // namespace

extern "C"
{
    BYTE __cdecl HostUnusedEntry()
    {
        // Goes past Enter, so calls are not counted and no result can be scripted for it.
        return 0;
    }

    BYTE __cdecl EWAPILoad(DWORD* error)
    {
        ENTER(error);
        State().started = true;
        return 1;
    }
    BYTE __cdecl EWAPIGetVersion(VERSION_REC* version)
    {
        // There is no error parameter to fill, so a scripted failure shows in the return value
        // alone.
        ENTER(nullptr);
        std::strcpy(version->text, "HostRig 1.0");
        return 1;
    }

    // Adds or removes an observer for the entry whose name it is given. The name also decides
    // which ready event follows a registration; the CM and SRV families get none. The event is
    // queued and not called from here, so the caller's registration can return first. A repeated
    // registration queues its ready event again, although the set holds the observer once.
    static BYTE Register(const char* entry, OBSERVER observer, bool add)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        if (!Enter(entry, nullptr))
            return 0;
        STATE& s = State();
        if (add)
        {
            s.observers.insert(observer);
            // The card reports itself ready once the device family listens.
            if (std::strcmp(entry, "DEVRegisterObserver") == 0)
                Queue(kEventReady, nullptr, 0);
            if (std::strcmp(entry, "SMSRegisterObserver") == 0)
                Queue(kEventSmsReady, nullptr, 0);
            if (std::strcmp(entry, "PBRegisterObserver") == 0)
                Queue(kEventPhonebookReady, nullptr, 0);
        }
        else
            s.observers.erase(observer);
        return 1;
    }

// Each family's pair of entries that add and take away an observer.
#define HOST_OBSERVERS(family)                                                                               \
    BYTE __cdecl family##RegisterObserver(OBSERVER o, DWORD)                                                 \
    {                                                                                                        \
        return Register(__func__, o, true);                                                                  \
    }                                                                                                        \
    BYTE __cdecl family##UnRegisterObserver(OBSERVER o, DWORD)                                               \
    {                                                                                                        \
        return Register(__func__, o, false);                                                                 \
    }
    // Each use defines two exports, here PBRegisterObserver and PBUnRegisterObserver. Register
    // compares against these names, so renaming a family must be followed there.
    HOST_OBSERVERS(PB)
    HOST_OBSERVERS(CM)
    HOST_OBSERVERS(SMS)
    HOST_OBSERVERS(SRV)
    HOST_OBSERVERS(DEV)

// Entries that hand out one fixed value or text of the card.
#define HOST_REPORTS(name, type, value)                                                                      \
    BYTE __cdecl name(type* out, DWORD* error)                                                               \
    {                                                                                                        \
        ENTER(error);                                                                                        \
        *out = value;                                                                                        \
        return 1;                                                                                            \
    }
#define HOST_TEXT(name, text)                                                                                \
    BYTE __cdecl name(char* out, DWORD* error)                                                               \
    {                                                                                                        \
        ENTER(error);                                                                                        \
        std::strcpy(out, text);                                                                              \
        return 1;                                                                                            \
    }

    HOST_TEXT(SRVGetFirmwareVersion, "11.608.12.02.00")

    BYTE __cdecl DEVPowerManagement(DWORD, DWORD* error)
    {
        ENTER(error);
        return 1;
    }
    // The value is pasted into the entry's body and so evaluated at each call, after the lock is
    // taken. That is why State().systemMode further down follows what HostRigSetService last
    // stored.
    HOST_REPORTS(DEVGetDevStatus, DWORD, 1)
    HOST_TEXT(SRVGetImeiInfo, "358709000000017")
    HOST_TEXT(SRVGetImsiInfo, "262011234567890")
    HOST_REPORTS(SRVGetESN, DWORD, 4711)
    BYTE __cdecl SRVGetCurRSSI(RSSI_REC* rssi, DWORD* error)
    {
        ENTER(error);
        rssi->dbm = 73;
        rssi->level = 4;
        return 1;
    }
    HOST_REPORTS(SRVGetSrvStatus, DWORD, 2)
    HOST_REPORTS(SRVGetSystemMode, DWORD, State().systemMode)
    HOST_REPORTS(SRVGetSrvDomain, DWORD, State().serviceDomain)
    HOST_REPORTS(SRVGetRoamStatus, DWORD, 0)
    BYTE __cdecl SRVGetNetConfiguration(NET_CONFIG* config, DWORD* error)
    {
        ENTER(error);
        // Fixed at 3, whereas SRVGetSrvDomain follows HostRigSetService.
        config->domain = 3;
        return 1;
    }
    BYTE __cdecl SRVGetCurPlmn(DWORD* mode, PLMN_REC* plmn, DWORD* error)
    {
        ENTER(error);
        *mode = State().currentMode;
        FillPlmn(plmn);
        return 1;
    }
    // Starts a network scan: the return value says just that the scan was accepted, and the list
    // comes later as the event kEventPlmnAll.
    BYTE __cdecl SRVGetPLMNList(DWORD* error)
    {
        ENTER(error);
        // Enter let kSilent through as success, so the script is read again here; returning before
        // Queue leaves the driver waiting for an answer that does not come.
        const DWORD* scripted = State().recorder.Scripted(__func__);
        if (scripted && *scripted == kSilent)
            return 1;
        SCAN_LIST list = {};
        list.count = static_cast<BYTE>(std::size(kNetworks));
        for (size_t i = 0; i < std::size(kNetworks); ++i)
        {
            // Copies the digits without a terminator, because a six-digit code fills the field.
            // The list was zeroed, so a shorter code is followed by a zero.
            std::memcpy(list.entries[i].code, kNetworks[i].code, std::strlen(kNetworks[i].code));
            list.entries[i].gsm = kNetworks[i].gsm;
            list.entries[i].status = static_cast<BYTE>(i == 0 ? 2 : 1);
        }
        Queue(kEventPlmnAll, &list, sizeof(list));
        return 1;
    }
    // Takes the record by value, so its packed size of 90 bytes is part of the calling convention.
    // Mode 0 goes back to the home network whatever the code says; mode 1 looks the code up. With
    // a code not in kNetworks the call still succeeds and the current network stays: after
    // "26201", selecting "99999" reports "26201" on.
    BYTE __cdecl SRVSelectCurPlmn(DWORD mode, PLMN_REC plmn, DWORD* error)
    {
        ENTER(error);
        STATE& s = State();
        s.selectedMode = mode;
        // The length is bounded, because a caller may fill all seven bytes and leave no
        // terminator.
        s.selectedCode.assign(plmn.code, strnlen(plmn.code, sizeof(plmn.code)));
        s.currentMode = mode;
        if (mode == 0)
            s.currentNetwork = 0;
        for (size_t i = 0; mode == 1 && i < std::size(kNetworks); ++i)
        {
            if (s.selectedCode == kNetworks[i].code)
                s.currentNetwork = i;
        }
        return 1;
    }
    // Codes other than 0 for which, such as the second PIN's, report state 1, the check being off.
    BYTE __cdecl SRVGetPinStatus(DWORD which, BYTE* state, BYTE*, DWORD* error)
    {
        ENTER(error);
        *state = which == 0 ? State().pinState : 1;
        return 1;
    }
    BYTE __cdecl SRVGetPinStatusEx(DWORD which, BYTE* state, BYTE* verified, BYTE* needed, BYTE*,
                                   DWORD* error)
    {
        // With the check on (state 2), exactly one of verified and needed is 1: needed before
        // SRVVerifyPin succeeds, verified after it. In states 1 and 3, and for another PIN than
        // the first, both are 0.
        ENTER(error);
        STATE& s = State();
        *state = which == 0 ? s.pinState : 1;
        *verified = which == 0 && s.pinState == 2 && s.pinVerified ? 1 : 0;
        *needed = which == 0 && s.pinState == 2 && !s.pinVerified ? 1 : 0;
        return 1;
    }
    BYTE __cdecl SRVVerifyPin(DWORD, const char* pin, BYTE*, DWORD* error)
    {
        ENTER(error);
        STATE& s = State();
        // A PIN is accepted just while the check is on: with the check off or the PIN blocked,
        // even the right one gives kErrorPin. Wrong tries are not counted, so they do not lead to
        // state 3; HostRigSetSim does.
        if (s.pinState != 2 || s.pin != pin)
        {
            *error = kErrorPin;
            return 0;
        }
        s.pinVerified = true;
        return 1;
    }
    BYTE __cdecl SRVUnblockPin(DWORD, const char* first, const char* second, BYTE*, DWORD* error)
    {
        ENTER(error);
        STATE& s = State();
        // Recorded before the check, so HostRigLastUnblock shows the texts of a refused attempt
        // too, and a test can tell in which order the driver passed them.
        s.unblockFirst = first;
        s.unblockSecond = second;
        if (s.pinState != 3 || s.puk != first)
        {
            *error = kErrorPin;
            return 0;
        }
        // The new PIN is set, but still to be entered.
        s.pin = second;
        s.pinState = 2;
        s.pinVerified = false;
        return 1;
    }
    BYTE __cdecl SRVChangePin(DWORD, const char* oldPin, const char* newPin, DWORD* error)
    {
        ENTER(error);
        STATE& s = State();
        if (s.pin != oldPin)
        {
            *error = kErrorPin;
            return 0;
        }
        // Just the stored PIN changes: a PIN already entered stays verified, and one still needed
        // stays needed.
        s.pin = newPin;
        return 1;
    }
    // Switches the PIN check for the enable and disable entries, which pass their own names for
    // counting and scripting. The state is 2 for on and 1 for off. The right PIN has just been
    // given, so it counts as entered, and turning the check on does not make the card ask for it
    // at once.
    static BYTE SwitchPin(const char* entry, const char* pin, BYTE state, DWORD* error)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        if (!Enter(entry, error))
            return 0;
        STATE& s = State();
        if (s.pin != pin)
        {
            *error = kErrorPin;
            return 0;
        }
        s.pinState = state;
        s.pinVerified = true;
        return 1;
    }
    BYTE __cdecl SRVEnablePin(DWORD, const char* pin, DWORD* error)
    {
        return SwitchPin(__func__, pin, 2, error);
    }
    BYTE __cdecl SRVDisablePin(DWORD, const char* pin, DWORD* error)
    {
        return SwitchPin(__func__, pin, 1, error);
    }

    BYTE __cdecl SMSGetWMSConfiguration(WMS_CONFIG* config, DWORD* error)
    {
        ENTER(error);
        // Thirteen characters without a terminator; the rest of the 21-byte field keeps what the
        // caller put there.
        std::memcpy(config->centre, "+491710760000", 13);
        return 1;
    }
    // The lowest bit picks the storage, which keeps the index within the two maps: 0 is the SIM, 1
    // the device, and 2 would be the SIM again.
    BYTE __cdecl SMSGetMemInfo(BYTE storage, DWORD, DWORD* capacity, DWORD* used, DWORD* error)
    {
        ENTER(error);
        *capacity = kSmsCapacity;
        *used = static_cast<DWORD>(State().messages[storage & 1].size());
        return 1;
    }
    // Hands a copy of the ids to the caller, who returns it through SMSReleaseMsgList or
    // PBReleaseItemList. Both free it inside this library, with the run time that allocated it.
    static BYTE ListOf(const std::vector<DWORD>& ids, ID_LIST* list)
    {
        list->count = static_cast<DWORD>(ids.size());
        // One slot more than needed, so an empty list still points to real memory; count alone
        // tells how many ids are valid.
        list->ids = new DWORD[ids.size() + 1];
        std::copy(ids.begin(), ids.end(), list->ids);
        return 1;
    }
    BYTE __cdecl SMSGetMsgList(BYTE storage, ID_LIST* list, DWORD* error)
    {
        ENTER(error);
        std::vector<DWORD> ids;
        // The map yields ids in ascending order, and new ids grow, so the list runs from the
        // oldest message to the newest.
        for (const auto& [id, record] : State().messages[storage & 1])
            ids.push_back(id);
        return ListOf(ids, list);
    }
    BYTE __cdecl SMSReleaseMsgList(ID_LIST* list, DWORD* error)
    {
        ENTER(error);
        delete[] list->ids;
        // Cleared so that releasing the same list again deletes nothing.
        list->ids = nullptr;
        return 1;
    }
    BYTE __cdecl SMSReadMsg(DWORD id, SMS_REC* record, DWORD* error)
    {
        ENTER(error);
        // The driver gives no storage, so both are searched; an id occurs in one of them at most.
        for (auto& storage : State().messages)
        {
            const auto found = storage.find(id);
            if (found != storage.end())
            {
                *record = found->second;
                return 1;
            }
        }
        *error = 10509;
        return 0;
    }
    BYTE __cdecl SMSDeleteMsg(DWORD id, DWORD* error)
    {
        ENTER(error);
        for (auto& storage : State().messages)
        {
            if (storage.erase(id))
                return 1;
        }
        *error = 10509;
        return 0;
    }
    BYTE __cdecl SMSSaveMsg(BYTE storage, SMS_REC* record, DWORD* id, DWORD* error)
    {
        ENTER(error);
        *id = State().nextId++;
        // Stores a copy of the record as it came, status included, under the fresh id just written
        // to the caller.
        State().messages[storage & 1][*id] = *record;
        return 1;
    }
    BYTE __cdecl SMSSendMsg(SEND_REC* record, DWORD* error)
    {
        ENTER(error);
        // Kept for HostRigSent; nothing leaves the rig, and no event reports the sending.
        State().sent.push_back(*record);
        return 1;
    }
    BYTE __cdecl PBGetMemAbility(DWORD, DWORD* capacity, DWORD*, DWORD* nameLength, DWORD* error)
    {
        ENTER(error);
        *capacity = kPhonebookCapacity;
        *nameLength = kPhonebookNameBytes;
        return 1;
    }
    BYTE __cdecl PBGetMemItemList(BYTE storage, ID_LIST* list, DWORD* error)
    {
        ENTER(error);
        std::vector<DWORD> ids;
        for (const auto& [id, item] : State().items)
        {
            // The items belong to storage 0; another storage lists as empty, not as an error.
            if (storage == 0)
                ids.push_back(id);
        }
        return ListOf(ids, list);
    }
    BYTE __cdecl PBReleaseItemList(ID_LIST* list, DWORD* error)
    {
        ENTER(error);
        delete[] list->ids;
        list->ids = nullptr;
        return 1;
    }
    BYTE __cdecl PBReadItem(DWORD id, PB_REC* item, DWORD* error)
    {
        ENTER(error);
        const auto found = State().items.find(id);
        if (found == State().items.end())
        {
            *error = 10509;
            return 0;
        }
        *item = found->second;
        return 1;
    }
    BYTE __cdecl PBInsertItem(DWORD, DWORD* id, PB_REC* item, DWORD* error)
    {
        ENTER(error);
        // Id 0 asks for a new item. With nextId at 5 the item is stored under 5 and 5 is written
        // back; passing 5 afterwards overwrites that item.
        if (*id == 0)
            *id = State().nextId++;
        State().items[*id] = *item;
        return 1;
    }
    BYTE __cdecl PBDeleteItem(DWORD id, DWORD* error)
    {
        ENTER(error);
        if (!State().items.erase(id))
        {
            *error = 10509;
            return 0;
        }
        return 1;
    }

    // --- control --------------------------------------------------------------------------------------
    void __cdecl HostRigReset()
    {
        // Registered observers stay, so a driver already loaded goes on hearing events, but the
        // ready events are not sent again. nextId goes on counting, so a new message does not get
        // the id of one from before the reset.
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> guard(s.lock);
        s.delivery.Clear();
        s.recorder.Clear();
        s.pinState = 2;
        s.pinVerified = false;
        s.pin = "1234";
        s.puk = "12345678";
        s.unblockFirst.clear();
        s.unblockSecond.clear();
        s.selectedCode.clear();
        s.currentMode = 0;
        s.currentNetwork = 0;
        s.systemMode = 1;
        s.serviceDomain = 3;
        s.messages[0].clear();
        s.messages[1].clear();
        s.items.clear();
        s.sent.clear();
    }
    // Puts the message into SIM storage without queueing an event; a test that wants the driver
    // told calls HostRigNotify with the returned id.
    DWORD __cdecl HostRigReceive(const char* address, const char* text)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        SMS_REC record = {};
        record.status = 1;
        std::strncpy(record.address, address, sizeof(record.address) - 1);
        // 2026 is 0x07EA, which gives the bytes 0xEA and 0x07.
        record.year[0] = 2026 & 0xFF;
        record.year[1] = 2026 >> 8;
        record.month = 12;
        record.day = 29;
        record.hour = 6;
        record.minute = 5;
        record.second = 9;
        record.coding = 2;
        // Text beyond the 160 bytes of data is cut off: 200 characters are stored as the first
        // 160, with length 160.
        record.length = static_cast<DWORD>(std::min<size_t>(std::strlen(text), sizeof(record.data)));
        std::memcpy(record.data, text, record.length);
        const DWORD id = State().nextId++;
        State().messages[0][id] = record;
        return id;
    }
    DWORD __cdecl HostRigSent(DWORD index, BYTE* record, DWORD size)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        // An index past the end leaves the caller's record untouched, and a short buffer gets the
        // first size bytes. The count is returned either way.
        if (index < State().sent.size())
            std::memcpy(record, &State().sent[index], std::min<size_t>(size, sizeof(SEND_REC)));
        return static_cast<DWORD>(State().sent.size());
    }
    DWORD __cdecl HostRigStoredCount(BYTE storage)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        return static_cast<DWORD>(storage == 2 ? State().items.size() : State().messages[storage & 1].size());
    }
    void __cdecl HostRigSetResult(const char* entry, DWORD error)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        State().recorder.Script(entry, error);
    }
    DWORD __cdecl HostRigCallCount(const char* entry)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        return State().recorder.Calls(entry);
    }
    void __cdecl HostRigSetSim(BYTE state)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        State().pinState = state;
        // Forgets an entered PIN, so state 2 makes the driver enter it again.
        State().pinVerified = false;
    }
    void __cdecl HostRigNotify(DWORD eventId, const void* payload, DWORD bytes)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        Queue(eventId, payload, bytes);
    }
    BOOL __cdecl HostRigWaitDelivered(DWORD timeoutMs)
    {
        STATE& s = State();
        // A unique_lock where the other entries use a lock_guard, because WaitIdle is handed the
        // lock itself.
        std::unique_lock<rig::CSlimLock> lock(s.lock);
        return s.delivery.WaitIdle(lock, timeoutMs);
    }
    void __cdecl HostRigLastUnblock(char* first, char* second, DWORD size)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        // Copies at most size - 1 characters and terminates: with a size of 5, "12345678" comes
        // back as "1234".
        lstrcpynA(first, State().unblockFirst.c_str(), static_cast<int>(size));
        lstrcpynA(second, State().unblockSecond.c_str(), static_cast<int>(size));
    }
    void __cdecl HostRigSetService(DWORD systemMode, DWORD domain)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        State().systemMode = systemMode;
        State().serviceDomain = domain;
    }
    DWORD __cdecl HostRigSelected(char* code, DWORD size)
    {
        std::lock_guard<rig::CSlimLock> guard(State().lock);
        // The code is the one last passed to SRVSelectCurPlmn, also when it matched no network.
        lstrcpynA(code, State().selectedCode.c_str(), static_cast<int>(size));
        return State().selectedMode;
    }
}
