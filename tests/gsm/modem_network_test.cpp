// The network as the connection manager polls it: registration read and reported, the service type,
// signal strength, the serving operator in both formats, the operator scan and operator selection.
#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"

using namespace gsmtest;

namespace
{

constexpr DWORD REGISTERED_GPRS_SERVICE = gsm::SERVICE_GSM | gsm::SERVICE_PACKET;

} // namespace

TEST_F(GsmModemTest, SignalStrengthIsConvertedToDbmAndPercent)
{
    struct CASE
    {
        int rssi;
        int dbm;
        DWORD percent;
    };
    const CASE cases[] = {{10, -93, 34}, {99, -113, 0}, {31, -51, 100}, {0, -113, 0}};
    ASSERT_TRUE(Open());
    for (const CASE& c : cases)
    {
        m_card.WithState([&](rig::CSimCardState& s) { s.network.rssi = c.rssi; });
        ASSERT_TRUE(m_device->QueryRssi());
        EXPECT_EQ(m_device->m_nRssiDbm, c.dbm) << c.rssi;
        EXPECT_EQ(m_device->m_dwSignalPercent, c.percent) << c.rssi;
    }
}

TEST_F(GsmModemTest, RegistrationIsReadWithItsCellAndFollowedThroughReports)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(m_device->StartNotification(true));
    EXPECT_EQ(m_card.State().network.cregMode, 2);
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_HOME));
    EXPECT_EQ(m_device->m_nLac, 0xC3u);
    EXPECT_EQ(m_device->m_nCellId, 0x1A2Bu);
    EXPECT_TRUE(m_device->GetServiceTypeValue() & gsm::SERVICE_GSM);
    EXPECT_FALSE(m_device->GetServiceTypeValue() & gsm::SERVICE_NONE);

    // The card moves to a roaming cell and says so on its own.
    m_card.SetRegistration(REG_ROAMING, 0x00C4, 0x2B3C);
    for (int i = 0; i < 50 && m_device->m_nCellId != 0x2B3Cu; ++i)
        m_device->QueryActivityStatus(); // each exchange gives the report time to arrive
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_ROAMING));
    EXPECT_EQ(m_device->m_nLac, 0xC4u);
}

TEST_F(GsmModemTest, PacketRegistrationSetsThePacketServiceUnlessADataCallIsUp)
{
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    m_card.Answer("AT+CGREG?", "+CGREG: 0,5\nOK");
    m_device->SetServiceTypeValue(gsm::SERVICE_GSM_NONE);
    ASSERT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->m_dwGprsRegStatus, DWORD(REG_ROAMING));
    EXPECT_EQ(m_device->GetServiceTypeValue(), REGISTERED_GPRS_SERVICE);

    m_device->m_bInRasConnect = 1;
    m_device->SetServiceTypeValue(0x4242);
    ASSERT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_EQ(m_device->GetServiceTypeValue(), 0x4242u);
    m_device->m_bInRasConnect = 0;
}

TEST_F(GsmModemTest, ARadioThatIsOffGivesEmptyOperatorValuesAndNoRegistration)
{
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_OFF);
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->QueryRegStatus());
    EXPECT_TRUE(m_device->QueryCarrierInfo());
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_NOT_REGISTERED));
    EXPECT_STREQ(m_device->GetCarrierValue(), "");
    EXPECT_FALSE(m_device->SelectOperator(26202, OP_INFO_ACT_NONE));
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(GsmModemTest, TheServingOperatorIsReadInBothFormatsWithCommasAndParenthesesInItsName)
{
    m_card.WithState([](rig::CSimCardState& s) { s.network.currentOperator = 1; });
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    // The first call finds a new operator and reads the other format at once.
    ASSERT_TRUE(m_device->QueryCarrierInfo());
    EXPECT_STREQ(m_device->GetNwkOprIdValue(), "26202");
    EXPECT_STREQ(m_device->GetCarrierValue(), "Test, Net (Roam)");
    ASSERT_TRUE(m_device->QueryNwkOprId());
    EXPECT_STREQ(m_device->GetNwkOprIdValue(), "26202");
}

TEST_F(GsmModemTest, AnOperatorOnUtranAddsItsServiceBits)
{
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    m_device->SetServiceTypeValue(gsm::SERVICE_GSM);
    ASSERT_TRUE(m_device->QueryCarrier());
    EXPECT_STREQ(m_device->GetCarrierValue(), "Velnor Mobile");
    EXPECT_EQ(m_device->GetServiceTypeValue(),
              DWORD(gsm::SERVICE_GSM | gsm::SERVICE_UTRAN | gsm::SERVICE_PACKET));
}

TEST_F(GsmModemTest, TheOperatorScanKeepsNamesWholeAndSkipsShortEntries)
{
    ASSERT_TRUE(Open());
    COperatorInfoArray operators;
    ASSERT_TRUE(m_device->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    EXPECT_STREQ(operators[1].strLongName, "Test, Net (Roam)");
    EXPECT_STREQ(operators[1].strShortName, "TESTNET");
    EXPECT_EQ(operators[1].dwOperatorId, 26202u);
    EXPECT_EQ(operators[0].AcT, OP_INFO_ACT_UTRAN);

    m_card.Answer("AT+COPS=?",
                  "+COPS: (2,\"A, "
                  "B\",\"AB\",\"00101\"),(1,\"Short\",\"S\"),(3,\"C\",\"C\",\"00102\",0),,(0-4),(0-2)\nOK");
    ASSERT_TRUE(m_device->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    EXPECT_EQ(operators[0].AcT, OP_INFO_ACT_NONE);
    EXPECT_EQ(operators[1].nStatus, 3u);
    EXPECT_TRUE(m_log.Contains("GprsModemGeneric: Unexpected format in +COPS processing:"));
}

TEST_F(GsmModemTest, AnOperatorListSplitOverLinesKeepsEveryNetwork)
{
    m_card.WithState(
        [](rig::CSimCardState& s)
        {
            s.ways.splitOperatorList = true;
            s.network.operators.push_back({3, "Third (Forbidden)", "THIRD", "26203", 2});
        });
    ASSERT_TRUE(Open());
    COperatorInfoArray operators;
    ASSERT_TRUE(m_device->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 3) << "a line without the prefix goes on with the list";
    EXPECT_STREQ(operators[1].strLongName, "Test, Net (Roam)");
    EXPECT_EQ(operators[2].dwOperatorId, 26203u);
    EXPECT_EQ(operators[2].nStatus, 3u);

    // Lines that end without their comma, and ranges on a line of their own, are one list too; a line
    // of another answer is not.
    m_card.Answer("AT+COPS=?",
                  "+COPS: (2,\"A\",\"A\",\"00101\",0)\n(1,\"B\",\"B\",\"00102\",2),\n,(0-4),(0-2)\n"
                  "+CREG: 1\nOK");
    ASSERT_TRUE(m_device->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    EXPECT_EQ(operators[1].dwOperatorId, 102u);
    EXPECT_EQ(operators[1].AcT, OP_INFO_ACT_UTRAN);
    EXPECT_FALSE(m_log.Contains("Unexpected format in +COPS processing"));
}

TEST_F(GsmModemTest, ManualSelectionSendsTheIdWithFiveDigitsAndAutomaticOnlyWhenNeeded)
{
    m_card.WithState(
        [](rig::CSimCardState& s) {
            s.network.operators.push_back({1, "Short Id", "SID", "01001", 0});
        });
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    EXPECT_TRUE(m_device->SelectOperator(1001, OP_INFO_ACT_NONE));
    EXPECT_TRUE(m_card.WasReceived("AT+COPS=1,2,\"01001\""));
    EXPECT_TRUE(m_device->SelectOperator(26202, OP_INFO_ACT_GSM));
    EXPECT_TRUE(m_card.WasReceived("AT+COPS=1,2,\"26202\",0"));

    EXPECT_TRUE(m_device->SelectOperator(0, OP_INFO_ACT_NONE));
    EXPECT_TRUE(m_card.WasReceived("AT+COPS=0,0"));
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->SelectOperator(0, OP_INFO_ACT_NONE));
    EXPECT_FALSE(m_card.WasReceived("AT+COPS=0,0"));
}

TEST_F(GsmModemTest, ACardThatKeepsFailingTheRegistrationQueryIsAskedNoMore)
{
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    m_card.Answer("AT+CREG?", "ERROR");
    for (int i = 0; i < 4; ++i)
        m_device->QueryRegStatus();
    EXPECT_FALSE(m_device->m_bCregQuery);
    // Registration now comes from the packet side.
    ASSERT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_HOME));
}
