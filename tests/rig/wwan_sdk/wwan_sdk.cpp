// A stand-in WWAN SDK for one Nokia GSM card: its own SIM, network, data connection and messages, and a
// thread of its own, running while the library is initialised, from which it calls the subscribed
// callback, as the vendor's library does. Connects, disconnects and sends are answered there later.
// Any entry can be made to fail through WwanRigSetResult; it declares its records itself, from the
// layouts the library is documented to have. The builds differ only in their .def file: with every
// entry, without the optional ICCID entry, and without the required SIM-lock entry.
#include "stand_in/slim_lock.h"
#include "stand_in/call_recorder.h"
#include "wwan_rig_control.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

typedef DWORD(__cdecl* CALLBACK_FN)(DWORD eventId, DWORD parameter);

struct SUBSCRIPTION
{
    DWORD id;
    DWORD reserved;
};

struct SEND_RECORD
{
    BYTE reserved0[8];
    BYTE marker;
    BYTE reserved9;
    BYTE scheme;
    BYTE addressBytes;
    BYTE address[12];
    BYTE reserved24[13];
    BYTE validityBytes;
    BYTE validity[7];
    BYTE reserved45[3];
    WORD userDataLength;
    BYTE reserved50[2];
    DWORD userDataBytes;
    BYTE* userData;
};
constexpr size_t kSendFixedBytes = 56;

#pragma pack(push, 1)
struct RECEIVED_RECORD
{
    BYTE firstOctet;
    BYTE protocol;
    BYTE scheme;
    BYTE stamp[7];
    BYTE centreBytes;
    BYTE centre[12];
    BYTE originBytes;
    BYTE origin[12];
    BYTE reserved36[4];
    DWORD userDataBytes;
    BYTE* userData;
};
#pragma pack(pop)

constexpr DWORD OK = 0;
constexpr DWORD RESULT_FAIL = 0xC4110001;
constexpr DWORD RESULT_NOT_CONNECTED = 0xC4110006;
constexpr DWORD RESULT_NO_SMS = 0xC4110007;
constexpr DWORD RESULT_INVALID_PARAMETER = 0xC4110021;
constexpr DWORD RESULT_NULLPOINTER = 0xC4110022;
constexpr DWORD RESULT_INSUFFICIENT_BUFFER = 0xC4110023;
constexpr DWORD RESULT_WRONG_CODE = 0xC4110037;
constexpr DWORD RESULT_NOT_INITIALIZED = 0xC41100FD;

constexpr DWORD EVENT_SMS_SEND_STATUS = 3;
constexpr DWORD EVENT_SMS_RECEIVED = 4;
constexpr DWORD EVENT_ASYNC_RETURN = 12;
constexpr DWORD EVENT_DATA_CONNECTION = 11;

constexpr DWORD CONNECTION_UP = 2;
constexpr DWORD CONNECTION_DOWN = 0;

struct INCOMING
{
    RECEIVED_RECORD record{};
    std::vector<BYTE> userData;
    DWORD deliveries = 1;
};

struct SENT
{
    BYTE fixed[kSendFixedBytes];
    std::vector<BYTE> userData;
};

struct CARD
{
    DWORD simState = 2;
    DWORD pinState = 4;
    std::string pin = "1234";
    std::string puk = "12345678";
    bool ignorePinEnable = false;
    DWORD registration = 0;
    DWORD signal = 64;
    DWORD networkType = 2;
    DWORD wcdma = 1;
    std::wstring operatorName = L"Velnor Net";
    DWORD selectionMode = 0;
    DWORD selectedOperator = 0;
    DWORD systemLock = 0;
    bool ignoreSystemLock = false;
    DWORD radio = 1;
    DWORD connectAnswer = 0;
    DWORD dataStatus = CONNECTION_DOWN;
    std::string lastConnect;
    ULONGLONG received = 0;
    ULONGLONG sent = 0;
    DWORD speed = 0;
    DWORD sendStatus = 1;
    std::vector<SENT> sentMessages;
    std::deque<INCOMING> incoming;
    std::set<DWORD> subscribed;
    CALLBACK_FN callback = nullptr;
    bool initialized = false;
    stand_in::CCallRecorder<> recorder;
};

rig::CSlimLock g_lock;
CARD g_card;

// The library's own thread and what it is to send.
rig::CSlimLock g_eventLock;
rig::CSlimCondition g_eventWake;
std::deque<std::pair<DWORD, DWORD>> g_events;
bool g_stopEvents = false;
std::thread* g_pEventThread = nullptr; // never destroyed: a process may end with it running

void EventLoop()
{
    for (;;)
    {
        std::pair<DWORD, DWORD> event;
        {
            std::unique_lock<rig::CSlimLock> lock(g_eventLock);
            g_eventWake.wait(lock, [] { return g_stopEvents || !g_events.empty(); });
            if (g_events.empty())
                return;
            event = g_events.front();
            g_events.pop_front();
        }
        CALLBACK_FN callback = nullptr;
        {
            std::lock_guard<rig::CSlimLock> lock(g_lock);
            if (g_card.subscribed.count(event.first))
                callback = g_card.callback;
        }
        if (callback)
            callback(event.first, event.second);
    }
}

void QueueEvent(DWORD id, DWORD parameter)
{
    std::lock_guard<rig::CSlimLock> lock(g_eventLock);
    if (!g_pEventThread)
        return;
    g_events.emplace_back(id, parameter);
    g_eventWake.notify_one();
}

void StartEvents()
{
    std::lock_guard<rig::CSlimLock> lock(g_eventLock);
    if (g_pEventThread)
        return;
    g_stopEvents = false;
    g_pEventThread = new std::thread(EventLoop);
}

void StopEvents()
{
    std::thread* thread = nullptr;
    {
        std::lock_guard<rig::CSlimLock> lock(g_eventLock);
        g_stopEvents = true;
        g_events.clear();
        g_eventWake.notify_one();
        std::swap(thread, g_pEventThread);
    }
    if (thread)
    {
        thread->join();
        delete thread;
    }
}

// Counts the call; the scripted result of the entry, or 0xFFFFFFFF when none is scripted.
constexpr DWORD kUnscripted = 0xFFFFFFFF;
DWORD Enter(const char* entry)
{
    DWORD scripted = kUnscripted;
    g_card.recorder.Enter(entry, scripted);
    return scripted;
}

#define WWAN_ENTRY(name)                                                                                     \
    std::lock_guard<rig::CSlimLock> guard(g_lock);                                                           \
    if (const DWORD scripted = Enter(name); scripted != kUnscripted)                                         \
        return scripted;

DWORD PutText(char* buffer, DWORD size, const std::string& text)
{
    if (!buffer)
        return RESULT_NULLPOINTER;
    if (text.size() + 1 > size)
        return RESULT_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return OK;
}

DWORD PutValue(DWORD* out, DWORD value)
{
    if (!out)
        return RESULT_NULLPOINTER;
    *out = value;
    return OK;
}

// Entries that hand out one value or text of the card, and controls that set or read one word of it.
#define WWAN_VALUE(name, value)                                                                              \
    DWORD __cdecl name(DWORD* out)                                                                           \
    {                                                                                                        \
        WWAN_ENTRY(#name);                                                                                   \
        return PutValue(out, value);                                                                         \
    }
#define WWAN_TEXT(name, text)                                                                                \
    DWORD __cdecl name(char* buffer, DWORD size)                                                             \
    {                                                                                                        \
        WWAN_ENTRY(#name);                                                                                   \
        return PutText(buffer, size, text);                                                                  \
    }
#define WWAN_RIG_SETS(name, type, field)                                                                     \
    void __cdecl name(type value)                                                                            \
    {                                                                                                        \
        std::lock_guard<rig::CSlimLock> lock(g_lock);                                                        \
        g_card.field = value;                                                                                \
    }
#define WWAN_RIG_READS(name, field)                                                                          \
    DWORD __cdecl name()                                                                                     \
    {                                                                                                        \
        std::lock_guard<rig::CSlimLock> lock(g_lock);                                                        \
        return g_card.field;                                                                                 \
    }

const wchar_t kOperators[] = L"Velnor Net\r\nOther Net";
const DWORD kOperatorStatuses[] = {2, 1};

} // namespace

extern "C"
{
    // --- the library's entries ------------------------------------------------------------------------
    DWORD __cdecl WwanInitialize()
    {
        {
            WWAN_ENTRY("WwanInitialize");
            g_card.initialized = true;
        }
        StartEvents();
        return OK;
    }
    DWORD __cdecl WwanUninitialize()
    {
        {
            WWAN_ENTRY("WwanUninitialize");
            g_card.initialized = false;
            g_card.subscribed.clear();
            g_card.callback = nullptr;
        }
        StopEvents();
        return OK;
    }
    WWAN_VALUE(WwanGetSimState, g_card.simState)
    WWAN_VALUE(WwanGetPinState, g_card.pinState)
    DWORD __cdecl WwanAuthenticatePin(const char* pin)
    {
        WWAN_ENTRY("WwanAuthenticatePin");
        if (!pin)
            return RESULT_NULLPOINTER;
        if (g_card.pin != pin)
            return RESULT_WRONG_CODE;
        if (g_card.pinState == 4)
            g_card.pinState = 0;
        return OK;
    }
    DWORD __cdecl WwanUnblockPin(const char* puk, const char* newPin)
    {
        WWAN_ENTRY("WwanUnblockPin");
        if (!puk || !newPin)
            return RESULT_NULLPOINTER;
        if (g_card.puk != puk)
            return RESULT_WRONG_CODE;
        g_card.pin = newPin;
        g_card.pinState = 0;
        return OK;
    }
    DWORD __cdecl WwanEnablePin(const char* pin, DWORD enable)
    {
        WWAN_ENTRY("WwanEnablePin");
        if (!pin)
            return RESULT_NULLPOINTER;
        if (g_card.pin != pin)
            return RESULT_WRONG_CODE;
        if (!g_card.ignorePinEnable)
            g_card.pinState = enable ? 0 : 3;
        return OK;
    }
    DWORD __cdecl WwanChangePin(const char* oldPin, const char* newPin)
    {
        WWAN_ENTRY("WwanChangePin");
        if (!oldPin || !newPin)
            return RESULT_NULLPOINTER;
        if (g_card.pin != oldPin)
            return RESULT_WRONG_CODE;
        g_card.pin = newPin;
        return OK;
    }
    WWAN_TEXT(WwanGetImei, "356938035643809")
    WWAN_TEXT(WwanGetImsi, "262011234567890")
    WWAN_TEXT(WwanGetIccid, "8949011234567890123")
    WWAN_TEXT(WwanGetDeviceSwVersion, "V 2.10")
    WWAN_TEXT(WwanGetDeviceHwVersion, "HW 1.0")
    WWAN_TEXT(WwanGetDllVersion, "WwanSDK stand-in 1.0")
    WWAN_VALUE(WwanGetSku, 1)
    WWAN_VALUE(WwanGetWCDMANetwork, g_card.wcdma)
    WWAN_VALUE(WwanGetRadioTransmitterStatus, g_card.radio)
    DWORD __cdecl WwanEnableRadio()
    {
        WWAN_ENTRY("WwanEnableRadio");
        g_card.radio = 1;
        return OK;
    }
    DWORD __cdecl WwanDisableRadio()
    {
        WWAN_ENTRY("WwanDisableRadio");
        g_card.radio = 0;
        return OK;
    }
    DWORD __cdecl WwanDeviceReset()
    {
        WWAN_ENTRY("WwanDeviceReset");
        return OK;
    }
    WWAN_VALUE(WwanGetDataConnectionStatus, g_card.dataStatus)
    DWORD __cdecl WwanConnect(const char* apn, DWORD, DWORD, DWORD, const char* user, const char* password)
    {
        {
            WWAN_ENTRY("WwanConnect");
            if (!g_card.initialized)
                return RESULT_NOT_INITIALIZED;
            g_card.lastConnect =
                std::string(apn ? apn : "") + "|" + (user ? user : "") + "|" + (password ? password : "");
            if (g_card.connectAnswer == 1)
                return OK;
            if (g_card.connectAnswer == 0)
                g_card.dataStatus = CONNECTION_UP;
        }
        QueueEvent(EVENT_DATA_CONNECTION, CONNECTION_UP);
        QueueEvent(EVENT_ASYNC_RETURN, 0);
        return OK;
    }
    DWORD __cdecl WwanDisconnect()
    {
        {
            WWAN_ENTRY("WwanDisconnect");
            if (g_card.dataStatus != CONNECTION_UP)
                return RESULT_NOT_CONNECTED;
            g_card.dataStatus = CONNECTION_DOWN;
        }
        QueueEvent(EVENT_DATA_CONNECTION, CONNECTION_DOWN);
        QueueEvent(EVENT_ASYNC_RETURN, 0);
        return OK;
    }
    DWORD __cdecl WwanGetCurrentSpeed(DWORD* first, DWORD* second)
    {
        WWAN_ENTRY("WwanGetCurrentSpeed");
        if (!first || !second)
            return RESULT_NULLPOINTER;
        *first = g_card.speed / 2;
        *second = g_card.speed;
        return OK;
    }
    DWORD __cdecl WwanGetBytesReceived(ULONGLONG* counter)
    {
        WWAN_ENTRY("WwanGetBytesReceived");
        if (!counter)
            return RESULT_NULLPOINTER;
        *counter = g_card.received;
        return OK;
    }
    DWORD __cdecl WwanGetBytesSent(ULONGLONG* counter)
    {
        WWAN_ENTRY("WwanGetBytesSent");
        if (!counter)
            return RESULT_NULLPOINTER;
        *counter = g_card.sent;
        return OK;
    }
    WWAN_VALUE(WwanGetNetworkType, g_card.networkType)
    WWAN_VALUE(WwanGetSignalStrength, g_card.signal)
    DWORD __cdecl WwanGetOperator(wchar_t* buffer, DWORD size, DWORD* reserved)
    {
        WWAN_ENTRY("WwanGetOperator");
        if (!buffer)
            return RESULT_NULLPOINTER;
        if (g_card.operatorName.size() + 1 > size)
            return RESULT_INSUFFICIENT_BUFFER;
        std::wmemcpy(buffer, g_card.operatorName.c_str(), g_card.operatorName.size() + 1);
        if (reserved)
            *reserved = 0;
        return OK;
    }
    WWAN_VALUE(WwanGetOperatorSelectionMode, g_card.selectionMode)
    DWORD __cdecl WwanSetOperatorSelectionMode(DWORD mode)
    {
        WWAN_ENTRY("WwanSetOperatorSelectionMode");
        if (mode > 1)
            return RESULT_INVALID_PARAMETER;
        g_card.selectionMode = mode;
        return OK;
    }
    DWORD __cdecl WwanSetOperator(DWORD id)
    {
        WWAN_ENTRY("WwanSetOperator");
        if (g_card.selectionMode != 1)
            return RESULT_FAIL;
        g_card.selectedOperator = id;
        return OK;
    }
    DWORD __cdecl WwanGetOperatorsList(wchar_t* buffer, DWORD* chars, DWORD* count, DWORD* statuses)
    {
        WWAN_ENTRY("WwanGetOperatorsList");
        if (!chars || !count)
            return RESULT_NULLPOINTER;
        const DWORD needed = static_cast<DWORD>(std::size(kOperators));
        const DWORD operators = static_cast<DWORD>(std::size(kOperatorStatuses));
        if (!buffer || !statuses || *chars < needed || *count < operators)
        {
            *chars = needed;
            *count = operators;
            return RESULT_INSUFFICIENT_BUFFER;
        }
        std::wmemcpy(buffer, kOperators, needed);
        std::copy(std::begin(kOperatorStatuses), std::end(kOperatorStatuses), statuses);
        *chars = needed;
        *count = operators;
        return OK;
    }
    WWAN_VALUE(WwanGetNetworkRegistrationStatus, g_card.registration)
    WWAN_VALUE(WwanGetSystemLock, g_card.systemLock)
    DWORD __cdecl WwanSetSystemLock(DWORD lock)
    {
        WWAN_ENTRY("WwanSetSystemLock");
        if (lock > 2)
            return RESULT_INVALID_PARAMETER;
        if (!g_card.ignoreSystemLock)
            g_card.systemLock = lock;
        return OK;
    }
    DWORD __cdecl WwanSendSMS(const SEND_RECORD* record)
    {
        DWORD status = 0;
        {
            WWAN_ENTRY("WwanSendSMS");
            if (!record || (record->userDataBytes && !record->userData))
                return RESULT_NULLPOINTER;
            SENT sent;
            std::memcpy(sent.fixed, record, kSendFixedBytes);
            sent.userData.assign(record->userData, record->userData + record->userDataBytes);
            g_card.sentMessages.push_back(std::move(sent));
            status = g_card.sendStatus;
        }
        QueueEvent(EVENT_SMS_SEND_STATUS, status);
        return OK;
    }
    DWORD __cdecl WwanGetReceivedSmsInfo(DWORD* kind, DWORD* length)
    {
        WWAN_ENTRY("WwanGetReceivedSmsInfo");
        if (!kind || !length)
            return RESULT_NULLPOINTER;
        if (g_card.incoming.empty())
        {
            *kind = 0;
            *length = 0;
            return OK;
        }
        *kind = 3;
        *length = static_cast<DWORD>(g_card.incoming.front().userData.size());
        return OK;
    }
    DWORD __cdecl WwanReceiveSMS(DWORD kind, RECEIVED_RECORD* record)
    {
        WWAN_ENTRY("WwanReceiveSMS");
        if (g_card.incoming.empty())
            return RESULT_NO_SMS;
        if (kind != 3 || !record)
            return RESULT_INVALID_PARAMETER;
        INCOMING& message = g_card.incoming.front();
        if (!record->userData || record->userDataBytes < message.userData.size())
            return RESULT_INSUFFICIENT_BUFFER;
        BYTE* userData = record->userData;
        const DWORD room = record->userDataBytes;
        *record = message.record;
        record->userData = userData;
        record->userDataBytes = std::min<DWORD>(room, static_cast<DWORD>(message.userData.size()));
        std::copy(message.userData.begin(), message.userData.begin() + record->userDataBytes, userData);
        if (--message.deliveries == 0)
            g_card.incoming.pop_front();
        return OK;
    }
    DWORD __cdecl WwanSubscribeEvents(CALLBACK_FN callback, const SUBSCRIPTION* events, DWORD count)
    {
        WWAN_ENTRY("WwanSubscribeEvents");
        if (!callback || !events)
            return RESULT_NULLPOINTER;
        if (!g_card.initialized)
            return RESULT_NOT_INITIALIZED;
        g_card.callback = callback;
        for (DWORD i = 0; i < count; ++i)
            g_card.subscribed.insert(events[i].id);
        return OK;
    }
    DWORD __cdecl WwanUnsubscribeEvent(DWORD id)
    {
        WWAN_ENTRY("WwanUnsubscribeEvent");
        g_card.subscribed.erase(id);
        return OK;
    }
    // The entries that the driver never calls.
    DWORD __cdecl WwanRigUnscripted()
    {
        WWAN_ENTRY("unscripted");
        return OK;
    }

    // --- control --------------------------------------------------------------------------------------
    void __cdecl WwanRigReset()
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        CARD fresh;
        fresh.initialized = g_card.initialized;
        fresh.callback = g_card.callback;
        fresh.subscribed = g_card.subscribed;
        g_card = std::move(fresh);
    }
    void __cdecl WwanRigSetResult(const char* entry, DWORD code)
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        g_card.recorder.Script(entry, code, 0);
    }
    DWORD __cdecl WwanRigCallCount(const char* entry)
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        return g_card.recorder.Calls(entry);
    }
    WWAN_RIG_SETS(WwanRigSetSimState, DWORD, simState)
    WWAN_RIG_SETS(WwanRigSetPinState, DWORD, pinState)
    void __cdecl WwanRigIgnorePinEnable(BOOL ignore)
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        g_card.ignorePinEnable = ignore != FALSE;
    }
    WWAN_RIG_SETS(WwanRigSetRegistration, DWORD, registration)
    WWAN_RIG_SETS(WwanRigSetOperatorSelectionMode, DWORD, selectionMode)
    WWAN_RIG_READS(WwanRigOperatorSelectionMode, selectionMode)
    WWAN_RIG_READS(WwanRigSelectedOperator, selectedOperator)
    WWAN_RIG_READS(WwanRigSystemLock, systemLock)
    void __cdecl WwanRigIgnoreSystemLock(BOOL ignore)
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        g_card.ignoreSystemLock = ignore != FALSE;
    }
    WWAN_RIG_READS(WwanRigRadioStatus, radio)
    WWAN_RIG_SETS(WwanRigSetConnectAnswer, DWORD, connectAnswer)
    void __cdecl WwanRigDropConnection()
    {
        {
            std::lock_guard<rig::CSlimLock> lock(g_lock);
            g_card.dataStatus = CONNECTION_DOWN;
        }
        QueueEvent(EVENT_DATA_CONNECTION, CONNECTION_DOWN);
    }
    WWAN_RIG_READS(WwanRigDataConnectionStatus, dataStatus)
    void __cdecl WwanRigLastConnect(char* text, DWORD size)
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        if (text && size)
            lstrcpynA(text, g_card.lastConnect.c_str(), static_cast<int>(size));
    }
    void __cdecl WwanRigSetCounters(ULONGLONG received, ULONGLONG sent, DWORD speed)
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        g_card.received = received;
        g_card.sent = sent;
        g_card.speed = speed;
    }
    WWAN_RIG_SETS(WwanRigSetSendStatus, DWORD, sendStatus)
    DWORD __cdecl WwanRigSent(DWORD index, BYTE* record56, BYTE* userData, DWORD userDataSize,
                              DWORD* userDataBytes)
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        if (index < g_card.sentMessages.size())
        {
            const SENT& sent = g_card.sentMessages[index];
            if (record56)
                std::memcpy(record56, sent.fixed, kSendFixedBytes);
            if (userData)
                std::memcpy(userData, sent.userData.data(),
                            std::min<size_t>(userDataSize, sent.userData.size()));
            if (userDataBytes)
                *userDataBytes = static_cast<DWORD>(sent.userData.size());
        }
        return static_cast<DWORD>(g_card.sentMessages.size());
    }
    void __cdecl WwanRigReceive(BYTE scheme, const BYTE* origin, DWORD originBytes, const BYTE* stamp7,
                                const BYTE* userData, DWORD userDataBytes, DWORD deliveries)
    {
        {
            std::lock_guard<rig::CSlimLock> lock(g_lock);
            INCOMING message;
            message.record.scheme = scheme;
            message.record.originBytes = static_cast<BYTE>(std::min<DWORD>(originBytes, 12));
            std::memcpy(message.record.origin, origin, message.record.originBytes);
            std::memcpy(message.record.stamp, stamp7, 7);
            message.userData.assign(userData, userData + userDataBytes);
            message.deliveries = deliveries ? deliveries : 1;
            g_card.incoming.push_back(std::move(message));
        }
        QueueEvent(EVENT_SMS_RECEIVED, 0);
    }
    void __cdecl WwanRigNotify(DWORD eventId, DWORD parameter)
    {
        QueueEvent(eventId, parameter);
    }
    DWORD __cdecl WwanRigSubscribedCount()
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        return static_cast<DWORD>(g_card.subscribed.size());
    }
    BOOL __cdecl WwanRigInitialized()
    {
        std::lock_guard<rig::CSlimLock> lock(g_lock);
        return g_card.initialized ? TRUE : FALSE;
    }
}
