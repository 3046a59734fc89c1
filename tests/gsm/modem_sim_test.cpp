// SIM security as the user meets it: a locked card asks for its PIN, a wrong PIN is refused and never
// logged, the PUK unblocks, PIN2 and network codes, codes that would change the command, the PIN
// request switched off, and the authentication triplet.
#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"

using namespace gsmtest;

namespace
{

void LockWithPin(rig::CSimCardState& state)
{
    state.sim.pinEnabled = true;
}

// A code given to a SIM that waits for one.
struct CODE_CASE
{
    const char* story;
    void (*lock)(rig::CSimCardState&);
    const char* code;
    const char* puk;
};

// A fresh SIM locked as lock leaves it, read by the driver.
void Relock(rig::CSimModem& card, CTestModem& device, void (*lock)(rig::CSimCardState&))
{
    card.WithState(
        [&](rig::CSimCardState& s)
        {
            s.sim = rig::CSimState();
            lock(s);
        });
    device.QuerySimPinInfo(false);
}

bool LogMentions(CLogCapture& log, const char* code)
{
    return log.Contains(code);
}

} // namespace

TEST_F(GsmModemTest, ALockedCardAsksForItsPinAndTheRightPinUnlocksIt)
{
    m_card.WithState(LockWithPin);
    ASSERT_TRUE(Open());
    EXPECT_FALSE(m_device->QuerySimPinInfo(true));
    EXPECT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_CARD_LOCKED));
    EXPECT_EQ(m_device->GetSimStatus(), DWORD(DEV_SIM_PIN_ENABLED | DEV_SIM_PIN_REQUIRED));

    EXPECT_TRUE(m_device->SetPin("1234", ""));
    EXPECT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_SIM_READY));
    EXPECT_EQ(m_device->GetSimStatus(), DWORD(DEV_SIM_READY | DEV_SIM_PIN_ENABLED));
    EXPECT_FALSE(LogMentions(m_log, "1234"));
}

TEST_F(GsmModemTest, AWrongPinIsFalseAndAppearsInNoLog)
{
    m_card.WithState(LockWithPin);
    ASSERT_TRUE(Open());
    m_device->QuerySimPinInfo(true);
    EXPECT_FALSE(m_device->SetPin("9876", ""));
    EXPECT_TRUE(m_card.WasReceived("AT+CPIN=\"9876\""));
    EXPECT_FALSE(LogMentions(m_log, "9876"));
    EXPECT_EQ(m_card.State().sim.codes.pinLeft, rig::PIN_ATTEMPTS - 1);
}

TEST_F(GsmModemTest, ThreeWrongPinsAskForThePukWhichSetsANewPin)
{
    m_card.WithState(LockWithPin);
    ASSERT_TRUE(Open());
    m_device->QuerySimPinInfo(true);
    for (int attempt = 0; attempt < rig::PIN_ATTEMPTS; ++attempt)
        EXPECT_FALSE(m_device->SetPin("0000", ""));
    EXPECT_TRUE(m_device->GetSimStatus() & DEV_SIM_PUK_REQUIRED);
    EXPECT_FALSE(m_device->SetPin("4321", "11111111"));
    EXPECT_TRUE(m_device->SetPin("4321", "12345678"));
    EXPECT_TRUE(m_card.WasReceived("AT+CPIN=\"12345678\",\"4321\""));
    EXPECT_TRUE(m_device->GetSimStatus() & DEV_SIM_READY);
    EXPECT_FALSE(LogMentions(m_log, "12345678"));
}

TEST_F(GsmModemTest, AWrongPin2PukOrNetworkCodeIsFalse)
{
    const CODE_CASE cases[] = {
        {"PIN2", [](rig::CSimCardState& s) { s.sim.pin2Wanted = true; }, "1111", ""},
        {"PUK2",
         [](rig::CSimCardState& s)
         {
             s.sim.pin2Wanted = true;
             s.sim.codes.pin2Left = 0;
         },
         "1111", "00000000"},
        {"network code", [](rig::CSimCardState& s) { s.sim.networkLocked = true; }, "22222222", ""},
    };
    ASSERT_TRUE(Open());
    for (const CODE_CASE& c : cases)
    {
        Relock(m_card, *m_device, c.lock);
        EXPECT_FALSE(m_device->SetPin(c.code, c.puk)) << c.story;
    }
    // The right network code opens the card.
    EXPECT_TRUE(m_device->SetPin("11111111", ""));
    EXPECT_TRUE(m_log.Contains("GprsModemGeneric: Unknown SIM lock: PH-NET PIN"));
}

TEST_F(GsmModemTest, EachCodeIsCheckedByTheLockItOpens)
{
    // A network personalisation key of 16 digits opens the card; as a PIN it would be too long.
    m_card.WithState(
        [](rig::CSimCardState& s)
        {
            s.sim.networkLocked = true;
            s.sim.codes.networkCode = "1234567890123456";
        });
    ASSERT_TRUE(Open());
    m_device->QuerySimPinInfo(false);
    EXPECT_TRUE(m_device->SetPin("1234567890123456", ""));
    EXPECT_FALSE(m_card.State().sim.networkLocked);

    const CODE_CASE refused[] = {
        {"a key of 17 digits", [](rig::CSimCardState& s) { s.sim.networkLocked = true; }, "12345678901234567",
         ""},
        {"a key of 3 digits", [](rig::CSimCardState& s) { s.sim.networkLocked = true; }, "123", ""},
        {"a PIN of 9 digits", LockWithPin, "123456789", ""},
        {"a PIN2 of 9 digits", [](rig::CSimCardState& s) { s.sim.pin2Wanted = true; }, "123456789", ""},
        {"a PUK of 9 digits",
         [](rig::CSimCardState& s)
         {
             LockWithPin(s);
             s.sim.codes.pinLeft = 0;
         },
         "1234", "123456789"},
    };
    for (const CODE_CASE& c : refused)
    {
        Relock(m_card, *m_device, c.lock);
        m_card.ClearReceived();
        EXPECT_FALSE(m_device->SetPin(c.code, c.puk)) << c.story;
        EXPECT_FALSE(m_card.WasReceived("AT+CPIN=")) << c.story;
    }
}

TEST_F(GsmModemTest, WithoutASimNoCodeIsTaken)
{
    m_card.WithState([](rig::CSimCardState& s) { s.sim.inserted = false; });
    ASSERT_TRUE(Open());
    EXPECT_FALSE(m_device->QuerySimPinInfo(true));
    EXPECT_EQ(m_device->GetSimStatus(), DWORD(DEV_SIM_MISSING));
    EXPECT_FALSE(m_device->SetPin("1234", ""));
}

TEST_F(GsmModemTest, OnlyPin2WantedPassesAnEmptyCodeWithoutSendingIt)
{
    m_card.WithState([](rig::CSimCardState& s) { s.sim.pin2Wanted = true; });
    ASSERT_TRUE(Open());
    m_device->QuerySimPinInfo(false);
    m_card.ClearReceived();
    EXPECT_TRUE(m_device->SetPin("", ""));
    EXPECT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_SIM_READY));
    EXPECT_FALSE(m_card.WasReceived("AT+CPIN"));
}

TEST_F(GsmModemTest, CodesThatWouldChangeTheCommandAreRefusedAndNothingIsSent)
{
    m_card.WithState(LockWithPin);
    ASSERT_TRUE(Open());
    m_device->QuerySimPinInfo(false);
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->SetPin("12\"34", ""));
    EXPECT_FALSE(m_device->SetPin("1234\r", ""));
    EXPECT_FALSE(m_device->SetPin("1234", "1234;+CFUN=0"));
    EXPECT_FALSE(m_device->SetSimSecurity("12\",0,\"", true));
    EXPECT_FALSE(m_device->ChgPin("1234\"", "1234", DEV_SIM_PIN_REQUIRED));
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(GsmModemTest, ThePinRequestIsSwitchedOffAndPinsAreChanged)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_device->SetSimSecurity("1234", true));
    EXPECT_TRUE(m_card.State().sim.pinEnabled);
    EXPECT_TRUE(m_device->QueryPinEnabled());
    EXPECT_TRUE(m_device->GetSimStatus() & DEV_SIM_PIN_ENABLED);
    EXPECT_TRUE(m_device->SetSimSecurity("1234", false));
    EXPECT_FALSE(m_card.State().sim.pinEnabled);

    EXPECT_TRUE(m_device->ChgPin("5678", "1234", DEV_SIM_PIN_REQUIRED));
    EXPECT_EQ(m_card.State().sim.codes.pin, "5678");
    EXPECT_TRUE(m_device->ChgPin("8765", "4321", DEV_SIM_PIN2_REQUIRED));
    EXPECT_TRUE(m_card.WasReceived("AT+CPWD=\"P2\",\"4321\",\"8765\""));
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->ChgPin("8765", "4321", 0));
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(GsmModemTest, TheSimStatusWordFollowsCpinAndClck)
{
    struct CASE
    {
        DWORD before;
        const char* answer;
        bool clck;
        DWORD after;
    };
    const CASE cases[] = {
        {0x0012, "+CPIN: SIM PIN\rOK\r", false, 0x0016},
        {0x0001, "+CPIN: PH-NET PIN\rOK\r", false, 0x0100},
        {0x0006, "+CLCK: 0\rOK\r", true, 0x0001},
        {0x0001, "+CLCK: 1\rOK\r", true, 0x0003},
    };
    Create();
    for (const CASE& c : cases)
    {
        m_device->SetSimStatus(c.before);
        if (c.clck)
            m_device->ParseCLCK(c.answer, AT_RESPONSE_OK);
        else
            m_device->ParseCPIN(c.answer, AT_RESPONSE_OK);
        EXPECT_EQ(m_device->GetSimStatus(), c.after) << c.answer;
    }
}

TEST_F(GsmModemTest, TheOperatorSelectionLockIsReadFromTheSimsServiceTable)
{
    struct CASE
    {
        const char* csp;
        BYTE locked;
    };
    const CASE cases[] = {{"01FFC03F", 1}, {"01FFC0BF", 0}};
    for (const CASE& c : cases)
    {
        m_card.WithState([&](rig::CSimCardState& s) { s.sim.cspFile = c.csp; });
        ASSERT_TRUE(Open());
        EXPECT_TRUE(m_device->QueryPlmnLock());
        EXPECT_EQ(m_device->m_bPlmnModeFlag, c.locked) << c.csp;
        SetEvent(m_abort.get());
        m_device.reset();
        ResetEvent(m_abort.get());
    }
}

TEST_F(GsmModemTest, AUsimGivesATripletWithLengthsItStates)
{
    ASSERT_TRUE(Open());
    char rand[] = "0123456789ABCDEF0123456789ABCDEF";
    GSM_TRIPLET triplet = {0, 0, rand, nullptr, nullptr};
    ASSERT_TRUE(m_device->GetTriplet(&triplet));
    EXPECT_EQ(triplet.dwStatus, 0u);
    EXPECT_STREQ(triplet.pszSres, "01234567");
    EXPECT_STREQ(triplet.pszKc, "89ABCDEF01234567");
    free(triplet.pszSres);
    free(triplet.pszKc);

    // A card that states more key than it sent gives no triplet.
    m_card.Answer("AT+CSIM=10,\"00C000000E\"", "+CSIM: 16,\"04AABBCCDD089000\"\nOK");
    triplet = {2, 0, rand, nullptr, nullptr};
    EXPECT_FALSE(m_device->GetTriplet(&triplet));
    EXPECT_EQ(triplet.dwStatus, 3u);
    EXPECT_EQ(triplet.pszKc, nullptr);

    char badRand[] = "0123\"";
    triplet = {0, 0, badRand, nullptr, nullptr};
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->GetTriplet(&triplet));
    EXPECT_TRUE(m_card.Received().empty());
}

TEST_F(GsmModemTest, AGsmSimGivesATripletAfterTheUsimAttemptFails)
{
    m_card.WithState([](rig::CSimCardState& s) { s.sim.usim = false; });
    ASSERT_TRUE(Open());
    char rand[] = "FEDCBA9876543210FEDCBA9876543210";
    GSM_TRIPLET triplet = {0, 0, rand, nullptr, nullptr};
    ASSERT_TRUE(m_device->GetTriplet(&triplet));
    EXPECT_TRUE(m_log.Contains("Attempting USIM triplet..."));
    EXPECT_TRUE(m_log.Contains("Gsm SIM Triplet composition complete."));
    EXPECT_STREQ(triplet.pszSres, "FEDCBA98");
    EXPECT_STREQ(triplet.pszKc, "76543210FEDCBA98");
    free(triplet.pszSres);
    free(triplet.pszKc);
}
