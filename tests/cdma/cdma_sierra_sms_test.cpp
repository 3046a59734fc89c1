// The Sierra Wireless CDMA card driven by AT commands: roaming from "AT!STATUS", text messages and
// calls.
#include "cdma_modem_fixture.h"

#include "cdma/sierra/cdma_modem_sierra_sms.h"
#include "sim_cdma/sim_sierra_cdma.h"

using namespace cdmatest;

class SierraSmsTest : public CdmaFixture<CdmaModemSierraSMS>
{
protected:
    SierraSmsTest()
    {
        m_card.SetSilent(true); // the fixture's plain card stays out of the way
    }
    bool OpenSierra()
    {
        Create();
        return m_device->OpenDevice(PortName(SECOND_CARD_PORT), &m_events, CALLER_BAUD);
    }
    rig::CNullModemCable m_sierraCable{SECOND_CARD_PORT};
    rig::CSimSierraCdmaModem m_sierra{SECOND_CARD_PORT};
};

TEST_F(SierraSmsTest, RoamingFollowsTheStatusLine)
{
    ASSERT_TRUE(OpenSierra());
    EXPECT_EQ(m_device->m_dwCapabilities, 0x4du);
    m_sierra.WithSierra([](rig::CSierraCdmaState& s) { s.roaming = 1; });
    ASSERT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, 5u);
    EXPECT_EQ(m_device->m_dwGprsRegStatus, 5u);
    m_sierra.WithSierra([](rig::CSierraCdmaState& s) { s.roaming = 0; });
    ASSERT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, 1u);

    // Without the line the registration stays as it was, and the packet status follows it.
    m_device->m_dwRegStatus = 2;
    m_sierra.WithSierra([](rig::CSierraCdmaState& s) { s.roamingLine = false; });
    ASSERT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, 2u);
    EXPECT_EQ(m_device->m_dwGprsRegStatus, 2u);
}

TEST_F(SierraSmsTest, ATextMessageGoesWithItsNumberAndQuotedText)
{
    ASSERT_TRUE(OpenSierra());
    ASSERT_TRUE(m_device->SmsSend(L"5551234", L"See you at 8", false));
    EXPECT_TRUE(m_sierra.WasReceived("AT!SSMS=6,5551234,,\"See you at 8\""));
    EXPECT_EQ(m_sierra.Sierra().sentMessages.size(), 1u);

    // A text or number that would end the command is not sent.
    EXPECT_FALSE(m_device->SmsSend(L"5551234", L"bye\";+CHV", false));
    EXPECT_FALSE(m_device->SmsSend(L"555;+CHV", L"bye", false));
    EXPECT_EQ(m_sierra.Sierra().sentMessages.size(), 1u);
    EXPECT_EQ(m_sierra.Cdma().voiceHangUps, 0);
    CSmsMessageArray messages;
    EXPECT_TRUE(m_device->SmsDelete(messages, 1));
}

TEST_F(SierraSmsTest, CallsAreAnsweredAndHeldCallsEnded)
{
    ASSERT_TRUE(OpenSierra());
    EXPECT_TRUE(m_device->VoiceAnswer(0));
    EXPECT_EQ(m_sierra.Sierra().answeredCalls, 1);
    EXPECT_TRUE(m_device->VoiceDisconnect(0, true));
    EXPECT_TRUE(m_sierra.WasReceived("AT+CHLD=1"));
    EXPECT_TRUE(m_device->VoiceDisconnect(0, false));
    EXPECT_EQ(m_sierra.Cdma().voiceHangUps, 1);
}
