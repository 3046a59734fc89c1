// A Sierra Wireless CDMA card in the wrapper mode (card type 14) as a caller lives it, through the
// library's exports only: a catalogue of the story's own finds the card's modem, the driver opens the card
// through the stand-in EV-DO wrapper library beside the program, and the caller registers, hears EV-DO
// service come and go, dials up through Remote Access over the card's AT port, which the driver gives up
// for the call and takes back after it, and runs an over-the-air activation through the wrapper.
//
// Built a second time with only the EV-DO library beside it (WAN_SIERRA_WRAPPER_FALLBACK): the card
// works on it, without provisioning.
#include "card_story.h"
#include "story_log.h"

#include "rig/kept_library.h"
#include "rig/swi_cdma/swi_cdma_control.h"
#include "sim_cdma/sim_cdma_modem.h"

#include <raserror.h>

#include <functional>

namespace
{

#if defined(WAN_SIERRA_WRAPPER_FALLBACK)
constexpr char kLibrary[] = "Swi_Evdo.dll";
#else
constexpr char kLibrary[] = "Swi_EvdoWrapper.dll";
#endif

template <typename FN> FN Export(const char* name)
{
    const HMODULE handle = ::GetModuleHandleA(kLibrary);
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(handle ? ::GetProcAddress(handle, name) : nullptr));
}
#define CARD(name) Export<decltype(&name)>(#name)

constexpr DWORD kFailed = 5;
constexpr DWORD kNotScripted = 0xFFFFFFFF;
constexpr DWORD kEvdoService = 0x0800;
constexpr DWORD kEvdoCall = 0x80FF; // the call type of an EV-DO call, in the call-connected notification
constexpr DWORD kCallConnected = 11;
constexpr DWORD kSignal = 52; // the wrapper's signal notification: the 1x and the EV-DO signal
constexpr DWORD kServiceEvdoCall = 0x902;
constexpr DWORD kService1xRttCall = 0x502;

// The vendor's menu application, which borrows the card: it asks every top-level window for the card's
// port and hears, in a top-level window of its own, that the port was given up.
class CMenuApplication
{
public:
    CMenuApplication()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = &CMenuApplication::Proc;
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VelnorStoryMenuApplication";
        ::RegisterClassA(&windowClass);
        m_hWnd = ::CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   windowClass.hInstance, nullptr);
        s_nPortsGivenUp = 0;
    }
    ~CMenuApplication() { ::DestroyWindow(m_hWnd); }
    bool IsThere() const { return m_hWnd != nullptr; }
    void RequestPort() const { ::PostMessageA(HWND_BROADCAST, kToClient, kReleasePort, 0); }
    void ReleasePort() const { ::PostMessageA(HWND_BROADCAST, kToClient, kPortReleased, 0); }
    static int PortsGivenUp() { return s_nPortsGivenUp; }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kToMenu && wParam == kReleasePort)
            ++s_nPortsGivenUp;
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    }
    static constexpr WPARAM kReleasePort = 1;
    static constexpr WPARAM kPortReleased = 2;
    static inline const UINT kToClient = ::RegisterWindowMessageA("SwiMenuToClient");
    static inline const UINT kToMenu = ::RegisterWindowMessageA("ClientToSwiMenu");
    static inline int s_nPortsGivenUp = 0;
    HWND m_hWnd = nullptr;
};

class SierraWrapperStory : public CardStory
{
protected:
    // The library's card thread runs in the stand-in, which is held from the program's start (see
    // kept_library.h).
    static void SetUpTestSuite()
    {
        static const rig::CKeptLibrary library(
#if defined(WAN_SIERRA_WRAPPER_FALLBACK)
            L"Swi_Evdo.dll"
#else
            L"Swi_EvdoWrapper.dll"
#endif
        );
        ASSERT_TRUE(library.IsLoaded());
    }
    void SetUp() override
    {
        ASSERT_NE(CARD(SwiCdmaRigReset), nullptr) << "the stand-in library is not the one loaded";
        CARD(SwiCdmaRigReset)();
        CardStory::SetUp();
    }
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = L"Velnor Sierra CDMA Wrapper Modem";
        description.MakeCard = [](UINT port, UINT) { return std::make_unique<rig::CSimCdmaModem>(port); };
        return description;
    }

    static DWORD CallCount(const char* entry)
    {
        return CARD(SwiCdmaRigCallCount)(entry);
    }

    // The condition, looked at again every 100 ms and after every callback, holds within 20 s.
    bool Eventually(const std::function<bool()>& condition)
    {
        for (int tries = 0; tries < 200; ++tries)
        {
            if (caller.WaitUntil(condition, 100))
                return true;
        }
        return false;
    }

    void OpenWithProfile()
    {
        OpenUntilRegistered();
        CUsrConnProfile profile;
        ASSERT_TRUE(wan->GetUsrConnProfile(profile)) << caller.Story();
        ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << caller.Story();
    }
};

TEST_F(SierraWrapperStory, IsFoundRegistersAndHearsEvdoServiceComeAndGo)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_EQ(CallCount("SwiIsModemReady"), 11u);
#if defined(WAN_SIERRA_WRAPPER_FALLBACK)
    EXPECT_EQ(CallCount("SwiNotify"), 8u) << "the SMS status is not enabled without provisioning";
#else
    EXPECT_EQ(CallCount("SwiNotify"), 9u) << "the wrapper's signal, EV-DO and SMS status notifications too";
#endif
    EXPECT_GE(CallCount("SwiGetHdrSrvState"), 1u);
    EXPECT_EQ(caller.Reported().serviceType & kEvdoService, 0u);
    // The registration query also asks the card's AT port.
    EXPECT_TRUE(slot->Card().WaitForCommand("AT+CSS?", 20000)) << CardCommands();

    // The signal notification carries the 1x signal, and the EV-DO signal beside it.
    CARD(SwiCdmaRigNotify)(kSignal, 0, 84, 91);
    EXPECT_TRUE(Eventually([&] { return caller.Reported().rssi == -84; })) << caller.Reported().rssi;

    CARD(SwiCdmaRigSetHdrService)(1);
    EXPECT_TRUE(Eventually([&] { return (wan->GetServiceType() & kEvdoService) != 0; }))
        << "EV-DO service, by the notification " << std::hex << wan->GetServiceType();
    CARD(SwiCdmaRigNotify)(kSignal, 0, 84, 91);
    EXPECT_TRUE(Eventually([&] { return caller.Reported().rssi == -91; }))
        << "the EV-DO signal while there is EV-DO service " << caller.Reported().rssi;
    CARD(SwiCdmaRigSetHdrService)(0);
    EXPECT_TRUE(Eventually([&] { return (wan->GetServiceType() & kEvdoService) == 0; }))
        << "and gone again " << std::hex << wan->GetServiceType();
}

TEST_F(SierraWrapperStory, DialsUpThroughRemoteAccessOnItsAtPortAndTakesThePortBack)
{
    OpenWithProfile();
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    EXPECT_GE(ras.CallCount("RasDialW"), 1u)
        << "Remote Access dialled the card's port, which the driver gave up";
    EXPECT_EQ(CallCount("SwiSetCallOriginateCmd"), 0u) << "the library makes no call of its own";

    // The card tells of the call's kind: EV-DO, or 1xRTT for any other call type.
    CARD(SwiCdmaRigNotify)(kCallConnected, 0, 0, kEvdoCall);
    EXPECT_TRUE(Eventually([&] { return wan->GetServiceType() == kServiceEvdoCall; }))
        << std::hex << wan->GetServiceType();
    CARD(SwiCdmaRigNotify)(kCallConnected, 0, 0, 0x0101);
    EXPECT_TRUE(Eventually([&] { return wan->GetServiceType() == kService1xRttCall; }))
        << std::hex << wan->GetServiceType();

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    // The AT port is the driver's again, and the card answers on it.
    slot->Card().ClearReceived();
    EXPECT_TRUE(slot->Card().WaitForCommand("AT", 30000)) << caller.Story() << CardCommands();
    EXPECT_GE(ras.CallCount("RasHangUpW"), 1u);
}

TEST_F(SierraWrapperStory, LendsItsCardToTheMenuApplicationAndTakesItBack)
{
    OpenUntilRegistered();
    ASSERT_TRUE(slot->Card().WaitForCommand("AT+CSS?", 20000)) << CardCommands();
    CMenuApplication menu;
    ASSERT_TRUE(menu.IsThere());
    menu.RequestPort();
    ASSERT_TRUE(Eventually([&] { return CMenuApplication::PortsGivenUp() == 1; })) << caller.Story();
    EXPECT_GE(CallCount("SwiApiClose"), 1u) << "the library's link goes with the port";
    slot->Card().ClearReceived();

    menu.ReleasePort();
    ASSERT_TRUE(Eventually([&] { return CallCount("SwiResetModem") >= 1; })) << caller.Story();
    EXPECT_GE(CallCount("SwiApiOpenEx"), 2u);
    caller.Clear();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_TRUE(slot->Card().WaitForCommand("AT", 30000)) << caller.Story() << CardCommands();
}

TEST_F(SierraWrapperStory, ADialThatRemoteAccessRefusesGivesThePortBackAtOnce)
{
    OpenWithProfile();
    ras.FailNextCall("RasDialW", ERROR_PORT_NOT_AVAILABLE);
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("PPPStatus(633)")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_EQ(caller.Count("Connected"), 0u);
    slot->Card().ClearReceived();
    EXPECT_TRUE(slot->Card().WaitForCommand("AT", 30000)) << caller.Story() << CardCommands();
}

#if defined(WAN_SIERRA_WRAPPER_FALLBACK)

TEST_F(SierraWrapperStory, WithoutTheWrapperThereIsNoActivation)
{
    StoryLog log;
    OpenUntilRegistered();
    EXPECT_TRUE(caller.WaitFor("IotaStatus(0)")) << caller.Story();
    EXPECT_TRUE(log.Contains("Missing Sierra Swi_Evdo.dll, IOTA will not be supported."));
    EXPECT_FALSE(wan->InitiateIOTA());
    EXPECT_EQ(CallCount("SwiStopNotify"), 0u);
}

#else

TEST_F(SierraWrapperStory, AnActivationReportsItsStartSuccessAndFailure)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(1)")) << caller.Story();
    ASSERT_TRUE(wan->InitiateIOTA()) << caller.Story();
    EXPECT_TRUE(caller.WaitFor("IotaStatus(2)")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(4)")) << caller.Story();
    EXPECT_EQ(CallCount("SwiPerformIOTA"), 1u);
    EXPECT_EQ(CallCount("SwiCancelIOTA"), 0u) << "a session that succeeded is not cancelled";
    EXPECT_GE(ras.CallCount("RasDialW"), 1u) << "the session's call to #777 went through Remote Access";
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();

    CARD(SwiCdmaRigSetResult)("SwiPerformIOTA", kFailed);
    caller.Clear();
    ASSERT_TRUE(wan->InitiateIOTA()) << caller.Story();
    EXPECT_TRUE(caller.WaitFor("IotaStatus(2)")) << caller.Story();
    EXPECT_TRUE(caller.WaitFor("IotaStatus(3)")) << caller.Story();
    EXPECT_EQ(CallCount("SwiCancelIOTA"), 1u);
    CARD(SwiCdmaRigSetResult)("SwiPerformIOTA", kNotScripted);
}

TEST_F(SierraWrapperStory, AProvisioningTriggerMessageStartsAnActivation)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(1)")) << caller.Story();
    CARD(SwiCdmaRigReceiveSms)("//IOTA:4139");
    EXPECT_TRUE(caller.WaitFor("IotaStatus(2)")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(4)")) << caller.Story();
    char trigger[64] = {};
    CARD(SwiCdmaRigLastIotaTrigger)(trigger, sizeof(trigger));
    EXPECT_STREQ(trigger, "//IOTA:4139") << "the session was given the trigger";
}

#endif

} // namespace
