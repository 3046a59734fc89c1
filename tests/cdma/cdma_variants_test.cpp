// The minimal variants read their fields at fixed positions; the Gtran modem reads +GTSTAT.
#include "cdma_modem_fixture.h"

#include "cdma/cdma_variants.h"
#include "cdma/gtran/cdma_modem_gtran.h"

using namespace cdmatest;

namespace
{

using Type20Test = CdmaFixture<CdmaModemType20>;
using Type62Test = CdmaFixture<CdmaModemType62>;
using Type63Test = CdmaFixture<CdmaModemType63>;
using GtranTest = CdmaFixture<CdmaModemGtran>;

} // namespace

TEST_F(Type63Test, SignalAndSidComeFromFixedPositions)
{
    ASSERT_TRUE(Open());
    m_card.Answer("AT+CSQ?", "15, 99\nOK");
    ASSERT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_nRssiDbm, 15);
    EXPECT_EQ(m_device->m_dwSignalPercent, 48u);
    m_card.Answer("AT+CSS?", "1, 4139\nOK");
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_STREQ(m_device->GetNwkOprIdValue(), "4139");
    EXPECT_STREQ(m_device->GetCarrierValue(), "4139");
    EXPECT_EQ(m_device->m_dwRegStatus, 1u);
    EXPECT_EQ(m_device->m_dwServiceType, 0x106u);
    m_card.Answer("AT+CSS?", "1\nOK");
    EXPECT_FALSE(m_device->QueryRegStatus());
    EXPECT_TRUE(m_log.Contains("unexpected format for AT+CSS: No NwkOprId '1"));
}

TEST_F(Type62Test, AnUnknownSignalShowsFull)
{
    ASSERT_TRUE(Open());
    m_card.Answer("AT+CSQ?", "99\nOK");
    ASSERT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_nRssiDbm, 99);
    EXPECT_EQ(m_device->m_dwSignalPercent, 100u);
    m_card.Answer("AT+CSQ?", "ERROR");
    EXPECT_FALSE(m_device->QueryRssi());
    EXPECT_TRUE(m_log.Contains("AT+CSQ failed"));
}

TEST_F(Type20Test, AnUnknownSignalShowsNoneAndNoSidLeavesTheCardUnregistered)
{
    ASSERT_TRUE(Open());
    m_card.Answer("AT+CSQ?", "99\nOK");
    ASSERT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_dwSignalPercent, 0u);
    m_card.Answer("AT+CSS?", "1, 99999\nOK");
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_STREQ(m_device->GetNwkOprIdValue(), "");
    EXPECT_STREQ(m_device->GetCarrierValue(), "");
    EXPECT_EQ(m_device->m_dwRegStatus, 2u);
    EXPECT_EQ(m_device->m_dwServiceType, 0x101u);
    m_card.Answer("AT+CSQ?", "ERROR");
    EXPECT_FALSE(m_device->QueryRssi());
    EXPECT_TRUE(m_log.Contains("AT+CSQ? failed"));
}

TEST_F(GtranTest, RoamingComesFromTheFourthGtstatField)
{
    struct CASE
    {
        const char* answer;
        bool result;
        DWORD status;
    };
    const CASE cases[] = {
        {"+GTSTAT: 1,2,3,0", true, 1}, {"+GTSTAT: 1,2,3,1", true, 5}, {"+GTSTAT: 1,2", false, 5}};
    ASSERT_TRUE(Open());
    EXPECT_EQ(m_device->m_dwCapabilities, 0x5du);
    for (const CASE& c : cases)
    {
        m_card.Answer("AT+GTSTAT?", std::string(c.answer) + "\nOK");
        EXPECT_EQ(m_device->QueryGprsRegStatus(), c.result) << c.answer;
        EXPECT_EQ(m_device->m_dwRegStatus, c.status) << c.answer;
        EXPECT_EQ(m_device->m_dwGprsRegStatus, c.status) << c.answer;
    }
    EXPECT_TRUE(m_log.Contains("CdmaModemGtran:: AT+GTSTAT? failed"));
}

TEST_F(GtranTest, HoldAndHangUpUseTheVendorCommands)
{
    ASSERT_TRUE(Open());
    m_card.Answer("ATD!", "OK");
    EXPECT_TRUE(m_device->VoiceHold(0));
    EXPECT_TRUE(m_card.WasReceived("ATD!"));
    EXPECT_TRUE(m_device->VoiceDisconnect(0, false));
    EXPECT_EQ(m_card.Cdma().voiceHangUps, 1);
}
