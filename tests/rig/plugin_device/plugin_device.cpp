// A stand-in plug-in library: a card that opens, registers, connects and receives SMS and USSD, with
// its own state and its own thread, from which it calls its host back as a vendor's plug-in does.
// The tests steer it through the StandIn* entries: any entry can be made to fail, held inside, or
// answer malformed records; the builds without an entry differ only in their .def file.
#include "stand_in/slim_lock.h"
#include "stand_in/call_recorder.h"
#include "stand_in_records.h"

#include <windows.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace stand_in;

namespace
{

constexpr DWORD kOk = 0;
constexpr DWORD kFailed = 1;
constexpr DWORD kBufferTooSmall = 6;
constexpr DWORD kNoForcedResult = 0xFFFFFFFF;

// Callback codes of the interface.
enum : DWORD
{
    CB_SIM_READY = 2,
    CB_DIAL_STATUS = 4,
    CB_CONNECTED = 5,
    CB_DISCONNECTED = 6,
    CB_REGISTRATION_CHANGED = 13,
    CB_NEW_SMS = 15,
};
constexpr DWORD kRasConnecting = 0x0E; // a dial progress state before "connected"

struct QUEUED_CALLBACK
{
    DWORD dwCode;
    bool bHasData;
    CALLBACK_DATA Data;
    std::vector<BYTE> Bytes;
};

// Everything the plug-in knows; one card per process, as with a vendor's library.
struct STATE
{
    rig::CSlimLock Lock;
    rig::CSlimCondition Changed;
    INIT_DATA* pInit = nullptr;
    std::thread Worker;
    bool bStopping = false;
    std::deque<QUEUED_CALLBACK> Queue;
    bool bCallbackRunning = false;
    DWORD dwLastCallbackResult = 0;

    stand_in::CCallRecorder<> Recorder;       // the calls, and the answers that the test forced
    std::map<std::string, DWORD> NeededBlock; // answer "buffer too small" once below this size
    std::map<std::string, DWORD> RecordSize;  // header size written back
    std::map<std::string, DWORD> LastBlockBytes;
    std::string Held;
    HANDLE hHeldRelease = nullptr; // the test's event: setting it runs no code of this library
    bool bHeldInside = false;
    DWORD dwOperatorCount = 2;

    bool bOpen = false;
    bool bConnected = false;
    std::string ProfileBlock;                   // the last profile's block, as sent
    std::vector<std::ptrdiff_t> ProfileOffsets; // where each text started in it
};

STATE& State()
{
    static STATE* s_state = new STATE; // outlives the worker at process end
    return *s_state;
}

// Counts the call, holds it when asked, and gives its forced answer (kNoForcedResult when none).
DWORD Enter(const char* entry)
{
    STATE& s = State();
    std::unique_lock<rig::CSlimLock> lock(s.Lock);
    s.Recorder.Count(entry);
    if (s.Held == entry)
    {
        s.Held.clear();
        s.bHeldInside = true;
        s.Changed.notify_all();
        const HANDLE release = s.hHeldRelease;
        lock.unlock();
        ::WaitForSingleObject(release, INFINITE);
        lock.lock();
        s.bHeldInside = false;
    }
    const DWORD* forced = s.Recorder.Scripted(entry);
    return forced ? *forced : kNoForcedResult;
}

#define STAND_IN_ENTER(name)                                                                                 \
    if (const DWORD forced = Enter(name); forced != kNoForcedResult)                                         \
    return forced

void Queue(DWORD code, const CALLBACK_DATA* data = nullptr, const BYTE* bytes = nullptr, DWORD length = 0)
{
    QUEUED_CALLBACK item{code, data != nullptr, {}, {}};
    if (data)
        item.Data = *data;
    if (bytes)
        item.Bytes.assign(bytes, bytes + length);
    STATE& s = State();
    std::lock_guard<rig::CSlimLock> lock(s.Lock);
    s.Queue.push_back(std::move(item));
    s.Changed.notify_all();
}

CALLBACK_DATA Record(DWORD value1, DWORD value2 = 0, BYTE value3 = 0)
{
    CALLBACK_DATA data{};
    data.Header = {1, sizeof(CALLBACK_DATA)};
    data.dwValue1 = value1;
    data.dwValue2 = value2;
    data.bValue3 = value3;
    return data;
}

void WorkerThread()
{
    STATE& s = State();
    std::unique_lock<rig::CSlimLock> lock(s.Lock);
    for (;;)
    {
        s.Changed.wait(lock, [&] { return s.bStopping || !s.Queue.empty(); });
        if (s.bStopping)
            return;
        QUEUED_CALLBACK item = std::move(s.Queue.front());
        s.Queue.pop_front();
        s.bCallbackRunning = true;
        INIT_DATA* init = s.pInit;
        lock.unlock();
        if (!item.Bytes.empty())
            item.Data.pData = item.Bytes.data();
        const DWORD result =
            init->pfnCallback(item.dwCode, item.bHasData ? &item.Data : nullptr, init->pContext);
        lock.lock();
        s.dwLastCallbackResult = result;
        s.bCallbackRunning = false;
        s.Changed.notify_all();
    }
}

// Lays texts into the host's block; false when they do not fit, with the size they need in `needed`.
class CBlockFiller
{
public:
    CBlockFiller(char* block, DWORD bytes) : m_pBlock(block), m_dwBytes(bytes) {}
    char* Put(const char* text)
    {
        const DWORD length = static_cast<DWORD>(std::strlen(text)) + 1;
        char* at = m_dwUsed + length <= m_dwBytes && m_pBlock ? m_pBlock + m_dwUsed : nullptr;
        if (at)
            std::memcpy(at, text, length);
        m_dwUsed += length;
        return at;
    }
    bool Fits() const { return m_dwUsed <= m_dwBytes; }
    DWORD Used() const { return m_dwUsed; }

private:
    char* m_pBlock;
    DWORD m_dwBytes;
    DWORD m_dwUsed = 0;
};

// The answer of a record entry: its header, and "buffer too small" when the test asked for a larger block.
template <typename RECORD> DWORD Finish(const char* entry, RECORD* record, DWORD needed)
{
    STATE& s = State();
    std::lock_guard<rig::CSlimLock> lock(s.Lock);
    s.LastBlockBytes[entry] = record->dwBlockBytes;
    const auto want = s.NeededBlock.find(entry);
    if (want != s.NeededBlock.end() && record->dwBlockBytes < want->second)
        needed = want->second;
    if (needed > record->dwBlockBytes)
    {
        record->dwBlockBytes = needed;
        return kBufferTooSmall;
    }
    const auto size = s.RecordSize.find(entry);
    record->Header = {1, size == s.RecordSize.end() ? static_cast<DWORD>(sizeof(RECORD)) : size->second};
    return kOk;
}

template <typename RECORD> DWORD FinishPlain(const char* entry, RECORD* record)
{
    STATE& s = State();
    std::lock_guard<rig::CSlimLock> lock(s.Lock);
    const auto size = s.RecordSize.find(entry);
    record->Header = {1, size == s.RecordSize.end() ? static_cast<DWORD>(sizeof(RECORD)) : size->second};
    return kOk;
}

} // namespace

extern "C"
{

    // --- the interface
    // -------------------------------------------------------------------------------------------

    DWORD __cdecl InitInterface(INIT_DATA* init)
    {
        STAND_IN_ENTER("InitInterface");
        if (!init || init->Header.dwVersion != 1 || init->Header.dwSize != sizeof(INIT_DATA) ||
            !init->pfnCallback)
            return kFailed;
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.pInit = init;
        s.bStopping = false;
        s.Worker = std::thread(WorkerThread);
        return kOk;
    }

    DWORD __cdecl CloseInterface()
    {
        STAND_IN_ENTER("CloseInterface");
        STATE& s = State();
        {
            std::lock_guard<rig::CSlimLock> lock(s.Lock);
            s.bStopping = true;
            s.Changed.notify_all();
        }
        if (s.Worker.joinable())
            s.Worker.join();
        return kOk;
    }

    DWORD __cdecl GetInterfaceVersion()
    {
        Enter("GetInterfaceVersion");
        // A test that wants another version says so before the library is loaded.
        char version[16] = {};
        if (!::GetEnvironmentVariableA("PLUGIN_STAND_IN_VERSION", version, sizeof(version)))
            return 1;
        return static_cast<DWORD>(std::strtoul(version, nullptr, 10));
    }

    DWORD __cdecl OpenDevice(const char*, long)
    {
        STAND_IN_ENTER("OpenDevice");
        State().bOpen = true;
        Queue(CB_SIM_READY);
        Queue(CB_REGISTRATION_CHANGED);
        return kOk;
    }

    DWORD __cdecl CloseDevice()
    {
        STAND_IN_ENTER("CloseDevice");
        State().bOpen = false;
        return kOk;
    }

    DWORD __cdecl GetSimStatus(DWORD* status)
    {
        STAND_IN_ENTER("GetSimStatus");
        *status = 0x1; // ready
        return kOk;
    }

#define STAND_IN_SIMPLE(name)                                                                                \
    DWORD __cdecl name()                                                                                     \
    {                                                                                                        \
        STAND_IN_ENTER(#name);                                                                               \
        return kOk;                                                                                          \
    }
#define STAND_IN_FLAG(name)                                                                                  \
    DWORD __cdecl name(bool)                                                                                 \
    {                                                                                                        \
        STAND_IN_ENTER(#name);                                                                               \
        return kOk;                                                                                          \
    }
#define STAND_IN_TEXT(name)                                                                                  \
    DWORD __cdecl name(const char*)                                                                          \
    {                                                                                                        \
        STAND_IN_ENTER(#name);                                                                               \
        return kOk;                                                                                          \
    }
#define STAND_IN_NUMBER(name, type)                                                                          \
    DWORD __cdecl name(type)                                                                                 \
    {                                                                                                        \
        STAND_IN_ENTER(#name);                                                                               \
        return kOk;                                                                                          \
    }

    STAND_IN_FLAG(QuerySimPinInfo)
    STAND_IN_SIMPLE(StartNotifications)
    STAND_IN_FLAG(QueryCardInfo)
    STAND_IN_SIMPLE(QueryIMSI)
    STAND_IN_FLAG(QueryConnectionStatus)
    STAND_IN_SIMPLE(QueryIpAddress)
    STAND_IN_SIMPLE(IsSmsOkDuringDataConn)
    STAND_IN_SIMPLE(QueryIccId)
    STAND_IN_SIMPLE(QueryPlmnLock)
    STAND_IN_SIMPLE(QueryAvailableOperators)
    STAND_IN_SIMPLE(QueryBatteryStatus)
    STAND_IN_SIMPLE(QuerySubNumber)
    STAND_IN_SIMPLE(QueryConnectionStatistics)
    STAND_IN_SIMPLE(QueryManufacturersIdentity)
    STAND_IN_SIMPLE(QueryModemModel)
    STAND_IN_SIMPLE(QueryImei)
    STAND_IN_SIMPLE(IsCircuitDataSupported)
    STAND_IN_NUMBER(SetActiveNam, int)
    STAND_IN_SIMPLE(InitiateIOTA)
    STAND_IN_TEXT(VerifyMSL)
    STAND_IN_TEXT(SetDeviceLock)
    STAND_IN_TEXT(SetPhoneNum)
    STAND_IN_TEXT(SetMSID)
    STAND_IN_NUMBER(SetTcpWindowSizeValue, DWORD)
    STAND_IN_SIMPLE(QuerySmsCenterAddr)
    STAND_IN_NUMBER(SelectService, DWORD)
    STAND_IN_SIMPLE(QueryPowerLevel)
    STAND_IN_SIMPLE(QuerySupportedPowerLevel)
    STAND_IN_SIMPLE(QueryCircuitStatus)
    STAND_IN_SIMPLE(QueryPacketStatus)
    STAND_IN_SIMPLE(QueryNetworkInfo)
    STAND_IN_SIMPLE(QuerySignal)
    STAND_IN_SIMPLE(QueryRevisionNumber)
    STAND_IN_SIMPLE(QuerySerialNumber)
    STAND_IN_TEXT(SetSmsEmailRelay)
    STAND_IN_NUMBER(SetActiveProfile, int)
    STAND_IN_NUMBER(DeleteSms, DWORD)

    DWORD __cdecl Disconnect(bool)
    {
        STAND_IN_ENTER("Disconnect");
        State().bConnected = false;
        CALLBACK_DATA data = Record(0);
        Queue(CB_DISCONNECTED, &data);
        return kOk;
    }

    DWORD __cdecl Connect(HWND)
    {
        STAND_IN_ENTER("Connect");
        State().bConnected = true;
        CALLBACK_DATA progress = Record(kRasConnecting);
        Queue(CB_DIAL_STATUS, &progress);
        Queue(CB_CONNECTED);
        return kOk;
    }

    DWORD __cdecl SelectOperator(int, DWORD)
    {
        STAND_IN_ENTER("SelectOperator");
        Queue(CB_REGISTRATION_CHANGED);
        return kOk;
    }

    DWORD __cdecl DeviceWindowProc(LRESULT* result, UINT message, WPARAM, LPARAM)
    {
        STAND_IN_ENTER("DeviceWindowProc");
        *result = static_cast<LRESULT>(message) + 1;
        return kOk;
    }

    DWORD __cdecl GetSmsParams(void*)
    {
        STAND_IN_ENTER("GetSmsParams");
        return kOk;
    }

    DWORD __cdecl SetSmsParams(const void*)
    {
        STAND_IN_ENTER("SetSmsParams");
        return kOk;
    }

    DWORD __cdecl GetSmsStatus(void*)
    {
        STAND_IN_ENTER("GetSmsStatus");
        return kOk;
    }

    DWORD __cdecl ReadSms(DWORD*, DWORD* count, void*, DWORD*, BYTE*, const void*)
    {
        STAND_IN_ENTER("ReadSms");
        if (count)
            *count = 0;
        return kOk;
    }

    // A sent message comes back to the card's own number.
    DWORD __cdecl SendSms(const void*)
    {
        STAND_IN_ENTER("SendSms");
        Queue(CB_NEW_SMS);
        return kOk;
    }

    DWORD __cdecl SetConnProfile(CONN_PROFILE* profile)
    {
        STAND_IN_ENTER("SetConnProfile");
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.ProfileBlock.assign(profile->pBlock, profile->dwBlockBytes);
        s.ProfileOffsets.clear();
        for (char* text : profile->apszFirst)
            s.ProfileOffsets.push_back(text - profile->pBlock);
        for (char* text : profile->apszMip)
            s.ProfileOffsets.push_back(text - profile->pBlock);
        s.ProfileOffsets.push_back(profile->pszQos - profile->pBlock);
        s.ProfileOffsets.push_back(profile->pszGprsAuth - profile->pBlock);
        return kOk;
    }

    DWORD __cdecl GetConnProfile(int index, CONN_PROFILE* profile)
    {
        STAND_IN_ENTER("GetConnProfile");
        CBlockFiller fill(profile->pBlock, profile->dwBlockBytes);
        profile->apszFirst[0] = fill.Put("*99#");
        profile->apszFirst[2] = fill.Put("web");
        profile->apszFirst[3] = fill.Put("secret");
        profile->apszFirst[9] = fill.Put("internet.test");
        profile->bValid = 1;
        profile->dwServiceType = 2;
        profile->dwProfile = static_cast<DWORD>(index);
        profile->abFlags[0] = 1;
        return Finish("GetConnProfile", profile, fill.Fits() ? 0 : fill.Used());
    }

    DWORD __cdecl GetLastMipError(UINT* error)
    {
        STAND_IN_ENTER("GetLastMipError");
        *error = 67;
        return kOk;
    }

    DWORD __cdecl GetServiceSelection(DWORD* selection, DWORD*)
    {
        STAND_IN_ENTER("GetServiceSelection");
        *selection = 1;
        return kOk;
    }

    DWORD __cdecl GetTriplet(TRIPLET* triplet)
    {
        STAND_IN_ENTER("GetTriplet");
        const DWORD used = static_cast<DWORD>(std::strlen(triplet->pszRand)) + 1;
        CBlockFiller fill(triplet->pBlock + used, triplet->dwBlockBytes - used);
        triplet->pszKc = fill.Put("0123456789ABCDEF");
        triplet->pszSres = fill.Put("89ABCDEF");
        triplet->dwStatus = 0;
        return fill.Fits() ? kOk : kFailed;
    }

    DWORD __cdecl SpecialPassword(bool, const char*)
    {
        STAND_IN_ENTER("SpecialPassword");
        return kOk;
    }

    DWORD __cdecl SetPin(const char* pin, const char*)
    {
        STAND_IN_ENTER("SetPin");
        return std::strcmp(pin, "1234") == 0 ? kOk : kFailed;
    }

    DWORD __cdecl SetSimSecurity(const char*, bool)
    {
        STAND_IN_ENTER("SetSimSecurity");
        return kOk;
    }

    DWORD __cdecl ChangePin(const char* newPin, const char* currentPin, DWORD)
    {
        STAND_IN_ENTER("ChangePin");
        return std::strcmp(currentPin, "1234") == 0 && std::strlen(newPin) >= 4 ? kOk : kFailed;
    }

    DWORD __cdecl GetActiveProfile(int* profile)
    {
        STAND_IN_ENTER("GetActiveProfile");
        *profile = 1;
        return kOk;
    }

    DWORD __cdecl SetDeviceRegInfo(REG_INFO*)
    {
        STAND_IN_ENTER("SetDeviceRegInfo");
        return kOk;
    }

    DWORD __cdecl GetHardwareInfo(HW_INFO* info)
    {
        STAND_IN_ENTER("GetHardwareInfo");
        CBlockFiller fill(info->pBlock, info->dwBlockBytes);
        static const char* const kTexts[9] = {"COM9", "1.2", "B",          "SN-7",           "Velnor",
                                              "VW-1", "R3",  "2026-01-01", "357000000000001"};
        for (int i = 0; i < 9; ++i)
            info->apszTexts[i] = fill.Put(kTexts[i]);
        info->dwBaudRate = 115200;
        info->cParity = 'N';
        info->byDataBits = 8;
        info->dwStopBits = 1;
        return Finish("GetHardwareInfo", info, fill.Fits() ? 0 : fill.Used());
    }

    DWORD __cdecl GetNetAccessInfo(ACCESS_INFO* info)
    {
        STAND_IN_ENTER("GetNetAccessInfo");
        CBlockFiller fill(info->pBlock, info->dwBlockBytes);
        info->pszAccessText = fill.Put("");
        static const char* const kTexts[6] = {"262019876543210",     "5551234567",    "",
                                              "8949000000000000001", "+491710760000", ""};
        for (int i = 0; i < 6; ++i)
            info->apszTexts[i] = fill.Put(kTexts[i]);
        info->adwCounts[0] = 1;
        return Finish("GetNetAccessInfo", info, fill.Fits() ? 0 : fill.Used());
    }

    DWORD __cdecl GetNetworkInfo(NET_INFO* info)
    {
        STAND_IN_ENTER("GetNetworkInfo");
        info->dwServiceType = 2;
        info->nRssiDbm = -71;
        info->dwSignalPercent = 70;
        info->dwRegStatus = 1;
        info->dwGprsRegStatus = 1;
        return FinishPlain("GetNetworkInfo", info);
    }

    DWORD __cdecl GetCarrierInfo(CARRIER_INFO* info)
    {
        STAND_IN_ENTER("GetCarrierInfo");
        CBlockFiller fill(info->pBlock, info->dwBlockBytes);
        info->pszCarrier = fill.Put("Velnor Test Net");
        info->pszOperatorId = fill.Put("26201");
        info->dwLac = 0x1A2B;
        info->dwCellId = 0x3C4D;
        return Finish("GetCarrierInfo", info, fill.Fits() ? 0 : fill.Used());
    }

    DWORD __cdecl GetConnectionStatus(CONN_STATUS* status)
    {
        STAND_IN_ENTER("GetConnectionStatus");
        CBlockFiller fill(status->pBlock, status->dwBlockBytes);
        status->pszAdapterName = fill.Put("WAN1");
        status->pszAdapterDescription = fill.Put("Stand-in adapter");
        status->adwValues[0] = State().bConnected ? 0x0A000001 : 0;
        return Finish("GetConnectionStatus", status, fill.Fits() ? 0 : fill.Used());
    }

    DWORD __cdecl GetDevStatus(DEV_STATUS* status)
    {
        STAND_IN_ENTER("GetDevStatus");
        status->dwPowerLevel = 2;
        status->dwBatteryLevel = 90;
        return FinishPlain("GetDevStatus", status);
    }

    DWORD __cdecl IsDevInfoValid(BYTE* valid)
    {
        STAND_IN_ENTER("IsDevInfoValid");
        *valid = 1;
        return kOk;
    }

    DWORD __cdecl IsInRasConnect(BYTE* inConnect)
    {
        STAND_IN_ENTER("IsInRasConnect");
        *inConnect = State().bConnected;
        return kOk;
    }

    DWORD __cdecl GetAvailableOperators(OPERATOR_LIST* list)
    {
        STAND_IN_ENTER("GetAvailableOperators");
        const DWORD needed = 2 * sizeof(OPERATOR_ENTRY) + 64;
        if (list->dwBlockBytes < needed)
        {
            list->dwBlockBytes = needed;
            return kBufferTooSmall;
        }
        auto* entries = reinterpret_cast<OPERATOR_ENTRY*>(list->pBlock);
        CBlockFiller fill(list->pBlock + 2 * sizeof(OPERATOR_ENTRY),
                          list->dwBlockBytes - 2 * sizeof(OPERATOR_ENTRY));
        entries[0] = {{}, fill.Put("Velnor Test Net"), fill.Put("2"), {}, fill.Put("VTN"), 26201, 2};
        entries[1] = {{}, fill.Put("Other Net"), fill.Put("1"), {}, fill.Put("ON"), 26202, 0};
        list->dwCount = State().dwOperatorCount;
        list->Header = {1, sizeof(OPERATOR_LIST)};
        return kOk;
    }

    // --- controls of the tests
    // ---------------------------------------------------------------------------------------

    void __cdecl StandInSetResult(const char* entry, DWORD result)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Recorder.Script(entry, result, kNoForcedResult);
    }

    DWORD __cdecl StandInCallCount(const char* entry)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.Recorder.Calls(entry);
    }

    void __cdecl StandInSetNeededBlock(const char* entry, DWORD bytes)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.NeededBlock[entry] = bytes;
    }

    DWORD __cdecl StandInLastBlockBytes(const char* entry)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        return s.LastBlockBytes[entry];
    }

    void __cdecl StandInSetRecordSize(const char* entry, DWORD size)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.RecordSize[entry] = size;
    }

    void __cdecl StandInSetOperatorCount(DWORD count)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.dwOperatorCount = count;
    }

    // The next call of `entry` stays inside until the test sets `release`. An event of the test's, so
    // that the library may be unloaded the moment the held call returns.
    void __cdecl StandInHoldCall(const char* entry, HANDLE release)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        s.Held = entry;
        s.hHeldRelease = release;
    }

    BOOL __cdecl StandInWaitHeld(DWORD timeoutMs)
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        return s.Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s.bHeldInside; });
    }

    // Calls the host back from the plug-in's thread; `data` may be null, `bytes` go where its pointer goes.
    void __cdecl StandInCallback(DWORD code, const CALLBACK_DATA* data, const BYTE* bytes, DWORD length)
    {
        Queue(code, data, bytes, length);
    }

    // Waits until every queued callback has run and gives the answer of the last one.
    DWORD __cdecl StandInWaitCallbacks()
    {
        STATE& s = State();
        std::unique_lock<rig::CSlimLock> lock(s.Lock);
        s.Changed.wait(lock, [&] { return s.Queue.empty() && !s.bCallbackRunning; });
        return s.dwLastCallbackResult;
    }

    // The text of the last profile at `index` and where it started in the block; -1 when none was sent.
    int __cdecl StandInProfileText(int index, char* text, DWORD bytes)
    {
        STATE& s = State();
        std::lock_guard<rig::CSlimLock> lock(s.Lock);
        if (index < 0 || static_cast<std::size_t>(index) >= s.ProfileOffsets.size())
            return -1;
        const std::ptrdiff_t offset = s.ProfileOffsets[static_cast<std::size_t>(index)];
        if (offset < 0 || static_cast<std::size_t>(offset) >= s.ProfileBlock.size())
            return -1;
        lstrcpynA(text, s.ProfileBlock.c_str() + offset, static_cast<int>(bytes));
        return static_cast<int>(offset);
    }

} // extern "C"
