// A CDMA card's secrets as its user and its carrier's tools give them: the MSL wrong and right, a wrong
// service programming code, Mobile IP shared secrets that the card takes, that the card refuses and
// that the library refuses itself, and the dial-up password of the NAI. The card takes what it should;
// afterwards no secret, in any spelling, is in the log file or in what went to the debugger.
#include "secrets_check.h"

#include "nwt_stand_in_control.h"
#include "sim_cdma/sim_cdma_modem.h"
#include "sim_cdma/sim_novatel_cdma.h"

namespace
{

// Secrets no log line has by chance. The MSL and SPC are six digits, as the cards take them.
const std::string kMsl = "804173";
const std::string kWrongMsl = "517294";
const std::string kWrongSpc = "392857";
const std::string kMnAaaSecret = "VelnorAaa7Q3secret";
const std::string kMnHaSecret = "VelnorHa9K2secret";
const std::string kRefusedMnAaaSecret = "VelnorAaa4Z8refused";
const std::string kUnsafeMnHaSecret = "VelnorHa6\"W1unsafe"; // a quote would end the card's argument
const std::string kNaiPassword = "Nai5-velnor-password";
// A Mobile IP field flagged as set by the caller.
constexpr DWORD OPTION_SET = 3;
constexpr int PROFILE = 1;

class CdmaSecretsStory : public endurance::CSecretsStory<CardStory>
{
protected:
    // The Novatel driver loads its diagnostic library while the card is opened, after the stories
    // before it have used their ports (see kept_library.h): it is held from the program's start.
    static void SetUpTestSuite() { nwt = new cdmatest::CNwtRig(); }

    // The card comes into its slot when the test has chosen it.
    void SetUp() override {}
    template <class CARD> CARD& Plug(const wchar_t* friendlyName)
    {
        m_friendlyName = friendlyName;
        m_makeCard = [](UINT port) { return std::unique_ptr<rig::CSimModem>(std::make_unique<CARD>(port)); };
        CardStory::SetUp();
        return static_cast<CARD&>(Card());
    }
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = m_friendlyName;
        description.MakeCard = [this](UINT port, UINT) { return m_makeCard(port); };
        return description;
    }

    static cdmatest::CNwtRig* nwt;
    std::wstring m_friendlyName;
    std::function<std::unique_ptr<rig::CSimModem>(UINT port)> m_makeCard;
};

cdmatest::CNwtRig* CdmaSecretsStory::nwt = nullptr;

TEST_F(CdmaSecretsStory, NoMslOrProgrammingCodeReachesALog)
{
    auto& card = Plug<rig::CSimNovatelCdmaModem>(L"Velnor Novatel CDMA Modem");
    card.WithNovatel([](rig::CNovatelCdmaState& s) { s.msl = kMsl; });
    OpenUntilRegistered();

    EXPECT_FALSE(wan->VerifyMSL(kWrongMsl.c_str()));
    EXPECT_TRUE(wan->VerifyMSL(kMsl.c_str())) << CardCommands();
    EXPECT_FALSE(wan->SetDeviceLock(kWrongSpc.c_str()));
    EXPECT_FALSE(nwt->Nam().serviceMode);
    wan->Close();

    written.ExpectNoneOf({kMsl, kWrongMsl, kWrongSpc}, "VerifyMSL");
}

TEST_F(CdmaSecretsStory, NoMobileIpSecretOrNaiPasswordReachesALog)
{
    auto& card = Plug<rig::CSimCdmaModem>(L"Velnor CDMA 1x Modem");
    OpenUntilRegistered();

    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(PROFILE, profile)) << caller.Story();
    profile.m_strMipMnAaaSecret = kMnAaaSecret.c_str();
    profile.m_dwMipMnAaaSecretFlags = OPTION_SET;
    profile.m_strMipMnHaSecret = kMnHaSecret.c_str();
    profile.m_dwMipMnHaSecretFlags = OPTION_SET;
    ASSERT_TRUE(wan->SetUsrConnProfile(PROFILE, profile)) << CardCommands();
    EXPECT_EQ(card.Cdma().profiles[PROFILE].mnAaaSecret, kMnAaaSecret);
    EXPECT_EQ(card.Cdma().profiles[PROFILE].mnHaSecret, kMnHaSecret);

    card.WithCdma([](rig::CCdmaState& s) { s.refused.insert("$QCMIPMASS"); });
    profile.m_strMipMnAaaSecret = kRefusedMnAaaSecret.c_str();
    EXPECT_FALSE(wan->SetUsrConnProfile(PROFILE, profile));
    card.WithCdma([](rig::CCdmaState& s) { s.refused.clear(); });
    profile.m_strMipMnAaaSecret = kMnAaaSecret.c_str();
    profile.m_strMipMnHaSecret = kUnsafeMnHaSecret.c_str();
    EXPECT_FALSE(wan->SetUsrConnProfile(PROFILE, profile));
    EXPECT_EQ(card.Cdma().profiles[PROFILE].mnHaSecret, kMnHaSecret) << "the unsafe secret never went out";

    CUsrConnProfile dial;
    ASSERT_TRUE(wan->GetUsrConnProfile(dial)) << caller.Story();
    dial.m_strUserName = "endurance@velnor.example";
    DialHangUpAndClose(dial, kNaiPassword);

    written.ExpectNoneOf({kMnAaaSecret, kMnHaSecret, kRefusedMnAaaSecret, kUnsafeMnHaSecret, kNaiPassword},
                         "QCMIPMASS");
}

} // namespace
