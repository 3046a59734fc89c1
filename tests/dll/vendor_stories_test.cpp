// Each vendor's card in the PC, as a caller meets it: detection finds the card by its catalogue entry,
// the library builds that vendor's driver, opens the card, reports it registered, dials it up through
// Remote Access and hangs up again. An Option card with a control port keeps its commands there, so
// that its SMS goes out while the modem port is with Remote Access.
#include "card_story.h"

#include "rig/outgoing_sms.h"

#include "sim_modem/dialects/benq_card.h"
#include "sim_modem/dialects/foma_card.h"
#include "sim_modem/dialects/huawei_card.h"
#include "sim_modem/dialects/option_card.h"
#include "sim_modem/dialects/phs_card.h"
#include "sim_modem/dialects/seiko_card.h"

#include <ostream>
#include <string>

namespace
{

// The Option card's "Application Interface" port, listed among the serial ports.
constexpr UINT CONTROL_PORT = 8;
constexpr wchar_t kOptionControlPort[] = L"GlobeTrotter 3G+ Application Interface";

template <class CARD> std::unique_ptr<rig::CSimModem> Make(UINT port, UINT controlPort)
{
    return std::make_unique<CARD>(port, controlPort);
}

// How a card's call is dialled: the caller's profile and what Remote Access is then asked to dial.
struct DIAL
{
    DWORD serviceType;  // CUsrConnProfile::SERVICE_TYPE_PACKET or _CIRCUIT
    const char* bearer; // the circuit call's bearer service (+CBST), "" for packet data
    const char* apn;
    const char* number;     // the profile's dial number
    const wchar_t* dialled; // the number that Remote Access dials
    const char* command;    // a command that only this driver sends for the call, or nullptr
};

struct VENDOR_CARD
{
    const char* name;
    const wchar_t* friendlyName; // as the story catalogue lists it
    std::unique_ptr<rig::CSimModem> (*make)(UINT port, UINT controlPort);
    const char* command;            // a command that only this vendor's driver sends before registering
    const wchar_t* controlPortName; // the description of the card's control port, or nullptr
    DIAL dial;
};

constexpr DWORD PACKET = CUsrConnProfile::SERVICE_TYPE_PACKET;
constexpr DWORD CIRCUIT = CUsrConnProfile::SERVICE_TYPE_CIRCUIT;
// A PHS card carries data in a circuit call to its carrier's access number.
constexpr DIAL kPhsDial = {CIRCUIT, "7", "", "0570123456##64", L"0570123456##64", nullptr};
// The card's context 1 is for "internet", so a profile for that APN dials it without defining one.
constexpr DIAL kContextOneDial = {PACKET, "", "internet", "", L"*99***1#", nullptr};
// This PHS variant switches charging off before it dials.
constexpr DIAL kPhsChargingDial = {CIRCUIT, "7", "", "0570123456##64", L"0570123456##64", "AT+ACHG=0"};
// The HTC phone dials "*99#" whatever the profile says, and defines no context.
constexpr DIAL kHtcDial = {PACKET, "", "internet", "*99***1#", L"*99#", nullptr};
// The FOMA cards define a new context as point-to-point, the type they use when the profile names none.
constexpr char kFomaContext[] = "AT+CGDCONT=2,\"PPP\",\"foma.velnor\"";
constexpr DIAL kFomaDial = {PACKET, "", "foma.velnor", "", L"*99***2#", kFomaContext};

// The commands stay on the control port: the modem port is never held by the library.
const VENDOR_CARD kOptionWithControlPort = {"Option",   L"Velnor Test Option Modem", &Make<rig::COptionCard>,
                                            "AT_OCTI?", kOptionControlPort,          kContextOneDial};

// Every AT device type that detection builds. The FOMA driver of the P2401 card has no device type
// and is built by nothing, so no card here stands for it.
const VENDOR_CARD kCards[] = {
    {"OptionBand", L"Velnor Test Option band Modem", &Make<rig::COptionCard>, nullptr, nullptr,
     kContextOneDial},
    {"BenQ", L"Velnor Test BenQ Modem", &Make<rig::CBenQCard>, "AT$AUPATH=2,1", nullptr, kContextOneDial},
    // Seiko reports no PDP state, so the call is dialled without waiting for the context to go down.
    {"Seiko", L"Velnor Test Seiko Modem", &Make<rig::CSeikoCard>, "AT+COPN", nullptr, kContextOneDial},
    kOptionWithControlPort,
    {"Phs", L"Velnor Test PHS Modem", &Make<rig::CPhsCard>, "AT\\V1", nullptr, kPhsDial},
    {"PhsCharging", L"Velnor Test PHS charging Modem", &Make<rig::CPhsCard>, "AT\\V1", nullptr,
     kPhsChargingDial},
    {"PhsAirH", L"Velnor Test PHS AirH Modem", &Make<rig::CPhsCard>, "AT\\V1", nullptr, kPhsDial},
    {"Foma", L"Velnor Test FOMA Modem", &Make<rig::CFomaCard>, nullptr, nullptr, kFomaDial},
    {"PhsAstel", L"Velnor Test PHS Astel Modem", &Make<rig::CPhsCard>, "AT\\V1", nullptr, kPhsDial},
    {"Foma26", L"Velnor Test FOMA 26 Modem", &Make<rig::CFomaCard>, nullptr, nullptr, kFomaDial},
    // Built by the connection manager's factory alone, which detection goes through here; its card
    // speaks the generic commands, and the driver has the FOMA default of point-to-point contexts.
    {"FomaMotorola", L"Velnor Test FOMA Motorola Modem", &Make<rig::CSimModem>, "AT+CREG=2", nullptr,
     kFomaDial},
    // Without a second port in its catalogue entry the Huawei card dials on its only port.
    {"Huawei", L"Velnor Test Huawei Modem", &Make<rig::CHuaweiCard>, "AT^SYSINFO", nullptr, kContextOneDial},
    {"Htc", L"Velnor Test HTC Modem", &Make<rig::CSimModem>, nullptr, nullptr, kHtcDial},
};

// The Option card alone, as on a machine where its control port is not installed.
const VENDOR_CARD kOptionWithoutControlPort = {
    "OptionAlone",  L"Velnor Test Option Modem", &Make<rig::COptionCard>, "AT_OCTI?", nullptr,
    kContextOneDial};

// Test names stand for the cards, in place of a dump of the record.
void PrintTo(const VENDOR_CARD& card, std::ostream* out)
{
    *out << card.name;
}

// The card's slot: its catalogue name, its dialect and, for the Option card, its control port.
rig::CardSlotDescription SlotFor(const VENDOR_CARD& card)
{
    rig::CardSlotDescription description;
    description.Port = CARD_PORT;
    description.FriendlyName = card.friendlyName;
    description.MakeCard = card.make;
    if (card.controlPortName)
    {
        description.ControlPort = CONTROL_PORT;
        description.ControlPortDescription = card.controlPortName;
    }
    return description;
}

// The caller's profile for a dial of the table.
CUsrConnProfile ProfileFor(const DIAL& dial)
{
    CUsrConnProfile profile = PacketProfile(dial.apn, dial.number);
    profile.m_dwServiceType = dial.serviceType;
    profile.m_strBearerServiceType = dial.bearer;
    return profile;
}

class VendorStory : public CardStory, public ::testing::WithParamInterface<VENDOR_CARD>
{
protected:
    rig::CardSlotDescription Description() override { return SlotFor(GetParam()); }
};

TEST_P(VendorStory, TheCardIsDetectedOpenedByItsDriverRegisteredConnectedAndDisconnected)
{
    const VENDOR_CARD& card = GetParam();
    OpenUntilRegistered();
    EXPECT_EQ(caller.Count("CardDetected"), 1u);
    if (card.command)
    {
        EXPECT_TRUE(Card().WasReceived(card.command)) << card.command;
    }

    caller.Clear();
    Card().ClearReceived();
    ConnectWith(ProfileFor(card.dial));
    EXPECT_TRUE(wan->IsConnected());
    RASDIALPARAMSW dialled = {};
    ASSERT_TRUE(ras.LastDialParams(dialled));
    EXPECT_STREQ(dialled.szPhoneNumber, card.dial.dialled);
    // Remote Access opens the modem port exclusively: the dial succeeds only when the library is not on it.
    EXPECT_STREQ(ras.Status().szDialPort, L"COM7");
    EXPECT_EQ(ras.Status().dwLastDialError, 0u);
    if (card.dial.command)
    {
        EXPECT_TRUE(Card().WasReceived(card.dial.command)) << card.dial.command;
    }
    if (card.controlPortName)
    {
        EXPECT_EQ(Card().LastPort(), CONTROL_PORT) << "the commands stay on the control port";
    }

    Card().ClearReceived();
    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_EQ(Only(caller.Names(), {"Connecting", "Connected", "Disconnecting", "Disconnected"}),
              (std::vector<std::string>{"Connecting", "Connected", "Disconnecting", "Disconnected"}));
    EXPECT_EQ(ras.Status().dwConnections, 0u);
    EXPECT_FALSE(wan->IsConnected());
    if (!card.controlPortName)
    {
        EXPECT_TRUE(Card().WaitForCommand("AT", 20000)) << "the port is opened again after the hang-up";
        EXPECT_EQ(Card().LastPort(), CARD_PORT);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVendor, VendorStory, ::testing::ValuesIn(kCards),
                         [](const ::testing::TestParamInfo<VENDOR_CARD>& info) { return info.param.name; });

struct SMS_WHILE_CONNECTED
{
    const char* name;
    const VENDOR_CARD* card;
    WAN_RESULT_ENUM expected;
};

const SMS_WHILE_CONNECTED kSmsWhileConnected[] = {
    {"OverTheControlPort", &kOptionWithControlPort, WAN_RESULT_OK},
    {"RefusedOnTheModemPortAlone", &kOptionWithoutControlPort, WAN_RESULT_CONNECTION_ACTIVE},
};

void PrintTo(const SMS_WHILE_CONNECTED& story, std::ostream* out)
{
    *out << story.name;
}

class OptionSmsStory : public CardStory, public ::testing::WithParamInterface<SMS_WHILE_CONNECTED>
{
protected:
    rig::CardSlotDescription Description() override { return SlotFor(*GetParam().card); }
};

TEST_P(OptionSmsStory, AnSmsSentWhileConnected)
{
    OpenUntilRegistered();
    ConnectWith(ProfileFor(GetParam().card->dial));
    Card().ClearReceived();

    const WAN_SMS_HEADER_STRUCT sms = rig::OutgoingSms(L"+4930123456", L"on the road");
    EXPECT_EQ(wan->SendSms(&sms), GetParam().expected);
    const std::vector<rig::CSmsEntry> sent =
        Card().WithState([](rig::CSimCardState& s) { return s.sms.sent; });
    if (GetParam().expected != WAN_RESULT_OK)
    {
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(Card().WasReceived("AT+CMGS"));
        return;
    }
    ASSERT_EQ(sent.size(), 1u);
    // The recipient: ten digits, international, in swapped semi-octets.
    EXPECT_NE(sent[0].pdu.find("0A919403214365"), std::string::npos) << sent[0].pdu;
    EXPECT_EQ(Card().LastPort(), CONTROL_PORT);
    EXPECT_TRUE(wan->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Option, OptionSmsStory, ::testing::ValuesIn(kSmsWhileConnected),
                         [](const ::testing::TestParamInfo<SMS_WHILE_CONNECTED>& info)
                         { return info.param.name; });

} // namespace
