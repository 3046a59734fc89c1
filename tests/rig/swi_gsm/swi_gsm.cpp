// A stand-in SWI library for a Sierra Wireless GSM card: its own SIM, network and records, and a
// thread of its own from which it calls its host back, one notification per call, as the vendor's
// library does. Any entry can be made to fail through SwiRigSetResult; the builds that lack an entry
// differ only in their .def file. It declares its records itself, from the layouts the library is
// documented to have.
#include "swi_rig_control.h"

#include <windows.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr DWORD kOk = 0;
constexpr DWORD kFailed = 5;
constexpr DWORD kNotScripted = 0xFFFFFFFF;
constexpr size_t kNotificationBytes = 1444;
constexpr int kPinAttempts = 3;

typedef void(__cdecl* NOTIFY_FN)(const void*);

// The library's notification record as the stand-in sends it: id, then the body at offset 4.
struct NOTIFICATION
{
    BYTE abBytes[kNotificationBytes + 64];
};

enum SIM_STATE : DWORD
{
    SIM_READY = 0,
    SIM_PIN = 1,
    SIM_PUK = 2,
    SIM_MISSING = 3,
};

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
constexpr NETWORK kNetworks[] = {
    {"Velnor Home", "VHome", 262, 1, 7, 1, 0},
    {"Velnor Other", "VOther", 262, 7, 1, 0, 0},
};

struct STATE
{
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<NOTIFICATION> Queue;
    bool bDelivering = false;
    std::thread Worker;
    bool bStopping = false;
    NOTIFY_FN pfnCallback = nullptr;
    std::map<std::string, DWORD> Results;
    std::map<std::string, DWORD> Calls;
    std::vector<DWORD> Enabled;
    bool bOpen = false;
    DWORD dwAirCardType = 11;
    SIM_STATE eSim = SIM_PIN;
    bool bPinCheck = true;
    std::string strPin = "1234";
    std::string strPuk = "12345678";
    int nAttempts = kPinAttempts;
    DWORD dwLastVerifyType = 0;
    size_t nNextNetwork = 0;
    BYTE bRadioDisabled = 0;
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
        s.Changed.wait(lock, [&] { return s.bStopping || !s.Queue.empty(); });
        if (s.bStopping)
            return;
        NOTIFICATION n = s.Queue.front();
        s.Queue.pop_front();
        const NOTIFY_FN callback = s.pfnCallback;
        s.bDelivering = true;
        lock.unlock();
        if (callback)
            callback(n.abBytes);
        lock.lock();
        s.bDelivering = false;
        s.Changed.notify_all();
    }
}

// Queues a notification: id, then fields written at their offsets.
struct BUILDER
{
    NOTIFICATION n{};
    explicit BUILDER(DWORD id) { Put(0, id); }
    template <typename T> BUILDER& Put(size_t offset, T value)
    {
        std::memcpy(n.abBytes + offset, &value, sizeof(value));
        return *this;
    }
    void Send()
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (!s.Worker.joinable())
            s.Worker = std::thread(Worker);
        s.Queue.push_back(n);
        s.Changed.notify_all();
    }
};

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

// SIM status notification 17: status at 8, action at 12, previous operation at 16, its error at 20.
void SendSimStatus(DWORD status, DWORD action, DWORD operation, DWORD error)
{
    BUILDER(17).Put(4, DWORD(40)).Put(8, status).Put(12, action).Put(16, operation).Put(20, error).Send();
}

void SendCurrentSim()
{
    STATE& s = State();
    SIM_STATE sim;
    {
        std::lock_guard<std::mutex> lock(s.Lock);
        sim = s.eSim;
    }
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
    std::memcpy(reg.n.abBytes + 27, "Velnor Home", 12);
    reg.Send();
}

template <typename T> void Write(void* target, size_t offset, T value)
{
    std::memcpy(static_cast<BYTE*>(target) + offset, &value, sizeof(value));
}
template <typename T> T Read(const void* source, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const BYTE*>(source) + offset, sizeof(value));
    return value;
}
void WriteText(char* buffer, DWORD size, const char* text)
{
    if (size == 0)
        return;
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
}

} // namespace

extern "C"
{

    // --- control
    // ------------------------------------------------------------------------------------------------

    void __cdecl SwiRigReset()
    {
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
        s.Changed.wait(lock, [&] { return !s.bDelivering; });
        s.Queue.clear();
        s.Results.clear();
        s.Calls.clear();
        s.Enabled.clear();
        s.bOpen = false;
        s.dwAirCardType = 11;
        s.eSim = SIM_PIN;
        s.bPinCheck = true;
        s.nAttempts = kPinAttempts;
        s.dwLastVerifyType = 0;
        s.nNextNetwork = 0;
        s.bRadioDisabled = 0;
    }

    void __cdecl SwiRigSetResult(const char* entry, DWORD code)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        if (code == kNotScripted)
            s.Results.erase(entry);
        else
            s.Results[entry] = code;
    }

    DWORD __cdecl SwiRigCallCount(const char* entry)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        auto it = s.Calls.find(entry);
        return it == s.Calls.end() ? 0 : it->second;
    }

    DWORD __cdecl SwiRigEnabledNotifications(DWORD* ids, DWORD capacity)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        for (DWORD i = 0; i < capacity && i < s.Enabled.size(); ++i)
            ids[i] = s.Enabled[i];
        return static_cast<DWORD>(s.Enabled.size());
    }

    void __cdecl SwiRigSetAirCardType(DWORD type)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.dwAirCardType = type;
    }

    void __cdecl SwiRigSetSim(DWORD state)
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        s.eSim = static_cast<SIM_STATE>(state);
        s.bPinCheck = state != SIM_READY;
    }

    void __cdecl SwiRigNotify(const BYTE* record, DWORD bytes)
    {
        BUILDER b(0);
        std::memcpy(b.n.abBytes, record, bytes < kNotificationBytes ? bytes : kNotificationBytes);
        b.Send();
    }

    BOOL __cdecl SwiRigWaitDelivered(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
        return s.Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return s.Queue.empty() && !s.bDelivering; });
    }

    DWORD __cdecl SwiRigLastVerifyType()
    {
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        return s.dwLastVerifyType;
    }

    // --- the library
    // ----------------------------------------------------------------------------------------------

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

    DWORD __cdecl SwiRegisterCallback(NOTIFY_FN callback)
    {
        SCRIPTED("SwiRegisterCallback");
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
        // A callback taken away is never called again once this returns.
        s.Changed.wait(lock, [&] { return !s.bDelivering; });
        s.pfnCallback = callback;
        return kOk;
    }

    DWORD __cdecl SwiNotify(DWORD id, DWORD)
    {
        SCRIPTED("SwiNotify");
        {
            STATE& s = State();
            std::lock_guard<std::mutex> lock(s.Lock);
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

    DWORD __cdecl SwiGetFirmwareBuildDate(char* buffer, DWORD size, DWORD)
    {
        SCRIPTED("SwiGetFirmwareBuildDate");
        WriteText(buffer, size, "2006/05/04");
        return kOk;
    }

    DWORD __cdecl SwiGetFirmwareVersion(char* buffer, DWORD size, DWORD)
    {
        SCRIPTED("SwiGetFirmwareVersion");
        WriteText(buffer, size, "H1_0_8_3MCAP");
        return kOk;
    }

    DWORD __cdecl SwiGetBootVersion(char* buffer, DWORD size, DWORD)
    {
        SCRIPTED("SwiGetBootVersion");
        WriteText(buffer, size, "BOOT 1.2");
        return kOk;
    }

    DWORD __cdecl SwiGetAirCardType(DWORD* type, DWORD)
    {
        SCRIPTED("SwiGetAirCardType");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *type = s.dwAirCardType;
        return kOk;
    }

    DWORD __cdecl SwiGetImei(void* record, DWORD)
    {
        SCRIPTED("SwiGetImei");
        std::strcpy(static_cast<char*>(record) + 4, "354000000000017");
        return kOk;
    }

    DWORD __cdecl SwiGetIMSI(char* msin, DWORD size, DWORD* mcc, DWORD* mnc, DWORD)
    {
        SCRIPTED("SwiGetIMSI");
        WriteText(msin, size, "1234567890");
        *mcc = 0x262;
        *mnc = 0x01;
        return kOk;
    }

    DWORD __cdecl SwiGetIddId(void* record, DWORD)
    {
        SCRIPTED("SwiGetIddId");
        const BYTE iccid[10] = {0x89, 0x49, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x4F};
        std::memcpy(static_cast<BYTE*>(record) + 4, iccid, sizeof(iccid));
        return kOk;
    }

    DWORD __cdecl SwiSetSimVerify(const void* record, DWORD)
    {
        SCRIPTED("SwiSetSimVerify");
        const DWORD type = Read<DWORD>(record, 4);
        const std::string first(static_cast<const char*>(record) + 8);
        const std::string second(static_cast<const char*>(record) + 17);
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
        s.dwLastVerifyType = type;
        if (type == 1 && s.eSim == SIM_PIN)
        {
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
        if (type == 3 && s.eSim == SIM_PUK && first == s.strPuk)
        {
            s.strPin = second;
            s.eSim = SIM_READY;
            s.nAttempts = kPinAttempts;
            lock.unlock();
            SendSimStatus(0, 0, 4, 0);
            return kOk;
        }
        lock.unlock();
        SendCurrentSim();
        return kOk;
    }

    DWORD __cdecl SwiGetSimLock(void* record, DWORD)
    {
        SCRIPTED("SwiGetSimLock");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        Write<BYTE>(record, 4, s.bPinCheck ? 1 : 0);
        return kOk;
    }

    DWORD __cdecl SwiSetSimLock(const void* record, DWORD)
    {
        SCRIPTED("SwiSetSimLock");
        STATE& s = State();
        std::unique_lock<std::mutex> lock(s.Lock);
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
        std::unique_lock<std::mutex> lock(s.Lock);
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
        Write<DWORD>(record, 20, 0xA1B2C3D4);
        for (int i = 0; i < 8; ++i)
            Write<BYTE>(record, 24 + i, BYTE(0x10 + i));
        return kOk;
    }

    DWORD __cdecl SwiGetPhonebookSize(void* record, DWORD)
    {
        SCRIPTED("SwiGetPhonebookSize");
        Write<DWORD>(record, 28, 1);
        Write<DWORD>(record, 32, 2);
        return kOk;
    }

    DWORD __cdecl SwiGetPhonebookEntry(void* record, DWORD)
    {
        SCRIPTED("SwiGetPhonebookEntry");
        const BYTE digits[] = {4, 9, 1, 7, 2, 1, 2, 3, 4, 5};
        Write<DWORD>(record, 44, sizeof(digits));
        std::memcpy(static_cast<BYTE*>(record) + 48, digits, sizeof(digits));
        return kOk;
    }

    DWORD __cdecl SwiStartPLMNSearch(DWORD)
    {
        SCRIPTED("SwiStartPLMNSearch");
        {
            STATE& s = State();
            std::lock_guard<std::mutex> lock(s.Lock);
            s.nNextNetwork = 0;
        }
        BUILDER(31).Put(8, BYTE(1)).Send();
        return kOk;
    }

    DWORD __cdecl SwiGetPLMNSelection(void* record, DWORD)
    {
        SCRIPTED("SwiGetPLMNSelection");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        const size_t count = sizeof(kNetworks) / sizeof(kNetworks[0]);
        const NETWORK& n = kNetworks[s.nNextNetwork % count];
        ++s.nNextNetwork;
        std::strcpy(static_cast<char*>(record) + 8, n.pszName);
        std::strcpy(static_cast<char*>(record) + 40, n.pszShort);
        Write<DWORD>(record, 56, n.dwMcc);
        Write<DWORD>(record, 60, n.dwMnc);
        Write<DWORD>(record, 64, n.dwType);
        Write<BYTE>(record, 68, n.bRegistered);
        Write<BYTE>(record, 69, n.bForbidden);
        Write<BYTE>(record, 73, s.nNextNetwork < count ? 1 : 0);
        return kOk;
    }

    struct PLMN_RECORD
    {
        BYTE abBytes[76];
    };

    DWORD __cdecl SwiSetPLMNMode(PLMN_RECORD network, DWORD)
    {
        SCRIPTED("SwiSetPLMNMode");
        const DWORD mode = Read<DWORD>(network.abBytes, 4);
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
        SCRIPTED("SwiGetBandInfo");
        Write<DWORD>(record, 4, 2);
        Write<DWORD>(record, 8, 0xFFFF);
        Write<DWORD>(record, 12, 11);
        Write<DWORD>(record, 16, 12);
        return kOk;
    }

    DWORD __cdecl SwiSetBandInfo(const void*, DWORD)
    {
        SCRIPTED("SwiSetBandInfo");
        BUILDER(9).Send();
        return kOk;
    }

    DWORD __cdecl SwiOptimizeTcp(BYTE tcp[20])
    {
        (void)tcp;
        SCRIPTED("SwiOptimizeTcp");
        return kOk;
    }

    DWORD __cdecl SwiGetModemDisable(BYTE* disabled, DWORD)
    {
        SCRIPTED("SwiGetModemDisable");
        STATE& s = State();
        std::lock_guard<std::mutex> lock(s.Lock);
        *disabled = s.bRadioDisabled;
        return kOk;
    }

    DWORD __cdecl SwiSetModemDisable(DWORD disable, DWORD)
    {
        SCRIPTED("SwiSetModemDisable");
        {
            STATE& s = State();
            std::lock_guard<std::mutex> lock(s.Lock);
            s.bRadioDisabled = disable ? 1 : 0;
        }
        BUILDER(32).Put(8, BYTE(disable ? 1 : 0)).Send();
        return kOk;
    }

// Entries on roads that this stand-in does not play: counted, and answered "not supported".
#define SWI_UNPLAYED(name)                                                                                   \
    DWORD __cdecl name()                                                                                     \
    {                                                                                                        \
        SCRIPTED(#name);                                                                                     \
        return 1;                                                                                            \
    }
    SWI_UNPLAYED(SwiStopNotify)
    SWI_UNPLAYED(SwiGetDeviceID)
    SWI_UNPLAYED(SwiGetHardwareVersion)
    SWI_UNPLAYED(SwiGetRoamingState)
    SWI_UNPLAYED(SwiGetNetworkProviderID)
    SWI_UNPLAYED(SwiGetTrafficStatistics)
    SWI_UNPLAYED(SwiModemReset)
    SWI_UNPLAYED(SwiGetSerialNumber)
    SWI_UNPLAYED(SwiGetFirmwareRevision)
    SWI_UNPLAYED(SwiEnableNotif)
    SWI_UNPLAYED(SwiGetCellID)
    SWI_UNPLAYED(SwiGetServiceStatusEx)
    SWI_UNPLAYED(SwiResetTrafficStatistics)
    SWI_UNPLAYED(SwiGetRssiBer)
    SWI_UNPLAYED(SwiGetIPAddress)
    SWI_UNPLAYED(SwiGetNetworkStatus)
    SWI_UNPLAYED(SwiGetPLMNMode)
    SWI_UNPLAYED(SwiGetDataCounters)
    SWI_UNPLAYED(SwiClearDataCounters)
    SWI_UNPLAYED(SwiGetProfileSummary)
    SWI_UNPLAYED(SwiGetProfile)
    SWI_UNPLAYED(SwiSetProfile)
    SWI_UNPLAYED(SwiEraseProfile)
    SWI_UNPLAYED(SwiActivateProfile)
    SWI_UNPLAYED(SwiGetPhonebookAvailable)
    SWI_UNPLAYED(SwiAddPhonebookEntry)
    SWI_UNPLAYED(SwiEditPhonebookEntry)
    SWI_UNPLAYED(SwiDeletePhonebookEntry)
    SWI_UNPLAYED(SwiGetFeatureCustomizations)
    SWI_UNPLAYED(SmsGetStatus)
    SWI_UNPLAYED(SmsRetrieve)
    SWI_UNPLAYED(SmsDelete)
    SWI_UNPLAYED(SmsGetParam)
    SWI_UNPLAYED(SmsSetParam)
    SWI_UNPLAYED(SmsStore)
    SWI_UNPLAYED(SmsSend)
    SWI_UNPLAYED(SmsStoreExp)
    SWI_UNPLAYED(SmsSendExp)
    SWI_UNPLAYED(SwiGetGsmProfileSummary)
    SWI_UNPLAYED(SwiGetIPAddressEx)
    SWI_UNPLAYED(SwiGetGsmProfileBasic)
    SWI_UNPLAYED(SwiGetGsmProfileQos)
    SWI_UNPLAYED(SwiGetGsmProfileDns)
    SWI_UNPLAYED(SwiGetGsmProfileTft)
    SWI_UNPLAYED(SwiSetGsmProfileBasic)
    SWI_UNPLAYED(SwiSetGsmProfileQos)
    SWI_UNPLAYED(SwiSetGsmProfileDns)
    SWI_UNPLAYED(SwiSetGsmProfileTft)

} // extern "C"
