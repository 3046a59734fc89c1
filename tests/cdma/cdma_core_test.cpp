// Opening a CDMA card, its identity and the answers of a card without a SIM, as the connection manager
// asks for them.
#include "cdma_modem_fixture.h"

#include "device/action_ids.h"

using namespace cdmatest;

TEST_F(CdmaModemTest, OpensAtTheAskedRateAndASecondOpenSendsNothing)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->IsDeviceReady());
    EXPECT_STREQ(m_device->GetComPortValue(), "COM5");
    EXPECT_EQ(m_device->m_dwBaudRate, 115200u);
    EXPECT_STREQ(m_device->m_strTechnology, "CDMA");
    EXPECT_EQ(m_device->m_dwCapabilities, 0x45u);
    EXPECT_TRUE(m_card.WasReceived("ATE0"));
    EXPECT_FALSE(m_card.WasReceived("AT+IPR"));

    m_card.ClearReceived();
    EXPECT_TRUE(m_device->OpenDevice(PortName(CARD_PORT), 115200));
    EXPECT_TRUE(m_card.Received().empty());
    EXPECT_TRUE(m_log.Contains("We are trying to open device that is already open. This is not critical"));
}

TEST_F(CdmaModemTest, ACardAnsweringOnlyAt9600IsMovedTo115200AndRasDialsOnThatPortAgain)
{
    // The secondary port opens, but its card answers at no rate the driver tries first: the recovery
    // runs on the given port, which RAS must then find free during a call.
    rig::CNullModemCable second(SECOND_CARD_PORT);
    rig::CSimModem silent(SECOND_CARD_PORT);
    silent.SetSilent(true);
    char secondary[16];
    std::snprintf(secondary, sizeof secondary, "%s", PortName(SECOND_CARD_PORT));
    m_features.SecondaryPort = secondary;
    m_card.SetBaudRate(CBR_9600);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_log.Contains("CdmaModemGeneric:: Secondary port specified COM6, opening this port"));
    EXPECT_TRUE(m_card.WasReceived("AT+IPR=115200"));
    EXPECT_EQ(m_device->m_dwBaudRate, 115200u);
    EXPECT_TRUE(m_device->m_bReleasePortForDial);
}

TEST_F(CdmaModemTest, ACardOnItsSecondaryPortKeepsTheAtPortDuringCalls)
{
    rig::CNullModemCable second(SECOND_CARD_PORT);
    rig::CSimCdmaModem card(SECOND_CARD_PORT);
    char secondary[16];
    std::snprintf(secondary, sizeof secondary, "%s", PortName(SECOND_CARD_PORT));
    m_features.SecondaryPort = secondary;
    ASSERT_TRUE(Open());
    EXPECT_TRUE(card.WasReceived("ATE0"));
    EXPECT_FALSE(m_card.WasReceived("ATE0"));
    EXPECT_FALSE(m_device->m_bReleasePortForDial);
}

TEST_F(CdmaModemTest, APortThatDoesNotOpenLeavesTheDeviceClosed)
{
    Create();
    EXPECT_FALSE(m_device->OpenDevice("COM199", &m_events, CALLER_BAUD));
    EXPECT_FALSE(m_device->IsDeviceReady());
    EXPECT_TRUE(m_log.Contains("ERROR : m_pModemComm connect("));
}

TEST_F(CdmaModemTest, TheIdentityIsTheEsnWithoutItsHexMarkAndTheCardsTexts)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->QueryCardInfo(true));
    EXPECT_TRUE(m_device->IsDevInfoValid());
    EXPECT_STREQ(m_device->GetImeiValue(), "8C1234AB");
    EXPECT_STREQ(m_device->GetManufacturerValue(), "Velnor Radio");
    EXPECT_STREQ(m_device->GetModemIdentifyValue(), "VR-1x");
    EXPECT_STREQ(m_device->GetRevisionNumberIdentityValue(), "VR1X-2.14, built 2006");

    m_card.WithCdma([](rig::CCdmaState& s) { s.esn = ""; });
    m_card.Answer("AT+GSN", "+GSN:\nOK");
    EXPECT_FALSE(m_device->QueryImei());
    EXPECT_TRUE(m_log.Contains("CdmaModemGeneric::Imei value is empty,  device may be missing IMEI."));
    EXPECT_TRUE(m_log.Contains("AT+GSN failed"));
}

TEST_F(CdmaModemTest, ACardThatNeverAnswersTheRevisionCountsAsReadFromTheSixthRound)
{
    ASSERT_TRUE(Open());
    m_card.Answer("AT+GMR", "ERROR");
    ASSERT_TRUE(m_device->QueryCardInfo(true));
    for (int round = 2; round <= 5; ++round)
    {
        EXPECT_FALSE(m_device->IsDevInfoValid()) << round;
        ASSERT_TRUE(m_device->QueryCardInfo(false));
    }
    EXPECT_FALSE(m_device->IsDevInfoValid());
    m_card.ClearReceived();
    ASSERT_TRUE(m_device->QueryCardInfo(false));
    EXPECT_TRUE(m_device->IsDevInfoValid());
    EXPECT_FALSE(m_card.WasReceived("AT+GMR"));
}

TEST_F(CdmaModemTest, TheCardHasNoSimAndRefusesCodes)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->QuerySimPinInfo(true));
    EXPECT_EQ(m_device->GetSimStatus(), 0x4001u);
    ASSERT_TRUE(m_events.WaitFor(VelnorFsmGprs::ACTION_SIM_READY));
    EXPECT_FALSE(m_device->SetPin("1234", ""));
    EXPECT_FALSE(m_device->ChgPin("1234", "0000", 4));
    EXPECT_FALSE(m_device->SetSimSecurity("1234", true));
    CSmsMessageArray messages;
    bool reread = true, refresh = true;
    EXPECT_EQ(m_device->SmsReadMessages(messages, reread, refresh), SMS_STATUS_NO_MESSAGE);
    EXPECT_FALSE(reread);
    EXPECT_FALSE(refresh);
    EXPECT_STREQ(m_device->GetDefaultDunName(), "CDMA");
}

TEST_F(CdmaModemTest, RawDataGoesToTheCardAsItIs)
{
    ASSERT_TRUE(Open());
    const char raw[] = "AT+GMI\r";
    EXPECT_TRUE(m_device->SendRawData(reinterpret_cast<const BYTE*>(raw), DWORD(sizeof raw - 1)));
    EXPECT_TRUE(m_card.WaitForCommand("AT+GMI", EVENT_TIMEOUT_MS));
}

TEST_F(CdmaModemTest, DottedTextBecomesAnAddressUpToTheFirstMissingDot)
{
    Create();
    struct CASE
    {
        const char* text;
        BYTE a, b, c, d;
    };
    const CASE cases[] = {{"10.1.2.3", 10, 1, 2, 3}, {"192.168", 192, 168, 0, 0}, {"7", 7, 0, 0, 0}};
    for (const CASE& c : cases)
    {
        RASIPADDR address = {1, 1, 1, 1};
        m_device->iGetIp(c.text, address);
        EXPECT_EQ(address.a, c.a) << c.text;
        EXPECT_EQ(address.b, c.b) << c.text;
        EXPECT_EQ(address.c, c.c) << c.text;
        EXPECT_EQ(address.d, c.d) << c.text;
    }
}
