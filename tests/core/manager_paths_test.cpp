// The connection manager's everyday paths with a stand-in card: the port monitor, the SMS read and send
// events, the card in use by another program, the SIM check's two routes, the removal query of a handle,
// the SMS centre and raw data through the manager, the packet registration that stops answering, and the
// message view that OnSms shows, hides or brings to the front.
#include "core/fsm_implementation.h"
#include "device/generic_requests.h"
#include "device/gprs_device.h"
#include "support/pellum/message_office/message_office.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/log_capture.h"

#include "../dll/recording_caller.h"
#include "manager_access.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VelnorFsmGprs
{
namespace
{

// What the stand-in card holds and saw; it outlives the card, which the manager deletes.
struct CARD_SCRIPT
{
    std::mutex lock;
    std::atomic<bool> ready{true};
    // The port monitor the manager installed; the card calls it from a thread of its own.
    std::atomic<PORT_MONITOR_CALLBACK> monitor{nullptr};
    std::atomic<void*> monitorContext{nullptr};
    std::atomic<int> monitorChanges{0};
    // The SMS operations answer these.
    std::atomic<WAN_RESULT_ENUM> readAnswer{WAN_RESULT_OK};
    std::atomic<WAN_RESULT_ENUM> sendAnswer{WAN_RESULT_OK};
    std::atomic<UINT> mipError{0};
    // The SMS centre that the card learns when it is asked.
    CString smsCenter;
    CString smsCenterWhenAsked;
    std::atomic<int> smsCenterQueries{0};
    std::vector<std::string> rawData;
    // Whether each copy of raw data reached the card with four zero bytes after it.
    std::vector<bool> rawDataTerminated;
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x4D0));
    // Registration as the card reports it.
    std::atomic<DWORD> circuit{REG_HOME};
    std::atomic<DWORD> packet{REG_HOME};
    std::atomic<bool> imeiAnswer{true};
    std::atomic<int> imeiQueries{0};
    std::atomic<int> simQueries{0};
    std::atomic<bool> simAnswer{true};
    std::atomic<int> subNumberQueries{0};
};

class StandInCard : public GprsDevice
{
public:
    explicit StandInCard(CARD_SCRIPT& script) : GprsDevice(nullptr, nullptr), m_script(script) {}

    bool IsDeviceReady() override { return m_script.ready; }
    bool SetMonitor(PORT_MONITOR_CALLBACK callback, void* context) override
    {
        m_script.monitor = callback;
        m_script.monitorContext = context;
        ++m_script.monitorChanges;
        return true;
    }
    WAN_RESULT_ENUM ReadSms(DWORD*, DWORD*, WAN_SMS_HEADER_STRUCT*, DWORD*, BYTE*,
                            const WAN_SMS_HEADER_STRUCT*) override
    {
        return m_script.readAnswer;
    }
    WAN_RESULT_ENUM SendSms(const WAN_SMS_HEADER_STRUCT*) override { return m_script.sendAnswer; }
    UINT GetLastMipError() override { return m_script.mipError; }
    bool GetNetAccessInfo(DEV_ACCESS_INFO_STRUCT* info) override
    {
        GprsDevice::GetNetAccessInfo(info);
        std::lock_guard<std::mutex> hold(m_script.lock);
        info->strSmsCenterAddr = m_script.smsCenter;
        info->strImsi = "262019876543210"; // the record is complete
        return true;
    }
    bool QuerySmsCenterAddr() override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        ++m_script.smsCenterQueries;
        m_script.smsCenter = m_script.smsCenterWhenAsked;
        return true;
    }
    bool SendRawData(const BYTE* data, DWORD length) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        m_script.rawData.emplace_back(reinterpret_cast<const char*>(data), length);
        m_script.rawDataTerminated.push_back(data[length] == 0 && data[length + 1] == 0 &&
                                             data[length + 2] == 0 && data[length + 3] == 0);
        return true;
    }
    bool CompareHandle(void* handle) override { return handle == m_script.handle; }
    bool QueryRegStatus() override { return true; }
    bool QueryGprsRegStatus() override { return true; }
    bool GetNetworkInfo(DEV_NET_INFO_STRUCT* info) override
    {
        *info = DEV_NET_INFO_STRUCT{};
        info->dwServiceType = 0x10;
        info->nRssiDbm = -70;
        info->dwRegStatus = m_script.circuit;
        info->dwGprsRegStatus = m_script.packet;
        return true;
    }
    bool QueryImei() override
    {
        ++m_script.imeiQueries;
        return m_script.imeiAnswer;
    }
    bool QuerySimPinInfo(bool) override
    {
        ++m_script.simQueries;
        return m_script.simAnswer;
    }
    bool QuerySubNumber() override
    {
        ++m_script.subNumberQueries;
        return true;
    }

private:
    CARD_SCRIPT& m_script;
};

class PathsCaller : public RecordingCaller
{
public:
    void Note(const std::string& name) { Notice(name.c_str()); }
    void SmsEvent(DWORD code, void* data) override
    {
        std::string name = "SmsEvent " + std::to_string(code);
        if (data)
            name += " (" + std::to_string(*static_cast<DWORD*>(data)) + ")";
        Note(name);
    }
    bool DeviceMonitor(BYTE* data, DWORD length, DEV_MON_DATA_TYPE_ENUM kind, DWORD tick) override
    {
        {
            std::lock_guard<std::mutex> hold(m_monitorLock);
            monitored.push_back(
                {std::string(reinterpret_cast<const char*>(data), length), kind, tick, GetCurrentThreadId()});
        }
        Note("DeviceMonitor");
        return true;
    }

    struct MONITORED
    {
        std::string data;
        DEV_MON_DATA_TYPE_ENUM kind;
        DWORD tick;
        DWORD threadId;
    };
    std::vector<MONITORED> Monitored()
    {
        std::lock_guard<std::mutex> hold(m_monitorLock);
        return monitored;
    }

private:
    std::mutex m_monitorLock;
    std::vector<MONITORED> monitored;
};

class ManagerPaths : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Manager().Close();
        CFsmTestAccess::DeleteDevice(Manager());
        m_pManager.reset();
    }
    CGprsFsmImplementation& Manager() { return *m_pManager; }
    void Open()
    {
        Manager().Open();
        ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
        caller.Clear();
    }
    // Puts the stand-in card in, with the machine in the given card state.
    void InsertCard(FSM_STATE state)
    {
        CFsmTestAccess::SetDevice(Manager(), new StandInCard(card));
        Manager().SetState(state);
    }
    std::vector<UINT> Queued() { return CFsmTestAccess::QueuedIds(Manager()); }
    // Waits until the processor has run everything queued before this call.
    void Settle()
    {
        const size_t before = caller.Count("OperatorInfoReady(null)");
        Manager().QueryAvailableOperators();
        ASSERT_TRUE(caller.WaitUntil([&] { return caller.Count("OperatorInfoReady(null)") > before; }));
    }

    CARD_SCRIPT card;
    PathsCaller caller;
    std::unique_ptr<CGprsFsmImplementation> m_pManager = std::make_unique<CGprsFsmImplementation>(&caller);
};

// --- the port monitor -------------------------------------------------------------------------------------

// The card's traffic reaches the caller on the monitor's own thread while monitoring is on; switching it
// off takes the monitor off the card, and what the card still hands over is dropped.
TEST_F(ManagerPaths, ThePortMonitorCopiesTheCardsTrafficWhileItIsOn)
{
    EXPECT_TRUE(Manager().StartDeviceMonitor());
    EXPECT_EQ(Queued(), std::vector<UINT>{ACTION_CHANGE_DEVMON});
    CFsmTestAccess::ClearQueue(Manager());

    Open();
    CLogCapture log;
    Manager().StartDeviceMonitor(); // no card yet: nothing to install it on
    Settle();
    EXPECT_TRUE(log.HasLine("WAN FSM", "ACTION_CHANGE_DEVMON 1"));

    InsertCard(FSM_STATE::st_CheckSim);
    Manager().StartDeviceMonitor();
    Settle();
    ASSERT_NE(card.monitor.load(), nullptr);
    const PORT_MONITOR_CALLBACK monitor = card.monitor;
    void* const context = card.monitorContext;
    const DWORD before = GetTickCount();
    std::thread io(
        [&]
        {
            BYTE command[] = "AT+CSQ\r";
            monitor(context, command, 7, PORT_MONITOR_TX);
            command[0] = 'X'; // the card's buffer is its own again at once
            BYTE answer[] = "+CSQ: 17,99";
            monitor(context, answer, 11, PORT_MONITOR_RX);
        });
    io.join();
    ASSERT_TRUE(caller.WaitUntil([&] { return caller.Count("DeviceMonitor") == 2; })) << caller.Story();
    const std::vector<PathsCaller::MONITORED> seen = caller.Monitored();
    EXPECT_EQ(seen[0].data, "AT+CSQ\r");
    EXPECT_EQ(seen[0].kind, DEV_MON_DATA_TX);
    EXPECT_EQ(seen[1].data, "+CSQ: 17,99");
    EXPECT_EQ(seen[1].kind, DEV_MON_DATA_RX);
    for (const PathsCaller::MONITORED& m : seen)
    {
        EXPECT_LE(m.tick - before, 10000u) << "the tick of the capture";
        EXPECT_NE(m.threadId, GetCurrentThreadId());
        EXPECT_NE(m.threadId, Manager().GetProcessorThreadId());
    }

    EXPECT_TRUE(Manager().StopDeviceMonitor());
    Settle();
    EXPECT_EQ(card.monitor.load(), nullptr);
    EXPECT_EQ(card.monitorContext.load(), nullptr);
    BYTE late[] = "OK";
    monitor(context, late, 2, PORT_MONITOR_RX);
    Settle();
    Manager().Close(); // the monitor's stop comes after the late bytes
    EXPECT_EQ(caller.Count("DeviceMonitor"), 2u);
}

// The monitor thread stops at a stop record even when traffic follows it; that stays for Open to drop.
TEST_F(ManagerPaths, TheMonitorThreadEndsAtItsStopRecord)
{
    CFsmTestAccess::SetMonitorOn(Manager());
    CFsmTestAccess::QueueMonitorRecord(Manager(), MONITOR_RECORD::MONITOR_DATA, "first");
    CFsmTestAccess::QueueMonitorRecord(Manager(), MONITOR_RECORD::MONITOR_STOP, "");
    CFsmTestAccess::QueueMonitorRecord(Manager(), MONITOR_RECORD::MONITOR_DATA, "after");
    EXPECT_EQ(CGprsFsmImplementation::AtMonitorThread(&Manager()), 0u);
    EXPECT_EQ(CFsmTestAccess::MonitorRecords(Manager()), 1u);
    const std::vector<PathsCaller::MONITORED> seen = caller.Monitored();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, "first");

    Open();
    EXPECT_EQ(CFsmTestAccess::MonitorRecords(Manager()), 0u);
}

// --- SMS through the manager ----------------------------------------------------------------------------

TEST_F(ManagerPaths, ReadingAndSendingSmsAreBracketedByTheirEvents)
{
    struct CASE
    {
        WAN_RESULT_ENUM answer;
        std::vector<std::string> readEvents;
    };
    const CASE cases[] = {
        {WAN_RESULT_OK, {"SmsEvent 3", "SmsEvent 4"}},
        {WAN_RESULT_BUFFER_TOO_SMALL, {"SmsEvent 3", "SmsEvent 4"}},
        {WAN_RESULT_NO_ENTRIES, {"SmsEvent 3", "SmsEvent 4"}},
        {WAN_RESULT_FAILED, {"SmsEvent 3", "SmsEvent 0 (1)", "SmsEvent 4"}},
        {WAN_RESULT_COMMAND_FAILED, {"SmsEvent 3", "SmsEvent 0 (17)", "SmsEvent 4"}},
    };
    Open();
    InsertCard(FSM_STATE::st_CheckSim);
    wchar_t to[] = L"+15551234567";
    wchar_t text[] = L"hello";
    WAN_SMS_HEADER_STRUCT message{};
    message.dwVersion = 2;
    message.dwSize = sizeof(message);
    message.pSecondAddress = to;
    message.pText = text;
    for (const CASE& c : cases)
    {
        caller.Clear();
        card.readAnswer = c.answer;
        card.sendAnswer = c.answer;
        DWORD bytes = 0;
        DWORD count = 0;
        EXPECT_EQ(Manager().ReadSms(&bytes, &count, nullptr, nullptr, nullptr, nullptr), c.answer);
        EXPECT_EQ(caller.NamesStartingWith("SmsEvent"), c.readEvents) << c.answer;
        caller.Clear();
        EXPECT_EQ(Manager().SendSms(&message), c.answer);
        EXPECT_EQ(caller.NamesStartingWith("SmsEvent"),
                  (std::vector<std::string>{"SmsEvent 5", "SmsEvent 6"}))
            << c.answer;
    }
}

// The card's last Mobile IP error reaches the caller, yet the request itself always counts as failed.
TEST_F(ManagerPaths, TheLastMobileIpErrorIsDeliveredByARequestThatFails)
{
    Open();
    InsertCard(FSM_STATE::st_CheckSim);
    card.mipError = 67;
    EXPECT_EQ(Manager().GetLastMIPerror(), 67u);
    GENERIC_MIP_ERROR_REQUEST block{0};
    EXPECT_FALSE(Manager().SendRequest(GENERIC_GET_LAST_MIP_ERROR, &block, true));
    EXPECT_EQ(block.nError, 67u);
}

TEST_F(ManagerPaths, TheSmsCentreIsAskedForOnceAndThenReturned)
{
    EXPECT_STREQ(Manager().GetSmsCenterAddr(), "") << "without a card";
    Open();
    InsertCard(FSM_STATE::st_CheckSim);
    card.smsCenterWhenAsked = "+447785016005";
    EXPECT_STREQ(Manager().GetSmsCenterAddr(), "") << "the card has not read it yet";
    EXPECT_EQ(card.smsCenterQueries, 1);
    EXPECT_STREQ(Manager().GetSmsCenterAddr(), "+447785016005");
    EXPECT_EQ(card.smsCenterQueries, 1);
}

// --- raw data --------------------------------------------------------------------------------------------

TEST_F(ManagerPaths, RawDataGoesToAReadyCardInTheCardStateOnly)
{
    BYTE bytes[] = {'A', 'T', 0, 'Z', '\r'};
    EXPECT_FALSE(Manager().SendRawData(bytes, sizeof(bytes))) << "no card";
    Open();
    InsertCard(FSM_STATE::st_CheckSim);
    EXPECT_FALSE(Manager().SendRawData(bytes, sizeof(bytes))) << "not in the card state";
    CFsmTestAccess::SetCardActive(Manager(), true);
    card.ready = false;
    EXPECT_FALSE(Manager().SendRawData(bytes, sizeof(bytes))) << "card not ready";
    card.ready = true;

    EXPECT_TRUE(Manager().SendRawData(bytes, sizeof(bytes)));
    bytes[0] = 'X'; // the caller's buffer is its own again at once
    EXPECT_TRUE(Manager().SendRawData(bytes, 2));
    Settle();
    std::lock_guard<std::mutex> hold(card.lock);
    EXPECT_EQ(card.rawData, (std::vector<std::string>{std::string("AT\0Z\r", 5), "XT"}));
    EXPECT_EQ(card.rawDataTerminated, (std::vector<bool>{true, true}));
}

TEST_F(ManagerPaths, RawDataIsRefusedWhileClosing)
{
    InsertCard(FSM_STATE::st_CheckSim);
    CFsmTestAccess::SetCardActive(Manager(), true);
    Manager().PostAction(ACTION_SHUTDOWN);
    BYTE bytes[] = {'A', 'T'};
    EXPECT_FALSE(Manager().SendRawData(bytes, sizeof(bytes)));
    EXPECT_EQ(Queued(), std::vector<UINT>{ACTION_SHUTDOWN});
}

// --- the card in use by another program
// ---------------------------------------------------------------------

// The machine keeps what happened while another program had the card, and looks at it on leaving: an
// arrival first, then a removal, then any other change; the device-ready check comes in every case.
TEST_F(ManagerPaths, LeavingDetachedLooksAgainAtWhatHappenedMeanwhile)
{
    struct CASE
    {
        std::vector<FSM_EVENT> meanwhile;
        std::vector<UINT> posted;
    };
    const CASE cases[] = {
        {{}, {ACTION_CHECK_DEVICE_READY}},
        {{FSM_EVENT::tn_CardRemoved, FSM_EVENT::tn_QueryDevice},
         {ACTION_QUERY_DEVICE, ACTION_CHECK_DEVICE_READY}},
        {{}, {ACTION_CHECK_DEVICE_READY}}, // a new visit forgets the last one
        {{FSM_EVENT::tn_CheckModemRemoved, FSM_EVENT::tn_CardRemoved},
         {ACTION_CARD_REMOVED, ACTION_CHECK_DEVICE_READY}},
        {{FSM_EVENT::tn_CheckModemRemoved}, {ACTION_CHECK_MODEM_REMOVED, ACTION_CHECK_DEVICE_READY}},
    };
    InsertCard(FSM_STATE::st_AvailableNetwork);
    for (const CASE& c : cases)
    {
        Manager().SetState(FSM_STATE::st_AvailableNetwork);
        Manager().SetTimer(ACTION_UPDATE_SIGNAL, 60000);
        Manager().SetTimer(ACTION_GET_REGISTER, 60000);
        Manager().SetTimer(ACTION_CHECK_SMS, 60000);
        Manager().PostAction(ACTION_CHECK_SMS);
        caller.Clear();
        Manager().DeliverEvent(FSM_EVENT::tn_Detach);
        EXPECT_EQ(Manager().GetState(), FSM_STATE::st_Detached);
        EXPECT_EQ(caller.Count("NoService"), 1u);
        const std::vector<UINT> queued = Queued();
        EXPECT_EQ(std::count(queued.begin(), queued.end(), ACTION_CHECK_SMS), 0) << "the SMS poll stops";
        for (UINT timer : {ACTION_UPDATE_SIGNAL, ACTION_GET_REGISTER, ACTION_CHECK_SMS})
            EXPECT_FALSE(CFsmTestAccess::HasTimer(Manager(), timer)) << timer;
        CFsmTestAccess::ClearQueue(Manager());
        CFsmTestAccess::TakeFindDevices(Manager());

        for (FSM_EVENT event : c.meanwhile)
            Manager().DeliverEvent(event);
        EXPECT_EQ(Manager().GetState(), FSM_STATE::st_Detached);
        EXPECT_TRUE(Queued().empty()) << "nothing is done while the card is away";
        CFsmTestAccess::LeaveDetached(Manager());
        EXPECT_EQ(Queued(), c.posted) << c.meanwhile.size();
        EXPECT_EQ(CFsmTestAccess::TakeFindDevices(Manager()), !c.meanwhile.empty()) << c.meanwhile.size();
        CFsmTestAccess::ClearQueue(Manager());
    }
}

// A card without a PIN lock counts as ready at once; one with it is asked, and a card that cannot answer
// yet is asked again by the SIM timer. Not yet registered, the card also starts a carrier search.
TEST_F(ManagerPaths, TheSimCheckStartsReadyForACardWithoutAPinLock)
{
    struct CASE
    {
        DWORD pinLock;
        bool simAnswer;
        int simQueries;
        std::vector<UINT> posted;
        bool simTimer;
    };
    const CASE cases[] = {
        {0, false, 0, {ACTION_SEARCH_CARRIER, ACTION_SIM_READY}, false},
        {1, true, 1, {ACTION_SEARCH_CARRIER}, false}, // the card reports the SIM state itself
        {1, false, 1, {ACTION_SEARCH_CARRIER}, true},
    };
    InsertCard(FSM_STATE::st_CheckSim);
    for (const CASE& c : cases)
    {
        CFsmTestAccess::SetPinLock(Manager(), c.pinLock);
        card.simAnswer = c.simAnswer;
        card.simQueries = 0;
        CFsmTestAccess::EnterCheckSim(Manager());
        EXPECT_EQ(card.simQueries, c.simQueries) << c.pinLock << c.simAnswer;
        EXPECT_EQ(Queued(), c.posted) << c.pinLock << c.simAnswer;
        EXPECT_EQ(CFsmTestAccess::HasTimer(Manager(), ACTION_CHECK_SIM), c.simTimer)
            << c.pinLock << c.simAnswer;
        Manager().KillTimer(ACTION_CHECK_SIM);
        CFsmTestAccess::ClearQueue(Manager());
    }
}

// --- the removal query of a handle -------------------------------------------------------------------------

// Windows asks whether the card's handle may go: the manager drops the card and holds Windows back long
// enough for the processor to let go of it, longer for the two cards that take their time.
TEST_F(ManagerPaths, ARemovalQueryForTheCardsHandleDropsItAndWaits)
{
    struct CASE
    {
        WAN_DEV_INTERFACE_ENUM type;
        bool ours;
        DWORD atLeastMs, belowMs;
    };
    const CASE cases[] = {
        {WAN_DEV_GPRS_GENERIC, false, 0, 1000},
        {WAN_DEV_GPRS_GENERIC, true, 3000, 5500},
        {WAN_DEV_CDMA_AIRPRIME, true, 6000, 9000},
        {WAN_DEV_GPRS_NOVATEL_31, true, 6000, 9000},
    };
    // The tick count moves in steps of some milliseconds.
    constexpr DWORD kTickStep = 50;
    const auto removing = [](const CLogCapture& log)
    {
        for (const CLogCapture::LINE& line : log.GetLines())
        {
            if (line.category == "WAN FSM" && line.text.rfind("Removing device handle: ", 0) == 0)
                return true;
        }
        return false;
    };
    InsertCard(FSM_STATE::st_AvailableNetwork);
    for (const CASE& c : cases)
    {
        CFsmTestAccess::SetDeviceType(Manager(), c.type);
        CFsmTestAccess::TakeFindDevices(Manager());
        DEV_BROADCAST_HANDLE broadcast{};
        broadcast.dbch_size = sizeof(broadcast);
        broadcast.dbch_devicetype = DBT_DEVTYP_HANDLE;
        broadcast.dbch_handle = c.ours ? card.handle : reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x9D0));
        CLogCapture log;
        const DWORD start = GetTickCount();
        EXPECT_EQ(SendMessageA(CFsmTestAccess::Window(Manager()), WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE,
                               reinterpret_cast<LPARAM>(&broadcast)),
                  TRUE);
        const DWORD elapsed = GetTickCount() - start;
        EXPECT_GE(elapsed + kTickStep, c.atLeastMs) << c.type << c.ours;
        EXPECT_LT(elapsed, c.belowMs) << c.type << c.ours;
        EXPECT_EQ(Queued(), c.ours ? std::vector<UINT>{ACTION_CARD_REMOVED} : std::vector<UINT>{});
        EXPECT_EQ(CFsmTestAccess::TakeFindDevices(Manager()), c.ours);
        EXPECT_EQ(removing(log), c.ours) << c.type << c.ours;
        CFsmTestAccess::ClearQueue(Manager());
    }
}

// --- the packet registration that stops answering --------------------------------------------------------

// Three failed packet answers in a row change nothing; the fourth drops the packet service and probes the
// card, and a card that does not answer that either is treated as removed while the query goes on.
TEST_F(ManagerPaths, AFourthFailedPacketRegistrationDropsTheServiceAndProbesTheCard)
{
    constexpr DWORD kNoService = 0;
    constexpr DWORD kPacketService = 2;
    for (bool imeiAnswer : {true, false})
    {
        InsertCard(FSM_STATE::st_AvailableNetwork);
        card.imeiAnswer = imeiAnswer;
        card.circuit = REG_HOME;
        card.packet = REG_HOME;
        CFsmTestAccess::QueryRegistration(Manager());
        ASSERT_EQ(CFsmTestAccess::RegStatus(Manager()), kPacketService);
        card.packet = 7;
        card.imeiQueries = 0;
        for (int failed = 1; failed <= 3; ++failed)
        {
            CFsmTestAccess::ClearQueue(Manager());
            CLogCapture log;
            CFsmTestAccess::QueryRegistration(Manager());
            EXPECT_EQ(CFsmTestAccess::RegStatus(Manager()), kPacketService) << failed;
            EXPECT_EQ(card.imeiQueries, 0) << failed;
            EXPECT_TRUE(log.HasLine(
                "WAN FSM",
                ("Registration error. Registrations status == 7 (" + std::to_string(failed) + ")").c_str()))
                << failed;
        }
        CFsmTestAccess::ClearQueue(Manager());
        CLogCapture log;
        CFsmTestAccess::QueryRegistration(Manager());
        EXPECT_EQ(CFsmTestAccess::RegStatus(Manager()), kNoService) << imeiAnswer;
        EXPECT_EQ(card.imeiQueries, 1) << imeiAnswer;
        EXPECT_TRUE(log.HasLine("WAN FSM", "Registration error. Registrations status == 7 (3)"));
        EXPECT_EQ(log.HasLine("WAN FSM", "Device is not responding"), !imeiAnswer);
        const std::vector<UINT> expected =
            imeiAnswer ? std::vector<UINT>{ACTION_ROAMING_CHANGED}
                       : std::vector<UINT>{ACTION_CARD_REMOVED, ACTION_ROAMING_CHANGED};
        EXPECT_EQ(Queued(), expected) << imeiAnswer;
        CFsmTestAccess::ClearQueue(Manager());
        CFsmTestAccess::DeleteDevice(Manager());
    }
}

// --- the message view --------------------------------------------------------------------------------------

// What the host is told of the view, since the viewer has no window of its own.
class ViewCenter : public IMessageCenter
{
public:
    void OnViewerNotify(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SMS_SHOW_VIEWER)
            notices.push_back("show " + std::to_string(wParam) + "," + std::to_string(lParam));
    }
    void OnViewShown(DWORD view, bool shown) override
    {
        if (view == CMessageID::OUTLOOK_MESSAGE_VIEW)
            notices.push_back(shown ? "shown" : "hidden");
    }
    std::vector<std::string> notices;
};

TEST_F(ManagerPaths, OnSmsTogglesTheViewOrBringsItToTheFront)
{
    struct CASE
    {
        const char* features;
        bool shownBefore;
        std::vector<std::string> notices;
        bool shownAfter;
    };
    const CASE cases[] = {
        {"", false, {"shown"}, true},
        {"", true, {"hidden"}, false},
        {"ViewToFront = 1\n", false, {"shown"}, true},
        {"ViewToFront = 1\n", true, {"show 10,0"}, true}, // to the front, still shown
        {"ViewToFront = 0\n", true, {"hidden"}, false},
    };
    constexpr char kFeatureFile[] = "manager_paths_features.ini";
    IMessageViewer* viewer = Manager().GetMessageViewer();
    ASSERT_NE(viewer, nullptr);
    ViewCenter center;
    Manager().SetMessageCenter(&center);
    InsertCard(FSM_STATE::st_CheckSim);
    for (const CASE& c : cases)
    {
        FILE* file = std::fopen(kFeatureFile, "wb");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "[SMS]\n%s", c.features);
        std::fclose(file);
        CFeatureManager::SetPath(kFeatureFile);
        viewer->ShowView(CMessageID::OUTLOOK_MESSAGE_VIEW, c.shownBefore);
        center.notices.clear();
        card.subNumberQueries = 0;

        Manager().OnSms();
        EXPECT_EQ(center.notices, c.notices) << c.features << c.shownBefore;
        EXPECT_EQ(viewer->IsViewShown(CMessageID::OUTLOOK_MESSAGE_VIEW), c.shownAfter) << c.features;
        EXPECT_EQ(card.subNumberQueries, 1) << "the own number is asked for first";
    }
    CFeatureManager::SetPath(nullptr);
    std::remove(kFeatureFile);
    EXPECT_TRUE(static_cast<CMessageOffice*>(viewer)->GetClientInfo().bDevice);
    Manager().SetMessageCenter(nullptr);
}

} // namespace
} // namespace VelnorFsmGprs
