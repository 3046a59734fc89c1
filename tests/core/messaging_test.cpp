// SMS, phonebook, USSD and the message viewer, from the connection manager's side: a scripted card
// that answers the manager as a driver would, and the manager's own message viewer, whose files lie in
// a folder of the story's own.
#include "core/fsm_implementation.h"
#include "device/gprs_device.h"
#include "support/pellum/app_settings.h"
#include "support/pellum/message_office/base_message.h"
#include "support/pellum/message_office/message_office.h"
#include "support/quillet/feature_manager.h"
#include "support/sondrel/log_capture.h"

#include "../dll/recording_caller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VelnorFsmGprs
{

struct CFsmTestAccess
{
    static void SetDevice(CGprsFsmImplementation& manager, CBaseDevice* device)
    {
        CSingleLock lock(&manager.m_DeviceLock, TRUE);
        manager.m_pDevice = device;
    }
    static void DeleteDevice(CGprsFsmImplementation& manager) { manager.DeleteDevice(); }
    static void SetCardActive(CGprsFsmImplementation& manager) { manager.m_bCardActive = true; }
    static bool HasTimer(CGprsFsmImplementation& manager, UINT id) { return manager.IsTimerSet(id); }
    static HWND Window(CGprsFsmImplementation& manager) { return manager.m_hWnd; }
    static long TimeOf(const wchar_t* stamp) { return CGprsFsmImplementation::GetTimeasLong(stamp); }
};

namespace
{

// --- the scripted card ------------------------------------------------------------------------------------

// One contact of the card's phonebook.
struct CARD_ENTRY
{
    DWORD storage;
    int index;
    std::wstring name;
    std::vector<std::pair<DWORD, std::wstring>> numbers; // kind, number
};

// What the manager handed to WritePhonebookEntry.
struct CARD_WRITE
{
    DWORD storage;
    int index;
    bool deleted;
    std::wstring name;
    std::vector<std::wstring> numbers;
    std::vector<DWORD> typesOfAddress;
    DWORD textLength; // of the limits handed with it
};

struct SENT_SMS
{
    std::wstring to;
    std::wstring text;
    bool email;
};

// The card's state and what it saw; it outlives the card, which the manager deletes.
struct CARD_SCRIPT
{
    std::mutex lock;
    // Each poll takes the next step: it changes the listing as the driver's read would.
    std::deque<std::function<E_SMS_STATUS(CSmsMessageArray&)>> polls;
    std::vector<int> deletedNumbers;
    int deletedParts = 0;
    std::vector<SENT_SMS> sent;
    std::atomic<bool> inRasConnect{false};
    std::atomic<bool> smsDuringRas{false};
    std::atomic<bool> storageFull{false};
    std::atomic<WAN_RESULT_ENUM> setParamsAnswer{WAN_RESULT_OK};

    DWORD phonebookMems = WAN_DEV_MEM_SM | WAN_DEV_MEM_ME;
    std::map<DWORD, DWORD> textLengths{{WAN_DEV_MEM_SM, 14}, {WAN_DEV_MEM_ME, 40}};
    std::vector<CARD_ENTRY> phonebook;
    std::vector<CARD_WRITE> writes;
    int infoQueries = 0;

    std::vector<std::string> ussd;

    std::vector<CARD_WRITE> Writes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return writes;
    }
};

class ScriptedCard : public GprsDevice
{
public:
    explicit ScriptedCard(CARD_SCRIPT& script) : GprsDevice(nullptr, nullptr), m_script(script) {}

    bool IsDeviceReady() override { return true; }

    E_SMS_STATUS SmsReadMessages(CSmsMessageArray& messages, bool&, bool& full) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        full = m_script.storageFull;
        if (m_script.polls.empty())
            return SMS_STATUS_MESSAGES;
        auto step = std::move(m_script.polls.front());
        m_script.polls.pop_front();
        return step(messages);
    }
    // The driver deletes every part of the message and takes them out of the listing.
    bool SmsDelete(CSmsMessageArray& messages, int number) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        m_script.deletedNumbers.push_back(number);
        for (INT_PTR i = messages.GetSize() - 1; i >= 0; --i)
        {
            if (messages[i].m_nMessageId == number)
            {
                messages.RemoveAt(i);
                ++m_script.deletedParts;
            }
        }
        return true;
    }
    bool SmsSend(const wchar_t* to, const wchar_t* text, bool email) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        m_script.sent.push_back({to, text, email});
        return true;
    }
    bool IsSmsFull() override { return m_script.storageFull; }
    bool IsInRasConnect() override { return m_script.inRasConnect; }
    bool IsSmsOkDuringRasConn() override { return m_script.smsDuringRas; }
    WAN_RESULT_ENUM SetSmsParams(const WAN_SMS_SET_PARAMS_STRUCT*) override
    {
        return m_script.setParamsAnswer;
    }
    WAN_RESULT_ENUM GetSmsParams(WAN_SMS_PARAMS_STRUCT*) override { return WAN_RESULT_OK; }

    DWORD GetPhonebookMems() override { return m_script.phonebookMems; }
    bool GetPhonebookInfo(DWORD storage, PHONEBOOK_INFO* info) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        ++m_script.infoQueries;
        auto found = m_script.textLengths.find(storage);
        if (found == m_script.textLengths.end())
            return false;
        *info = PHONEBOOK_INFO{};
        info->dwStorage = storage;
        info->dwHighestIndex = 250;
        info->dwTextFields = 1;
        info->dwTextLength = found->second;
        info->dwNumberLength = 40;
        return true;
    }
    bool GetPhonebookEntries(DWORD storage, CPhonebook& book) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        for (const CARD_ENTRY& stored : m_script.phonebook)
        {
            if (stored.storage != storage)
                continue;
            CPhonebookNumberArray numbers;
            for (const auto& [kind, text] : stored.numbers)
            {
                PHONEBOOK_NUMBER number{};
                number.dwKind = kind;
                wcsncpy(number.szNumber, text.c_str(), PHONEBOOK_NUMBER_CHARS - 1);
                numbers.Add(number);
            }
            PHONEBOOK_ENTRY entry{};
            entry.dwStorage = storage;
            entry.nIndex = stored.index;
            wcsncpy(entry.szName, stored.name.c_str(), PHONEBOOK_NAME_CHARS - 1);
            entry.pNumbers = &numbers;
            entry.dwNumCount = static_cast<DWORD>(numbers.GetSize());
            book.AddEntry(&entry);
        }
        return true;
    }
    bool WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO* info) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        CARD_WRITE write{entry->dwStorage,  entry->nIndex, entry->bDelete != 0, entry->szName, {}, {},
                         info->dwTextLength};
        for (INT_PTR n = 0; entry->pNumbers && n < entry->pNumbers->GetSize(); ++n)
        {
            write.numbers.push_back((*entry->pNumbers)[n].szNumber);
            write.typesOfAddress.push_back((*entry->pNumbers)[n].dwTypeOfAddress);
        }
        m_script.writes.push_back(write);
        auto& book = m_script.phonebook;
        if (write.deleted)
            book.erase(std::remove_if(book.begin(), book.end(),
                                      [&](const CARD_ENTRY& stored) {
                                          return stored.storage == write.storage &&
                                                 stored.index == write.index;
                                      }),
                       book.end());
        else if (write.index == 0)
            book.push_back({write.storage, 100 + static_cast<int>(book.size()), write.name, {}});
        return true;
    }

    WAN_RESULT_ENUM SetUSSD(bool) override { return WAN_RESULT_OK; }
    WAN_RESULT_ENUM SendUSSD(BYTE* text, int length, BYTE) override
    {
        std::lock_guard<std::mutex> hold(m_script.lock);
        m_script.ussd.emplace_back(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
        return WAN_RESULT_OK;
    }

private:
    CARD_SCRIPT& m_script;
};

// A message part as the driver lists it.
CGsmSmsMsg Listed(int number, const wchar_t* origin, const wchar_t* stamp, const wchar_t* text, bool complete)
{
    CGsmSmsMsg message;
    message.m_dwStorage = WAN_DEV_MEM_SM;
    message.m_nMessageId = number;
    message.m_dwStatus = WAN_SMS_STATUS_UNREAD;
    message.m_bHead = true;
    message.m_bComplete = complete;
    message.m_strOriginAddress = origin;
    message.m_strTimeStamp = stamp;
    message.m_strText = text;
    return message;
}

// --- the callers ------------------------------------------------------------------------------------------

class MessagingCaller : public RecordingCaller
{
public:
    void Note(const char* name) { Notice(name); }
    void SmsEvent(DWORD code, void*) override { Notice(("SmsEvent " + std::to_string(code)).c_str()); }
    void PhonebookEvent(DWORD code, void* data) override
    {
        std::string name = "PhonebookEvent " + std::to_string(code);
        if (data)
            name += " (" + std::to_string(*static_cast<DWORD*>(data)) + ")";
        Notice(name.c_str());
    }
};

class InternalCaller : public CWanUiInterfaceInternal
{
public:
    explicit InternalCaller(MessagingCaller& caller) : m_caller(caller) {}
    void SmsMailboxFull() override { m_caller.Note("SmsMailboxFull"); }
    void HasNewSms() override { m_caller.Note("HasNewSms"); }
    void HasSms() override { m_caller.Note("HasSms"); }
    void NoSms() override { m_caller.Note("NoSms"); }

private:
    MessagingCaller& m_caller;
};

// --- the fixture ------------------------------------------------------------------------------------------

class Messaging : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The viewer keeps its files below the application's name: each story has a folder of its own.
        const std::string story = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CAppSettings::SetVendorAppName("VelnorWanTests",
                                       (story + std::to_string(GetCurrentProcessId())).c_str());
        m_pManager = std::make_unique<CGprsFsmImplementation>(&caller);
        m_pManager->SetInternalCallback(&internal);
        m_strStore = Office().GetStoreDirectory();
        m_pManager->Open();
        ASSERT_TRUE(caller.WaitFor("CardNotDetected"));
        CFsmTestAccess::SetDevice(Manager(), new ScriptedCard(card));
        CFsmTestAccess::SetCardActive(Manager());
        Manager().SetState(FSM_STATE::st_CheckSim);
        Pump(); // the inbox state that hooking the viewer posted
        caller.Clear();
    }
    void TearDown() override
    {
        Manager().Close();
        CFsmTestAccess::DeleteDevice(Manager());
        m_pManager.reset();
        for (const wchar_t* file :
             {CMessageOffice::MESSAGES_FILE_NAME, CMessageOffice::ADDRESS_BOOK_FILE_NAME})
            DeleteFileW(m_strStore + L"\\" + file);
        RemoveDirectoryW(m_strStore);
    }

    CGprsFsmImplementation& Manager() { return *m_pManager; }
    CMessageOffice& Office() { return *static_cast<CMessageOffice*>(Manager().GetMessageViewer()); }

    // Delivers what was posted to the hidden window so far.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // Delivers what the viewer posted to the hidden window, waits until the processor has run
    // everything queued before this call, and delivers what the viewer posted meanwhile.
    void Settle()
    {
        Pump();
        const size_t before = caller.Count("OperatorInfoReady(null)");
        Manager().QueryAvailableOperators();
        while (caller.Count("OperatorInfoReady(null)") == before)
            ASSERT_TRUE(caller.WaitFor("OperatorInfoReady(null)", 20000));
        Pump();
    }
    // The inbox states that the maker's interface heard of, in order.
    std::vector<std::string> InboxStates()
    {
        std::vector<std::string> states;
        for (const std::string& name : caller.Names())
        {
            if (name == "HasNewSms" || name == "HasSms" || name == "NoSms")
                states.push_back(name);
        }
        return states;
    }
    void Poll()
    {
        Manager().PostAction(ACTION_CHECK_SMS);
        Settle();
    }
    // The position in the folder of the message with that text, or -1.
    int Find(const char* folder, const char* text)
    {
        for (int i = 0; i < Manager().SmsGetNumberMessages(folder); ++i)
        {
            if (Manager().SmsGetMessageText(folder, i) == CString(text))
                return i;
        }
        return -1;
    }
    std::vector<std::string> Events(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& name : caller.Names())
        {
            if (name.rfind(prefix, 0) == 0)
                found.push_back(name);
        }
        return found;
    }

    CARD_SCRIPT card;
    MessagingCaller caller;
    InternalCaller internal{caller};
    std::unique_ptr<CGprsFsmImplementation> m_pManager;
    CStringW m_strStore;
};

// --- the viewer's messages ------------------------------------------------------------------------------

constexpr wchar_t kStamp[] = L"24/05/01,10:00:00+04";

TEST_F(Messaging, APollFeedsTheViewerAndAMessageOverTwoPollsShowsOnce)
{
    card.polls.push_back(
        [](CSmsMessageArray& listing)
        {
            listing.Add(Listed(3, L"+4930111", kStamp, L"Hello", true));
            listing.Add(Listed(7, L"+4930222", kStamp, L"Meet at", false)); // part 1 of 2
            return SMS_STATUS_UNREAD;
        });
    Poll();
    ASSERT_EQ(Manager().SmsGetNumberMessages("Inbox"), 2);
    const int first = Find("Inbox", "Meet at");
    ASSERT_GE(first, 0);
    EXPECT_STREQ(Manager().SmsGetMessageAddress("Inbox", first), "+4930222");
    // The viewer's report of the change, then the poll's repetition of it: never the state before.
    EXPECT_EQ(InboxStates(), (std::vector<std::string>{"HasNewSms", "HasNewSms"}));

    // The second part arrives: the driver joins it to the head and lists the message as changed.
    card.polls.push_back(
        [](CSmsMessageArray& listing)
        {
            for (INT_PTR i = 0; i < listing.GetSize(); ++i)
            {
                if (listing[i].m_nMessageId != 7)
                    continue;
                listing[i].m_strText = L"Meet at noon";
                listing[i].m_bComplete = true;
                listing[i].m_bReported = false;
            }
            CGsmSmsMsg second = Listed(7, L"+4930222", kStamp, L" noon", true);
            second.m_bHead = false;
            second.m_bAbsorbed = true;
            listing.Add(second);
            return SMS_STATUS_UNREAD;
        });
    Poll();
    EXPECT_EQ(Manager().SmsGetNumberMessages("Inbox"), 2) << "updated, not added";
    EXPECT_EQ(Find("Inbox", "Meet at"), -1);
    const int joined = Find("Inbox", "Meet at noon");
    ASSERT_GE(joined, 0);

    // Deleted in the viewer, the message goes from the card with both its parts.
    ASSERT_TRUE(Manager().SmsDeleteMessage("Inbox", joined));
    Settle();
    {
        std::lock_guard<std::mutex> hold(card.lock);
        EXPECT_EQ(card.deletedNumbers, std::vector<int>{7});
        EXPECT_EQ(card.deletedParts, 2);
    }
    EXPECT_EQ(Manager().SmsGetNumberMessages("Inbox"), 1);
    IMessageIterator* deleted = Office().GetMessages(CMessageID::MESSAGE_DELETED);
    ASSERT_NE(deleted, nullptr);
    for (deleted->Reset(); deleted->More();)
        EXPECT_EQ(deleted->Current()->getStatus() & CMessageID::MESSAGE_DELETED_FROM_INBOX, 0u)
            << "the card no longer holds it";
    deleted->Release();
}

TEST_F(Messaging, AFullStorageIsReportedInsteadOfTheInboxState)
{
    card.storageFull = true;
    card.polls.push_back(
        [](CSmsMessageArray& listing)
        {
            listing.Add(Listed(1, L"+4930111", kStamp, L"Hi", true));
            return SMS_STATUS_UNREAD;
        });
    Poll();
    EXPECT_EQ(caller.Count("SmsMailboxFull"), 1u);
    EXPECT_TRUE(InboxStates().empty());
}

TEST_F(Messaging, ASendDuringADialUpThatForbidsItIsHeldAndLeavesAfterwards)
{
    card.inRasConnect = true;
    EXPECT_TRUE(Manager().SmsSendMessage("+4917012", "On my way"));
    Settle();
    {
        std::lock_guard<std::mutex> hold(card.lock);
        EXPECT_TRUE(card.sent.empty());
    }
    IMessageIterator* outgoing = Office().GetOutgoingMessages();
    ASSERT_EQ(outgoing->GetMessageCount(), 1);
    outgoing->More();
    EXPECT_EQ(outgoing->Current()->getStatus() & CMessageID::MESSAGE_SEND_STATE_MASK,
              CMessageID::MESSAGE_SEND_QUEUED);
    outgoing->Release();

    card.inRasConnect = false;
    Poll();
    {
        std::lock_guard<std::mutex> hold(card.lock);
        ASSERT_EQ(card.sent.size(), 1u);
        EXPECT_EQ(card.sent[0].to, L"+4917012");
        EXPECT_EQ(card.sent[0].text, L"On my way");
        EXPECT_FALSE(card.sent[0].email);
    }
    EXPECT_EQ(Find("Sent", "On my way"), 0);
}

TEST_F(Messaging, AnEmailGoesToTheRelayWithItsRecipientAndSubjectLeading)
{
    Manager().SetSmsEmailRelay("500");
    Manager().OnSms(); // tells the viewer that e-mail can be relayed
    struct CASE
    {
        const wchar_t* subject;
        const wchar_t* sent;
    };
    for (const CASE& c : {CASE{L"hi", L"bob@example.org(hi)x"}, CASE{L"", L"bob@example.org x"}})
    {
        ASSERT_NE(Office().QueueMessage(CMessageID::EMAIL_MESSAGE, L"bob@example.org", c.subject, L"x"),
                  CMessageID::NO_MESSAGE_ID);
        Manager().PostAction(ACTION_SMS_REQUEST);
        Settle();
        std::lock_guard<std::mutex> hold(card.lock);
        ASSERT_FALSE(card.sent.empty());
        EXPECT_EQ(card.sent.back().to, L"500");
        EXPECT_EQ(card.sent.back().text, c.sent);
        EXPECT_TRUE(card.sent.back().email);
    }
}

TEST_F(Messaging, CardTimeStampsAreLocalTimesOfThisCentury)
{
    std::tm expected{};
    expected.tm_year = 107;
    expected.tm_mon = 2;
    expected.tm_mday = 5;
    expected.tm_hour = 10;
    expected.tm_min = 20;
    expected.tm_sec = 30;
    expected.tm_isdst = -1;
    EXPECT_EQ(CFsmTestAccess::TimeOf(L"07/03/05,10:20:30+04"), static_cast<long>(mktime(&expected)));
    CLogCapture log;
    EXPECT_EQ(CFsmTestAccess::TimeOf(L"07/13/05,10:20:30+04"), 0);
    EXPECT_TRUE(log.HasLine("WAN FSM", "Invalid 'scts' field. Using '0'."));
    EXPECT_EQ(CFsmTestAccess::TimeOf(nullptr), 0);
}

// --- the folder API ---------------------------------------------------------------------------------------

TEST_F(Messaging, TheFolderApiForwardsToTheViewer)
{
    const int standard = Manager().SmsGetNumberFolders();
    EXPECT_EQ(standard, 6);
    EXPECT_TRUE(Manager().SmsCreateFolder("Work"));
    EXPECT_EQ(Manager().SmsGetNumberFolders(), standard + 1);
    EXPECT_STREQ(Manager().SmsGetFolderName(standard), "Work");
    EXPECT_STREQ(Manager().SmsGetFolderName(standard + 5), "");

    card.polls.push_back(
        [](CSmsMessageArray& listing)
        {
            listing.Add(Listed(1, L"+4930111", kStamp, L"Keep this", true));
            return SMS_STATUS_UNREAD;
        });
    Poll();
    EXPECT_TRUE(Manager().SmsMoveMessage("Inbox", 0, "Work"));
    EXPECT_EQ(Manager().SmsGetNumberMessages("Work"), 1);
    EXPECT_TRUE(Manager().SmsUpdateMessage("Work", 0, "+4930999", "Kept"));
    EXPECT_STREQ(Manager().SmsGetMessageText("Work", 0), "Kept");
    EXPECT_STREQ(Manager().SmsGetMessageAddress("Work", 0), "+4930999");

    struct CASE
    {
        const char* what;
        std::function<bool()> call;
        bool answer;
    };
    const CASE cases[] = {
        {"a message past the last", [&] { return Manager().SmsDeleteMessage("Work", 1); }, false},
        {"an update past the last", [&] { return Manager().SmsUpdateMessage("Work", 3, "1", "x"); }, false},
        {"a move out of no folder", [&] { return Manager().SmsMoveMessage("Nowhere", 0, "Inbox"); }, false},
        {"a folder that is not there", [&] { return Manager().SmsDeleteFolder("Nowhere"); }, false},
        {"a user folder with its message", [&] { return Manager().SmsDeleteFolder("Work"); }, true},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(c.call(), c.answer) << c.what;
    EXPECT_EQ(Manager().SmsGetNumberFolders(), standard);
    EXPECT_EQ(Manager().SmsGetNumberMessages("Nowhere"), 0);
}

// --- the phonebook through the caller's interface ---------------------------------------------------------

WAN_SMS_SET_PARAMS_STRUCT SmsSettings(DWORD pollSeconds)
{
    WAN_SMS_SET_PARAMS_STRUCT settings{};
    settings.dwVersion = CWanSmsInterface::kSmsInterfaceVersion;
    settings.dwSize = sizeof(settings);
    settings.dwReceiveStorage = WAN_DEV_MEM_SM;
    settings.dwPollInterval = pollSeconds;
    return settings;
}

WAN_SMS_PARAMS_STRUCT SmsParams()
{
    WAN_SMS_PARAMS_STRUCT params{};
    params.dwVersion = CWanSmsInterface::kSmsInterfaceVersion;
    params.dwSize = sizeof(params);
    params.Current = SmsSettings(0);
    return params;
}

WAN_PB_ENTRY_STRUCT Header(DWORD storage, DWORD index = 0)
{
    return {CWanPbInterface::kPbInterfaceVersion, sizeof(WAN_PB_ENTRY_STRUCT), storage, index, 0, nullptr};
}

// A caller's record with a name and numbers; the texts live as long as the record.
struct CALLER_RECORD
{
    CALLER_RECORD(DWORD storage, const wchar_t* name, std::vector<std::wstring> numbers)
        : name(name), numbers(std::move(numbers)), header(Header(storage))
    {
        fields.push_back({WAN_PB_FIELD_NAME, 0, this->name.c_str(), 0});
        for (const std::wstring& number : this->numbers)
            fields.push_back({WAN_PB_FIELD_NUMBER, 0, number.c_str(), 7});
        header.dwFieldCount = static_cast<DWORD>(fields.size());
        header.pFields = fields.data();
    }
    std::wstring name;
    std::vector<std::wstring> numbers;
    std::vector<WAN_PB_FIELD_STRUCT> fields;
    WAN_PB_ENTRY_STRUCT header;
};

TEST_F(Messaging, ACopyOfThePhonebookNeverWritesPastTheCallersBuffer)
{
    card.phonebook = {{WAN_DEV_MEM_SM, 1, L"Bo", {{PHONEBOOK_NUMBER_MOBILE, L"123"}}}};
    // A header, the name's descriptor and "Bo", the number's descriptor and "123": 70 bytes at 32 bits.
    constexpr DWORD kNeeded = sizeof(WAN_PB_ENTRY_STRUCT) + 2 * sizeof(WAN_PB_FIELD_STRUCT) + 6 + 8;

    DWORD bytes = 0;
    DWORD count = 0;
    EXPECT_EQ(Manager().ReadPhonebook(WAN_DEV_MEM_SM, &bytes, &count, nullptr), WAN_RESULT_BUFFER_TOO_SMALL);
    EXPECT_EQ(bytes, kNeeded);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Events("PhonebookEvent"), (std::vector<std::string>{"PhonebookEvent 0", "PhonebookEvent 1"}));

    struct CASE
    {
        DWORD bytes;
        DWORD count;
        WAN_RESULT_ENUM result;
    };
    const CASE cases[] = {
        {kNeeded - 1, 1, WAN_RESULT_BUFFER_TOO_SMALL},                     // one byte short
        {sizeof(WAN_PB_ENTRY_STRUCT) - 1, 1, WAN_RESULT_BUFFER_TOO_SMALL}, // not even the first header
        {0, 1, WAN_RESULT_BUFFER_TOO_SMALL},
        {kNeeded + 32, 0, WAN_RESULT_BUFFER_TOO_SMALL}, // no header counted
        {kNeeded, 2, WAN_RESULT_BUFFER_TOO_SMALL},      // a header more than the bytes hold with the texts
        {kNeeded, 1, WAN_RESULT_OK},
    };
    constexpr BYTE kGuard = 0xA5;
    for (const CASE& c : cases)
    {
        std::vector<BYTE> buffer(kNeeded + 64, kGuard);
        auto* entries = reinterpret_cast<WAN_PB_ENTRY_STRUCT*>(buffer.data());
        entries[0] = Header(WAN_DEV_MEM_SM);
        DWORD size = c.bytes;
        DWORD given = c.count;
        ASSERT_EQ(Manager().ReadPhonebook(WAN_DEV_MEM_SM, &size, &given, entries), c.result) << c.bytes;
        // The first header is the caller's own, also where it said the buffer is shorter.
        const DWORD guarded = std::max<DWORD>(c.bytes, sizeof(WAN_PB_ENTRY_STRUCT));
        EXPECT_TRUE(std::all_of(buffer.begin() + guarded, buffer.end(), [](BYTE b) { return b == kGuard; }))
            << "written past " << c.bytes << " bytes";
        if (c.result != WAN_RESULT_OK)
        {
            EXPECT_EQ(size, kNeeded);
            EXPECT_EQ(given, 1u);
            continue;
        }
        ASSERT_EQ(entries[0].dwFieldCount, 2u);
        EXPECT_EQ(entries[0].dwIndex, 1u);
        EXPECT_STREQ(entries[0].pFields[0].pText, L"Bo");
        EXPECT_EQ(entries[0].pFields[0].dwLength, 6u);
        EXPECT_STREQ(entries[0].pFields[1].pText, L"123");
        EXPECT_EQ(size, c.bytes) << "a copy that fits writes no sizes back";
    }
    EXPECT_EQ(Events("PhonebookEvent").size(), 2u) << "the entries read first served every copy";
}

TEST_F(Messaging, AStorageReadEarlierHidesNoOther)
{
    card.phonebook = {{WAN_DEV_MEM_SM, 1, L"Sim", {}}, {WAN_DEV_MEM_ME, 1, L"Phone", {}}};
    for (const auto& [storage, name] :
         {std::pair{WAN_DEV_MEM_SM, L"Sim"}, std::pair{WAN_DEV_MEM_ME, L"Phone"}})
    {
        std::vector<BYTE> buffer(512);
        auto* entries = reinterpret_cast<WAN_PB_ENTRY_STRUCT*>(buffer.data());
        entries[0] = Header(storage);
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD count = 1;
        ASSERT_EQ(Manager().ReadPhonebook(storage, &size, &count, entries), WAN_RESULT_OK);
        EXPECT_EQ(entries[0].dwStorage, static_cast<DWORD>(storage));
        EXPECT_STREQ(entries[0].pFields[0].pText, name);
    }

    // Index 1 is in both storages; the one asked for goes.
    EXPECT_EQ(Manager().DeleteEntry(WAN_DEV_MEM_SM, 1), WAN_RESULT_FAILED)
        << "SM was not the storage handed out";
    EXPECT_EQ(Manager().DeleteEntry(WAN_DEV_MEM_ME, 1), WAN_RESULT_OK);
    const std::vector<CARD_WRITE> writes = card.Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].storage, static_cast<DWORD>(WAN_DEV_MEM_ME));
    EXPECT_TRUE(writes[0].deleted);
}

TEST_F(Messaging, WritingThePhonebookReplacesTheStorageAndWritesEachContactOnce)
{
    card.phonebook = {{WAN_DEV_MEM_SM, 1, L"Old", {{PHONEBOOK_NUMBER_HOME, L"1"}}}};
    // The last number is written as an address book groups it; its type is that of the digits sent.
    CALLER_RECORD records[] = {{WAN_DEV_MEM_SM, L"Al", {L"+4911"}},
                               {WAN_DEV_MEM_SM, L"Al", {L"0302"}},
                               {WAN_DEV_MEM_SM, L"Al", {L"(+49) 555"}}};
    WAN_PB_ENTRY_STRUCT headers[] = {records[0].header, records[1].header, records[2].header};
    DWORD count = 3;
    ASSERT_EQ(Manager().WritePhonebook(WAN_DEV_MEM_SM, &count, headers), WAN_RESULT_OK);

    const std::vector<CARD_WRITE> writes = card.Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_TRUE(writes[0].deleted);
    EXPECT_EQ(writes[0].name, L"Old");
    EXPECT_FALSE(writes[1].deleted);
    EXPECT_EQ(writes[1].name, L"Al");
    EXPECT_EQ(writes[1].numbers, (std::vector<std::wstring>{L"+4911", L"0302", L"(+49) 555"}));
    EXPECT_EQ(writes[1].typesOfAddress, (std::vector<DWORD>{145, 129, 145}));
    EXPECT_EQ(Events("PhonebookEvent"), (std::vector<std::string>{"PhonebookEvent 0", "PhonebookEvent 1",
                                                                  "PhonebookEvent 2", "PhonebookEvent 3"}));

    // A storage that the card cannot describe is no success.
    caller.Clear();
    CALLER_RECORD fixed(WAN_DEV_MEM_FD, L"Fix", {L"112"});
    count = 1;
    EXPECT_EQ(Manager().WritePhonebook(WAN_DEV_MEM_FD, &count, &fixed.header), WAN_RESULT_FAILED);
    EXPECT_EQ(Events("PhonebookEvent").back(), "PhonebookEvent 4 (1)");

    struct CASE
    {
        DWORD count;
        DWORD version;
        WAN_RESULT_ENUM result;
    };
    for (const CASE& c : {CASE{0, 4, WAN_RESULT_FAILED}, CASE{1, 3, WAN_RESULT_INVALID_VERSION}})
    {
        WAN_PB_ENTRY_STRUCT header = records[0].header;
        header.dwVersion = c.version;
        count = c.count;
        EXPECT_EQ(Manager().WritePhonebook(WAN_DEV_MEM_SM, &count, &header), c.result);
    }
}

TEST_F(Messaging, AnEntryAddedBeforeAnyReadKeepsItsNameWithinTheField)
{
    const std::wstring longName(300, L'N');
    CALLER_RECORD records[] = {{WAN_DEV_MEM_SM, L"Eve", {L"+4912"}},
                               {WAN_DEV_MEM_SM, longName.c_str(), {std::wstring(60, L'7')}}};
    for (CALLER_RECORD& record : records)
        ASSERT_EQ(Manager().AddEntry(WAN_DEV_MEM_SM, &record.header), WAN_RESULT_OK);
    const std::vector<CARD_WRITE> writes = card.Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].name, L"Eve");
    EXPECT_EQ(writes[0].textLength, 14u) << "the card's limits, not zero";
    EXPECT_EQ(writes[1].name, std::wstring(PHONEBOOK_NAME_CHARS - 1, L'N'));
    EXPECT_EQ(writes[1].numbers[0], std::wstring(PHONEBOOK_NUMBER_CHARS - 1, L'7'));

    WAN_PB_ENTRY_STRUCT old = records[0].header;
    old.dwVersion = 3;
    EXPECT_EQ(Manager().AddEntry(WAN_DEV_MEM_SM, &old), WAN_RESULT_INVALID_VERSION);
}

// --- the address book ---------------------------------------------------------------------------------

TEST_F(Messaging, TheCardsContactsReachTheAddressBookAndTheAddressBookReplacesThem)
{
    card.phonebook = {
        {WAN_DEV_MEM_SM,
         1,
         L"Bob",
         {{PHONEBOOK_NUMBER_MOBILE, L"+4911"}, {PHONEBOOK_NUMBER_MOBILE, L"0302"}}},
        {WAN_DEV_MEM_SM, 2, L"", {{PHONEBOOK_NUMBER_HOME, L"999"}}}, // nameless: passed over
        {WAN_DEV_MEM_ME, 1, L"Ann Marie Lee Smith", {}},
    };
    ASSERT_TRUE(Office().SyncAddressBook(CMessageID::SYNC_PHONEBOOK_TO_ADDRESSBOOK));
    Settle();
    CMessageOffice::SYNC_PROGRESS progress = Office().GetSyncProgress();
    EXPECT_EQ(progress.nSteps, 2);
    EXPECT_EQ(progress.outcome, CMessageID::MSG_OP_UPDATE_PHBK2ADD_SUCCESSFUL);

    std::map<std::wstring, CONTACT_RECORD> book;
    IMessageIterator* contacts = Office().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK);
    ASSERT_NE(contacts, nullptr);
    for (contacts->Reset(); contacts->More();)
    {
        const CONTACT_RECORD contact = ContactOf(ContactIn(contacts->Current()));
        book[std::wstring(contact.strFirstName)] = contact;
    }
    contacts->Release();
    ASSERT_EQ(book.size(), 2u);
    const CONTACT_RECORD& bob = book[L"Bob"];
    EXPECT_TRUE(bob.strMiddleName.IsEmpty());
    ASSERT_EQ(bob.numbers.size(), 2u);
    EXPECT_EQ(bob.numbers[1].dwType, CMessageID::CONTACT_MOBILE_NUMBER);
    EXPECT_EQ(bob.numbers[1].nOrdinal, 1);
    EXPECT_STREQ(book[L"Ann"].strMiddleName, L"Marie");
    EXPECT_STREQ(book[L"Ann"].strLastName, L"Lee Smith");

    // The address book wins: the card's entries go, and every contact is written to the phone's memory.
    auto* cy = new CAddressBookEntry;
    cy->SetFirstName(L"Cy ");
    cy->SetLastName(L"Dee");
    cy->AddNumber(CMessageID::CONTACT_MOBILE_NUMBER, L"+49 (30) 123-45", 0);
    Office().AddMessages(
        static_cast<IMessageIterator*>(cy->QueryInterface(CMessageID::IID_IMessageIterator)));
    cy->Release();
    ASSERT_TRUE(Office().SyncAddressBook(CMessageID::SYNC_ADDRESSBOOK_TO_PHONEBOOK));
    Settle();
    EXPECT_EQ(Office().GetSyncProgress().outcome, CMessageID::MSG_OP_UPDATE_ADD2PHBK_SUCCESSFUL);

    std::vector<CARD_WRITE> written;
    int deletions = 0;
    for (const CARD_WRITE& write : card.Writes())
    {
        if (write.deleted)
            ++deletions;
        else
            written.push_back(write);
    }
    EXPECT_EQ(deletions, 3) << "every entry of SM and ME";
    ASSERT_EQ(written.size(), 3u);
    const auto cyWrite =
        std::find_if(written.begin(), written.end(), [](const CARD_WRITE& w) { return w.name == L"Cy Dee"; });
    ASSERT_NE(cyWrite, written.end());
    EXPECT_EQ(cyWrite->storage, static_cast<DWORD>(WAN_DEV_MEM_ME));
    EXPECT_EQ(cyWrite->numbers, std::vector<std::wstring>{L"+493012345"});
    EXPECT_EQ(cyWrite->typesOfAddress, std::vector<DWORD>{145});
}

TEST_F(Messaging, TheStorageSettingsDecideWhereTheAddressBookGoes)
{
    struct CASE
    {
        const char* features;
        bool contact;
        LPARAM outcome;
        DWORD target; // storage of the contact written; 0: none written
        int deletions;
    };
    const CASE cases[] = {
        {"", false, CMessageID::MSG_OP_UPDATE_ADD2PHBK_NO_CONTACT, 0, 1},
        {"DeviceMemorySetup = PhonebookWriteDefault=4\n", true, CMessageID::MSG_OP_UPDATE_ADD2PHBK_SUCCESSFUL,
         WAN_DEV_MEM_SM, 1},
        {"DeviceMemorySetup = PhonebookWriteOnly=0\n", true, CMessageID::MSG_OP_UPDATE_ADD2PHBK_FAILURE, 0,
         0},
    };
    constexpr char kFeatureFile[] = "messaging_features.ini";
    for (const CASE& c : cases)
    {
        {
            std::lock_guard<std::mutex> hold(card.lock);
            card.phonebook = {{WAN_DEV_MEM_SM, 1, L"Old", {}}};
            card.writes.clear();
        }
        FILE* file = std::fopen(kFeatureFile, "wb");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "[WWAN]\n%s", c.features);
        std::fclose(file);
        CFeatureManager::SetPath(kFeatureFile);
        Office().ResetAddressBook();
        if (c.contact)
        {
            auto* contact = new CAddressBookEntry;
            contact->SetFirstName(L"Zoe");
            Office().AddMessages(
                static_cast<IMessageIterator*>(contact->QueryInterface(CMessageID::IID_IMessageIterator)));
            contact->Release();
        }
        CLogCapture log;
        ASSERT_TRUE(Office().SyncAddressBook(CMessageID::SYNC_ADDRESSBOOK_TO_PHONEBOOK));
        Settle();
        EXPECT_EQ(Office().GetSyncProgress().outcome, c.outcome) << c.features;
        EXPECT_TRUE(Office().GetSyncProgress().bComplete);
        EXPECT_EQ(log.HasLine("WAN FSM", "SyncPhonebookWithViewer: Phonebook memories (0x0) not supported"),
                  c.deletions == 0)
            << c.features;
        int deletions = 0;
        DWORD target = 0;
        for (const CARD_WRITE& write : card.Writes())
        {
            if (write.deleted)
                ++deletions;
            else
                target = write.storage;
        }
        EXPECT_EQ(deletions, c.deletions) << c.features;
        EXPECT_EQ(target, c.target) << c.features;
    }
    CFeatureManager::SetPath(nullptr);
    std::remove(kFeatureFile);
}

TEST_F(Messaging, AnAddressBookThatCouldNotBeLoadedIsNeverPushedAsAnEmptyOne)
{
    card.phonebook = {{WAN_DEV_MEM_SM, 1, L"Kept", {}}};
    ASSERT_EQ(Office().GetAddressBookState(), ADDRESS_BOOK_NOT_LOADED);
    // A request for the push, as a viewer that did not check would post it.
    PostMessageA(CFsmTestAccess::Window(Manager()), WM_SMS_SYNC_ADDRESSBOOK,
                 CMessageID::SYNC_ADDRESSBOOK_TO_PHONEBOOK, 0);
    Settle();
    EXPECT_TRUE(card.Writes().empty());
    std::lock_guard<std::mutex> hold(card.lock);
    EXPECT_EQ(card.phonebook.size(), 1u);
}

// --- SMS settings and USSD -------------------------------------------------------------------------------

TEST_F(Messaging, AFailedSmsSettingLeavesThePollAsItWas)
{
    WAN_SMS_SET_PARAMS_STRUCT set = SmsSettings(60);
    ASSERT_EQ(Manager().SetSmsParams(&set), WAN_RESULT_OK);
    EXPECT_TRUE(CFsmTestAccess::HasTimer(Manager(), ACTION_CHECK_SMS));
    WAN_SMS_PARAMS_STRUCT params = SmsParams();
    EXPECT_EQ(Manager().GetSmsParams(&params), WAN_RESULT_OK);
    EXPECT_EQ(params.Current.dwPollInterval, 60u);

    card.setParamsAnswer = WAN_RESULT_COMMAND_FAILED;
    set.dwPollInterval = 0;
    EXPECT_EQ(Manager().SetSmsParams(&set), WAN_RESULT_COMMAND_FAILED);
    EXPECT_TRUE(CFsmTestAccess::HasTimer(Manager(), ACTION_CHECK_SMS)) << "the poll goes on";

    card.setParamsAnswer = WAN_RESULT_OK;
    EXPECT_EQ(Manager().SetSmsParams(&set), WAN_RESULT_OK);
    EXPECT_FALSE(CFsmTestAccess::HasTimer(Manager(), ACTION_CHECK_SMS));

    WAN_SMS_SET_PARAMS_STRUCT relayWithoutText = set;
    relayWithoutText.dwRelaySize = 8;
    EXPECT_EQ(Manager().SetSmsParams(&relayWithoutText), WAN_RESULT_INVALID_PARAMETER);
    relayWithoutText.dwSize = 28;
    EXPECT_EQ(Manager().SetSmsParams(&relayWithoutText), WAN_RESULT_INVALID_VERSION);
}

TEST_F(Messaging, UssdCommandsAreCopiedAndTwoInARowBothLeave)
{
    char text[] = "*100#";
    EXPECT_EQ(Manager().SendUssdCommand(reinterpret_cast<BYTE*>(text), 5, 15), WAN_RESULT_OK);
    std::strcpy(text, "*101#"); // the caller's buffer, reused at once
    EXPECT_EQ(Manager().SendUssdCommand(reinterpret_cast<BYTE*>(text), 5, 15), WAN_RESULT_OK);
    {
        std::lock_guard<std::mutex> hold(card.lock);
        EXPECT_EQ(card.ussd, (std::vector<std::string>{"*100#", "*101#"}));
    }
    EXPECT_EQ(Manager().SendUssdCommand(nullptr, 5, 15), WAN_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(Manager().SendUssdCommand(reinterpret_cast<BYTE*>(text), -1, 15), WAN_RESULT_INVALID_PARAMETER);
}

TEST_F(Messaging, ADialUpThatForbidsSmsRefusesTheStorageButNotTheSettings)
{
    card.inRasConnect = true;
    DWORD bytes = 0;
    DWORD count = 0;
    EXPECT_EQ(Manager().ReadSms(&bytes, &count, nullptr, nullptr, nullptr, nullptr),
              WAN_RESULT_CONNECTION_ACTIVE);
    EXPECT_EQ(Manager().ReadPhonebook(WAN_DEV_MEM_SM, &bytes, &count, nullptr), WAN_RESULT_CONNECTION_ACTIVE);
    WAN_SMS_PARAMS_STRUCT params = SmsParams();
    EXPECT_EQ(Manager().GetSmsParams(&params), WAN_RESULT_OK);
}

} // namespace
} // namespace VelnorFsmGprs
