// The Novatel EV-DO card as the connection manager lives with it: the AT port against the simulated
// card, the second port through the stand-in nwv620.dll. Signal and service, the serving system,
// identity, provisioning in order and out of it, over-the-air activation, and a hung library call.
#include "cdma/cdma_modem_fixture.h"

#include "cdmasdk/novatel/cdma_modem_nwt_evdo.h"
#include "device/action_ids.h"
#include "nwv_rig.h"
#include "rig/kept_library.h"
#include "sim_cdma/sim_nwt_evdo_cdma.h"

using namespace cdmatest;
using namespace VelnorFsmGprs;

namespace
{

class Exposed : public CExposed<CdmaModemNwtEvdo>
{
public:
    using CdmaModemNwtEvdo::GetFwVersionValue;
    using CdmaModemNwtEvdo::GetHwVersionValue;
    using CdmaModemNwtEvdo::GetMSIDValue;
    using CdmaModemNwtEvdo::GetRevisionBuildDateValue;
    using CdmaModemNwtEvdo::m_bDevInfoValid;
    using CdmaModemNwtEvdo::m_bIotaInProgress;
    using CdmaModemNwtEvdo::m_bSecondaryPortOpen;
    using CdmaModemNwtEvdo::m_bUnlocked;
    using CdmaModemNwtEvdo::m_dwCardInfoRetries;
    using CdmaModemNwtEvdo::m_dwLastMipError;
    using CdmaModemNwtEvdo::m_nIotaQueryFailures;
    using CExposed::CExposed;
};

// The binding is one per process and reads its time-outs once: the service query gets a short one, so
// that a hung query is given up on soon.
class NwtEvdoEnvironment : public ::testing::Environment
{
public:
    // Loaded before any port is opened (see kept_library.h).
    NwtEvdoEnvironment() : m_library(L"nwv620.dll") {}
    void SetUp() override
    {
        ASSERT_TRUE(m_library.IsLoaded());
        m_timeouts.Set(HKEY_CURRENT_USER, "GetNetworkServiceInfo", "400");
    }
    rig::CKeptLibrary m_library;
    rig::CTimeoutValues m_timeouts;
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new NwtEvdoEnvironment);

class NwtEvdoTest : public ::testing::Test
{
protected:
    NwtEvdoTest() : m_abort(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_features.hAbortEvent = m_abort.get();
        m_features.CreatedByManager = 1;
        CDiagnostic::AddSink(&m_log);
    }
    ~NwtEvdoTest() override
    {
        if (HasFailure())
            ExplainFailure(m_log, m_card);
        SetEvent(m_abort.get());
        m_device.reset();
        CDiagnostic::RemoveSink(&m_log);
    }
    bool Open()
    {
        m_device.reset(new Exposed(nullptr, &m_features));
        return m_device->OpenDevice("COM5", &m_events, CALLER_BAUD);
    }
    std::vector<DWORD> EventIds()
    {
        std::vector<DWORD> ids;
        for (const CCdmaEvents::EVENT& e : m_events.Events())
            if (e.id != ACTION_GENERIC_REQUEST)
                ids.push_back(e.id);
        return ids;
    }
    // Answers the next AT+IOTA? as the card stands now.
    void PollIota() { m_device->QueryRegStatus(); }

    DEVICE_FEATURE_STRUCT m_features = {};
    rig::CHandle m_abort;
    rig::CNwvRig m_nwv;
    rig::CNullModemCable m_cable{CARD_PORT};
    rig::CSimNwtEvdoCdmaModem m_card{CARD_PORT};
    CLogCapture m_log;
    CCdmaEvents m_events;
    std::unique_ptr<Exposed, CDeleteDevice> m_device;
};

TEST_F(NwtEvdoTest, OpeningEnablesActivationAndReadsTheCardThroughTheLibrary)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: Novatel modem Initialized"));
    EXPECT_TRUE(m_card.WasReceived("AT+IOTA=1"));
    EXPECT_EQ(m_events.IotaStatuses(), std::vector<DWORD>{0});
    EXPECT_TRUE(m_device->m_bSecondaryPortOpen);
    EXPECT_EQ(m_device->m_dwCapabilities, 0x7fu);
    EXPECT_FALSE(m_device->m_bReleasePortForDial);
    EXPECT_EQ(m_nwv.Calls("mip_error_code_get"), 1);

    EXPECT_TRUE(m_device->QueryRevisionNumber());
    EXPECT_EQ(m_device->GetFwVersionValue(), "312");
    EXPECT_EQ(m_device->GetRevisionNumberIdentityValue(), "312, R312    ");
    EXPECT_EQ(m_device->GetRevisionBuildDateValue(), "Jan 02 2007, 10:20:30");
    EXPECT_EQ(m_device->GetHwVersionValue(), "4711");
    EXPECT_EQ(m_device->GetPhoneNum(), "5551230000");
    EXPECT_EQ(m_device->GetMSID(), "5551239999");

    // Opened again with activation enabled, the card reports it idle; closing gives the second port back.
    m_events.Clear();
    m_device->PreDelete();
    EXPECT_EQ(m_nwv.Calls("CloseSecondaryPort"), 1);
    ASSERT_TRUE(Open());
    EXPECT_EQ(m_events.IotaStatuses(), std::vector<DWORD>{1});
}

TEST_F(NwtEvdoTest, AFailedSecondPortFailsTheOpen)
{
    m_nwv.Force("OpenSecondaryPort", 9);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: Couldn't get secondary port number (9)"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: Init failed"));
    EXPECT_EQ(m_card.Received().size(), 0u) << "the AT port is not opened without the second port";
}

TEST_F(NwtEvdoTest, ServiceAndSignalComeFromTheLibrary)
{
    ASSERT_TRUE(Open());
    struct CASE
    {
        DWORD service, signal, roaming;
        bool connected;
        DWORD serviceType, regStatus, percent;
    };
    const CASE cases[] = {
        {0, 90, 0, false, 0x101, 2, 32},
        {6, 79, 1, false, 0x906, 5, 50},
        {6, 79, 1, true, 0x902, 7, 50},
        {5, 40, 0, false, 0x506, 1, 100},
        {5, 47, 0, false, 0x506, 1, 100},
        {3, 110, 0, false, 0x104, 1, 0},
        {6, 130, 0, false, 0x906, 1, 0},
        // Values that overflow a 32-bit scale read as no signal, not as full signal.
        {6, 30000000, 0, false, 0x906, 1, 0},
        {6, 0xFFFFFFF0, 0, false, 0x906, 1, 0},
    };
    for (const CASE& c : cases)
    {
        m_nwv.SetService(c.service, c.signal, c.roaming);
        m_device->m_bInRasConnect = c.connected;
        m_device->m_dwRegStatus = 7; // a value no case sets
        ASSERT_TRUE(m_device->QueryRssi());
        EXPECT_EQ(m_device->m_dwServiceType, c.serviceType) << c.service << "/" << c.signal;
        EXPECT_EQ(m_device->m_dwRegStatus, c.regStatus) << c.service << "/" << c.signal;
        EXPECT_EQ(m_device->m_dwSignalPercent, c.percent) << c.signal;
        EXPECT_EQ(m_device->m_nRssiDbm, int(c.signal));
    }
    m_device->m_bInRasConnect = false;
    m_nwv.Force("GetNetworkServiceInfo", 5);
    EXPECT_FALSE(m_device->QueryRssi());
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: GetNetworkServiceInfo failed (5)"));
}

TEST_F(NwtEvdoTest, TheServingSystemGivesTheSidAsOperatorAndCarrier)
{
    ASSERT_TRUE(Open());
    struct CASE
    {
        const char* answer;
        bool ok;
        const char* id;
    };
    for (const CASE& c : {CASE{"+CSS: ?, 4139", true, "4139"}, CASE{"+CSS: 1, PB, 99999", true, ""},
                          CASE{"+CSS: 1, CA, 2211", true, "2211"}, CASE{"+CSS: 1, PB", false, "2211"}})
    {
        m_card.Answer("AT+CSS?", std::string(c.answer) + "\nOK");
        EXPECT_EQ(m_device->QueryRegStatus(), c.ok) << c.answer;
        EXPECT_EQ(m_device->GetNwkOprIdValue(), c.id) << c.answer;
        EXPECT_EQ(m_device->GetCarrierValue(), c.id) << c.answer;
    }
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: unexpected format for AT+CSS: No NwkOprId '+CSS: 1, PB"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo:: AT+CSS failed"));
}

TEST_F(NwtEvdoTest, AnUnreadableMsidLeavesTheIdentityInvalidFiveTimes)
{
    ASSERT_TRUE(Open());
    m_nwv.Force("nam_min1_min2_read", 2);
    std::vector<bool> valid;
    for (int call = 0; call < 7; ++call)
    {
        m_device->QueryCardInfo(false);
        valid.push_back(m_device->m_bDevInfoValid != 0);
    }
    EXPECT_EQ(valid, (std::vector<bool>{false, false, false, false, false, true, true}));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: nam_min1_min2_read failed (2)"));
}

TEST_F(NwtEvdoTest, TheNamIsWrittenOnlyAfterTheCardIsUnlocked)
{
    ASSERT_TRUE(Open());
    // Out of order: nothing reaches the card.
    EXPECT_FALSE(m_device->SetPhoneNum("5557654321"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: SetPhoneNum( 5557654321 ) failed (0x0)"));
    EXPECT_EQ(m_nwv.Calls("nam_directory_number_write"), 0);

    EXPECT_FALSE(m_device->VerifyMSL("123456"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: MSL failed (0,0)"));
    EXPECT_FALSE(m_device->SetDeviceLock("123456"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: invalid unlock code"));
    EXPECT_FALSE(m_nwv.Nam().offLine);

    // In order: verified, unlocked off line, written and committed.
    EXPECT_TRUE(m_device->VerifyMSL("000000"));
    m_events.Clear();
    ASSERT_TRUE(m_device->SetDeviceLock("000000"));
    EXPECT_EQ(EventIds(), std::vector<DWORD>{ACTION_DETACH});
    EXPECT_TRUE(m_device->SetPhoneNum("5557654321"));
    EXPECT_TRUE(m_device->SetMSID("3105550000"));
    const rig::CNwvRig::NAM nam = m_nwv.Nam();
    EXPECT_EQ(nam.number, "5557654321");
    EXPECT_EQ(nam.msid, "3105550000");
    EXPECT_EQ(nam.checksums, 2);
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: SetMSID( 3105550000 ) succeeded "));

    // A write the card refuses is no success, nor is one whose commit fails.
    m_nwv.Force("min_checksum_write", 6);
    EXPECT_FALSE(m_device->SetMSID("3105550001"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: SetMSID( 3105550001 ) failed (0x6)"));
    m_nwv.Force("nam_directory_number_write", 4);
    EXPECT_FALSE(m_device->SetPhoneNum("5550000000"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: nam_directory_number_write failed (4)"));

    // The reset ends NAM programming: the manager takes the card for removed.
    m_events.Clear();
    EXPECT_TRUE(m_device->SetDeviceLock(nullptr));
    EXPECT_EQ(EventIds(), (std::vector<DWORD>{ACTION_ATTACH, ACTION_CARD_REMOVED}));
    EXPECT_FALSE(m_nwv.Nam().offLine);
}

TEST_F(NwtEvdoTest, AnUnlockThatFailsHalfWayGivesTheCardBack)
{
    ASSERT_TRUE(Open());
    // The card refuses the code the second time it is given.
    m_nwv.RefuseSpcFromCall(2);
    m_events.Clear();
    EXPECT_FALSE(m_device->SetDeviceLock("000000"));
    EXPECT_EQ(EventIds(), (std::vector<DWORD>{ACTION_DETACH, ACTION_ATTACH}));
    EXPECT_FALSE(m_device->m_bUnlocked);
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: Diag_SPC refused the code (0)"));
    EXPECT_FALSE(m_device->SetPhoneNum("5557654321"));
    m_nwv.RefuseSpcFromCall(0);

    m_nwv.Force("Switch_To_Offline_Mode", 3);
    m_events.Clear();
    EXPECT_FALSE(m_device->SetDeviceLock("000000"));
    EXPECT_EQ(EventIds(), (std::vector<DWORD>{ACTION_DETACH, ACTION_ATTACH}));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: Switch_To_Offline_Mode failed (3)"));

    // A reset that fails still reports the card gone.
    m_nwv.Force("Diag_Mode_Change", 5);
    m_events.Clear();
    EXPECT_FALSE(m_device->SetDeviceLock(nullptr));
    EXPECT_EQ(EventIds(), (std::vector<DWORD>{ACTION_ATTACH, ACTION_CARD_REMOVED}));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: Diag_Mode_Change failed (5)"));

    // A missing or malformed code never reaches the library.
    const int spcCalls = m_nwv.Calls("Diag_SPC");
    for (const char* code : {static_cast<const char*>(nullptr), "", "12a456"})
    {
        EXPECT_FALSE(m_device->VerifyMSL(code));
    }
    EXPECT_EQ(m_nwv.Calls("Diag_SPC"), spcCalls);
}

TEST_F(NwtEvdoTest, ActivationReportsItsStartAndEachEndOnce)
{
    ASSERT_TRUE(Open());
    m_events.Clear();
    EXPECT_TRUE(m_device->InitiateIOTA());
    EXPECT_TRUE(m_card.WasReceived("AT+IOTA=2"));
    PollIota();
    EXPECT_EQ(m_device->m_dwRegStatus, 8u);
    EXPECT_EQ(m_device->m_dwServiceType, 0x2100u);
    EXPECT_EQ(m_events.IotaStatuses(), std::vector<DWORD>{2});

    // Success: the card's success total moved.
    m_card.EndActivation(true);
    PollIota();
    EXPECT_EQ(m_events.IotaStatuses(), (std::vector<DWORD>{2, 4, 1}));

    // Failure: only the failure total moved.
    m_events.Clear();
    ASSERT_TRUE(m_device->InitiateIOTA());
    PollIota();
    m_card.EndActivation(false);
    PollIota();
    EXPECT_EQ(m_events.IotaStatuses(), (std::vector<DWORD>{2, 3, 1}));

    // Neither total moved: no success either.
    m_events.Clear();
    ASSERT_TRUE(m_device->InitiateIOTA());
    PollIota();
    m_card.WithEvdo([](rig::CNwtEvdoState& s) { s.inProgress = false; });
    PollIota();
    EXPECT_EQ(m_events.IotaStatuses(), (std::vector<DWORD>{2, 3, 1}));

    // A card that gives no totals: the end counts as a success.
    m_events.Clear();
    m_card.WithEvdo([](rig::CNwtEvdoState& s) { s.showTotals = false; });
    ASSERT_TRUE(m_device->InitiateIOTA());
    PollIota();
    m_card.WithEvdo([](rig::CNwtEvdoState& s) { s.inProgress = false; });
    PollIota();
    EXPECT_EQ(m_events.IotaStatuses(), (std::vector<DWORD>{2, 4, 1}));
}

TEST_F(NwtEvdoTest, AnActivationThatCannotStartIsReportedFalse)
{
    ASSERT_TRUE(Open());
    m_card.Answer("AT+IOTA=2", "ERROR");
    EXPECT_FALSE(m_device->InitiateIOTA());
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: Error with AT+IOTA=2"));
}

TEST_F(NwtEvdoTest, OnlyFailedActivationQueriesInARowStopTheQuestions)
{
    ASSERT_TRUE(Open());
    m_card.WithEvdo([](rig::CNwtEvdoState& s) { s.refuseQuery = true; });
    for (int poll = 0; poll < 10; ++poll)
        PollIota();
    EXPECT_EQ(m_device->m_nIotaQueryFailures, 10);
    // An answer in between starts the count again.
    m_card.WithEvdo([](rig::CNwtEvdoState& s) { s.refuseQuery = false; });
    PollIota();
    EXPECT_EQ(m_device->m_nIotaQueryFailures, 0);

    m_card.WithEvdo([](rig::CNwtEvdoState& s) { s.refuseQuery = true; });
    for (int poll = 0; poll < 11; ++poll)
        PollIota();
    m_card.ClearReceived();
    PollIota();
    EXPECT_FALSE(m_card.WasReceived("AT+IOTA?"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: Error with AT+IOTA?"));
}

TEST_F(NwtEvdoTest, AHungServiceQueryGetsExactlyOneRemoval)
{
    ASSERT_TRUE(Open());
    m_nwv.HangNext("GetNetworkServiceInfo");
    EXPECT_FALSE(m_device->QueryRssi());
    EXPECT_EQ(m_nwv.Calls("NotifyDeviceRemoval"), 1);
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: GetNetworkServiceInfo failed (16)"));
    // The next query is watched afresh and goes through.
    EXPECT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_nwv.Calls("NotifyDeviceRemoval"), 1);
}

TEST_F(NwtEvdoTest, TheEngineeringMenuBorrowsThePort)
{
    ASSERT_TRUE(Open());
    const UINT fromMenu = RegisterWindowMessageA("DevEngineeringMenuToClient");
    m_events.Clear();
    m_device->DriverWindowProc(fromMenu, 1, 0);
    EXPECT_EQ(EventIds(), std::vector<DWORD>{ACTION_DETACH});
    EXPECT_FALSE(m_device->m_bSecondaryPortOpen);
    EXPECT_TRUE(m_log.Contains("CdmaModemNwtEvdo: Request to release port"));

    m_events.Clear();
    m_device->DriverWindowProc(fromMenu, 2, 0);
    EXPECT_EQ(EventIds(), std::vector<DWORD>{ACTION_ATTACH});
    EXPECT_TRUE(m_device->m_bSecondaryPortOpen);
    EXPECT_EQ(m_device->m_dwRegStatus, 2u);
}

} // namespace
