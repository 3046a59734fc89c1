// The messages as the connection manager and the user's interface see them: the card's messages coming
// in, the deleted flags, the outgoing queue and the folders.
#include "office_test_support.h"

#include <optional>

namespace
{

// The copy of the viewer's message of that id among the messages a selector gives, or none.
std::optional<MESSAGE_RECORD> Selected(IMessageViewer& viewer, DWORD selector, int id)
{
    for (const MESSAGE_RECORD& record : Records(viewer.GetMessages(selector)))
    {
        if (record.nId == id)
            return record;
    }
    return std::nullopt;
}

// What the connection manager does once the card has deleted a message: the copy loses the flag and
// goes back.
void CardDeleted(IMessageViewer& viewer, const MESSAGE_RECORD& deleted)
{
    CBaseMessage copy;
    copy.setRecord(deleted);
    copy.setStatus(deleted.dwStatus & ~CMessageID::MESSAGE_DELETED_FROM_INBOX);
    EXPECT_TRUE(viewer.UpdateMessage(
        static_cast<IMessageIterator*>(copy.QueryInterface(CMessageID::IID_IMessageIterator))));
}

// SmsSendMessage of the user's interface.
int SendThroughApi(IMessageViewer& viewer, IAPIMessageViewer& api, const char* address, const char* text)
{
    auto* pElement = new CAPIElement();
    pElement->setMessage(text);
    pElement->setAddress(address);
    pElement->setMessageID(viewer.NewMessageID());
    const int id = pElement->getMessageID();
    EXPECT_EQ(api.AddMessage(static_cast<IAPIMessageElementIterator*>(
                  pElement->QueryInterface(CMessageID::IID_IAPIMessageElementIterator))),
              1);
    pElement->deleteElement();
    return id;
}

} // namespace

TEST_F(COfficeTest, AMessageCompletedLaterIsUpdatedInPlace)
{
    const int id = AddCardMessages(Viewer(), {{L"+4930111", L"First part, "}})[0];

    CBaseMessage completed;
    completed.setRecord(Selected(Viewer(), CMessageID::MESSAGE_INBOX, id).value());
    completed.setText(L"First part, second part");
    completed.setStatus(CMessageID::MESSAGE_INBOX | CMessageID::MESSAGE_READ);
    ASSERT_TRUE(Viewer().UpdateMessage(
        static_cast<IMessageIterator*>(completed.QueryInterface(CMessageID::IID_IMessageIterator))));

    EXPECT_EQ(FolderTexts(Api(), "Inbox"), std::vector<std::string>{"First part, second part"});
    completed.setMessageID(id + 100);
    EXPECT_FALSE(Viewer().UpdateMessage(
        static_cast<IMessageIterator*>(completed.QueryInterface(CMessageID::IID_IMessageIterator))))
        << "an id the office does not hold";
}

TEST_F(COfficeTest, TheCardReadAgainIsNotTakenInTwice)
{
    AddCardMessages(Viewer(), {{L"+4930111", L"Line one\r\nline two", 1000}, {L"+4930222", L"Other", 2000}});
    // After a full read every message of the card comes again, with new ids.
    const std::vector<int> again =
        AddCardMessages(Viewer(), {{L"+4930111", L"Line one\nline two ", 1000, CMessageID::MESSAGE_INBOX, 7},
                                   {L"+4930222", L"Other", 2000}});

    EXPECT_EQ(FolderTexts(Api(), "Inbox").size(), 2u);
    const std::optional<MESSAGE_RECORD> first = Selected(Viewer(), CMessageID::MESSAGE_INBOX, again[0]);
    ASSERT_TRUE(first) << "the message held answers to the id it was given last";
    EXPECT_EQ(first->nCardIndex, 7);

    AddCardMessages(Viewer(), {{L"+4930111", L"Line one\nline two", 1001}});
    EXPECT_EQ(FolderTexts(Api(), "Inbox").size(), 3u) << "another time stamp is another message";
}

TEST_F(COfficeTest, ACardMessageDeletedByTheUserIsFlaggedUntilTheCardHasDeletedIt)
{
    const int id = AddCardMessages(Viewer(), {{L"+4930111", L"Delete me"}})[0];
    ASSERT_EQ(ApiDelete(Api(), "Inbox", 0), 1);

    EXPECT_TRUE(FolderTexts(Api(), "Inbox").empty());
    EXPECT_EQ(FolderTexts(Api(), "Deleted"), std::vector<std::string>{"Delete me"});
    std::optional<MESSAGE_RECORD> deleted = Selected(Viewer(), CMessageID::MESSAGE_DELETED, id);
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->dwStatus & CMessageID::MESSAGE_DELETED_FROM_INBOX);

    // The card kept it once (its deletion failed) and lists it again: it does not come back, and the
    // message held answers to the new id.
    const int again = AddCardMessages(Viewer(), {{L"+4930111", L"Delete me"}})[0];
    EXPECT_TRUE(FolderTexts(Api(), "Inbox").empty());
    deleted = Selected(Viewer(), CMessageID::MESSAGE_DELETED, again);
    ASSERT_TRUE(deleted);

    CardDeleted(Viewer(), *deleted);
    deleted = Selected(Viewer(), CMessageID::MESSAGE_DELETED, again);
    ASSERT_TRUE(deleted) << "the message stays in Deleted";
    EXPECT_FALSE(deleted->dwStatus & CMessageID::MESSAGE_DELETED_FROM_INBOX);

    ASSERT_EQ(ApiDelete(Api(), "Deleted", 0), 1);
    EXPECT_FALSE(Selected(Viewer(), CMessageID::MESSAGE_DELETED, again)) << "deleted for good";
}

TEST_F(COfficeTest, AMessageDeletedForGoodBeforeTheCardLostItWaitsForTheCard)
{
    const int id = AddCardMessages(Viewer(), {{L"+4930111", L"Gone"}})[0];
    ASSERT_EQ(ApiDelete(Api(), "Inbox", 0), 1);
    ASSERT_EQ(ApiDelete(Api(), "Deleted", 0), 1);

    EXPECT_TRUE(FolderTexts(Api(), "Deleted").empty()) << "no folder shows it";
    EXPECT_FALSE(Selected(Viewer(), CMessageID::MESSAGE_INBOX, id))
        << "only deleted messages are asked for it";
    const std::optional<MESSAGE_RECORD> pending = Selected(Viewer(), CMessageID::MESSAGE_DELETED, id);
    ASSERT_TRUE(pending) << "the connection manager still has to delete it on the card";
    Restart();
    ASSERT_TRUE(Selected(Viewer(), CMessageID::MESSAGE_DELETED, id)) << "also after a restart";

    CardDeleted(Viewer(), *pending);
    EXPECT_FALSE(Selected(Viewer(), CMessageID::MESSAGE_DELETED, id));
}

TEST_F(COfficeTest, WithTheInboxArchivedADeletedMessageGoesToArchive)
{
    Viewer().SetArchiveInbox(true);
    const int id = AddCardMessages(Viewer(), {{L"+4930111", L"Keep a copy"}})[0];
    ASSERT_EQ(ApiDelete(Api(), "Inbox", 0), 1);

    EXPECT_EQ(FolderTexts(Api(), "Archive"), std::vector<std::string>{"Keep a copy"});
    EXPECT_TRUE(FolderTexts(Api(), "Deleted").empty());
    const std::optional<MESSAGE_RECORD> archived = Selected(Viewer(), CMessageID::MESSAGE_DELETED, id);
    ASSERT_TRUE(archived);
    EXPECT_TRUE(archived->dwStatus & CMessageID::MESSAGE_DELETED_FROM_INBOX) << "the card's storage is freed";

    ASSERT_EQ(ApiDelete(Api(), "Archive", 0), 1);
    EXPECT_EQ(FolderTexts(Api(), "Deleted"), std::vector<std::string>{"Keep a copy"});
}

TEST_F(COfficeTest, MovingOutOfDeletedRestoresAMessage)
{
    const int id = AddCardMessages(Viewer(), {{L"+4930111", L"Oops"}})[0];
    ASSERT_EQ(ApiDelete(Api(), "Inbox", 0), 1);
    ASSERT_EQ(ApiMove(Api(), "Deleted", 0, "Inbox"), 1);

    EXPECT_EQ(FolderTexts(Api(), "Inbox"), std::vector<std::string>{"Oops"});
    EXPECT_FALSE(Selected(Viewer(), CMessageID::MESSAGE_DELETED, id)) << "the card's deletion is called off";
    EXPECT_EQ(ApiMove(Api(), "Inbox", 0, "Outbox"), 0) << "only new messages join the outgoing queue";
    ASSERT_EQ(ApiMove(Api(), "Inbox", 0, "Deleted"), 1) << "moving to Deleted deletes";
    EXPECT_TRUE(Selected(Viewer(), CMessageID::MESSAGE_DELETED_FROM_INBOX, id));
}

TEST_F(COfficeTest, TheOutgoingQueueKeepsWhatFailedAndMovesWhatWentToSent)
{
    const int first = SendThroughApi(Viewer(), Api(), "+4930111", "One");
    const int second = SendThroughApi(Viewer(), Api(), "+4930222", "Two");

    IMessageIterator* pQueue = Viewer().GetOutgoingMessages();
    ASSERT_EQ(pQueue->GetMessageCount(), 2);
    ASSERT_TRUE(pQueue->More());
    CBaseMessage* pFirst = pQueue->Current();
    EXPECT_EQ(pFirst->getMessageID(), first) << "the message keeps the id the program gave";
    EXPECT_EQ(pFirst->getRecipient(), L"+4930111");
    EXPECT_EQ(pFirst->getMessageType(), CMessageID::SMS_MESSAGE);
    EXPECT_TRUE(Viewer().SetMessageStatus(pFirst, CMessageID::MESSAGE_SEND_SUCC));
    ASSERT_TRUE(pQueue->More());
    EXPECT_TRUE(Viewer().SetMessageStatus(pQueue->Current(), CMessageID::MESSAGE_SEND_FAIL));
    EXPECT_FALSE(Viewer().SetMessageStatus(pQueue->Current(), CMessageID::MESSAGE_READ))
        << "not a send state";
    pQueue->Release();

    EXPECT_EQ(FolderAddresses(Api(), "Sent"), std::vector<std::string>{"+4930111"});
    std::vector<MESSAGE_RECORD> queue = Records(Viewer().GetOutgoingMessages());
    ASSERT_EQ(queue.size(), 1u) << "a failed message waits for the next send";
    EXPECT_EQ(queue[0].nId, second);
    EXPECT_TRUE(queue[0].dwStatus & CMessageID::MESSAGE_SEND_FAIL);

    CBaseMessage waiting;
    waiting.setRecord(queue[0]);
    EXPECT_TRUE(Viewer().SetMessageStatus(&waiting, CMessageID::MESSAGE_SEND_QUEUED));
    queue = Records(Viewer().GetOutgoingMessages());
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].dwStatus & CMessageID::MESSAGE_SEND_STATE_MASK, CMessageID::MESSAGE_SEND_QUEUED);

    ASSERT_EQ(ApiDelete(Api(), "Outbox", 0), 1);
    EXPECT_EQ(Records(Viewer().GetOutgoingMessages()).size(), 0u) << "a deleted message leaves the queue";
}

TEST_F(COfficeTest, WithoutUnicodeAnOutgoingTextKeepsToTheGsmAlphabet)
{
    const wchar_t* text = L"Gr\u00FC\u00DFe \u20AC \u4F60\u597D \U0001F600";
    for (const bool bUnicode : {true, false})
    {
        SCOPED_TRACE(bUnicode ? "with Unicode" : "without Unicode");
        Restart(bUnicode);
        ASSERT_NE(Office().QueueMessage(CMessageID::SMS_MESSAGE, L"+4930111", nullptr, text),
                  CMessageID::NO_MESSAGE_ID);
        const std::vector<MESSAGE_RECORD> queue = Records(Viewer().GetOutgoingMessages());
        ASSERT_FALSE(queue.empty());
        EXPECT_EQ(queue.back().strText, bUnicode ? text : L"Gr\u00FC\u00DFe \u20AC ?? ?");
        EXPECT_EQ(queue.back().nSize, queue.back().strText.GetLength());
    }
}

TEST_F(COfficeTest, AnEmailMessageGoesOutOnlyThroughARelay)
{
    EXPECT_EQ(Office().QueueMessage(CMessageID::EMAIL_MESSAGE, L"bo@example.org", L"hi", L"x"),
              CMessageID::NO_MESSAGE_ID);
    EXPECT_EQ(Office().QueueMessage(CMessageID::SMS_MESSAGE, L"", nullptr, L"x"), CMessageID::NO_MESSAGE_ID);

    CMessageClient client(true, L"+4917099", CMessageClient::CLIENT_FLAGS_NONE, true);
    Viewer().SetMessageClient(&client);
    const int id = Office().QueueMessage(CMessageID::EMAIL_MESSAGE, L"bo@example.org", L"hi", L"x");
    ASSERT_NE(id, CMessageID::NO_MESSAGE_ID);

    const std::vector<MESSAGE_RECORD> queue = Records(Viewer().GetOutgoingMessages());
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].dwType, CMessageID::EMAIL_MESSAGE);
    EXPECT_EQ(queue[0].strSubject, L"hi");
    EXPECT_EQ(queue[0].strSender, L"+4917099") << "the card's own number";
    EXPECT_EQ(Office().GetClientInfo().strPhoneNumber, L"+4917099");
}

TEST_F(COfficeTest, UserFoldersAreMadeFoundAndDeletedByName)
{
    EXPECT_EQ(Api().CreateFolder("Family", FALSE), 1);
    EXPECT_EQ(Api().CreateFolder(" family ", FALSE), 1) << "the folder is there already";
    EXPECT_EQ(Api().CreateFolder("FAMILY", TRUE), 0);
    EXPECT_EQ(Api().CreateFolder("Inbox", TRUE), 0);
    const std::string tooLong(CMessageOffice::MAX_FOLDER_NAME_LENGTH + 1, 'x');
    for (const char* refused : {"", "   ", "Tab\there", tooLong.c_str()})
        EXPECT_EQ(Api().CreateFolder(refused, FALSE), 0) << '"' << refused << '"';
    EXPECT_EQ(Api().CreateFolder(tooLong.substr(1).c_str(), TRUE), 1);

    AddCardMessages(Viewer(), {{L"+4930111", L"Family news"}});
    ASSERT_EQ(ApiMove(Api(), "Inbox", 0, "family"), 1);
    EXPECT_EQ(Api().DeleteFolder("Inbox"), 0) << "the standard folders stay";
    EXPECT_EQ(Api().DeleteFolder("Friends"), 0);
    EXPECT_EQ(Api().GetMessageList("Friends"), nullptr);
    EXPECT_EQ(Api().DeleteFolder("Family"), 1);

    EXPECT_EQ(FolderNames(Api()).size(), 7u);
    EXPECT_EQ(FolderTexts(Api(), "Deleted"), std::vector<std::string>{"Family news"})
        << "its messages are deleted with it";
}

TEST_F(COfficeTest, AnUpdateAddressesTheMessageItsElementWasMadeFrom)
{
    SendThroughApi(Viewer(), Api(), "+4930111", "Draft one");
    SendThroughApi(Viewer(), Api(), "+4930222", "Draft two");

    // SmsUpdateMessage of the user's interface: an element from the listed message at position 1, its
    // id then set to that position.
    IAPIMessageList* pList = Api().GetMessageList("Outbox");
    ASSERT_NE(pList, nullptr);
    auto* pElement = new CAPIElement(pList->GetMessageAt(1));
    pElement->setAddress("+4930333");
    pElement->setMessage("Draft two, corrected");
    pElement->setMessageID(1);
    EXPECT_EQ(Api().UpdateMessage("Outbox", static_cast<IAPIMessageElementIterator*>(pElement->QueryInterface(
                                                CMessageID::IID_IAPIMessageElementIterator))),
              1);
    pElement->deleteElement();
    pList->Release();

    EXPECT_EQ(FolderTexts(Api(), "Outbox"), (std::vector<std::string>{"Draft one", "Draft two, corrected"}));
    EXPECT_EQ(FolderAddresses(Api(), "Outbox"), (std::vector<std::string>{"+4930111", "+4930333"}));
    CAPIElement stray(12345, "+49", "?");
    EXPECT_EQ(Api().UpdateMessage("Outbox", &stray), 0) << "no message of the folder has that id";
}
