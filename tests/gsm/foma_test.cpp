// The FOMA cards: fixed answers, the generic identity commands, the signal from *DSQ, PPP as the
// default PDP type, and the Motorola card's digit order of operator ids.
#include "vendor_modem_fixture.h"

#include "gsm/foma/foma_drivers.h"

#include "sim_modem/dialects/foma_card.h"

using namespace gsmtest;

namespace
{

class CTestFoma : public CFomaGeneric
{
public:
    using CFomaGeneric::CFomaGeneric;
    using CFomaGeneric::GetCarrierValue;
    using CFomaGeneric::GetManufacturerValue;
    using CFomaGeneric::GetNwkOprIdValue;
    using CFomaGeneric::GetRevisionNumberIdentityValue;
    using CFomaGeneric::m_dwDefaultPdpType;
    using CFomaGeneric::m_dwSignalPercent;
    using CFomaGeneric::m_nRssiDbm;
    using CFomaGeneric::SetCarrierValue;
    using CFomaGeneric::SetSubNumberValue;
};

class CTestMotorola : public FomaModemMotorola
{
public:
    using FomaModemMotorola::FomaModemMotorola;
    using FomaModemMotorola::GetNwkOprIdValue;
    using FomaModemMotorola::SetPowerLevelValue;
};

class CTestP2401 : public CFomaModemP2401
{
public:
    using CFomaModemP2401::CFomaModemP2401;
    using CFomaModemP2401::GetCarrierValue;
    using CFomaModemP2401::m_nRssiDbm;
};

using FomaTest = VendorModemTest<CTestFoma, rig::CFomaCard>;
using MotorolaTest = VendorModemTest<CTestMotorola, rig::CSimModem>;
using P2401Test = VendorModemTest<CTestP2401, rig::CFomaCard>;

std::string Text(const CString& text)
{
    return text.GetString();
}

} // namespace

TEST_F(FomaTest, TheCardIsReadyAndRegisteredWithoutBeingAskedAndReadThroughItsOwnCommands)
{
    ASSERT_TRUE(Open());
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->StartNotification(true));
    EXPECT_TRUE(m_device->QuerySimPinInfo(true));
    EXPECT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_SIM_READY));
    EXPECT_TRUE(m_device->QueryRegStatus());
    EXPECT_TRUE(m_device->QueryGprsRegStatus());
    EXPECT_TRUE(m_card.Received().empty());
    EXPECT_EQ(m_device->m_dwDefaultPdpType, DWORD(WAN_PROFILE_PDP_PPP));
    EXPECT_EQ(Text(m_device->GetDefaultDunName()), "FOMA");

    EXPECT_TRUE(m_device->QueryManufacturersIdentity());
    EXPECT_TRUE(m_card.WasReceived("AT+GMI"));
    EXPECT_EQ(Text(m_device->GetManufacturerValue()), "Velnor Test");
    EXPECT_TRUE(m_device->QueryRevisionNumber());
    EXPECT_TRUE(m_card.WasReceived("AT+GMR"));

    EXPECT_TRUE(m_device->QueryCarrierInfo());
    EXPECT_EQ(Text(m_device->GetCarrierValue()), "NTT DoCoMo");
    EXPECT_EQ(Text(m_device->GetNwkOprIdValue()), "FOMA");
    // A card that names no carrier is on "Network".
    m_device->SetCarrierValue("");
    m_card.Answer("ATI0", "ERROR");
    EXPECT_TRUE(m_device->QueryCarrierInfo());
    EXPECT_EQ(Text(m_device->GetCarrierValue()), "Network");

    m_device->SetSubNumberValue("09012345");
    EXPECT_EQ(Text(m_device->GetFormatedSubscriberNumber()), "0901-2345");
    m_device->SetSubNumberValue("09012345678");
    EXPECT_EQ(Text(m_device->GetFormatedSubscriberNumber()), "090-1234-5678");
}

TEST_F(FomaTest, TheSignalLevelGivesThePercentage)
{
    ASSERT_TRUE(Open());
    m_device->SetCarrierValue("NTT DoCoMo");
    struct CASE
    {
        const char* answer;
        int rssi;
        DWORD percent;
    };
    const CASE cases[] = {{"12,1", 0, 40}, {"-5,1", 0, 60}, {"20,0", 0, 20},
                          {"21,0", 0, 0},  {"0,0", 0, 0},   {"12", 150, 0}};
    for (const CASE& c : cases)
    {
        m_card.WithDialect([&](rig::CFomaCardState& s) { s.signal = c.answer; });
        EXPECT_TRUE(m_device->QueryRssi());
        EXPECT_EQ(m_device->m_nRssiDbm, c.rssi) << c.answer;
        EXPECT_EQ(m_device->m_dwSignalPercent, c.percent) << c.answer; // the last case leaves it
    }
    m_device->SetCarrierValue("");
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_nRssiDbm, 101);
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(P2401Test, TheP2401ReadsItsLevelInDbmAndItsCarrierFromAti0)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->QueryCarrier());
    EXPECT_EQ(Text(m_device->GetCarrierValue()), "NTT DoCoMo");
    m_card.WithDialect([](rig::CFomaCardState& s) { s.signal = "60"; });
    EXPECT_TRUE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_nRssiDbm, -75);
    m_card.Answer("AT*DSQ", "*DSQ:\nOK");
    EXPECT_FALSE(m_device->QueryRssi());
    EXPECT_EQ(m_device->m_nRssiDbm, 150);
    EXPECT_TRUE(m_log.Contains("CFomaGeneric: Unexpected format in *DSQ processing:"));
    // The PHS side: its fixed operator id.
    EXPECT_TRUE(m_device->QueryNwkOprId());
    m_card.Answer("AT+CGSN", "ERROR");
    EXPECT_FALSE(m_device->QueryImei());
    EXPECT_TRUE(m_log.Contains("CFomaModemP2401::failed to query imei, device may be missing IMEI."));
}

TEST_F(MotorolaTest, OperatorIdsTravelInTheCardsDigitOrder)
{
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    EXPECT_TRUE(m_log.Contains("CAtModemComm: Replacing parser for +COPS"));
    m_card.ClearReceived();
    m_device->SelectOperator(44010, OP_INFO_ACT_NONE);
    EXPECT_TRUE(m_card.WasReceived("AT+COPS=1,2,\"440001\""));
    m_card.ClearReceived();
    m_device->SelectOperator(0, OP_INFO_ACT_NONE);
    EXPECT_FALSE(m_card.WasReceived("AT+COPS=1,"));

    m_card.Answer("AT+COPS?", "+COPS: 0,2,\"440001\"\nOK");
    EXPECT_TRUE(m_device->QueryNwkOprId());
    EXPECT_EQ(Text(m_device->GetNwkOprIdValue()), "440100");
    m_card.Answer("AT+COPS?", "+COPS: 0,2,\"44010\"\nOK");
    EXPECT_TRUE(m_device->QueryNwkOprId());
    EXPECT_TRUE(m_device->GetNwkOprIdValue().IsEmpty()); // cleared before the query, and nothing stored

    m_card.Answer("AT+COPS=?",
                  "+COPS: (2,\"Op\",\"Op\",\"440001\",2),(1,\"Two\",\"T\",\"26201\",0),,(0-4),(0-2)\nOK");
    COperatorInfoArray operators;
    ASSERT_TRUE(m_device->QueryAvailableOperators(operators));
    ASSERT_EQ(operators.GetSize(), 2);
    EXPECT_EQ(operators[0].dwOperatorId, 440100u);
    EXPECT_EQ(operators[1].dwOperatorId, 26201u);
    EXPECT_TRUE(m_log.Contains("FomaModemMotorola: COPS=? stat: 2, long: Op, short: Op, id: 440100, AcT: 2"));

    EXPECT_EQ(m_device->SetPowerLevel(WAN_DEV_POWER_OFF), WAN_RESULT_NOT_SUPPORTED);
    EXPECT_FALSE(m_device->QueryBatteryStatus());
}
