// A GSM card's whole life with the codes its user types: wrong PINs until the SIM wants its PUK, a wrong
// PUK, the PUK with a new PIN, the PIN lock switched off and on, the PIN and PIN2 changed (once with a
// wrong current PIN), the card put back in and unlocked with a wrong PIN and the right one, and a
// dial-up with the profile's password. The card takes each code it should;
// afterwards no code, in any spelling, is in the log file or in what went to the debugger.
#include "secrets_check.h"

namespace
{

// Codes no log line has by chance: eight digits each, no two alike.
const std::string kPin = "73915026";
const std::vector<std::string> kWrongPins = {"64028197", "29475031", "83162940"};
const std::string kPuk = "58203917";
const std::string kWrongPuk = "91736254";
const std::string kNewPin = "40617392";
const std::string kWrongCurrentPin = "17482065";
const std::string kChangedPin = "26049183";
const std::string kPin2 = "61830274";
const std::string kNewPin2 = "35172906";
const std::string kDialPassword = "Qx7-velnor-dial-secret";

CString Text(const std::string& code)
{
    return CString(code.c_str());
}

using GsmSecretsStory = endurance::CSecretsStory<LockedCardStory>;

TEST_F(GsmSecretsStory, NoCodeGivenOrRefusedReachesALog)
{
    Card().WithState(
        [](rig::CSimCardState& state)
        {
            state.sim.codes.pin = kPin;
            state.sim.codes.puk = kPuk;
            state.sim.codes.pin2 = kPin2;
        });
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();

    for (const std::string& wrong : kWrongPins)
        EXPECT_FALSE(wan->SetPin(Text(wrong), CString())) << wrong;
    EXPECT_EQ(Card().State().sim.codes.pinLeft, 0) << "the SIM wants its PUK";
    EXPECT_FALSE(wan->SetPin(Text(kNewPin), Text(kWrongPuk)));
    ASSERT_TRUE(wan->SetPin(Text(kNewPin), Text(kPuk))) << CardCommands();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_EQ(Card().State().sim.codes.pin, kNewPin);

    ASSERT_TRUE(wan->SetSimSecurity(Text(kNewPin), false)) << CardCommands();
    EXPECT_FALSE(Card().State().sim.pinEnabled);
    ASSERT_TRUE(wan->SetSimSecurity(Text(kNewPin), true)) << CardCommands();
    EXPECT_TRUE(Card().State().sim.pinEnabled);
    EXPECT_FALSE(wan->ChangePin(Text(kChangedPin), Text(kWrongCurrentPin), SIM_PIN_REQUIRED));
    ASSERT_TRUE(wan->ChangePin(Text(kChangedPin), Text(kNewPin), SIM_PIN_REQUIRED)) << CardCommands();
    EXPECT_EQ(Card().State().sim.codes.pin, kChangedPin);
    ASSERT_TRUE(wan->ChangePin(Text(kNewPin2), Text(kPin2), SIM_PIN2_REQUIRED)) << CardCommands();
    EXPECT_EQ(Card().State().sim.codes.pin2, kNewPin2);

    // Put back in, the card asks for its PIN again and takes the one it has now.
    slot->Unplug();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
    caller.Clear();
    slot->Plug();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
    EXPECT_FALSE(wan->SetPin(Text(kWrongCurrentPin), CString()));
    ASSERT_TRUE(wan->SetPin(Text(kChangedPin), CString())) << CardCommands();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();

    CUsrConnProfile profile = PacketProfile("internet", "*99#");
    profile.m_strUserName = "velnor";
    DialHangUpAndClose(profile, kDialPassword);

    std::vector<std::string> secrets = {kPin,        kPuk,  kWrongPuk, kNewPin,      kWrongCurrentPin,
                                        kChangedPin, kPin2, kNewPin2,  kDialPassword};
    secrets.insert(secrets.end(), kWrongPins.begin(), kWrongPins.end());
    written.ExpectNoneOf(secrets, "SetPin");
}

} // namespace
