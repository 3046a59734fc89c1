// Reading what identifies the card: the identity round, the IMSI's home network, the ICCID from the
// SIM file, the revision's build date, and the SMS-ready and phonebook-ready announcements.
#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"

using namespace gsmtest;

TEST_F(GsmModemTest, TheIdentityRoundReadsEveryValueAndAnnouncesTheSimOnce)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->QueryCardInfo(true));
    EXPECT_STREQ(m_device->GetManufacturerValue(), "Velnor Test");
    EXPECT_STREQ(m_device->GetModemIdentifyValue(), "VT-3G");
    EXPECT_STREQ(m_device->GetRevisionNumberIdentityValue(), "R1A ");
    EXPECT_STREQ(m_device->GetRevisionBuildDateValue(), "2007-01-15");
    EXPECT_STREQ(m_device->GetImeiValue(), "351234567890123");
    EXPECT_STREQ(m_device->GetIMSIValue(), "262011234567890");
    EXPECT_EQ(m_device->m_dwAccessValue, 262010u);
    EXPECT_STREQ(m_device->GetIccIdValue(), "89012345678901234567");
    EXPECT_STREQ(m_device->GetSubNumberValue(), "+491711234567");
    EXPECT_TRUE(m_device->IsDevInfoValid());
    EXPECT_EQ(m_sink.Count(VelnorFsmGprs::ACTION_SMS_READY), 1);
    EXPECT_EQ(m_sink.Count(VelnorFsmGprs::ACTION_PHONEBOOK_READY), 1);

    ASSERT_TRUE(m_device->QueryCardInfo(false));
    EXPECT_EQ(m_sink.Count(VelnorFsmGprs::ACTION_SMS_READY), 1);
    EXPECT_EQ(m_sink.Count(VelnorFsmGprs::ACTION_PHONEBOOK_READY), 1);
}

TEST_F(GsmModemTest, TheLgCardThatGivesItsNumberAsModelIsNamedByItsRevisionLine)
{
    ASSERT_TRUE(Open());
    m_card.Answer("AT+CGMI", "+CGMI: \"LG Electronics\"\nOK");
    m_card.Answer("AT+CGMM", "226\nOK");
    m_card.Answer("ATI", "LG Electronics\nRevision: LX260-V10c\nOK");
    ASSERT_TRUE(m_device->QueryCardInfo(true));
    EXPECT_TRUE(m_card.WasReceived("ATI"));
    EXPECT_STREQ(m_device->GetModemIdentifyValue(), "LX260");
    EXPECT_TRUE(m_device->m_dwCardType & gsm::CARD_TYPE_NO_MT_LISTING);
    EXPECT_TRUE(m_device->m_Features.SmsListAll);

    // Any other model of the maker is asked nothing more.
    m_card.ClearReceived();
    m_card.Answer("AT+CGMM", "KU250\nOK");
    m_device->m_dwCardType = 0;
    ASSERT_TRUE(m_device->QueryModemIdentity());
    EXPECT_STREQ(m_device->GetModemIdentifyValue(), "KU250");
    EXPECT_FALSE(m_card.WasReceived("ATI"));
    EXPECT_EQ(m_device->m_dwCardType, 0u);
}

TEST_F(GsmModemTest, AShortIccidFileWithFillerEndsAtTheFiller)
{
    m_card.WithState([](rig::CSimCardState& s) { s.sim.iccidFile = "981032547698F5"; });
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->QueryIccId());
    EXPECT_STREQ(m_device->GetIccIdValue(), "8901234567895");
}

TEST_F(GsmModemTest, AStatusAnswerTooShortForAFileSizeReadsTheDefaultLength)
{
    ASSERT_TRUE(Open());
    m_card.Answer("AT+CRSM=242,12258,0,0,2", "+CRSM: 144,0,\"00001\"\nOK");
    ASSERT_TRUE(m_device->QueryIccId());
    EXPECT_TRUE(m_card.WasReceived("AT+CRSM=176,12258,0,0,10"));
}

TEST_F(GsmModemTest, TheHomeNetworkFollowsTheCountrysNetworkCodeLength)
{
    struct CASE
    {
        const char* imsi;
        DWORD network;
    };
    const CASE cases[] = {
        {"262011234567890", 262010}, {"310410123456789", 310410}, {"302720123456789", 302720},
        {"302001234567890", 302000}, {"616004123456789", 616004}, {"616001123456789", 616000},
    };
    Create();
    for (const CASE& c : cases)
    {
        const std::string answer = std::string(c.imsi) + "\rOK\r";
        EXPECT_EQ(m_device->ParseCIMI(answer.c_str(), AT_RESPONSE_OK), AT_PARSER_DONE);
        EXPECT_EQ(m_device->m_dwAccessValue, c.network) << c.imsi;
    }
}

TEST_F(GsmModemTest, AMalformedAnswerIsLoggedThreeTimesInARowAtMost)
{
    Create();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_device->ParseCBC("+CBC: \rOK\r", AT_RESPONSE_OK), AT_PARSER_ERROR);
    auto count = [&]
    {
        int n = 0;
        for (const CLogCapture::LINE& line : m_log.GetLines())
            n += line.text.find("Unexpected format in +CBC processing") != std::string::npos;
        return n;
    };
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(m_device->ParseCBC("+CBC: 0,75\rOK\r", AT_RESPONSE_OK), AT_PARSER_DONE);
    EXPECT_EQ(m_device->ParseCBC("+CBC: \rOK\r", AT_RESPONSE_OK), AT_PARSER_ERROR);
    EXPECT_EQ(count(), 4);
}

TEST_F(GsmModemTest, WithoutOwnNumberTheSubscriberNumberIsReadFromTheOwnNumberStorageEvenWithoutAName)
{
    m_card.WithState(
        [](rig::CSimCardState& s) {
            s.phonebook.storages["ON"].entries[1] = {"+491719876543", 145, u""};
        });
    ASSERT_TRUE(Open());
    m_card.Answer("AT+CNUM", "ERROR");
    EXPECT_TRUE(m_device->QuerySubNumber());
    EXPECT_TRUE(m_card.WasReceived("AT+CPBS=\"ON\""));
    EXPECT_STREQ(m_device->GetSubNumberValue(), "+491719876543");
}

TEST_F(GsmModemTest, WithoutOwnNumberOrONStorageTheSubscriberNumberIsNotAskedForInThePhonebook)
{
    m_card.WithState([](rig::CSimCardState& s) { s.phonebook.storages.erase("ON"); });
    ASSERT_TRUE(Open());
    m_card.Answer("AT+CNUM", "ERROR");
    EXPECT_FALSE(m_device->QuerySubNumber());
    EXPECT_FALSE(m_card.WasReceived("AT+CPBS=\"ON\""));
}
