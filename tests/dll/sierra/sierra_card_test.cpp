// A Sierra Wireless GSM card as a caller lives it, through the library's exports only. The card is the
// stand-in SWI library and power API beside the program; its port is plugged through SetupAPI as
// Windows would list it. Each program has one build of the stand-ins beside it:
// - every entry: the module is found while switched off and switched on through the power thread at
//   Open; the card opens with its notifications enabled in order, unlocks, registers, lists and selects
//   operators, sends and receives messages, keeps its phonebook and dials up, also over a session
//   that it already has and on a 2G card's profiles;
// - a SWI library without one of its SMS entries: the card is not opened, and the log says which;
// - a power API without its power query: the module is not listed while switched off, and a card on its
//   port opens, registers and dials through the SWI library alone.
#include "caller_records.h"
#include "sierra_card.h"
#include "story_caller.h"
#include "story_log.h"

#include "rig/null_modem_cable.h"
#include "rig/outgoing_sms.h"
#include "rig/program_folder.h"
#include "rig/setup_device.h"
#include "rig/sim_modem/sim_modem.h"
#include "rig/swi_gsm/swi_rig_access.h"

#include <wan/wan.h>
#include <wan/wan_detection.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr const wchar_t* kModuleName = kSierraModuleName;
// The stand-in's time-outs for its own waits.
constexpr DWORD kRigWaitMs = 20000;

struct READ_ENTRY
{
    DWORD index;
    std::wstring name;
    std::wstring number;
    bool operator==(const READ_ENTRY&) const = default;
};

class SierraCard : public ::testing::Test
{
protected:
    // The names of the modules that detection lists.
    static std::vector<std::wstring> ListedModules()
    {
        DWORD newCount = 0;
        DWORD removed = 0;
        DWORD count = 0;
        EXPECT_EQ(DetectDevices(&newCount, &removed, &count, nullptr), 0u);
        DWORD bytes = 0;
        DWORD records = 0;
        GetDeviceInfo(&bytes, &records, nullptr);
        if (records == 0)
            return {};
        std::vector<BYTE> buffer(bytes);
        auto* list = reinterpret_cast<WAN_DEVICE_INFO_STRUCT*>(buffer.data());
        list[0].Version = WAN_DEVICE_INFO_VERSION;
        list[0].Size = sizeof(WAN_DEVICE_INFO_STRUCT);
        EXPECT_EQ(GetDeviceInfo(&bytes, &records, list), 0u);
        std::vector<std::wstring> names;
        for (DWORD i = 0; i < records; ++i)
        {
            const wchar_t* name = list[i].Strings[WAN_DEV_STR_FRIENDLY_NAME];
            names.emplace_back(name ? name : L"");
        }
        return names;
    }

    static bool Lists(const std::vector<std::wstring>& names, const std::wstring& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    static CUsrConnProfile InternetProfile() { return SierraInternetProfile(); }

    static std::string ContactAt(DWORD index)
    {
        char name[40] = {};
        char number[48] = {};
        if (!SWI(SwiRigContact)(index, name, sizeof(name), number, sizeof(number)))
            return "";
        return std::string(name) + ":" + number;
    }

    static void SetUpTestSuite()
    {
        ASSERT_TRUE(rig::WriteBesideProgram("DeviceManager.xml", kSierraCatalogue));
        ASSERT_TRUE(rig::WriteBesideProgram("Features.ini", "[WWAN]\nUseSierraPowerApi = true\n"));
    }
    void SetUp() override { ASSERT_TRUE(m_standIns.Loaded()); }
    void TearDown() override
    {
        if (wan)
        {
            wan->Close();
            DestroyWanInterface(wan);
        }
        m_port.reset();
    }
    void Create()
    {
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
    }
    // The card's port as Windows lists it.
    void PlugPort()
    {
        rig::DeviceDescription port;
        port.Class = rig::DeviceClass::Ports;
        port.FriendlyName = std::wstring(kModuleName) + L" (COM31)";
        port.Description = port.FriendlyName;
        port.HardwareIds = {L"WANRIG\\SIERRA"};
        port.PortName = L"COM31";
        m_port = std::make_unique<rig::CSimulatedDevice>(port);
    }
    // A card without PIN check, opened until it is on the network.
    void OpenUntilRegistered()
    {
        SWI(SwiRigSetSim)(0);
        PlugPort();
        Create();
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    }
    void ConnectOver(CUsrConnProfile& profile)
    {
        ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << caller.Story();
        EXPECT_TRUE(wan->Connect());
        ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    }

    // The SIM phonebook, read as a caller does: sizes first, then the entries.
    std::vector<READ_ENTRY> Phonebook()
    {
        DWORD bytes = 0;
        DWORD count = 0;
        EXPECT_EQ(wan->ReadPhonebook(WAN_DEV_MEM_SM, &bytes, &count, nullptr), WAN_RESULT_BUFFER_TOO_SMALL);
        std::vector<BYTE> buffer(bytes);
        auto* entries = reinterpret_cast<WAN_PB_ENTRY_STRUCT*>(buffer.data());
        entries[0] = {4, sizeof(WAN_PB_ENTRY_STRUCT), WAN_DEV_MEM_SM, 0, 0, nullptr};
        EXPECT_EQ(wan->ReadPhonebook(WAN_DEV_MEM_SM, &bytes, &count, entries), WAN_RESULT_OK);
        std::vector<READ_ENTRY> read;
        for (DWORD i = 0; i < count; ++i)
        {
            READ_ENTRY entry{entries[i].dwIndex, L"", L""};
            for (DWORD f = 0; f < entries[i].dwFieldCount; ++f)
            {
                const WAN_PB_FIELD_STRUCT& field = entries[i].pFields[f];
                (field.dwFieldType == WAN_PB_FIELD_NAME ? entry.name : entry.number) =
                    field.pText ? field.pText : L"";
            }
            read.push_back(entry);
        }
        return read;
    }

    rig::CSwiStandIns m_standIns;
    std::unique_ptr<rig::CSimulatedDevice> m_port;
    StoryCaller caller;
    CWanImplementation* wan = nullptr;
};

#if defined(SIERRA_WITHOUT_SMS_ENTRY)

// One entry missing is a library that cannot serve the card: it is not opened, the caller hears that
// no card is there, and Close returns.
TEST_F(SierraCard, WithAnSmsEntryMissingTheCardIsNotOpenedAndTheLogSaysWhich)
{
    const StoryLog log;
    PlugPort();
    Create();
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
    ASSERT_TRUE(caller.WaitUntil(
        [&] { return log.Contains("Sierra GSM API entry ?SwiSendSMSExp@@YA?AW4SWI_RCODE@@K@Z not found"); }))
        << log.Since();
    EXPECT_TRUE(
        caller.WaitUntil([&] { return log.Contains("GprsModemSierra: Failed to get Sierra GSm API"); }))
        << log.Since();
    EXPECT_EQ(caller.Count("CardLocked") + caller.Count("NetworkAvailable"), 0u) << caller.Story();
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiApiOpenEx"), 0u) << "the library's link to the card is never opened";

    const DWORD start = ::GetTickCount();
    wan->Close();
    EXPECT_LT(::GetTickCount() - start, kRigWaitMs) << "Close returns";
    DestroyWanInterface(wan);
    wan = nullptr;
}

#elif defined(SIERRA_WITHOUT_POWER_QUERY)

// The power API is the module's switch only: without it the card itself is still served.
TEST_F(SierraCard, WithoutThePowerQueryTheModuleIsNotListedSwitchedOffButTheCardOpensAndDials)
{
    const StoryLog log;
    POWER(SwiRigPowerReset)(2);
    EXPECT_FALSE(Lists(ListedModules(), kModuleName)) << "nothing tells that a module is there";
    EXPECT_TRUE(
        caller.WaitUntil([&] { return log.Contains("Sierra GSM API entry SwiHWGetPower not found"); }))
        << log.Since();

    OpenUntilRegistered();
    EXPECT_EQ(POWER(SwiRigPowerState)(), 2) << "the power API is left alone";
    CUsrConnProfile profile = InternetProfile();
    ConnectOver(profile);
    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_EQ(SWI(SwiRigActiveProfile)(), 0u);
}

#else

TEST_F(SierraCard, IsFoundWhileSwitchedOffAndSwitchedOnThroughThePowerThread)
{
    POWER(SwiRigPowerReset)(2);
    EXPECT_TRUE(Lists(ListedModules(), kModuleName)) << "the switched-off module is listed by its power API";

    Create();
    wan->Open();
    EXPECT_EQ(POWER(SwiRigPowerState)(), 1) << "Open switched the module on";
    EXPECT_EQ(POWER(SwiRigPowerWrongThreadCalls)(), 0u) << "on the power API's own thread";
    wan->Close();
    EXPECT_EQ(POWER(SwiRigPowerState)(), 2) << "Close switched it off again";
}

TEST_F(SierraCard, OpensUnlocksRegistersAndSelectsAnOperator)
{
    PlugPort();
    Create();
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked"));
    std::vector<DWORD> enabled(64);
    enabled.resize(SWI(SwiRigEnabledNotifications)(enabled.data(), 64));
    // The open enables them, and the manager's start of the notifications enables them once more.
    const std::vector<DWORD> inOrder = {2, 3, 5, 6, 8, 9, 17, 18, 27, 30, 31, 32, 33, 28, 42, 41, 21, 84, 43};
    ASSERT_GE(enabled.size(), inOrder.size());
    EXPECT_EQ(std::vector<DWORD>(enabled.begin(), enabled.begin() + static_cast<long>(inOrder.size())),
              inOrder);

    EXPECT_TRUE(wan->SetPin(CString("1234"), CString()));
    ASSERT_TRUE(caller.WaitFor("CardUnlocked"));
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_FALSE(caller.Reported().roamingNetwork);

    EXPECT_TRUE(wan->QueryAvailableOperators());
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(list)"));
    EXPECT_TRUE(wan->SelectOperator(262070, static_cast<OP_INFO_ACT_ENUM>(-1)));
}

// A message goes in two steps, each answered by a notification: stored (41), then sent (42). The send
// is the caller's success only when both answered well.
TEST_F(SierraCard, SendsAMessageThatSucceedsOnlyWhenTheCardStoredAndSentIt)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    const std::wstring text = L"On my way";
    WAN_SMS_HEADER_STRUCT message = rig::OutgoingSms(L"+4917012", text.c_str());

    struct ATTEMPT
    {
        const char* story;
        DWORD storeResult; // what notification 41 reports
        DWORD sendResult;  // what notification 42 reports
        WAN_RESULT_ENUM expected;
        DWORD sentAfter; // messages the card has sent afterwards
    };
    const ATTEMPT attempts[] = {
        {"stored and sent", 0, 0, WAN_RESULT_OK, 1},
        {"the card refused to store the part", 5, 0, WAN_RESULT_FAILED, 1},
        {"stored, but the network refused it", 0, 7, WAN_RESULT_FAILED, 2},
        {"stored and sent again", 0, 0, WAN_RESULT_OK, 3},
    };
    std::vector<BYTE> sent(512);
    DWORD length = 0;
    for (const ATTEMPT& attempt : attempts)
    {
        SWI(SwiRigSetStoreResult)(attempt.storeResult);
        SWI(SwiRigSetSendResult)(attempt.sendResult);
        EXPECT_EQ(wan->SendSms(&message), attempt.expected) << attempt.story;
        EXPECT_EQ(SWI(SwiRigLastSent)(sent.data(), DWORD(sent.size()), &length), attempt.sentAfter)
            << attempt.story;
    }
    // Destination block: international, the seven digits; GSM 7-bit coding; the text one septet a byte.
    ASSERT_GE(length, 36u + text.size());
    EXPECT_EQ(sent[0], 1u);
    EXPECT_EQ(std::vector<BYTE>(sent.begin() + 12, sent.begin() + 19),
              (std::vector<BYTE>{4, 9, 1, 7, 0, 1, 2}));
    EXPECT_EQ(std::string(sent.begin() + 36, sent.begin() + 36 + static_cast<long>(text.size())),
              "On my way");
}

TEST_F(SierraCard, AMessageThatArrivesIsReadWithItsSender)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    SWI(SwiRigReceiveSms)(7, "+4930123", "hi there");
    std::vector<std::wstring> messages;
    // The card's storage report makes the library read the card again; until then the list is older.
    ASSERT_TRUE(caller.WaitUntil(
        [&]
        {
            messages.clear();
            for (const READ_MESSAGE& m : ReadAllSms(*wan))
                messages.push_back(m.address + L": " + m.text);
            return !messages.empty();
        }))
        << caller.Story();
    EXPECT_EQ(messages, (std::vector<std::wstring>{L"+4930123: hi there"}));
}

TEST_F(SierraCard, ItsPhonebookIsReadAddedToEditedAndDeleted)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    EXPECT_EQ(Phonebook(), (std::vector<READ_ENTRY>{{1, L"Anna", L"+1234"}, {4, L"Bert", L"555"}}));

    CALLER_ENTRY cleo(L"Cleo", L"+4930123", 0, WAN_DEV_MEM_SM);
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &cleo.header), WAN_RESULT_OK);
    EXPECT_EQ(ContactAt(2), "Cleo:+4930123") << "a new entry goes after the used ones";

    CALLER_ENTRY anna(L"Anna B", L"5678", 1, WAN_DEV_MEM_SM);
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &anna.header), WAN_RESULT_OK);
    EXPECT_EQ(ContactAt(0), "Anna B:5678");

    ASSERT_EQ(wan->DeleteEntry(WAN_DEV_MEM_SM, 4), WAN_RESULT_OK);
    EXPECT_EQ(ContactAt(3), "");
    EXPECT_EQ(Phonebook(), (std::vector<READ_ENTRY>{{1, L"Anna B", L"5678"}, {3, L"Cleo", L"+4930123"}}));
}

TEST_F(SierraCard, APhonebookChangeThatTheCardRefusesIsReportedFailed)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    for (const char* entry : {"SwiAddPhonebookEntry", "SwiEditPhonebookEntry", "SwiDeletePhonebookEntry"})
        SWI(SwiRigSetResult)(entry, 5);

    CALLER_ENTRY cleo(L"Cleo", L"+4930123", 0, WAN_DEV_MEM_SM);
    EXPECT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &cleo.header), WAN_RESULT_FAILED) << "add";
    CALLER_ENTRY anna(L"Anna B", L"5678", 1, WAN_DEV_MEM_SM);
    EXPECT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &anna.header), WAN_RESULT_FAILED) << "edit";
    EXPECT_EQ(wan->DeleteEntry(WAN_DEV_MEM_SM, 4), WAN_RESULT_FAILED) << "delete";
    CALLER_ENTRY letters(L"Dora", L"12AB", 0, WAN_DEV_MEM_SM);
    const StoryLog log;
    EXPECT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &letters.header), WAN_RESULT_FAILED) << "digits it cannot store";
    EXPECT_TRUE(log.Contains("GprsModemSierra: WritePhonebookEntry refused a number")) << "said as it is";
    EXPECT_FALSE(log.Contains("SwiAddPhonebookEntry failed")) << "not as a failure of the card's";

    EXPECT_EQ(SWI(SwiRigCallCount)("SwiAddPhonebookEntry"), 1u) << "the letters never reach the card";
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiEditPhonebookEntry"), 1u);
    EXPECT_EQ(ContactAt(0), "Anna:+1234");
    EXPECT_EQ(ContactAt(3), "Bert:555");
    EXPECT_EQ(Phonebook(), (std::vector<READ_ENTRY>{{1, L"Anna", L"+1234"}, {4, L"Bert", L"555"}}));
}

// The caller hears the device connect, then the connection up, and at the end the connection down.
std::vector<std::string> ConnectionStory(const StoryCaller& caller)
{
    std::vector<std::string> story;
    for (const std::string& name : caller.Names())
        if (name == "Connecting" || name == "Connected" || name == "Disconnected")
            story.push_back(name);
    return story;
}

struct CONNECTION_CASE
{
    const char* name;
    DWORD airCardType;
    DWORD activeProfile; // the session that the card has before the connect; 0 none
    DWORD expectedProfile;
};

class SierraConnection : public SierraCard, public ::testing::WithParamInterface<CONNECTION_CASE>
{
};

TEST_P(SierraConnection, DialsUpIntoTheFirstWritableProfileAndHangsUp)
{
    const CONNECTION_CASE& c = GetParam();
    SWI(SwiRigSetAirCardType)(c.airCardType);
    SWI(SwiRigSetProfiles)(0, c.activeProfile);
    OpenUntilRegistered();
    CUsrConnProfile profile = InternetProfile();
    ConnectOver(profile);
    EXPECT_EQ(SWI(SwiRigActiveProfile)(), c.expectedProfile);
    char apn[64] = {};
    DWORD pdp = 9;
    SWI(SwiRigProfile)(c.expectedProfile, apn, sizeof(apn), &pdp);
    EXPECT_STREQ(apn, "internet.velnor");
    EXPECT_EQ(pdp, 0u) << "IP";
    EXPECT_TRUE(wan->IsConnected()) << "no failure was reported with the session up";
    EXPECT_EQ(caller.Count("Disconnected"), 0u) << caller.Story();

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_EQ(SWI(SwiRigActiveProfile)(), 0u);
    EXPECT_FALSE(wan->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Cards, SierraConnection,
                         ::testing::Values(CONNECTION_CASE{"Umts", 11, 0, 16},
                                           CONNECTION_CASE{"UmtsOverItsOwnSession", 11, 2, 16},
                                           CONNECTION_CASE{"Edge2G", 7, 0, 3},
                                           CONNECTION_CASE{"Edge2GOverItsOwnSession", 7, 1, 3}),
                         [](const ::testing::TestParamInfo<CONNECTION_CASE>& info)
                         { return info.param.name; });

// When the network ends the session, the library hangs up a session that is no longer there: that
// returns at once, so the caller hears the connection down and the card serves the next request.
TEST_F(SierraCard, ASessionThatTheNetworkEndsIsReportedDownAtOnce)
{
    OpenUntilRegistered();
    CUsrConnProfile profile = InternetProfile();
    ConnectOver(profile);
    const DWORD deactivations = SWI(SwiRigCallCount)("SwiActivateProfile");

    SWI(SwiRigDropSession)(36);
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_EQ(SWI(SwiRigCallCount)("SwiActivateProfile"), deactivations) << "nothing left to deactivate";

    // The manager has passed its dial state and its carrier search before the next connect: the
    // loss was told once, whatever the order in which its reports arrived.
    ASSERT_TRUE(wan->Connect());
    ASSERT_TRUE(caller.WaitUntil([&] { return caller.Count("Connected") == 2; })) << caller.Story();
    EXPECT_EQ(SWI(SwiRigActiveProfile)(), 16u);
    EXPECT_EQ(ConnectionStory(caller), (std::vector<std::string>{"Connecting", "Connected", "Disconnected",
                                                                 "Connecting", "Connected"}))
        << caller.Story();
}

// The SWI library carries no USSD, and the card's AT port is opened only for a dial-up or the port
// monitor: a USSD request is refused as not supported at once, and the card goes on being served.
TEST_F(SierraCard, RefusesUssdAsNotSupportedWhileItsAtPortIsClosed)
{
    const StoryLog log;
    OpenUntilRegistered();
    const BYTE balance[] = {'*', '1', '0', '0', '#'};
    EXPECT_EQ(wan->SetUssd(true), WAN_RESULT_NOT_SUPPORTED);
    EXPECT_EQ(wan->SendUssdCommand(balance, sizeof balance, 15), WAN_RESULT_NOT_SUPPORTED);
    EXPECT_TRUE(caller.WaitUntil([&] { return log.Contains("Error in ussd command *100#"); })) << log.Since();

    EXPECT_TRUE(wan->QueryAvailableOperators());
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(list)")) << caller.Story();
    EXPECT_EQ(caller.Count("UssdMessage"), 0u) << caller.Story();
}

// A caller that also keeps what its device monitor heard from the card.
class MonitoringCaller : public StoryCaller
{
public:
    bool DeviceMonitor(BYTE* data, DWORD length, DEV_MON_DATA_TYPE_ENUM kind, DWORD) override
    {
        if (kind == DEV_MON_DATA_RX && data)
        {
            std::lock_guard<rig::CSlimLock> lock(m_heardLock);
            m_heard.append(reinterpret_cast<const char*>(data), length);
        }
        Notice("DeviceMonitor");
        return true;
    }
    bool Heard(const std::string& text)
    {
        std::lock_guard<rig::CSlimLock> lock(m_heardLock);
        return m_heard.find(text) != std::string::npos;
    }

private:
    rig::CSlimLock m_heardLock;
    std::string m_heard;
};

// The card's AT port, which the driver borrows for the caller's device monitor and raw data, is a
// simulated card on a cable.
class SierraCardAtPort : public SierraCard
{
protected:
    size_t CardHeard(const std::string& line)
    {
        const auto lines = m_card.Received();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    void CreateMonitoring()
    {
        wan = CreateWanInterface(&monitoring, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
    }

    rig::CNullModemCable m_cable{31};
    rig::CSimModem m_card{31};
    MonitoringCaller monitoring;
};

TEST_F(SierraCardAtPort, TheCallersRawDataGoesOverTheBorrowedPortWhileItsMonitorListens)
{
    SWI(SwiRigSetSim)(0);
    PlugPort();
    CreateMonitoring();
    wan->Open();
    ASSERT_TRUE(monitoring.WaitFor("NetworkAvailable")) << monitoring.Story();

    ASSERT_TRUE(wan->StartDeviceMonitor());
    ASSERT_TRUE(m_card.WaitForCommand("ATE0", kRigWaitMs)) << "the monitor borrows the AT port";
    const BYTE csq[] = {'A', 'T', '+', 'C', 'S', 'Q', '\r'};
    ASSERT_TRUE(wan->SendRawData(csq, sizeof csq));
    ASSERT_TRUE(monitoring.WaitUntil([&] { return monitoring.Heard("+CSQ:"); })) << "the card's answer";
    EXPECT_EQ(CardHeard("ATE0"), 1u) << "the raw data went over the monitor's port";

    // Without the monitor a raw send borrows the port for itself and hands it back.
    ASSERT_TRUE(wan->StopDeviceMonitor());
    ASSERT_TRUE(wan->SendRawData(csq, sizeof csq));
    ASSERT_TRUE(monitoring.WaitUntil([&] { return CardHeard("AT+CSQ") == 2; }));
    EXPECT_EQ(CardHeard("ATE0"), 2u);

    // Handing the port back leaves the card on its network: a scan still finds its operators.
    EXPECT_EQ(monitoring.Count("NoService"), 0u) << monitoring.Story();
    EXPECT_TRUE(wan->QueryAvailableOperators());
    EXPECT_TRUE(monitoring.WaitFor("OperatorInfoReady(list)")) << monitoring.Story();
}

#endif

} // namespace
