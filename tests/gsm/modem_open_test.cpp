// Opening a card: synchronising, the baud-rate fallback, a second port, busy and missing ports, a card
// that never answers, and the error results that end an exchange.
#include "gsm_modem_fixture.h"

#include <string>

using namespace gsmtest;

namespace
{

DWORD NearEndBaud(UINT port)
{
    rig::CHandle observer = rig::OpenPort(port);
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    return observer && GetCommState(observer.get(), &dcb) ? dcb.BaudRate : 0;
}

} // namespace

TEST_F(GsmModemTest, ACardIsOpenedAtTheCallersRateWithEchoSwitchedOff)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->IsDeviceReady());
    EXPECT_FALSE(m_card.State().echo);
    DEV_HW_INFO_STRUCT hardware;
    ASSERT_TRUE(m_device->GetHardwareInfo(&hardware));
    EXPECT_EQ(hardware.dwBaudRate, DWORD(CALLER_BAUD));
    EXPECT_STREQ(hardware.strComPort, PortName(CARD_PORT));

    // A second open touches nothing.
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->OpenDevice(PortName(CARD_PORT), CALLER_BAUD));
    EXPECT_TRUE(m_log.Contains("We are trying to open device that is already open. This is not critical"));
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(GsmModemTest, ACardThatAnswersOnlyAt9600EndsOpenAt115200)
{
    m_card.SetBaudRate(CBR_9600);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_card.WasReceived("AT+IPR=115200"));
    EXPECT_EQ(m_card.State().baudRate, DWORD(CBR_115200));
    EXPECT_EQ(NearEndBaud(CARD_PORT), DWORD(CBR_115200));
    DEV_HW_INFO_STRUCT hardware;
    ASSERT_TRUE(m_device->GetHardwareInfo(&hardware));
    EXPECT_EQ(hardware.dwBaudRate, DWORD(CBR_115200));
    // The card takes commands at its new rate.
    EXPECT_TRUE(m_device->QueryRssi());
}

TEST_F(GsmModemTest, ACardOnItsSecondPortKeepsThatPortDuringDataCalls)
{
    rig::CNullModemCable second(SECOND_CARD_PORT);
    rig::CSimModem card(SECOND_CARD_PORT);
    char secondary[16];
    std::snprintf(secondary, sizeof secondary, "%s", PortName(SECOND_CARD_PORT));
    m_features.SecondaryPort = secondary;
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_log.Contains("GprsModemGeneric:: Secondary port specified COM6, opening this port"));
    EXPECT_TRUE(m_device->m_bSecondaryPortOpen);
    EXPECT_FALSE(m_device->m_bReleasePortForDial);
    EXPECT_TRUE(card.WasReceived("ATE0"));
    EXPECT_FALSE(m_card.WasReceived("ATE0"));
    // The caller's port is what the device reports.
    DEV_HW_INFO_STRUCT hardware;
    ASSERT_TRUE(m_device->GetHardwareInfo(&hardware));
    EXPECT_STREQ(hardware.strComPort, PortName(CARD_PORT));
}

TEST_F(GsmModemTest, TheBaudFallbackOnTheCallersPortDropsTheSecondPortsSettings)
{
    // The second port is there but its card answers at no rate the driver tries first.
    rig::CNullModemCable second(SECOND_CARD_PORT);
    rig::CSimModem silent(SECOND_CARD_PORT);
    silent.SetSilent(true);
    char secondary[16];
    std::snprintf(secondary, sizeof secondary, "%s", PortName(SECOND_CARD_PORT));
    m_features.SecondaryPort = secondary;
    m_card.SetBaudRate(CBR_9600);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_card.WasReceived("AT+IPR=115200"));
    EXPECT_FALSE(m_device->m_bSecondaryPortOpen);
    EXPECT_TRUE(m_device->m_bReleasePortForDial);
}

TEST_F(GsmModemTest, AnUnreachableSecondPortFallsBackToTheCallersPort)
{
    char secondary[] = "COM9";
    m_features.SecondaryPort = secondary;
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_log.Contains(
        "GprsModemGeneric:: Failed to open device using Secondary port, attempting opening primary port"));
    EXPECT_FALSE(m_device->m_bSecondaryPortOpen);
    EXPECT_TRUE(m_card.WasReceived("ATE0"));
}

TEST_F(GsmModemTest, ABusyPortIsReportedAsBusy)
{
    m_cable.Unplug();
    rig::CBusyPort busy(CARD_PORT);
    EXPECT_FALSE(Open());
    EXPECT_EQ(m_device->GetDeviceOpenErrorCode(), OPEN_DEV_PORT_BUSY);
    EXPECT_TRUE(m_log.Contains("ERROR : m_ModemComm.connect(32)"));
}

TEST_F(GsmModemTest, AMissingPortFailsAtOnceWithoutBeingBusy)
{
    m_cable.Unplug();
    long long ms = 0;
    ms = TimeMs([&] { EXPECT_FALSE(Open()); });
    EXPECT_EQ(m_device->GetDeviceOpenErrorCode(), OPEN_DEV_NO_ERROR);
    EXPECT_FALSE(m_device->IsDeviceReady());
    EXPECT_LT(ms, 1000);
}

TEST_F(GsmModemTest, ASilentCardFailsWithinTheSynchronisationTimeOuts)
{
    m_card.SetSilent(true);
    long long ms = 0;
    ms = TimeMs([&] { EXPECT_FALSE(Open()); });
    EXPECT_FALSE(m_device->IsDeviceReady());
    // Settling, AT and the escape sequence, two echo-off attempts, and the pauses around the reopen.
    EXPECT_LT(ms, 20000);
    EXPECT_TRUE(m_card.WasReceived("+++AT"));
}

TEST_F(GsmModemTest, ACardUnpluggedWhileOpenFailsItsQueriesWithinTheirTimeOuts)
{
    ASSERT_TRUE(Open());
    m_cable.Unplug();
    long long ms = 0;
    ms = TimeMs([&] { EXPECT_FALSE(m_device->QueryRssi()); });
    EXPECT_LT(ms, 3000);
}

TEST_F(GsmModemTest, ACardThatAnswersOnlyEchoOffIsOpenedAtTheCallersRate)
{
    m_card.Answer("AT", "");
    m_card.Answer("+++AT", "");
    ASSERT_TRUE(Open());
    EXPECT_FALSE(m_card.WasReceived("AT+IPR"));
    EXPECT_TRUE(m_card.WasReceived("+++AT"));
}

TEST_F(GsmModemTest, ACmeErrorKeepsItsNumberAndEndsTheExchange)
{
    ASSERT_TRUE(Open());
    m_card.Answer("AT+CSQ", "+CME ERROR: 10");
    EXPECT_FALSE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_nCmeError, 10);
    EXPECT_STREQ(m_device->m_strCmeError, " 10");
    EXPECT_TRUE(m_log.Contains("GprsModemGeneric: CME ERROR 10"));
    // Without its number the result still ends the exchange and leaves the last number.
    EXPECT_EQ(m_device->ParseCME_ERROR("+CME ERROR\r", AT_RESPONSE_LINE), AT_PARSER_ERROR);
    EXPECT_EQ(m_device->m_nCmeError, 10);
    EXPECT_STREQ(m_device->m_strCmeError, " 10");
}

TEST_F(GsmModemTest, AGenericCommandKeepsTheCardsAnswerAndRawDataGoesOutAsItIs)
{
    ASSERT_TRUE(Open());
    CString command("ATI");
    EXPECT_TRUE(m_device->QueryGenericCommand(command));
    EXPECT_STREQ(command, "ATI\r");
    EXPECT_NE(CString(m_device->m_strRawResponse).Find("VT-3G"), -1);

    const char raw[] = "AT+CFUN=4;+CSQ\r";
    EXPECT_TRUE(m_device->SendRawData(reinterpret_cast<const BYTE*>(raw), DWORD(sizeof raw - 1)));
    EXPECT_TRUE(m_card.WaitForCommand("AT+CFUN=4;+CSQ", EVENT_TIMEOUT_MS));
}

TEST(GsmModemStatics, CompletionTestsLookAtTheTailOnly)
{
    char busy[] = "ATD123\r\r\nBUSY\r\n";
    EXPECT_EQ(GprsModemGeneric::IsATResponseCompleteDial(reinterpret_cast<BYTE*>(busy)), 1);
    EXPECT_EQ(GprsDevice::m_AtResult, AT_RESULT_OK);
    char early[] = "NO CARRIER and then a good deal more text";
    EXPECT_EQ(GprsModemGeneric::IsATResponseCompleteHangup(reinterpret_cast<BYTE*>(early)), 0);
    char error[] = "\r\nERROR\r\n";
    EXPECT_EQ(GprsModemGeneric::IsATResponseCompleteHangup(reinterpret_cast<BYTE*>(error)), 1);
    EXPECT_EQ(GprsDevice::m_AtResult, AT_RESULT_ERROR);
}
