// The plug-in device against the stand-in plug-in library: a card that opens, reports from its own
// thread, connects and sends USSD; the libraries that lack an entry; malformed answers; and the
// shutdown while a call is still inside the plug-in.
#include "plugin/dynamic_device.h"

#include "device/action_ids.h"
#include "device/generic_requests.h"
#include "support/sondrel/diagnostic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace VelnorFsmGprs;
using ::testing::HasSubstr;

namespace
{

constexpr DWORD kWaitMs = 10000;
constexpr wchar_t kFullPlugin[] = L"plugin_device.dll";
constexpr wchar_t kWithoutTriplet[] = L"plugin_device_without_triplet.dll";
constexpr wchar_t kWithoutInit[] = L"plugin_device_without_init.dll";

std::wstring BesideTest(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path);
    return dir.substr(0, dir.find_last_of(L'\\') + 1) + name;
}

bool IsLoaded(const wchar_t* name)
{
    return ::GetModuleHandleW(name) != nullptr;
}

// The stand-in's own record of a callback argument.
struct CALLBACK_ARGUMENT
{
    DWORD dwVersion = 1;
    DWORD dwSize = sizeof(DD_CALLBACK_STRUCT);
    DWORD dwValue1 = 0;
    DWORD dwValue2 = 0;
    BYTE bValue3 = 0;
    BYTE abPad[3]{};
    BYTE* pData = nullptr;
    BYTE abReserved[96]{};
};
static_assert(sizeof(CALLBACK_ARGUMENT) == sizeof(DD_CALLBACK_STRUCT));

// The test's side of the stand-in, reached without adding a reference to the library.
struct STAND_IN
{
    explicit STAND_IN(const wchar_t* name) : hModule(::GetModuleHandleW(name)) {}
    template <typename FN> FN Get(const char* entry) const
    {
        return reinterpret_cast<FN>(reinterpret_cast<void (*)()>(::GetProcAddress(hModule, entry)));
    }
    void SetResult(const char* entry, DWORD result) const
    {
        Get<void(__cdecl*)(const char*, DWORD)>("StandInSetResult")(entry, result);
    }
    DWORD CallCount(const char* entry) const
    {
        return Get<DWORD(__cdecl*)(const char*)>("StandInCallCount")(entry);
    }
    void SetNeededBlock(const char* entry, DWORD bytes) const
    {
        Get<void(__cdecl*)(const char*, DWORD)>("StandInSetNeededBlock")(entry, bytes);
    }
    DWORD LastBlockBytes(const char* entry) const
    {
        return Get<DWORD(__cdecl*)(const char*)>("StandInLastBlockBytes")(entry);
    }
    void SetRecordSize(const char* entry, DWORD size) const
    {
        Get<void(__cdecl*)(const char*, DWORD)>("StandInSetRecordSize")(entry, size);
    }
    void SetOperatorCount(DWORD count) const { Get<void(__cdecl*)(DWORD)>("StandInSetOperatorCount")(count); }
    void HoldCall(const char* entry, HANDLE release) const
    {
        Get<void(__cdecl*)(const char*, HANDLE)>("StandInHoldCall")(entry, release);
    }
    bool WaitHeld() const { return Get<BOOL(__cdecl*)(DWORD)>("StandInWaitHeld")(kWaitMs) != FALSE; }
    // Has the plug-in call back from its thread and gives the answer it got.
    DWORD Callback(DWORD code, const CALLBACK_ARGUMENT* data, const char* text = nullptr) const
    {
        Get<void(__cdecl*)(DWORD, const void*, const BYTE*, DWORD)>("StandInCallback")(
            code, data, reinterpret_cast<const BYTE*>(text), text ? static_cast<DWORD>(strlen(text)) : 0);
        return Get<DWORD(__cdecl*)()>("StandInWaitCallbacks")();
    }
    std::string ProfileText(int index, int* offset) const
    {
        char text[128] = {};
        *offset = Get<int(__cdecl*)(int, char*, DWORD)>("StandInProfileText")(index, text, sizeof(text));
        return text;
    }
    HMODULE hModule;
};

struct EVENT
{
    DWORD dwId;
    bool bHasPair;
    DEVICE_EVENT_PAIR Pair;
    std::string UssdText;
    DWORD dwUssdLength;
    DWORD dwUssdStatus;
    BYTE bUssdDcs;
};

// Takes events as the connection manager does: pairs copied at once, the USSD record owned and freed.
class CRecordingSink : public CDeviceNotify
{
public:
    void NotifyDeviceEvent(DWORD eventId, void* data) override
    {
        EVENT event{eventId, false, {}, {}, 0, 0, 0};
        if (eventId == ACTION_USSD_MESSAGE && data)
        {
            auto* record = static_cast<DEVICE_EVENT_RECORD*>(data);
            auto* message = static_cast<USSD_MESG_STRUCT*>(record->pPayload);
            EXPECT_EQ(record->dwEventId, static_cast<DWORD>(ACTION_USSD_MESSAGE));
            event.UssdText.assign(reinterpret_cast<const char*>(message->pText), message->dwLength);
            event.dwUssdLength = message->dwLength;
            event.dwUssdStatus = message->dwStatus;
            event.bUssdDcs = message->bDcs;
            delete[] message->pText;
            delete message;
            delete record;
        }
        else if (data)
        {
            event.bHasPair = true;
            event.Pair = *static_cast<const DEVICE_EVENT_PAIR*>(data);
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(event);
        m_changed.notify_all();
    }

    // The first event of this id not yet taken; fails the test after a long wait.
    EVENT WaitFor(DWORD id)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        EVENT found{};
        const bool ok = m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                           [&]
                                           {
                                               for (auto it = m_events.begin(); it != m_events.end(); ++it)
                                               {
                                                   if (it->dwId == id)
                                                   {
                                                       found = *it;
                                                       m_events.erase(it);
                                                       return true;
                                                   }
                                               }
                                               return false;
                                           });
        EXPECT_TRUE(ok) << "no event " << id;
        return found;
    }

    std::vector<EVENT> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<EVENT> m_events;
};

class CLogCapture : public ILogSink
{
public:
    CLogCapture() { CDiagnostic::AddSink(this); }
    ~CLogCapture() { CDiagnostic::RemoveSink(this); }
    void OnLogLine(const char* category, const char* text, const char*) override
    {
        if (std::string(category) != "DYNAMIC DEVICE")
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_text += text;
        m_text += '\n';
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_text;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

struct DEVICE_DELETER
{
    void operator()(CDynamicDevice* device) const { CBaseDevice::DeleteDevice(device); }
};
using CDevicePtr = std::unique_ptr<CDynamicDevice, DEVICE_DELETER>;

class DynamicDeviceTest : public ::testing::Test
{
protected:
    CDevicePtr Make(const wchar_t* name, HANDLE abortEvent = nullptr)
    {
        m_path = name ? BesideTest(name) : std::wstring(L"no_such_plugin.dll");
        DEVICE_FEATURE_STRUCT features{};
        features.CardType = 7;
        features.hAbortEvent = abortEvent;
        features.DeviceDLL = m_path.c_str();
        return CDevicePtr(new CDynamicDevice(&features));
    }
    CDevicePtr Open(const wchar_t* name = kFullPlugin)
    {
        CDevicePtr device = Make(name);
        EXPECT_TRUE(device->IsDeviceReady());
        EXPECT_TRUE(device->OpenDevice("COM9", &m_sink, 115200));
        return device;
    }

    CLogCapture m_log;
    CRecordingSink m_sink;
    std::wstring m_path;
};

TEST_F(DynamicDeviceTest, APluginCardOpensRegistersAndConnects)
{
    CDevicePtr device = Open();
    STAND_IN plugin(kFullPlugin);
    // The plug-in reports from its own thread.
    m_sink.WaitFor(ACTION_SIM_READY);
    m_sink.WaitFor(ACTION_ROAMING_CHANGED);
    EXPECT_EQ(device->GetSimStatus(), static_cast<DWORD>(DEV_SIM_READY));
    EXPECT_TRUE(device->StartNotification(true));
    EXPECT_TRUE(device->QueryRssi());

    DEV_NET_INFO_STRUCT net{};
    ASSERT_TRUE(device->GetNetworkInfo(&net));
    EXPECT_EQ(net.nRssiDbm, -71);
    EXPECT_EQ(net.dwRegStatus, static_cast<DWORD>(REG_HOME));
    DEV_CARRIER_INFO_STRUCT carrier{};
    ASSERT_TRUE(device->GetCarrierInfo(&carrier));
    EXPECT_STREQ(carrier.strCarrier.GetString(), "Velnor Test Net");
    EXPECT_STREQ(carrier.strNwkOprId.GetString(), "26201");
    EXPECT_EQ(device->GetFormatedSubscriberNumber(), "5551234567");

    COperatorInfoArray operators;
    ASSERT_TRUE(device->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    // The last entry of the plug-in's list comes first.
    EXPECT_STREQ(operators[0].strLongName.GetString(), "Other Net");
    EXPECT_EQ(operators[0].nStatus, 1u);
    EXPECT_STREQ(operators[1].strShortName.GetString(), "VTN");
    EXPECT_EQ(operators[1].nStatus, 2u);
    EXPECT_EQ(operators[1].dwOperatorId, 26201u);

    EXPECT_FALSE(device->SetPin("0000", ""));
    EXPECT_TRUE(device->SetPin("1234", ""));
    EXPECT_THAT(m_log.Text(), HasSubstr("SetPin failed: 1"));

    ASSERT_TRUE(device->Connect(nullptr));
    const EVENT progress = m_sink.WaitFor(ACTION_CONNECTED);
    EXPECT_EQ(progress.Pair.dwFirst, 0x0Eu);
    const EVENT connected = m_sink.WaitFor(ACTION_CONNECTED);
    EXPECT_EQ(connected.Pair.dwFirst, RAS_STATE_CONNECTED);
    EXPECT_TRUE(device->IsInRasConnect());
    ASSERT_TRUE(device->Disconnect(nullptr, true));
    const EVENT disconnected = m_sink.WaitFor(ACTION_DISCONNECTED);
    EXPECT_EQ(disconnected.Pair.dwFirst, RAS_STATE_DISCONNECTED);
    EXPECT_EQ(device->DriverWindowProc(WM_USER, 0, 0), static_cast<long>(WM_USER + 1));
    device->CloseDevice();
    EXPECT_EQ(plugin.CallCount("CloseDevice"), 1u);
}

TEST_F(DynamicDeviceTest, AUssdMessageReachesTheSinkAsTheHeapPairTheManagerFrees)
{
    CDevicePtr device = Open();
    STAND_IN plugin(kFullPlugin);
    CALLBACK_ARGUMENT data;
    data.dwValue1 = 5;
    data.dwValue2 = 1;
    data.bValue3 = 15;
    // The plug-in's answer of 2 for a delivered event is what plug-ins are built against.
    EXPECT_EQ(plugin.Callback(DD_CB_USSD_MESSAGE, &data, "Hello"),
              static_cast<DWORD>(WAN_RESULT_NOT_SUPPORTED));
    const EVENT ussd = m_sink.WaitFor(ACTION_USSD_MESSAGE);
    EXPECT_EQ(ussd.UssdText, "Hello");
    EXPECT_EQ(ussd.dwUssdLength, 5u);
    EXPECT_EQ(ussd.dwUssdStatus, 1u);
    EXPECT_EQ(ussd.bUssdDcs, 15);
}

TEST_F(DynamicDeviceTest, CallbackCodesAnswerAndSendAsTabled)
{
    CDevicePtr device = Open();
    STAND_IN plugin(kFullPlugin);
    m_sink.WaitFor(ACTION_SIM_READY);
    m_sink.WaitFor(ACTION_ROAMING_CHANGED);

    CALLBACK_ARGUMENT bad;
    bad.dwSize = 28;
    EXPECT_EQ(plugin.Callback(DD_CB_SIM_LOCKED, &bad), static_cast<DWORD>(WAN_RESULT_INVALID_VERSION));
    EXPECT_THAT(m_log.Text(), HasSubstr("Callback passed invalid structure: 1, 28"));
    EXPECT_EQ(plugin.Callback(17, nullptr), static_cast<DWORD>(WAN_RESULT_NOT_SUPPORTED));
    EXPECT_EQ(plugin.Callback(DD_CB_IOTA_STATUS, nullptr), static_cast<DWORD>(WAN_RESULT_INVALID_PARAMETER));
    EXPECT_EQ(plugin.Callback(DD_CB_USSD_MESSAGE, nullptr), static_cast<DWORD>(WAN_RESULT_INVALID_PARAMETER));
    EXPECT_EQ(plugin.Callback(DD_CB_DIAL_STATUS, nullptr), static_cast<DWORD>(WAN_RESULT_NOT_SUPPORTED));
    EXPECT_TRUE(m_sink.Events().empty());

    EXPECT_EQ(plugin.Callback(DD_CB_DISCONNECTED, nullptr), static_cast<DWORD>(WAN_RESULT_NOT_SUPPORTED));
    const EVENT disconnected = m_sink.WaitFor(ACTION_DISCONNECTED);
    EXPECT_EQ(disconnected.Pair.dwFirst, RAS_STATE_DISCONNECTED);
    EXPECT_EQ(disconnected.Pair.dwSecond, 0u);

    CALLBACK_ARGUMENT iota;
    iota.dwValue1 = 3;
    plugin.Callback(DD_CB_IOTA_STATUS, &iota);
    const EVENT request = m_sink.WaitFor(ACTION_GENERIC_REQUEST);
    EXPECT_EQ(request.Pair.dwFirst, static_cast<DWORD>(GENERIC_IOTA_STATUS));
    EXPECT_EQ(request.Pair.dwSecond, 3u);

    const std::pair<DWORD, DWORD> plain[] = {
        {DD_CB_SIM_LOCKED, ACTION_CARD_LOCKED},
        {DD_CB_NO_SIM, ACTION_NO_SIM},
        {DD_CB_DEVICE_REMOVED, ACTION_CARD_REMOVED},
        {DD_CB_DETACHED, ACTION_DETACH},
        {DD_CB_ATTACHED, ACTION_ATTACH},
        {DD_CB_DEVICE_RESET, ACTION_DEVICE_RESET},
        {DD_CB_SIGNAL_CHANGED, ACTION_UPDATE_SIGNAL},
        {DD_CB_SMS_READY, ACTION_SMS_READY},
        {DD_CB_NEW_SMS, ACTION_CHECK_SMS},
    };
    for (const auto& [code, event] : plain)
    {
        plugin.Callback(code, nullptr);
        const EVENT sent = m_sink.WaitFor(event);
        EXPECT_FALSE(sent.bHasPair) << code;
    }
    EXPECT_EQ(CDynamicDevice::DynamicDeviceCallback(DD_CB_SIM_READY, nullptr, nullptr),
              WAN_RESULT_INVALID_VALUE);
}

TEST_F(DynamicDeviceTest, AMissingLibraryLeavesADeviceThatAnswersItsFallbacks)
{
    CDevicePtr device = Make(nullptr);
    EXPECT_FALSE(device->IsDeviceReady());
    EXPECT_THAT(m_log.Text(), HasSubstr("Dynamic Device module not found: "));
    EXPECT_THAT(m_log.Text(), ::testing::Not(HasSubstr("CloseInterface")));
    EXPECT_FALSE(device->OpenDevice("COM9", &m_sink, 115200));
    EXPECT_EQ(device->GetSimStatus(), 0x4001u);
    EXPECT_TRUE(device->QuerySimPinInfo(true));
    m_sink.WaitFor(ACTION_SIM_READY);
    EXPECT_EQ(device->GetActiveProfile(), -1);
    EXPECT_EQ(device->SendSms(nullptr), WAN_RESULT_NOT_SUPPORTED);
    DEV_HW_INFO_STRUCT hardware;
    EXPECT_FALSE(device->GetHardwareInfo(&hardware));
}

TEST_F(DynamicDeviceTest, ALibraryWithoutARequiredEntryIsRefusedAndUnloaded)
{
    CDevicePtr device = Make(kWithoutInit);
    EXPECT_FALSE(device->IsDeviceReady());
    EXPECT_FALSE(IsLoaded(kWithoutInit));
    EXPECT_THAT(m_log.Text(), HasSubstr("Dynamic Device API entry not found: InitInterface"));
    EXPECT_THAT(m_log.Text(), HasSubstr("Dynamic Device module lacks a required entry, not used: "));
    EXPECT_FALSE(device->QueryIMSI());
}

TEST_F(DynamicDeviceTest, AMissingOptionalEntryIsNeverCalled)
{
    CDevicePtr device = Open(kWithoutTriplet);
    EXPECT_THAT(m_log.Text(), HasSubstr("Dynamic Device API entry not found: GetTriplet"));
    EXPECT_THAT(m_log.Text(), HasSubstr("Dynamic Device API entry loaded: GetHardwareInfo"));
    char rand[] = "00112233445566778899AABBCCDDEEFF";
    GSM_TRIPLET triplet{0, 0, rand, nullptr, nullptr};
    EXPECT_FALSE(device->GetTriplet(&triplet));
    EXPECT_EQ(triplet.pszKc, nullptr);
}

TEST_F(DynamicDeviceTest, TheTripletComesBackAsTheCallersCopies)
{
    CDevicePtr device = Open();
    char rand[] = "00112233445566778899AABBCCDDEEFF";
    GSM_TRIPLET triplet{0, 5, rand, nullptr, nullptr};
    ASSERT_TRUE(device->GetTriplet(&triplet));
    EXPECT_STREQ(triplet.pszKc, "0123456789ABCDEF");
    EXPECT_STREQ(triplet.pszSres, "89ABCDEF");
    EXPECT_EQ(triplet.dwStatus, 0u);
    free(triplet.pszKc);
    free(triplet.pszSres);
}

TEST_F(DynamicDeviceTest, AnUnsupportedVersionClosesAndUnloadsThePlugin)
{
    ::SetEnvironmentVariableA("PLUGIN_STAND_IN_VERSION", "2");
    CDevicePtr device = Make(kFullPlugin);
    ::SetEnvironmentVariableA("PLUGIN_STAND_IN_VERSION", nullptr);
    EXPECT_FALSE(device->IsDeviceReady());
    EXPECT_FALSE(IsLoaded(kFullPlugin));
    EXPECT_THAT(m_log.Text(), HasSubstr("Unsupported interface version: 2\nCloseInterface\n"));
}

TEST_F(DynamicDeviceTest, ABlockTooSmallIsAskedForAgainWithTheSizeThePluginNeeds)
{
    CDevicePtr device = Open();
    STAND_IN plugin(kFullPlugin);
    plugin.SetNeededBlock("GetHardwareInfo", 900);
    DEV_HW_INFO_STRUCT hardware;
    ASSERT_TRUE(device->GetHardwareInfo(&hardware));
    EXPECT_EQ(plugin.CallCount("GetHardwareInfo"), 2u);
    EXPECT_EQ(plugin.LastBlockBytes("GetHardwareInfo"), 900u);
    EXPECT_STREQ(hardware.strImei.GetString(), "357000000000001");
    EXPECT_EQ(hardware.dwBaudRate, 115200u);
    EXPECT_EQ(hardware.cParity, 'N');
    EXPECT_TRUE(device->GetHardwareInfo(nullptr));
}

TEST_F(DynamicDeviceTest, MalformedAnswersFailWithoutTouchingTheCallersRecord)
{
    CDevicePtr device = Open();
    STAND_IN plugin(kFullPlugin);
    plugin.SetRecordSize("GetNetworkInfo", 28);
    DEV_NET_INFO_STRUCT net{};
    net.nRssiDbm = -110;
    EXPECT_FALSE(device->GetNetworkInfo(&net));
    EXPECT_EQ(net.nRssiDbm, -110);
    EXPECT_THAT(m_log.Text(), HasSubstr("GetNetworkInfo returned invalid structure: 1, 28"));

    // More operators than their block holds.
    plugin.SetOperatorCount(1000);
    COperatorInfoArray operators;
    EXPECT_FALSE(device->QueryAvailableOperators(operators));
    EXPECT_EQ(operators.GetSize(), 0);
    EXPECT_THAT(m_log.Text(), HasSubstr("GetAvailableOperators returned 1000 operators in a block of"));

    plugin.SetResult("QueryIMSI", WAN_RESULT_FAILED);
    EXPECT_FALSE(device->QueryIMSI());
    EXPECT_THAT(m_log.Text(), HasSubstr("QueryIMSI failed: 1"));
}

TEST_F(DynamicDeviceTest, AProfileReachesThePluginWithEachTextInItsPlace)
{
    CDevicePtr device = Open();
    STAND_IN plugin(kFullPlugin);
    CUsrConnProfile profile;
    profile.m_strUserName = "web";
    profile.m_strPassword = "secret";
    profile.m_strApn = "internet.test";
    ASSERT_TRUE(device->SetUsrConnProfile(&profile));
    int userAt = 0, passwordAt = 0, apnAt = 0;
    EXPECT_EQ(plugin.ProfileText(2, &userAt), "web");
    EXPECT_EQ(plugin.ProfileText(3, &passwordAt), "secret");
    EXPECT_EQ(plugin.ProfileText(9, &apnAt), "internet.test");
    EXPECT_EQ(passwordAt, userAt + 4);
    EXPECT_FALSE(device->SetUsrConnProfile(nullptr));

    CUsrConnProfile back;
    ASSERT_TRUE(device->GetUSrConnProfile(3, back));
    EXPECT_STREQ(back.m_strPassword.GetString(), "secret");
    EXPECT_STREQ(back.m_strApn.GetString(), "internet.test");
    EXPECT_EQ(back.m_nProfile, 3);
    EXPECT_TRUE(back.m_bMipReverseTunneling);
}

TEST_F(DynamicDeviceTest, PreDeleteLeavesTheOwnersAbortEventAsItFoundIt)
{
    CEvent owner(FALSE, TRUE);
    {
        CDevicePtr device = Make(kFullPlugin, owner);
        ASSERT_TRUE(device->IsDeviceReady());
        device->PreDelete();
        EXPECT_FALSE(owner.IsSet()) << "the next card would abort at once";
        // Closed stays closed although the event is clear again.
        EXPECT_FALSE(device->QueryIMSI());
        EXPECT_FALSE(IsLoaded(kFullPlugin));
    }
    owner.SetEvent();
    CDevicePtr device = Make(kFullPlugin, owner);
    device.reset();
    EXPECT_TRUE(owner.IsSet());
}

TEST_F(DynamicDeviceTest, AnAbortTheOwnerSetsWhileThePluginClosesStaysSet)
{
    CEvent owner(FALSE, TRUE);
    CDevicePtr device = Make(kFullPlugin, owner);
    ASSERT_TRUE(device->IsDeviceReady());
    STAND_IN plugin(kFullPlugin);
    CEvent release(FALSE, TRUE);
    plugin.HoldCall("CloseInterface", release);
    std::thread deleter([&] { device->PreDelete(); });
    ASSERT_TRUE(plugin.WaitHeld());
    // The owner's Close or Disable comes while the card is being let go.
    owner.SetEvent();
    release.SetEvent();
    deleter.join();
    EXPECT_TRUE(owner.IsSet()) << "the owner's abort was taken back";
    EXPECT_FALSE(IsLoaded(kFullPlugin));
}

TEST_F(DynamicDeviceTest, TheLibraryStaysLoadedUntilTheCallInsideItReturns)
{
    CDevicePtr device = Open();
    STAND_IN plugin(kFullPlugin);
    CEvent release(FALSE, TRUE);
    plugin.HoldCall("QueryIMSI", release);
    bool answer = true;
    std::thread caller([&] { answer = device->QueryIMSI(); });
    ASSERT_TRUE(plugin.WaitHeld());

    const auto started = std::chrono::steady_clock::now();
    device->PreDelete();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));
    EXPECT_TRUE(IsLoaded(kFullPlugin)) << "the held call would return into unloaded code";

    release.SetEvent();
    caller.join();
    EXPECT_TRUE(answer);
    EXPECT_FALSE(IsLoaded(kFullPlugin));
}

} // namespace
