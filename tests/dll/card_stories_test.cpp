// A GSM card in the PC, as a caller of the library lives with it: the card is found by detection
// through the shipped device catalogue, unlocked, registered, dialled up through Remote Access and
// hung up, pulled out and put back; a message on its SIM is read and one the caller sends goes out.
#include "card_story.h"
#include "story_log.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

TEST_F(LockedCardStory, IsUnlockedFromTheCallbackRegistersDialsContextTwoAndGetsItsPortBack)
{
    Card().WithState(
        [](rig::CSimCardState& state)
        {
            state.network.rssi = 10;
            state.data.contexts = {{1, {1, "IP", "internet", "", false}}};
        });
    caller.onCall = [&](const std::string& name)
    {
        if (name == "CardLocked")
            wan->SetPin(CString("1234"), CString());
    };
    const DWORD opened = GetTickCount();
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    std::printf("Open to NetworkAvailable: %lu ms\n", GetTickCount() - opened);
    EXPECT_EQ(Only(caller.Names(), {"CardDetected", "CardLocked", "CardUnlocked", "NetworkAvailable"}),
              (std::vector<std::string>{"CardDetected", "CardLocked", "CardUnlocked", "NetworkAvailable"}));
    EXPECT_TRUE(Card().State().sim.pinVerified);
    EXPECT_STREQ(wan->GetCarrierName(), "Velnor Mobile");
    EXPECT_EQ(wan->GetRssi(), -93) << "CSQ 10 is -113 + 2 x 10 dBm";

    caller.Clear();
    ConnectWith(PacketProfile("web.velnor", "*99#"));
    EXPECT_TRUE(wan->IsConnected());
    const rig::CDataState data = Card().State().data;
    ASSERT_EQ(data.contexts.count(2), 1u) << "context 1 has another APN, so context 2 is defined";
    EXPECT_EQ(data.contexts.at(2).apn, "web.velnor");
    EXPECT_EQ(data.contexts.at(1).apn, "internet");
    RASDIALPARAMSW dialled = {};
    ASSERT_TRUE(ras.LastDialParams(dialled));
    EXPECT_STREQ(dialled.szPhoneNumber, L"*99***2#");
    EXPECT_STREQ(ras.Status().szDialPort, L"COM7") << "the library let go of its port for the dial";
    EXPECT_EQ(ras.Status().dwLastDialError, 0u);

    Card().ClearReceived();
    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    EXPECT_EQ(Only(caller.Names(), {"Connecting", "Connected", "Disconnecting", "Disconnected"}),
              (std::vector<std::string>{"Connecting", "Connected", "Disconnecting", "Disconnected"}));
    EXPECT_TRUE(Card().WaitForCommand("AT", 20000)) << "the port is opened again after the hang-up";
    EXPECT_EQ(ras.Status().dwConnections, 0u);
    EXPECT_FALSE(wan->IsConnected());
}

TEST_F(LockedCardStory, AWrongPinIsRefusedAndNeverLogged)
{
    StoryLog log;
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
    EXPECT_FALSE(wan->SetPin(CString("9731"), CString()));
    EXPECT_EQ(Card().State().sim.codes.pinLeft, rig::PIN_ATTEMPTS - 1);
    EXPECT_TRUE(wan->SetPin(CString("1234"), CString()));
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    const std::string written = log.Since();
    EXPECT_NE(written.find("CPIN"), std::string::npos) << "the PIN commands are logged, masked";
    EXPECT_EQ(written.find("9731"), std::string::npos);
    EXPECT_EQ(written.find("1234"), std::string::npos);
}

// The card confirms a code with "+CPIN: READY" before its OK: the code is taken at once, the SIM is
// unlocked and no command runs into its time-out.
void UnlocksACardThatConfirmsWithReady(rig::CSimModem& card, CWanImplementation* wan, StoryCaller& caller,
                                       const char* code, const char* puk)
{
    card.WithState([](rig::CSimCardState& state) { state.ways.pinConfirmedWithReady = true; });
    StoryLog log;
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
    const DWORD given = GetTickCount();
    EXPECT_TRUE(wan->SetPin(CString(code), CString(puk)));
    ASSERT_TRUE(caller.WaitFor("CardUnlocked")) << caller.Story();
    EXPECT_LT(GetTickCount() - given, 5000u) << "the code's OK woke nobody";
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_EQ(log.Since().find("Response Timeout"), std::string::npos) << log.Since();
}

TEST_F(LockedCardStory, APinThatTheCardConfirmsWithReadyUnlocksItAtOnce)
{
    UnlocksACardThatConfirmsWithReady(Card(), wan, caller, "1234", "");
    EXPECT_TRUE(Card().State().sim.pinVerified);
}

TEST_F(LockedCardStory, APukThatTheCardConfirmsWithReadyUnlocksItAtOnce)
{
    Card().WithState([](rig::CSimCardState& state) { state.sim.codes.pinLeft = 0; });
    UnlocksACardThatConfirmsWithReady(Card(), wan, caller, "4711", "12345678");
    EXPECT_EQ(Card().State().sim.codes.pin, "4711");
}

TEST_F(CardStory, ACardThatIgnoresOneCommandLosesThatCommandAlone)
{
    // The packet registration query of the start-up goes unanswered; the commands after it do not.
    Card().WithState([](rig::CSimCardState& state) { state.ways.ignoreOnce = "AT+CGREG?"; });
    StoryLog log;
    OpenUntilRegistered();
    ASSERT_TRUE(Card().WaitForCommand("AT+CREG?", 20000)) << CardCommands();
    const std::vector<std::string> received = Card().Received();
    EXPECT_TRUE(std::any_of(received.begin(), received.end(),
                            [](const std::string& line)
                            { return line.rfind("AT+CNMI=", 0) == 0 && line.rfind("AT+CNMI=?", 0) != 0; }))
        << "the card offered its message indications, so they are switched on\n"
        << CardCommands();
    const std::string written = log.Since();
    size_t timeouts = 0;
    for (size_t at = written.find("Response Timeout"); at != std::string::npos;
         at = written.find("Response Timeout", at + 1))
    {
        ++timeouts;
        EXPECT_EQ(written.compare(written.find('[', at), 12, "[AT+CGREG?\\r"), 0) << written.substr(at, 80);
    }
    EXPECT_EQ(timeouts, 1u);
}

TEST_F(CardStory, AnUnlockedCardIsFoundAndRegistersWithoutAskingForAPin)
{
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_EQ(caller.Count("CardDetected"), 1u);
    EXPECT_EQ(caller.Count("CardLocked"), 0u);
    EXPECT_TRUE(Card().WasReceived("AT+CPIN?"));
}

TEST_F(CardStory, ByteCountsPastTwoGibibytesReadAsTheyAre)
{
    constexpr DWORD SENT = 3000000000u;
    constexpr DWORD RECEIVED = 2500000000u;
    OpenUntilRegistered();
    ConnectWith(PacketProfile("internet", ""));
    ras.SetStatistics(SENT, RECEIVED, 0);
    ASSERT_TRUE(caller.WaitUntil([&] { return caller.Reported().stats.dwBytesTransmitted == SENT; }))
        << caller.Story();
    EXPECT_EQ(caller.Reported().stats.dwBytesReceived, RECEIVED);
    const CWanDeviceData data = wan->GetWanDeviceData();
    EXPECT_STREQ(data.m_strTxBytes, "3000000000");
    EXPECT_STREQ(data.m_strRxBytes, "2500000000");
    CWanImplementation::CONNECT_STATS_STRUCT stats{};
    ASSERT_TRUE(wan->GetConnectStatistics(&stats));
    EXPECT_EQ(stats.dwBytesTransmitted, SENT);
}

// A card that does not answer gets the AT time-outs, not a wait without end.
constexpr DWORD SILENT_CARD_LIMIT_MS = 60000;

TEST_F(CardStory, ASilentCardIsNotTakenForACard)
{
    Card().SetSilent(true);
    const DWORD start = GetTickCount();
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected", SILENT_CARD_LIMIT_MS)) << caller.Story();
    std::printf("Open to CardNotDetected with a silent card: %lu ms\n", GetTickCount() - start);
    EXPECT_EQ(caller.Count("CardDetected"), 0u);
    EXPECT_TRUE(Card().WasReceived("AT")) << "the card was asked";
}

TEST_F(CardStory, ACardThatFallsSilentFailsARequestWithinItsTimeOuts)
{
    OpenUntilRegistered();
    Card().SetSilent(true);
    const DWORD start = GetTickCount();
    EXPECT_FALSE(wan->ChangePin(CString("4321"), CString("1234"), SIM_PIN_REQUIRED));
    const DWORD elapsed = GetTickCount() - start;
    std::printf("ChangePin on a silent card: %lu ms\n", elapsed);
    EXPECT_LT(elapsed, SILENT_CARD_LIMIT_MS);
    EXPECT_EQ(Card().State().sim.codes.pin, "1234");
}

TEST_F(CardStory, AnUnpluggedCardIsDroppedAndRequestsFailAtOnce)
{
    OpenUntilRegistered();
    caller.Clear();
    slot->Unplug();
    ASSERT_TRUE(caller.WaitFor("CardNotDetected")) << caller.Story();
    const DWORD start = GetTickCount();
    EXPECT_FALSE(wan->SetPin(CString("1234"), CString()));
    EXPECT_LT(GetTickCount() - start, 5000u);
}

// A vendor's catalogue that knows the card by name, so that its port is opened without a probe.
constexpr char kVendorCatalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<devices version="1.1">
  <device id="Velnor" matchtype="fn" matchclass="modem" partial="true">
    <param id="Interface">1</param>
    <param id="RequiresProbe">false</param>
  </device>
  <device id="Defaults">
    <param id="RequiresProbe">true</param>
    <param id="PinLock">0</param>
  </device>
</devices>
)";

constexpr UINT BUSY_PORT = 9;

// The card's port is held by another program; the device catalogue is a vendor's.
class BusyPortStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shipped = ReadFile(CataloguePath());
        ASSERT_FALSE(shipped.empty());
        WriteFile(CataloguePath(), kVendorCatalogue);
        wan = CreateWanInterface(&caller, nullptr, HKEY_CURRENT_USER, "Velnor", "WanTest");
        ASSERT_NE(wan, nullptr);
        static_cast<CWanImpInternal*>(wan)->SetInternalCallback(&caller);
    }
    void TearDown() override
    {
        wan->Close();
        DestroyWanInterface(wan);
        WriteFile(CataloguePath(), shipped);
    }

    static std::string CataloguePath()
    {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string folder = path;
        return folder.substr(0, folder.rfind('\\') + 1) + "DeviceManager.xml";
    }
    static std::string ReadFile(const std::string& path)
    {
        std::string text;
        if (FILE* file = std::fopen(path.c_str(), "rb"))
        {
            char buffer[4096];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                text.append(buffer, read);
            std::fclose(file);
        }
        return text;
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    std::string shipped;
    StoryCaller caller;
    CWanImplementation* wan = nullptr;
};

TEST_F(BusyPortStory, APortThatAnotherProgramHoldsIsReportedAsBlocked)
{
    rig::CBusyPort busy(BUSY_PORT);
    rig::DeviceDescription modem;
    modem.Class = rig::DeviceClass::Modem;
    modem.HardwareIds = {L"WANRIG\\MODEM"};
    modem.Description = modem.FriendlyName = L"Velnor VT-3G Modem";
    modem.AttachedTo = L"COM9";
    rig::CSimulatedDevice device(modem);

    wan->Open();
    ASSERT_TRUE(caller.WaitFor("PortBlocked")) << caller.Story();
    EXPECT_EQ(caller.Reported().blockedPort, "COM9");
    EXPECT_EQ(caller.Count("CardDetected"), 0u);
}

// The caller's program ends while a probe runs, with the library still open: its threads are ended by
// the system and the library's detach must not wait for them.
TEST(CallerExit, AProgramThatEndsWhileACardIsProbedEndsWithoutClosingTheLibrary)
{
    constexpr DWORD EXIT_LIMIT_MS = 60000;
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program = path;
    program = program.substr(0, program.rfind('\\') + 1) + "exit_while_probing.exe";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process))
        << GetLastError();
    rig::CHandle processHandle(process.hProcess);
    rig::CHandle threadHandle(process.hThread);
    const DWORD start = GetTickCount();
    const DWORD waited = WaitForSingleObject(process.hProcess, EXIT_LIMIT_MS);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    ASSERT_EQ(waited, DWORD(WAIT_OBJECT_0)) << "the program hangs at its end";
    std::printf("A program's end during a probe: %lu ms\n", GetTickCount() - start);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u) << "2: the probe never began";
}

} // namespace

TEST_F(CardStory, AMessageOnTheSimIsReadAndOneTheCallerSendsReachesTheNetwork)
{
    // "hi there" from +491711234567, unread on the SIM.
    rig::CSmsEntry stored;
    stored.pdu = "00040C9194711132547600007021024153022308E834888E2ECBCB";
    Card().WithState([&](rig::CSimCardState& s) { s.sms.storages["SM"].entries[1] = stored; });
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();

    DWORD headerBytes = 0;
    DWORD count = 0;
    DWORD textBytes = 0;
    ASSERT_EQ(wan->ReadSms(&headerBytes, &count, nullptr, &textBytes, nullptr, nullptr),
              WAN_RESULT_BUFFER_TOO_SMALL);
    ASSERT_EQ(count, 1u);
    std::vector<BYTE> headers(headerBytes);
    std::vector<BYTE> texts(textBytes);
    auto* header = reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data());
    header->dwVersion = wan->GetSmsInterfaceVersion();
    header->dwSize = sizeof(WAN_SMS_HEADER_STRUCT);
    ASSERT_EQ(wan->ReadSms(&headerBytes, &count, header, &textBytes, texts.data(), nullptr), WAN_RESULT_OK);
    EXPECT_STREQ(header->pText, L"hi there");
    EXPECT_STREQ(header->pAddress, L"+491711234567");
    // A received message; the card counts it as read once it has been listed.
    EXPECT_TRUE(header->dwStatus == WAN_SMS_STATUS_UNREAD || header->dwStatus == WAN_SMS_STATUS_READ);

    const std::wstring text(161, L'x');
    WAN_SMS_HEADER_STRUCT message = OutgoingSms(L"+4930123456", text);
    ASSERT_EQ(wan->SendSms(&message), WAN_RESULT_OK);
    const std::vector<rig::CSmsEntry> sent = Card().State().sms.sent;
    ASSERT_EQ(sent.size(), 2u);
    // Both segments carry one concatenation reference, as parts 1 and 2 of 2.
    const size_t first = sent[0].pdu.find("050003");
    const size_t second = sent[1].pdu.find("050003");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(sent[0].pdu.substr(first + 6, 2), sent[1].pdu.substr(second + 6, 2));
    EXPECT_EQ(sent[0].pdu.substr(first + 8, 4), "0201");
    EXPECT_EQ(sent[1].pdu.substr(second + 8, 4), "0202");
}

TEST_F(CardStory, ACardLockedToItsNetworkOpensWithItsSixteenDigitKey)
{
    Card().WithState(
        [](rig::CSimCardState& s)
        {
            s.sim.networkLocked = true;
            s.sim.codes.networkCode = "1234567890123456";
        });
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("CardLocked")) << caller.Story();
    EXPECT_TRUE(wan->SetPin(CString("1234567890123456"), CString())) << CardCommands();
    ASSERT_TRUE(caller.WaitFor("NetworkAvailable")) << caller.Story();
    EXPECT_FALSE(Card().State().sim.networkLocked);
    EXPECT_EQ(caller.Count("CardUnlocked"), 1u);
}

TEST_F(CardStory, AnOperatorListSplitOverLinesShowsEveryNetwork)
{
    Card().WithState(
        [](rig::CSimCardState& s)
        {
            s.ways.splitOperatorList = true;
            s.network.operators.push_back({1, "Third Net", "THIRD", "26203", 2});
        });
    OpenUntilRegistered();
    caller.Clear();
    ASSERT_TRUE(wan->QueryAvailableOperators());
    ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(list)")) << caller.Story();
    EXPECT_EQ(caller.Reported().operators,
              (std::vector<std::string>{"Velnor Mobile", "Test, Net (Roam)", "Third Net"}));
}

TEST_F(CardStory, ADialNumberGroupedAsPeopleWriteItIsDialled)
{
    OpenUntilRegistered();
    ConnectWith(PacketProfile("internet", "*99 *** 1 #"));
    RASDIALPARAMSW dialled = {};
    ASSERT_TRUE(ras.LastDialParams(dialled));
    EXPECT_STREQ(dialled.szPhoneNumber, L"*99***1#");
}

TEST_F(CardStory, ASimWithNoOwnNumberAnsweredWithABareOkCostsNoPoll)
{
    Card().WithState(
        [](rig::CSimCardState& s)
        {
            s.ways.bareOkWhenEmpty = true;
            s.sim.ownNumber.clear();
        });
    StoryLog log;
    OpenUntilRegistered();
    // The signal poll, which the caller's message loop drives, asks for the own number in every round
    // while it is empty: the OK ends the query, the command after it is answered as its own, and the
    // next round asks again.
    const auto sent = [&](const char* command)
    {
        Card().ClearReceived();
        return caller.WaitUntil([&] { return Card().WasReceived(command); }, 20000);
    };
    ASSERT_TRUE(sent("AT+CNUM")) << CardCommands();
    ASSERT_TRUE(sent("AT")) << CardCommands();
    ASSERT_TRUE(sent("AT+CNUM")) << CardCommands();
    const std::string written = log.Since();
    EXPECT_EQ(written.find("Response Timeout"), std::string::npos) << written;
    EXPECT_TRUE(wan->GetPhoneNum().IsEmpty());
}
