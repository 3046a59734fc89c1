// The Sierra Wireless GSM driver told as the connection manager lives it, against the stand-in SWI
// library and power API: open with the notifications enabled in order, unlock, register, scan and
// select; a second instance that is refused; a module switched off and on through the power thread.
#include "gsmsdk/sierra/gprs_modem_sierra.h"
#include "gsmsdk/sierra/sierra_gsm_api.h"

#include "../rig/swi_gsm/swi_rig_access.h"

#include "ras_rig.h"
#include "recording_sink.h"
#include "rig/null_modem_cable.h"
#include "sim_modem/sim_modem.h"
#include "support/pellum/os_version.h"
#include "support/pellum/reg_entry.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <raserror.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <cwchar>
#include <thread>
#include <vector>

// Two of the card's own entries, which a test calls as another program on the card would.
extern "C"
{
    // Both entries are called through the same SWI() macro as the rig's control entries, so a call
    // made here goes past the driver and its binding. That lets CardRadioDisabled check what the
    // card holds without trusting the level the driver reports.
    DWORD __cdecl SwiGetModemDisable(BYTE* disabled, DWORD timeoutMs);
    DWORD __cdecl SwiSetModemDisable(DWORD disable, DWORD timeoutMs);
}

namespace
{

using sdktest::kEventWaitMs;
using sdktest::RecordingSink;

// The stand-ins' control entries, from the modules loaded beside the test.

// What a test may read that the driver keeps to itself.
class TestableSierra : public GprsModemSierra
{
public:
    using GprsModemSierra::GetIccIdValue;
    using GprsModemSierra::GetIMSIValue;
    using GprsModemSierra::GetModemIdentifyValue;
    using GprsModemSierra::GetNwkOprIdValue;
    using GprsModemSierra::GetSubNumberValue;
    using GprsModemSierra::GprsModemSierra;
    // The driver's own thread updates the percentage when a signal record arrives, so the test
    // reads it through GetLocked and not from the bare member. The same goes for the other values
    // below that use GetLocked.
    int Signal() { return static_cast<int>(GetLocked(m_dwSignalPercent)); }
    DWORD RegStatus() { return GetLocked(m_dwRegStatus); }
    using GprsModemSierra::GetPowerLevelValue;
    using GprsModemSierra::GetSupportedPowerLevelValue;
    // The test borrows this handle to play a manager that gives up waiting. The driver keeps using
    // the event, so a story that sets it has to reset it as well, and must not close it.
    HANDLE AbortEvent() { return m_hAbortEvent; }
    using GprsModemSierra::SetDriverKeyValue;
    DWORD IpAddress() { return GetLocked(m_dwIpAddress); }
    DWORD BytesReceived() { return GetLocked(m_dwBytesReceived); }
};

class SierraModem : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the story but not TearDown, which then finds m_driver and m_hWnd
    // still null. The window is message-only and of the system's predefined "STATIC" class, so
    // nothing has to be registered for it and nothing appears on the desktop.
    void SetUp() override
    {
        ASSERT_TRUE(m_standIns.Loaded());
        m_hWnd = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        m_features.CardType = 5;
    }
    void TearDown() override
    {
        // The driver goes before the window, since it was built with that window's handle.
        Delete(m_driver);
        ::DestroyWindow(m_hWnd);
    }
    // Takes the pointer by reference and clears it. Several stories delete their driver
    // themselves, in a loop or to look at what is left behind, and TearDown must not then delete
    // the same object a second time.
    static void Delete(TestableSierra*& driver)
    {
        CBaseDevice::DeleteDevice(driver);
        driver = nullptr;
    }
    // The driver gets the address of the fixture's feature record, so a story sets CardType,
    // UseSierraPowerApi or the power folder before it calls this.
    TestableSierra* Make() { return new TestableSierra(m_hWnd, &m_features); }
    bool Open(TestableSierra* driver) { return driver->OpenDevice("COM9", &m_sink, 115200); }
    // Opens a driver and hands it the profile, which it keeps; what the card reported until then is
    // delivered and forgotten.
    void OpenWithProfile(CUsrConnProfile& profile)
    {
        // An ASSERT that fails in this helper ends only the helper; the calling story carries on
        // with its next statement.
        m_driver = Make();
        ASSERT_TRUE(Open(m_driver));
        ASSERT_TRUE(m_driver->SetUsrConnProfile(&profile));
        // The wait has to come before the Clear. The other way round, reports from the opening
        // could still arrive afterwards and be taken for the story's own. Clear empties the events
        // and the dial reports but leaves the sink's list of requests.
        ASSERT_TRUE(SWI(SwiRigWaitDelivered)(kEventWaitMs));
        m_sink.Clear();
    }

    rig::CSwiStandIns m_standIns;
    HWND m_hWnd = nullptr;
    DEVICE_FEATURE_STRUCT m_features = {};
    RecordingSink m_sink;
    TestableSierra* m_driver = nullptr;
};

TEST_F(SierraModem, OpensWithNotificationsInOrderThenUnlocksRegistersScansAndSelects)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_EQ(m_driver->GetModemIdentifyValue(), "MC8755");
    std::vector<DWORD> enabled(64);
    // The buffer starts with room for 64 numbers and is cut to the count the rig returns, so the
    // comparison covers length as well as order. The 19 expected numbers are not ascending (28
    // follows 33, 41 follows 42): a driver that enabled the same set sorted would fail.
    enabled.resize(SWI(SwiRigEnabledNotifications)(enabled.data(), 64));
    EXPECT_EQ(enabled,
              (std::vector<DWORD>{2, 3, 5, 6, 8, 9, 17, 18, 27, 30, 31, 32, 33, 28, 42, 41, 21, 84, 43}));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiOptimizeTcp"), 1u);

    // WaitFor searches everything recorded so far, so it makes no difference whether the report
    // came during the open or comes only now.
    ASSERT_TRUE(m_sink.WaitFor(14)) << "the locked SIM is reported";
    EXPECT_TRUE(m_driver->GetSimStatus() & DEV_SIM_PIN_REQUIRED);
    // Nine digits are one too many: the longest code that any story here gets accepted is the
    // eight-digit PUK. The call count of zero on the next line shows that the driver itself
    // refuses, so no attempt at the SIM is spent.
    EXPECT_FALSE(m_driver->SetPin(CString("123456789"), CString())) << "a code longer than the record holds";
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiSetSimVerify"), 0u);
    EXPECT_FALSE(m_driver->SetPin(CString("0000"), CString()));
    EXPECT_TRUE(m_driver->SetPin(CString("1234"), CString()));
    EXPECT_TRUE(m_sink.WaitFor(16));
    EXPECT_TRUE(m_driver->GetSimStatus() & DEV_SIM_READY);

    // The registration follows from the unlocking, so the reports still under way are let through
    // before the registration state and the operator are read.
    ASSERT_TRUE(SWI(SwiRigWaitDelivered)(kEventWaitMs));
    EXPECT_EQ(m_driver->RegStatus(), 1u);
    EXPECT_EQ(m_driver->GetNwkOprIdValue(), "262010");

    EXPECT_TRUE(m_driver->QueryIMSI());
    EXPECT_EQ(m_driver->GetIMSIValue(), "262011234567890");
    EXPECT_TRUE(m_driver->QueryIccId());
    EXPECT_EQ(m_driver->GetIccIdValue(), "8949012345678901234");

    COperatorInfoArray operators;
    ASSERT_TRUE(m_driver->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    // An operator id is the three-digit country code, the two-digit network code and a closing 0:
    // country 262 with network 01 gives 262010, and network 07 gives 262070.
    EXPECT_EQ(operators[0].dwOperatorId, 262010u);
    EXPECT_EQ(operators[0].nStatus, 2u);
    EXPECT_EQ(operators[1].dwOperatorId, 262070u);
    EXPECT_TRUE(m_driver->SelectOperator(262070, static_cast<OP_INFO_ACT_ENUM>(0)));
    EXPECT_FALSE(m_driver->SelectOperator(262010, static_cast<OP_INFO_ACT_ENUM>(0)))
        << "a UMTS network for GSM";
}

TEST_F(SierraModem, AnOlderCardsSearchIsReadInBcdAndItsNetworkGoesBackAsTheCardGaveIt)
{
    // The type is set before the driver is built and opened, so that the whole story runs against
    // the older card.
    SWI(SwiRigSetAirCardType)(7); // AirCard 775
    CLogCapture log;
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(SWI(SwiRigWaitDelivered)(kEventWaitMs));
    COperatorInfoArray operators;
    ASSERT_TRUE(m_driver->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    EXPECT_EQ(operators[1].dwOperatorId, 262070u);
    // The card packs one decimal digit into each four bits, and the log prints the raw word as an
    // ordinary number: 0x262 is 2*256 + 6*16 + 2 = 610, and 0x07 is 7. The driver's own list
    // already holds the decoded 262070.
    EXPECT_TRUE(log.Contains("MCC: 610, MNC: 7")) << "the search is logged as the card reported it";

    ASSERT_TRUE(m_driver->SelectOperator(262070, static_cast<OP_INFO_ACT_ENUM>(0)));
    DWORD mcc = 0;
    DWORD mnc = 0;
    SWI(SwiRigLastSelection)(&mcc, &mnc);
    // The selection has to turn the id back into the card's form: 262070 goes out as 0x262 and
    // 0x07. Sending the decimal values 262 and 7 would name another country to this card, since
    // 262 is 0x106.
    EXPECT_EQ(mcc, 0x262u);
    EXPECT_EQ(mnc, 0x07u);
}

TEST_F(SierraModem, ASelectionThatTheCardRefusesIsNotReportedAsDone)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(SWI(SwiRigWaitDelivered)(kEventWaitMs));
    // The result is forced only after the open and its reports are through, so the refusal can hit
    // nothing but the selection below.
    SWI(SwiRigSetResult)("SwiSetPLMNMode", 7);
    EXPECT_FALSE(m_driver->SelectOperator(262070, static_cast<OP_INFO_ACT_ENUM>(-1)));
}

TEST_F(SierraModem, ASelectionThatIsNeverConfirmedIsNotReportedAsDone)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(SWI(SwiRigWaitDelivered)(kEventWaitMs));
    // This first selection is confirmed and succeeds, so the later return to automatic starts from
    // a card that really has a network chosen by hand.
    ASSERT_TRUE(m_driver->SelectOperator(262070, static_cast<OP_INFO_ACT_ENUM>(0)));
    // The card takes the return to automatic selection but never says how it went; the manager
    // gives up waiting.
    SWI(SwiRigSilentSelection)(TRUE);
    ::SetEvent(m_driver->AbortEvent());
    // The abort event is already set when the call begins, so its wait for the confirmation ends
    // at once and the story does not sit out a timeout. The event is reset afterwards so that
    // later waits of the same driver are not cut short.
    EXPECT_FALSE(m_driver->SelectOperator(0, static_cast<OP_INFO_ACT_ENUM>(0)));
    ::ResetEvent(m_driver->AbortEvent());
    // Two calls mean that the second selection did reach the card. The false result therefore
    // comes from the missing confirmation and not from a refusal before the card was asked.
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiSetPLMNMode"), 2u);
}

TEST_F(SierraModem, ARefusedSecondInstanceLeavesTheLiveOneWorking)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    // The second driver shares the window, the feature record and the sink with the live one. It
    // is deleted before the record below is sent, so the story covers its destruction as well as
    // its refused open: neither may take the notifications away from the first driver.
    TestableSierra* second = Make();
    EXPECT_FALSE(Open(second));
    Delete(second);

    // The value is a signed 32-bit number at offset 8, lowest byte first: AB FF FF FF is
    // 0xFFFFFFAB, and 0xAB - 256 = -85. The first byte names the kind of notification; later
    // stories build records of kinds 17 and 24 in the same way.
    const BYTE rssi[12] = {3, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xFF, 0xFF, 0xFF}; // -85 dBm
    SWI(SwiRigNotify)(rssi, sizeof(rssi));
    // Delivery ends at the driver's callback, while the percentage is set later on the driver's
    // thread. Hence the polling that follows, at most 100 rounds of 20 ms, or about two seconds.
    ASSERT_TRUE(SWI(SwiRigWaitDelivered)(kEventWaitMs));
    // The record reached the live driver's queue and thread: -85 dBm is 50 %.
    for (int i = 0; i < 100 && m_driver->Signal() != 50; ++i)
        ::Sleep(20);
    EXPECT_EQ(m_driver->Signal(), 50);
}

TEST_F(SierraModem, AFailedOpenClosesTheLinkAndSaysWhy)
{
    // Forced before the open, because the driver asks for the build date while it opens.
    SWI(SwiRigSetResult)("SwiGetFirmwareBuildDate", 7);
    m_driver = Make();
    EXPECT_FALSE(Open(m_driver));
    // The driver does not give up at the first error: it repeats the query until 29 calls have
    // been made. A change to its retry count has to be made here too.
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiGetFirmwareBuildDate"), 29u);
    // Exactly one close: the link that the failed open had made is given back, and the failure
    // does not close it twice.
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiApiClose"), 1u);
}

TEST_F(SierraModem, AModuleSwitchedOffIsOpenForPowerOnlyAndComesBackThroughThePowerThread)
{
    POWER(SwiRigPowerReset)(2);
    m_features.UseSierraPowerApi = 1;
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiApiOpenEx"), 0u) << "open for power control only";
    // Being switched off is not being absent. If the driver answered otherwise, the manager would
    // have no device left on which to ask for power.
    EXPECT_EQ(m_driver->RequestDevicePresence(), DEVICE_PRESENT);

    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_OK);
    // The event is waited for and not just looked up, because the module's return is reported by
    // another thread and may come after SetPowerLevel has returned.
    ASSERT_TRUE(m_sink.WaitFor(26)) << "the module came back: the manager searches again";
    EXPECT_EQ(POWER(SwiRigPowerState)(), 1);
    EXPECT_EQ(POWER(SwiRigPowerWrongThreadCalls)(), 0u) << "every power call ran on the power thread";
}

TEST_F(SierraModem, AFailedPowerSwitchKeepsTheStateItHad)
{
    m_features.UseSierraPowerApi = 1;
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    // Fails the switching call itself. The same entry with -1 lifts the forced result again, and
    // the second request then has to succeed on the same power thread: an error must not leave
    // that thread stuck or ended.
    POWER(SwiRigPowerSetResult)("SwiHWSetPower", 5);
    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_FAILED);
    POWER(SwiRigPowerSetResult)("SwiHWSetPower", -1);
    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_OK)
        << "the next request is still served";
    // The test plays the manager here. The driver asks for the task with event 28, the manager
    // calls PerformInternalCardTask, and event 31 follows from that. Calling the task before 28
    // has come would skip the step being tested.
    ASSERT_TRUE(m_sink.WaitFor(28)) << "the power-off report asks for the internal card task";
    m_driver->PerformInternalCardTask();
    EXPECT_TRUE(m_sink.WaitFor(31));
    EXPECT_EQ(m_driver->RequestDevicePresence(), DEVICE_PRESENT);
}

TEST_F(SierraModem, ADriverDeletedWhileSwitchedOffLeavesNoPowerCallbackBehind)
{
    m_features.UseSierraPowerApi = 1;
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    // The stories that wait for 28 and 31 bring the driver into the state this one needs: switched
    // off, its card task done, and nothing left but its watch on the power.
    ASSERT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_OK);
    ASSERT_TRUE(m_sink.WaitFor(28));
    m_driver->PerformInternalCardTask();
    ASSERT_TRUE(m_sink.WaitFor(31));
    // Another user keeps the binding, and with it the power API, alive past the driver.
    CSierraGsmApi* other = CSierraGsmApi::GetInstance(true, nullptr);
    // Without this second user, deleting the driver would release the last use of the binding, and
    // there would be no live power API left to ask whether a callback is still set.
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(POWER(SwiRigPowerCallbackSet)()) << "switched off, the driver still watches the power";
    Delete(m_driver);
    EXPECT_FALSE(POWER(SwiRigPowerCallbackSet)()) << "no callback may reach a driver that is gone";
    // Each GetInstance needs its Release. A use left over here would carry into the binding story
    // further down, which expects exactly two users and an unloaded library at its end.
    other->Release();
}

TEST_F(SierraModem, ThePowerApiFolderIsTheOneGivenWhenTheDriverWasBuilt)
{
    // A writable array, so that the story can change it after the driver is built. Its size counts
    // the terminator, so size - 2 is the last letter: 17 characters and the terminator make 18,
    // and index 16 holds the 'a' that becomes 'b'.
    wchar_t folder[] = L"C:\\velnor-power-a";
    m_features.UseSierraPowerApi = 1;
    m_features.SierraPowerApiPath = folder;
    CLogCapture log;
    m_driver = Make();
    // The caller's record lives only while the device is built.
    folder[std::size(folder) - 2] = L'b';
    ASSERT_TRUE(Open(m_driver)) << "without its power API the card still opens";
    // The logged path still ends in 'a'. A driver that had kept only the caller's pointer would
    // look in the folder ending in 'b'.
    EXPECT_TRUE(log.Contains("Missing Sierra C:\\velnor-power-a\\Win32\\Unicode\\SwiHpAux.dll"));
}

TEST_F(SierraModem, ACodeGivenForAMissingSimUnlocksNothing)
{
    SWI(SwiRigSetSim)(3);
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(24)) << "the missing SIM is reported";
    // "1234" is the code that unlocks the SIM in the first story, so only the missing SIM can be
    // the reason for the refusal.
    EXPECT_FALSE(m_driver->SetPin(CString("1234"), CString()));
    EXPECT_TRUE(m_driver->GetSimStatus() & DEV_SIM_MISSING);
}

// A profile that the card can store, for the connection stories.
CUsrConnProfile InternetProfile()
{
    // The service type decides the route of a connect: packet profiles like this one are stored on
    // the card and activated there, while the circuit profile further down is dialled through
    // Remote Access. The address type set here reads back from the card as 0.
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_dwConnType = 1;
    profile.m_strApn = "internet.velnor";
    profile.m_dwPdpType = WAN_PROFILE_PDP_IP;
    profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
    return profile;
}

TEST_F(SierraModem, ConnectsOverAnActiveProfileIntoTheFirstWritableOne)
{
    // Prepares the card so that one session is already active and profile 14 is the first that may
    // be written. The connect has to end the old session, and the report of that end arrives while
    // the new connect is under way.
    SWI(SwiRigSetProfiles)(1u << 16 | 1u << 15, 2);
    CUsrConnProfile profile = InternetProfile();
    OpenWithProfile(profile);

    EXPECT_TRUE(m_driver->Connect(m_hWnd)) << "the old session's end does not fail the new one";
    EXPECT_EQ(SWI(SwiRigActiveProfile)(), 14u);
    char apn[64];
    // Starts at 9 so that the 0 expected below can only have been written by the rig's answer.
    DWORD pdp = 9;
    EXPECT_EQ(SWI(SwiRigProfile)(14, apn, sizeof(apn), &pdp), 1u) << "erased, then written";
    EXPECT_STREQ(apn, "internet.velnor");
    EXPECT_EQ(pdp, 0u);
    ASSERT_TRUE(m_sink.WaitForDial(0x2000));
    const auto dials = m_sink.Dials();
    // An ASSERT and not an EXPECT, because front() of an empty vector is undefined.
    ASSERT_FALSE(dials.empty());
    EXPECT_EQ(dials.front(), (RecordingSink::DIAL{32, 2, 0}));
    // 651 is the error that the story of the unstorable profile gets for a failed connect. Its
    // absence shows that the end of the old session was not passed on as the failure of this one.
    EXPECT_TRUE(std::none_of(dials.begin(), dials.end(), [](const auto& d) { return d.dwError == 651; }));
    EXPECT_TRUE(m_driver->QueryConnectionStatus(true));

    m_sink.Clear();
    EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
    EXPECT_EQ(SWI(SwiRigActiveProfile)(), 0u);
}

// A log that a test can wait on, for what a driver's own thread has done.
class WaitingLog : public CLogCapture
{
public:
    void OnLogLine(const char* category, const char* text, const char* line) override
    {
        // The base class has to store the line before the waiters are woken, or a waiter would
        // look, not find it and go back to sleep. Taking the lock between the two steps closes the
        // other gap: a waiter that has just looked in vain is then surely asleep when the
        // notification comes.
        CLogCapture::OnLogLine(category, text, line);
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_changed.notify_all();
    }
    bool WaitFor(const char* text)
    {
        std::unique_lock<std::mutex> lock(m_waitLock);
        // The predicate searches the whole capture, so a line that was logged before the call
        // counts too, and a caller cannot come too late.
        return m_changed.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                                  [&] { return Contains(text); });
    }

private:
    // Guards no data of its own. It only puts a waiter's check and the notification in order.
    std::mutex m_waitLock;
    std::condition_variable m_changed;
};

// The card may report the session up before its activation call returns. The caller still hears the
// device connect first and the connection up after it.
TEST_F(SierraModem, ASessionUpReportThatOvertakesTheActivationFollowsIt)
{
    // Created before the driver opens, so that it is already capturing when the driver's thread
    // logs the report.
    WaitingLog log;
    CUsrConnProfile profile = InternetProfile();
    OpenWithProfile(profile);

    SWI(SwiRigHoldActivation)(TRUE);
    bool connected = false;
    // While this thread runs, the story checks with EXPECT only: an ASSERT would leave the
    // function and destroy a thread that has not been joined, which ends the whole process. The
    // flag it writes is read only after the join, so it needs no lock.
    std::thread dialler([&] { connected = m_driver->Connect(m_hWnd); });
    // The activation is still running when the driver's thread has handled the card's report.
    EXPECT_TRUE(SWI(SwiRigWaitActivationHeld)(kEventWaitMs));
    // Waiting for this line proves that the driver's thread has taken up the session report while
    // the activation is still held. Without it, the empty dial list checked next might only mean
    // that the report had not come yet.
    EXPECT_TRUE(log.WaitFor("SWI_NOTIFY_PktSessionCall received: (Active 1, 0)"));
    EXPECT_TRUE(m_sink.Dials().empty()) << "nothing is reported before the activation returns";
    // Has to come before the join: Connect cannot return while the activation is held, and the
    // join would wait for it for ever.
    SWI(SwiRigHoldActivation)(FALSE);
    dialler.join();

    EXPECT_TRUE(connected);
    // The full list is compared, so a report given twice fails as surely as one in the wrong
    // order.
    EXPECT_EQ(m_sink.Dials(), (std::vector<RecordingSink::DIAL>{{32, 2, 0}, {32, 0x2000, 0}}));
}

TEST_F(SierraModem, DisconnectWithoutASessionReturnsAtOnce)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    const DWORD start = ::GetTickCount();
    EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
    // The unsigned difference stays right even when the tick counter wraps between the two
    // readings. Ten seconds leave a slow machine ample room and still catch a disconnect that
    // waits for a session end that never comes.
    EXPECT_LT(::GetTickCount() - start, 10000u);
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiActivateProfile"), 0u);
}

TEST_F(SierraModem, AProfileTheCardCannotStoreLeavesItsProfilesAloneAndFailsTheConnect)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    CUsrConnProfile profile = InternetProfile();
    ASSERT_TRUE(m_driver->SetUsrConnProfile(&profile));
    // Changed after the driver was given the profile's address, so the connect sees the new value.
    // SetUsrConnProfile itself was called with a profile that the card can store.
    profile.m_dwPdpType = 8;
    // Counted just before the connect and compared after it, so erasures made earlier do not
    // matter. The order this guards is check first, erase second: otherwise a profile that cannot
    // be written would still cost the card one of its own.
    const DWORD erased = SWI(SwiRigCallCount)("SwiEraseProfile");
    EXPECT_FALSE(m_driver->Connect(m_hWnd));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiEraseProfile"), erased);
    ASSERT_TRUE(m_sink.WaitForDial(0x2001));
    EXPECT_EQ(m_sink.Dials().back(), (RecordingSink::DIAL{33, 0x2001, 651}));
}

// One entry of a phonebook, with its one number.
struct CONTACT
{
    // entry.pNumbers points at the numbers member of the same object. A copy would go on pointing
    // into the object it was copied from, so the stories build each contact in place and pass the
    // address of its entry.
    PHONEBOOK_ENTRY entry = {};
    CPhonebookNumberArray numbers;
    CONTACT(int index, const wchar_t* name, const wchar_t* number)
    {
        entry.dwStorage = WAN_DEV_MEM_SM;
        entry.nIndex = index;
        wcscpy(entry.szName, name);
        PHONEBOOK_NUMBER n = {};
        n.dwTag = static_cast<DWORD>(index);
        n.dwKind = PHONEBOOK_NUMBER_MOBILE;
        wcscpy(n.szNumber, number);
        // The type of address follows from the first character: 145, international, for a number
        // such as "+4930123", and 129 for one without the plus, such as "5678".
        n.dwTypeOfAddress = number[0] == L'+' ? 145 : 129;
        numbers.Add(n);
        entry.pNumbers = &numbers;
    }
};

// Gives "name:number" as the card holds it, or an empty string for a place without a contact.
// Places count from 0 while the driver's indexes count from 1: entry 1 is ContactAt(0), and entry
// 4 is ContactAt(3).
std::string ContactAt(DWORD index)
{
    char name[40] = {};
    char number[48] = {};
    if (!SWI(SwiRigContact)(index, name, sizeof(name), number, sizeof(number)))
        return "";
    return std::string(name) + ":" + number;
}

TEST_F(SierraModem, ReadsAndWritesItsSimPhonebook)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(29)) << "the phonebook is ready";
    EXPECT_EQ(m_driver->GetPhonebookMems(), DWORD(WAN_DEV_MEM_SM));
    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_driver->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    EXPECT_EQ(info.dwHighestIndex, 250u);
    EXPECT_EQ(info.dwTextLength, 31u);
    EXPECT_EQ(info.dwNumberLength, 40u);
    EXPECT_FALSE(m_driver->GetPhonebookInfo(WAN_DEV_MEM_ME, &info)) << "only the SIM's phonebook is offered";

    CPhonebook book;
    ASSERT_TRUE(m_driver->GetPhonebookEntries(WAN_DEV_MEM_SM, book));
    ASSERT_EQ(book.GetCount(), 2);
    CPhonebookNumberArray annaNumbers;
    PHONEBOOK_ENTRY anna = {};
    // The caller provides the array for the numbers, so the pointer has to be set before GetEntry
    // is called. Bert's entry gets an array of its own, which keeps Anna's numbers as they were
    // read.
    anna.pNumbers = &annaNumbers;
    ASSERT_TRUE(book.GetEntry(0, &anna));
    EXPECT_EQ(anna.nIndex, 1);
    EXPECT_STREQ(anna.szName, L"Anna");
    ASSERT_TRUE(anna.pNumbers && anna.pNumbers->GetSize() == 1);
    EXPECT_STREQ(anna.pNumbers->GetAt(0).szNumber, L"+1234");
    EXPECT_EQ(anna.pNumbers->GetAt(0).dwTypeOfAddress, 145u);
    CPhonebookNumberArray bertNumbers;
    PHONEBOOK_ENTRY bert = {};
    bert.pNumbers = &bertNumbers;
    ASSERT_TRUE(book.GetEntry(1, &bert));
    // Position and index differ: Bert is second in the book but has index 4 on the card. Edits and
    // deletions have to use the card's index.
    EXPECT_EQ(bert.nIndex, 4);

    // Index 0 marks an entry that has no place yet. Anna holds place 0 and Bert place 3, so the
    // entry lands in place 2, which was free, and overwrites neither.
    CONTACT added(0, L"Cleo", L"+4930123");
    EXPECT_TRUE(m_driver->WritePhonebookEntry(&added.entry, nullptr));
    EXPECT_EQ(ContactAt(2), "Cleo:+4930123") << "a new entry goes after the used ones";

    CONTACT edited(1, L"Anna B", L"5678");
    // The modified flag together with an index makes this an overwrite of entry 1, place 0, where
    // Cleo above was added. The delete flag further down takes entry 4 away in the same way.
    edited.entry.bModified = 1;
    EXPECT_TRUE(m_driver->WritePhonebookEntry(&edited.entry, nullptr));
    EXPECT_EQ(ContactAt(0), "Anna B:5678");

    CONTACT removed(4, L"Bert", L"555");
    removed.entry.bDelete = 1;
    EXPECT_TRUE(m_driver->WritePhonebookEntry(&removed.entry, nullptr));
    EXPECT_EQ(ContactAt(3), "");
}

TEST_F(SierraModem, AnEntryThatCannotBeReadFailsTheListingButNotTheEntriesAfterIt)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(29)) << "the phonebook is ready";
    SWI(SwiRigFailOnce)("SwiGetPhonebookEntry", 1, 5);

    CPhonebook book;
    // Two promises are checked together: the call says that the listing is incomplete, yet the
    // loop goes on past the failed read. A caller may show what it got but must not take it for
    // the whole phonebook.
    EXPECT_FALSE(m_driver->GetPhonebookEntries(WAN_DEV_MEM_SM, book));
    ASSERT_EQ(book.GetCount(), 2) << "Bert, after the read that failed, is listed";
    CPhonebookNumberArray numbers;
    PHONEBOOK_ENTRY bert = {};
    bert.pNumbers = &numbers;
    ASSERT_TRUE(book.GetEntry(1, &bert));
    EXPECT_STREQ(bert.szName, L"Bert");
}

TEST_F(SierraModem, APhonebookWriteThatDoesNotReachTheCardIsAFailure)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(29));

    CLogCapture log;
    CONTACT letters(0, L"Dora", L"12AB");
    EXPECT_FALSE(m_driver->WritePhonebookEntry(&letters.entry, nullptr)) << "digits the card cannot store";
    // The refused entry is marked as merged, and so is the one that the card refuses further down,
    // so the flag does not tell a caller that the write succeeded. Only the return value does.
    EXPECT_TRUE(letters.entry.bMerged);
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiAddPhonebookEntry"), 0u);
    EXPECT_TRUE(log.Contains("GprsModemSierra: WritePhonebookEntry refused a number, the number holds more "
                             "than 39 digits or a character that is no digit"));
    EXPECT_FALSE(log.Contains("SwiAddPhonebookEntry failed")) << "the card was never asked";
    // Refusals are no failures of the card's: they do not use up the failures that are logged.
    for (int i = 0; i < 5; ++i)
        m_driver->WritePhonebookEntry(&letters.entry, nullptr);

    // With the size query failing, the driver cannot tell which places are taken. The danger is a
    // default of 0, which would put the new entry over Anna; the check of place 0 below guards
    // against that.
    SWI(SwiRigSetResult)("SwiGetPhonebookSize", 5);
    CONTACT placeless(0, L"Emil", L"777");
    EXPECT_FALSE(m_driver->WritePhonebookEntry(&placeless.entry, nullptr))
        << "no place known for a new entry";
    EXPECT_EQ(ContactAt(0), "Anna:+1234") << "the first entry is not overwritten";
    EXPECT_TRUE(log.Contains("GprsModemSierra: SwiGetPhonebookSize: ERROR"));
    EXPECT_TRUE(log.Contains("GprsModemSierra: WritePhonebookEntry wrote no new entry, SwiGetPhonebookSize "
                             "gave no place for it"))
        << "said as what it is: the card's size query failed, not a refused number";
    EXPECT_FALSE(log.Contains("refused a number, the place"));
    // 0xFFFFFFFF lifts a forced result, and the entry answers normally again. It is needed here so
    // that the next write gets past the size query and fails in SwiAddPhonebookEntry, as intended.
    SWI(SwiRigSetResult)("SwiGetPhonebookSize", 0xFFFFFFFF);

    SWI(SwiRigSetResult)("SwiAddPhonebookEntry", 5);
    CONTACT refused(0, L"Fritz", L"888");
    refused.entry.bModified = 1; // modified, but without an index it is added
    EXPECT_FALSE(m_driver->WritePhonebookEntry(&refused.entry, nullptr));
    EXPECT_TRUE(refused.entry.bMerged);
    EXPECT_TRUE(log.Contains("GprsModemSierra: SwiAddPhonebookEntry failed: ERROR (00000005)"));

    SWI(SwiRigSetResult)("SwiDeletePhonebookEntry", 5);
    CONTACT removed(1, L"Anna", L"+1234");
    removed.entry.bDelete = 1;
    EXPECT_FALSE(m_driver->WritePhonebookEntry(&removed.entry, nullptr));
}

// The last message that the card was asked to store: destination block, coding word, user data.
struct SENT_MESSAGE
{
    // The rig's count of messages really sent, not just stored. A story that expects a refusal
    // checks that it has not grown.
    DWORD dwSent = 0;
    std::vector<BYTE> destinationDigits;
    DWORD dwAddressType = 0;
    DWORD dwCoding = 0;
    std::vector<BYTE> userData;
};
SENT_MESSAGE LastSent()
{
    std::vector<BYTE> bytes(2048);
    DWORD length = 0;
    SENT_MESSAGE sent;
    // The layout read here is: address type at offset 0, digit count at 8, up to 20 digits from
    // 12, coding word at 32, user data from 36 to the end. Fewer than 36 bytes hold no complete
    // header, so only the count is filled in then.
    sent.dwSent = SWI(SwiRigLastSent)(bytes.data(), static_cast<DWORD>(bytes.size()), &length);
    if (length < 36)
        return sent;
    std::memcpy(&sent.dwAddressType, bytes.data(), 4);
    DWORD digits = 0;
    std::memcpy(&digits, bytes.data() + 8, 4);
    // Digits are stored one to a byte. The limit of 20 keeps a larger count from running into the
    // coding word, since 12 + 20 = 32.
    sent.destinationDigits.assign(bytes.begin() + 12, bytes.begin() + 12 + std::min<DWORD>(digits, 20));
    std::memcpy(&sent.dwCoding, bytes.data() + 32, 4);
    sent.userData.assign(bytes.begin() + 36, bytes.begin() + length);
    return sent;
}

TEST_F(SierraModem, SendsAnSmsThatSucceedsOnlyAfterTheStoreAndSendNotifications)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(39)) << "SMS ready";
    EXPECT_TRUE(m_driver->SmsSend(L"+4930123", L"Hello {x}", false));
    const SENT_MESSAGE sent = LastSent();
    EXPECT_EQ(sent.dwSent, 1u);
    EXPECT_EQ(sent.dwAddressType, 1u);
    // The plus is not among the digits: it shows in the address type, and the seven digits follow
    // as plain values 0 to 9, not as characters.
    EXPECT_EQ(sent.destinationDigits, (std::vector<BYTE>{4, 9, 3, 0, 1, 2, 3}));
    EXPECT_EQ(sent.dwCoding, 0u);
    // Braces are not in the basic GSM alphabet and take two codes each, the escape 0x1B and then
    // 0x28 or 0x29. The nine characters of "Hello {x}" therefore become eleven bytes, which counts
    // when a text is close to the length limit.
    EXPECT_EQ(sent.userData, (std::vector<BYTE>{'H', 'e', 'l', 'l', 'o', ' ', 0x1B, 0x28, 'x', 0x1B, 0x29}));

    // Makes the store step fail, which comes before the send. The count that stays at 1 afterwards
    // shows that the driver stops there.
    SWI(SwiRigSetStoreResult)(5);
    EXPECT_FALSE(m_driver->SmsSend(L"+4930123", L"again", false)) << "the card refused to store it";
    EXPECT_EQ(LastSent().dwSent, 1u) << "and it was not sent";
}

TEST_F(SierraModem, AnEmailGoesToTheRelayAndAnUnfitDestinationIsRefused)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(39));
    WAN_SMS_HEADER_STRUCT header = {};
    header.dwVersion = 2;
    header.dwSize = sizeof(header);
    header.dwType = WAN_SMS_TYPE_EMAIL;
    wchar_t address[] = L"anna@velnor.invalid";
    wchar_t text[] = L"hi";
    header.pSecondAddress = address;
    header.pText = text;
    // A size in bytes, terminator included: "hi" is three wide characters, or 6 bytes on Windows.
    header.dwTextSize = sizeof(text);
    EXPECT_EQ(m_driver->SendSms(&header), WAN_RESULT_OK);
    // An e-mail address has no digits to dial, so the digits checked here cannot come from it.
    EXPECT_EQ(LastSent().destinationDigits, (std::vector<BYTE>{4, 9, 1, 7, 2, 0, 0, 0}))
        << "the service centre relays";

    header.dwType = WAN_SMS_TYPE_SMS;
    // 21 digits, one more than the destination block can hold. The unchanged store count shows
    // that the number is refused as a whole and not cut to 20, which would send the message to
    // someone else.
    wchar_t tooLong[] = L"123456789012345678901";
    header.pSecondAddress = tooLong;
    const DWORD stores = SWI(SwiRigCallCount)("SwiStoreSMSMessageExp");
    EXPECT_EQ(m_driver->SendSms(&header), WAN_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiStoreSMSMessageExp"), stores);

    wchar_t number[] = L"4930123";
    wchar_t wide[] = L"\x20AC\x4E2D"; // a euro and a CJK character: UCS2
    header.pSecondAddress = number;
    header.pText = wide;
    // The size is an upper bound and not the length. The driver has to stop at the terminator,
    // after two characters, or it would read and send memory beyond the array.
    header.dwTextSize = 400; // more than the text holds
    EXPECT_EQ(m_driver->SendSms(&header), WAN_RESULT_OK);
    // UCS2 goes out with the high byte first: 0x20AC becomes 20 AC, although the same character
    // lies in memory the other way round.
    EXPECT_EQ(LastSent().userData, (std::vector<BYTE>{0x20, 0xAC, 0x4E, 0x2D})) << "no byte past the text";
}

TEST_F(SierraModem, ReadsAReceivedMessageAndKeepsAGoodServiceCentre)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(39));
    m_sink.Clear();
    SWI(SwiRigReceiveSms)(7, "+312", "Hi");
    ASSERT_TRUE(m_sink.WaitFor(3)) << "the new message is announced";

    CSmsMessageArray list;
    // Both flags go in and come back. The first read is asked for, and the driver clears the flag
    // once it is done; the second call then finds nothing asked for, leaves the list as it is and
    // returns another status.
    bool reread = true;
    bool refresh = true;
    EXPECT_EQ(m_driver->SmsReadMessages(list, reread, refresh), SMS_STATUS_UNREAD);
    EXPECT_FALSE(reread);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(CString(list[0].m_strText), "Hi");
    EXPECT_EQ(CString(list[0].m_strOriginAddress), "+312");
    EXPECT_EQ(CString(list[0].m_strTimeStamp), "07/04/06,12:30:45+08");
    EXPECT_EQ(m_driver->SmsReadMessages(list, reread, refresh), SMS_STATUS_MESSAGES)
        << "nothing asked, nothing read";
    EXPECT_EQ(list.GetSize(), 1);

    EXPECT_TRUE(m_driver->SmsDelete(list, list[0].m_nMessageId));
    EXPECT_EQ(list.GetSize(), 0);

    // A valid service centre is kept, and the refused "12A4" must not replace or discard it. The
    // send that follows would otherwise have to ask the card for its own address, which the count
    // of SwiGetSmsParam would show.
    EXPECT_TRUE(m_driver->SetSmscAddress(L"+4479"));
    EXPECT_FALSE(m_driver->SetSmscAddress(L"12A4"));
    EXPECT_TRUE(m_driver->SmsSend(L"555", L"x", false));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiGetSmsParam"), 0u) << "the good address stayed in use";
}

TEST_F(SierraModem, AFailedStatusQueryIsAskedAgain)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(39));
    // A failed query must not be remembered as answered. The total of two calls shows that the
    // second request went to the card again and was not served from an earlier result.
    SWI(SwiRigSetResult)("SwiGetSMSMessageStatus", 5);
    EXPECT_FALSE(m_driver->QuerySmsMemStatus(WAN_DEV_MEM_SM));
    SWI(SwiRigSetResult)("SwiGetSMSMessageStatus", 0xFFFFFFFF);
    EXPECT_TRUE(m_driver->QuerySmsMemStatus(WAN_DEV_MEM_SM));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiGetSMSMessageStatus"), 2u);
    EXPECT_EQ(m_driver->SelectSmsMemory(WAN_DEV_MEM_SM, WAN_DEV_MEM_NONE, WAN_DEV_MEM_ME),
              WAN_RESULT_MEMORY_NOT_AVAILABLE);
}

TEST(SierraBinding, TheFirstUsersChoiceHoldsAndEveryUseIsCounted)
{
    // Relies on no binding being alive at this point: true counts only for the call that creates
    // the binding. The second call passes false and still gets the same object, with the power API
    // as the first user chose it.
    CSierraGsmApi* first = CSierraGsmApi::GetInstance(true, nullptr);
    ASSERT_NE(first, nullptr);
    // The library stays loaded once its thread ran, with the calls of the tests before.
    SWI(SwiRigReset)();
    EXPECT_TRUE(first->m_bPowerApiReady);
    CSierraGsmApi* second = CSierraGsmApi::GetInstance(false, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(CSierraGsmApi::GetUserCount(), 2);
    // Opens are counted separately from users. Two opens need two closes: the first close only
    // lowers the count and still returns success, and the second is passed to the library.
    EXPECT_EQ(first->SwiApiOpenEx(5, 0), 0u);
    EXPECT_EQ(first->SwiApiOpenEx(5, 0), 0u);
    EXPECT_EQ(first->SwiApiClose(), 0u);
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiApiClose"), 0u) << "only the last close reaches the library";
    EXPECT_EQ(first->SwiApiClose(), 0u);
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiApiClose"), 1u);
    second->Release();
    first->Release();
    // The library is let go with the last Release, not with the last close. After that both
    // pointers are dead.
    EXPECT_EQ(CSierraGsmApi::GetSwiModule(), nullptr);
}

// Whether the card's radio is disabled, as the card itself answers.
bool CardRadioDisabled()
{
    // Starts as a value that is not zero, so a call that writes nothing reads as disabled and is
    // also caught by the check of its result.
    BYTE disabled = 0xFF;
    EXPECT_EQ(SWI(SwiGetModemDisable)(&disabled, 1000), 0u);
    return disabled != 0;
}

TEST_F(SierraModem, WithoutThePowerApiTheRadioIsSwitchedThroughTheLibrary)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_TRUE(m_driver->QueryPowerLevel());
    EXPECT_EQ(m_driver->GetPowerLevelValue(), WAN_DEV_POWER_ON) << "read from the card";
    EXPECT_TRUE(m_driver->QuerySupportedPowerLevel());
    EXPECT_EQ(m_driver->GetSupportedPowerLevelValue(), DWORD(WAN_DEV_POWER_ON | WAN_DEV_POWER_OFF));

    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_OK);
    EXPECT_TRUE(CardRadioDisabled());
    EXPECT_TRUE(m_sink.WaitFor(7)) << "the card's report asks the manager to look at the power";
    EXPECT_TRUE(m_driver->QueryPowerLevel());
    EXPECT_EQ(m_driver->GetPowerLevelValue(), WAN_DEV_POWER_OFF);
    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_DISABLED), WAN_RESULT_FAILED) << "only on and off";
    // The count is still 1 from the switch-off before, so the unsupported level was turned down
    // without asking the card.
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiSetModemDisable"), 1u);

    // A switch that the card refuses leaves the level unknown: the next query asks the card.
    SWI(SwiRigSetResult)("SwiSetModemDisable", 5);
    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_FAILED);
    // The count is taken after the refused switch. One more read afterwards proves that the driver
    // dropped the level it had known: a cached answer would leave the count alone, and one set to
    // the wanted level would say on.
    const DWORD reads = SWI(SwiRigCallCount)("SwiGetModemDisable");
    EXPECT_TRUE(m_driver->QueryPowerLevel());
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiGetModemDisable"), reads + 1);
    EXPECT_EQ(m_driver->GetPowerLevelValue(), WAN_DEV_POWER_OFF);
    SWI(SwiRigSetResult)("SwiSetModemDisable", 0xFFFFFFFF);
    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_OK);
    EXPECT_FALSE(CardRadioDisabled());
}

TEST_F(SierraModem, AModuleThatThePowerApiReportsOnHasItsRadioSwitchedBackOn)
{
    // Goes straight to the card before any driver exists, so the driver meets a state that it did
    // not cause. The power API says the module is on while its radio is off, and the open has to
    // settle the two.
    SWI(SwiSetModemDisable)(1, 1000); // the radio was left disabled before the host started
    m_features.UseSierraPowerApi = 1;
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    EXPECT_TRUE(m_driver->QueryPowerLevel());
    EXPECT_EQ(m_driver->GetPowerLevelValue(), WAN_DEV_POWER_ON);
    EXPECT_FALSE(CardRadioDisabled()) << "a module that is on never keeps its radio off";
    EXPECT_EQ(m_driver->SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_OK);
    EXPECT_EQ(POWER(SwiRigPowerState)(), 1) << "already on: the power API is not asked to switch";
}

TEST_F(SierraModem, GivesTheSimsAnswerToARand)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    struct CASE
    {
        const char* pszRand;
        bool bAnswered;
        const char* pszSres;
        const char* pszKc;
    };
    const CASE cases[] = {
        {"0123456789ABCDEFfedcba9876543210", true, "01234567", "FEDCBA9876543210"},
        {"0123456789ABCDEFFEDCBA98765432101", true, "01234567", "FEDCBA9876543210"},  // odd last digit
        {"0123456789ABCDEFFEDCBA9876543210AB", true, "01234567", "FEDCBA9876543210"}, // beyond 16 bytes
        {"AB", false, nullptr, nullptr},                                              // too short
        {"01234567G9ABCDEF", false, nullptr, nullptr},                                // not hexadecimal
    };
    for (const CASE& c : cases)
    {
        // The triplet takes a writable string, so each literal is copied first.
        char rand[64];
        std::strcpy(rand, c.pszRand);
        GSM_TRIPLET triplet = {0, 1, rand, nullptr, nullptr};
        const DWORD calls = SWI(SwiRigCallCount)("SwiSetSimAuthentication");
        ASSERT_EQ(m_driver->GetTriplet(&triplet), c.bAnswered) << c.pszRand;
        if (!c.bAnswered)
        {
            EXPECT_EQ(SWI(SwiRigCallCount)("SwiSetSimAuthentication"), calls) << "the SIM is not asked";
            continue;
        }
        EXPECT_EQ(triplet.dwStatus, 0u);
        EXPECT_STREQ(triplet.pszSres, c.pszSres) << c.pszRand;
        EXPECT_STREQ(triplet.pszKc, c.pszKc) << c.pszRand;
        // The driver allocates both answers and the caller frees them, with free and not delete.
        std::free(triplet.pszSres);
        std::free(triplet.pszKc);
    }
    SWI(SwiRigSetResult)("SwiSetSimAuthentication", 5);
    char rand[] = "0123456789ABCDEF0123456789ABCDEF";
    GSM_TRIPLET triplet = {0, 1, rand, nullptr, nullptr};
    EXPECT_FALSE(m_driver->GetTriplet(&triplet));
    // A refused request leaves the answer pointers null, so the caller has nothing to free.
    EXPECT_EQ(triplet.pszSres, nullptr);
}

TEST_F(SierraModem, UnblocksWithThePukThenChangesThePinAndSwitchesItsCheck)
{
    SWI(SwiRigSetSim)(2); // PUK required
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(14));
    // Both bits are looked at together: the PUK has to be asked for and the SIM must not count as
    // ready at the same time.
    EXPECT_EQ(m_driver->GetSimStatus() & (DEV_SIM_READY | DEV_SIM_PUK_REQUIRED), DWORD(DEV_SIM_PUK_REQUIRED));
    // When the SIM asks for its PUK, the first argument is the PUK and the second the new PIN.
    // From here on the PIN is 4321.
    EXPECT_TRUE(m_driver->SetPin(CString("12345678"), CString("4321")));
    EXPECT_EQ(SWI(SwiRigLastVerifyType)(), 3u) << "unblock PIN with PUK";
    EXPECT_TRUE(m_sink.WaitFor(16));
    EXPECT_TRUE(m_driver->GetSimStatus() & DEV_SIM_READY);

    // The new PIN comes first and the old one second. With 4321 in force, the change from "9999"
    // is refused, and the one from "4321" makes the PIN 1111, which the rest of the story uses.
    EXPECT_FALSE(m_driver->ChgPin(CString("1111"), CString("9999"), SIM_PIN_REQUIRED)) << "wrong old PIN";
    EXPECT_TRUE(m_driver->ChgPin(CString("1111"), CString("4321"), SIM_PIN_REQUIRED));
    const DWORD changes = SWI(SwiRigCallCount)("SwiSetSimPassword");
    EXPECT_FALSE(m_driver->ChgPin(CString("2222"), CString("1111"), SIM_PUK_REQUIRED)) << "not a PIN";
    EXPECT_FALSE(m_driver->ChgPin(CString("123456789"), CString("1111"), SIM_PIN_REQUIRED));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiSetSimPassword"), changes) << "refused without asking the SIM";

    EXPECT_FALSE(m_driver->SetSimSecurity(CString("4321"), false)) << "the old PIN no longer holds";
    // A refused switch leaves the bit as it was: it follows what the SIM accepted, not what was
    // asked for.
    EXPECT_TRUE(m_driver->GetSimStatus() & DEV_SIM_PIN_ENABLED);
    EXPECT_TRUE(m_driver->SetSimSecurity(CString("1111"), false));
    EXPECT_FALSE(m_driver->GetSimStatus() & DEV_SIM_PIN_ENABLED);
    EXPECT_TRUE(m_driver->SetSimSecurity(CString("1111"), true));
    EXPECT_TRUE(m_driver->GetSimStatus() & DEV_SIM_PIN_ENABLED);
    EXPECT_FALSE(m_driver->SetSimSecurity(CString("123456789"), false)) << "longer than the record holds";
}

// The card's own SIM status reports, each as the SIM status word and the event that the manager hears.
TEST_F(SierraModem, EachSimStateTheCardReportsIsShownInTheStatusWord)
{
    // Starts with a SIM that is ready, so the states checked below all come from the records that
    // the story sends itself.
    SWI(SwiRigSetSim)(0);
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(16));
    struct CASE
    {
        const char* pszState;
        DWORD dwStatus, dwAction, dwOperation;
        DWORD dwWord; // without the PIN check and PIN2 bits, which carry over
        DWORD dwEvent;
        const char* pszLog;
    };
    // The words add up from single bits: PUK2 gives 0x60, which is the 0x20 of the PIN2 case and
    // the 0x40 of a blocked PIN2. The cases run on one driver without a new open, so each also
    // shows that the bits of the state before it are cleared.
    const CASE cases[] = {
        {"PUK", 0, 3, 0, 0x0C, 14, nullptr},
        {"PIN2", 0, 2, 0, 0x20, 14, nullptr},
        {"PUK2", 0, 4, 0, 0x60, 14, nullptr},
        {"PIN blocked by a verification", 6, 0, 4, 0x08, 14,
         "SWI_SIMSTATUSEXP_PIN1Blocked:SWI_PREVIOUSOPERATION_VerifyPIN"},
        {"PIN2 blocked", 7, 0, 0, 0x40, 14,
         "SWI_SIMSTATUSEXP_PIN2Blocked:SWI_PREVIOUSOPERATION_None: PUK2 is required"},
        {"SIM failed", 0, 5, 0, 0x8000, 24, nullptr},
        {"SIM problem", 2, 0, 0, 0x8000, 24, "GprsModemSierra: SIM problem (2)"},
        {"ready", 0, 0, 0, 0x01, 16, nullptr},
    };
    for (const CASE& c : cases)
    {
        CLogCapture log;
        // Needed before each record. Several cases in a row expect event 14, and without the Clear
        // the wait would be met by the previous case's event, before the new record had been
        // handled.
        m_sink.Clear();
        // Only the first byte, the kind, is set here; the rest is zero. The status goes to offset
        // 8, the required action to 12 and the previous operation to 16, each as 4 bytes.
        BYTE record[24] = {17};
        std::memcpy(record + 8, &c.dwStatus, 4);
        std::memcpy(record + 12, &c.dwAction, 4);
        std::memcpy(record + 16, &c.dwOperation, 4);
        SWI(SwiRigNotify)(record, sizeof(record));
        ASSERT_TRUE(m_sink.WaitFor(c.dwEvent)) << c.pszState;
        EXPECT_EQ(m_driver->GetSimStatus() & ~DWORD(DEV_SIM_PIN_ENABLED | DEV_SIM_PIN2_ENABLED), c.dwWord)
            << c.pszState;
        if (c.pszLog)
        {
            EXPECT_TRUE(log.Contains(c.pszLog)) << c.pszState;
        }
    }

    // With only PIN2 asked for, an empty code passes it by.
    BYTE pin2[24] = {17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    // The 2 stands at offset 12, the required action, so this is the same record as the PIN2 case
    // above. The sink is cleared again after event 14, so that the 16 waited for below can only
    // come from SetPin.
    m_sink.Clear();
    SWI(SwiRigNotify)(pin2, sizeof(pin2));
    ASSERT_TRUE(m_sink.WaitFor(14));
    m_sink.Clear();
    const DWORD verifies = SWI(SwiRigCallCount)("SwiSetSimVerify");
    EXPECT_TRUE(m_driver->SetPin(CString(), CString()));
    EXPECT_TRUE(m_sink.WaitFor(16));
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiSetSimVerify"), verifies);
}

TEST_F(SierraModem, ReadsItsOwnNumberOnceAnOpen)
{
    m_driver = Make();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(29)) << "the phonebook is ready";
    SWI(SwiRigSetResult)("SwiGetPhonebookEntry", 5);
    // The failed lookup still counts as this open's lookup. The next call therefore returns true
    // without asking the card and with the number still empty: a caller has to look at the value,
    // not just at the result.
    EXPECT_FALSE(m_driver->QuerySubNumber());
    const DWORD reads = SWI(SwiRigCallCount)("SwiGetPhonebookEntry");
    EXPECT_EQ(reads, 1u) << "one own number is stored";
    SWI(SwiRigSetResult)("SwiGetPhonebookEntry", 0xFFFFFFFF);
    EXPECT_TRUE(m_driver->QuerySubNumber()) << "the lookup is done for this open";
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiGetPhonebookEntry"), reads) << "it waits for the next open";
    EXPECT_EQ(m_driver->GetSubNumberValue(), "");

    // The same object is closed and opened again. That is what allows a new lookup; a new driver
    // would not show that the open resets the mark.
    m_driver->CloseDevice();
    m_sink.Clear();
    ASSERT_TRUE(Open(m_driver));
    ASSERT_TRUE(m_sink.WaitFor(29));
    EXPECT_TRUE(m_driver->QuerySubNumber());
    EXPECT_EQ(m_driver->GetSubNumberValue(), "4917212345");
    EXPECT_TRUE(m_driver->QuerySubNumber());
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiGetPhonebookEntry"), reads + 1) << "a known number is not asked again";
}

// The services that a caller chooses between, as the device interface numbers them.
constexpr auto SERVICE_FEATURES_AUTOMATIC = static_cast<SERVICE_FEATURES_ENUM>(1);
// The values are single bits, so the mask of offered services is their sum: 1 + 2 + 4 = 7.
constexpr auto SERVICE_FEATURES_GSM = static_cast<SERVICE_FEATURES_ENUM>(2);
constexpr auto SERVICE_FEATURES_WCDMA = static_cast<SERVICE_FEATURES_ENUM>(4);

TEST_F(SierraModem, ChoosesBetweenGsmAndWcdmaThroughTheCardsBand)
{
    struct CASE
    {
        DWORD dwAirCardType;
        DWORD dwWcdmaBand; // 0: the card offers no choice
    };
    // Card types and bands are separate number ranges, although both contain 11 and 12. The first
    // case reads: on card type 11, WCDMA is band 12.
    const CASE cases[] = {{11, 12}, {10, 13}, {12, 13}, {7, 0}};
    for (const CASE& c : cases)
    {
        // The rounds share one library. Without the reset, the failure forced on SwiGetBandInfo at
        // the end of a round and its call counts would carry over to the next card.
        SWI(SwiRigReset)();
        SWI(SwiRigSetAirCardType)(c.dwAirCardType);
        m_driver = Make();
        ASSERT_TRUE(Open(m_driver));
        // Starts with bits set, so that the zero expected from a card without a choice has to be
        // written by the driver and is not simply left over.
        DWORD mask = 0xFF;
        if (!c.dwWcdmaBand)
        {
            EXPECT_EQ(m_driver->GetServiceSelection(&mask), SERVICE_FEATURES_NONE);
            EXPECT_EQ(mask, 0u);
            EXPECT_FALSE(m_driver->SelectService(SERVICE_FEATURES_WCDMA));
            EXPECT_EQ(SWI(SwiRigCallCount)("SwiGetBandInfo"), 0u);
            Delete(m_driver);
            continue;
        }
        EXPECT_EQ(m_driver->GetServiceSelection(&mask), SERVICE_FEATURES_AUTOMATIC) << c.dwAirCardType;
        EXPECT_EQ(mask, DWORD(SERVICE_FEATURES_AUTOMATIC | SERVICE_FEATURES_GSM | SERVICE_FEATURES_WCDMA));
        EXPECT_TRUE(m_driver->SelectService(SERVICE_FEATURES_WCDMA));
        EXPECT_EQ(SWI(SwiRigBand)(), c.dwWcdmaBand) << c.dwAirCardType;
        EXPECT_EQ(m_driver->GetServiceSelection(nullptr), SERVICE_FEATURES_WCDMA);
        // Choosing the service that is already in force returns false, so for a caller false does
        // not have to mean that the card failed.
        EXPECT_FALSE(m_driver->SelectService(SERVICE_FEATURES_WCDMA)) << "already chosen";
        EXPECT_TRUE(m_driver->SelectService(SERVICE_FEATURES_GSM));
        EXPECT_EQ(SWI(SwiRigBand)(), 11u);
        EXPECT_TRUE(m_driver->SelectService(SERVICE_FEATURES_AUTOMATIC));
        EXPECT_EQ(SWI(SwiRigBand)(), 0xFFFFu);
        // With the band unknown, the driver reports no service and an empty mask, and it refuses
        // to select, because it cannot compare the wish with the present state.
        SWI(SwiRigSetResult)("SwiGetBandInfo", 5);
        EXPECT_EQ(m_driver->GetServiceSelection(&mask), SERVICE_FEATURES_NONE);
        EXPECT_EQ(mask, 0u);
        EXPECT_FALSE(m_driver->SelectService(SERVICE_FEATURES_GSM));
        Delete(m_driver);
    }
}

// The library's power notification: the card was reset or lost its power. The manager hears it once an
// open, as a removal or, on a module that the power API serves, as a reset.
TEST_F(SierraModem, APowerNotificationIsReportedOnceAnOpen)
{
    struct CASE
    {
        BOOL bPowerApi;
        DWORD dwReport;
        DWORD dwOther;
    };
    for (const CASE& c : {CASE{FALSE, 23, 26}, CASE{TRUE, 26, 23}})
    {
        WaitingLog log;
        // The sink belongs to the fixture and lasts through both rounds, so the first round's
        // events have to go before the second one counts its own.
        m_sink.Clear();
        m_features.UseSierraPowerApi = c.bPowerApi;
        m_driver = Make();
        ASSERT_TRUE(Open(m_driver));
        for (BYTE value : {BYTE(1), BYTE(2)})
        {
            const BYTE power[12] = {24, 0, 0, 0, 0, 0, 0, 0, value, 0, 0, 0};
            SWI(SwiRigNotify)(power, sizeof(power));
        }
        // The wait is for the second record's log line and not for the event. The event comes with
        // the first record, and counting at that moment would not show that the second one was
        // held back.
        ASSERT_TRUE(log.WaitFor("GprsModemSierra: SWI_NOTIFY_Power (2)")) << "both were handled";
        EXPECT_EQ(m_sink.Count(c.dwReport), 1u) << c.bPowerApi;
        EXPECT_EQ(m_sink.Count(c.dwOther), 0u) << c.bPowerApi;

        // The next open hears it again.
        m_driver->CloseDevice();
        ASSERT_TRUE(Open(m_driver));
        const BYTE power[12] = {24, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0};
        SWI(SwiRigNotify)(power, sizeof(power));
        // The sink was not cleared after the reopening, so the event of the first open still
        // counts: one from each open makes two.
        EXPECT_TRUE(m_sink.WaitForCount(c.dwReport, 2)) << c.bPowerApi;
        Delete(m_driver);
    }
}

// What the port monitor heard the card write.
class HeardOnPort
{
public:
    // A plain function, as the driver's callback requires; the object comes in through the context
    // pointer. Only what was received is kept. Otherwise text that the driver wrote itself could
    // satisfy WaitFor and pass for the card's.
    static void Monitor(void* context, BYTE* data, DWORD length, PORT_MONITOR_DATA_TYPE kind)
    {
        auto* self = static_cast<HeardOnPort*>(context);
        if (kind != PORT_MONITOR_RX)
            return;
        std::lock_guard<std::mutex> lock(self->m_lock);
        // The bytes come with a length and are appended as they arrive, because a port may deliver
        // one line in pieces: "RI" and then "NG" are still found as "RING".
        self->m_text.append(reinterpret_cast<const char*>(data), length);
        self->m_changed.notify_all();
    }
    bool WaitFor(const std::string& text)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                                  [&] { return m_text.find(text) != std::string::npos; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_text;
};

// The card's AT port, which the driver borrows from the generic modem for monitoring, raw data and
// circuit-data dial-up, is a simulated card on a cable.
class SierraAtPort : public SierraModem
{
protected:
    // Each story has a port of its own, so that none meets what an earlier one left on its port.
    static UINT NextPort()
    {
        // googletest builds a new fixture for each story, so the member that calls this takes one
        // new number per story, from COM5 upwards.
        static UINT next = 5;
        return next++;
    }
    bool OpenOnAtPort(TestableSierra* driver)
    {
        const std::string port = "COM" + std::to_string(m_nAtPort);
        return driver->OpenDevice(port.c_str(), &m_sink, 115200);
    }
    static bool SendRaw(TestableSierra* driver, const char* text)
    {
        // Sends the characters without the terminator. The carriage return that ends a command is
        // not added, so the caller writes it into the text.
        return driver->SendRawData(reinterpret_cast<const BYTE*>(text),
                                   static_cast<DWORD>(std::strlen(text)));
    }
    size_t Heard(const std::string& line)
    {
        // Counts whole lines that are exactly equal, without the carriage return: "AT+CSQ" is not
        // counted as an "AT". The stories count "ATE0" in this way to tell how often the port was
        // opened, since each opening sends it.
        const auto lines = m_card.Received();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    // The transport's opens of the port so far, as its log tells them.
    static size_t PortOpens(const CLogCapture& log)
    {
        const auto lines = log.GetLines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                                 [](const CLogCapture::LINE& l)
                                                 { return l.text.find("OpenComm(") != std::string::npos; }));
    }

    // A profile that asks for circuit data with bearer 71, which the card takes.
    CUsrConnProfile CircuitProfile()
    {
        // The simulated card has to know this command before a connect sends it. The function uses
        // m_card, so it may run only once that member has been built.
        m_card.Answer("AT+CBST=71,0,1", "OK");
        CUsrConnProfile profile;
        profile.m_bValid = true;
        profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_CIRCUIT;
        profile.m_strBearerServiceType = "71";
        profile.m_strDialNumber = "+4930123456";
        return profile;
    }

    // The monitor's record outlives the driver, which the fixture deletes after the story.
    HeardOnPort m_heard;
    // The order of these members matters: the cable and the card need the port number, and the
    // profile needs the card to take its answer. They are built from top to bottom and destroyed
    // in reverse, the card before the cable.
    const UINT m_nAtPort = NextPort();
    rig::CNullModemCable m_cable{m_nAtPort};
    rig::CSimModem m_card{m_nAtPort};
    CUsrConnProfile m_circuit = CircuitProfile();
};

TEST_F(SierraAtPort, ARawSendBorrowsThePortAndHandsItBackWithTheRegistrationAsTheLibraryReportedIt)
{
    m_driver = Make();
    ASSERT_TRUE(OpenOnAtPort(m_driver));
    // The registration that the library reported, once the driver's thread has handled it.
    for (int i = 0; i < 500 && m_driver->RegStatus() != 1; ++i)
        ::Sleep(20);
    ASSERT_EQ(m_driver->RegStatus(), 1u);

    EXPECT_TRUE(SendRaw(m_driver, "AT+CSQ\r"));
    EXPECT_EQ(Heard("AT+CSQ"), 1u) << "the raw data reached the card over its AT port";
    EXPECT_EQ(m_driver->RegStatus(), 1u) << "handing the port back leaves the registration alone";
    EXPECT_EQ(m_driver->GetNwkOprIdValue(), "262010");
    EXPECT_TRUE(SendRaw(m_driver, "AT+CSQ\r"));
    EXPECT_EQ(Heard("ATE0"), 2u) << "each send opened the port afresh: the first one handed it back";
}

// The port monitor's thread and the event processor may borrow the port at once: a monitor that comes
// while a raw send opens the port waits for the send, which hands its port back, and then opens the port
// for itself; it is never opened twice at once.
TEST_F(SierraAtPort, AMonitorThatComesDuringARawSendWaitsForItAndThenKeepsThePort)
{
    CLogCapture log;
    m_driver = Make();
    ASSERT_TRUE(OpenOnAtPort(m_driver));
    // The unanswered command keeps the send busy for its full answer time, which leaves the
    // monitor a long stretch in which to come too early.
    m_card.Answer("AT+VRAW", ""); // the card never answers this one: the send waits out its time
    // Stops the send in the middle of opening the port. Only the next answer is held, so the
    // monitor's own "ATE0" later is answered normally.
    m_card.HoldNextAnswer("ATE0");
    const size_t opensBefore = PortOpens(log);
    bool sent = false;
    std::thread sender([&] { sent = SendRaw(m_driver, "AT+VRAW\r"); });
    // Kept in a variable and asserted only after both joins. An ASSERT here would leave the
    // function with a running thread.
    const bool held = m_card.WaitHeld(kEventWaitMs);
    std::atomic<bool> asking{false};
    std::thread monitor(
        [&]
        {
            asking = true;
            m_driver->SetMonitor(&HeardOnPort::Monitor, &m_heard);
        });
    // The flag shows only that the monitor's thread has started and is about to call SetMonitor.
    // The answer is released after that, so that the two really compete for the port.
    while (!asking)
        ::Sleep(1);
    m_card.ReleaseHeld();
    monitor.join();
    sender.join();
    ASSERT_TRUE(held) << "the raw send was opening the port when the monitor came";
    EXPECT_TRUE(sent);
    EXPECT_EQ(Heard("AT+VRAW"), 1u);
    EXPECT_EQ(Heard("ATE0"), 2u) << "the send's opening, then the monitor's own";
    // The log counts the transport's opens, the "ATE0" count the openings that the card saw. Both
    // have to be two, since a second open that failed on a busy port would never reach the card.
    EXPECT_EQ(PortOpens(log) - opensBefore, 2u);

    m_card.Inject("RING");
    EXPECT_TRUE(m_heard.WaitFor("RING")) << "the monitor has the port";
    EXPECT_TRUE(m_driver->SetMonitor(nullptr, nullptr));
    EXPECT_TRUE(SendRaw(m_driver, "AT\r"));
    EXPECT_EQ(Heard("ATE0"), 3u) << "the monitor's end handed the port back";
}

// A monitor that goes while a raw send waits for the card's answer leaves the port to the send: the
// send waits out its answer time, and only then is the port closed under it.
TEST_F(SierraAtPort, AMonitorThatGoesDuringARawSendLeavesThePortToItUntilItEnds)
{
    CLogCapture log;
    m_driver = Make();
    ASSERT_TRUE(OpenOnAtPort(m_driver));
    ASSERT_TRUE(m_driver->SetMonitor(&HeardOnPort::Monitor, &m_heard));
    m_card.Answer("AT+VRAW", ""); // never answered
    bool sent = false;
    std::thread sender([&] { sent = SendRaw(m_driver, "AT+VRAW\r"); });
    // Once the card has the command, the send is past its writing and waits for the answer. That
    // is the moment at which the monitor has to go.
    const bool heard = m_card.WaitForCommand("AT+VRAW", kEventWaitMs);
    m_driver->SetMonitor(nullptr, nullptr);
    sender.join();
    ASSERT_TRUE(heard);
    EXPECT_TRUE(sent);

    const auto lines = log.GetLines();
    const auto has = [](const char* text)
    { return [text](const CLogCapture::LINE& l) { return l.text.find(text) != std::string::npos; }; };
    const auto timedOut = std::find_if(lines.begin(), lines.end(), has("Response Timeout"));
    ASSERT_NE(timedOut, lines.end()) << "the send waited its whole answer time";
    EXPECT_NE(timedOut->text.find("[AT+VRAW"), std::string::npos) << timedOut->text;
    // The search ends just before the timeout line and gives back its end when it finds nothing,
    // so equality means that no close was logged before the send ran out. The search after it
    // covers the rest of the log, where the close has to be.
    EXPECT_EQ(std::find_if(lines.begin(), timedOut, has("CAtModemComm: CloseComm")), timedOut)
        << "the port was closed under the send";
    EXPECT_NE(std::find_if(timedOut, lines.end(), has("CAtModemComm: CloseComm")), lines.end())
        << "the monitor's end handed the port back after the send";
}

TEST_F(SierraAtPort, ACardThatLostPowerIsSentRawDataWithoutItsPortBeingOpened)
{
    m_driver = Make();
    ASSERT_TRUE(OpenOnAtPort(m_driver));
    ASSERT_TRUE(m_driver->SetMonitor(&HeardOnPort::Monitor, &m_heard));
    const BYTE power[12] = {24, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    SWI(SwiRigNotify)(power, sizeof(power));
    ASSERT_TRUE(m_sink.WaitFor(23)) << "the card is reported gone";
    // Setting the monitor opened the port and sent its "ATE0". That is cleared away, so the zero
    // counts below speak of the raw send alone.
    m_card.ClearReceived();
    SendRaw(m_driver, "AT+CSQ\r");
    EXPECT_EQ(Heard("ATE0"), 0u) << "the port is not opened again";
    EXPECT_EQ(Heard("AT+CSQ"), 0u) << "the port was closed when the power went";
}

// A profile that asks for circuit data is dialled through Remote Access on the card's AT port, with the
// profile's bearer in the modem's "UserInit" on NT.
TEST_F(SierraAtPort, ACircuitDataProfileIsDialledWithItsBearerAndHungUp)
{
    constexpr int kNtVersion = 7;
    constexpr char kClassKey[] =
        "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0043";
    // Reads the value afresh at each call and gives an empty string when the key or the value is
    // missing, so a driver that wrote nothing shows up as a failed comparison and not as an
    // exception.
    const auto userInit = [&]
    {
        CString value;
        try
        {
            CQDRegEntry(kClassKey, HKEY_LOCAL_MACHINE).GetValue("UserInit", value);
        }
        catch (const CQDException&)
        {
        }
        return value;
    };
    SetOSVersionOverride(kNtVersion);
    m_driver = Make();
    rig::CRasRig ras;
    // The tail of kClassKey, the modem's class and instance. The driver has to write "UserInit"
    // under the same key that the lambda reads.
    m_driver->SetDriverKeyValue("{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0043");
    ASSERT_TRUE(OpenOnAtPort(m_driver));
    ASSERT_TRUE(m_driver->SetUsrConnProfile(&m_circuit));

    const bool connected = m_driver->Connect(m_hWnd);
    // Put back before the result is asserted, so that a failed connect does not leave the changed
    // version to the stories after it.
    SetOSVersionOverride(0);
    ASSERT_TRUE(connected);
    EXPECT_EQ(Heard("AT+CBST=71,0,1"), 1u) << "the bearer went to the card over its AT port";
    EXPECT_STREQ(userInit(), "AT+CBST=71,0,1\r");
    EXPECT_EQ(ras.Status().dwDials, 1u);
    EXPECT_TRUE(m_driver->IsInRasConnect());
    m_card.ClearReceived();
    EXPECT_TRUE(SendRaw(m_driver, "AT\r"));
    // The list was cleared just before, so one "ATE0" means that the raw send had to open the port
    // itself. Had the driver kept it after sending the bearer, there would be none.
    EXPECT_EQ(Heard("ATE0"), 1u) << "the port was handed back before the dial";

    // The call's address and traffic are Remote Access's; the card's packet profiles stay untouched.
    ras.SetIpAddress(L"10.20.30.40");
    // The second figure is the one that comes back as bytes received. The three differ, so a
    // mix-up would be noticed.
    ras.SetStatistics(1200, 3400, 9600);
    EXPECT_TRUE(m_driver->GetIpAddress());
    EXPECT_EQ(m_driver->IpAddress(), 0x0A141E28u);
    m_driver->GetConnectionStatistics();
    EXPECT_EQ(m_driver->BytesReceived(), 3400u);
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiActivateProfile"), 0u);

    EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
    EXPECT_FALSE(m_driver->IsInRasConnect());
    EXPECT_EQ(ras.Status().dwConnections, 0u) << "the call was hung up through Remote Access";
}

TEST_F(SierraAtPort, ACircuitDataDialThatRemoteAccessRefusesFailsTheConnect)
{
    m_driver = Make();
    rig::CRasRig ras;
    ASSERT_TRUE(OpenOnAtPort(m_driver));
    ASSERT_TRUE(m_driver->SetUsrConnProfile(&m_circuit));
    m_sink.Clear();
    // Only the dial is made to fail; opening the port and sending the bearer go through as usual.
    ras.FailNextCall("RasDialW", ERROR_PORT_NOT_AVAILABLE);

    EXPECT_FALSE(m_driver->Connect(m_hWnd));
    ASSERT_TRUE(m_sink.WaitForDial(RAS_STATE_DISCONNECTED));
    // Remote Access's own error code is passed on in the dial report, and not replaced by a
    // general one such as the 651 of the packet route.
    EXPECT_EQ(m_sink.Dials().front().dwError, static_cast<DWORD>(ERROR_PORT_NOT_AVAILABLE));
    EXPECT_FALSE(m_driver->IsInRasConnect());
    // A circuit call that fails must not fall back to a packet session. The Disconnect that
    // follows still succeeds, although there is no call to hang up.
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiActivateProfile"), 0u);
    EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
}

} // namespace
