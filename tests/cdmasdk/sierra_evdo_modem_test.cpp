// The Sierra Wireless EV-DO driver as the connection manager lives it, against the stand-in EV-DO
// library: open with its notifications and IOTA capability, identity and position, provisioning behind
// the MSL, a network-adapter call that the driver waits for, activation sessions, the lock code and the
// Mobile IP profiles.
#include "cdmasdk/sierra_evdo/cdma_modem_sierra_evdo.h"

#include "sierra_driver_fixture.h"

#include "rig/null_modem_cable.h"
#include "sim_cdma/sim_cdma_modem.h"
#include "support/sondrel/log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace
{

constexpr DWORD kIotaStatusRequest = 33;
constexpr DWORD kFailed = 5;

#define CARD(name) RigControl<decltype(&name)>("swi_evdomx.dll", #name)

// Opens what the tests need of the driver's insides.
class TestableEvdo : public CdmaModemSierraEvdo
{
public:
    using CdmaModemSierraEvdo::CdmaModemSierraEvdo;
    // The adapter's address, which no adapter of the test machine carries.
    bool GetIpAddress() override
    {
        return m_bAdapterUp ? (m_dwIpAddress = 0x0A000009, true) : CdmaModemSierraEvdo::GetIpAddress();
    }
    bool m_bAdapterUp = false;
    // Whether the driver has handled a call-end notification of the card since the last wait.
    LONG HandleEvent(UINT id, LONG_PTR param) override
    {
        const LONG result = CdmaModemSierraEvdo::HandleEvent(id, param);
        if (id == sierra_sdk::SWI_NOTIFY_CallDisconnected)
            ::SetEvent(CallEndHandled());
        if (id == sierra_sdk::SWI_NOTIFY_CallByteCounter)
        {
            std::lock_guard<std::mutex> lock(m_countsLock);
            m_sentCounts.push_back(reinterpret_cast<const DWORD*>(param)[1]);
            m_countsChanged.notify_all();
        }
        return result;
    }
    // The sent-byte counts of the byte-counter notifications handled so far, once there are `count`.
    std::vector<DWORD> WaitSentCounts(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_countsLock);
        m_countsChanged.wait_for(lock, std::chrono::milliseconds(kEventWaitMs),
                                 [&] { return m_sentCounts.size() >= count; });
        return m_sentCounts;
    }
    bool InCall() const { return m_bInRasConnect != 0; }
    bool NdisMode() const { return m_bNdisMode; }
    bool MonitorPortOpen() const { return m_bMonitorPortOpen; }
    bool IotaRunning() const { return m_bIotaActive; }
    DWORD RegStatus() const { return m_dwRegStatus; }
    DWORD ServiceType() const { return m_dwServiceType; }
    const std::vector<CUsrConnProfile>& Profiles() const { return m_Profiles; }
    CUsrConnProfile* ActiveProfile() const { return m_pActiveProfile; }
    CString HomeCarrier() const { return m_strAccessText; }
    DWORD HomeSid() const { return m_dwAccessValue; }
    using GprsDevice::GetCarrierValue;
    using GprsDevice::GetImeiValue;
    using GprsDevice::GetModemIdentifyValue;

private:
    std::mutex m_countsLock;
    std::condition_variable m_countsChanged;
    std::vector<DWORD> m_sentCounts;
};

class SierraEvdoModem : public CSierraDriverFixture<TestableEvdo>
{
protected:
    void SetUp() override
    {
        // Held for the whole program: the card's own thread runs in the library.
        static const HMODULE hLibrary = ::LoadLibraryA("swi_evdomx.dll");
        ASSERT_NE(hLibrary, nullptr);
        CARD(SwiCdmaRigReset)();
        ::ResetEvent(CallEndHandled());
        SetNegotiateTime(1);
        BuildDriver(5);
    }
    // Opens and reads the profiles, as the manager does after an open.
    void OpenWithProfiles()
    {
        ASSERT_TRUE(Open());
        ASSERT_TRUE(m_driver->StartNotification(true));
    }
    // A new call that the card accepts and then leaves silent, waited for up to 30 seconds.
    void StartASilentCall()
    {
        m_sink.Clear();
        SetNegotiateTime(30);
        CARD(SwiCdmaRigSetCallComesUp)(FALSE);
        ASSERT_TRUE(m_driver->Connect(m_hWnd));
    }
    // Disconnect releases the waiting thread at once, which ends the attempt with 631; the card's
    // confirmation of the hang-up may follow, without an error of its own.
    void ExpectACancelEndsWith631Once()
    {
        EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
        ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 631));
        EXPECT_EQ(m_sink.Count(33, 0x2001, 631), 1);
        EXPECT_EQ(m_sink.Count(33), m_sink.Count(33, 0x2001, 631) + m_sink.Count(33, 0x2001, 0));
    }
    CUsrConnProfile CardProfile(int number)
    {
        CUsrConnProfile profile;
        EXPECT_TRUE(m_driver->GetUSrConnProfile(number, profile));
        return profile;
    }
};

TEST_F(SierraEvdoModem, OpensWithItsNotificationsAndReadsItsIdentity)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiIsModemReady"), 11u)
        << "eleven calls, though the first succeeded";
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiNotify"), 12u) << "ten, and the two of provisioning";
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetNDISPrefMode"), 1u) << "the dial-up mode asked for";
    EXPECT_TRUE(m_sink.WaitFor(22, kIotaStatusRequest, 1)) << "provisioning on, no session";
    ASSERT_TRUE(m_driver->QueryCardInfo(true));
    EXPECT_STREQ(m_driver->GetModemIdentifyValue(), "AC595");
    EXPECT_STREQ(m_driver->GetImeiValue(), "80A1B2C3") << "the ESN in hexadecimal";
    EXPECT_STREQ(m_driver->GetPhoneNum(), "5551230001");
    EXPECT_STREQ(m_driver->GetMSID(), "3105551230");
    EXPECT_STREQ(m_driver->HomeCarrier(), "Sprint");
    EXPECT_EQ(m_driver->HomeSid(), 4139u);
    ASSERT_TRUE(m_driver->QueryRegStatus());
    EXPECT_EQ(m_driver->RegStatus(), 1u);
    EXPECT_STREQ(m_driver->GetCarrierValue(), "4139") << "a CDMA card's carrier is its SID";
    CARD(SwiCdmaRigSetResult)("SwiGetTechSID", kFailed);
    EXPECT_FALSE(m_driver->QueryRegStatus());

    CARD(SwiCdmaRigSetActivated)(FALSE);
    EXPECT_STREQ(m_driver->GetPhoneNum(), "000000000000000000");
    EXPECT_STREQ(m_driver->GetMSID(), "0000000000000000000");
}

TEST_F(SierraEvdoModem, ACardWithoutProvisioningOpensWithoutItsNotifications)
{
    CARD(SwiEvdoRigSetIota)(1, 0);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_sink.WaitFor(22, kIotaStatusRequest, 0));
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiNotify"), 10u);
    EXPECT_FALSE(m_driver->InitiateIOTA());
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiStartIOTASession"), 0u);
}

TEST_F(SierraEvdoModem, ASecondInstanceIsRefusedWithoutCallingTheLibrary)
{
    ExpectASecondInstanceRefused(CARD(SwiCdmaRigCallCount));
}

TEST_F(SierraEvdoModem, TheBaseStationsPositionIsGivenInDegreesMinutesAndSeconds)
{
    const struct
    {
        LONG quarters;
        LONG degrees, minutes, secondsX1000;
    } rows[] = {
        {144000, 10, 0, 0},
        {-1000, 0, 4, 10000}, // the sign is carried by the degrees alone
        {5, 0, 0, 1000},      // quarter seconds are dropped
        {-(4 * 3600 * 122 + 4 * 60 * 19 + 4 * 48), -122, 19, 48000},
    };
    for (const auto& row : rows)
    {
        const WAN_GPS_COORDINATE c = CdmaModemSierraEvdo::CoordinateFromQuarterSeconds(row.quarters);
        EXPECT_EQ(c.lDegrees, row.degrees) << row.quarters;
        EXPECT_EQ(c.lMinutes, row.minutes) << row.quarters;
        EXPECT_EQ(c.lSecondsX1000, row.secondsX1000) << row.quarters;
    }
    EXPECT_EQ(m_driver->GetGPSData(nullptr), WAN_RESULT_FAILED);
    ASSERT_TRUE(Open());
    WAN_DEV_GPS_DATA data = {};
    data.dwVersion = 1;
    data.dwSize = sizeof(data);
    ASSERT_EQ(m_driver->GetGPSData(&data), WAN_RESULT_OK);
    EXPECT_EQ(data.Latitude.lDegrees, 47);
    EXPECT_EQ(data.Latitude.lMinutes, 36);
    EXPECT_EQ(data.Longitude.lDegrees, -122);
    EXPECT_EQ(data.dwInfoType, static_cast<DWORD>(WAN_DEV_GPS_INFO_BASE_STATION));
    EXPECT_NE(data.FixTime.wYear, 0);
    CARD(SwiCdmaRigSetResult)("SwiGetTechBSInfo", kFailed);
    EXPECT_EQ(m_driver->GetGPSData(&data), WAN_RESULT_FAILED);
    EXPECT_EQ(m_driver->SetGPSInfoType(WAN_DEV_GPS_INFO_NONE), WAN_RESULT_INVALID_VALUE);
}

TEST_F(SierraEvdoModem, ProvisioningIsWrittenOnlyBehindTheMslAndCommittedWithAReset)
{
    ExpectProvisioningBehindTheMsl(
        {CARD(SwiCdmaRigCallCount), CARD(SwiCdmaRigSetResult), CARD(SwiCdmaRigNam)});
}

TEST_F(SierraEvdoModem, AnAdapterCallIsConnectedOnceTheAdapterHasAnAddress)
{
    OpenWithProfiles();
    m_driver->m_bAdapterUp = true;
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    ASSERT_TRUE(m_sink.WaitFor(32, 14)) << "the card's PPP progress";
    ASSERT_TRUE(m_sink.WaitFor(32, 0x2000, 0));
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 1u);
    EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
    EXPECT_FALSE(m_driver->InCall());
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u);
}

TEST_F(SierraEvdoModem, ACallWithoutAnAddressEndsWith718AndACancelWith631)
{
    OpenWithProfiles();
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    EXPECT_TRUE(m_driver->InCall());
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 718)) << "the adapter never got an address";
    EXPECT_FALSE(m_driver->InCall());
    ASSERT_TRUE(WaitCallEndHandled()) << "the card confirms the driver's hang-up";

    StartASilentCall();
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiGetCallConnectionState"), 2u);
    ExpectACancelEndsWith631Once();
}

// The card confirms the hang-up of a timed-out call only once the caller has dialled again: that end
// is the earlier call's, and the new attempt goes on until it is cancelled.
TEST_F(SierraEvdoModem, TheLateEndOfAnEarlierCallLeavesTheNextAttemptAlone)
{
    OpenWithProfiles();
    CARD(SwiCdmaRigHoldDelivery)(TRUE);
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 718)) << "the adapter never got an address";

    StartASilentCall();
    CARD(SwiCdmaRigHoldDelivery)(FALSE);
    ASSERT_TRUE(WaitCallEndHandled());
    EXPECT_TRUE(m_driver->InCall()) << "the attempt still runs";
    EXPECT_EQ(m_sink.Count(33), 0) << "no end reported for it";
    ExpectACancelEndsWith631Once();
}

// The card may confirm a hang-up before the command that asked for it has returned: that end is still
// the driver's own. A timed-out attempt ends with 718 alone, and the call that a new attempt ends first
// is not reported as failed by the card.
TEST_F(SierraEvdoModem, ATimedOutCallWhoseHangUpTheCardConfirmsAtOnceEndsWith718Alone)
{
    OpenWithProfiles();
    CARD(SwiCdmaRigConfirmHangUpFirst)(CallEndHandled());
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 718)) << "the adapter never got an address";
    EXPECT_EQ(m_sink.Count(33), 1) << "the confirmation of the hang-up is no end of its own";
}

TEST_F(SierraEvdoModem, ACallEndedAtOnceForTheNextOneIsNotReportedAsFailed)
{
    OpenWithProfiles();
    CARD(SwiCdmaRigConfirmHangUpFirst)(CallEndHandled());
    StartASilentCall();
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u) << "the silent call is hung up";
    EXPECT_EQ(m_sink.Count(33, 0x2001, 651), 0) << "no failure of the card's for the driver's hang-up";
}

TEST_F(SierraEvdoModem, ACallThatIsStillUpIsEndedBeforeTheNextOne)
{
    OpenWithProfiles();
    CARD(SwiCdmaRigSetCallComesUp)(FALSE);
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u) << "the first call is hung up";
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallOriginateCmd"), 2u);
}

TEST_F(SierraEvdoModem, ARefusedCallEndsWith668AndLeavesNoCallBehind)
{
    OpenWithProfiles();
    CARD(SwiCdmaRigSetResult)("SwiSetCallOriginateCmd", kFailed);
    EXPECT_FALSE(m_driver->Connect(m_hWnd));
    EXPECT_TRUE(m_sink.WaitFor(33, 0x2001, 668));
    EXPECT_EQ(m_sink.Count(33), 1);
    EXPECT_FALSE(m_driver->InCall());
    m_sink.Clear();
    CUsrConnProfile invalid = *m_driver->ActiveProfile();
    m_driver->ActiveProfile()->m_bValid = false;
    EXPECT_FALSE(m_driver->Connect(m_hWnd));
    EXPECT_FALSE(m_driver->InCall()) << "a refused call leaves no call flag";
    *m_driver->ActiveProfile() = invalid;
}

TEST_F(SierraEvdoModem, TheCardEndingTheCallDuringTheWaitIsReportedOnce)
{
    OpenWithProfiles();
    SetNegotiateTime(30);
    CARD(SwiCdmaRigSetCallComesUp)(FALSE);
    ASSERT_TRUE(m_driver->Connect(m_hWnd));
    CARD(SwiCdmaRigNotify)(15, 0, 3, 2);
    ASSERT_TRUE(m_sink.WaitFor(33, 0x2001, 679));
    EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
    EXPECT_EQ(m_sink.Count(33, 0x2001, 631), 0) << "the woken thread posts no second end";
    EXPECT_EQ(m_sink.Count(33), m_sink.Count(33, 0x2001, 679) + m_sink.Count(33, 0x2001, 0));
}

TEST_F(SierraEvdoModem, AnActivationReportsItsStartAndItsEnd)
{
    for (const DWORD endStatus : {0u, 1u})
    {
        SCOPED_TRACE(endStatus);
        CARD(SwiCdmaRigReset)();
        CARD(SwiEvdoRigSetIota)(0, endStatus);
        ASSERT_TRUE(Open());
        m_sink.Clear();
        ASSERT_TRUE(m_driver->InitiateIOTA());
        EXPECT_TRUE(m_sink.WaitFor(22, kIotaStatusRequest, 2));
        EXPECT_TRUE(m_sink.WaitFor(22, kIotaStatusRequest, endStatus == 0 ? 4 : 3));
        ASSERT_TRUE(CARD(SwiCdmaRigWaitDelivered)(kEventWaitMs));
        EXPECT_FALSE(m_driver->IotaRunning());
        m_driver->CloseDevice();
    }
}

// The card's notifications reach the driver one at a time and in the card's order: a session's end
// handled before its start would leave the session running for ever.
TEST_F(SierraEvdoModem, TheCardsNotificationsAreHandledInTheirOrder)
{
    ASSERT_TRUE(Open());
    std::vector<DWORD> sent;
    CARD(SwiCdmaRigHoldDelivery)(TRUE);
    for (DWORD count = 1; count <= 16; ++count)
    {
        CARD(SwiCdmaRigNotify)(sierra_sdk::SWI_NOTIFY_CallByteCounter, 0, count, 0);
        sent.push_back(count);
    }
    CARD(SwiCdmaRigHoldDelivery)(FALSE);
    EXPECT_EQ(m_driver->WaitSentCounts(sent.size()), sent);
}

TEST_F(SierraEvdoModem, AnActivationThatCannotStartIsNotLeftRunning)
{
    ASSERT_TRUE(Open());
    CARD(SwiCdmaRigSetResult)("SwiStartIOTASession", kFailed);
    EXPECT_FALSE(m_driver->InitiateIOTA());
    EXPECT_TRUE(m_sink.WaitFor(22, kIotaStatusRequest, 3));
    EXPECT_FALSE(m_driver->IotaRunning());
    ASSERT_TRUE(m_driver->QueryRegStatus());
    EXPECT_NE(m_driver->RegStatus(), 8u) << "the card is not reported as in activation";
}

TEST_F(SierraEvdoModem, TheLockCodeUnlocksTheCardOnlyWhenTheCardSaysSo)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_driver->SetSimSecurity("", true));
    EXPECT_TRUE(m_driver->QuerySimPinInfo(true));
    EXPECT_TRUE(m_sink.WaitFor(16)) << "switched on, and not locked now";
    EXPECT_EQ(m_driver->GetSimStatus(), 3u);
    EXPECT_FALSE(m_driver->SetPin("9999", "")) << "a wrong code";
    CARD(SwiCdmaRigSetResult)("SwiGetLockStatus", 0);
    EXPECT_TRUE(m_driver->SetPin("1234", ""));
    CARD(SwiCdmaRigSetResult)("SwiLockModem", 0); // accepted, and the card stays locked
    CARD(SwiCdmaRigSetResult)("SwiGetLockStatus", 0xFFFFFFFF);
    EXPECT_TRUE(m_driver->ChgPin("4321", "1234", 0));
}

TEST_F(SierraEvdoModem, TheProfilesAreReadAndAChangedOneIsWrittenBack)
{
    OpenWithProfiles();
    ASSERT_EQ(m_driver->Profiles().size(), 2u);
    EXPECT_EQ(m_driver->GetActiveProfile(), 1);
    ASSERT_NE(m_driver->ActiveProfile(), nullptr) << "found again in the new cache";
    EXPECT_EQ(m_driver->ActiveProfile(), &m_driver->Profiles()[1]);
    CUsrConnProfile profile = CardProfile(1);
    EXPECT_STREQ(profile.m_strMipNai, "second@evdo.example");
    EXPECT_STREQ(profile.m_strMipPrimaryHa, "0A000003") << "addresses in hexadecimal";
    EXPECT_STREQ(profile.m_strMipMnHaSpi, "256");

    const unsigned writesBefore = CARD(SwiCdmaRigCallCount)("SwiPstSetDsMipGenUser");
    EXPECT_TRUE(m_driver->SetUsrConnProfile(&profile)) << "unchanged";
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiPstSetDsMipGenUser"), writesBefore);

    const struct
    {
        const char* home;
        const char* primary;
        bool written;
        DWORD homeValue, primaryValue;
    } rows[] = {
        {"0A0000FF", "0A000003", true, 0x0A0000FF, 0x0A000003},
        {"10.0.0.9", "192.168.1.2", true, 0x0A000009, 0xC0A80102}, // a dotted address is read as one
        {"10.0.0", "0A000003", false, 0x0A000009, 0xC0A80102},
        {"not an address", "0A000003", false, 0x0A000009, 0xC0A80102},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.home);
        CUsrConnProfile changed = CardProfile(1);
        changed.m_strMipHomeAddr = row.home;
        changed.m_strMipPrimaryHa = row.primary;
        EXPECT_EQ(m_driver->SetUsrConnProfile(&changed), row.written);
        char nai[80] = {};
        DWORD home = 0;
        DWORD primary = 0;
        ASSERT_TRUE(CARD(SwiEvdoRigProfile)(1, nai, sizeof(nai), &home, &primary));
        EXPECT_EQ(home, row.homeValue);
        EXPECT_EQ(primary, row.primaryValue);
        EXPECT_STREQ(nai, "second@evdo.example");
    }

    CUsrConnProfile first = CardProfile(0);
    first.m_strMipNai = "other@evdo.example";
    EXPECT_FALSE(m_driver->SetUsrConnProfile(&first)) << "profile 0 may not be altered";
    CARD(SwiCdmaRigSetResult)("SwiPstSetDsMipActiveProf", kFailed);
    CUsrConnProfile failing = CardProfile(0);
    failing.m_strMipNai = "x@evdo.example";
    failing.m_nProfile = 0;
    EXPECT_FALSE(m_driver->SetUsrConnProfile(&failing))
        << "a failed restore of the active profile is not hidden";
}

TEST_F(SierraEvdoModem, TheScanGrowsItsCacheForACardWithManyProfiles)
{
    CARD(SwiEvdoRigSetProfileCount)(11);
    OpenWithProfiles();
    EXPECT_EQ(m_driver->Profiles().size(), 11u);
    CARD(SwiEvdoRigSetProfileCount)(1);
    ASSERT_TRUE(m_driver->StartNotification(false));
    EXPECT_EQ(m_driver->Profiles().size(), 1u);
    EXPECT_EQ(m_driver->ActiveProfile(), nullptr)
        << "the active profile is gone from the card: no dangling pointer";
}

TEST_F(SierraEvdoModem, AConnectionSettingsOnlyProfileTakesTheActiveProfilesMobileIpBlock)
{
    OpenWithProfiles();
    CUsrConnProfile settings;
    settings.m_bValid = true;
    settings.m_nProfile = -1;
    settings.m_dwServiceType = 0x400;
    const unsigned callsBefore = CARD(SwiCdmaRigCallCount)("SwiPstSetDsMipGenUser");
    ASSERT_TRUE(m_driver->SetUsrConnProfile(&settings));
    EXPECT_STREQ(settings.m_strMipNai, "second@evdo.example");
    EXPECT_STREQ(settings.m_strDialNumber, "#19788");
    EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiPstSetDsMipGenUser"), callsBefore);
}

// However the wait for a call ends short of the call, or the device goes with its call up, the call
// that the card began is ended while the library's link is open; a delete never opens the link again
// nor tells the manager anything of a link opened again.
TEST_F(SierraEvdoModem, ACallTheCardBeganIsEndedHoweverItsAttemptEnds)
{
    const struct
    {
        const char* name;
        bool bConnected;
        bool bDelete; // else Disconnect
    } cases[] = {
        {"Disconnect during the wait", false, false},
        {"a delete during the wait", false, true},
        {"a delete with the call connected", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenewDriver(CARD(SwiCdmaRigReset));
        OpenWithProfiles();
        SetNegotiateTime(30);
        StartCall(c.bConnected, CARD(SwiCdmaRigSetCallComesUp), CARD(SwiCdmaRigCallUp));
        const DWORD opens = CARD(SwiCdmaRigCallCount)("SwiApiOpenEx");
        m_sink.Clear();
        if (c.bDelete)
        {
            DeleteDriver();
            EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiApiOpenEx"), opens) << "the link is not opened again";
            EXPECT_EQ(m_sink.Count(22), 0) << m_sink.Events();
        }
        else
        {
            EXPECT_TRUE(m_driver->Disconnect(m_hWnd, true));
            EXPECT_TRUE(m_sink.WaitFor(33, 0x2001, 631));
        }
        EXPECT_FALSE(CARD(SwiCdmaRigCallUp)());
        EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u);
    }
}

// A Disconnect during the wait ends the card's call itself, once the connection thread has stopped: it
// says so and waits for the card as after any call, closing and opening the link again, which ends the
// network-adapter mode. A card slow to answer the hang-up (longer than the thread is waited for) has its
// call ended once all the same.
TEST_F(SierraEvdoModem, ACancelledCallIsEndedOnceByTheDisconnectAndTheCardWaitedFor)
{
    for (const DWORD hangUpMs : {0u, 3500u})
    {
        SCOPED_TRACE(hangUpMs);
        RenewDriver(CARD(SwiCdmaRigReset));
        OpenWithProfiles();
        CARD(SwiCdmaRigSetHangUpTime)(hangUpMs);
        StartASilentCall();
        ASSERT_TRUE(m_driver->NdisMode());
        const DWORD opens = CARD(SwiCdmaRigCallCount)("SwiApiOpenEx");
        CLogCapture log;
        ExpectACancelEndsWith631Once();
        EXPECT_TRUE(log.Contains("CdmaModemSierraEvdo: Disconnecting."));
        EXPECT_FALSE(log.Contains("Terminating thread")) << "the thread made no library call to wait for";
        EXPECT_FALSE(CARD(SwiCdmaRigCallUp)());
        EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiSetCallDisconnectCmd"), 1u);
        EXPECT_EQ(CARD(SwiCdmaRigCallCount)("SwiApiOpenEx"), opens + 1) << "the recovery's new link";
        EXPECT_FALSE(m_driver->NdisMode());
        EXPECT_FALSE(m_driver->InCall());
    }
}

// The EV-DO thread tells a stop that came during its hang-up as a cancel (631).
TEST_F(SierraEvdoModem, AStopLetsTheTimedOutCallsHangUpFinish)
{
    ExpectAStopLetsTheTimedOutCallsHangUpFinish(
        {CARD(SwiCdmaRigReset), CARD(SwiCdmaRigCallCount), CARD(SwiCdmaRigSetCallComesUp),
         CARD(SwiCdmaRigCallUp), CARD(SwiCdmaRigSetHangUpTime), CARD(SwiCdmaRigWaitHungUp)},
        [this] { return Open() && m_driver->StartNotification(true); }, 631);
}

// The card's AT port on the rig's cable, on the port that the driver is opened with.
class SierraEvdoModemWithAtPort : public SierraEvdoModem
{
protected:
    static constexpr UINT kAtPort = 9;
    rig::CNullModemCable m_cable{kAtPort};
    rig::CSimCdmaModem m_card{kAtPort};
};

// What the caller's port monitor has seen sent to the card.
std::mutex g_monitorLock;
std::string g_monitorSent;
void RecordMonitor(void*, BYTE* data, DWORD length, PORT_MONITOR_DATA_TYPE kind)
{
    std::lock_guard<std::mutex> lock(g_monitorLock);
    if (kind == PORT_MONITOR_TX)
        g_monitorSent.append(reinterpret_cast<const char*>(data), length);
}
std::string MonitorSent()
{
    std::lock_guard<std::mutex> lock(g_monitorLock);
    return g_monitorSent;
}

// The driver opens the card's AT port for the monitor and for raw data only, and hands it back when the
// monitor goes, when a raw send of its own is done, and before a call.
TEST_F(SierraEvdoModemWithAtPort, TheAtPortIsLentToTheMonitorAndRawDataAndHandedBackBeforeACall)
{
    EXPECT_TRUE(m_driver->SetMonitor(&RecordMonitor, nullptr));
    EXPECT_FALSE(m_driver->MonitorPortOpen()) << "a device that is not open opens no AT port";
    m_driver->SetMonitor(nullptr, nullptr);
    OpenWithProfiles();
    EXPECT_TRUE(m_card.Received().empty()) << "the driver talks to the card through the library";

    enum ACTION
    {
        MONITOR_ON,
        MONITOR_OFF,
        SEND,
        CONNECT,
    };
    const struct
    {
        const char* name;
        ACTION action;
        const char* sent; // for SEND
        bool bPortOpenAfter;
        bool bMonitorSees; // for SEND
    } steps[] = {
        {"the monitor comes", MONITOR_ON, nullptr, true, false},
        {"raw data while it watches", SEND, "ATI1\r", true, true},
        {"the monitor goes", MONITOR_OFF, nullptr, false, false},
        {"raw data alone", SEND, "ATI2\r", false, false},
        {"the monitor comes again", MONITOR_ON, nullptr, true, false},
        {"a call", CONNECT, nullptr, false, false},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        switch (step.action)
        {
        case MONITOR_ON:
            EXPECT_TRUE(m_driver->SetMonitor(&RecordMonitor, nullptr));
            break;
        case MONITOR_OFF:
            m_driver->SetMonitor(nullptr, nullptr);
            break;
        case SEND:
        {
            const std::string before = MonitorSent();
            EXPECT_TRUE(m_driver->SendRawData(reinterpret_cast<const BYTE*>(step.sent),
                                              static_cast<DWORD>(strlen(step.sent))));
            const std::string command(step.sent, strlen(step.sent) - 1);
            EXPECT_TRUE(m_card.WaitForCommand(command, kEventWaitMs));
            EXPECT_EQ(MonitorSent().size() > before.size(), step.bMonitorSees);
            break;
        }
        case CONNECT:
            m_driver->m_bAdapterUp = true;
            ASSERT_TRUE(m_driver->Connect(m_hWnd));
            EXPECT_TRUE(m_sink.WaitFor(32, 0x2000, 0));
            break;
        }
        EXPECT_EQ(m_driver->MonitorPortOpen(), step.bPortOpenAfter);
    }
}

} // namespace
