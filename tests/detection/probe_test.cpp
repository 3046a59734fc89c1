// Probing: the ports whose records ask for it are opened with scripted drivers, which answer as the
// test says; the verdicts are read back with GetDeviceInfo as a caller does.
#include "detection_fixture.h"

#include "detection/probe_notify.h"

#include "rig/null_modem_cable.h"

#include <support/sondrel/log_capture.h>

#include <thread>

namespace
{

const std::wstring kPort = L"Velnor Probe Port (COM41)";

// The connection manager's sink, as far as the probe is concerned.
class CManagerSink : public CDeviceNotify
{
public:
    void NotifyDeviceEvent(DWORD, void*) override { ++events; }
    int events = 0;
};

class Probing : public ScriptedDriversTest
{
protected:
    // One unmatched port, listed and matched so that it requires a probe.
    void PlugProbedPort(const std::wstring& name = kPort, const std::wstring& com = L"COM41")
    {
        m_devices.push_back(Plug(PortDescription(name, com)));
        DetectAll();
    }

    DWORD Probe(DEVICE_LIST& list, DWORD* found, WAN_DEV_DETECT_CALLBACK callback = nullptr,
                void* context = nullptr)
    {
        return ProbeDevicesEx(list.count, found, list.Records(), callback, context);
    }

    // A driver of the probed port, registered as the connection manager's open card.
    CScriptedDevice* OpenAsActive(DEVICE_LIST& list)
    {
        DEVICE_FEATURE_STRUCT features{};
        auto* active = new CScriptedDevice(WAN_DEV_GPRS_GENERIC, nullptr, &features);
        if (CDeviceManager::GetInstance()->SetActiveDevice(list.Find(kPort), active))
            return active;
        CBaseDevice::DeleteDevice(active);
        return nullptr;
    }

    DEVICE_SCRIPT& Script(DWORD type) { return CScriptedDevice::s_scripts[type]; }
    DEVICE_JOURNAL& Journal() { return CScriptedDevice::s_journal; }
};

TEST_F(Probing, ARecordWithoutATypeIsTriedOnceAsAGenericModemAndTakesWhatItRead)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    list.Find(kPort)->ReadExtendedInfo = 1;

    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(1u, found);
    EXPECT_EQ(std::vector<DWORD>{WAN_DEV_GPRS_GENERIC}, Journal().constructedTypes);
    EXPECT_EQ(std::vector<std::string>{"COM41"}, Journal().openedPorts);
    EXPECT_EQ(1, Journal().deleted) << "a probing driver lives for its probe only";

    DEVICE_LIST probed = ReadDeviceList();
    const WAN_DEVICE_INFO_STRUCT* record = probed.Find(kPort);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(WAN_DEV_GPRS_GENERIC, record->Interface);
    EXPECT_EQ(1, record->Probed);
    EXPECT_EQ(1, record->Supported);
    EXPECT_EQ(0, record->NotPresent);
    EXPECT_EQ(1, record->ExtendedInfoRead);
    EXPECT_EQ(L"Velnor", StringOf(*record, WAN_DEV_STR_MANUFACTURER));
    EXPECT_EQ(L"VW-100", StringOf(*record, WAN_DEV_STR_MODEL));
    EXPECT_EQ(L"R1.2", StringOf(*record, WAN_DEV_STR_REVISION));
    EXPECT_EQ(L"490154203237518", StringOf(*record, WAN_DEV_STR_IMEI));
    EXPECT_EQ(L"+15551230000", StringOf(*record, WAN_DEV_STR_OWN_NUMBER));
    EXPECT_EQ(L"COM41", StringOf(*record, WAN_DEV_STR_PORT_NAME));

    // Probed records are not probed again until the next enumeration.
    ASSERT_EQ(WAN_RESULT_OK, Probe(probed, &found));
    EXPECT_EQ(0u, found);
    EXPECT_EQ(1u, Journal().constructedTypes.size());
}

// Identity tells an empty string from none: a port whose first hardware ID is empty is found again in
// the list after its probe, so the verdict reaches the list and a caller.
TEST_F(Probing, APortWithAnEmptyHardwareIdKeepsItsVerdict)
{
    m_devices.push_back(Plug(PortDescription(kPort, L"COM41", {L""})));
    DetectAll();
    DEVICE_LIST list = FindSupported();
    ASSERT_NE(list.Find(kPort), nullptr);

    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(1u, found);
    DEVICE_LIST probed = ReadDeviceList();
    const WAN_DEVICE_INFO_STRUCT* record = probed.Find(kPort);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(1, record->Probed);
    EXPECT_EQ(1, record->Supported);
    EXPECT_EQ(L"VW-100", StringOf(*record, WAN_DEV_STR_MODEL));
}

TEST_F(Probing, AHandheldIsTriedAsGsmThenCdmaAndLosesItsTypeWhenNeitherAnswers)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    list.Find(kPort)->Features[WAN_DEV_FEAT_RIM_PROBE] = 1;
    Script(WAN_DEV_GPRS_RIM).strImei = "";
    Script(WAN_DEV_CDMA_RIM).nActiveProfile = -1;

    DWORD found = 7;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(0u, found);
    EXPECT_EQ((std::vector<DWORD>{WAN_DEV_GPRS_RIM, WAN_DEV_CDMA_RIM}), Journal().constructedTypes);
    DEVICE_LIST probedList = ReadDeviceList();
    const WAN_DEVICE_INFO_STRUCT* record = probedList.Find(kPort);
    EXPECT_EQ(WAN_DEV_NONE, record->Interface);
    EXPECT_EQ(1, record->NotPresent);
}

TEST_F(Probing, AHandheldThatAnswersAsCdmaKeepsTheCdmaType)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    list.Find(kPort)->Features[WAN_DEV_FEAT_RIM_PROBE] = 1;
    Script(WAN_DEV_GPRS_RIM).bReady = false;
    Script(WAN_DEV_CDMA_RIM).nActiveProfile = 0;

    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(1u, found);
    DEVICE_LIST probedList = ReadDeviceList();
    EXPECT_EQ(WAN_DEV_CDMA_RIM, probedList.Find(kPort)->Interface);
}

struct VERDICT_CASE
{
    const char* what;
    std::function<void(DEVICE_SCRIPT&)> script;
    BYTE probed;
};

class ProbeVerdicts : public Probing, public ::testing::WithParamInterface<VERDICT_CASE>
{
};

TEST_P(ProbeVerdicts, ADeviceThatDoesNotIdentifyItselfIsNotFound)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    GetParam().script(Script(WAN_DEV_GPRS_GENERIC));

    DWORD found = 9;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found)) << GetParam().what;
    EXPECT_EQ(0u, found) << GetParam().what;
    DEVICE_LIST probedList = ReadDeviceList();
    const WAN_DEVICE_INFO_STRUCT* record = probedList.Find(kPort);
    EXPECT_EQ(0, record->Supported) << GetParam().what;
    EXPECT_EQ(1, record->NotPresent) << GetParam().what;
    EXPECT_EQ(GetParam().probed, record->Probed) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeVerdicts,
    ::testing::Values(
        VERDICT_CASE{"busy port",
                     [](DEVICE_SCRIPT& s) { s.bOpens = false, s.eOpenError = OPEN_DEV_PORT_BUSY; }, 1},
        VERDICT_CASE{"not ready", [](DEVICE_SCRIPT& s) { s.bReady = false; }, 1},
        VERDICT_CASE{"no IMEI", [](DEVICE_SCRIPT& s) { s.strImei.clear(); }, 1},
        VERDICT_CASE{"empty model", [](DEVICE_SCRIPT& s) { s.strModel.clear(); }, 1},
        VERDICT_CASE{"empty manufacturer", [](DEVICE_SCRIPT& s) { s.strManufacturer.clear(); }, 1}));

TEST_F(Probing, ACardThatIsDialledUpIsFoundFromWhatItsDriverKnows)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    Script(WAN_DEV_GPRS_GENERIC).bReady = false;
    Script(WAN_DEV_GPRS_GENERIC).bInRasConnect = true;
    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(1u, found);
    DEVICE_LIST probedList = ReadDeviceList();
    EXPECT_EQ(L"VW-100", StringOf(*probedList.Find(kPort), WAN_DEV_STR_MODEL));
}

TEST_F(Probing, ATypeWithoutADriverIsNeverCountedAsFound)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    list.Find(kPort)->Interface = WAN_DEV_GPRS_SIERRA;
    CLogCapture log;
    DWORD found = 9;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(0u, found);
    EXPECT_TRUE(log.HasLine("WAN DM", "CDeviceManager: InitDevice: Unknown device type (3)"));
    list.Find(kPort)->Interface = WAN_DEV_DYNAMIC;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(0u, found);
    EXPECT_TRUE(log.HasLine("WAN DM", "CDeviceManager: InitDevice: Unknown device type (70)"))
        << "the plug-in device is built by the connection manager only";
    EXPECT_TRUE(Journal().constructedTypes.empty());
}

TEST_F(Probing, TheProbingFactoryBuildsTheFeatureRecordFromTheRecord)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    WAN_DEVICE_INFO_STRUCT* record = list.Find(kPort);
    record->Interface = WAN_DEV_GPRS_NOVATEL_31;
    record->Features[WAN_DEV_FEAT_CARD_TYPE] = 12;
    record->Features[WAN_DEV_FEAT_SCCS_SUPPORT] = 5;
    record->Features[WAN_DEV_FEAT_SPLIT_SMS_REQUESTS] = 1;
    record->Features[WAN_DEV_FEAT_SMS_MEMS] = 3;
    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    ASSERT_EQ(1u, Journal().features.size());
    const DEVICE_FEATURE_STRUCT& features = Journal().features[0];
    EXPECT_EQ(12u, features.CardType);
    EXPECT_EQ(COMM_TYPE_GATEWAY, features.CommType) << "type 31 always speaks through the gateway";
    EXPECT_EQ(1, features.SCCSSupport);
    EXPECT_EQ(1, features.SplitSmsRequests);
    EXPECT_EQ(0u, features.SmsReadOnly);
    EXPECT_EQ(0, features.CreatedByManager);
    EXPECT_EQ(CDeviceManager::GetInstance()->GetAbortEvent(), features.hAbortEvent);
}

TEST_F(Probing, TheOpenCardKeepsItsSinkAndWindowAfterAProbe)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    CManagerSink managerSink;
    const HWND managerWindow = reinterpret_cast<HWND>(0x1234);
    GprsDevice::m_pDeviceNotify = &managerSink;
    GprsDevice::m_hWnd = managerWindow;

    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(&managerSink, GprsDevice::m_pDeviceNotify);
    EXPECT_EQ(managerWindow, GprsDevice::m_hWnd);
    GprsDevice::m_pDeviceNotify = nullptr;
    GprsDevice::m_hWnd = nullptr;
}

TEST_F(Probing, TheActiveDeviceIsProbedWithoutOpeningItsPortAndStaysOpen)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    CScriptedDevice* active = OpenAsActive(list);
    ASSERT_TRUE(active);

    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(1u, found);
    EXPECT_TRUE(Journal().openedPorts.empty());
    EXPECT_EQ(0, Journal().deleted);
    EXPECT_EQ(1, Journal().readyQueries);

    // The connection manager clears it before deleting its driver, even while an abort is pending.
    AbortDeviceDetection(TRUE);
    EXPECT_TRUE(CDeviceManager::GetInstance()->SetActiveDevice(nullptr, nullptr));
    CBaseDevice::DeleteDevice(active);
    AbortDeviceDetection(FALSE);
    DetectAll();
    DEVICE_LIST again = FindSupported();
    ASSERT_EQ(WAN_RESULT_OK, Probe(again, &found));
    EXPECT_EQ(std::vector<std::string>{"COM41"}, Journal().openedPorts) << "no freed driver is reused";
}

TEST_F(Probing, TheActiveDeviceIsNotWithdrawnWhileAProbeOfAnotherThreadUsesIt)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    CScriptedDevice* active = OpenAsActive(list);
    ASSERT_TRUE(active);

    // The connection manager drops its card while the caller's own probe is asking that card.
    HANDLE cleared = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread manager;
    bool clearedInUse = true;
    Script(WAN_DEV_GPRS_GENERIC).onIdentify = [&](CBaseDevice*)
    {
        manager = std::thread(
            [cleared]
            {
                CDeviceManager::GetInstance()->SetActiveDevice(nullptr, nullptr);
                SetEvent(cleared);
            });
        // The clearing must wait for this probe: it may not end while the driver is in use.
        clearedInUse = WaitForSingleObject(cleared, 1000) == WAIT_OBJECT_0;
    };
    DWORD found = 0;
    std::thread caller([&] { Probe(list, &found); });
    caller.join();
    manager.join();
    CloseHandle(cleared);
    EXPECT_FALSE(clearedInUse);
    EXPECT_EQ(1u, found);
    CBaseDevice::DeleteDevice(active);
}

TEST_F(Probing, AnAbortDuringTheLastRecordEndsWith18AndLeavesItUnprobed)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    Script(WAN_DEV_GPRS_GENERIC).onIdentify = [](CBaseDevice*) { AbortDeviceDetection(TRUE); };

    DWORD found = 0;
    EXPECT_EQ(WAN_RESULT_ABORTED, Probe(list, &found));
    EXPECT_EQ(1, Journal().deleted);
    AbortDeviceDetection(FALSE);
    DEVICE_LIST probedList = ReadDeviceList();
    const WAN_DEVICE_INFO_STRUCT* record = probedList.Find(kPort);
    EXPECT_EQ(0, record->Probed);
}

TEST_F(Probing, AnAbortFromAnotherThreadStopsAProbeMidWay)
{
    PlugProbedPort(L"Velnor First (COM41)", L"COM41");
    PlugProbedPort(L"Velnor Second (COM42)", L"COM42");
    DEVICE_LIST list = FindSupported();
    HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Script(WAN_DEV_GPRS_GENERIC).onIdentify = [reached](CBaseDevice*)
    {
        SetEvent(reached);
        // The card takes its time; the abort event is what the driver's waits end on.
        WaitForSingleObject(CDeviceManager::GetInstance()->GetAbortEvent(), 10000);
    };
    std::thread aborter(
        [reached]
        {
            WaitForSingleObject(reached, 10000);
            AbortDeviceDetection(TRUE);
        });
    DWORD found = 0;
    EXPECT_EQ(WAN_RESULT_ABORTED, Probe(list, &found));
    aborter.join();
    CloseHandle(reached);
    EXPECT_EQ(1u, Journal().constructedTypes.size()) << "the second record is not begun";
}

// --- the password hand-over ---------------------------------------------------------------------------

struct PASSWORD_CALLER
{
    int calls = 0;
    DWORD lastType = 0;
    bool answer = true;
    DWORD handOverResult = 99;
};

void __stdcall AnswerPassword(DWORD type, WAN_DEV_DETECT_CALLBACK_STRUCT* info, void* context)
{
    auto* caller = static_cast<PASSWORD_CALLER*>(context);
    ++caller->calls;
    caller->lastType = type;
    WAN_DEV_DETECT_CALLBACK_STRUCT answer = *info;
    answer.PasswordGiven = caller->answer;
    wcscpy(answer.Password, L"s3cret");
    caller->handOverResult = SetSpecialPassword(answer);
}

TEST_F(Probing, AHandheldAsksForItsPasswordThroughTheCallerAndGetsTheAnswer)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    list.Find(kPort)->Features[WAN_DEV_FEAT_RIM_PROBE] = 1;
    Script(WAN_DEV_GPRS_RIM).bAskPassword = true;

    PASSWORD_CALLER caller;
    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found, &AnswerPassword, &caller));
    EXPECT_EQ(1, caller.calls);
    EXPECT_EQ(DWORD(WAN_DEV_DETECT_SPECIAL_PASSWORD), caller.lastType);
    EXPECT_EQ(WAN_RESULT_OK, caller.handOverResult);
    EXPECT_EQ(std::vector<std::string>{"s3cret"}, Journal().passwords);
}

TEST_F(Probing, ACancelledAnswerReachesTheDriverAsCancelled)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    list.Find(kPort)->Features[WAN_DEV_FEAT_RIM_PROBE] = 1;
    Script(WAN_DEV_GPRS_RIM).bAskPassword = true;
    PASSWORD_CALLER caller;
    caller.answer = false;
    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found, &AnswerPassword, &caller));
    EXPECT_EQ(std::vector<std::string>{"<cancelled>"}, Journal().passwords);
}

TEST_F(Probing, NoCallbackIsMadeForOtherEventsOrWithoutACallback)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    Script(WAN_DEV_GPRS_GENERIC).onIdentify = [](CBaseDevice*)
    {
        DEVICE_EVENT_PAIR pair{22, 0};
        GprsDevice::m_pDeviceNotify->NotifyDeviceEvent(22, &pair);
    };
    PASSWORD_CALLER caller;
    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found, &AnswerPassword, &caller));
    EXPECT_EQ(0, caller.calls);

    DetectAll();
    DEVICE_LIST again = FindSupported();
    again.Find(kPort)->Features[WAN_DEV_FEAT_RIM_PROBE] = 1;
    Script(WAN_DEV_GPRS_RIM).bAskPassword = true;
    ASSERT_EQ(WAN_RESULT_OK, Probe(again, &found));
    EXPECT_TRUE(Journal().passwords.empty());
}

TEST_F(Probing, AnAnswerForAnotherDeviceOrAfterTheProbeReachesNoDriver)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    list.Find(kPort)->Features[WAN_DEV_FEAT_RIM_PROBE] = 1;
    DWORD duringProbe = 99;
    DWORD whileDeleting = 99;
    Script(WAN_DEV_GPRS_RIM).onIdentify = [&duringProbe](CBaseDevice* device)
    {
        WAN_DEV_DETECT_CALLBACK_STRUCT answer{};
        answer.Type = WAN_DEV_DETECT_SPECIAL_PASSWORD;
        answer.DeviceInfo = nullptr;
        answer.Device = device;
        duringProbe = SetSpecialPassword(answer);
    };
    // By the time the driver is being deleted, no answer can reach it.
    WAN_DEVICE_INFO_STRUCT* target = list.Find(kPort);
    Script(WAN_DEV_GPRS_RIM).onPreDelete = [&whileDeleting, target](CBaseDevice* device)
    {
        WAN_DEV_DETECT_CALLBACK_STRUCT answer{};
        answer.Type = WAN_DEV_DETECT_SPECIAL_PASSWORD;
        answer.DeviceInfo = target;
        answer.Device = device;
        answer.PasswordGiven = 1;
        whileDeleting = SetSpecialPassword(answer);
    };
    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(WAN_RESULT_FAILED, duringProbe) << "an answer without a record";
    EXPECT_EQ(WAN_RESULT_FAILED, whileDeleting);
    EXPECT_TRUE(Journal().passwords.empty());

    WAN_DEV_DETECT_CALLBACK_STRUCT stray{};
    stray.Type = WAN_DEV_DETECT_SPECIAL_PASSWORD;
    stray.DeviceInfo = target;
    stray.Device = reinterpret_cast<CBaseDevice*>(target);
    EXPECT_EQ(WAN_RESULT_FAILED, SetSpecialPassword(stray));
}

// --- a probe over a real port -------------------------------------------------------------------------

// A driver that opens its COM port as every serial driver does, so that a port held by another program
// fails the open.
class CPortOpeningDevice : public CScriptedDevice
{
public:
    CPortOpeningDevice(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
        : CScriptedDevice(WAN_DEV_GPRS_GENERIC, hWnd, features)
    {
    }
    ~CPortOpeningDevice() override
    {
        if (m_hPort != INVALID_HANDLE_VALUE)
            CloseHandle(m_hPort);
    }
    bool OpenDevice(const char* port, long param) override
    {
        const std::string path = std::string("\\\\.\\") + (port ? port : "");
        m_hPort =
            CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_hPort == INVALID_HANDLE_VALUE)
        {
            m_eOpenError = GetLastError() == ERROR_SHARING_VIOLATION ? OPEN_DEV_PORT_BUSY : OPEN_DEV_NO_ERROR;
            return false;
        }
        return CScriptedDevice::OpenDevice(port, param);
    }

private:
    HANDLE m_hPort = INVALID_HANDLE_VALUE;
};

const DEVICE_DRIVER_ROW kPortDrivers[] = {
    {WAN_DEV_GPRS_GENERIC, &CreateDriver<CPortOpeningDevice>, false, false},
};

TEST_F(Probing, APortHeldByAnotherProgramIsProbedOnceAndNotAgain)
{
    CDeviceDriverTableScope drivers(kPortDrivers);
    rig::CBusyPort busy(43);
    PlugProbedPort(L"Velnor Busy (COM43)", L"COM43");
    CLogCapture log;
    DEVICE_LIST list = FindSupported();
    DWORD found = 9;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(0u, found);
    EXPECT_TRUE(log.HasLine("WAN DM", "CDeviceManager: Probing port COM43 error 1"));
    DEVICE_LIST probedList = ReadDeviceList();
    const WAN_DEVICE_INFO_STRUCT* record = probedList.Find(L"Velnor Busy (COM43)");
    EXPECT_EQ(1, record->Probed);
    EXPECT_EQ(0, record->Supported);
    EXPECT_EQ(1, record->NotPresent);
    EXPECT_EQ(1u, Journal().constructedTypes.size());
}

TEST_F(Probing, ACardOnACableIsOpenedAndFound)
{
    CDeviceDriverTableScope drivers(kPortDrivers);
    rig::CNullModemCable cable(44);
    PlugProbedPort(L"Velnor Cable (COM44)", L"COM44");
    DEVICE_LIST list = FindSupported();
    DWORD found = 0;
    ASSERT_EQ(WAN_RESULT_OK, Probe(list, &found));
    EXPECT_EQ(1u, found);
    DEVICE_LIST probedList = ReadDeviceList();
    EXPECT_EQ(1, probedList.Find(L"Velnor Cable (COM44)")->Supported);
}

} // namespace

namespace
{

// --- the end of the device manager at process detach ---------------------------------------------------

TEST_F(Probing, ShutdownDoesNotWaitForACallThatIgnoresTheAbort)
{
    PlugProbedPort();
    DEVICE_LIST list = FindSupported();
    HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A driver stuck in a call that no abort ends holds the detection lock.
    Script(WAN_DEV_GPRS_GENERIC).onIdentify = [reached, release](CBaseDevice*)
    {
        SetEvent(reached);
        WaitForSingleObject(release, 20000);
    };
    DWORD probeResult = 0;
    std::thread prober(
        [&]
        {
            DWORD found = 0;
            probeResult = Probe(list, &found);
        });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reached, 10000));

    const DWORD started = GetTickCount();
    CDeviceManager::DestroyInstance();
    EXPECT_LT(GetTickCount() - started, 5000u) << "detach returns although the lock is held";

    SetEvent(release);
    prober.join();
    EXPECT_EQ(WAN_RESULT_ABORTED, probeResult) << "the call saw the abort that DestroyInstance set";
    CloseHandle(reached);
    CloseHandle(release);

    // A later use makes a new device manager.
    CLogCapture log;
    EXPECT_EQ(WAN_RESULT_OK, AbortDeviceDetection(FALSE));
    EXPECT_TRUE(log.HasLine("WAN DM", "CDeviceManager: Device Manager created."));
    EXPECT_GT(DetectAll(), 0u);
}

TEST(DeviceManagerLife, AnIdleManagerEndsAtOnceAndIsMadeAgainOnUse)
{
    CDeviceManager::GetInstance();
    CLogCapture log;
    CDeviceManager::DestroyInstance();
    EXPECT_TRUE(log.HasLine("WAN DM", "CDeviceManager: Device Manager is being shut down"));
    CDeviceManager::DestroyInstance(); // nothing left to end
    EXPECT_NE(nullptr, CDeviceManager::GetInstance());
}

} // namespace
