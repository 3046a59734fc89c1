// The card's Mobile IP profiles: the scan at the notification start, choosing the active one, and
// writing a changed profile back field by field.
#include "cdma_modem_fixture.h"

using namespace cdmatest;

namespace
{

constexpr DWORD OPTION_SET = 3;
constexpr DWORD OPTION_UNSET = 2;

} // namespace

class CdmaProfileTest : public CdmaModemTest
{
protected:
    void SetUp() override
    {
        m_card.WithCdma(
            [](rig::CCdmaState& s)
            {
                s.profiles[1].nai = "one@velnor.example";
                s.profiles[1].mnAaaSecret = "on-card";
                s.profiles[1].reverseTunnelling = 0;
            });
        ASSERT_TRUE(Start());
        m_card.ClearReceived();
    }

    // The commands the card heard, in order, that begin with "AT$QCMIP".
    std::vector<std::string> ProfileCommands()
    {
        std::vector<std::string> commands;
        for (const std::string& line : m_card.Received())
            if (line.rfind("AT$QCMIP", 0) == 0 && line.rfind("AT$QCMIPP?", 0) != 0)
                commands.push_back(line.substr(0, line.find('\r')));
        return commands;
    }
};

TEST_F(CdmaProfileTest, TheScanReadsFiveProfilesFromTheRangeZeroToFive)
{
    ASSERT_EQ(m_device->m_nNumProfiles, 5);
    ASSERT_EQ(m_device->m_Profiles.size(), 5u);
    const CUsrConnProfile& unset = m_device->m_Profiles[0];
    EXPECT_TRUE(unset.m_bValid);
    EXPECT_STREQ(unset.m_strMipNai, "");
    EXPECT_EQ(unset.m_dwMipNaiFlags, OPTION_UNSET);
    EXPECT_EQ(unset.m_dwMipMnAaaSecretFlags, OPTION_UNSET);
    EXPECT_STREQ(unset.m_strMipPrimaryHa, "255.255.255.255");
    EXPECT_EQ(unset.m_dwMipMnHaSpiFlags, OPTION_SET);
    EXPECT_TRUE(unset.m_bMipReverseTunneling);

    const CUsrConnProfile& one = m_device->m_Profiles[1];
    EXPECT_EQ(one.m_nProfile, 1);
    EXPECT_STREQ(one.m_strMipNai, "one@velnor.example");
    EXPECT_EQ(one.m_dwMipNaiFlags, OPTION_SET);
    // Only whether the secret is set is read; the secret stays on the card.
    EXPECT_EQ(one.m_dwMipMnAaaSecretFlags, OPTION_SET);
    EXPECT_STREQ(one.m_strMipMnAaaSecret, "");
    EXPECT_FALSE(one.m_bMipReverseTunneling);
}

TEST_F(CdmaProfileTest, TheScanStopsAtTheFirstProfileTheCardCannotGive)
{
    m_card.WithCdma([](rig::CCdmaState& s) { s.unreadable = {2}; });
    ASSERT_TRUE(m_device->StartNotification(true));
    EXPECT_EQ(m_device->m_nNumProfiles, 2);
    EXPECT_EQ(m_device->m_Profiles.size(), 2u);
}

TEST_F(CdmaProfileTest, AProfileAnswerThatComesAfterTheScanGaveUpTouchesNoProfileBeyondTheCache)
{
    m_card.WithCdma([](rig::CCdmaState& s) { s.unreadable = {2}; });
    ASSERT_TRUE(m_device->StartNotification(true));
    ASSERT_EQ(m_device->m_Profiles.size(), 2u);
    // The card sends its answer for profile 2 after all, under the command's own prefix.
    m_card.Inject("$QCMIPGETP: 2");
    m_card.Inject("NAI: late@velnor.example");
    m_card.Inject("OK");
    // The receiver handles the lines on its own thread; the log says when it has.
    constexpr char kRefused[] = "$QCMIPGETP answer for unknown profile 2";
    for (int i = 0; i < 250 && !m_log.Contains(kRefused); ++i)
        ::Sleep(20);
    EXPECT_TRUE(m_log.Contains(kRefused));
    EXPECT_EQ(m_device->m_Profiles.size(), 2u);
    EXPECT_EQ(m_device->GetActiveProfile(), 0) << "the card is still served";
}

TEST_F(CdmaProfileTest, WritingProfileTwoSendsOnlyTheChangedFieldsAndRestoresTheActiveOne)
{
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device->GetUSrConnProfile(2, profile));
    EXPECT_STREQ(profile.m_strDialNumber, "#777");
    EXPECT_STREQ(profile.m_strEntryName, "CDMA");
    EXPECT_EQ(profile.m_dwSupportedSecurity, 31u);
    profile.m_strMipNai = "two@velnor.example";
    profile.m_dwMipNaiFlags = OPTION_SET;
    profile.m_strMipMnAaaSecret = "s3cret-aaa";
    profile.m_dwMipMnAaaSecretFlags = OPTION_SET;
    profile.m_strMipMnHaSecret = "s3cret-ha";
    profile.m_dwMipMnHaSecretFlags = OPTION_SET;
    m_card.ClearReceived();

    ASSERT_TRUE(m_device->WriteProfile(&profile));
    const std::vector<std::string> expected = {
        "AT$QCMIPP=2",
        "AT$QCMIPNAI=\"two@velnor.example\",1",
        "AT$QCMIPMASS=s3cret-aaa,1",
        "AT$QCMIPMHSS=\"s3cret-ha\",1",
        "AT$QCMIPEP=1",
        "AT$QCMIPP=0",
    };
    EXPECT_EQ(ProfileCommands(), expected);
    const rig::CCdmaState card = m_card.Cdma();
    EXPECT_EQ(card.activeProfile, 0);
    EXPECT_EQ(card.profiles[2].nai, "two@velnor.example");
    EXPECT_EQ(card.profiles[2].mnAaaSecret, "s3cret-aaa");
    EXPECT_EQ(card.commits, 1);
    EXPECT_EQ(m_device->m_nActiveProfile, 0);
    // No log line shows a secret.
    EXPECT_FALSE(m_log.Contains("s3cret"));

    // Written again unchanged, the profile sends no field.
    m_card.ClearReceived();
    ASSERT_TRUE(m_device->WriteProfile(&profile));
    EXPECT_EQ(ProfileCommands(), (std::vector<std::string>{"AT$QCMIPP=2", "AT$QCMIPEP=1", "AT$QCMIPP=0"}));
}

TEST_F(CdmaProfileTest, AFieldTheCardRefusedIsSentAgainOnTheNextWrite)
{
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device->GetUSrConnProfile(0, profile));
    profile.m_strMipHomeAddr = "10.0.0.7";
    profile.m_strMipPrimaryHa = "10.0.0.1";
    m_card.WithCdma([](rig::CCdmaState& s) { s.refused = {"$QCMIPHA"}; });
    EXPECT_FALSE(m_device->WriteProfile(&profile));
    EXPECT_EQ(m_card.Cdma().profiles[0].primaryHa, "10.0.0.1");

    m_card.WithCdma([](rig::CCdmaState& s) { s.refused.clear(); });
    m_card.ClearReceived();
    ASSERT_TRUE(m_device->WriteProfile(&profile));
    EXPECT_EQ(ProfileCommands(), (std::vector<std::string>{"AT$QCMIPHA=\"10.0.0.7\",1", "AT$QCMIPEP=1"}));
    EXPECT_EQ(m_card.Cdma().profiles[0].homeAddress, "10.0.0.7");
}

TEST_F(CdmaProfileTest, TextThatWouldChangeTheCommandIsNotSent)
{
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device->GetUSrConnProfile(0, profile));
    profile.m_strMipNai = "evil\";+CHV";
    profile.m_strMipMnAaaSecret = "x,1;+CHV";
    profile.m_strMipMnAaaSpi = "2;+CHV";
    EXPECT_FALSE(m_device->WriteProfile(&profile));
    EXPECT_EQ(ProfileCommands(), (std::vector<std::string>{"AT$QCMIPEP=1"}));
    EXPECT_EQ(m_card.Cdma().voiceHangUps, 0);
    EXPECT_TRUE(m_log.Contains("CdmaModemGeneric: refused the NAI, nothing sent"));
}

TEST_F(CdmaProfileTest, ConnectionSettingsOnlyKeepTheActiveProfilesMobileIpBlock)
{
    ASSERT_TRUE(m_device->SetActiveProfile(1));
    const CString entryName = m_device->m_Profiles[1].m_strEntryName;
    m_card.ClearReceived();
    CUsrConnProfile settings;
    settings.m_bValid = true;
    settings.m_nProfile = -1;
    settings.m_strEntryName = "Other entry";
    settings.m_strDialNumber = "#19788";
    settings.m_strApn = "apn";
    settings.m_strUserName = "user";
    ASSERT_TRUE(m_device->WriteProfile(&settings));
    EXPECT_TRUE(m_card.Received().empty());
    const CUsrConnProfile& active = *m_device->m_pActiveProfile;
    EXPECT_STREQ(active.m_strDialNumber, "#19788");
    EXPECT_STREQ(active.m_strApn, "apn");
    EXPECT_STREQ(active.m_strUserName, "user");
    EXPECT_STREQ(active.m_strMipNai, "one@velnor.example");
    EXPECT_STREQ(active.m_strEntryName, entryName);
    EXPECT_EQ(active.m_nProfile, 1);
}

TEST_F(CdmaProfileTest, ActiveProfileNumbersOutsideTheCacheAreRefused)
{
    EXPECT_EQ(m_device->GetActiveProfile(), 0);
    ASSERT_TRUE(m_device->SetActiveProfile(3));
    EXPECT_EQ(m_card.Cdma().activeProfile, 3);
    for (int number : {5, 7})
        EXPECT_FALSE(m_device->SetActiveProfile(number)) << number;
    EXPECT_TRUE(m_log.Contains("SetActiveProfile failed"));

    // The card names a profile the scan did not read.
    CUsrConnProfile out;
    m_card.Answer("AT$QCMIPP?", "$QCMIPP: 7\nOK");
    EXPECT_FALSE(m_device->GetUSrConnProfile(-1, out));
    EXPECT_FALSE(out.m_bValid);
    EXPECT_TRUE(m_log.Contains("GetUsrConnProfile failed, invalid profile num"));
    m_card.Answer("AT$QCMIPP?", "ERROR");
    EXPECT_FALSE(m_device->GetUSrConnProfile(-1, out));
    EXPECT_TRUE(m_log.Contains("GetUsrConnProfile failed, no active profile"));
}

TEST_F(CdmaProfileTest, OnlyDefaultAndMobileIpConnectionsAreAccepted)
{
    CUsrConnProfile profile;
    ASSERT_TRUE(m_device->GetUSrConnProfile(0, profile));
    profile.m_dwConnType = 1;
    EXPECT_FALSE(m_device->SetUsrConnProfile(&profile));
    EXPECT_TRUE(m_log.Contains("Invalid connection type (0x0001)."));
    EXPECT_FALSE(m_device->WriteProfile(nullptr));
    EXPECT_TRUE(m_log.Contains("NULL profile"));
}

TEST_F(CdmaProfileTest, AProfileIsReadAgainThroughTheSynchronousExchange)
{
    m_card.WithCdma([](rig::CCdmaState& s) { s.profiles[3].nai = "three@velnor.example"; });
    ASSERT_TRUE(m_device->ReadProfile(3));
    EXPECT_STREQ(m_device->m_Profiles[3].m_strMipNai, "three@velnor.example");
    EXPECT_TRUE(m_device->ReadProfile(9));
    m_card.WithCdma([](rig::CCdmaState& s) { s.unreadable = {3}; });
    EXPECT_FALSE(m_device->ReadProfile(3));
    EXPECT_FALSE(m_device->m_Profiles[3].m_bValid);
    EXPECT_TRUE(m_log.Contains("ReadProfile failed"));
}
