// CMessageOffice: the message viewer that the connection manager feeds, without a window of its own.
// It keeps the user's folders of SMS and e-mail messages (Inbox, Outbox, Sent, Drafts, Deleted, Archive
// and folders the user makes), the outgoing queue (the Outbox), the deleted flags that tell the
// connection manager which of the card's messages to delete there, and the address book; it keeps them
// across runs in two files under the user's application data (see docs/data-files.md). What a user of
// the viewer asks for (read everything again, send, send and receive, synchronise the address book, a
// card message deleted, a new inbox status) is posted to the window the office is hooked to.
//
// The connection manager makes one with new, usually of a class of its own derived from this one, and
// holds its IMessageViewer; IMessageViewer::Release ends it. See message_interfaces.h for the rules of
// ownership.
//
// Threads: the caller's thread (the window's handlers, the programming interface, the user's requests)
// and the event processor (the card's messages, the sends, the address-book synchronisation) both call
// it. One lock, m_Lock, guards all that the office holds: the store and the state of its files, the
// hooked window, the settings, the views, the progress, the client's information and the message
// centre. Changes reach the files under it, so the files follow the changes in order; requests are
// posted under it too (posting does not wait). The lock is re-entrant: the message centre, called under
// it, may call the office on the same thread.
//
// The files: an unreadable file is never replaced without a trace. Folders and messages start empty and
// the address book "not loaded"; the damaged file stays as it is until there is a change of its part to
// keep, and is then first copied beside itself with ".bad" appended. A missing or damaged address book
// stays not loaded (GetMessages refuses it, SyncAddressBook refuses to push it, and no empty address
// book is ever written for it) until the user begins one: an entry added, the card's entries taken in,
// or ResetAddressBook. A file that cannot be written keeps its old content, and the change is written
// with the next one.
#pragma once

#include <support/pellum/critical_section_lock.h>
#include <support/pellum/message_office/message_store.h>

#include <functional>

class CMessageOffice : public IMessageViewer, public IAPIMessageViewer, public IPIMCache
{
public:
    static constexpr wchar_t MESSAGES_FILE_NAME[] = L"MessageOffice.dat";
    static constexpr wchar_t ADDRESS_BOOK_FILE_NAME[] = L"AddressBook.dat";
    static constexpr wchar_t DAMAGED_FILE_SUFFIX[] = L".bad";
    // The folder below the user's application data when the host named no vendor and application.
    static constexpr wchar_t DEFAULT_STORE_FOLDER[] = L"VelnorWan";
    static constexpr int MAX_FOLDER_NAME_LENGTH = 64;

    // What the office knows of the last address-book synchronisation, from WM_SMS_OPERATION_PROGRESS.
    struct SYNC_PROGRESS
    {
        LPARAM operation = 0; // MSG_OP_ADDRESSBOOK_TO_PHONEBOOK or MSG_OP_PHONEBOOK_TO_ADDRESSBOOK; 0: none
        int nSteps = 0;
        LPARAM outcome = 0; // the last MSG_OP_UPDATE_ outcome code; 0: none yet
        bool bComplete = false;
    };

    struct CLIENT_INFO
    {
        bool bDevice = false;
        CStringW strPhoneNumber;
        DWORD dwClientFlags = CMessageClient::CLIENT_FLAGS_NONE;
        bool bEmailRelay = false;
    };

    // bSupportUnicode: whether outgoing texts may hold characters outside the GSM 7-bit alphabet; without
    // it such a character becomes '?' as the message enters the outgoing queue, so that Sent shows what
    // was sent. storeDirectory: where the files lie; null for the user's application data, below the
    // vendor and application named in CAppSettings. Reads the files.
    explicit CMessageOffice(bool bSupportUnicode, const wchar_t* storeDirectory = nullptr);
    // Writes what has not reached the files yet.
    virtual ~CMessageOffice();
    CMessageOffice(const CMessageOffice&) = delete;
    CMessageOffice& operator=(const CMessageOffice&) = delete;

    // IMessageViewer
    void* QueryInterface(CMessageID::MESSAGE_IID iid) override;
    void Release() override;
    void HookWindow(HWND hWnd) override;
    void SetArchiveInbox(bool bArchive) override;
    void SetMessageCenter(IMessageCenter* pCenter) override;
    void SetMessageClient(IMessageClient* pClient) override;
    LRESULT Notify(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool IsViewShown(DWORD view) override;
    void ShowView(DWORD view, bool bShow) override;
    int NewMessageID() override;
    IMessageIterator* GetMessages(DWORD selector) override;
    IMessageIterator* GetOutgoingMessages() override;
    int AddMessages(IMessageIterator* pMessages) override;
    // Of a message, the office keeps its folder and its own flags: MESSAGE_DELETED, MESSAGE_OUTBOX and the
    // send state. MESSAGE_DELETED_FROM_INBOX is cleared by a copy that carries MESSAGE_DELETED without it
    // (the card has lost the message), and a message deleted for good then goes. Of an entry, everything
    // but its id is replaced.
    bool UpdateMessage(IMessageIterator* pMessages) override;
    bool SetMessageStatus(CBaseMessage* pMessage, DWORD status) override;
    ADDRESS_BOOK_STATE GetAddressBookState() override;

    // IAPIMessageViewer. Deleting a message moves it to Deleted (Archive, for an inbox message while the
    // inbox is archived); a card message is then marked MESSAGE_DELETED_FROM_INBOX and WM_INBOX_MSG_DELETE
    // is posted. Deleting it from Deleted ends it. Moving a message to Deleted deletes it, moving one out
    // of Deleted restores it (a card deletion not yet done is called off), and nothing moves into the
    // Outbox: only new messages join the queue.
    IAPIFolderList* GetFolderList() override;
    int CreateFolder(const char* name, BOOL bFailIfExists) override;
    int DeleteFolder(const char* name) override;
    IAPIMessageList* GetMessageList(const char* folder) override;
    int AddMessage(IAPIMessageElementIterator* pElements) override;
    int DeleteMessage(const char* folder, IAPIMessageElementIterator* pElements) override;
    int MoveMessage(const char* folder, const char* toFolder, IAPIMessageElementIterator* pElements) override;
    int UpdateMessage(const char* folder, IAPIMessageElementIterator* pElements) override;

    // IPIMCache: the entries that came from the card (MESSAGE_SIM_ADDRESS) are replaced; the user's own
    // stay, and take the card's numbers of an entry of their name.
    void CacheEntries(IMessageIterator* pEntries) override;

    // What the viewer's user asks for. The requests are posted to the hooked window; false when there
    // is none or the post failed.
    bool RequestReadAll();
    bool RequestSend();
    bool RequestSendReceive();
    // Refuses an unknown direction, and the address book to the card while it is not loaded.
    bool SyncAddressBook(WPARAM direction);
    // A new message (SMS_MESSAGE or EMAIL_MESSAGE) in the outgoing queue; its id, or NO_MESSAGE_ID when
    // refused (no recipient, or an e-mail message while the client has no relay).
    int QueueMessage(DWORD type, const wchar_t* recipient, const wchar_t* subject, const wchar_t* text);
    bool MarkMessageRead(int id, bool bRead);
    bool DeleteAddressBookEntry(int id);
    // The user begins an empty address book, also in place of one that could not be loaded.
    void ResetAddressBook();

    DWORD GetStatusWord();
    SYNC_PROGRESS GetSyncProgress();
    CLIENT_INFO GetClientInfo();
    // Fixed at construction; empty when the user's application data could not be found (the office
    // then keeps everything in memory).
    const CStringW& GetStoreDirectory() const { return m_strStoreDirectory; }

protected:
    // Where the office's requests go, under its lock: by default posted to the hooked window. A derived
    // class may route them otherwise; it must not wait for another thread that uses the office.
    virtual BOOL PostRequest(UINT message, WPARAM wParam, LPARAM lParam);

private:
    enum STORE_PART : DWORD
    {
        STORE_NOTHING = 0,
        STORE_MESSAGES = 0x1,
        STORE_ADDRESS_BOOK = 0x2,
    };

    // message_office.cpp: files, status, requests.
    CStringW PathOf(STORE_PART part) const;
    void LoadStore();
    bool SavePart(STORE_PART part);
    // The parts changed are written, then the status is posted when it changed.
    void Commit(DWORD changedParts);
    void SaveUnsaved();
    DWORD ComputeStatus() const;
    void PostStatusIfChanged();
    bool Post(UINT message, WPARAM wParam, LPARAM lParam);
    bool RecordProgress(LPARAM code);
    void SetViewShown(DWORD view, bool bShown);
    int TakeNewId();
    // An id for something handed in: its own when it is free, else a new one.
    int TakeIdFor(int requested);

    // message_office_messages.cpp: the rules of the folders.
    void TakeMessage(const MESSAGE_RECORD& record);
    void ApplyUpdate(size_t index, const MESSAGE_RECORD& record);
    int QueueOutgoing(MESSAGE_RECORD record);
    CStringW FilterOutgoingText(const CStringW& text) const;
    bool DeleteStoredMessage(size_t index);
    bool MoveStoredMessage(size_t index, DWORD toFolder);
    // The index of the message of that id in that folder (not deleted for good), or -1.
    int IndexInFolder(int id, DWORD folder) const;

    // message_office_api.cpp: runs the operation on each message of the folder that an element names,
    // stores what changed, and answers the number it did.
    using NAMED_OPERATION = std::function<bool(size_t index, CAPIElement& element)>;
    int ForEachNamed(const char* folder, IAPIMessageElementIterator* pElements,
                     const NAMED_OPERATION& operation);

    // message_office_book.cpp
    void MergeContact(const MESSAGE_RECORD& record, const CONTACT_RECORD& contact);
    bool UpdateContact(const MESSAGE_RECORD& record, const CONTACT_RECORD& contact);

    const bool m_bSupportUnicode;
    const CStringW m_strStoreDirectory;

    CCriticalSectionLock m_Lock;
    CMessageStore m_store;
    DWORD m_dwUnsavedParts = 0;
    DWORD m_dwDamagedParts = 0; // read and found unreadable; not yet copied aside
    HWND m_hWnd = nullptr;
    DWORD m_dwPostedStatus;
    bool m_bArchiveInbox = false;
    DWORD m_dwShownViews = 0;
    SYNC_PROGRESS m_progress;
    CLIENT_INFO m_client;
    IMessageCenter* m_pCenter = nullptr;
};
