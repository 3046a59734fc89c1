// The office's files: what survives a restart, and what a missing or damaged file leaves.
#include "office_test_support.h"

#include <support/pellum/app_settings.h>

#include <shlobj.h>

#include <functional>

namespace
{

constexpr char kMessagesFile[] = "MessageOffice.dat";
constexpr char kAddressBookFile[] = "AddressBook.dat";
constexpr char kMessagesAside[] = "MessageOffice.dat.bad";
constexpr char kAddressBookAside[] = "AddressBook.dat.bad";

const std::vector<std::string> kStandardFolders = {"Inbox", "Outbox", "Sent", "Drafts", "Deleted", "Archive"};

} // namespace

TEST_F(COfficeTest, FoldersMessagesAndTheAddressBookSurviveARestart)
{
    ASSERT_EQ(Api().CreateFolder("Family", FALSE), 1);
    const std::vector<int> ids = AddCardMessages(
        Viewer(), {{L"+4930111", L"Dinner at eight?", 1000}, {L"+4930222", L"Call me", 2000}});
    ASSERT_EQ(ApiMove(Api(), "Inbox", 0, "Family"), 1);
    ASSERT_TRUE(Office().MarkMessageRead(ids[1], true));
    const int queued = Office().QueueMessage(CMessageID::SMS_MESSAGE, L"+4930333", nullptr, L"On my way");
    AddContact(Viewer(), MakeContact(L"Bo", L"", L"Lund",
                                     {{CMessageID::CONTACT_MOBILE_NUMBER, L"+4917012"},
                                      {CMessageID::CONTACT_OFFICE_NUMBER, L"+4930999"}}));
    const int lastId = Viewer().NewMessageID();

    Restart();

    std::vector<std::string> folders = kStandardFolders;
    folders.push_back("Family");
    EXPECT_EQ(FolderNames(Api()), folders);
    EXPECT_EQ(FolderTexts(Api(), "Family"), std::vector<std::string>{"Dinner at eight?"});
    EXPECT_EQ(FolderTexts(Api(), "Inbox"), std::vector<std::string>{"Call me"});
    EXPECT_EQ(FolderAddresses(Api(), "Outbox"), std::vector<std::string>{"+4930333"});
    EXPECT_EQ(Office().GetStatusWord(),
              CMessageID::MESSAGE_STATUS_HAS_SMS | CMessageID::MESSAGE_STATUS_OUTBOX_PENDING)
        << "the inbox message was read, the outgoing one still waits";

    const std::vector<MESSAGE_RECORD> outgoing = Records(Viewer().GetOutgoingMessages());
    ASSERT_EQ(outgoing.size(), 1u);
    EXPECT_EQ(outgoing[0].nId, queued);
    const std::vector<MESSAGE_RECORD> inbox = Records(Viewer().GetMessages(CMessageID::MESSAGE_INBOX));
    ASSERT_EQ(inbox.size(), 2u);
    EXPECT_EQ(inbox[0].nId, ids[0]);
    EXPECT_EQ(inbox[0].lTime, 1000);
    EXPECT_EQ(inbox[0].strSender, L"+4930111");
    EXPECT_EQ(inbox[0].nCardIndex, 1);

    EXPECT_EQ(Viewer().GetAddressBookState(), ADDRESS_BOOK_LOADED);
    const std::vector<CONTACT_RECORD> contacts =
        Contacts(Viewer().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK));
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].strFirstName, L"Bo");
    EXPECT_EQ(contacts[0].strLastName, L"Lund");
    ASSERT_EQ(contacts[0].numbers.size(), 2u);
    EXPECT_EQ(contacts[0].numbers[1].strNumber, L"+4930999");

    EXPECT_GT(Viewer().NewMessageID(), lastId) << "an id handed out is never handed out again";
}

TEST_F(COfficeTest, AMissingStoreStartsCleanAndTheAddressBookIsNotLoaded)
{
    EXPECT_EQ(FolderNames(Api()), kStandardFolders);
    EXPECT_EQ(Viewer().GetAddressBookState(), ADDRESS_BOOK_NOT_LOADED);
    EXPECT_EQ(Viewer().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK), nullptr)
        << "an address book that is not there cannot be pushed to the card as an empty one";

    AddCardMessages(Viewer(), {{L"+4930111", L"Hello"}});
    Restart();

    EXPECT_TRUE(m_directory.Exists(kMessagesFile));
    EXPECT_FALSE(m_directory.Exists(kAddressBookFile)) << "no address book is written for one never loaded";
    EXPECT_EQ(Viewer().GetAddressBookState(), ADDRESS_BOOK_NOT_LOADED);
}

TEST_F(COfficeTest, AnAddressBookBegunEmptyStaysEmptyAndLoaded)
{
    Office().ResetAddressBook();
    Restart();

    EXPECT_EQ(Viewer().GetAddressBookState(), ADDRESS_BOOK_EMPTY);
    IMessageIterator* pEntries = Viewer().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK);
    ASSERT_NE(pEntries, nullptr) << "an empty address book is an answer";
    EXPECT_EQ(pEntries->GetMessageCount(), 0);
    pEntries->Release();
}

// A damaged file stays as it was until its part changes, is then set aside, and the address book is
// never loaded from, or replaced by, nothing.
TEST_F(COfficeTest, ADamagedStoreIsKeptUntilItsPartChanges)
{
    using DAMAGE = std::function<void(std::string&)>;
    const std::pair<const char*, DAMAGE> damages[] = {
        {"cut short", [](std::string& file) { file.resize(file.size() - 3); }},
        {"a byte of the body changed", [](std::string& file) { file.back() ^= 0x20; }},
        {"another kind of file", [](std::string& file) { file[0] = 'X'; }},
        {"a later version", [](std::string& file) { file[4] = 2; }},
        {"bytes after the body", [](std::string& file) { file += "junk"; }},
        {"only a header's worth", [](std::string& file) { file.resize(10); }},
    };
    for (const auto& [what, damage] : damages)
    {
        SCOPED_TRACE(what);
        CTempDir directory;
        const std::wstring path = FreshDirectory(directory);
        {
            CMessageOffice office(true, path.c_str());
            auto& viewer =
                *static_cast<IMessageViewer*>(office.QueryInterface(CMessageID::IID_IMessageViewer));
            AddCardMessages(viewer, {{L"+4930111", L"Kept"}});
            AddContact(viewer, MakeContact(L"Bo", L"", L"", {{CMessageID::CONTACT_MOBILE_NUMBER, L"123"}}));
        }
        std::string messages = directory.Read(kMessagesFile);
        std::string book = directory.Read(kAddressBookFile);
        damage(messages);
        damage(book);
        directory.Write(kMessagesFile, messages);
        directory.Write(kAddressBookFile, book);

        auto pOffice = std::make_unique<CMessageOffice>(true, path.c_str());
        auto* pViewer = static_cast<IMessageViewer*>(pOffice->QueryInterface(CMessageID::IID_IMessageViewer));
        auto* pApi =
            static_cast<IAPIMessageViewer*>(pOffice->QueryInterface(CMessageID::IID_IAPIMessageViewer));
        EXPECT_TRUE(FolderTexts(*pApi, "Inbox").empty());
        EXPECT_EQ(pViewer->GetAddressBookState(), ADDRESS_BOOK_NOT_LOADED);
        pOffice.reset();
        EXPECT_EQ(directory.Read(kMessagesFile), messages) << "nothing changed, so nothing was written";
        EXPECT_EQ(directory.Read(kAddressBookFile), book);

        pOffice = std::make_unique<CMessageOffice>(true, path.c_str());
        pViewer = static_cast<IMessageViewer*>(pOffice->QueryInterface(CMessageID::IID_IMessageViewer));
        AddCardMessages(*pViewer, {{L"+4930222", L"New"}});
        EXPECT_EQ(directory.Read(kMessagesAside), messages) << "the damaged file was set aside first";
        EXPECT_EQ(directory.Read(kAddressBookFile), book) << "a message does not touch the address book";
        EXPECT_FALSE(directory.Exists(kAddressBookAside));

        AddContact(*pViewer, MakeContact(L"Cy", L"", L"", {}));
        EXPECT_EQ(directory.Read(kAddressBookAside), book);
        pOffice.reset();

        CMessageOffice reread(true, path.c_str());
        auto& viewer = *static_cast<IMessageViewer*>(reread.QueryInterface(CMessageID::IID_IMessageViewer));
        auto& api =
            *static_cast<IAPIMessageViewer*>(reread.QueryInterface(CMessageID::IID_IAPIMessageViewer));
        EXPECT_EQ(FolderTexts(api, "Inbox"), std::vector<std::string>{"New"});
        const std::vector<CONTACT_RECORD> contacts =
            Contacts(viewer.GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK));
        ASSERT_EQ(contacts.size(), 1u);
        EXPECT_EQ(contacts[0].strFirstName, L"Cy");
    }
}

TEST(MessageOfficeStore, LiesUnderTheUsersApplicationData)
{
    const std::string application = "OfficeTest" + std::to_string(GetCurrentProcessId());
    CAppSettings::SetVendorAppName("VelnorTest", application.c_str());
    wchar_t appData[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)));
    const std::wstring vendorDirectory = std::wstring(appData) + L"\\VelnorTest";
    const std::wstring expected =
        vendorDirectory + L"\\" + std::wstring(application.begin(), application.end());
    {
        CMessageOffice office(true);
        EXPECT_EQ(std::wstring(office.GetStoreDirectory().GetString()), expected);
        office.ResetAddressBook();
    }
    const std::wstring file = expected + L"\\" + CMessageOffice::ADDRESS_BOOK_FILE_NAME;
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "the folders were made as needed";
    DeleteFileW(file.c_str());
    DeleteFileW((expected + L"\\" + CMessageOffice::MESSAGES_FILE_NAME).c_str());
    RemoveDirectoryW(expected.c_str());
    RemoveDirectoryW(vendorDirectory.c_str());
    CAppSettings::SetVendorAppName("", "");
}
