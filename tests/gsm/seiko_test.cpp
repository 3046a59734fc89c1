// Seiko's card: registration from the radio state alone, the operator from +COPN, no SMS, and the
// modem's own initialisation emptied for dial-up on NT systems.
#include "vendor_modem_fixture.h"

#include "gsm/seiko/gprs_modem_seiko.h"

#include "sim_modem/dialects/seiko_card.h"

using namespace gsmtest;

namespace
{

class CTestSeiko : public GprsModemSeiko
{
public:
    using GprsModemSeiko::GetCarrierValue;
    using GprsModemSeiko::GetNwkOprIdValue;
    using GprsModemSeiko::GetServiceTypeValue;
    using GprsModemSeiko::GprsModemSeiko;
    using GprsModemSeiko::m_bInRasConnect;
    using GprsModemSeiko::m_dwGprsRegStatus;
    using GprsModemSeiko::m_dwRegStatus;
    using GprsModemSeiko::m_nCellId;
    using GprsModemSeiko::SetPowerLevelValue;
    using GprsModemSeiko::SetServiceTypeValue;
};

using SeikoTest = VendorModemTest<CTestSeiko, rig::CSeikoCard>;

} // namespace

TEST_F(SeikoTest, RegistrationFollowsTheRadioWithoutAskingTheCard)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->StartNotification(true));
    EXPECT_TRUE(m_card.WasReceived("ATE0V1X4"));
    EXPECT_FALSE(m_card.WasReceived("AT+CREG=2"));
    m_card.ClearReceived();

    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    m_device->SetServiceTypeValue(0x11);
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_HOME));
    EXPECT_EQ(m_device->GetServiceTypeValue(), 0x16u);

    // During a data call the service type is the call's.
    m_device->m_bInRasConnect = 1;
    m_device->SetServiceTypeValue(0x4242);
    ASSERT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->m_dwGprsRegStatus, DWORD(REG_HOME));
    EXPECT_EQ(m_device->GetServiceTypeValue(), 0x4242u);
    m_device->m_bInRasConnect = 0;

    m_device->SetPowerLevelValue(WAN_DEV_POWER_OFF);
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_NOT_REGISTERED));
    EXPECT_EQ(m_device->GetServiceTypeValue(), 0x11u);
    EXPECT_EQ(m_device->m_nCellId, DWORD(-1));
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(SeikoTest, TheOperatorComesFromCopnForEveryOperatorQuery)
{
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    for (auto query : {&GprsModemSeiko::QueryNwkOprId, &GprsModemSeiko::QueryNetworkInfo,
                       &GprsModemSeiko::QueryCarrierInfo})
    {
        m_card.ClearReceived();
        EXPECT_TRUE((m_device.get()->*query)());
        EXPECT_EQ(m_card.Received().size(), 1u);
        EXPECT_TRUE(m_card.WasReceived("AT+COPN"));
    }
    EXPECT_EQ(std::string(m_device->GetNwkOprIdValue().GetString()), "44010");
    EXPECT_EQ(std::string(m_device->GetCarrierValue().GetString()), "NTT DoCoMo");

    m_card.WithDialect([](rig::CSeikoCardState& s) { s.operatorLine = "+COPN: 0,\"ignored\""; });
    EXPECT_TRUE(m_device->QueryCarrier());
    EXPECT_EQ(std::string(m_device->GetNwkOprIdValue().GetString()), "0");
    EXPECT_EQ(std::string(m_device->GetCarrierValue().GetString()), " ");

    // An id without its name is a format error; the id stays.
    m_card.WithDialect([](rig::CSeikoCardState& s) { s.operatorLine = "+COPN: 44020"; });
    EXPECT_FALSE(m_device->QueryCarrier());
    EXPECT_EQ(std::string(m_device->GetNwkOprIdValue().GetString()), "44020");
    EXPECT_TRUE(m_log.Contains("GprsModemGeneric: Unexpected format in +COPN processing:"));

    m_device->SetPowerLevelValue(WAN_DEV_POWER_OFF);
    EXPECT_TRUE(m_device->QueryCarrier());
    EXPECT_TRUE(m_device->GetNwkOprIdValue().IsEmpty());
    EXPECT_TRUE(m_device->GetCarrierValue().IsEmpty());
}

TEST_F(SeikoTest, TheCardOffersNoSms)
{
    ASSERT_TRUE(Open());
    CSmsMessageArray messages;
    bool first = true;
    bool all = true;
    EXPECT_EQ(m_device->SmsReadMessages(messages, first, all), SMS_STATUS_NO_MESSAGE);
    EXPECT_FALSE(first);
    EXPECT_FALSE(all);
    EXPECT_FALSE(m_device->SmsSend(L"+491711234567", L"hello", false));
    EXPECT_FALSE(m_device->QuerySmsCenterAddr());
    EXPECT_EQ(m_device->GetPdpState(), -1);
}
