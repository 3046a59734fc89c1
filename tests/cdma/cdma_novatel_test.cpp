// The Novatel CDMA card: its diagnostic channel through the stand-in nwtcdmaloader.dll, the MSL check
// and provisioning over AT, service mode and the NAM writes, the data call and the engineering menu.
#include "cdma_modem_fixture.h"

#include "cdma/novatel/cdma_modem_novatel.h"
#include "device/action_ids.h"
#include "nwt_stand_in_control.h"
#include "sim_cdma/sim_novatel_cdma.h"

#include "ras_rig.h"

#include <chrono>

using namespace cdmatest;
using namespace VelnorFsmGprs;

class NovatelTest : public CdmaFixture<CdmaModemNovatel>
{
protected:
    NovatelTest() { m_card.SetSilent(true); }
    bool OpenNovatel()
    {
        Create();
        return m_device->OpenDevice(PortName(SECOND_CARD_PORT), &m_events, CALLER_BAUD);
    }
    std::vector<DWORD> EventIds()
    {
        std::vector<DWORD> ids;
        for (const CCdmaEvents::EVENT& e : m_events.Events())
            if (e.id != ACTION_GENERIC_REQUEST)
                ids.push_back(e.id);
        return ids;
    }
    CNwtRig m_nwt;
    rig::CNullModemCable m_novatelCable{SECOND_CARD_PORT};
    rig::CSimNovatelCdmaModem m_novatel{SECOND_CARD_PORT};
};

TEST_F(NovatelTest, OpeningEnablesProvisioningAndReadsTheStatusSnapshot)
{
    m_nwt.SetModeDetectDelay(2);
    ASSERT_TRUE(OpenNovatel());
    EXPECT_TRUE(m_log.Contains("Novatel modem Initialized"));
    EXPECT_TRUE(m_novatel.WasReceived("AT+IOTA=1"));
    EXPECT_EQ(m_events.IotaStatuses(), std::vector<DWORD>{0});
    EXPECT_EQ(m_nwt.Calls("Diag_Mode_Detect"), 3);
    EXPECT_EQ(m_device->m_dwCapabilities, 0x7fu);
    EXPECT_FALSE(m_device->m_bReleasePortForDial);

    // Opened again with provisioning enabled, the card reports it idle.
    m_events.Clear();
    m_device->PreDelete();
    ASSERT_TRUE(OpenNovatel());
    EXPECT_EQ(m_events.IotaStatuses(), std::vector<DWORD>{1});
}

TEST_F(NovatelTest, ACardThatNeverEntersDiagnosticModeFailsAfterSixCalls)
{
    m_nwt.SetModeDetectDelay(NWTRIG_NEVER);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenNovatel());
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(m_nwt.Calls("Diag_Mode_Detect"), 6);
    EXPECT_GE(spent, std::chrono::milliseconds(4900));
    EXPECT_TRUE(m_log.Contains("CdmaModemNovatel: Diag_Mode_Detect timed out"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNovatel: Init failed"));
    EXPECT_GE(m_nwt.Calls("Close_Output_Handles"), 1);
}

TEST_F(NovatelTest, SignalRoamingAndTheMobileIpErrorComeFromTheDiagnosticChannel)
{
    ASSERT_TRUE(OpenNovatel());
    struct CASE
    {
        int level;
        DWORD percent;
        int dbm;
    };
    for (const CASE& c : {CASE{5, 100, -47}, CASE{1, 20, -98}, CASE{0, 0, -110}, CASE{0x7FFFFFFF, 100, -47}})
    {
        m_nwt.SetRssiLevel(c.level);
        ASSERT_TRUE(m_device->QueryRssi());
        EXPECT_EQ(m_device->m_dwSignalPercent, c.percent) << c.level;
        EXPECT_EQ(m_device->m_nRssiDbm, c.dbm) << c.level;
    }
    m_nwt.SetRssiLevel(-1);
    EXPECT_FALSE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_nRssiDbm, -110);

    m_nwt.SetSnapshot("1 0 2 1 5 6 7 8 9 10 11 12 13 14 67");
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, 5u);
    EXPECT_EQ(m_device->GetLastMipError(), 67u);
    m_nwt.SetSnapshot("1 0 2 0 5 6 7 8 9 10 11 12 13 14 255");
    EXPECT_EQ(m_device->GetLastMipError(), 0u);
}

TEST_F(NovatelTest, ProvisioningProgressIsReportedAsTheCardsStateChanges)
{
    m_novatel.WithNovatel([](rig::CNovatelCdmaState& s) { s.iotaEnabled = true; });
    ASSERT_TRUE(OpenNovatel());
    ASSERT_TRUE(m_device->InitiateIOTA());
    m_events.Clear();
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, 8u);
    EXPECT_EQ(m_events.IotaStatuses(), std::vector<DWORD>{2});

    m_events.Clear();
    m_novatel.WithNovatel([](rig::CNovatelCdmaState& s) { s.iotaActive = false; });
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_events.IotaStatuses(), (std::vector<DWORD>{4, 1}));
    EXPECT_EQ(m_device->m_dwRegStatus, 1u);
}

TEST_F(NovatelTest, ACardThatKeepsRefusingTheProvisioningQueryIsNoLongerAsked)
{
    ASSERT_TRUE(OpenNovatel());
    m_novatel.Answer("AT+IOTA?", "ERROR");
    for (int query = 0; query < 11; ++query)
        m_device->QueryRegStatus();
    m_novatel.ClearReceived();
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_FALSE(m_novatel.WasReceived("AT+IOTA?"));
    EXPECT_TRUE(m_novatel.WasReceived("AT+CSS?"));
}

TEST_F(NovatelTest, NamWritesNeedTheServiceProgrammingCodeFirst)
{
    ASSERT_TRUE(OpenNovatel());
    EXPECT_FALSE(m_device->SetPhoneNum("5559876543"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNovatel: SetPhoneNum( 5559876543 ) failed "));
    EXPECT_EQ(m_nwt.Calls("nam_directory_number_write"), 0);

    EXPECT_FALSE(m_device->SetDeviceLock("111111"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNovatel: Service mode failed"));
    ASSERT_TRUE(m_device->SetDeviceLock("000000"));
    EXPECT_TRUE(m_log.Contains("CdmaModemNovatel: Entered service mode"));
    EXPECT_FALSE(m_log.Contains("000000"));
    ASSERT_TRUE(m_device->SetPhoneNum("5559876543"));
    ASSERT_TRUE(m_device->SetMSID("5559870000"));
    EXPECT_EQ(m_nwt.Nam().number, "5559876543");
    EXPECT_EQ(m_nwt.Nam().msid, "5559870000");
    EXPECT_STREQ(m_device->GetPhoneNum(), "5559876543");
    EXPECT_STREQ(m_device->GetMSID(), "5559870000");

    // The connection manager hands a caller's null code on as an empty text: both commit by a reset.
    m_events.Clear();
    ASSERT_TRUE(m_device->SetDeviceLock(""));
    EXPECT_EQ(EventIds(), (std::vector<DWORD>{ACTION_ATTACH, ACTION_CARD_REMOVED}));
    EXPECT_FALSE(m_nwt.Nam().serviceMode);
}

TEST_F(NovatelTest, AFailedOffLineCallGivesTheCardBack)
{
    ASSERT_TRUE(OpenNovatel());
    m_nwt.Force("Diag_CDMA_Off_Line", 1);
    m_events.Clear();
    EXPECT_FALSE(m_device->SetDeviceLock("000000"));
    EXPECT_EQ(EventIds(), (std::vector<DWORD>{ACTION_DETACH, ACTION_ATTACH}));
    EXPECT_EQ(m_nwt.Calls("Diag_SPC"), 0);
    EXPECT_TRUE(m_log.Contains("CdmaModemNovatel: Offline failed."));
}

TEST_F(NovatelTest, TheMslIsCheckedOnTheCardAndNeverLogged)
{
    ASSERT_TRUE(OpenNovatel());
    EXPECT_TRUE(m_device->VerifyMSL("123456"));
    EXPECT_FALSE(m_device->VerifyMSL("654321"));
    EXPECT_FALSE(m_device->VerifyMSL("12;+CHV"));
    EXPECT_FALSE(m_novatel.WasReceived("+CHV"));
    m_novatel.Answer("AT+NCODE=*", "ERROR");
    EXPECT_FALSE(m_device->VerifyMSL("123456"));
    EXPECT_TRUE(m_log.Contains("AT+NCODE=1,0,****"));
    EXPECT_FALSE(m_log.Contains("123456"));
    EXPECT_FALSE(m_log.Contains("654321"));
}

TEST_F(NovatelTest, IdentityComesFromTheLibraryAndAFailedReadGivesNoNumber)
{
    ASSERT_TRUE(OpenNovatel());
    ASSERT_TRUE(m_device->QueryRevisionNumber());
    EXPECT_STREQ(m_device->GetRevisionNumberIdentityValue(), "412, M5000-CDMA");
    ASSERT_TRUE(m_device->QueryCardInfo(true));
    EXPECT_STREQ(m_device->GetPhoneNum(), "5551230000");
    EXPECT_STREQ(m_device->GetMSID(), "5551239999");
    m_nwt.Force("nam_directory_number_read", 0);
    EXPECT_STREQ(m_device->GetPhoneNum(), "");
    m_nwt.Force("nam_min1_min2_read", 1);
    EXPECT_STREQ(m_device->GetMSID(), "");
}

TEST_F(NovatelTest, TheEngineeringMenuBorrowsThePortAndGivesItBack)
{
    ASSERT_TRUE(OpenNovatel());
    const UINT toClient = RegisterWindowMessageA("DevEngineeringMenuToClient");
    m_events.Clear();
    m_device->DriverWindowProc(toClient, 1, 0);
    EXPECT_EQ(EventIds(), std::vector<DWORD>{ACTION_DETACH});
    EXPECT_GE(m_nwt.Calls("Close_Output_Handles"), 1);
    m_novatel.ClearReceived();
    m_device->DriverWindowProc(toClient, 2, 0);
    EXPECT_EQ(EventIds(), (std::vector<DWORD>{ACTION_DETACH, ACTION_ATTACH}));
    EXPECT_TRUE(m_novatel.WasReceived("ATE0"));
    EXPECT_EQ(m_device->m_dwRegStatus, 2u);
}

class NovatelDialTest : public NovatelTest
{
protected:
    // A call up on the modem port, dialled with the card's first profile.
    void StartCall()
    {
        m_hWnd = m_window.Handle();
        ASSERT_TRUE(OpenNovatel());
        ASSERT_TRUE(m_device->StartNotification(true));
        m_device->SetDeviceNameValue(PortName(SECOND_CARD_PORT));
        CUsrConnProfile profile;
        ASSERT_TRUE(m_device->GetUSrConnProfile(0, profile));
        ASSERT_TRUE(m_device->SetUsrConnProfile(&profile));
        ASSERT_TRUE(m_device->Connect(m_window.Handle()));
        ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, EVENT_TIMEOUT_MS));
    }

    rig::CRasRig m_ras;
    rig::CRasDialWindow m_window;
};

TEST_F(NovatelDialTest, TheCallTakesTheAtPortAndTheHangUpReopensIt)
{
    ASSERT_NO_FATAL_FAILURE(StartCall());
    EXPECT_STREQ(m_ras.Status().szDialPort, L"COM6");
    // The diagnostic channel stays open through the call.
    EXPECT_EQ(m_nwt.Calls("Close_Output_Handles"), 0);

    m_novatel.ClearReceived();
    ASSERT_TRUE(m_device->Disconnect(m_window.Handle(), true));
    EXPECT_TRUE(m_novatel.WasReceived("ATE0"));
    EXPECT_TRUE(m_device->m_bPortOpen);
}

TEST_F(NovatelDialTest, AHangUpThatCannotReopenThePortSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(StartCall());
    m_device->SetComPortValue("COM199");
    EXPECT_FALSE(m_device->Disconnect(m_window.Handle(), true));
    EXPECT_FALSE(m_device->m_bPortOpen);
    EXPECT_TRUE(m_log.Contains("Disconnecting ... ERROR !"));
}
