// What the office posts to the window it is hooked to, and what it takes in through Notify.
#include "office_test_support.h"

namespace
{

using REQUEST = CRequestWindow::REQUEST;

constexpr LPARAM kNoSms = CMessageID::MESSAGE_STATUS_NO_SMS;
constexpr LPARAM kHasSms = CMessageID::MESSAGE_STATUS_HAS_SMS;
constexpr LPARAM kNewSms = CMessageID::MESSAGE_STATUS_NEW_SMS;
constexpr LPARAM kOutboxPending = CMessageID::MESSAGE_STATUS_OUTBOX_PENDING;

class CRecordingCenter : public IMessageCenter
{
public:
    void OnViewerNotify(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_notified.push_back({message, wParam, lParam});
    }
    void OnViewShown(DWORD view, bool shown) override { m_shown.push_back({view, shown}); }

    std::vector<REQUEST> m_notified;
    std::vector<std::pair<DWORD, bool>> m_shown;
};

class COfficeRequestTest : public COfficeTest
{
protected:
    COfficeRequestTest() { Viewer().HookWindow(m_window); }
    ~COfficeRequestTest() override { Viewer().HookWindow(nullptr); }

    // The requests that arrive after the status posted on hooking.
    std::vector<REQUEST> Next(size_t count)
    {
        std::vector<REQUEST> requests = m_window.WaitFor(count);
        m_window.Clear();
        return requests;
    }

    CRequestWindow m_window;
};

} // namespace

TEST_F(COfficeRequestTest, TheUsersRequestsReachTheHookedWindow)
{
    EXPECT_EQ(Next(1), (std::vector<REQUEST>{{WM_SMS_REQ_STATUSCHG, 0, kNoSms}})) << "the status on hooking";

    EXPECT_TRUE(Office().RequestReadAll());
    EXPECT_TRUE(Office().RequestSend());
    EXPECT_TRUE(Office().RequestSendReceive());
    EXPECT_TRUE(Office().SyncAddressBook(CMessageID::SYNC_PHONEBOOK_TO_ADDRESSBOOK));
    EXPECT_TRUE(Office().SyncAddressBook(CMessageID::SYNC_PHONEBOOK_TO_PIM_CACHE));
    Office().ResetAddressBook();
    EXPECT_TRUE(Office().SyncAddressBook(CMessageID::SYNC_ADDRESSBOOK_TO_PHONEBOOK))
        << "an empty book is loaded";
    EXPECT_EQ(Next(6), (std::vector<REQUEST>{{WM_SMS_REQ_READALL, 0, 0},
                                             {WM_SMS_REQ_SENDMSG, 0, 0},
                                             {WM_SMS_REQ_SENDRCVMSG, 0, 0},
                                             {WM_SMS_SYNC_ADDRESSBOOK, 1, 0},
                                             {WM_SMS_SYNC_ADDRESSBOOK, 2, 0},
                                             {WM_SMS_SYNC_ADDRESSBOOK, 0, 0}}));
}

TEST_F(COfficeRequestTest, TheInboxStatusAndTheCardsDeletionsArePostedAsTheyChange)
{
    Next(1);
    const std::vector<int> ids = AddCardMessages(Viewer(), {{L"+4930111", L"Unread"}});
    EXPECT_EQ(Next(1), (std::vector<REQUEST>{{WM_SMS_REQ_STATUSCHG, 0, kNewSms}}));

    ASSERT_TRUE(Office().MarkMessageRead(ids[0], true));
    EXPECT_EQ(Next(1), (std::vector<REQUEST>{{WM_SMS_REQ_STATUSCHG, 0, kHasSms}}));
    ASSERT_TRUE(Office().MarkMessageRead(ids[0], true));
    EXPECT_TRUE(m_window.Drain().empty()) << "no change, no post";

    ASSERT_EQ(ApiDelete(Api(), "Inbox", 0), 1);
    EXPECT_EQ(Next(2),
              (std::vector<REQUEST>{{WM_INBOX_MSG_DELETE, 0, ids[0]}, {WM_SMS_REQ_STATUSCHG, 0, kNoSms}}));
    // Restored before the card had deleted it, then deleted again: the card is asked again.
    ASSERT_EQ(ApiMove(Api(), "Deleted", 0, "Sent"), 1);
    ASSERT_EQ(ApiDelete(Api(), "Sent", 0), 1);
    EXPECT_EQ(Next(1), (std::vector<REQUEST>{{WM_INBOX_MSG_DELETE, 0, ids[0]}}));

    Office().QueueMessage(CMessageID::SMS_MESSAGE, L"+4930222", nullptr, L"Out");
    EXPECT_EQ(Next(1), (std::vector<REQUEST>{{WM_SMS_REQ_STATUSCHG, 0, kNoSms | kOutboxPending}}));
}

TEST_F(COfficeRequestTest, RequestsThatCannotBeMetAreNotPosted)
{
    Next(1);
    EXPECT_FALSE(Office().SyncAddressBook(CMessageID::SYNC_ADDRESSBOOK_TO_PHONEBOOK))
        << "an address book not loaded does not replace the card's phonebook";
    EXPECT_FALSE(Office().SyncAddressBook(CMessageID::SYNC_PHONEBOOK_TO_PIM_CACHE + 1));
    // Should the connection manager begin the copy all the same, it gets no address book, and the
    // office closes the operation as failed.
    Viewer().Notify(WM_SMS_OPERATION_PROGRESS, CMessageID::MESSAGE_OPERATION_UPDATE_MSG,
                    CMessageID::MSG_OP_ADDRESSBOOK_TO_PHONEBOOK);
    EXPECT_EQ(Viewer().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK), nullptr);
    const CMessageOffice::SYNC_PROGRESS progress = Office().GetSyncProgress();
    EXPECT_EQ(progress.outcome, CMessageID::MSG_OP_UPDATE_ADD2PHBK_FAILURE);
    EXPECT_TRUE(progress.bComplete);
    Viewer().HookWindow(nullptr);
    EXPECT_FALSE(Office().RequestReadAll()) << "no window";
    EXPECT_TRUE(m_window.Drain().empty());
}

TEST_F(COfficeRequestTest, NotifyRecordsTheProgressAndTheViewAndTellsTheCenter)
{
    CRecordingCenter center;
    Viewer().SetMessageCenter(&center);
    const std::vector<REQUEST> progress = {
        {WM_SMS_OPERATION_PROGRESS, CMessageID::MESSAGE_OPERATION_UPDATE_MSG,
         CMessageID::MSG_OP_PHONEBOOK_TO_ADDRESSBOOK},
        {WM_SMS_OPERATION_PROGRESS, CMessageID::MESSAGE_OPERATION_UPDATE_MSG,
         CMessageID::MSG_OP_UPDATE_INCREMENT_PROG},
        {WM_SMS_OPERATION_PROGRESS, CMessageID::MESSAGE_OPERATION_UPDATE_MSG,
         CMessageID::MSG_OP_UPDATE_INCREMENT_PROG},
        {WM_SMS_MESSAGES_CHANGED, 0, 0},
        {WM_SMS_OPERATION_PROGRESS, CMessageID::MESSAGE_OPERATION_UPDATE_MSG,
         CMessageID::MSG_OP_UPDATE_MSG_COMPLETE},
        {WM_SMS_OPERATION_PROGRESS, CMessageID::MESSAGE_OPERATION_UPDATE_MSG,
         CMessageID::MSG_OP_UPDATE_PHBK2ADD_SUCCESSFUL},
    };
    for (const REQUEST& notify : progress)
        EXPECT_EQ(Viewer().Notify(notify.message, notify.wParam, notify.lParam), 1);
    const CMessageOffice::SYNC_PROGRESS seen = Office().GetSyncProgress();
    EXPECT_EQ(seen.operation, CMessageID::MSG_OP_PHONEBOOK_TO_ADDRESSBOOK);
    EXPECT_EQ(seen.nSteps, 2);
    EXPECT_EQ(seen.outcome, CMessageID::MSG_OP_UPDATE_PHBK2ADD_SUCCESSFUL);
    EXPECT_TRUE(seen.bComplete);
    EXPECT_EQ(center.m_notified, progress);

    EXPECT_EQ(Viewer().Notify(WM_SMS_OPERATION_PROGRESS, 2, CMessageID::MSG_OP_UPDATE_MSG_COMPLETE), 0);
    EXPECT_EQ(Viewer().Notify(WM_SMS_REQ_READALL, 0, 0), 0) << "not a message for the office";
    EXPECT_EQ(center.m_notified.size(), progress.size());

    // OnSms of the connection manager: to the front when shown, shown when hidden.
    EXPECT_FALSE(Viewer().IsViewShown(CMessageID::OUTLOOK_MESSAGE_VIEW));
    Viewer().ShowView(CMessageID::OUTLOOK_MESSAGE_VIEW, true);
    EXPECT_EQ(Viewer().Notify(WM_SMS_SHOW_VIEWER, SW_SHOWDEFAULT, 0), 1);
    EXPECT_TRUE(Viewer().IsViewShown(CMessageID::OUTLOOK_MESSAGE_VIEW));
    EXPECT_EQ(Viewer().Notify(WM_SMS_SHOW_VIEWER, SW_HIDE, 0), 1);
    EXPECT_FALSE(Viewer().IsViewShown(CMessageID::OUTLOOK_MESSAGE_VIEW));
    EXPECT_FALSE(Viewer().IsViewShown(CMessageID::ADDRESS_BOOK_VIEW));
    EXPECT_EQ(center.m_shown,
              (std::vector<std::pair<DWORD, bool>>{{CMessageID::OUTLOOK_MESSAGE_VIEW, true},
                                                   {CMessageID::OUTLOOK_MESSAGE_VIEW, false}}))
        << "a view shown again is no change";
    Viewer().SetMessageCenter(nullptr);
}

TEST(MessageOfficeRequests, ADerivedOfficeRoutesThem)
{
    class CRoutedOffice : public CMessageOffice
    {
    public:
        using CMessageOffice::CMessageOffice;
        std::vector<REQUEST> m_routed;

    protected:
        BOOL PostRequest(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            m_routed.push_back({message, wParam, lParam});
            return TRUE;
        }
    };
    CTempDir directory;
    const std::wstring path = FreshDirectory(directory);
    CRoutedOffice office(true, path.c_str());
    office.RequestSendReceive();
    EXPECT_EQ(office.m_routed, (std::vector<REQUEST>{{WM_SMS_REQ_SENDRCVMSG, 0, 0}}));
}
