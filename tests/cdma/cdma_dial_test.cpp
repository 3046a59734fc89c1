// The data call through Remote Access on the card's port, and voice calls.
#include "cdma_modem_fixture.h"

#include "device/action_ids.h"

#include "ras_rig.h"

using namespace cdmatest;

namespace
{

constexpr DWORD RAS_DISCONNECTED = 0x2001;
constexpr DWORD ERROR_PORT_NOT_AVAILABLE_633 = 633;

} // namespace

class CdmaDialTest : public CdmaModemTest
{
protected:
    void Prepare()
    {
        m_hWnd = m_window.Handle();
        ASSERT_TRUE(Start());
        // Remote Access dials on the port that the AT commands used.
        m_device->SetDeviceNameValue(PortName(CARD_PORT));
    }

    rig::CRasRig m_ras;
    rig::CRasDialWindow m_window;
};

TEST_F(CdmaDialTest, WithoutAValidProfileNothingIsDialled)
{
    ASSERT_TRUE(Start());
    m_device->m_pActiveProfile = nullptr;
    EXPECT_FALSE(m_device->Connect(nullptr));
    EXPECT_TRUE(m_log.Contains("Connect: Error, no profile defined!"));
    CUsrConnProfile invalid;
    m_device->m_pActiveProfile = &invalid;
    EXPECT_FALSE(m_device->Connect(nullptr));
    EXPECT_TRUE(m_log.Contains("CdmaModemGeneric: SetRasDialParams Active profile is not valid."));
    EXPECT_TRUE(m_events.Events().empty());
    EXPECT_TRUE(m_device->IsDeviceReady());
    EXPECT_EQ(m_ras.Status().dwDials, 0u);
}

TEST_F(CdmaDialTest, TheCallDialsTheDefaultEntryOnTheGivenUpPortAndTheHangUpTakesItBack)
{
    Prepare();
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device->GetUSrConnProfile(0, profile));
    profile.m_strEntryName = "";
    profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_DEFAULT;
    ASSERT_TRUE(m_device->SetUsrConnProfile(&profile));
    const DWORD idle = m_device->m_dwServiceType;

    ASSERT_TRUE(m_device->Connect(m_window.Handle()));
    ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, EVENT_TIMEOUT_MS));
    EXPECT_FALSE(m_device->IsDeviceReady());
    EXPECT_TRUE(m_device->IsInRasConnect());
    RASDIALPARAMSW params = {};
    ASSERT_TRUE(m_ras.LastDialParams(params));
    EXPECT_STREQ(params.szEntryName, L"CDMA");
    EXPECT_STREQ(params.szPhoneNumber, L"#777");
    EXPECT_STREQ(m_ras.Status().szDialPort, L"COM5");
    EXPECT_EQ(m_device->m_dwServiceType, 0x103u);
    EXPECT_TRUE(m_log.Contains("RasDial OK"));

    m_card.ClearReceived();
    ASSERT_TRUE(m_device->Disconnect(m_window.Handle(), true));
    EXPECT_EQ(m_ras.Status().dwConnections, 0u);
    EXPECT_TRUE(m_device->IsDeviceReady());
    EXPECT_TRUE(m_card.WasReceived("ATE0"));
    EXPECT_EQ(m_device->m_dwServiceType, idle);
    EXPECT_TRUE(m_log.Contains("Disconnecting ... success !"));
}

TEST_F(CdmaDialTest, ACircuitProfilesServiceTypeKeepsItsBitsDuringTheCall)
{
    Prepare();
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device->GetUSrConnProfile(0, profile));
    profile.m_dwServiceType = 0x404;
    ASSERT_TRUE(m_device->SetUsrConnProfile(&profile));
    ASSERT_TRUE(m_device->QueryRegStatus());
    ASSERT_TRUE(m_device->Connect(m_window.Handle()));
    EXPECT_EQ(m_device->m_dwServiceType, 0x504u);
    ASSERT_TRUE(m_device->Disconnect(m_window.Handle(), false));
    EXPECT_EQ(m_device->m_dwServiceType, 0x106u);
}

TEST_F(CdmaDialTest, ARefusedDialIsReportedWithItsErrorAndAtWorksAfterTheHangUp)
{
    Prepare();
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device->GetUSrConnProfile(0, profile));
    ASSERT_TRUE(m_device->SetUsrConnProfile(&profile));
    m_ras.FailNextCall("RasDialW", ERROR_PORT_NOT_AVAILABLE_633);

    EXPECT_FALSE(m_device->Connect(m_window.Handle()));
    ASSERT_TRUE(m_events.WaitFor(VelnorFsmGprs::ACTION_DISCONNECTED));
    const CCdmaEvents::EVENT event = m_events.Events().back();
    EXPECT_EQ(event.pair.dwFirst, RAS_DISCONNECTED);
    EXPECT_EQ(event.pair.dwSecond, ERROR_PORT_NOT_AVAILABLE_633);
    EXPECT_FALSE(m_device->IsInRasConnect());
    EXPECT_FALSE(m_device->IsDeviceReady());

    ASSERT_TRUE(m_device->Disconnect(m_window.Handle(), true));
    EXPECT_TRUE(m_log.Contains("Ras_HangUp: There is no connection."));
    EXPECT_TRUE(m_device->QueryRegStatus());
}

TEST_F(CdmaDialTest, DeletingTheDeviceDuringACallEndsTheCall)
{
    Prepare();
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device->GetUSrConnProfile(0, profile));
    ASSERT_TRUE(m_device->SetUsrConnProfile(&profile));
    ASSERT_TRUE(m_device->Connect(m_window.Handle()));
    ASSERT_TRUE(m_window.WaitForState(RASCS_Connected, EVENT_TIMEOUT_MS));
    m_device->PreDelete();
    EXPECT_FALSE(m_device->IsInRasConnect());
    EXPECT_EQ(m_ras.Status().dwConnections, 0u);
}

TEST_F(CdmaModemTest, VoiceCallsDialAndHangUpOverTheSynchronousExchange)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->VoiceConnect("5551234"));
    EXPECT_EQ(m_card.Cdma().lastVoiceNumber, "5551234");
    EXPECT_FALSE(m_device->VoiceConnect("555\r1234"));
    EXPECT_FALSE(m_device->VoiceDisconnect(0, true));
    EXPECT_EQ(m_card.Cdma().voiceHangUps, 0);
    m_card.Answer("AT+CHV", "NO CARRIER");
    EXPECT_TRUE(m_device->VoiceDisconnect(0, false));
    EXPECT_TRUE(m_card.WasReceived("AT+CHV"));
    EXPECT_FALSE(m_log.Contains("QueryAt: [AT+CHV] Timeout"));

    EXPECT_TRUE(m_device->VoiceResume(1));
    EXPECT_FALSE(m_device->VoiceResume(2));
    EXPECT_FALSE(m_device->VoiceResume(-1));
}
