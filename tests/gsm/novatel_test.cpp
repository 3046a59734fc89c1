// The Novatel GSM driver over the stand-in gateway library, with the Novatel dialect of the simulated
// card behind the gateway's AT port and the stand-in Remote Access behind its dial.
#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"
#include "gsm/novatel/gprs_modem_novatel.h"

#include "nwt_gateway_rig.h"
#include "ras_rig.h"
#include "sim_modem/novatel_modem.h"

#include <memory>
#include <thread>

using namespace gsmtest;

namespace
{

// Takes the driver through opening, queries, power switching and dialling, and checks the values
// it keeps and the AT commands that reach the card. The tests put the card or the gateway into a
// chosen state, call the driver, then read its getters, the captured log and the list of received
// commands. The dial tests also need a driver key and an active profile, and wait on the sink or
// the dial window before they look at a result.
constexpr char DRIVER_KEY[] = "{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0031";
constexpr DWORD EVENT_CONNECTED = 32;

// The using declarations make inherited members public and take over the constructors. Nothing is
// overridden, so the tests run the driver's own code.
class CTestNovatel : public GprsModemNovatel
{
public:
    using GprsModemNovatel::GetCarrierValue;
    using GprsModemNovatel::GetIccIdValue;
    using GprsModemNovatel::GetNwkOprIdValue;
    using GprsModemNovatel::GetPowerLevelValue;
    using GprsModemNovatel::GetServiceTypeValue;
    using GprsModemNovatel::GetSupportedPowerLevelValue;
    using GprsModemNovatel::GprsModemNovatel;
    using GprsModemNovatel::m_dwGatewayCardType;
    using GprsModemNovatel::m_pActiveProfile;
    using GprsModemNovatel::QueryService;
    using GprsModemNovatel::SetCarrierValue;
    using GprsModemNovatel::SetDriverKeyValue;
    using GprsModemNovatel::SetPowerLevelValue;
};

// unique_ptr calls this only for a pointer that is not null. PreDelete comes first, while the
// driver object is still whole.
struct CDeleteNovatel
{
    void operator()(CTestNovatel* device) const
    {
        device->PreDelete();
        GprsDevice::DeleteDevice(device);
    }
};

CUsrConnProfile PacketProfile()
{
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_strEntryName = "Velnor GPRS";
    profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
    profile.m_strApn = "internet";
    return profile;
}

class NovatelTest : public ::testing::Test
{
protected:
    // The event is manual-reset and starts unsignalled, so once the destructor sets it, it stays
    // set for every waiter. The log sink is added before a driver exists, which lets a test see
    // messages from the opening itself.
    NovatelTest() : m_abort(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_features.SmsReadOnly = 0x4003;
        m_features.hAbortEvent = m_abort.get();
        m_features.CreatedByManager = 1;
        m_features.CommType = COMM_TYPE_GATEWAY;
        CDiagnostic::AddSink(&m_log);
    }
    // A failed test prints its evidence before the teardown can add to it. The abort event is set
    // before the driver goes, so that a wait on it ends, and the log sink is removed last because
    // the driver can still log while it is deleted.
    ~NovatelTest() override
    {
        if (HasFailure())
        {
            for (const CLogCapture::LINE& line : m_log.GetLines())
                std::printf("log: %s\n", line.line.c_str());
            for (const std::string& line : m_card.Received())
                std::printf("card heard: %s\n", line.c_str());
        }
        SetEvent(m_abort.get());
        m_device.reset();
        CDiagnostic::RemoveSink(&m_log);
    }

    bool Open()
    {
        m_device.reset(new CTestNovatel(m_window.Handle(), &m_features));
        return m_device->OpenDevice("COM5", &m_sink, CALLER_BAUD);
    }
    // Takes a plain function pointer, so only a lambda without captures fits; a test that needs
    // captures calls WithNovatel on the card itself.
    void SetNovatel(void (*change)(rig::CNovatelCardState&))
    {
        m_card.WithNovatel([&](rig::CNovatelCardState& s) { change(s); });
    }

    DEVICE_FEATURE_STRUCT m_features = {};
    rig::CHandle m_abort;
    rig::CNullModemCable m_cable{CARD_PORT};
    rig::CNovatelSimModem m_card{CARD_PORT};
    rig::CNwtGatewayRig m_gateway{"COM5"};
    rig::CRasRig m_ras;
    rig::CRasDialWindow m_window;
    CLogCapture m_log;
    CEventSink m_sink;
    std::unique_ptr<CTestNovatel, CDeleteNovatel> m_device;
};

TEST_F(NovatelTest, OpensThroughTheGatewayAndIsReadyWhileTheGatewayAllowsCommands)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_log.Contains("GprsModemNovatel: Novatel Gateway Initialized"));
    EXPECT_TRUE(m_card.WasReceived("ATE0"));
    EXPECT_EQ(m_device->m_dwGatewayCardType, 0x31u);
    EXPECT_TRUE(m_device->IsDeviceReady());
    // Readiness follows the gateway's permission at the moment of the call, not a value kept from
    // the opening. The permission is given back before the ICCID query sends its command.
    m_gateway.Set(NWTRIG_AT_ALLOWED, false);
    EXPECT_FALSE(m_device->IsDeviceReady());
    m_gateway.Set(NWTRIG_AT_ALLOWED, true);

    ASSERT_TRUE(m_device->QueryIccId());
    EXPECT_TRUE(m_card.WasReceived("AT$NWICCID?"));
    EXPECT_STREQ(m_device->GetIccIdValue(), "98103254769810325476");
}

TEST_F(NovatelTest, AFirstFailedOpenResetsTheCardOnceThroughTheGateway)
{
    // With this off the opening fails even after a reset. Exactly one InitCard_DLL call shows that
    // the driver retries once and then gives up.
    m_gateway.Set(NWTRIG_SECONDARY_OPENS, false);
    EXPECT_FALSE(Open());
    EXPECT_EQ(m_gateway.Calls("InitCard_DLL"), 1u);
    EXPECT_TRUE(m_log.Contains("GprsModemNovatel: Attempting to reset the card and try again..."));
    EXPECT_TRUE(m_log.Contains("GprsModemNovatel: Init failed"));
}

TEST_F(NovatelTest, TheAccessTechnologyAnswerGivesSelectionAndServiceType)
{
    ASSERT_TRUE(Open());
    struct CASE
    {
        int mode;
        int network;
        bool answered;
        DWORD selection;
        DWORD serviceType;
    };
    // Modes 0, 1 and 2 come back as selections 1, 2 and 4. The network number picks the service
    // type: mode 1 gives 0x10016 with network 3 and 0x14 with network 4. Network 9 is unknown: the
    // query fails and selection and support stay 0, yet the service type becomes 0x11.
    const CASE cases[] = {
        {2, 6, true, 4, 0x16}, {0, 0, true, 1, 0x11},    {1, 3, true, 2, 0x10016}, {1, 4, true, 2, 0x14},
        {0, 5, true, 1, 0x12}, {0, 2, true, 1, 0x10012}, {0, 9, false, 0, 0x11},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.network);
        m_card.WithNovatel(
            [&](rig::CNovatelCardState& s)
            {
                s.ratMode = c.mode;
                s.ratNetwork = c.network;
            });
        SERVICE_FEATURES_ENUM selection = SERVICE_FEATURES_NONE;
        DWORD supported = 0;
        DWORD serviceType = 0;
        EXPECT_EQ(m_device->QueryRAT(&selection, &supported, &serviceType), c.answered);
        EXPECT_EQ(DWORD(selection), c.selection);
        EXPECT_EQ(supported, c.answered ? 7u : 0u);
        EXPECT_EQ(serviceType, c.serviceType);
    }
    EXPECT_TRUE(m_log.Contains("GprsModemNovatel: Unexpected format in $NWRAT processing"));
}

TEST_F(NovatelTest, SelectingUmtsOnlyFromAutomaticSendsTheModeAndAnUnsupportedSelectionIsRefused)
{
    ASSERT_TRUE(Open());
    SetNovatel([](rig::CNovatelCardState& s) { s.ratMode = 0; });
    ASSERT_TRUE(m_device->SelectService(static_cast<SERVICE_FEATURES_ENUM>(4)));
    EXPECT_TRUE(m_card.WasReceived("AT$NWRAT=2,2"));
    EXPECT_EQ(m_card.WithNovatel([](rig::CNovatelCardState& s) { return s.ratMode; }), 2);

    // Drops the AT$NWRAT=2,2 sent above, so that the last check looks only at the refused call.
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->SelectService(static_cast<SERVICE_FEATURES_ENUM>(8)));
    EXPECT_TRUE(m_log.Contains("GprsModemNovatel: SelectService unsupported 0x0008"));
    EXPECT_FALSE(m_card.WasReceived("AT$NWRAT="));
}

TEST_F(NovatelTest, TheTechnologiesInUseMakeTheServiceType)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->QueryService());
    EXPECT_TRUE(m_card.WasReceived("AT$CNTI=1"));
    EXPECT_EQ(m_device->GetServiceTypeValue(), 0x76u);
}

TEST_F(NovatelTest, ARadioSwitchedOffByHardwareRefusesPowerChangesWithoutSendingThem)
{
    SetNovatel([](rig::CNovatelCardState& s) { s.hardwareRadioOn = false; });
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->QuerySupportedPowerLevel());
    EXPECT_EQ(m_device->GetSupportedPowerLevelValue(), 0x8012u);
    ASSERT_TRUE(m_device->QueryPowerLevel());
    EXPECT_EQ(m_device->GetPowerLevelValue(), WAN_DEV_POWER_DISABLED);
    EXPECT_EQ(m_device->SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_FAILED);
    EXPECT_FALSE(m_card.WasReceived("AT$NWWDIS="));
}

TEST_F(NovatelTest, RadioPowerIsSwitchedThroughNwwdisAndThreeFailedQueriesReportNoLevel)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->QuerySupportedPowerLevel());
    EXPECT_EQ(m_device->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_OK);
    EXPECT_TRUE(m_card.WasReceived("AT$NWWDIS=0"));
    ASSERT_TRUE(m_device->QueryPowerLevel());
    EXPECT_EQ(m_device->GetPowerLevelValue(), WAN_DEV_POWER_OFF);

    // The first two failures keep the last known level, OFF here, and the third in a row replaces
    // it with NONE. A single lost answer therefore does not change the level.
    m_card.Answer("AT$NWWDIS?", "ERROR");
    EXPECT_FALSE(m_device->QueryPowerLevel());
    EXPECT_FALSE(m_device->QueryPowerLevel());
    EXPECT_EQ(m_device->GetPowerLevelValue(), WAN_DEV_POWER_OFF);
    EXPECT_FALSE(m_device->QueryPowerLevel());
    EXPECT_EQ(m_device->GetPowerLevelValue(), WAN_DEV_POWER_NONE);
}

TEST_F(NovatelTest, AnOperatorWithoutANameShowsTheSimsProviderNameWhole)
{
    ASSERT_TRUE(Open());
    // The answer carries no operator name, so the driver falls back on AT+CSPN?. The name expected
    // below contains a blank, which shows that it is not cut after the first word.
    m_card.Answer("AT+COPS?", "+COPS: 0\nOK");
    ASSERT_TRUE(m_device->QueryCarrier());
    EXPECT_TRUE(m_card.WasReceived("AT+CSPN?"));
    EXPECT_STREQ(m_device->GetCarrierValue(), "Velnor Mobile");
}

TEST_F(NovatelTest, TheOperatorIsWaitedForAsLongAsTheGatewayTakesAndEveryCommandMustBeAnswered)
{
    // Longer than a card on a serial port is given for an operator read.
    constexpr DWORD GATEWAY_DELAY_MS = 3500;
    ASSERT_TRUE(Open());
    m_card.HoldNextAnswer("AT+COPS?");
    // The query blocks this thread, so another one has to release the answer. WaitHeld has a time
    // limit, so the thread ends and join returns even if the command never arrives.
    std::thread release(
        [&]
        {
            if (m_card.WaitHeld(EVENT_TIMEOUT_MS))
            {
                ::Sleep(GATEWAY_DELAY_MS);
                m_card.ReleaseHeld();
            }
        });
    // EXPECT and not ASSERT: an early return would destroy a thread that is still joinable, which
    // ends the program.
    EXPECT_TRUE(m_device->QueryCarrierInfo());
    release.join();
    EXPECT_STREQ(m_device->GetNwkOprIdValue(), "26201");
    EXPECT_STREQ(m_device->GetCarrierValue(), "Velnor Mobile");

    // A card that refuses the format switch is not read in the format it kept.
    m_card.Answer("AT+COPS=3*", "ERROR");
    EXPECT_FALSE(m_device->QueryCarrierInfo());
}

class NovatelDialTest : public NovatelTest
{
protected:
    void Prepare()
    {
        ASSERT_TRUE(Open());
        m_device->SetDriverKeyValue(DRIVER_KEY);
        m_device->m_pActiveProfile = &m_profile;
    }
    CUsrConnProfile m_profile = PacketProfile();
};

TEST_F(NovatelDialTest, TheGatewayDialsTheEntryAndTheThreadReportsTheConnection)
{
    Prepare();
    ASSERT_TRUE(m_device->Connect(m_window.Handle()));
    // Connect returns before the dial is finished, so the test waits for the event before it takes
    // the newest entry of the list.
    ASSERT_TRUE(m_sink.WaitFor(EVENT_CONNECTED));
    const CEventSink::EVENT event = m_sink.Events().back();
    EXPECT_EQ(event.pair.dwFirst, RAS_STATE_CONNECTED);
    EXPECT_EQ(event.pair.dwSecond, 0u);
    HWND hWnd = nullptr;
    UINT message = 0;
    EXPECT_EQ(m_gateway.LastDialEntry(&hWnd, &message), "Velnor GPRS");
    EXPECT_EQ(hWnd, m_window.Handle());
    EXPECT_EQ(message, UINT(WM_RASDIALEVENT));
    EXPECT_TRUE(m_device->IsInRasConnect());
    EXPECT_TRUE(m_log.Contains("GprsModemNovatel: Rasdial OK"));
    // SMS stays usable: the gateway keeps the AT port open during the call.
    EXPECT_TRUE(m_device->IsSmsOkDuringRasConn());
    EXPECT_TRUE(m_device->IsDeviceReady());

    ASSERT_TRUE(m_device->Disconnect(m_window.Handle(), false));
    EXPECT_EQ(m_gateway.Calls("NwtRasHangUp_DLL"), 1u);
    EXPECT_FALSE(m_device->IsInRasConnect());
    EXPECT_TRUE(m_log.Contains("GprsModemNovatel: PDP context released"));
}

TEST_F(NovatelDialTest, ADialCancelledBeforeItConnectsIsNeverReportedConnected)
{
    Prepare();
    m_ras.ScriptNextDial(RASRIG_DIAL_HANG);
    ASSERT_TRUE(m_device->Connect(m_window.Handle()));
    // Waits until the dial has reached the device, so that Disconnect meets a dial in progress and
    // not one that has yet to start.
    ASSERT_TRUE(m_window.WaitForState(RASCS_ConnectDevice, EVENT_TIMEOUT_MS));

    ASSERT_TRUE(m_device->Disconnect(m_window.Handle(), false));
    EXPECT_EQ(m_gateway.Calls("NwtRasCancelDial_DLL"), 1u);
    m_device->CloseDevice();
    EXPECT_TRUE(m_log.Contains("GprsModemNovatel: Connection attempt canceled"));
    EXPECT_EQ(m_sink.Count(EVENT_CONNECTED), 0);
}

TEST_F(NovatelDialTest, TheDriverIsDeletedOnlyAfterItsConnectionThreadHasEnded)
{
    Prepare();
    m_ras.ScriptNextDial(RASRIG_DIAL_HANG);
    ASSERT_TRUE(m_device->Connect(m_window.Handle()));
    ASSERT_TRUE(m_window.WaitForState(RASCS_ConnectDevice, EVENT_TIMEOUT_MS));
    // There is no Disconnect first and the abort event is not yet set, so it is the deletion
    // itself that cancels the dial. The cancel message has to be in the log by the time reset
    // returns.
    m_device.reset();
    EXPECT_TRUE(m_log.Contains("GprsModemNovatel: Connection attempt canceled"));
    EXPECT_EQ(m_sink.Count(EVENT_CONNECTED), 0);
}

} // namespace
