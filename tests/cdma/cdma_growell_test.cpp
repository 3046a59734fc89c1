// The Growell CDMA modem: registration from +CAD, the SID from its short +CSS answer, and profiles read
// one field at a time.
#include "cdma_modem_fixture.h"

#include "cdma/growell/cdma_modem_growell.h"
#include "sim_cdma/sim_growell_cdma.h"

using namespace cdmatest;

class GrowellTest : public CdmaFixture<CdmaModemGrowell>
{
protected:
    GrowellTest() { m_card.SetSilent(true); }
    bool OpenGrowell()
    {
        Create();
        return m_device->OpenDevice(PortName(SECOND_CARD_PORT), &m_events, CALLER_BAUD);
    }
    rig::CNullModemCable m_growellCable{SECOND_CARD_PORT};
    rig::CSimGrowellCdmaModem m_growell{SECOND_CARD_PORT};
};

TEST_F(GrowellTest, DataAvailabilityRegistersAndTheShortAnswerGivesTheSid)
{
    ASSERT_TRUE(OpenGrowell());
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, 1u);
    EXPECT_STREQ(m_device->GetNwkOprIdValue(), "4139");
    EXPECT_STREQ(m_device->GetCarrierValue(), "4139");

    m_growell.WithCdma(
        [](rig::CCdmaState& s)
        {
            s.bandClass = "?";
            s.sid = "99999";
        });
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, 2u);
    EXPECT_STREQ(m_device->GetNwkOprIdValue(), "");

    // An answer without a comma fails the query; the status stays as +CAD left it.
    m_growell.WithCdma([](rig::CCdmaState& s) { s.bandClass = "1"; });
    m_growell.Answer("AT+CSS?", "+CSS: 4139\nOK");
    EXPECT_FALSE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, 1u);
    EXPECT_TRUE(m_log.Contains("unexpected format for AT+CSS '+CSS: 4139"));
    EXPECT_TRUE(m_log.Contains("CdmaModemGrowell:: AT+CSS? failed"));
}

TEST_F(GrowellTest, AProfileIsReadFieldByFieldKeepingTheCardsCaseAndNoSecretIsLogged)
{
    m_growell.WithCdma(
        [](rig::CCdmaState& s)
        {
            s.profiles[0].nai = "Mixed.Case@Velnor.example";
            s.profiles[0].mnHaSecret = "SeCrEt-Ha";
        });
    ASSERT_TRUE(OpenGrowell());
    ASSERT_TRUE(m_device->StartNotification(true));
    ASSERT_TRUE(m_device->ReadProfile(0));
    const CUsrConnProfile& profile = m_device->m_Profiles[0];
    EXPECT_STREQ(profile.m_strMipNai, "Mixed.Case@Velnor.example");
    EXPECT_EQ(profile.m_dwMipNaiFlags, 3u);
    EXPECT_STREQ(profile.m_strMipMnHaSecret, "SeCrEt-Ha");
    EXPECT_EQ(profile.m_dwMipMnHaSecretFlags, 3u);
    EXPECT_STREQ(profile.m_strMipMnAaaSecret, "");
    EXPECT_EQ(profile.m_dwMipMnAaaSecretFlags, 2u);
    EXPECT_TRUE(profile.m_bMipReverseTunneling);
    EXPECT_FALSE(m_log.Contains("SeCrEt-Ha"));

    m_growell.WithCdma([](rig::CCdmaState& s) { s.profiles[0].nai = ""; });
    ASSERT_TRUE(m_device->ReadProfile(0));
    EXPECT_STREQ(m_device->m_Profiles[0].m_strMipNai, "");
    EXPECT_EQ(m_device->m_Profiles[0].m_dwMipNaiFlags, 2u);
    EXPECT_FALSE(m_device->ReadProfile(9));

    m_growell.WithCdma([](rig::CCdmaState& s) { s.refused = {"$QCMIPNAI"}; });
    EXPECT_FALSE(m_device->ReadProfile(0));
    EXPECT_FALSE(m_device->m_Profiles[0].m_bValid);
    EXPECT_TRUE(m_log.Contains("CdmaModemGrowell:: AT$QCMIPNAI? failed"));
}
