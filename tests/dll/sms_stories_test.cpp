// A GSM card's messages, phonebook and USSD as a caller of the library lives with them: messages that
// arrive in parts, a reader whose buffer is short, a send while dialled up, a phonebook in UCS2 that
// travels to the message viewer's address book and back, the network's USSD answers, and a message
// on the SIM that is cut short.
#include "caller_records.h"
#include "card_story.h"

#include "rig/window_messages.h"

#include <map>
#include <string>
#include <vector>

namespace
{

// What the message viewer asks of the library's window: synchronise its address book with the card
// (wParam: 0 the address book replaces the card's phonebook, 1 the card's entries join the book).
constexpr UINT VIEWER_SYNC_ADDRESS_BOOK = 0x1792;
constexpr WPARAM ADDRESS_BOOK_TO_CARD = 0;
constexpr WPARAM CARD_TO_ADDRESS_BOOK = 1;

// "hi there" from +491711234567.
constexpr char HI_THERE[] = "00040C9194711132547600007021024153022308E834888E2ECBCB";
// "Meet at noon" from +491711234567 in two UCS2 parts of reference 0x2A.
constexpr char MEET_AT_PART_1[] =
    "00440C91947111325476000870210241530223160500032A0201004D0065006500740020006100740020";
constexpr char MEET_AT_PART_2[] = "00440C919471113254760008702102415302230E0500032A0202006E006F006F006E";

rig::CSmsEntry Stored(const char* pdu, int stat = rig::SMS_REC_UNREAD)
{
    rig::CSmsEntry entry;
    entry.stat = stat;
    entry.pdu = pdu;
    return entry;
}

class SmsStory : public CardStory
{
protected:
    void SetUp() override
    {
        // The viewer keeps its messages and address book in the caller's application data; each
        // story begins with none.
        wchar_t appData[MAX_PATH] = {};
        ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
        for (const wchar_t* file : {L"MessageOffice.dat", L"AddressBook.dat"})
            DeleteFileW((std::wstring(appData) + L"\\Velnor\\WanTest\\" + file).c_str());
        CardStory::SetUp();
    }

    void OpenUntilSmsReady()
    {
        wan->Open();
        ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    }

    std::vector<READ_MESSAGE> ReadAll() { return ReadAllSms(*wan); }

    // The names that a storage of the card holds.
    std::vector<std::u16string> CardNames(const char* storage)
    {
        rig::CSimCardState state = Card().State();
        std::vector<std::u16string> names;
        for (const auto& [location, entry] : state.phonebook.storages[storage].entries)
            names.push_back(entry.text);
        return names;
    }

    // The viewer's request as the viewer makes it; the library starts it and returns.
    static void AskViewerToSync(WPARAM direction)
    {
        for (HWND window : rig::FindProcessWindows())
            SendMessageW(window, VIEWER_SYNC_ADDRESS_BOOK, direction, 0);
    }

    // Returns once the library has run every request started before: the library runs its requests
    // in order, and this one waits for its answer.
    void AfterEarlierRequests()
    {
        // Also asked while dialled up, so what the card answers does not matter here.
        WAN_SMS_PARAMS_STRUCT params{};
        params.dwVersion = params.Current.dwVersion = wan->GetSmsInterfaceVersion();
        params.dwSize = sizeof params;
        params.Current.dwSize = sizeof params.Current;
        ASSERT_NE(wan->GetSmsParams(&params), WAN_RESULT_NO_DEVICE);
    }

    // Dispatches what the viewer posted to the library's window.
    static void DeliverPosted()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
};

TEST_F(SmsStory, AMessageInTwoPartsOverTwoPollsShowsOnceAndLeavesTheCardWithBothParts)
{
    OpenUntilSmsReady();
    const int first = Card().ReceiveSms(Stored(MEET_AT_PART_1));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(caller.WaitUntil([&] { return Internal()->SmsGetNumberMessages("Inbox") == 1; }))
        << caller.Story();
    EXPECT_STREQ(Internal()->SmsGetMessageText("Inbox", 0), "Meet at ");
    EXPECT_STREQ(Internal()->SmsGetMessageAddress("Inbox", 0), "+491711234567");

    // The second part comes with the next poll: the message the viewer shows grows, it is not added.
    const int second = Card().ReceiveSms(Stored(MEET_AT_PART_2));
    ASSERT_GT(second, 0);
    ASSERT_TRUE(caller.WaitUntil(
        [&] { return std::string(Internal()->SmsGetMessageText("Inbox", 0).GetString()) == "Meet at noon"; }))
        << caller.Story() << "\nthe viewer shows: " << Internal()->SmsGetMessageText("Inbox", 0).GetString()
        << "\n"
        << CardCommands();
    EXPECT_EQ(Internal()->SmsGetNumberMessages("Inbox"), 1);

    // The caller sees one message too.
    const std::vector<READ_MESSAGE> read = ReadAll();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].text, L"Meet at noon");

    // Deleted in the viewer, the message goes from the card with both its parts.
    ASSERT_TRUE(Internal()->SmsDeleteMessage("Inbox", 0));
    DeliverPosted();
    AfterEarlierRequests();
    rig::CSimCardState state = Card().State();
    EXPECT_TRUE(state.sms.storages["SM"].entries.empty());
    EXPECT_EQ(Internal()->SmsGetNumberMessages("Inbox"), 0);
}

TEST_F(SmsStory, AMessageDeletedByTheCallerTakesAllItsPartsFromTheCard)
{
    Card().WithState(
        [](rig::CSimCardState& s)
        {
            s.sms.storages["SM"].entries[1] = Stored(MEET_AT_PART_2);
            s.sms.storages["SM"].entries[2] = Stored(HI_THERE);
            s.sms.storages["SM"].entries[3] = Stored(MEET_AT_PART_1);
        });
    OpenUntilSmsReady();
    const std::vector<READ_MESSAGE> read = ReadAll();
    ASSERT_EQ(read.size(), 2u);
    const auto joined = std::find_if(read.begin(), read.end(),
                                     [](const READ_MESSAGE& m) { return m.text == L"Meet at noon"; });
    ASSERT_NE(joined, read.end());
    EXPECT_EQ(wan->DeleteSms(joined->number), WAN_RESULT_OK);
    const auto left = Card().State().sms.storages["SM"].entries;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->second.pdu, HI_THERE);
}

TEST_F(SmsStory, AHeaderBufferOneByteShortIsRefusedWithTheSizesItNeeds)
{
    Card().WithState([](rig::CSimCardState& s) { s.sms.storages["SM"].entries[1] = Stored(HI_THERE); });
    OpenUntilSmsReady();
    DWORD headerBytes = 0;
    DWORD count = 0;
    DWORD textBytes = 0;
    ASSERT_EQ(wan->ReadSms(&headerBytes, &count, nullptr, &textBytes, nullptr, nullptr),
              WAN_RESULT_BUFFER_TOO_SMALL);
    const DWORD neededHeaders = headerBytes;
    const DWORD neededTexts = textBytes;
    ASSERT_GE(neededHeaders, sizeof(WAN_SMS_HEADER_STRUCT));
    EXPECT_EQ(neededTexts, sizeof(L"hi there"));

    std::vector<BYTE> headers(neededHeaders, 0xCD);
    std::vector<BYTE> texts(neededTexts);
    auto* header = reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data());
    header->dwVersion = wan->GetSmsInterfaceVersion();
    header->dwSize = sizeof(WAN_SMS_HEADER_STRUCT);
    const std::vector<BYTE> given = headers;
    headerBytes = neededHeaders - 1;
    EXPECT_EQ(wan->ReadSms(&headerBytes, &count, header, &textBytes, texts.data(), nullptr),
              WAN_RESULT_BUFFER_TOO_SMALL);
    EXPECT_EQ(headerBytes, neededHeaders);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(textBytes, neededTexts);
    EXPECT_EQ(headers, given) << "a refused read leaves the caller's headers as they were";

    // One byte short of the texts is refused the same way.
    headerBytes = neededHeaders;
    textBytes = neededTexts - 1;
    EXPECT_EQ(wan->ReadSms(&headerBytes, &count, header, &textBytes, texts.data(), nullptr),
              WAN_RESULT_BUFFER_TOO_SMALL);
    EXPECT_EQ(textBytes, neededTexts);
}

TEST_F(SmsStory, AMessageSentWhileDialledUpWaitsAndLeavesOnceTheConnectionIsDown)
{
    OpenUntilRegistered();
    ASSERT_TRUE(caller.WaitFor("SmsStorageReady")) << caller.Story();
    // The viewer's queue is looked at with every poll; a poll a second keeps the story short.
    WAN_SMS_SET_PARAMS_STRUCT settings{};
    settings.dwVersion = wan->GetSmsInterfaceVersion();
    settings.dwSize = sizeof settings;
    settings.dwReceiveStorage = WAN_DEV_MEM_SM;
    settings.dwPollInterval = 1;
    ASSERT_EQ(wan->SetSmsParams(&settings), WAN_RESULT_OK);
    ConnectWith(PacketProfile("internet", ""));

    const std::wstring text = L"On my way";
    WAN_SMS_HEADER_STRUCT message = OutgoingSms(L"+4917012", text);
    EXPECT_EQ(wan->SendSms(&message), WAN_RESULT_CONNECTION_ACTIVE) << "the card's one port carries the call";

    ASSERT_TRUE(Internal()->SmsSendMessage("+4917012", "On my way"));
    DeliverPosted();
    AfterEarlierRequests();
    EXPECT_TRUE(Card().State().sms.sent.empty());

    wan->Disconnect();
    ASSERT_TRUE(caller.WaitFor("Disconnected")) << caller.Story();
    ASSERT_TRUE(caller.WaitUntil([&] { return !Card().State().sms.sent.empty(); })) << caller.Story();
    const std::vector<rig::CSmsEntry> sent = Card().State().sms.sent;
    ASSERT_EQ(sent.size(), 1u);
    // SMS-SUBMIT to +4917012 (international, seven digits), GSM alphabet, "On my way".
    EXPECT_NE(sent[0].pdu.find("0791947110F2"), std::string::npos) << sent[0].pdu;
    EXPECT_NE(sent[0].pdu.find("094F37A89D07DDC379"), std::string::npos) << sent[0].pdu;
}

// A card that keeps its messages as text only: the library reads them in text mode, and the viewer's
// messages leave as text. The caller's SendSms is for PDU mode alone and refuses; a text-mode listing
// gives the sender without its plus sign.
TEST_F(SmsStory, ACardThatRefusesPduModeHasItsMessagesReadAndSentAsText)
{
    Card().Answer("AT+CMGF=0", "ERROR");
    OpenUntilSmsReady();
    rig::CSmsEntry lunch;
    lunch.address = "+491711234567";
    lunch.timeStamp = "26/12/29,08:15:00+04";
    lunch.text = "Lunch at one?";
    ASSERT_GT(Card().ReceiveSms(lunch), 0);
    ASSERT_TRUE(caller.WaitUntil([&] { return Internal()->SmsGetNumberMessages("Inbox") == 1; }))
        << caller.Story();
    EXPECT_STREQ(Internal()->SmsGetMessageText("Inbox", 0), "Lunch at one?");
    EXPECT_STREQ(Internal()->SmsGetMessageAddress("Inbox", 0), "491711234567");
    const std::vector<READ_MESSAGE> read = ReadAll();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].text, L"Lunch at one?");

    WAN_SMS_HEADER_STRUCT message = OutgoingSms(L"+4917012", L"See you there");
    EXPECT_EQ(wan->SendSms(&message), WAN_RESULT_FAILED);
    ASSERT_TRUE(Internal()->SmsSendMessage("+4917012", "See you there"));
    DeliverPosted();
    ASSERT_TRUE(caller.WaitUntil([&] { return !Card().State().sms.sent.empty(); })) << caller.Story();
    const std::vector<rig::CSmsEntry> sent = Card().State().sms.sent;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, "+4917012");
    EXPECT_EQ(sent[0].text, "See you there");
    EXPECT_TRUE(sent[0].pdu.empty());
}

// A card whose phonebook travels in UCS2: the catalogue beside these stories names it with that card
// type.
class Ucs2CardStory : public SmsStory
{
protected:
    rig::CardSlotDescription Description() override
    {
        rig::CardSlotDescription description = SmsStory::Description();
        description.FriendlyName = L"Velnor VT-3G UCS2 Modem";
        return description;
    }
};

TEST_F(Ucs2CardStory, APhonebookInUcs2IsReadWrittenAndTravelsToTheAddressBookAndBack)
{
    Card().WithState(
        [](rig::CSimCardState& s)
        {
            s.phonebook.storages["SM"].entries[1] = {"+4930111", 145, u"J\u00fcrgen"};
            s.phonebook.storages["SM"].entries[2] = {"0302", 129, u"\u0396\u03c9\u03ae"};
        });
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    EXPECT_EQ(PhonebookNames(wan, WAN_DEV_MEM_SM),
              (std::vector<std::wstring>{L"J\u00fcrgen", L"\u0396\u03c9\u03ae"}));

    CALLER_ENTRY added(L"\u0141ukasz", L"+48221234");
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &added.header), WAN_RESULT_OK);
    EXPECT_EQ(CardNames("SM"),
              (std::vector<std::u16string>{u"J\u00fcrgen", u"\u0396\u03c9\u03ae", u"\u0141ukasz"}));

    // The card's entries join the viewer's address book; then the address book replaces the card's
    // phonebook, its contacts going to the phone's memory.
    AskViewerToSync(CARD_TO_ADDRESS_BOOK);
    AskViewerToSync(ADDRESS_BOOK_TO_CARD);
    AfterEarlierRequests();
    EXPECT_TRUE(CardNames("SM").empty());
    std::vector<std::u16string> phone = CardNames("ME");
    std::sort(phone.begin(), phone.end());
    EXPECT_EQ(phone, (std::vector<std::u16string>{u"J\u00fcrgen", u"\u0141ukasz", u"\u0396\u03c9\u03ae"}));
    rig::CSimCardState state = Card().State();
    std::map<std::u16string, std::string> numbers;
    for (const auto& [location, entry] : state.phonebook.storages["ME"].entries)
        numbers[entry.text] = entry.number;
    EXPECT_EQ(numbers[u"J\u00fcrgen"], "+4930111");
    EXPECT_EQ(numbers[u"\u0141ukasz"], "+48221234");
}

TEST_F(SmsStory, TwoUssdMessagesInQuickSuccessionBothReachTheCaller)
{
    OpenUntilRegistered();
    Card().WriteRaw("\r\n+CUSD: 1,\"Menu: 1 Balance\",15\r\n\r\n+CUSD: 0,\"Balance: 5 EUR\",15\r\n");
    ASSERT_TRUE(caller.WaitUntil([&] { return caller.Count("UssdMessage") >= 2; })) << caller.Story();
    EXPECT_EQ(caller.Reported().ussd, (std::vector<std::string>{"Menu: 1 Balance", "Balance: 5 EUR"}));
}

TEST_F(SmsStory, AMessageCutShortOnTheSimIsSkippedAndTheOthersAreRead)
{
    std::string cut = HI_THERE;
    cut.resize(cut.size() - 6); // the last three octets of the text are missing
    Card().WithState(
        [&](rig::CSimCardState& s)
        {
            s.sms.storages["SM"].entries[1] = Stored(cut.c_str());
            s.sms.storages["SM"].entries[2] = Stored(MEET_AT_PART_1);
            s.sms.storages["SM"].entries[3] = Stored(MEET_AT_PART_2);
        });
    OpenUntilSmsReady();
    const std::vector<READ_MESSAGE> read = ReadAll();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].text, L"Meet at noon");
    EXPECT_EQ(read[0].address, L"+491711234567");
}

} // namespace

namespace
{

// A card of these stories holds the entries its user stored on the SIM.
void StoreOnSim(rig::CSimCardState& s, int location, const char* number, const char16_t* name)
{
    s.phonebook.storages["SM"].entries[location] = {number, number[0] == '+' ? 145 : 129, name};
}

} // namespace

TEST_F(SmsStory, AnInternationalNumberListedWithoutItsPlusReachesTheCallerWithItAndStaysInternational)
{
    Card().WithState(
        [](rig::CSimCardState& s)
        {
            s.ways.internationalWithoutPlus = true;
            StoreOnSim(s, 1, "+4915550001", u"Anna");
        });
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    const std::vector<std::wstring> numbers = PhonebookTexts(wan, WAN_DEV_MEM_SM, WAN_PB_FIELD_NUMBER);
    ASSERT_EQ(numbers, (std::vector<std::wstring>{L"+4915550001"})) << CardCommands();

    // The number as the caller read it goes back to the card as an international one.
    CALLER_ENTRY copy(L"Anna work", numbers[0].c_str());
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &copy.header), WAN_RESULT_OK);
    const rig::CPhonebookEntry stored = Card().State().phonebook.storages["SM"].entries.at(2);
    EXPECT_EQ(stored.number, "+4915550001");
    EXPECT_EQ(stored.type, 145);
}

TEST_F(SmsStory, AContactWhoseNumberIsGroupedAsPeopleWriteItReachesTheCard)
{
    OpenUntilSmsReady();
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    CALLER_ENTRY grouped(L"Carla", L"+49 (171) 123-45.67");
    ASSERT_EQ(wan->AddEntry(WAN_DEV_MEM_SM, &grouped.header), WAN_RESULT_OK) << CardCommands();
    const rig::CPhonebookEntry stored = Card().State().phonebook.storages["SM"].entries.at(1);
    EXPECT_EQ(stored.number, "+491711234567");
    EXPECT_EQ(stored.text, u"Carla");

    CALLER_ENTRY letters(L"Dora", L"0171 CALL ME");
    EXPECT_NE(wan->AddEntry(WAN_DEV_MEM_SM, &letters.header), WAN_RESULT_OK);
    EXPECT_EQ(CardNames("SM"), (std::vector<std::u16string>{u"Carla"}));
}

TEST_F(SmsStory, AfterAPhonebookWriteTheCardRefusesTheCallerReadsWhatTheCardHolds)
{
    Card().WithState(
        [](rig::CSimCardState& s)
        {
            StoreOnSim(s, 1, "0301", u"Old");
            s.ways.phonebookWriteError = 20; // memory full
        });
    wan->Open();
    ASSERT_TRUE(caller.WaitFor("PhonebookReady")) << caller.Story();
    ASSERT_EQ(PhonebookNames(wan, WAN_DEV_MEM_SM), (std::vector<std::wstring>{L"Old"}));

    // The caller's phonebook takes the storage's place: the old entry goes, the new one is refused.
    CALLER_ENTRY replacement(L"New", L"0302");
    DWORD count = 1;
    EXPECT_EQ(wan->WritePhonebook(WAN_DEV_MEM_SM, &count, &replacement.header), WAN_RESULT_FAILED);
    std::vector<std::wstring> onCard;
    for (const std::u16string& name : CardNames("SM"))
        onCard.emplace_back(name.begin(), name.end());
    EXPECT_EQ(onCard, std::vector<std::wstring>{}) << CardCommands();
    EXPECT_EQ(PhonebookNames(wan, WAN_DEV_MEM_SM), onCard);
}

TEST_F(SmsStory, AMessageWithAReplyAddressNoAddressFieldHoldsStillGoesOut)
{
    OpenUntilSmsReady();
    WAN_SMS_HEADER_STRUCT message = OutgoingSms(L"+4930123456", L"call me back");
    wchar_t reply[] = L"TwelveLetter"; // one letter more than an address field holds
    message.pReplyAddress = reply;
    ASSERT_EQ(wan->SendSms(&message), WAN_RESULT_OK) << CardCommands();
    EXPECT_EQ(Card().State().sms.sent.size(), 1u);
}
