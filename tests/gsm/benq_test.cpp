// BenQ's card: its band command and the two extra start-up commands.
#include "vendor_modem_fixture.h"

#include "gsm/benq/gprs_modem_benq.h"

#include "sim_modem/dialects/benq_card.h"

using namespace gsmtest;

namespace
{

class CTestBenQ : public GprsModemBenQ
{
public:
    using GprsModemBenQ::GprsModemBenQ;
    using GprsModemBenQ::m_eGsmBand;
};

using BenQTest = VendorModemTest<CTestBenQ, rig::CBenQCard>;

} // namespace

TEST_F(BenQTest, StartUpSelectsTheOperatorAutomaticallyAndSetsTheAudioPathWhateverTheCardSays)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->StartNotification(true));
    EXPECT_TRUE(m_card.WasReceived("AT+COPS=0"));
    EXPECT_EQ(m_card.Dialect().audioPath, "2,1");

    m_card.Answer("AT+COPS=0", "ERROR");
    m_card.Answer("AT$AUPATH=2,1", "ERROR");
    EXPECT_TRUE(m_device->StartNotification(false));

    // When the generic start-up fails, the extra commands are not sent.
    m_card.SetSilent(true);
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->StartNotification(false));
    m_card.SetSilent(false);
    EXPECT_FALSE(m_card.WasReceived("AT$AUPATH"));
}

TEST_F(BenQTest, TheBandIsSetAndReadInTheCardsValues)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->SetGsmBand(FREQ_BAND_SECOND));
    EXPECT_EQ(m_card.Dialect().lastSet, "1,3");
    EXPECT_EQ(m_device->m_eGsmBand, FREQ_BAND_SECOND);
    EXPECT_TRUE(m_device->SetGsmBand(FREQ_BAND_FIRST));
    EXPECT_EQ(m_card.Dialect().lastSet, "1,4");
    EXPECT_EQ(m_device->m_eGsmBand, FREQ_BAND_FIRST);

    m_card.WithDialect([](rig::CBenQCardState& s) { s.band = 7; });
    EXPECT_TRUE(m_device->QueryGsmBand());
    EXPECT_EQ(m_device->m_eGsmBand, FREQ_BAND_NONE);

    // An answer without its value is a format error; the fourth in a row is not logged.
    m_card.Answer("AT%BAND?", "BAND:\nOK");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(m_device->QueryGsmBand());
    EXPECT_EQ(LoggedCount("GprsModemGeneric: Unexpected format in %BAND processing: BAND:"), 3);
    EXPECT_EQ(m_device->m_eGsmBand, FREQ_BAND_NONE);
    // A refused band command changes nothing.
    m_card.Answer("AT%BAND=*", "ERROR");
    EXPECT_FALSE(m_device->SetGsmBand(FREQ_BAND_FIRST));
}
