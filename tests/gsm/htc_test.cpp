// A phone used as a USB modem: fixed answers, its identity with defaults, and the dial with the
// phone's own dial string.
#include "vendor_modem_fixture.h"

#include "gsm/htc/gprs_modem_htc.h"

using namespace gsmtest;

namespace
{

class CTestHtc : public GprsModemHtc
{
public:
    using GprsModemHtc::GetManufacturerValue;
    using GprsModemHtc::GetModemIdentifyValue;
    using GprsModemHtc::GetServiceTypeValue;
    using GprsModemHtc::GprsModemHtc;
    using GprsModemHtc::m_dwRegStatus;
    using GprsModemHtc::m_dwSimStatus;
    using GprsModemHtc::m_pActiveProfile;

    WAN_RESULT_ENUM SetRasEntry(CUsrConnProfile* profile) override
    {
        m_rasEntry = *profile;
        return m_rasResult;
    }
    CUsrConnProfile m_rasEntry;
    WAN_RESULT_ENUM m_rasResult = WAN_RESULT_OK;
};

using HtcTest = VendorModemTest<CTestHtc, rig::CSimModem>;

} // namespace

TEST_F(HtcTest, ThePhoneAnswersForWhatItKeepsToItselfWithoutBeingAsked)
{
    ASSERT_TRUE(Open());
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->StartNotification(true));
    EXPECT_TRUE(m_device->QuerySimPinInfo(true));
    EXPECT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_SIM_READY));
    EXPECT_EQ(m_device->m_dwSimStatus, 0x4001u);
    EXPECT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_HOME));
    EXPECT_EQ(m_device->GetServiceTypeValue(), 0x12u);
    EXPECT_TRUE(m_device->QueryRssi());
    EXPECT_TRUE(m_device->QueryCarrierInfo());
    EXPECT_FALSE(m_device->SelectOperator(0, OP_INFO_ACT_NONE));
    EXPECT_EQ(m_device->GetPhonebookMems(), 0u);
    EXPECT_FALSE(m_device->SmsSend(L"+491711234567", L"hello", false));
    EXPECT_FALSE(m_device->SetPin("1234", ""));
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(HtcTest, AnIdentityThePhoneDoesNotTellGetsTheDefaults)
{
    ASSERT_TRUE(Open());
    for (const char* command : {"AT+CGMI", "AT+GMI", "AT+CGMM", "AT+GMM", "ATI"})
        m_card.Answer(command, "ERROR");
    EXPECT_TRUE(m_device->QueryCardInfo(true));
    EXPECT_EQ(std::string(m_device->GetManufacturerValue().GetString()), "HTC, Inc.");
    EXPECT_EQ(std::string(m_device->GetModemIdentifyValue().GetString()), "HTC USB Modem");

    m_card.ClearAnswers();
    EXPECT_TRUE(m_device->QueryCardInfo(true));
    EXPECT_EQ(std::string(m_device->GetManufacturerValue().GetString()), "Velnor Test");
}

TEST_F(HtcTest, TheDialUsesThePhonesDialString)
{
    ASSERT_TRUE(Open());
    EXPECT_FALSE(m_device->Connect(nullptr));
    EXPECT_TRUE(m_log.Contains("GprsModemHtc: SetRasDialParams Active profile is not valid."));

    CUsrConnProfile profile;
    profile.m_bValid = 1;
    profile.m_strDialNumber = "*99***1#";
    m_device->m_pActiveProfile = &profile;
    // A RAS entry that cannot be written ends the dial before Remote Access is asked.
    m_device->m_rasResult = WAN_RESULT_NOT_SUPPORTED;
    EXPECT_FALSE(m_device->Connect(nullptr));
    EXPECT_EQ(std::string(m_device->m_rasEntry.m_strDialNumber.GetString()), "*99#");
    EXPECT_EQ(std::string(profile.m_strDialNumber.GetString()), "*99#");
    m_device->m_pActiveProfile = nullptr;
}
