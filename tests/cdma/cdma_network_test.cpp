// Registration, SID and signal as the connection manager polls them, and as the card reports them on
// its own.
#include "cdma_modem_fixture.h"

using namespace cdmatest;

namespace
{

constexpr DWORD NO_SERVICE = 0x101;
constexpr DWORD IN_SERVICE = 0x106;

} // namespace

TEST_F(CdmaModemTest, TheSignalIsTheRawValueOutOf31)
{
    struct CASE
    {
        int csq;
        int raw;
        DWORD percent;
    };
    const CASE cases[] = {{99, 0, 0}, {31, 31, 100}, {40, 40, 100}, {15, 15, 48}, {1, 1, 3}, {0, 0, 0}};
    ASSERT_TRUE(Open());
    for (const CASE& c : cases)
    {
        m_card.WithCdma([&](rig::CCdmaState& s) { s.csq = c.csq; });
        ASSERT_TRUE(m_device->QueryRssi()) << c.csq;
        EXPECT_EQ(m_device->m_nRssiDbm, c.raw) << c.csq;
        EXPECT_EQ(m_device->m_dwSignalPercent, c.percent) << c.csq;
    }
    m_card.Answer("AT+CSQ?", "20,99\nOK");
    EXPECT_FALSE(m_device->QueryRssi());
    EXPECT_TRUE(m_log.Contains("unexpected format for AT+CSQ '20,99"));
}

TEST_F(CdmaModemTest, TheServingSystemGivesRegistrationServiceAndSid)
{
    struct CASE
    {
        const char* answer;
        bool result;
        DWORD status;
        DWORD service;
        const char* sid;
    };
    const CASE cases[] = {
        {"+CSS: 1,CA,4139", true, 1, IN_SERVICE, "4139"}, {"+CSS: 1,PB,4140", true, 1, IN_SERVICE, "4140"},
        {"+CSS: 1,CA,99999", true, 1, IN_SERVICE, ""},    {"+CSS: 0,Z,4139", true, 2, NO_SERVICE, "4139"},
        {"+CSS: B,PC,", false, 1, IN_SERVICE, ""},        {"+CSS: ?,Z,0", true, 2, NO_SERVICE, "kept"},
    };
    ASSERT_TRUE(Open());
    for (const CASE& c : cases)
    {
        m_device->SetNwkOprIdValue("kept");
        m_card.Answer("AT+CSS?", std::string(c.answer) + "\nOK");
        EXPECT_EQ(m_device->QueryRegStatus(), c.result) << c.answer;
        EXPECT_EQ(m_device->m_dwRegStatus, c.status) << c.answer;
        EXPECT_EQ(m_device->m_dwServiceType, c.service) << c.answer;
        EXPECT_EQ(m_device->m_dwIdleServiceType, c.service) << c.answer;
        EXPECT_STREQ(m_device->GetNwkOprIdValue(), c.sid) << c.answer;
        if (c.result)
        {
            EXPECT_STREQ(m_device->GetCarrierValue(), c.sid) << c.answer;
        }
    }
    EXPECT_TRUE(m_log.Contains("unexpected format for AT+CSS: No NwkOprId '+CSS: B,PC,"));
    EXPECT_TRUE(m_log.Contains("AT+CSS? failed"));
}

TEST_F(CdmaModemTest, NetworkInfoReadsTheCarrierOnceAndPacketStatusFollowsRegistration)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->QueryNetworkInfo());
    EXPECT_STREQ(m_device->GetCarrierValue(), "4139");
    m_card.ClearReceived();
    ASSERT_TRUE(m_device->QueryNetworkInfo());
    EXPECT_FALSE(m_card.WasReceived("AT+CSS?"));

    m_card.WithCdma([](rig::CCdmaState& s) { s.band = "Z"; });
    ASSERT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->m_dwGprsRegStatus, 2u);
}
