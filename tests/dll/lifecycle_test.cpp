// The connection manager's life as a caller sees it with no card in the PC: open, hear that no card
// is there, ask for things, close.
#include "recording_caller.h"

#include <gtest/gtest.h>

namespace
{

// Close waits for its threads at most this long before it ends them by force.
constexpr DWORD kThreadStopMs = 45000;

class NoCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
    }
    void TearDown() override { DestroyWanInterface(wan); }

    CWanImpInternal* Internal() { return static_cast<CWanImpInternal*>(wan); }

    RecordingCaller caller;
    CWanImplementation* wan = nullptr;
};

TEST_F(NoCard, OpenReportsInitializingThenNoCardAndCloseOnlyClosed)
{
    Internal()->ShowSettings(nullptr); // leaves an error behind, which Open clears
    wan->Open();
    EXPECT_EQ(wan->GetLastWanError(), CWanImplementation::WAN_ERR_NONE);
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    EXPECT_EQ(caller.Names(),
              (std::vector<std::string>{"Initializing", "UpdateRssi", "UpdateBattery", "CardNotDetected"}));
    EXPECT_TRUE(wan->IsEnabled());
    EXPECT_FALSE(wan->IsConnected());

    caller.Clear();
    const DWORD start = GetTickCount();
    wan->Close();
    EXPECT_LT(GetTickCount() - start, kThreadStopMs) << "a thread had to be ended by force";
    EXPECT_EQ(caller.Names(), std::vector<std::string>{"Closed"});
}

TEST_F(NoCard, InitializingArrivesOnTheCallersThreadAndTheRestOnTheProcessor)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    const auto calls = caller.Calls();
    EXPECT_EQ(calls.front().threadId, GetCurrentThreadId());
    EXPECT_EQ(calls.back().threadId, Internal()->GetProcessorThreadId());
    EXPECT_NE(Internal()->GetProcessorThreadId(), GetCurrentThreadId());
    wan->Close();
}

TEST_F(NoCard, OpenAndCloseAgainAndAgain)
{
    for (int round = 0; round < 3; ++round)
    {
        caller.Clear();
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << "round " << round;
        wan->Close();
        EXPECT_EQ(caller.Names().back(), "Closed");
        EXPECT_EQ(Internal()->GetProcessorThreadId(), 0u);
    }
}

// A request made from inside a callback runs on the event processor, so it cannot wait for itself:
// it is queued with its own copy of the PIN and answered at once.
TEST_F(NoCard, APinGivenFromInsideACallbackIsQueuedAndAnsweredAtOnce)
{
    bool answer = false;
    bool asked = false;
    caller.onCall = [&](const std::string& name)
    {
        if (name == "CardNotDetected" && !asked)
        {
            asked = true;
            answer = wan->SetPin(CString("1234"), CString());
            wan->QueryAvailableOperators();
        }
    };
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(null)"));
    EXPECT_TRUE(answer);
    wan->Close();
    EXPECT_EQ(caller.Names().back(), "Closed");
}

TEST_F(NoCard, RequestsFromTheCallersThreadWaitAndFailWithoutACard)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    EXPECT_FALSE(wan->SetPin(CString("1234"), CString("12345678")));
    EXPECT_FALSE(wan->ChangePin(CString("1111"), CString("2222"), SIM_PIN_REQUIRED));
    EXPECT_EQ(wan->GetLastMIPerror(), 0u);
    EXPECT_EQ(wan->GetLastWanError(), CWanImplementation::WAN_ERR_NO_DEVICE);
    wan->Close();
}

// The card's storages need a card; the message viewer's folders are there without one.
TEST_F(NoCard, WithoutACardTheStoragesAnswerNoDeviceWhileTheViewersFoldersServe)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    WAN_SMS_STATUS_STRUCT status{wan->GetSmsInterfaceVersion(), sizeof(status), WAN_DEV_MEM_SM, 0, 0};
    DWORD bytes = 0;
    DWORD count = 0;
    const BYTE ussd[] = "*100#";
    struct CASE
    {
        const char* what;
        WAN_RESULT_ENUM result;
        WAN_RESULT_ENUM expected;
    };
    const CASE cases[] = {
        {"GetSmsStatus", wan->GetSmsStatus(&status), WAN_RESULT_NO_DEVICE},
        {"ReadSms", wan->ReadSms(&bytes, &count, nullptr, nullptr, nullptr, nullptr), WAN_RESULT_NO_DEVICE},
        {"DeleteSms", wan->DeleteSms(1), WAN_RESULT_NO_DEVICE},
        {"ReadPhonebook", wan->ReadPhonebook(WAN_DEV_MEM_SM, &bytes, &count, nullptr), WAN_RESULT_NO_DEVICE},
        {"DeleteEntry", wan->DeleteEntry(WAN_DEV_MEM_SM, 1), WAN_RESULT_NO_DEVICE},
        {"SetUssd", wan->SetUssd(true), WAN_RESULT_NO_DEVICE},
        {"SendUssdCommand", wan->SendUssdCommand(ussd, 5, 15), WAN_RESULT_NO_DEVICE},
        {"GetSmsParams of nothing", wan->GetSmsParams(nullptr), WAN_RESULT_INVALID_PARAMETER},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;

    const int standard = Internal()->SmsGetNumberFolders();
    EXPECT_EQ(standard, 6);
    EXPECT_TRUE(Internal()->SmsCreateFolder("Trips"));
    EXPECT_STREQ(Internal()->SmsGetFolderName(standard), "Trips");
    EXPECT_TRUE(Internal()->SmsDeleteFolder("Trips"));
    EXPECT_FALSE(Internal()->SmsDeleteFolder("Trips")) << "gone already";
    EXPECT_EQ(Internal()->SmsGetNumberFolders(), standard);
    wan->Close();
}

TEST_F(NoCard, ARequestAfterCloseIsRefusedWithoutWaiting)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    wan->Close();
    EXPECT_FALSE(wan->SetPin(CString("1234"), CString()));
}

// Close waits for its threads while only sent messages are served; the caller's own WM_QUIT stays
// queued for its loop.
TEST_F(NoCard, CloseLeavesTheCallersQuitMessageQueued)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    PostQuitMessage(7);
    const DWORD start = GetTickCount();
    wan->Close();
    EXPECT_LT(GetTickCount() - start, kThreadStopMs);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(NoCard, OperatorScanWithoutACardAnswersNoList)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
    EXPECT_TRUE(wan->QueryAvailableOperators());
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(null)"));
    wan->Close();
}

TEST_F(NoCard, CloseWithoutOpenOnlyReportsClosed)
{
    wan->Close();
    EXPECT_EQ(caller.Names(), std::vector<std::string>{"Closed"});
}

} // namespace
