// A GSM card on AT commands that fails its caller in every way a card can: pulled out, fallen
// silent, answering noise, the PC put to sleep or the library closed, at each point of the manager's
// life and in the middle of a request, a dial and a message. Each time the library survives (no crash,
// no call without end, no thread ended by force, sound heaps) and the card works again once mended.
#include "card_story.h"
#include "fault_matrix.h"

namespace
{

// The hang-up takes this long, so that a fault can strike while it is under way.
constexpr DWORD kSlowHangUpMs = 2000;

class AtCardFaults : public CardStory, public CFaultStory, public ::testing::WithParamInterface<FAULT_CASE>
{
protected:
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.PinLocked = GetParam().point == FAULT_POINT::PinNeeded;
        return description;
    }
    void SetUp() override
    {
        CardStory::SetUp();
        caller.onCall = [this](const std::string& name) { OnCall(name); };
        if (GetParam().point == FAULT_POINT::Searching)
            SetHomeRegistration(2);
    }
    void TearDown() override
    {
        LetGo();
        m_inFlight.reset();
        CardStory::TearDown();
    }

    StoryCaller& Caller() override { return caller; }
    CWanImplementation*& Wan() override { return wan; }
    void Create() override
    {
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
        Internal()->SetInternalCallback(&caller);
    }
    // The card has no context for this APN yet, so the profile defines one.
    CUsrConnProfile Profile() override { return PacketProfile("web.velnor", ""); }
    void SetProfile()
    {
        CUsrConnProfile profile = Profile();
        ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    }

    void SetHomeRegistration(int stat)
    {
        Card().WithState(
            [stat](rig::CSimCardState& state)
            {
                state.network.regStat = stat;
                state.network.gprsStat = stat;
            });
    }
    // Holds back the card's answer to the next command that begins with prefix, once call (on a
    // thread of its own) has sent it.
    void HoldAnswer(const char* prefix, std::function<void()> call)
    {
        Card().HoldNextAnswer(prefix);
        StartCall(std::move(call));
        ASSERT_TRUE(Card().WaitHeld(kCallLimitMs)) << "no " << prefix << "; " << CardCommands();
    }

    void Reach(FAULT_POINT point) override
    {
        if (point == FAULT_POINT::Detecting)
        {
            Card().HoldNextAnswer("AT");
            wan->Open();
            ASSERT_TRUE(Card().WaitHeld(kCallLimitMs)) << "the card was never probed";
            return;
        }
        wan->Open();
        if (point == FAULT_POINT::PinNeeded)
        {
            ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
            return;
        }
        if (point == FAULT_POINT::Searching)
        {
            ASSERT_TRUE(caller.WaitFor("SearchingForCarrier", kCallLimitMs)) << caller.Story();
            return;
        }
        ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
        switch (point)
        {
        case FAULT_POINT::Connecting:
            ras.ScriptNextDial(RASRIG_DIAL_HANG);
            SetProfile();
            EXPECT_TRUE(wan->Connect());
            ASSERT_TRUE(PumpUntil([&] { return ras.Status().dwDials > 0; }, kCallLimitMs)) << caller.Story();
            break;
        case FAULT_POINT::Connected:
            ConnectWith(Profile());
            break;
        case FAULT_POINT::Disconnecting:
            ConnectWith(Profile());
            ras.SetHangUpDelay(kSlowHangUpMs);
            StartCall([this] { wan->Disconnect(); });
            ASSERT_TRUE(PumpUntil([&] { return ras.CallCount("RasHangUpW") > 0; }, kCallLimitMs))
                << caller.Story();
            break;
        case FAULT_POINT::MidCommand:
            HoldAnswer("AT+CPWD", ChangePinCall());
            break;
        case FAULT_POINT::MidDial:
            SetProfile();
            // The profile defined the card's context; the dial reads the contexts again.
            HoldAnswer("AT+CGDCONT?", [this] { wan->Connect(); });
            break;
        case FAULT_POINT::MidSms:
            ASSERT_TRUE(caller.WaitFor("SmsStorageReady", kCallLimitMs)) << caller.Story();
            HoldAnswer("AT+CMGS", SendSmsCall());
            break;
        default:
            break;
        }
    }

    void StrikeCard(FAULT fault, FAULT_POINT point) override
    {
        Card().ClearReceived();
        if (fault == FAULT::Unplug)
            slot->Unplug();
        else if (fault == FAULT::Silence)
            Card().SetSilent(true);
        else
            Card().SetGarbled(true);
        // Where the library keeps talking to the card, it meets the fault before it is mended.
        const bool talking = point == FAULT_POINT::Detecting || point == FAULT_POINT::Searching ||
                             point == FAULT_POINT::Registered || point == FAULT_POINT::MidCommand ||
                             point == FAULT_POINT::MidSms;
        if (fault != FAULT::Unplug && talking)
        {
            LetGo();
            // On the network the library talks to the card only on its window's timers, which fire on
            // the caller's thread: the wait dispatches that thread's messages, as a caller's would.
            EXPECT_TRUE(PumpUntil([&] { return Card().WaitForCommand("AT", 0); }, kCallLimitMs))
                << "the library never met the fault";
        }
    }

    void LetGo() override { Card().ReleaseHeld(); }

    void PullOut(FAULT fault) override
    {
        Card().SetSilent(false);
        Card().SetGarbled(false);
        SetHomeRegistration(1);
        if (fault == FAULT::Silence || fault == FAULT::Garbage)
            slot->Unplug();
    }
    void PutBack() override { slot->Plug(); }
};

TEST_P(AtCardFaults, TheLibrarySurvivesAndTheCardWorksAgain)
{
    Tell(GetParam());
}

// Two programs share the points, so that each runs within a program's time limit: the points on the
// way to the network, and those of a card in use.
#if defined(WAN_FAULTS_IN_USE)
constexpr FAULT_POINT kPoints[] = {FAULT_POINT::Connected, FAULT_POINT::Disconnecting,
                                   FAULT_POINT::MidCommand, FAULT_POINT::MidDial, FAULT_POINT::MidSms};
#else
constexpr FAULT_POINT kPoints[] = {FAULT_POINT::Detecting, FAULT_POINT::PinNeeded, FAULT_POINT::Searching,
                                   FAULT_POINT::Registered, FAULT_POINT::Connecting};
#endif

INSTANTIATE_TEST_SUITE_P(Matrix, AtCardFaults,
                         ::testing::ValuesIn(FaultCases({std::begin(kPoints), std::end(kPoints)})),
                         FaultCaseName);

} // namespace
