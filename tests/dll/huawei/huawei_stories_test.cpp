// A Huawei GSM card on its host API as a caller lives it, through the library's exports only: it dials
// up on the card's modem port and hangs up, sends a message and shows a received one once however
// often it is polled, reads and writes the card's phonebook, and goes on reporting after a settings
// page's probe built a second driver for the card's other port.
#include "sdk_card_story.h"
#include "caller_records.h"

#include "rig/huawei_hostapi/host_rig_control.h"

#include <wan/wan.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

template <typename FN> FN Host(const char* name)
{
    return reinterpret_cast<FN>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("HostAPI.dll"), name)));
}
#define HOST(name) Host<decltype(&name)>(#name)

constexpr BYTE kPhonebookStorage = 2;
constexpr DWORD kEventPhonebookReady = 50030;
constexpr wchar_t kHardwareId[] = L"WANRIG\\HUAWEI";

class HuaweiStory : public SdkCardStory
{
protected:
    rig::DeviceDescription FirstPort() override
    {
        return Port(L"Huawei Mobile Connect E600", L"COM32", kHardwareId);
    }

    void SetUp() override
    {
        // Kept loaded: the stand-in's thread runs for the process's life.
        static const HMODULE hHost = ::LoadLibraryA("Hostapi\\HostAPI.dll");
        ASSERT_TRUE(hHost);
        HOST(HostRigReset)();
        HOST(HostRigSetSim)(1);
        SdkCardStory::SetUp();
    }

    void OpenUntilRegistered()
    {
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    }
};

TEST_F(HuaweiStory, DialsUpOnTheCardAndHangsUp)
{
    OpenUntilRegistered();
    CUsrConnProfile profile;
    profile.m_bValid = true;
    profile.m_strEntryName = "Velnor Huawei";
    profile.m_dwServiceType = CUsrConnProfile::SERVICE_TYPE_PACKET;
    profile.m_strApn = "internet.velnor";
    profile.m_strDialNumber = "*99#";
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    EXPECT_TRUE(wan->Connect());
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    EXPECT_EQ(ras.CallCount("RasDialW"), 1u);

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
}

// The card gives the same answers at every poll: the caller hears of the network with its circuit and
// packet service, and is not told again at each poll.
TEST_F(HuaweiStory, TheSameAnswersAtEveryPollAreReportedOnce)
{
    OpenUntilRegistered();
    const auto polls = [] { return HOST(HostRigCallCount)("SRVGetSrvDomain"); };
    const DWORD start = polls();
    ASSERT_TRUE(caller.WaitUntil([&] { return polls() >= start + 4; }, 40000)); // the first polls settle
    const size_t reports = caller.Count("NetworkAvailable") + caller.Count("SetRoaming(off)");
    const DWORD settled = polls();
    ASSERT_TRUE(caller.WaitUntil([&] { return polls() >= settled + 6; }, 60000));
    EXPECT_EQ(caller.Count("NetworkAvailable") + caller.Count("SetRoaming(off)"), reports) << caller.Story();
    EXPECT_EQ(caller.Reported().serviceType, 0x16u) << std::hex << caller.Reported().serviceType;
}

TEST_F(HuaweiStory, SendsAMessageAndShowsAReceivedOneOnceOverTwoPolls)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    EXPECT_EQ(Send(L"+4917612345678", L"On my way"), WAN_RESULT_OK);
    EXPECT_EQ(HOST(HostRigSent)(0, nullptr, 0), 1u);

    HOST(HostRigReceive)("+4917012345", "Hello there");
    ASSERT_TRUE(caller.WaitUntil([&] { return Internal()->SmsGetNumberMessages("Inbox") == 1; }))
        << caller.Story();
    EXPECT_STREQ(Internal()->SmsGetMessageText("Inbox", 0), "Hello there");
    EXPECT_STREQ(Internal()->SmsGetMessageAddress("Inbox", 0), "+4917012345");

    // The message stays in the card's storage, so every later poll lists it again.
    const DWORD listings = HOST(HostRigCallCount)("SMSGetMsgList");
    ASSERT_TRUE(caller.WaitUntil([&] { return HOST(HostRigCallCount)("SMSGetMsgList") >= listings + 2; }));
    EXPECT_EQ(Internal()->SmsGetNumberMessages("Inbox"), 1);
    EXPECT_EQ(ReadCount(), 1u);
}

TEST_F(HuaweiStory, AMessageTheCallerDeletesLeavesTheCard)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    // The card numbers its contacts and messages with one count, so the message's own id on the card is
    // not the number the caller is given for it.
    CALLER_ENTRY anna(L"Anna", L"+4917012345");
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &anna.header), WAN_RESULT_OK);
    HOST(HostRigReceive)("+4917012345", "Call me");
    ASSERT_TRUE(caller.WaitUntil([&] { return Internal()->SmsGetNumberMessages("Inbox") == 1; }))
        << caller.Story();

    const std::vector<READ_MESSAGE> read = ReadAllSms(*wan);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(wan->DeleteSms(read[0].number), WAN_RESULT_OK);
    EXPECT_EQ(HOST(HostRigStoredCount)(0), 0u);
    EXPECT_EQ(HOST(HostRigStoredCount)(kPhonebookStorage), 1u) << "the contact stays";
}

TEST_F(HuaweiStory, ReadsAndWritesTheCardsPhonebook)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    EXPECT_TRUE(PhonebookNames(wan, WAN_DEV_MEM_SM).empty());

    CALLER_ENTRY anna(L"Anna", L"+4917012345");
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &anna.header), WAN_RESULT_OK);
    CALLER_ENTRY bert(L"Bert", L"030123456");
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &bert.header), WAN_RESULT_OK);
    EXPECT_EQ(HOST(HostRigStoredCount)(kPhonebookStorage), 2u);
    EXPECT_EQ(PhonebookNames(wan, WAN_DEV_MEM_SM), (std::vector<std::wstring>{L"Anna", L"Bert"}));
}

TEST_F(HuaweiStory, TheCardStillReportsAfterAProbeBuiltASecondDriverForIt)
{
    Plug(Port(L"Huawei Mobile Connect E600 Diagnostics", L"COM33", kHardwareId));
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();

    ProbeEveryDevice(2);

    // The card's phonebook says it is ready again: only the first driver's observer can pass that on.
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    const size_t before = caller.Count("PhonebookReady");
    HOST(HostRigNotify)(kEventPhonebookReady, nullptr, 0);
    EXPECT_TRUE(caller.WaitUntil([&] { return caller.Count("PhonebookReady") > before; })) << caller.Story();
}

} // namespace
