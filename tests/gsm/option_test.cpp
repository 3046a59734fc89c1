// Option's cards: the control port found among the serial ports, the access-technology selection, the
// technology in use, the radio switch, the radio switched off at close, and the band of GprsOptionDev.
#include "vendor_modem_fixture.h"

#include "gsm/option/gprs_modem_option.h"

#include "rig/setup_device.h"
#include "sim_modem/dialects/option_card.h"

#include <algorithm>

using namespace gsmtest;

namespace
{

class CTestOption : public GprsModemOption
{
public:
    using GprsModemOption::GetPowerLevelValue;
    using GprsModemOption::GetServiceTypeValue;
    using GprsModemOption::GprsModemOption;
    using GprsModemOption::m_bInRasConnect;
    using GprsModemOption::m_bReleasePortForDial;
    using GprsModemOption::m_dwRegStatus;
    using GprsModemOption::SetPowerLevelValue;
    using GprsModemOption::SetServiceTypeValue;
};

class CTestOptionDev : public GprsOptionDev
{
public:
    using GprsOptionDev::GprsOptionDev;
    using GprsOptionDev::m_eGsmBand;
};

// A serial port of the machine, as SetupAPI lists it.
rig::DeviceDescription ControlPort(const wchar_t* description, UINT port)
{
    rig::DeviceDescription device;
    device.Class = rig::DeviceClass::Ports;
    device.InstanceName = L"OPTIONPORT";
    device.Description = description;
    device.PortName = L"COM" + std::to_wstring(port);
    return device;
}

bool HeardAny(const std::vector<std::string>& heard, const std::string& text)
{
    return std::any_of(heard.begin(), heard.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

using OptionTest = VendorModemTest<CTestOption, rig::COptionCard>;
using OptionDevTest = VendorModemTest<CTestOptionDev, rig::COptionCard>;

} // namespace

TEST_F(OptionTest, TheControlPortFoundLastAmongThePortsCarriesTheCommandsAndKeepsSmsDuringACall)
{
    rig::CSimulatedDevice first(ControlPort(L"GlobeTrotter HSDPA Application Interface", 9));
    rig::CSimulatedDevice last(ControlPort(L"GlobeTrotter 3G+ Application Interface", SECOND_CARD_PORT));
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_log.Contains("GprsModemOption found secondary port COM6"));
    EXPECT_EQ(m_card.LastPort(), SECOND_CARD_PORT);
    EXPECT_TRUE(m_device->IsSmsOkDuringRasConn());
    // A dial leaves the control port open: RAS takes the modem port.
    EXPECT_EQ(m_device->m_bReleasePortForDial, 0);

    // The radio goes off when the device closes, and the command reaches the card on its control port.
    m_features.PowerDownOptionWhenClosed = 1;
    Create();
    ASSERT_TRUE(m_device->OpenDevice(CardPortName(CARD_PORT), &m_sink, CALLER_BAUD));
    m_card.ClearReceived();
    m_device->CloseDevice();
    EXPECT_EQ(m_card.LastPort(), SECOND_CARD_PORT);
    EXPECT_TRUE(HeardAny(Heard(), "AT+CFUN=0"));
}

TEST_F(OptionTest, APortNamedInAnotherLetterCaseIsNoControlPortAndOnlyPreDeleteSwitchesTheRadioOff)
{
    rig::CSimulatedDevice port(ControlPort(L"GlobeTrotter 3G+ application interface", SECOND_CARD_PORT));
    m_features.PowerDownOptionWhenClosed = 1;
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_log.Contains("GprsModemOption: No control port"));
    EXPECT_EQ(m_card.LastPort(), CARD_PORT);
    EXPECT_FALSE(m_device->IsSmsOkDuringRasConn());

    // Closing releases the modem port (for a dial, say): the radio stays on.
    m_card.ClearReceived();
    m_device->CloseDevice();
    EXPECT_FALSE(HeardAny(Heard(), "AT+CFUN=0"));
    ASSERT_TRUE(m_device->OpenDevice(CardPortName(CARD_PORT), &m_sink, CALLER_BAUD));
    m_card.ClearReceived();
    m_device->PreDelete();
    EXPECT_TRUE(HeardAny(Heard(), "AT+CFUN=0"));
}

TEST_F(OptionTest, TheTechnologySelectionIsChangedOnlyToWhatTheCardOffers)
{
    ASSERT_TRUE(Open());
    DWORD supported = 0;
    EXPECT_EQ(m_device->GetServiceSelection(&supported), SERVICE_FEATURES_ENUM(gsm::SELECTION_UMTS_FIRST));
    EXPECT_EQ(supported, 30u);

    Heard();
    EXPECT_TRUE(m_device->SelectService(SERVICE_FEATURES_ENUM(gsm::SELECTION_UMTS_FIRST)));
    EXPECT_FALSE(HeardAny(Heard(), "AT_OPSYS="));

    EXPECT_TRUE(m_device->SelectService(SERVICE_FEATURES_ENUM(gsm::SELECTION_UMTS_ONLY)));
    EXPECT_EQ(m_card.Dialect().lastSet, "1,2");
    EXPECT_EQ(m_card.Dialect().opsysMode, 1);
    Heard();

    // Automatic selection is not among the card's modes: refused, nothing sent.
    EXPECT_FALSE(m_device->SelectService(SERVICE_FEATURES_ENUM(gsm::SELECTION_ANY)));
    EXPECT_FALSE(HeardAny(Heard(), "AT_OPSYS="));

    // A card that does not answer tells no selection and takes none.
    m_card.Answer("AT_OPSYS?", "ERROR");
    EXPECT_EQ(m_device->GetServiceSelection(&supported), SERVICE_FEATURES_NONE);
    EXPECT_EQ(supported, 0u);
    EXPECT_FALSE(m_device->SelectService(SERVICE_FEATURES_ENUM(gsm::SELECTION_GSM_ONLY)));
    EXPECT_FALSE(HeardAny(Heard(), "AT_OPSYS="));
}

TEST_F(OptionTest, TheTechnologyInUseChangesTheServiceType)
{
    struct CASE
    {
        int system, cell, hsdpa;
        bool connected;
        DWORD before, after;
    };
    const CASE cases[] = {
        {1, 3, 0, false, 0x12, 0x52},       // EDGE
        {1, 3, 0, true, 0x12, 0x52},        // EDGE during a call: GSM and EDGE alone
        {1, 1, 0, false, 0x12, 0x12},       // plain GSM changes nothing
        {0, 1, 0, false, 0x10012, 0x12},    // GSM system: UTRAN goes
        {2, 2, 0, false, 0x10, 0x10032},    // UTRAN and the GPRS cell
        {1, 1, 1, false, 0x10012, 0x30012}, // HSDPA
        {1, 1, 0, false, 0x30012, 0x10012}, // HSDPA ends
    };
    ASSERT_TRUE(Open());
    for (const CASE& c : cases)
    {
        m_card.WithDialect(
            [&](rig::COptionCardState& s)
            {
                s.system = c.system;
                s.cell = c.cell;
                s.hsdpa = c.hsdpa;
                s.hsupa = c.hsdpa;
            });
        m_device->SetServiceTypeValue(c.before);
        m_device->m_bInRasConnect = c.connected;
        m_device->GetConnectionStatistics();
        EXPECT_EQ(m_device->GetServiceTypeValue(), c.after) << c.system << "," << c.cell << "," << c.hsdpa;
    }
    m_device->m_bInRasConnect = 0;
}

TEST_F(OptionTest, AnUnknownHsupaValueIsAFormatErrorLoggedThreeTimesInARow)
{
    ASSERT_TRUE(Open());
    m_device->GetConnectionStatistics(); // a good answer starts the count afresh
    m_card.WithDialect(
        [](rig::COptionCardState& s)
        {
            s.system = 1;
            s.cell = 1;
            s.hsupa = 7;
        });
    m_device->SetServiceTypeValue(0x12);
    for (int i = 0; i < 4; ++i)
        m_device->GetConnectionStatistics();
    EXPECT_EQ(m_device->GetServiceTypeValue(), 0x12u);
    EXPECT_EQ(LoggedCount("GprsModemGeneric: Unexpected format in OWCTI processing"), 3);
}

TEST_F(OptionTest, TheRadioSwitchHoldsThePowerLevelWithoutAskingTheRadio)
{
    ASSERT_TRUE(Open());
    m_card.WithDialect([](rig::COptionCardState& s) { s.radioSwitch = 1; });
    Heard();
    EXPECT_TRUE(m_device->QueryPowerLevel());
    EXPECT_EQ(m_device->GetPowerLevelValue(), WAN_DEV_POWER_DISABLED);
    EXPECT_TRUE(m_device->GetInternalSupportedPowerLevels() & WAN_DEV_POWER_DISABLED);
    EXPECT_FALSE(HeardAny(Heard(), "AT+CFUN?"));

    m_card.WithDialect([](rig::COptionCardState& s) { s.radioSwitch = 0; });
    EXPECT_TRUE(m_device->QueryPowerLevel());
    EXPECT_TRUE(HeardAny(Heard(), "AT+CFUN?"));
    EXPECT_EQ(m_device->GetPowerLevelValue(), WAN_DEV_POWER_ON);
}

TEST_F(OptionTest, ARegistrationReadResultCompletesWithoutTheFinalOk)
{
    ASSERT_TRUE(Open());
    m_device->SetPowerLevelValue(WAN_DEV_POWER_ON);
    // The card's +CREG line comes; its OK never does.
    m_card.Answer("AT+CREG?", "+CREG: 2,5,\"00C3\",\"1A2B\"");
    long long spent = TimeMs([&] { EXPECT_TRUE(m_device->QueryRegStatus()); });
    EXPECT_EQ(m_device->m_dwRegStatus, DWORD(REG_ROAMING));
    EXPECT_LT(spent, 4000); // well within the 5 s that a missing OK would cost
}

TEST_F(OptionDevTest, TheBandIsSetAndReadBackInTheCardsValues)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->SetGsmBand(FREQ_BAND_SECOND));
    EXPECT_EQ(m_card.Dialect().lastSet, "4");
    EXPECT_EQ(m_device->m_eGsmBand, FREQ_BAND_SECOND);
    EXPECT_TRUE(m_device->SetGsmBand(FREQ_BAND_FIRST));
    EXPECT_EQ(m_card.Dialect().lastSet, "5");
    EXPECT_EQ(m_device->m_eGsmBand, FREQ_BAND_FIRST);

    struct CASE
    {
        int value;
        E_FREQ_BAND band;
    };
    const CASE answers[] = {
        {2, FREQ_BAND_SECOND}, {1, FREQ_BAND_SECOND}, {3, FREQ_BAND_FIRST}, {9, FREQ_BAND_NONE}};
    for (const CASE& c : answers)
    {
        m_card.WithDialect([&](rig::COptionCardState& s) { s.band = c.value; });
        EXPECT_TRUE(m_device->QueryGsmBand());
        EXPECT_EQ(m_device->m_eGsmBand, c.band) << c.value; // 1 leaves the band as it was
    }
}
