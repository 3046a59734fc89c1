// The connection manager from the inside: its queue rules, timers, device sink and requests, with a
// stand-in card where a story needs one.
#include "core/fsm_implementation.h"
#include "device/gprs_device.h"
#include "support/pellum/wait_helper.h"
#include "support/sondrel/log_capture.h"

#include "../dll/recording_caller.h"
#include "manager_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

// The test program's own allocation functions, so that a story can see which blocks were freed.
namespace
{
constexpr int kWatchedFrees = 64;
std::atomic<bool> g_bWatchFrees{false};
std::atomic<int> g_nFrees{0};
std::atomic<void*> g_Freed[kWatchedFrees];

void NoteFree(void* block)
{
    if (!block || !g_bWatchFrees)
        return;
    const int slot = g_nFrees++;
    if (slot < kWatchedFrees)
        g_Freed[slot] = block;
}

// Notes the blocks freed while it lives.
class CFreeWatch
{
public:
    CFreeWatch()
    {
        g_nFrees = 0;
        g_bWatchFrees = true;
    }
    ~CFreeWatch() { g_bWatchFrees = false; }
    bool Freed(const void* block) const
    {
        for (int slot = 0; slot < std::min<int>(g_nFrees, kWatchedFrees); ++slot)
        {
            if (g_Freed[slot] == block)
                return true;
        }
        return false;
    }
};
} // namespace

void* operator new(size_t size)
{
    if (void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    NoteFree(block);
    HeapFree(GetProcessHeap(), 0, block);
}
void operator delete(void* block, size_t) noexcept
{
    NoteFree(block);
    HeapFree(GetProcessHeap(), 0, block);
}
void operator delete[](void* block) noexcept
{
    NoteFree(block);
    HeapFree(GetProcessHeap(), 0, block);
}
void operator delete[](void* block, size_t) noexcept
{
    NoteFree(block);
    HeapFree(GetProcessHeap(), 0, block);
}

namespace VelnorFsmGprs
{

namespace
{

// What the stand-in card saw; it outlives the card, which the manager deletes.
struct CARD_LOG
{
    std::atomic<int> setPinCalls{0};
    CString pin;
    CString puk;
    std::atomic<int> serviceSelectionCalls{0};
    std::atomic<bool> insideGetter{false};
    std::atomic<bool> deletedInsideGetter{false};
    HANDLE hGetterEntered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE hReleaseGetter = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    bool bSimQueryAnswer = true;
    // When set, SetPin answers only once this event is set, as a driver waits on its abort event.
    HANDLE hSetPinUntil = nullptr;
    std::function<void()> onSetPinReleased;
    DWORD dwSimStatus = DEV_SIM_READY;
    // The RAS error that a dial ends with, sent to the manager's window as RAS sends it; 0 none.
    DWORD dwDialError = 0;
    // The profile the card was handed last, which it reads through this pointer.
    std::atomic<const CUsrConnProfile*> profile{nullptr};
    // When set, a dial is a call under way until the card is told to hang up, as RAS keeps it.
    bool bDialHoldsCall = false;
    HANDLE hDeleted = CreateEventA(nullptr, TRUE, FALSE, nullptr);

    ~CARD_LOG()
    {
        CloseHandle(hGetterEntered);
        CloseHandle(hReleaseGetter);
        CloseHandle(hDeleted);
    }
    void Note(const char* call)
    {
        std::lock_guard<std::mutex> lock(callsLock);
        calls.push_back(call);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(callsLock);
        return calls;
    }

private:
    std::mutex callsLock;
    std::vector<std::string> calls;
};

class StandInCard : public GprsDevice
{
public:
    explicit StandInCard(CARD_LOG& log) : GprsDevice(nullptr, nullptr), m_log(log) {}
    ~StandInCard() override
    {
        if (m_log.insideGetter)
            m_log.deletedInsideGetter = true;
        m_log.Note("deleted");
        SetEvent(m_log.hDeleted);
    }

    bool IsDeviceReady() override { return true; }
    bool QuerySimPinInfo(bool) override { return m_log.bSimQueryAnswer; }
    DWORD GetSimStatus() override { return m_log.dwSimStatus; }
    bool SetPin(CString pin, CString puk) override
    {
        m_log.pin = pin;
        m_log.puk = puk;
        ++m_log.setPinCalls;
        if (!m_log.hSetPinUntil)
            return true;
        const bool released = WaitForSingleObject(m_log.hSetPinUntil, INFINITE) == WAIT_OBJECT_0;
        if (m_log.onSetPinReleased)
            m_log.onSetPinReleased();
        return !released;
    }
    bool SetUsrConnProfile(CUsrConnProfile* profile) override
    {
        // Kept as a driver keeps it; no phone-book entry is written for the stand-in.
        m_log.profile = profile;
        m_pActiveProfile = profile;
        return true;
    }
    SERVICE_FEATURES_ENUM GetServiceSelection(DWORD*) override
    {
        ++m_log.serviceSelectionCalls;
        return SERVICE_FEATURES_NONE;
    }
    bool GetConnectionStatus(DEV_CONN_STATUS_STRUCT* status) override
    {
        m_log.insideGetter = true;
        SetEvent(m_log.hGetterEntered);
        WaitForSingleObject(m_log.hReleaseGetter, INFINITE);
        status->strAdapterName = "Stand-in adapter";
        m_log.insideGetter = false;
        return true;
    }
    using GprsDevice::GetConnectionStatus;
    bool Connect(HWND hWnd) override
    {
        if (m_log.dwDialError)
            PostMessageA(hWnd, WM_RASDIALEVENT, RASCS_Authenticate, m_log.dwDialError);
        if (m_log.bDialHoldsCall)
            m_bInRasConnect = 1;
        return true;
    }
    bool DialStatus(UINT state, long error) override
    {
        m_log.Note(("DialStatus " + std::to_string(state) + "/" + std::to_string(error)).c_str());
        return true;
    }
    bool GetCarrierInfo(DEV_CARRIER_INFO_STRUCT* carrier) override
    {
        carrier->strCarrier = "Velnor Net";
        carrier->strNwkOprId = "26299";
        return true;
    }
    bool Disconnect(HWND, bool) override
    {
        if (m_bInRasConnect)
            m_log.Note("Disconnect");
        m_bInRasConnect = 0;
        return true;
    }

private:
    CARD_LOG& m_log;
};

// A record of the heap kind that devices send with event 40.
DEVICE_EVENT_RECORD* NewUssdRecord(const char* text)
{
    auto* message = new USSD_MESG_STRUCT{};
    const size_t length = strlen(text) + 1;
    message->pText = new BYTE[length];
    memcpy(message->pText, text, length);
    message->dwLength = static_cast<DWORD>(length);
    return new DEVICE_EVENT_RECORD{ACTION_USSD_MESSAGE, message};
}

class ManagerCaller : public RecordingCaller
{
public:
    void Connecting() override { Notice("Connecting"); }
    void Connected(const char* name, DWORD) override
    {
        connectedName = name ? name : "(null)";
        Notice("Connected");
    }
    std::string connectedName;
    void Disconnected() override { Notice("Disconnected"); }
    void PPPStatus(DWORD error, tagRASCONNSTATE) override
    {
        Notice(("PPPStatus(" + std::to_string(error) + ")").c_str());
    }

    std::vector<std::string> texts;
    IOTA_STATUS iotaStatus = IOTA_STATUS_OFF;
    void IotaStatus(IOTA_STATUS status) override
    {
        iotaStatus = status;
        Notice("IotaStatus");
    }
    void UssdMessage(WAN_USSD_STATUS_ENUM, const BYTE* text, int, BYTE) override
    {
        texts.push_back(reinterpret_cast<const char*>(text));
    }
};

class ConnectionManager : public ::testing::Test
{
protected:
    CGprsFsmImplementation& Manager() { return *m_pManager; }
    void Open()
    {
        Manager().Open();
        ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    }
    // Puts the stand-in card in, with the machine in the given card state.
    void InsertCard(FSM_STATE state)
    {
        CFsmTestAccess::SetDevice(Manager(), new StandInCard(card), false);
        Manager().SetState(state);
    }
    void TearDown() override
    {
        Manager().Close();
        // A card put in without Open is still there; the manager leaves it to Close's machine.
        CFsmTestAccess::DeleteDevice(Manager());
        m_pManager.reset();
    }

    CARD_LOG card;
    ManagerCaller caller;
    std::unique_ptr<CGprsFsmImplementation> m_pManager = std::make_unique<CGprsFsmImplementation>(&caller);
};

// --- the queue -------------------------------------------------------------------------------------------

TEST_F(ConnectionManager, QueueRulesForRepeatsFrontIdsAndShutdown)
{
    // Without Open no processor takes anything, so the queue shows what each post did.
    struct POST
    {
        UINT id;
        bool accepted;
    };
    const POST posts[] = {
        {ACTION_UPDATE_SIGNAL, true},
        {ACTION_UPDATE_SIGNAL, false}, // a repeat waits for the first to
                                       // be taken
        {ACTION_CHECK_MODEM_REMOVED, true},
        {ACTION_SEARCH_CARRIER, true}, // to the very head, before the
                                       // earlier front id
        {ACTION_USSD_MESSAGE, true},
        {ACTION_USSD_MESSAGE, true}, // every USSD message is its own
        {ACTION_PPP_MESSAGE, true},
        {ACTION_PPP_MESSAGE, true},
        {ACTION_SEND_RAW_DATA, true},
        {ACTION_SEND_RAW_DATA, true},
        {ACTION_CHECK_SMS, true},
    };
    for (const POST& post : posts)
        EXPECT_EQ(Manager().PostAction(post.id, nullptr, 0, nullptr, nullptr, 0), post.accepted) << post.id;
    EXPECT_EQ(
        CFsmTestAccess::QueuedIds(Manager()),
        (std::vector<UINT>{ACTION_SEARCH_CARRIER, ACTION_CHECK_MODEM_REMOVED, ACTION_UPDATE_SIGNAL,
                           ACTION_USSD_MESSAGE, ACTION_USSD_MESSAGE, ACTION_PPP_MESSAGE, ACTION_PPP_MESSAGE,
                           ACTION_SEND_RAW_DATA, ACTION_SEND_RAW_DATA, ACTION_CHECK_SMS}));

    EXPECT_TRUE(Manager().PostAction(ACTION_SHUTDOWN));
    EXPECT_FALSE(Manager().PostAction(ACTION_CARD_REMOVED));
    EXPECT_FALSE(Manager().PostAction(ACTION_GENERIC_REQUEST));
    EXPECT_FALSE(Manager().PostAction(ACTION_SHUTDOWN)) << "a repeat, like any other";
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()).front(), ACTION_SHUTDOWN);
}

TEST_F(ConnectionManager, MovingAnActionSendsItToTheBack)
{
    Manager().PostAction(ACTION_UPDATE_SIGNAL);
    Manager().PostAction(ACTION_CONNECT);
    EXPECT_TRUE(Manager().MoveActionToEndOfQueue(ACTION_UPDATE_SIGNAL));
    EXPECT_FALSE(Manager().MoveActionToEndOfQueue(ACTION_QUERY_POWER));
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()),
              (std::vector<UINT>{ACTION_CONNECT, ACTION_UPDATE_SIGNAL}));
}

// --- the device sink ------------------------------------------------------------------------------------

TEST_F(ConnectionManager, EveryUssdMessageReachesTheCallerInOrder)
{
    Open();
    // Both arrive before the processor can take the first.
    {
        CSingleLock hold(&CFsmTestAccess::QueueLock(Manager()), TRUE);
        Manager().NotifyDeviceEvent(ACTION_USSD_MESSAGE, NewUssdRecord("Balance 5.00"));
        Manager().NotifyDeviceEvent(ACTION_USSD_MESSAGE, NewUssdRecord("Top up now"));
    }
    Manager().QueryAvailableOperators(); // runs after both
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(null)"));
    EXPECT_EQ(caller.texts, (std::vector<std::string>{"Balance 5.00", "Top up now"}));
}

TEST_F(ConnectionManager, PowerLossIsARemovalWhoseCheckRunsFirst)
{
    Manager().NotifyDeviceEvent(ACTION_MODEM_RESET, nullptr);
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()),
              (std::vector<UINT>{ACTION_CHECK_MODEM_REMOVED, ACTION_CARD_REMOVED}));
    Manager().NotifyDeviceEvent(DEVICE_EVENT_PASSWORD_REQUIRED, nullptr);
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()).size(), 2u);
}

// A device reports provisioning progress with a pair on its own stack, which it may reuse at once.
TEST_F(ConnectionManager, ADevicesOwnRequestRunsWithoutAnAnswer)
{
    Open();
    InsertCard(FSM_STATE::st_CheckSim);
    DEVICE_EVENT_PAIR pair{GENERIC_IOTA_STATUS, CWanUiInterface::IOTA_STATUS_STARTED};
    Manager().NotifyDeviceEvent(ACTION_GENERIC_REQUEST, &pair);
    pair = {};
    ASSERT_TRUE(caller.WaitFor("IotaStatus"));
    EXPECT_EQ(caller.iotaStatus, CWanUiInterface::IOTA_STATUS_STARTED);
}

// --- requests -------------------------------------------------------------------------------------------

// The caller gives the PIN from inside its CardLocked callback, with texts that are gone as soon as
// the call returns; the card must still receive them.
TEST_F(ConnectionManager, APinGivenInsideCardLockedReachesTheCard)
{
    bool answer = false;
    SERVICE_FEATURES_ENUM selection = SERVICE_FEATURES_NONE;
    caller.onCall = [&](const std::string& name)
    {
        if (name != "CardLocked")
            return;
        answer = Manager().SetPin(CString("1234"), CString("87654321"));
        // A request whose caller needs the answer cannot wait here, and is refused.
        selection = Manager().GetServiceSelection(nullptr);
    };
    Open();
    InsertCard(FSM_STATE::st_CardLocked);
    Manager().PostAction(ACTION_CARD_LOCKED);
    ASSERT_TRUE(caller.WaitFor("CardLocked"));
    Manager().QueryAvailableOperators(); // behind the queued PIN
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(null)"));

    EXPECT_TRUE(answer);
    EXPECT_EQ(card.setPinCalls, 1);
    EXPECT_STREQ(card.pin, "1234");
    EXPECT_STREQ(card.puk, "87654321");
    EXPECT_EQ(selection, SERVICE_FEATURES_NONE);
    EXPECT_EQ(card.serviceSelectionCalls, 0);
}

TEST_F(ConnectionManager, ARequestFromTheCallersThreadWaitsForTheCardsAnswer)
{
    Open();
    InsertCard(FSM_STATE::st_CheckSim);
    EXPECT_TRUE(Manager().SetPin(CString("0000"), CString()));
    EXPECT_EQ(card.setPinCalls, 1);
    EXPECT_STREQ(card.pin, "0000");
    EXPECT_EQ(Manager().GetServiceSelection(nullptr), SERVICE_FEATURES_NONE);
    EXPECT_EQ(card.serviceSelectionCalls, 1);
}

// A profile handed over while the event processor is busy becomes the active one there: the card, which
// reads the active profile through its pointer on the processor and during its dial, never has it
// rewritten under it from the caller's thread.
TEST_F(ConnectionManager, AProfileHandedOverWhileTheProcessorIsBusyTakesEffectThere)
{
    Open();
    InsertCard(FSM_STATE::st_CheckSim);
    CUsrConnProfile first;
    first.m_bValid = true;
    first.m_strApn = "first.example";
    ASSERT_TRUE(Manager().SetUsrConnProfile(first));
    ASSERT_NE(card.profile.load(), nullptr);
    EXPECT_STREQ(card.profile.load()->m_strApn, "first.example");

    const HANDLE hRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    card.hSetPinUntil = hRelease;
    std::thread busy([&] { Manager().SetPin(CString("1111"), CString()); });
    while (card.setPinCalls == 0)
        Sleep(1);
    CUsrConnProfile second = first;
    second.m_strApn = "second.example";
    bool handed = false;
    std::thread handing([&] { handed = Manager().SetUsrConnProfile(second); });
    while (CFsmTestAccess::QueuedIds(Manager()).empty())
        Sleep(1);
    EXPECT_STREQ(card.profile.load()->m_strApn, "first.example") << "rewritten while the processor was busy";

    SetEvent(hRelease);
    busy.join();
    handing.join();
    card.hSetPinUntil = nullptr;
    CloseHandle(hRelease);
    EXPECT_TRUE(handed);
    EXPECT_STREQ(card.profile.load()->m_strApn, "second.example");
}

// Close stops the processor first; a request still queued then never runs, and its caller is let go.
TEST_F(ConnectionManager, CloseReleasesACallerWhoseRequestNeverRan)
{
    Open();
    InsertCard(FSM_STATE::st_CheckSim);
    card.hSetPinUntil = CFsmTestAccess::AbortEvent(Manager());
    // Close aborts before it queues its shutdown; the card answers once the shutdown is queued.
    card.onSetPinReleased = [&]
    {
        for (;;)
        {
            const std::vector<UINT> queued = CFsmTestAccess::QueuedIds(Manager());
            if (!queued.empty() && queued.front() == ACTION_SHUTDOWN)
                return;
            Sleep(1);
        }
    };
    CLogCapture log;
    bool first = true;
    bool second = true;
    std::thread busy([&] { first = Manager().SetPin(CString("1111"), CString()); });
    while (card.setPinCalls == 0)
        Sleep(1);
    std::thread queued([&] { second = Manager().SetPin(CString("2222"), CString()); });
    while (CFsmTestAccess::QueuedIds(Manager()).empty())
        Sleep(1);

    Manager().Close();
    busy.join();
    queued.join();
    EXPECT_FALSE(first) << "the card gave up when Close aborted it";
    EXPECT_FALSE(second);
    EXPECT_TRUE(log.HasLine("WAN FSM", "Post request canceled"));
    EXPECT_EQ(card.setPinCalls, 1);
    EXPECT_STREQ(card.pin, "1111");
}

// A device event that the queue refuses is freed with everything it owns, at once.
TEST_F(ConnectionManager, AnEventRefusedWhileClosingIsFreed)
{
    Manager().PostAction(ACTION_SHUTDOWN);
    DEVICE_EVENT_RECORD* record = NewUssdRecord("Too late");
    auto* message = static_cast<USSD_MESG_STRUCT*>(record->pPayload);
    BYTE* text = message->pText;
    {
        CFreeWatch watch;
        Manager().NotifyDeviceEvent(ACTION_USSD_MESSAGE, record);
        EXPECT_TRUE(watch.Freed(text));
        EXPECT_TRUE(watch.Freed(message));
        EXPECT_TRUE(watch.Freed(record));
    }
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_SHUTDOWN});
}

// --- the device lock ------------------------------------------------------------------------------------

TEST_F(ConnectionManager, ACardIsNotDeletedWhileAGetterUsesIt)
{
    CFsmTestAccess::SetDevice(Manager(), new StandInCard(card), false);
    ResetEvent(card.hReleaseGetter);
    CString name;
    std::thread getter([&] { name = Manager().GetAdapterName(); });
    ASSERT_EQ(WaitForSingleObject(card.hGetterEntered, 10000), WAIT_OBJECT_0);
    std::thread remover([&] { CFsmTestAccess::DeleteDevice(Manager()); });
    Sleep(200); // not a wait for an outcome: it gives a removal that ignored the lock its chance
    SetEvent(card.hReleaseGetter);
    getter.join();
    remover.join();
    EXPECT_FALSE(card.deletedInsideGetter);
    EXPECT_STREQ(name, "Stand-in adapter");
    EXPECT_STREQ(Manager().GetAdapterName(), "");
    EXPECT_EQ(Manager().GetLastWanError(), CWanImplementation::WAN_ERR_NO_DEVICE);
}

// --- lifecycle ------------------------------------------------------------------------------------------

TEST_F(ConnectionManager, OpenStartsWithTheCardNotYetShutDown)
{
    Open();
    Manager().Close();
    EXPECT_TRUE(CFsmTestAccess::DeviceShutdownSet(Manager()));
    caller.Clear();
    Manager().Open();
    EXPECT_FALSE(CFsmTestAccess::DeviceShutdownSet(Manager()));
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
}

// A caller that opens and closes for months keeps one list of the cards removed in order, not one a
// session.
// Windows copies as many bytes as the record says it holds: a size past the record reads the stack
// beyond it.
TEST_F(ConnectionManager, TheDeviceNotificationRecordTellsItsOwnSize)
{
    const GUID modems = {0x2C7089AA, 0x2E0E, 0x11D1, {0xB1, 0x14, 0x00, 0xC0, 0x4F, 0xC2, 0xAA, 0xE4}};
    const DEV_BROADCAST_DEVICEINTERFACE_A filter = CFsmTestAccess::DeviceInterfaceFilter(modems);
    EXPECT_EQ(filter.dbcc_size, 32u);
    EXPECT_EQ(filter.dbcc_devicetype, DWORD(DBT_DEVTYP_DEVICEINTERFACE));
    EXPECT_TRUE(IsEqualGUID(filter.dbcc_classguid, modems));
}

TEST_F(ConnectionManager, OpeningAgainAndAgainKeepsEachOrderlyRemovalCardOnce)
{
    for (int session = 0; session < 3; ++session)
    {
        Open();
        Manager().Close();
        caller.Clear();
    }
    EXPECT_EQ(CFsmTestAccess::OrderlyRemovalCards(Manager()), 2);
    EXPECT_TRUE(CFsmTestAccess::IsOrderlyRemovalCard(Manager(), "Sony Ericsson GC83 EGPRS Modem"));
}

// The pumping wait tells a set handle from a failure and from the thread's own WM_QUIT, which it
// leaves for the thread's loop.
TEST_F(ConnectionManager, ThePumpingWaitNeverPassesAFailureOrAQuitOffAsASetHandle)
{
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0xDEAD0));
    EXPECT_EQ(CGprsFsmImplementation::WaitMessageLoop(&bogus, 1, 0), WAIT_FAILED);

    HANDLE idle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    PostQuitMessage(3);
    EXPECT_EQ(CGprsFsmImplementation::WaitMessageLoop(&idle, 1, 1000), CWaitHelper::WAIT_QUIT_MESSAGE);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);

    SetEvent(idle);
    EXPECT_EQ(CGprsFsmImplementation::WaitMessageLoop(&idle, 1, 0), WAIT_OBJECT_0);
    CloseHandle(idle);
}

// --- the SIM check ----------------------------------------------------------------------------------------

TEST_F(ConnectionManager, FiveFailedSimChecksMeanNoSim)
{
    card.bSimQueryAnswer = false;
    card.dwSimStatus = 0;
    CFsmTestAccess::SetDevice(Manager(), new StandInCard(card), false);
    for (int check = 1; check <= 5; ++check)
    {
        CFsmTestAccess::RunSimCheck(Manager());
        EXPECT_TRUE(CFsmTestAccess::QueuedIds(Manager()).empty()) << "check " << check;
    }
    CFsmTestAccess::RunSimCheck(Manager());
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_NO_SIM});
}

TEST_F(ConnectionManager, ASimCheckThatAnswersPostsWhatTheSimSays)
{
    struct CASE
    {
        DWORD status;
        std::vector<UINT> posted;
    };
    const CASE cases[] = {
        {DEV_SIM_MISSING, {ACTION_NO_SIM}},
        {DEV_SIM_READY, {ACTION_SIM_READY}},
        {DEV_SIM_PIN_STATE_UNKNOWN, {ACTION_SIM_READY}},
        {DEV_SIM_PIN_REQUIRED, {}},
    };
    CFsmTestAccess::SetDevice(Manager(), new StandInCard(card), false);
    for (const CASE& c : cases)
    {
        card.dwSimStatus = c.status;
        CFsmTestAccess::RunSimCheck(Manager());
        EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), c.posted) << c.status;
        Manager().RemoveAction(ACTION_NO_SIM);
        Manager().RemoveAction(ACTION_SIM_READY);
    }
}

// --- timers -----------------------------------------------------------------------------------------------

TEST_F(ConnectionManager, ATimerPostsItsActionOnceUntilItIsReArmed)
{
    Manager().SetTimer(ACTION_CHECK_SMS, 60000);
    Manager().HandleOnTimer(ACTION_CHECK_SMS);
    Manager().HandleOnTimer(ACTION_CHECK_SMS);
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_CHECK_SMS});

    Manager().CancelTimer(ACTION_CHECK_SMS); // also takes the queued poll away
    EXPECT_FALSE(CFsmTestAccess::HasTimer(Manager(), ACTION_CHECK_SMS));
    EXPECT_TRUE(CFsmTestAccess::QueuedIds(Manager()).empty());
}

TEST_F(ConnectionManager, ATimerWhoseActionRunsDoesNotPost)
{
    Manager().SetTimer(ACTION_UPDATE_SIGNAL, 60000);
    CGprsActionList running(ACTION_UPDATE_SIGNAL, nullptr, 0, nullptr, nullptr, 0);
    CFsmTestAccess::SetCurrentAction(Manager(), &running);
    Manager().HandleOnTimer(ACTION_UPDATE_SIGNAL);
    CFsmTestAccess::SetCurrentAction(Manager(), nullptr);
    EXPECT_TRUE(CFsmTestAccess::QueuedIds(Manager()).empty());
}

TEST_F(ConnectionManager, TimersOfUnknownIdsAreLoggedButNotTheFreeOnes)
{
    CLogCapture log;
    const HWND window = CFsmTestAccess::Window(Manager());
    struct CASE
    {
        UINT id;
        bool logged;
    };
    for (const CASE& c : {CASE{0, true}, CASE{13, true}, CASE{53, true}, CASE{9, false}, CASE{275, false}})
    {
        log.Clear();
        SendMessageA(window, WM_TIMER, c.id, 0);
        EXPECT_EQ(log.HasLine("WAN FSM", "Error: Unknown Timer expired"), c.logged) << c.id;
    }
    EXPECT_TRUE(CFsmTestAccess::QueuedIds(Manager()).empty());
}

// --- the data connection --------------------------------------------------------------------------------

constexpr DWORD kConnectionEnded = 668;
constexpr DWORD kAuthenticationFailed = 691;

struct LOSS_CASE
{
    const char* name;
    DWORD dialError;     // the error that the card's dial ends with; 0 none
    bool connectedFirst; // the card reports a connection before the loss
    void (*loss)(CGprsFsmImplementation& manager);
    const char* lossHeard;
    std::vector<std::string> story;
};

class ConnectionLoss : public ConnectionManager, public ::testing::WithParamInterface<LOSS_CASE>
{
};

// One loss passes more than one hang-up: leaving st_Connected and then the carrier search that the
// dial error posts, or a power change that hangs up before the machine leaves. The caller hears the
// end once, and a dial that fails before it connected (the port's opening told, then the error) is
// still reported down.
TEST_P(ConnectionLoss, IsReportedDownOnce)
{
    const LOSS_CASE& c = GetParam();
    card.dwDialError = c.dialError;
    Open();
    InsertCard(FSM_STATE::st_AvailableNetwork);
    if (c.connectedFirst)
    {
        Manager().PostAction(ACTION_CONNECTED);
        ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    }
    c.loss(Manager());
    ASSERT_TRUE(caller.WaitFor(c.lossHeard)) << caller.Story();
    // Queued behind whatever the loss posted.
    Manager().QueryAvailableOperators();
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(null)")) << caller.Story();

    std::vector<std::string> story;
    for (const std::string& name : caller.Names())
    {
        if (name == "Connecting" || name == "Connected" || name == "Disconnected" ||
            name.rfind("PPPStatus", 0) == 0)
            story.push_back(name);
    }
    EXPECT_EQ(story, c.story) << caller.Story();
}

INSTANTIATE_TEST_SUITE_P(
    Losses, ConnectionLoss,
    ::testing::Values(LOSS_CASE{"TheNetworkEndsTheSession",
                                0,
                                true,
                                [](CGprsFsmImplementation& manager) {
                                    SendMessageA(CFsmTestAccess::Window(manager), WM_RASDIALEVENT,
                                                 RASCS_Disconnected, kConnectionEnded);
                                },
                                "PPPStatus(668)",
                                {"Connected", "Disconnected", "PPPStatus(668)"}},
                      LOSS_CASE{"TheRadioIsSwitchedOff",
                                0,
                                true,
                                [](CGprsFsmImplementation& manager) { manager.PostAction(ACTION_POWER_OFF); },
                                "Disconnected",
                                {"Connected", "Disconnected"}},
                      LOSS_CASE{"TheDialFails",
                                kAuthenticationFailed,
                                false,
                                [](CGprsFsmImplementation& manager) { manager.Connect(); },
                                "Disconnected",
                                {"Connecting", "PPPStatus(0)", "PPPStatus(691)", "Disconnected"}}),
    [](const ::testing::TestParamInfo<LOSS_CASE>& info) { return info.param.name; });

// Without a profile name the connection carries the network's name as the card reads it, also while
// an operator selection is still pending, when the name composed for display is empty.
TEST_F(ConnectionManager, AConnectionWithoutAProfileNameCarriesTheCardsNetworkName)
{
    Open();
    InsertCard(FSM_STATE::st_AvailableNetwork);
    ASSERT_TRUE(Manager().GetCarrierName().IsEmpty()) << "the selection made at start-up is pending";
    Manager().PostAction(ACTION_CONNECTED);
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    EXPECT_EQ(caller.connectedName, "Velnor Net");
}

struct LET_GO_CASE
{
    const char* name;
    UINT action;
};

class DialWhenTheCardGoes : public ConnectionManager, public ::testing::WithParamInterface<LET_GO_CASE>
{
};

// A dial under way outlives no card: whatever state change lets the card go, the call is hung up
// before the driver is deleted, else RAS would keep the card's port with no driver left to end it.
TEST_P(DialWhenTheCardGoes, IsHungUpBeforeTheDriverIsDeleted)
{
    card.bDialHoldsCall = true;
    Open();
    InsertCard(FSM_STATE::st_AvailableNetwork);
    Manager().Connect();
    ASSERT_TRUE(caller.WaitFor("Connecting")) << caller.Story();
    Manager().PostAction(GetParam().action);
    ASSERT_EQ(WaitForSingleObject(card.hDeleted, 20000), WAIT_OBJECT_0) << caller.Story();
    EXPECT_EQ(card.Calls(), (std::vector<std::string>{"Disconnect", "deleted"}));
}

INSTANTIATE_TEST_SUITE_P(LetGo, DialWhenTheCardGoes,
                         ::testing::Values(LET_GO_CASE{"PendingRemoval", ACTION_PENDING_CARD_REMOVAL},
                                           LET_GO_CASE{"Removal", ACTION_CARD_REMOVED},
                                           LET_GO_CASE{"Reset", ACTION_DEVICE_RESET},
                                           LET_GO_CASE{"Disable", ACTION_DISABLE}),
                         [](const ::testing::TestParamInfo<LET_GO_CASE>& info) { return info.param.name; });

TEST_F(ConnectionManager, ARasDialMessageWhileClosingReachesTheQueueOfMessagesOnly)
{
    InsertCard(FSM_STATE::st_ProcessPPP);
    Manager().PostAction(ACTION_SHUTDOWN);
    SendMessageA(CFsmTestAccess::Window(Manager()), WM_RASDIALEVENT, RAS_STATE_CONNECTED, 0);
    EXPECT_EQ(CFsmTestAccess::QueuedIds(Manager()), std::vector<UINT>{ACTION_SHUTDOWN});
    EXPECT_EQ(card.Calls(), std::vector<std::string>{"DialStatus 8192/0"});
    EXPECT_EQ(CFsmTestAccess::PppMessages(Manager()), std::vector<std::string>{"8192/0"});
}

} // namespace
} // namespace VelnorFsmGprs
