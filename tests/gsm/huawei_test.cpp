// Huawei's cards over AT: registration and service type from ^SYSINFO, the technology selection and
// the band through ^SYSCFG, the hardware version, and the fallback to +CREG that must end.
#include "vendor_modem_fixture.h"

#include "gsm/huawei/gprs_modem_huawei_generic.h"

#include "sim_modem/dialects/huawei_card.h"

using namespace gsmtest;

namespace
{

class CTestHuawei : public GprsModemHuaweiGeneric
{
public:
    using GprsModemHuaweiGeneric::GetHwVersionValue;
    using GprsModemHuaweiGeneric::GetServiceTypeValue;
    using GprsModemHuaweiGeneric::GprsModemHuaweiGeneric;
    using GprsModemHuaweiGeneric::m_bInRasConnect;
    using GprsModemHuaweiGeneric::m_dwGprsRegStatus;
    using GprsModemHuaweiGeneric::m_dwRegStatus;
    using GprsModemHuaweiGeneric::m_eGsmBand;
    using GprsModemHuaweiGeneric::m_eServiceSelection;
    using GprsModemHuaweiGeneric::SetPowerLevelValue;
    using GprsModemHuaweiGeneric::SetServiceTypeValue;
};

using HuaweiTest = VendorModemTest<CTestHuawei, rig::CHuaweiCard>;

} // namespace

TEST_F(HuaweiTest, SystemInformationGivesRegistrationAndServiceType)
{
    struct CASE
    {
        const char* answer;
        bool connected;
        DWORD status;
        DWORD service;
    };
    const CASE cases[] = {
        {"2,3,0,5,1", false, REG_HOME, 0x10006},
        {"2,3,0,5,1,,5", false, REG_HOME, 0x30006},
        {"2,3,0,5,1,,5", true, REG_HOME, 0x20010},
        {"2,0,1,5,1,,4", false, REG_NOT_REGISTERED, 0x10001}, // no service; the sub-mode still counts
        {"2,2,1,3,1", false, REG_ROAMING, 0x12},
        {"2,2,1,0,1", false, REG_NOT_REGISTERED, 0x1},
        {"2,4,0,5,1", false, REG_SEARCHING, 0x1},
        {"2,3,0,5,1,,9", false, REG_HOME, 0x10006}, // an unknown sub-mode adds no technology
    };
    ASSERT_TRUE(Open());
    for (const CASE& c : cases)
    {
        m_card.WithDialect([&](rig::CHuaweiCardState& s) { s.systemInfo = c.answer; });
        m_device->SetServiceTypeValue(0x11);
        m_device->m_bInRasConnect = c.connected;
        ASSERT_TRUE(m_device->QueryRegStatus());
        EXPECT_EQ(m_device->m_dwRegStatus, c.status) << c.answer;
        EXPECT_EQ(m_device->GetServiceTypeValue(), c.service) << c.answer;
    }
    m_device->m_bInRasConnect = 0;

    // The packet status follows the circuit status only with packet service.
    m_card.WithDialect([](rig::CHuaweiCardState& s) { s.systemInfo = "2,1,0,3,1"; });
    ASSERT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->m_dwGprsRegStatus, DWORD(REG_SEARCHING));
    m_card.WithDialect([](rig::CHuaweiCardState& s) { s.systemInfo = "2,2,1,3,1"; });
    ASSERT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->m_dwGprsRegStatus, DWORD(REG_ROAMING));
}

TEST_F(HuaweiTest, AShortSystemInformationFallsBackToTheGenericRegistration)
{
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    m_card.WithDialect([](rig::CHuaweiCardState& s) { s.systemInfo = "2,3"; });
    m_card.SetRegistration(REG_ROAMING, 0xC4, 0x2B3C);
    m_card.ClearReceived();
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_TRUE(m_card.WasReceived("AT+CREG?"));
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_ROAMING));
}

TEST_F(HuaweiTest, ACardThatAnswersNeitherRegistrationQueryEndsTheRound)
{
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    m_card.WithDialect([](rig::CHuaweiCardState& s) { s.systemInfo.clear(); });
    m_card.Answer("AT+CREG?", "ERROR");
    m_card.Answer("AT+CGREG?", "ERROR");
    m_card.Answer("AT+CGATT*", "ERROR");
    m_card.ClearReceived();
    // Each side asks the other once; the round ends with the failure.
    EXPECT_FALSE(m_device->QueryRegStatus());
    EXPECT_EQ(HeardCount("AT^SYSINFO"), 1);
    EXPECT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->m_dwGprsRegStatus, DWORD(REG_SEARCHING));
}

TEST_F(HuaweiTest, TheSystemConfigurationGivesSelectionAndBand)
{
    struct CASE
    {
        int mode, order;
        const char* band;
        DWORD previous;
        DWORD selection;
        E_FREQ_BAND gsmBand;
    };
    const CASE cases[] = {
        {2, 2, "3FFFFFFF", 1, 16, FREQ_BAND_ALL},   {13, 0, "80", 1, 2, FREQ_BAND_SECOND},
        {14, 3, "200000", 16, 16, FREQ_BAND_FIRST}, {14, 3, "200000", 4, 1, FREQ_BAND_FIRST},
        {2, 1, "3fffffff", 1, 8, FREQ_BAND_ALL},    {0, 0, "1234", 4, 4, FREQ_BAND_SECOND},
    };
    ASSERT_TRUE(Open());
    for (const CASE& c : cases)
    {
        m_card.WithDialect(
            [&](rig::CHuaweiCardState& s)
            {
                s.mode = c.mode;
                s.order = c.order;
                s.band = c.band;
            });
        m_device->m_eServiceSelection = SERVICE_FEATURES_ENUM(c.previous);
        DWORD supported = 0;
        EXPECT_EQ(DWORD(m_device->GetServiceSelection(&supported)), c.selection) << c.mode << "," << c.order;
        EXPECT_EQ(supported, 31u);
        EXPECT_EQ(m_device->m_eGsmBand, c.gsmBand) << c.band;
    }
}

TEST_F(HuaweiTest, ASelectionIsTrueOnlyWhenTheCardThenReportsIt)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->SelectService(SERVICE_FEATURES_ENUM(gsm::SELECTION_GSM_FIRST)));
    EXPECT_EQ(m_card.Dialect().lastSet, "2,1,40000000,2,4");
    EXPECT_EQ(m_card.Dialect().order, 1);

    m_card.WithDialect([](rig::CHuaweiCardState& s) { s.ignoresSettings = true; });
    EXPECT_FALSE(m_device->SelectService(SERVICE_FEATURES_ENUM(gsm::SELECTION_UMTS_ONLY)));
    EXPECT_EQ(m_card.Dialect().lastSet, "14,0,40000000,2,4");
    EXPECT_TRUE(m_log.Contains("GprsModemHuaweiGeneric:: Failed to select service type 04"));

    // A card that does not answer the read takes no selection.
    m_card.Answer("AT^SYSCFG?", "ERROR");
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->SelectService(SERVICE_FEATURES_ENUM(gsm::SELECTION_UMTS_FIRST)));
    EXPECT_FALSE(m_card.WasReceived("AT^SYSCFG="));
}

TEST_F(HuaweiTest, TheBandIsSetWithItsMaskAndConfirmedByTheCard)
{
    ASSERT_TRUE(Open());
    m_card.WithDialect([](rig::CHuaweiCardState& s) { s.band = "80"; });
    EXPECT_TRUE(m_device->SetGsmBand(FREQ_BAND_ALL));
    EXPECT_EQ(m_card.Dialect().lastSet, "16,3,3FFFFFFF,2,4");
    EXPECT_EQ(m_device->m_eGsmBand, FREQ_BAND_ALL);

    m_card.WithDialect([](rig::CHuaweiCardState& s) { s.ignoresSettings = true; });
    EXPECT_FALSE(m_device->SetGsmBand(FREQ_BAND_FIRST));
    EXPECT_FALSE(m_device->SetGsmBand(FREQ_BAND_NONE));
}

TEST_F(HuaweiTest, TheRevisionQueryAlsoReadsTheHardwareVersion)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->QueryRevisionNumber());
    EXPECT_EQ(std::string(m_device->GetHwVersionValue().GetString()), "CD6ATCPU");
}

TEST_F(HuaweiTest, OnItsSecondPortTheCardKeepsSmsAndFollowsTheServiceWhileConnected)
{
    char secondary[16];
    std::snprintf(secondary, sizeof secondary, "%s", CardPortName(SECOND_CARD_PORT));
    m_features.SecondaryPort = secondary;
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->IsSmsOkDuringRasConn());
    m_card.ClearReceived();
    m_device->GetConnectionStatistics();
    EXPECT_TRUE(m_card.WasReceived("AT^SYSINFO"));

    // On its primary port the data call holds the port: the statistics say so and ask nothing.
    m_features.SecondaryPort = nullptr;
    ASSERT_TRUE(Open());
    EXPECT_FALSE(m_device->IsSmsOkDuringRasConn());
    m_card.ClearReceived();
    m_device->GetConnectionStatistics();
    EXPECT_FALSE(m_card.WasReceived("AT^SYSINFO"));
    EXPECT_TRUE(m_log.Contains("device was opened using primary port, can not get specific connection mode"));
}
