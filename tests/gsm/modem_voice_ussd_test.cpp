// Calls, USSD and radio power: answers the card refuses are reported as refused, USSD texts keep their
// commas, and the radio's levels follow +CFUN.
#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"

using namespace gsmtest;

TEST_F(GsmModemTest, AUssdRequestIsAnsweredByTheNetworkWithCommasKept)
{
    ASSERT_TRUE(Open());
    const char request[] = "*100#";
    EXPECT_EQ(m_device->SendUSSD(reinterpret_cast<BYTE*>(const_cast<char*>(request)), 5, 15), WAN_RESULT_OK);
    EXPECT_TRUE(m_card.WasReceived("AT+CUSD=1,\"*100#\",15"));
    ASSERT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_USSD_MESSAGE));
    const CEventSink::EVENT message = m_sink.Events().back();
    EXPECT_EQ(message.ussdText, "Balance: 10,00 EUR (valid)");
    EXPECT_EQ(message.ussd.dwLength, DWORD(sizeof "Balance: 10,00 EUR (valid)"));
    EXPECT_EQ(message.ussd.dwStatus, 0u);
    EXPECT_EQ(message.ussd.bDcs, 15);
}

TEST_F(GsmModemTest, ANetworkThatEndsTheSessionSendsNoText)
{
    ASSERT_TRUE(Open());
    m_card.Inject("+CUSD: 2");
    ASSERT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_USSD_MESSAGE));
    const CEventSink::EVENT message = m_sink.Events().back();
    EXPECT_EQ(message.ussd.dwStatus, 2u);
    EXPECT_EQ(message.ussd.dwLength, 0u);
    EXPECT_EQ(message.ussd.pText, nullptr);
}

TEST_F(GsmModemTest, UssdTextsThatWouldChangeTheCommandAreRefusedAndNothingIsSent)
{
    ASSERT_TRUE(Open());
    m_card.ClearReceived();
    char quote[] = "*100#\",15;+CFUN=0";
    char lineEnd[] = "*100#\r";
    EXPECT_EQ(m_device->SendUSSD(reinterpret_cast<BYTE*>(quote), int(sizeof quote - 1), 15),
              WAN_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(m_device->SendUSSD(reinterpret_cast<BYTE*>(lineEnd), int(sizeof lineEnd - 1), 15),
              WAN_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(m_device->SendUSSD(reinterpret_cast<BYTE*>(lineEnd), 0, 15), WAN_RESULT_INVALID_PARAMETER);
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(GsmModemTest, UssdIsSwitchedOnAndOff)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(m_device->SetUSSD(true), WAN_RESULT_OK);
    EXPECT_TRUE(m_card.State().ussdEnabled);
    m_card.Answer("AT+CUSD=0", "ERROR");
    EXPECT_EQ(m_device->SetUSSD(false), WAN_RESULT_NOT_SUPPORTED);
    EXPECT_FALSE(m_device->m_bUssdEnabled);
}

TEST_F(GsmModemTest, AnswerAndHangUpAreFalseWhenTheCardRefuses)
{
    ASSERT_TRUE(Open());
    // Nothing rings and no call is up.
    EXPECT_FALSE(m_device->VoiceAnswer(0));
    EXPECT_FALSE(GprsDevice::m_InVoiceConnect);
    EXPECT_FALSE(m_device->VoiceDisconnect(0, false));
    EXPECT_FALSE(m_device->VoiceDisconnect(0, true));

    m_card.WithState([](rig::CSimCardState& s) { s.voice.incoming = true; });
    EXPECT_TRUE(m_device->VoiceAnswer(0));
    EXPECT_TRUE(GprsDevice::m_InVoiceConnect);
    EXPECT_TRUE(m_device->VoiceHold(0));
    EXPECT_TRUE(m_device->VoiceResume(0));
    EXPECT_TRUE(m_device->VoiceDisconnect(0, false));
    EXPECT_FALSE(GprsDevice::m_InVoiceConnect);
}

TEST_F(GsmModemTest, AVoiceCallDialsTheNumberAndRefusesOneThatWouldChainACommand)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->VoiceConnect("+491711234567"));
    EXPECT_TRUE(m_card.WasReceived("ATD+491711234567;"));
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->VoiceConnect("123;+CFUN=0"));
    EXPECT_TRUE(m_card.Received().empty());

    // A number as an address book groups it goes as its digits; a letter is still refused.
    m_card.WithState([](rig::CSimCardState& s) { s.voice = {}; });
    EXPECT_TRUE(m_device->VoiceConnect("+49 (171) 123-45.67"));
    EXPECT_TRUE(m_card.WasReceived("ATD+491711234567;"));
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->VoiceConnect("0171 CALL ME"));
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(GsmModemTest, TheRadioLevelsFollowCfun)
{
    struct CASE
    {
        const char* answer;
        DWORD internal;
        DWORD supported;
        AT_PARSER_RESULT_ENUM result;
    };
    const CASE cases[] = {
        {"+CFUN: (0,1,4),(0-1)\rOK\r", 0x13, 0x12, AT_PARSER_DONE},
        {"+CFUN: (0-1,4),(0-1)\rOK\r", 0x13, 0x12, AT_PARSER_DONE},
        // Only the <fun> group counts; the <rst> group after it does not add level 0.
        {"+CFUN: (1,4),(0-1)\rOK\r", 0x12, 0x12, AT_PARSER_DONE},
        // A stray character spoils the answer, yet the levels the card listed are kept.
        {"+CFUN: (0,1,4*),(0-1)\rOK\r", 0x13, 0x12, AT_PARSER_ERROR},
        {"+CFUN: (1-3,9)\rOK\r", 0x0E, 0x02, AT_PARSER_DONE},
    };
    Create();
    for (const CASE& c : cases)
    {
        EXPECT_EQ(m_device->ParseCFUN(c.answer, AT_RESPONSE_OK), c.result) << c.answer;
        EXPECT_EQ(m_device->GetInternalSupportedPowerLevels(), c.internal) << c.answer;
        EXPECT_EQ(m_device->m_dwSupportedPowerLevels, c.supported) << c.answer;
    }
    m_device->ParseCFUN("+CFUN: 4\rOK\r", AT_RESPONSE_OK);
    EXPECT_EQ(m_device->m_ePowerLevel, WAN_DEV_POWER_OFF);
    m_device->ParseCFUN("+CFUN: 6\rOK\r", AT_RESPONSE_OK);
    EXPECT_EQ(m_device->m_ePowerLevel, WAN_DEV_POWER_ON);
}

TEST_F(GsmModemTest, TheRadioIsSwitchedButNotDuringADataCall)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(m_device->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_OK);
    EXPECT_EQ(m_card.State().radio, 4);
    ASSERT_TRUE(m_device->QueryPowerLevel());
    EXPECT_EQ(m_device->m_ePowerLevel, WAN_DEV_POWER_OFF);
    EXPECT_EQ(m_device->SetPowerLevel(WAN_DEV_POWER_ON), WAN_RESULT_OK);
    ASSERT_TRUE(m_device->QuerySupportedPowerLevel());
    EXPECT_EQ(m_device->GetInternalSupportedPowerLevels(), 0x13u);

    m_device->m_bInRasConnect = 1;
    m_card.ClearReceived();
    EXPECT_EQ(m_device->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_FAILED);
    EXPECT_TRUE(m_device->QueryPowerLevel());
    EXPECT_EQ(m_device->m_ePowerLevel, WAN_DEV_POWER_NONE);
    EXPECT_TRUE(m_card.Received().empty());
    m_device->m_bInRasConnect = 0;
}

TEST_F(GsmModemTest, ThreeFailedPowerQueriesMakeTheLevelUnknown)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->QueryPowerLevel());
    m_card.Answer("AT+CFUN?", "ERROR");
    EXPECT_FALSE(m_device->QueryPowerLevel());
    EXPECT_FALSE(m_device->QueryPowerLevel());
    EXPECT_EQ(m_device->m_ePowerLevel, WAN_DEV_POWER_ON);
    EXPECT_FALSE(m_device->QueryPowerLevel());
    EXPECT_EQ(m_device->m_ePowerLevel, WAN_DEV_POWER_NONE);
}
