// The Novatel cards that only the vendor's automation server reaches, as a caller lives with them:
// detection finds the card by its catalogue entry, the library registers the server beside the
// program, opens the card through it and closes it again. One story for each card type.
#include "card_story.h"
#include "phoenix_rig.h"
#include "story_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

struct PHOENIX_CARD
{
    const char* name;
    const wchar_t* friendlyName; // as the story catalogue lists it
    bool preinstalled;           // the embedded card's installer registered the server and controls
};

// The caller's phonebook entry with a name and one number.
struct PhoenixContact
{
    PhoenixContact(const wchar_t* nameText, const wchar_t* numberText)
        : name(nameText),
          number(numberText), fields{{WAN_PB_FIELD_NAME, DWORD((name.size() + 1) * sizeof(wchar_t)),
                                      name.c_str(), 0},
                                     {WAN_PB_FIELD_NUMBER, DWORD((number.size() + 1) * sizeof(wchar_t)),
                                      number.c_str(), 0}}
    {
        header = {4, sizeof(WAN_PB_ENTRY_STRUCT), 0, 0, 2, fields};
    }
    std::wstring name;
    std::wstring number;
    WAN_PB_FIELD_STRUCT fields[2];
    WAN_PB_ENTRY_STRUCT header;
};

const PHOENIX_CARD kCards[] = {
    {"Type20", L"Velnor Test Phoenix 20 Modem", false},
    {"Type15", L"Velnor Test Phoenix 15 Modem", false},
    {"Type10", L"Velnor Test Phoenix 10 Modem", true},
};

// What the embedded card's installer does: the server and the controls beside the program register.
void InstallServer()
{
    wchar_t folder[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, folder, MAX_PATH);
    *wcsrchr(folder, L'\\') = 0;
    std::wstring command = L"\"" + std::wstring(folder) + L"\\Phoenix.exe\" /Regserver";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (const wchar_t* control : {L"Blaze.ocx", L"prflMngr.ocx"})
    {
        HMODULE module = LoadLibraryW((std::wstring(folder) + L"\\" + control).c_str());
        ASSERT_NE(module, nullptr) << "the stand-in control is beside the program";
        using REGISTER = HRESULT(WINAPI*)();
        auto entry = reinterpret_cast<REGISTER>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "DllRegisterServer")));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry(), S_OK);
        FreeLibrary(module);
    }
}

class PhoenixStory : public CardStory, public ::testing::WithParamInterface<PHOENIX_CARD>
{
protected:
    void SetUp() override
    {
        if (GetParam().preinstalled)
            InstallServer();
        CardStory::SetUp();
    }
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = CardStory::Description();
        description.FriendlyName = GetParam().friendlyName;
        return description;
    }
    PhoenixRig server;
};

TEST_P(PhoenixStory, IsFoundTheServerRegisteredAndTheCardOpenedAndClosed)
{
    const StoryLog log;
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardDetected")) << caller.Story() << log.Since();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story() << log.Since();
    EXPECT_EQ(server.Calls(L"Regserver"), 1u) << "the server is registered once, by the library";
    EXPECT_GE(server.Calls(L"17"), 1u) << "the device state is read";
    // The embedded card's installer registered the server; the library does so for the others.
    EXPECT_EQ(log.Contains("GprsModemNwtPhoenix::registered phoenix exe"), !GetParam().preinstalled)
        << log.Since();
    EXPECT_TRUE(log.Contains("GprsModemNwtPhoenix :: SoftwareVersion 1.2.3")) << log.Since();

    const DWORD start = GetTickCount();
    wan->Close();
    EXPECT_LT(GetTickCount() - start, 30000u) << "Close returns";
    DestroyWanInterface(wan);
    wan = nullptr;
    EXPECT_TRUE(caller.WaitUntil([&] { return server.ServerEnded(); }))
        << "the server ends with its last client";
}

// A card whose SIM asks for its PIN: the caller hears it is locked, a wrong PIN is refused, the right
// one unlocks it, and the card registers on the network the server reports.
TEST_P(PhoenixStory, ALockedCardIsUnlockedAndRegisters)
{
    server.Set(phoenix_rig::kPinLocked, 1);
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
    EXPECT_FALSE(wan->SetPin(CString("9731"), CString()));
    EXPECT_TRUE(wan->SetPin(CString("1234"), CString())) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_EQ(server.Calls(L"21"), 2u) << "both PINs reached the server";
    // After the wrong PIN the card says again that it is locked.
    EXPECT_EQ(Only(caller.Names(), {"CardDetected", "CardLocked", "CardUnlocked", "NetworkAvailable"}),
              (std::vector<std::string>{"CardDetected", "CardLocked", "CardLocked", "CardUnlocked",
                                        "NetworkAvailable"}));
}

// The server dials: its connection states reach the caller inside the dial, the caller hears it is
// connected, and when the card falls idle the caller hears the line dropped (668).
TEST_P(PhoenixStory, ConnectsThroughTheServerAndHearsTheDrop)
{
    OpenUntilRegistered();
    CUsrConnProfile profile = PacketProfile("internet", "*99***1#");
    profile.m_strEntryName = "3G Connection";
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    ASSERT_TRUE(wan->Connect()) << caller.Story();
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    EXPECT_EQ(server.Calls(L"5"), 1u);
    EXPECT_EQ(server.Value(L"putQoS3"), 84u) << "rate class 2 asks for 84 first";
    EXPECT_EQ(server.Value(L"putQoS2"), 384u);

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_FALSE(wan->IsConnected());
    EXPECT_GE(server.Calls(L"6"), 1u);
}

// A card that comes up activating: the caller hears the activation start from the device state and
// succeed from the server's activation status, each once and in that order.
TEST_P(PhoenixStory, AnActivationTheCardRunsIsReported)
{
    server.Set(phoenix_rig::kInitialState, 11);
    const StoryLog log;
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("IotaStatus(4)")) << caller.Story() << log.Since();
    const std::vector<std::string> reports =
        Only(caller.Names(),
             {"IotaStatus(0)", "IotaStatus(1)", "IotaStatus(2)", "IotaStatus(3)", "IotaStatus(4)"});
    EXPECT_EQ(reports, (std::vector<std::string>{"IotaStatus(2)", "IotaStatus(4)"})) << caller.Story();
}

// A CDMA card: it registers as a CDMA network, the caller reads the card's own profile with its Mobile
// IP identity, a new identity is written to the card, and the card dials the CDMA packet number.
TEST_P(PhoenixStory, ACdmaCardRegistersAndConnects)
{
    server.Set(phoenix_rig::kTechnology, 4);
    const StoryLog log;
    OpenUntilRegistered();
    EXPECT_EQ(caller.Reported().serviceType & 0x106u, 0x106u) << "a CDMA network";
    CUsrConnProfile profile;
    ASSERT_TRUE(wan->GetUsrConnProfile(profile)) << log.Since();
    EXPECT_EQ(std::string(profile.m_strMipNai.GetString()), "rig@velnor.invalid");
    profile.m_strMipNai = "caller@velnor.invalid";
    profile.m_dwMipNaiFlags |= 0x1; // in use
    EXPECT_EQ(std::string(profile.m_strDialNumber.GetString()), "#777");
    ASSERT_TRUE(wan->SetUsrConnProfile(profile)) << log.Since();
    EXPECT_EQ(server.Text(L"Nai"), L"caller@velnor.invalid");
    ASSERT_TRUE(wan->Connect()) << caller.Story() << log.Since();
    ASSERT_TRUE(caller.WaitFor("Connected")) << caller.Story();
    EXPECT_EQ(server.Text(L"LastDial"), L"#777");
    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
}

// The server's objects live in the driver's apartment: whatever thread of the caller's asks, every
// call the server answers comes from one thread of the library's. A second thread is told apart.
TEST_P(PhoenixStory, EveryServerCallComesFromOneThread)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    const WAN_SMS_HEADER_STRUCT message = OutgoingSms(L"+491701234567", L"hello");
    EXPECT_EQ(wan->SendSms(&message), WAN_RESULT_OK);
    CUsrConnProfile profile = PacketProfile("internet", "*99***1#");
    profile.m_strEntryName = "3G Connection";
    ConnectWith(profile);
    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_EQ(server.CallingThreads(), 1u);

    ASSERT_TRUE(PhoenixRig::CallFromAnotherThread());
    EXPECT_EQ(server.CallingThreads(), 2u) << "a call from another thread counts apart";
}

// A long message goes out in parts cut as the network counts septets.
TEST_P(PhoenixStory, ALongMessageGoesInTwoParts)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    const std::wstring text(300, L'a');
    const WAN_SMS_HEADER_STRUCT message = OutgoingSms(L"+491701234567", text);
    ASSERT_EQ(wan->SendSms(&message), WAN_RESULT_OK);
    EXPECT_EQ(server.Calls(L"37"), 2u);
    EXPECT_EQ(server.Value(L"Sent0"), 153u);
    EXPECT_EQ(server.Value(L"Sent1"), 147u);
}

// The caller asks how full the card's message store is: the codec gives the capacity, the server the
// messages kept.
TEST_P(PhoenixStory, TheMessageStoreReportsItsCapacity)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    WAN_SMS_STATUS_STRUCT status = {2, sizeof(WAN_SMS_STATUS_STRUCT), WAN_DEV_MEM_ME, 0, 0};
    ASSERT_EQ(wan->GetSmsStatus(&status), WAN_RESULT_OK);
    EXPECT_EQ(status.dwCapacity, 30u);
    EXPECT_EQ(status.dwFree, 30u) << "the card keeps no message";
}

// New contacts go to free slots: the one in slot 0 stays, and a name outside the ANSI page arrives
// whole.
TEST_P(PhoenixStory, NewContactsLeaveTheFirstSlotAlone)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    PhoenixContact first(L"\u0141ukasz", L"+48221234");
    PhoenixContact second(L"Bob", L"+4930222");
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &first.header), WAN_RESULT_OK);
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &second.header), WAN_RESULT_OK);
    EXPECT_EQ(server.Text(L"Contact0"), L"Alice");
    EXPECT_EQ(server.Text(L"Contact1"), L"\u0141ukasz");
    EXPECT_EQ(server.Text(L"Contact2"), L"Bob");
}

// A dial that the server takes but the card never follows: the card stays idle, and the caller hears
// the dial end instead of waiting for a connection that never comes.
TEST_P(PhoenixStory, ADialThatStaysIdleEnds)
{
    OpenUntilRegistered();
    server.Set(phoenix_rig::kConnectEndState, 6);
    CUsrConnProfile profile = PacketProfile("internet", "*99***1#");
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    const StoryLog log;
    wan->Connect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story() << log.Since();
    EXPECT_TRUE(log.Contains("GprsModemNwtPhoenix: state is still IDLE, returning false")) << log.Since();
    EXPECT_EQ(caller.Count("Connected"), 0u) << caller.Story();
    EXPECT_FALSE(wan->IsConnected());
}

// A server that ends in the middle of a call: the call fails at once, and the library still closes.
TEST_P(PhoenixStory, AServerThatDiesGivesAnErrorAndCloseReturns)
{
    OpenUntilRegistered();
    server.Set(phoenix_rig::kDieOn, 5); // the dial
    CUsrConnProfile profile = PacketProfile("internet", "*99***1#");
    ASSERT_TRUE(wan->SetUsrConnProfile(profile));
    const StoryLog log;
    const DWORD start = GetTickCount();
    wan->Connect();
    // The dial fails inside the dial's time-out, and the caller never hears it connected.
    EXPECT_TRUE(caller.WaitUntil(
        [&] { return log.Contains("GprsModemNwtPhoenix: Connect had exception scode"); }, 30000))
        << log.Since();
    EXPECT_LT(GetTickCount() - start, 30000u);
    EXPECT_TRUE(caller.WaitUntil([&] { return server.ServerEnded(); }));
    EXPECT_EQ(caller.Count("Connected"), 0u) << caller.Story();

    const DWORD closing = GetTickCount();
    wan->Close();
    EXPECT_LT(GetTickCount() - closing, 60000u) << "Close returns";
    DestroyWanInterface(wan);
    wan = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cards, PhoenixStory, ::testing::ValuesIn(kCards),
                         [](const auto& info) { return std::string(info.param.name); });

// Stories told on card type 20 alone: only its client answers the operator query, and a late answer
// takes the send's time-out twice.
class PhoenixGenericStory : public PhoenixStory
{
};

// A card on a UMTS network with packet service: the operator's access technology adds the UMTS bits to
// the packet service the network already gives, and the manager follows a packet registration, poll
// after poll.
TEST_P(PhoenixGenericStory, AUmtsNetworkIsFollowedAsAPacketRegistration)
{
    OpenUntilRegistered();
    const StoryLog log;
    const DWORD operatorQueries = server.Calls(L"87");
    ASSERT_TRUE(caller.WaitUntil([&] { return server.Calls(L"87") >= operatorQueries + 8; }, 40000));
    EXPECT_FALSE(log.Contains("No GPRS detected")) << log.Since();
}

// The card answers a message's first part only after the caller has stopped waiting, and the caller
// then writes over its text, as it may once the call has returned. The rest of the message still goes
// out as the caller gave it.
TEST_P(PhoenixGenericStory, AMessageAnsweredLateGoesOutAsTheCallerGaveIt)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    server.Set(phoenix_rig::kStallOn, 37);
    server.Set(phoenix_rig::kStallMs, 25000); // past the send's time-out, twice
    std::wstring text(300, L'a');
    const WAN_SMS_HEADER_STRUCT message = OutgoingSms(L"+491701234567", text);
    EXPECT_NE(wan->SendSms(&message), WAN_RESULT_OK);
    std::fill(text.begin(), text.end(), L'Z');
    ASSERT_TRUE(caller.WaitUntil([&] { return !server.Text(L"SentText1").empty(); }, 30000));
    EXPECT_EQ(server.Text(L"SentText1"), std::wstring(147, L'a'));
}

INSTANTIATE_TEST_SUITE_P(Cards, PhoenixGenericStory, ::testing::Values(kCards[0]),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that never answers a call: the caller hears an error once the action's time has run out
// twice, and Close still returns; the hung server is ended by the story. The story comes last in the
// program: COM may still name the ended server for a while, so no card opens after it.
class PhoenixHangStory : public PhoenixStory
{
};

TEST_P(PhoenixHangStory, AServerThatHangsGivesAnErrorAndCloseReturns)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    server.Set(phoenix_rig::kHangOn, 37); // sending a part
    const WAN_SMS_HEADER_STRUCT message = OutgoingSms(L"+491701234567", L"hello");
    DWORD start = GetTickCount();
    EXPECT_NE(wan->SendSms(&message), WAN_RESULT_OK);
    EXPECT_LT(GetTickCount() - start, 2 * 10000u + 5000u) << "within twice the send's time-out";

    start = GetTickCount();
    wan->Close();
    EXPECT_LT(GetTickCount() - start, 120000u) << "Close returns";
    DestroyWanInterface(wan);
    wan = nullptr;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, server.ServerProcess());
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
}

INSTANTIATE_TEST_SUITE_P(Cards, PhoenixHangStory, ::testing::Values(kCards[0]),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
