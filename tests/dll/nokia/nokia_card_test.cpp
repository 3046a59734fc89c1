// A Nokia GSM card on the WWAN SDK as a caller lives it, through the library's exports only: the card is
// found by the shipped catalogue, asks for its PIN, unlocks, registers, lists and selects operators,
// connects through the card's own connection manager and hangs up, sends a message and receives one
// that the card hands out twice. A connect that the card never answers fails after the PPP negotiation
// time, and a second driver that a settings page's probe builds leaves the first one hearing the card.
#include "sdk_card_story.h"

#include "rig/wwan_sdk/wwan_rig_control.h"

#include <wan/wan.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

template <typename FN> FN Library(const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("WwanSDK.dll"), name)));
}
#define RIG(name) Library<decltype(&name)>(#name)

constexpr DWORD kRasErrorNotConfirmed = 718;
constexpr char kPppKey[] = "SYSTEM\\CurrentControlSet\\Services\\RasMan\\PPP";
constexpr wchar_t kHardwareId[] = L"WANRIG\\NOKIA";

class NokiaCard : public SdkCardStory
{
protected:
    rig::DeviceDescription FirstPort() override { return Port(L"Nokia WWAN Modem", L"COM33", kHardwareId); }

    void SetUp() override
    {
        // Held from the start, as the library would unload it with its last user: the card's state
        // lives across the stories, and its thread never runs in a library that is gone.
        static const HMODULE hLibrary = ::LoadLibraryA("WwanSDK.dll");
        ASSERT_TRUE(hLibrary);
        RIG(WwanRigReset)();
        SdkCardStory::SetUp();
    }
    void TearDown() override
    {
        SdkCardStory::TearDown();
        SetNegotiateTime(nullptr);
    }

    // The system's PPP negotiation time in seconds; null removes it.
    static bool SetNegotiateTime(const DWORD* seconds)
    {
        HKEY key = nullptr;
        if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPppKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr) != ERROR_SUCCESS)
            return false;
        const LONG result = seconds
                                ? ::RegSetValueExA(key, "NegotiateTime", 0, REG_DWORD,
                                                   reinterpret_cast<const BYTE*>(seconds), sizeof(*seconds))
                                : ::RegDeleteValueA(key, "NegotiateTime");
        ::RegCloseKey(key);
        return result == ERROR_SUCCESS;
    }

    void OpenUnlockedUntilRegistered()
    {
        RIG(WwanRigSetPinState)(0);
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    }
    static CUsrConnProfile CardProfile()
    {
        CUsrConnProfile profile;
        profile.m_bValid = true;
        profile.m_nProfile = 0;
        profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
        profile.m_strApn = "internet.velnor";
        profile.m_strUserName = "velnor";
        profile.m_strPassword = "secret";
        return profile;
    }
};

TEST_F(NokiaCard, OpensUnlocksRegistersScansAndSelects)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
    EXPECT_TRUE(wan->SetPin(CString("1234"), CString()));
    ASSERT_TRUE(caller.WaitFor("CardUnlocked")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_FALSE(caller.Reported().roamingNetwork);

    EXPECT_TRUE(wan->QueryAvailableOperators());
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(list)")) << caller.Story();
    EXPECT_TRUE(wan->SelectOperator(26201, static_cast<OP_INFO_ACT_ENUM>(-1)));
    EXPECT_EQ(RIG(WwanRigSelectedOperator)(), 26201u);
    EXPECT_EQ(RIG(WwanRigOperatorSelectionMode)(), 1u);
}

TEST_F(NokiaCard, ConnectsThroughTheCardAndHangsUp)
{
    OpenUnlockedUntilRegistered();
    CUsrConnProfile profile = CardProfile();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    EXPECT_TRUE(wan->Connect());
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    char connect[128] = {};
    RIG(WwanRigLastConnect)(connect, sizeof(connect));
    EXPECT_STREQ(connect, "internet.velnor|velnor|secret");

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_EQ(RIG(WwanRigDataConnectionStatus)(), 0u);
}

TEST_F(NokiaCard, AConnectThatTheCardNeverAnswersFailsAfterTheNegotiationTime)
{
    const DWORD seconds = 3;
    ASSERT_TRUE(SetNegotiateTime(&seconds));
    OpenUnlockedUntilRegistered();
    RIG(WwanRigSetConnectAnswer)(1);
    CUsrConnProfile profile = CardProfile();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    const DWORD started = ::GetTickCount();
    EXPECT_TRUE(wan->Connect());
    ASSERT_TRUE(caller.WaitFor("PPPStatus(" + std::to_string(kRasErrorNotConfirmed) + ")")) << caller.Story();
    EXPECT_GE(::GetTickCount() - started, seconds * 1000 - 100) << "not before the negotiation time";
    EXPECT_EQ(caller.Count("Connected"), 0u);
}

TEST_F(NokiaCard, SendsAMessageAndShowsOneThatTheCardHandsOutTwiceOnce)
{
    OpenUnlockedUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    EXPECT_EQ(Send(L"+4917612345678", L"On my way"), WAN_RESULT_OK);
    EXPECT_EQ(RIG(WwanRigSent)(0, nullptr, nullptr, 0, nullptr), 1u);

    // "Hi" from +49170123456, sent 2007-12-31 23:59:45 one hour east of Greenwich.
    const BYTE origin[] = {0x0B, 0x91, 0x94, 0x71, 0x10, 0x32, 0x54, 0xF6};
    const BYTE stamp[] = {7, 12, 31, 23, 59, 45, 0x40};
    const BYTE hi[] = {0xC8, 0x34};
    const DWORD readsBefore = RIG(WwanRigCallCount)("WwanReceiveSMS");
    RIG(WwanRigReceive)(0x00, origin, sizeof(origin), stamp, hi, sizeof(hi), 2);
    ASSERT_TRUE(caller.WaitUntil([&] { return Internal()->SmsGetNumberMessages("Inbox") == 1; }))
        << caller.Story();
    EXPECT_STREQ(Internal()->SmsGetMessageText("Inbox", 0), "Hi");
    EXPECT_STREQ(Internal()->SmsGetMessageAddress("Inbox", 0), "+49170123456");

    // The card hands the message out on the next poll again; a poll after that finds nothing new.
    ASSERT_TRUE(caller.WaitUntil([&] { return RIG(WwanRigCallCount)("WwanReceiveSMS") >= readsBefore + 2; }));
    const DWORD infoCalls = RIG(WwanRigCallCount)("WwanGetReceivedSmsInfo");
    ASSERT_TRUE(
        caller.WaitUntil([&] { return RIG(WwanRigCallCount)("WwanGetReceivedSmsInfo") > infoCalls; }));
    EXPECT_EQ(Internal()->SmsGetNumberMessages("Inbox"), 1);
    EXPECT_EQ(ReadCount(), 1u);
}

TEST_F(NokiaCard, TheCardStillReportsAfterAProbeBuiltASecondDriverForIt)
{
    Plug(Port(L"Nokia WWAN Modem Diagnostics", L"COM34", kHardwareId));
    OpenUnlockedUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    ProbeEveryDevice(2);
    EXPECT_TRUE(RIG(WwanRigInitialized)()) << "the card's session goes on";
    EXPECT_EQ(RIG(WwanRigSubscribedCount)(), 13u);

    // Both answers come as events of the library, which must still reach the first driver.
    EXPECT_EQ(Send(L"+4917612345678", L"Still here"), WAN_RESULT_OK);
    CUsrConnProfile profile = CardProfile();
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    EXPECT_TRUE(wan->Connect());
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
}

} // namespace
