// What a caller of a CDMA AT card relies on beyond the call itself: the SID of "+CSS: 1,CA,4139" as
// its carrier, a Mobile IP profile written field by field, a dial that Remote Access refuses, and the
// Novatel card's NAM, which takes writes only after the service programming code and keeps them
// when the caller commits them.
#include "card_story.h"

#include "nwt_stand_in_control.h"
#include "sim_cdma/sim_cdma_modem.h"
#include "sim_cdma/sim_novatel_cdma.h"

namespace
{

constexpr DWORD ERROR_PORT_NOT_AVAILABLE_633 = 633;
// A Mobile IP field flagged as set by the caller.
constexpr DWORD OPTION_SET = 3;

class CdmaStory : public CardStory
{
protected:
    // The Novatel driver loads its diagnostic library while the card is opened, after the stories
    // before it have used their ports (see kept_library.h): it is held from the program's start.
    static void SetUpTestSuite() { nwt = new cdmatest::CNwtRig(); }

    // The card comes into its slot when the test has chosen it, so SetUp leaves that to Plug.
    void SetUp() override {}
    template <class CARD> void Plug(const wchar_t* friendlyName)
    {
        m_friendlyName = friendlyName;
        m_makeCard = [this](UINT port)
        {
            auto made = std::make_unique<CARD>(port);
            card = made.get();
            return std::unique_ptr<rig::CSimModem>(std::move(made));
        };
        CardStory::SetUp();
        OpenUntilRegistered();
    }
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = m_friendlyName;
        description.MakeCard = [this](UINT port, UINT) { return m_makeCard(port); };
        return description;
    }
    // The commands the card heard that touch its Mobile IP profiles.
    std::vector<std::string> ProfileCommands()
    {
        std::vector<std::string> commands;
        for (const std::string& command : card->Received())
            if (command.rfind("AT$QCMIP", 0) == 0 && command.find('?') == std::string::npos &&
                command.rfind("AT$QCMIPGETP", 0) != 0)
                commands.push_back(command);
        return commands;
    }

    static cdmatest::CNwtRig* nwt;
    std::wstring m_friendlyName;
    std::function<std::unique_ptr<rig::CSimModem>(UINT port)> m_makeCard;
    rig::CSimCdmaModem* card = nullptr;
};

cdmatest::CNwtRig* CdmaStory::nwt = nullptr;

TEST_F(CdmaStory, TheSidOfTheServingSystemIsTheCarrier)
{
    Plug<rig::CSimCdmaModem>(L"Velnor CDMA 1x Modem");
    EXPECT_EQ(caller.Reported().serviceType, 0x106u);
    EXPECT_STREQ(wan->GetCarrierName(), "4139");
}

TEST_F(CdmaStory, WritingProfileTwoSendsOnlyItsChangedFieldsAndKeepsTheActiveOne)
{
    Plug<rig::CSimCdmaModem>(L"Velnor CDMA 1x Modem");
    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(2, profile)) << caller.Story();
    profile.m_strMipNai = "two@velnor.example";
    profile.m_dwMipNaiFlags = OPTION_SET;
    card->ClearReceived();

    ASSERT_TRUE(wan->SetUsrConnProfile(2, profile)) << caller.Story();
    EXPECT_EQ(ProfileCommands(),
              (std::vector<std::string>{"AT$QCMIPP=2", "AT$QCMIPNAI=\"two@velnor.example\",1", "AT$QCMIPEP=1",
                                        "AT$QCMIPP=0"}));
    EXPECT_EQ(card->Cdma().profiles[2].nai, "two@velnor.example");
    EXPECT_EQ(card->Cdma().activeProfile, 0);
    EXPECT_EQ(wan->GetActiveProfile(), 0);
}

TEST_F(CdmaStory, ADialThatRemoteAccessRefusesIsReportedAndTheCardTakesCommandsAfterwards)
{
    Plug<rig::CSimCdmaModem>(L"Velnor CDMA 1x Modem");
    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(profile)) << caller.Story();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << caller.Story();
    ras.FailNextCall("RasDialW", ERROR_PORT_NOT_AVAILABLE_633);

    wan->Connect();
    ASSERT_TRUE(caller.WaitFor("PPPStatus(633)")) << caller.Story();
    EXPECT_FALSE(wan->IsConnected());
    card->ClearReceived();
    EXPECT_TRUE(card->WaitForCommand("AT", 30000)) << caller.Story();
    // And the next dial goes through.
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
}

TEST_F(CdmaStory, TheNovatelNamTakesWritesOnlyAfterTheServiceProgrammingCode)
{
    Plug<rig::CSimNovatelCdmaModem>(L"Velnor Novatel CDMA Modem");
    EXPECT_FALSE(wan->SetPhoneNum("5559876543"));
    EXPECT_EQ(nwt->Calls("nam_directory_number_write"), 0);

    EXPECT_FALSE(wan->SetDeviceLock("111111"));
    ASSERT_TRUE(wan->SetDeviceLock("000000"));
    ASSERT_TRUE(wan->SetPhoneNum("5559876543"));
    ASSERT_TRUE(wan->SetMSID("5559870000"));
    EXPECT_EQ(nwt->Nam().number, "5559876543");
    EXPECT_EQ(nwt->Nam().msid, "5559870000");

    // The caller's null code commits the writes: the card leaves service mode by a reset.
    const int resets = nwt->Calls("Diag_Control");
    ASSERT_TRUE(wan->SetDeviceLock(nullptr));
    EXPECT_EQ(nwt->Calls("Diag_Control"), resets + 1);
    EXPECT_FALSE(nwt->Nam().serviceMode);
}

} // namespace
