// The Sierra Wireless CDMA 1x driver as the connection manager lives it, against the stand-in CDMA SDK:
// open with its notifications, identity and NAMs, signal from notifications, provisioning behind the MSL,
// a data call that the card makes and the driver waits for, and an over-the-air activation.
#include "cdmasdk/sierra/cdma_modem_sierra.h"

#include "sierra_driver_fixture.h"

#include "rig/null_modem_cable.h"
#include "sim_cdma/sim_cdma_modem.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

namespace
{

constexpr DWORD kIotaStatusRequest = 33;

#define CARD(name) RigControl<decltype(&name)>("Swi_Cdma1x.dll", #name)
#define PSA(name) RigControl<decltype(&name)>("SwiPsa.dll", #name)

// Opens what the tests need of the driver's insides.
class TestableSierra : public CdmaModemSierra
{
public:
    using CdmaModemSierra::CdmaModemSierra;
    void UseProfile(const char* dialNumber)
    {
        m_Profiles.resize(1);
        m_Profiles[0].m_bValid = true;
        m_Profiles[0].m_strDialNumber = dialNumber;
        m_pActiveProfile = &m_Profiles[0];
    }
    DWORD SignalPercentNow() const { return m_dwSignalPercent; }
    using GprsDevice::GetDeviceCarrierValue;
    using GprsDevice::GetFwVersionValue;
    using GprsDevice::GetImeiValue;
    bool InCall() const { return m_bInRasConnect != 0; }
    // The adapter's address, which no adapter of the test machine carries.
    bool GetIpAddress() override
    {
        return m_bAdapterUp ? (m_dwIpAddress = 0x0A000009, true) : CdmaModemSierra::GetIpAddress();
    }
    bool m_bAdapterUp = false;
    int IsAborted() override { return m_bAborted ? 1 : CdmaModemSierra::IsAborted(); }
    bool m_bAborted = false;
    // The registration words that the service and roaming notifications change.
    struct REGISTRATION
    {
        DWORD serviceType, regStatus, serviceState;
        bool inCall;
    };
    void SetRegistration(const REGISTRATION& r)
    {
        m_dwServiceType = r.serviceType;
        m_dwIdleServiceType = r.serviceType;
        m_dwRegStatus = r.regStatus;
        m_dwGprsRegStatus = r.regStatus;
        m_dwServiceState = r.serviceState;
        m_bInRasConnect = r.inCall ? 1 : 0;
    }
    DWORD ServiceType() const { return m_dwServiceType; }
    DWORD SavedServiceType() const { return m_dwIdleServiceType; }
    DWORD RegStatus() const { return m_dwRegStatus; }
    DWORD GprsRegStatus() const { return m_dwGprsRegStatus; }
    LONG HandleEvent(UINT id, LONG_PTR param) override
    {
        const LONG result = CdmaModemSierra::HandleEvent(id, param);
        if (id == sierra_sdk::SWI_NOTIFY_CallDisconnected)
            ::SetEvent(CallEndHandled());
        return result;
    }
};

class SierraCdmaModem : public CSierraDriverFixture<TestableSierra>
{
protected:
    void SetUp() override
    {
        // Held for the whole program: the card's own thread runs in the library.
        static const HMODULE hSdk = ::LoadLibraryA("Swi_Cdma1x.dll");
        static const HMODULE hPsa = ::LoadLibraryA("SwiPsa.dll");
        ASSERT_TRUE(hSdk && hPsa);
        CARD(SwiCdmaRigReset)();
        ::ResetEvent(CallEndHandled());
        BuildDriver(1);
    }
};

TEST_F(SierraCdmaModem, OpensWithItsNotificationsAndReadsItsIdentity)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiIsModemReady"), 11u)
        << "eleven calls, though the first succeeded";
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiNotify"), 6u) << "five common notifications and the 1x signal";
    EXPECT_TRUE(m_sink.WaitFor(22, kIotaStatusRequest, 1)) << "provisioning supported, no session";
    EXPECT_EQ(m_driver->GetNumNams(), 2);
    EXPECT_EQ(m_driver->GetActiveNam(), 0);
    ASSERT_TRUE(m_driver->QueryImei());
    EXPECT_STREQ(m_driver->GetImeiValue(), "80A1B2C3") << "the ESN in hexadecimal";
    EXPECT_STREQ(m_driver->GetPhoneNum(), "5551230001");
    EXPECT_STREQ(m_driver->GetMSID(), "3105551230");
    EXPECT_STREQ(m_driver->GetDeviceCarrierValue(), "Sprint");
    EXPECT_EQ(m_driver->GetLastMipError(), 0u) << "0xFFFF is no error";
    ASSERT_TRUE(m_driver->QueryRevisionNumber());
    EXPECT_STREQ(m_driver->GetFwVersionValue(), "p2005600") << "up to the first blank";
    CARD(SwiCdmaRigSetResult)("SwiGetFirmwareVersion", 5);
    ASSERT_TRUE(m_driver->QueryRevisionNumber());
    EXPECT_STREQ(m_driver->GetFwVersionValue(), "p2005600") << "a failed call leaves the identity alone";

    EXPECT_TRUE(m_driver->SetActiveNam(1));
    EXPECT_STREQ(m_driver->GetPhoneNum(), "5551230002");
    EXPECT_FALSE(m_driver->SetActiveNam(2)) << "only two NAMs";

    CARD(SwiCdmaRigSetActivated)(FALSE);
    EXPECT_STREQ(m_driver->GetPhoneNum(), "000000000000000000");
    EXPECT_STREQ(m_driver->GetMSID(), "0000000000000000000");
}

TEST_F(SierraCdmaModem, ASecondInstanceIsRefusedWithoutCallingTheLibrary)
{
    ExpectASecondInstanceRefused(CARD(SwiCdmaRigCallCount));
}

TEST_F(SierraCdmaModem, SignalNotificationsGiveThePercentOfTheTable)
{
    const struct
    {
        int magnitude;
        DWORD percent;
    } rows[] = {{75, 100}, {76, 70}, {79, 70}, {80, 50},  {84, 50},
                {85, 30},  {89, 30}, {90, 10}, {124, 10}, {125, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(CdmaModemSierra::SignalPercent(-row.magnitude), row.percent) << row.magnitude;

    ASSERT_TRUE(Open());
    CARD(SwiCdmaRigNotify)(2, 0, 84, 0);
    ASSERT_TRUE(m_sink.WaitFor(1));
    EXPECT_EQ(m_driver->SignalPercentNow(), 50u);
}

TEST_F(SierraCdmaModem, ProvisioningIsWrittenOnlyBehindTheMslAndCommittedWithAReset)
{
    ExpectProvisioningBehindTheMsl(
        {CARD(SwiCdmaRigCallCount), CARD(SwiCdmaRigSetResult), CARD(SwiCdmaRigNam)});
}

TEST_F(SierraCdmaModem, ACallWithoutAnAddressEndsWith718AndACancelWith631)
{
    SetNegotiateTime(1);
    ASSERT_TRUE(Open());
    m_driver->UseProfile("#777");
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    EXPECT_TRUE(m_driver->InCall());
    ASSERT_TRUE(m_sink.WaitFor(32, 14)) << "the card's PPP progress";
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 718)) << "the adapter never got an address";
    EXPECT_FALSE(m_driver->InCall());
    EXPECT_GE(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u);
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 651)) << "the card's own report of the call's end";
    ASSERT_TRUE(CARD(SwiCdmaRigWaitDelivered)(kEventWaitMs));

    m_sink.Clear();
    SetNegotiateTime(30);
    CARD(SwiCdmaRigSetResult)("SwiSetCallOriginateCmd", 0); // accepted, and the card stays silent
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 631));
    EXPECT_EQ(m_sink.Count(33), 1);
}

// The card confirms the hang-up of a timed-out call only once the caller has dialled again: that end
// is the earlier call's, and the new attempt goes on until it is cancelled.
TEST_F(SierraCdmaModem, TheLateEndOfAnEarlierCallLeavesTheNextAttemptAlone)
{
    SetNegotiateTime(1);
    ASSERT_TRUE(Open());
    m_driver->UseProfile("#777");
    CARD(SwiCdmaRigHoldDelivery)(TRUE);
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 718)) << "the adapter never got an address";

    m_sink.Clear();
    SetNegotiateTime(30);
    CARD(SwiCdmaRigSetResult)("SwiSetCallOriginateCmd", 0); // accepted, and the card stays silent
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    CARD(SwiCdmaRigHoldDelivery)(FALSE);
    ASSERT_TRUE(WaitCallEndHandled());
    EXPECT_TRUE(m_driver->InCall()) << "the attempt still runs";
    EXPECT_EQ(m_sink.Count(33), 0) << "no end reported for it: " << m_sink.Events();
    EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 631)) << m_sink.Events();
    EXPECT_EQ(m_sink.Count(33), 1);
}

TEST_F(SierraCdmaModem, TheCardEndingTheCallDuringTheWaitIsReportedOnce)
{
    ASSERT_TRUE(Open());
    m_driver->UseProfile("#777");
    CARD(SwiCdmaRigSetResult)("SwiSetCallOriginateCmd", 0);
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    CARD(SwiCdmaRigNotify)(15, 0, 3, 2);
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 679));
    EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
    EXPECT_EQ(m_sink.Count(33), 1) << "the woken thread posts no second event";
}

TEST_F(SierraCdmaModem, AnActivationReportsItsStartAndSuccess)
{
    SetNegotiateTime(5);
    ASSERT_TRUE(Open());
    m_sink.Clear();
    // The provisioning stand-in counts for the whole program, whatever ran before.
    const DWORD closesBefore = PSA(SwiPsaRigCallCount)("SWIPSA_Close");
    ASSERT_TRUE(m_driver->InitiateIOTA());
    ASSERT_TRUE(m_sink.WaitFor(17)) << "the manager lets go of the card";
    ASSERT_TRUE(m_sink.WaitFor(22, kIotaStatusRequest, 2)) << "the session runs once the call is up";
    ASSERT_TRUE(PSA(SwiPsaRigWaitCall)("SWIPSA_Init", kEventWaitMs));
    // The provisioning library's session result, as the connection manager's window hands it on.
    m_driver->DriverWindowProc(0x52C, 0, 1);
    ASSERT_TRUE(m_sink.WaitFor(22, kIotaStatusRequest, 4));
    EXPECT_TRUE(m_sink.WaitFor(13)) << "and takes it back";
    EXPECT_EQ(PSA(SwiPsaRigCallCount)("SWIPSA_Close"), closesBefore + 1);
}

TEST_F(SierraCdmaModem, AnActivationWhoseCallIsRefusedEndsAndGivesTheCardBack)
{
    ASSERT_TRUE(Open());
    CARD(SwiCdmaRigSetService)(0, 0);
    EXPECT_FALSE(m_driver->InitiateIOTA());
    EXPECT_TRUE(m_sink.WaitFor(22, kIotaStatusRequest, 3));
    EXPECT_TRUE(m_sink.WaitFor(13));
}

TEST_F(SierraCdmaModem, ACardThatResetsWhileItIsAwaitedDoesNotOpen)
{
    const struct
    {
        DWORD id; // reset or power
        DWORD readyCall;
    } cases[] = {{45, 1}, {46, 4}, {45, 11}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.readyCall);
        RenewDriver(CARD(SwiCdmaRigReset));
        m_sink.Clear();
        CARD(SwiCdmaRigResetDuringReady)(c.readyCall, c.id);
        EXPECT_FALSE(Open());
        EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiIsModemReady"), c.readyCall) << "no call after the reset";
        EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiApiClose"), 1u);
        EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiNotify"), 0u);
        EXPECT_TRUE(m_sink.WaitFor(15)) << "the card's reset is reported";
    }
    // A second reset before the next open is not queued again, though it signals the reset.
    CARD(SwiCdmaRigNotify)(45, 0, 0, 0);
    CARD(SwiCdmaRigNotify)(46, 0, 0, 0);
    CARD(SwiCdmaRigNotify)(2, 0, 84, 0);
    ASSERT_TRUE(m_sink.WaitFor(1));
    EXPECT_EQ(m_sink.Count(15), 1);
}

// The service, roaming, protocol-revision and EV-DO roaming notifications, each from a known
// registration: the service bits (and their saved copy), both registration statuses, and event 35 when
// the service changed.
TEST_F(SierraCdmaModem, TheServiceAndRoamingNotificationsFollowTheirRules)
{
    constexpr DWORD NONE = GprsDevice::SERVICE_STATE_NONE;
    constexpr DWORD SERVICE = GprsDevice::SERVICE_STATE_PACKET;
    struct CASE
    {
        DWORD id, value;
        TestableSierra::REGISTRATION before;
        DWORD serviceType, regStatus;
        bool bServiceChanged; // event 35
        const char* log;      // a line that the handling logs, or null
    };
    const CASE cases[] = {
        // service indication
        {5, 0, {0x106, 1, SERVICE, false}, 0x101, 2, true, "SWI_NOTIFY_ServiceIndication changed (0)"},
        {5, 0, {0x101, 2, NONE, false}, 0x101, 2, false, nullptr},
        {5, 1, {0x101, 2, NONE, false}, 0x104, 2, true, "SWI_NOTIFY_ServiceIndication changed (1)"},
        {5, 2, {0x101, 2, NONE, false}, 0x106, 2, true, nullptr},
        {5, 2, {0x104, 1, SERVICE, false}, 0x106, 1, false, nullptr},
        {5, 0, {0x502, 1, SERVICE, true}, 0x502, 1, false, nullptr}, // a call keeps its service type
        {5, 7, {0x106, 1, SERVICE, false}, 0x106, 1, false, "Unknown service indication (7)"},
        // roaming status
        {6, 0, {0x106, 5, SERVICE, false}, 0x106, 1, false, "SWI_NOTIFY_RoamingStatus changed"},
        {6, 0, {0x101, 2, NONE, false}, 0x101, 2, false, nullptr},
        {6, 2, {0x106, 1, SERVICE, false}, 0x106, 5, false, nullptr},
        {6, 1, {0x906, 1, SERVICE, false}, 0x906, 1, false, nullptr}, // EV-DO roams by its own
        {6, 3, {0x106, 1, SERVICE, false}, 0x106, 1, false, "Unknown roaming status (3)"},
        // protocol revision
        {19, 6, {0x106, 1, SERVICE, false}, 0x506, 1, true, "Detected 1xRTT service"},
        {19, 5, {0x506, 1, SERVICE, false}, 0x104, 1, true, "No 1xRTT service"},
        {19, 5, {0xD06, 1, SERVICE, false}, 0x906, 1, true, nullptr}, // EV-DO keeps the digital bit
        {19, 6, {0x506, 1, SERVICE, false}, 0x506, 1, false, nullptr},
        {19, 5, {0x502, 1, SERVICE, true}, 0x502, 1, false, nullptr},
        // EV-DO roaming: 0 is home (as for the roaming status), though logged as roaming
        {53, 0, {0x906, 5, SERVICE, false}, 0x906, 1, false, "Detected EVDO roaming"},
        {53, 1, {0x906, 1, SERVICE, false}, 0x906, 5, false, "Detected EVDO home"},
        {53, 1, {0x506, 1, SERVICE, false}, 0x506, 1, false, nullptr}, // without EV-DO service
    };
    ASSERT_TRUE(Open());
    CLogCapture log;
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.id << "/" << c.value << " from 0x" << std::hex << c.before.serviceType);
        m_driver->SetRegistration(c.before);
        m_sink.Clear();
        log.Clear();
        CARD(SwiCdmaRigNotify)(c.id, 0, c.value, 0);
        CARD(SwiCdmaRigNotify)(2, 0, 70, 0); // handled after it: the signal's event tells when
        ASSERT_TRUE(m_sink.WaitFor(1));
        EXPECT_EQ(m_driver->ServiceType(), c.serviceType);
        EXPECT_EQ(m_driver->SavedServiceType(), c.serviceType);
        EXPECT_EQ(m_driver->RegStatus(), c.regStatus);
        EXPECT_EQ(m_driver->GprsRegStatus(), c.regStatus);
        EXPECT_EQ(m_sink.Count(35), c.bServiceChanged ? 1 : 0);
        if (c.log)
        {
            EXPECT_TRUE(log.Contains(c.log));
        }
    }
    m_driver->SetRegistration({0x106, 1, SERVICE, false});
}

// The card's end of a call during the wait, by its reason: one event 33 with the reason's error, and
// the call is not hung up again, for the card has ended it.
TEST_F(SierraCdmaModem, TheCardsCallEndIsReportedWithItsReasonsError)
{
    const struct
    {
        DWORD reason, error;
    } cases[] = {{2, 679}, {3, 651}, {17, 756}, {18, 651}, {9, 651}};
    SetNegotiateTime(30);
    ASSERT_TRUE(Open());
    m_driver->UseProfile("#777");
    CARD(SwiCdmaRigSetCallComesUp)(FALSE);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reason);
        m_sink.Clear();
        ASSERT_TRUE(m_driver->Connect(m_hWnd));
        CARD(SwiCdmaRigNotify)(15, 0, 2, c.reason); // the state, then the reason
        ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, c.error)) << m_sink.Events();
        EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
        EXPECT_EQ(m_sink.Count(33), 1) << m_sink.Events();
        EXPECT_FALSE(m_driver->InCall());
    }
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 0u);
}

// However the wait for a call ends short of the call, or the device goes with its call up, the call
// that the card began is ended while the library's link is open, and a delete never opens it again.
TEST_F(SierraCdmaModem, ACallTheCardBeganIsEndedHoweverItsAttemptEnds)
{
    enum ENDING
    {
        BY_DISCONNECT,
        BY_NEXT_CONNECT,
        BY_DELETE,
    };
    const struct
    {
        const char* name;
        bool bConnected;
        ENDING ending;
        bool bCallUpAfter; // the next attempt's call
    } cases[] = {
        {"Disconnect during the wait", false, BY_DISCONNECT, false},
        {"the next Connect during the wait", false, BY_NEXT_CONNECT, true},
        {"a delete during the wait", false, BY_DELETE, false},
        {"a delete with the call connected", true, BY_DELETE, false},
    };
    SetNegotiateTime(30);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenewDriver(CARD(SwiCdmaRigReset));
        ASSERT_TRUE(Open());
        m_sink.Clear();
        m_driver->UseProfile("#777");
        StartCall(c.bConnected, CARD(SwiCdmaRigSetCallComesUp), CARD(SwiCdmaRigCallUp));
        switch (c.ending)
        {
        case BY_DISCONNECT:
            EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
            EXPECT_TRUE(m_sink.WaitFor(33, 0x2001, 631));
            break;
        case BY_NEXT_CONNECT:
            ASSERT_TRUE(m_driver->Connect(m_hWnd));
            break;
        case BY_DELETE:
            DeleteDriver();
            break;
        }
        EXPECT_EQ(CARD(SwiCdmaRigCallUp)() != FALSE, c.bCallUpAfter);
        EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u);
        EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiApiOpenEx"), 1u) << "the link is never opened again";
    }
}

// A Disconnect during the wait ends the card's call itself, once the connection thread has stopped, and
// says so; a card slow to answer the hang-up (longer than the thread is waited for) has its call ended
// once all the same.
TEST_F(SierraCdmaModem, ACancelledCallIsEndedOnceByTheDisconnect)
{
    SetNegotiateTime(30);
    for (const DWORD hangUpMs : {0u, 3500u})
    {
        SCOPED_TRACE(hangUpMs);
        RenewDriver(CARD(SwiCdmaRigReset));
        ASSERT_TRUE(Open());
        m_driver->UseProfile("#777");
        CARD(SwiCdmaRigSetHangUpTime)(hangUpMs);
        StartCall(false, CARD(SwiCdmaRigSetCallComesUp), CARD(SwiCdmaRigCallUp));
        m_sink.Clear();
        CLogCapture log;
        EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
        EXPECT_TRUE(m_sink.WaitFor(33, 0x2001, 631));
        EXPECT_TRUE(log.Contains("CdmaModemSierra: Disconnecting."));
        EXPECT_FALSE(log.Contains("Terminating thread")) << "the thread made no library call to wait for";
        EXPECT_FALSE(CARD(SwiCdmaRigCallUp)());
        EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u);
        EXPECT_FALSE(m_driver->InCall());
    }
}

// The 1x thread tells the time-out (718), whoever stops it meanwhile.
TEST_F(SierraCdmaModem, AStopLetsTheTimedOutCallsHangUpFinish)
{
    ExpectAStopLetsTheTimedOutCallsHangUpFinish(
        {CARD(SwiCdmaRigReset), CARD(SwiCdmaRigCallCount), CARD(SwiCdmaRigSetCallComesUp),
         CARD(SwiCdmaRigCallUp), CARD(SwiCdmaRigSetHangUpTime), CARD(SwiCdmaRigWaitHungUp)},
        [this]
        {
            if (!Open())
                return false;
            m_driver->UseProfile("#777");
            return true;
        },
        718);
}

TEST_F(SierraCdmaModem, AnAbortedDeviceDialsNothingAndSaysSo)
{
    ASSERT_TRUE(Open());
    m_driver->UseProfile("#777");
    m_driver->m_bAborted = true;
    EXPECT_FALSE(m_driver->Connect(m_hWnd));
    m_driver->m_bAborted = false;
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 0u);
    EXPECT_FALSE(m_driver->InCall());
}

// The card's AT port on the rig's cable, on the port that the driver is opened with.
class SierraCdmaModemWithAtPort : public SierraCdmaModem
{
protected:
    static constexpr UINT kAtPort = 9;
    rig::CNullModemCable m_cable{kAtPort};
    rig::CSimCdmaModem m_card{kAtPort};
};

// The open makes up no profile: the card's Mobile IP profiles are those read over its AT port, which the
// driver opens once the card's lock lets it, and a card whose AT port cannot be opened has none.
TEST_F(SierraCdmaModem, AnOpenMakesUpNoProfile)
{
    ASSERT_TRUE(Open());
    m_driver->QuerySimPinInfo(false); // no card answers on the port
    CUsrConnProfile profile;
    EXPECT_FALSE(m_driver->GetUSrConnProfile(0, profile));
    EXPECT_FALSE(profile.m_bValid);
    CUsrConnProfile settings;
    settings.m_bValid = true;
    settings.m_nProfile = -1;
    EXPECT_FALSE(m_driver->SetUsrConnProfile(&settings)) << "no profile takes the settings";
}

TEST_F(SierraCdmaModemWithAtPort, TheCardsProfilesAreReadOverItsAtPort)
{
    m_card.WithCdma(
        [](rig::CCdmaState& s)
        {
            s.profileRange = 2;
            s.profiles[1].nai = "one@velnor.example";
        });
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_driver->QuerySimPinInfo(false));
    ASSERT_TRUE(m_driver->StartNotification(true));
    CUsrConnProfile profile;
    ASSERT_TRUE(m_driver->GetUSrConnProfile(1, profile));
    EXPECT_STREQ(profile.m_strMipNai, "one@velnor.example");
    EXPECT_FALSE(m_driver->GetUSrConnProfile(2, profile)) << "the card holds two";
    ASSERT_TRUE(m_driver->GetUSrConnProfile(-1, profile));
    EXPECT_EQ(profile.m_nProfile, 0) << "the library's active profile";
}

} // namespace
