// The PHS cards: identity from the information texts, the signal words of each family, the fixed
// answers, the reset before the first identity round and the charging switch around a dial.
#include "vendor_modem_fixture.h"

#include "gsm/phs/phs_generic.h"

#include "sim_modem/dialects/phs_card.h"

using namespace gsmtest;

namespace
{

// Checks four PHS drivers against one kind of simulated card. The macro derives a test class from
// each driver and makes its getters and signal fields public, so every name listed must exist in
// all four bases. A test sets the card's state, and CardType before Open where the variant
// matters, then runs queries and compares what the driver kept. Where the received list is cleared
// and still empty after the queries, the answer came from the driver and not from the card.
#define WAN_PHS_TEST_DRIVER(NAME, BASE)                                                                      \
    class NAME : public BASE                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        using BASE::BASE;                                                                                    \
        using BASE::GetCarrierValue;                                                                         \
        using BASE::GetImeiValue;                                                                            \
        using BASE::GetManufacturerValue;                                                                    \
        using BASE::GetModemIdentifyValue;                                                                   \
        using BASE::GetNwkOprIdValue;                                                                        \
        using BASE::GetRevisionNumberIdentityValue;                                                          \
        using BASE::GetServiceTypeValue;                                                                     \
        using BASE::GetSubNumberValue;                                                                       \
        using BASE::m_dwRegStatus;                                                                           \
        using BASE::m_dwSignalPercent;                                                                       \
        using BASE::m_nRssiDbm;                                                                              \
        using BASE::SetCarrierValue;                                                                         \
        using BASE::SetSubNumberValue;                                                                       \
    };
WAN_PHS_TEST_DRIVER(CTestPhs, CPhsGeneric)
WAN_PHS_TEST_DRIVER(CTestAirH, CPhsModemAirH)
WAN_PHS_TEST_DRIVER(CTestAstel, CPhsModemAstel)
WAN_PHS_TEST_DRIVER(CTestPhsPin, PhsModemPin)

using PhsTest = VendorModemTest<CTestPhs, rig::CPhsCard>;
using AirHTest = VendorModemTest<CTestAirH, rig::CPhsCard>;
using AstelTest = VendorModemTest<CTestAstel, rig::CPhsCard>;
using PhsPinTest = VendorModemTest<CTestPhsPin, rig::CPhsCard>;

// Turns the driver's string into a std::string, so that EXPECT_EQ compares the characters and
// prints them on a failure.
std::string Text(const CString& text)
{
    return text.GetString();
}

} // namespace

TEST_F(PhsTest, TheCardIsResetOnceAndReadFromItsInformationTexts)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->StartNotification(true));
    EXPECT_TRUE(m_card.WasReceived("AT\\V1"));

    // The reset counts as done only once the card accepts it. The first round is refused, so the
    // second sends AT&F again, and the third no longer does. The list is cleared before the later
    // rounds so that each check sees one round alone.
    m_card.WithDialect([](rig::CPhsCardState& s) { s.resetRefused = true; });
    m_device->QueryCardInfo(true);
    m_card.WithDialect([](rig::CPhsCardState& s) { s.resetRefused = false; });
    m_card.ClearReceived();
    m_device->QueryCardInfo(true);
    EXPECT_TRUE(m_card.WasReceived("AT&F")); // the refused reset is tried again
    m_card.ClearReceived();
    m_device->QueryCardInfo(true);
    EXPECT_FALSE(m_card.WasReceived("AT&F"));

    EXPECT_EQ(Text(m_device->GetModemIdentifyValue()), "PHS-M1");
    EXPECT_EQ(Text(m_device->GetRevisionNumberIdentityValue()), "Rev 1.20");
    EXPECT_EQ(Text(m_device->GetManufacturerValue()), "Velnor PHS Card");
    EXPECT_TRUE(m_device->QuerySubNumber());
    EXPECT_EQ(Text(m_device->GetSubNumberValue()), "07011112222");
    // The eleven digits are split three, four and four: 07011112222 becomes 070-1111-2222.
    EXPECT_EQ(Text(m_device->GetFormatedSubscriberNumber()), "070-1111-2222");
}

TEST_F(PhsTest, SimRegistrationAndOperatorAreFixedAnswers)
{
    ASSERT_TRUE(Open());
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->QuerySimPinInfo(true));
    // The ready event is sent even though no command goes to the card.
    EXPECT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_SIM_READY));
    EXPECT_TRUE(m_device->QueryRegStatus());
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_HOME));
    EXPECT_EQ(m_device->GetServiceTypeValue(), 0x16u);
    EXPECT_TRUE(m_device->QueryImei());
    EXPECT_EQ(Text(m_device->GetImeiValue()), "Not Supported");
    EXPECT_TRUE(m_device->QueryNwkOprId());
    EXPECT_EQ(Text(m_device->GetNwkOprIdValue()), "  PHS");
    EXPECT_TRUE(m_device->QueryCarrierInfo());
    // The query succeeds with an empty name, while two of the other drivers supply one.
    EXPECT_TRUE(m_device->GetCarrierValue().IsEmpty());
    EXPECT_EQ(Text(m_device->GetDefaultDunName()), "PHS");
    EXPECT_EQ(m_device->GetDeviceChangeTimer(), 7000);
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(PhsTest, TheAntennaLevelGivesTheSignalPercentage)
{
    ASSERT_TRUE(Open());
    // Each step is worth 20 percent, so level 4 gives 80. Level 7 would give 140 and counts as no
    // signal instead. Only the first pair names its type; the others take it over. The dBm field
    // stays 0 here.
    for (const auto& [level, percent] : {std::pair{4, 80u}, {1, 20u}, {7, 0u}, {0, 0u}})
    {
        m_card.WithDialect([&](rig::CPhsCardState& s) { s.antenna = level; });
        EXPECT_TRUE(m_device->QueryRssi());
        EXPECT_EQ(m_device->m_dwSignalPercent, percent) << level;
        EXPECT_EQ(m_device->m_nRssiDbm, 0);
    }

    // The card variant without a signal command has none.
    m_features.CardType = 16;
    // Opened again so that the driver starts with the changed CardType. The query still reports
    // success, with 113, the value these tests expect wherever there is no usable level.
    ASSERT_TRUE(Open());
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_nRssiDbm, 113);
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(AirHTest, TheLevelIsReadOnlyInsideTheServiceArea)
{
    m_features.CardType = 5;
    ASSERT_TRUE(Open());
    // The carrier has to be read before the signal: with an empty one, as at the end of this test,
    // QueryRssi sends nothing.
    EXPECT_TRUE(m_device->QueryCarrier());
    EXPECT_EQ(Text(m_device->GetCarrierValue()), "DDI Pocket");
    EXPECT_TRUE(m_device->QueryManufacturersIdentity());
    // This driver keeps as manufacturer the text that CPhsGeneric keeps as revision.
    EXPECT_EQ(Text(m_device->GetManufacturerValue()), "Rev 1.20");
    EXPECT_TRUE(m_device->QuerySubNumber());
    EXPECT_EQ(Text(m_device->GetSubNumberValue()), "07087654321");

    struct CASE
    {
        const char* area;
        int level;
        bool levelAsked;
        int rssi;
    };
    // The first two rows differ only in the area: outside it, AT#Q1 is not sent and level 35 has
    // no effect. Inside, 35 gives 71, while 9 is asked for but gives 113. The relation is not one
    // fixed offset: 35 and 71 add up to 106, 12 and 91 to 103.
    const CASE cases[] = {{"OUT", 35, false, 113},
                          {"IN", 35, true, 71},
                          {"IN", 9, true, 113},
                          {"IN", 50, true, 56},
                          {"IN", 12, true, 91}};
    for (const CASE& c : cases)
    {
        m_card.WithDialect(
            [&](rig::CPhsCardState& s)
            {
                s.area = c.area;
                s.level = c.level;
            });
        m_card.ClearReceived();
        EXPECT_TRUE(m_device->QueryRssi());
        EXPECT_TRUE(m_card.WasReceived("AT#Q2"));
        EXPECT_FALSE(m_card.WasReceived("AT#Q3"));
        EXPECT_EQ(m_card.WasReceived("AT#Q1"), c.levelAsked) << c.area;
        EXPECT_EQ(m_device->m_nRssiDbm, c.rssi) << c.level;
    }

    // Without a carrier there is no signal to ask about.
    m_device->SetCarrierValue("");
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_nRssiDbm, 113);
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(AstelTest, TheStationLevelGivesTheSignalAndTheCarrierIsFixed)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->QueryCarrier());
    EXPECT_EQ(Text(m_device->GetCarrierValue()), "PHS");
    EXPECT_TRUE(m_device->QueryModemIdentity());
    EXPECT_EQ(Text(m_device->GetModemIdentifyValue()), "Rev 1.20");
    EXPECT_TRUE(m_device->QuerySubNumber());
    EXPECT_EQ(Text(m_device->GetSubNumberValue()), "07012345678");
    EXPECT_EQ(Text(m_device->GetFormatedSubscriberNumber()), "070-1234-5678");
    // The level is the number after the semicolon: 0;3 gives 66 and 1;2 gives 71. An answer
    // without a semicolon, such as 7, or with a level of 9 gives 113, and the query still
    // succeeds.
    for (const auto& [station, rssi] :
         {std::pair{"0;3", 66}, {"1;2", 71}, {"0;4", 56}, {"7", 113}, {"0;9", 113}})
    {
        m_card.WithDialect([&](rig::CPhsCardState& s) { s.station = station; });
        EXPECT_TRUE(m_device->QueryRssi());
        EXPECT_EQ(m_device->m_nRssiDbm, rssi) << station;
    }
}

TEST_F(PhsPinTest, ChargingStopsForADialAndResumesWithTheFirstSignalQueryAfterwards)
{
    m_features.CardType = 15;
    ASSERT_TRUE(Open());
    // The second query sends no further switch command, so the list holds a single 1.
    EXPECT_TRUE(m_device->QueryRssi());
    EXPECT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_card.Dialect().charging, std::vector<std::string>{"1"});

    // No profile: the dial fails after charging was switched off.
    EXPECT_FALSE(m_device->Ras_Dial(nullptr));
    EXPECT_EQ(m_card.Dialect().charging, (std::vector<std::string>{"1", "0"}));

    m_device->CloseDevice();
    ASSERT_TRUE(m_device->OpenDevice(CardPortName(CARD_PORT), &m_sink, CALLER_BAUD));
    // The card's list runs on across the reopening, so comparing it whole shows that this query,
    // and nothing before it, switched charging on again.
    EXPECT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_card.Dialect().charging, (std::vector<std::string>{"1", "0", "1"}));
}
