// The interfaces of the message office, the viewer that keeps the user's messages and address book.
//
// IMessageViewer is what the connection manager holds: it hands the office the card's messages and the
// outcome of sends, asks for the outgoing queue and the deleted messages, and tells the office what it is
// doing. IAPIMessageViewer is the narrow, position-based view of the folders for the maker's own user
// interface. IPIMCache takes the card's contacts as a whole.
//
// Ownership, for every interface here:
// - QueryInterface adds no reference; an interface lives as long as the object that answered it.
// - Whatever a Get... operation of the office hands out (an iterator, a list) is a snapshot: copies
//   that belong to the caller until it calls Release. The office's own data never leaves its lock.
// - What the caller hands in (a chain, elements) stays the caller's; the office copies it. The one
//   exception is IPIMCache::CacheEntries, which takes the chain over.
//
// Every operation may be called from any thread; the office serialises them (CMessageOffice).
#pragma once

#include <support/pellum/message_office/message_id.h>

#include <wan/wan_string.h>

#include <windows.h>

class CBaseMessage;
class CAPIElement;

// A walk over messages: a snapshot from the office, or the chain behind a CBaseMessage.
//
//     for (pMessages->Reset(); pMessages->More();)
//         Use(pMessages->Current());
class IMessageIterator
{
public:
    virtual int GetMessageCount() = 0;
    // Moves to the next message (to the first on the first call) and answers whether there is one.
    virtual bool More() = 0;
    // The message that More moved to; null before the first More and after the last.
    virtual CBaseMessage* Current() = 0;
    // The next More moves to the first message again.
    virtual void Reset() = 0;
    // Ends the use of what the iterator stands for: a snapshot is freed with its copies, a chain is
    // released with all its messages.
    virtual void Release() = 0;

protected:
    ~IMessageIterator() = default;
};

// An address-book entry's names and numbers (CAddressBookEntry).
class IMessagePIM
{
public:
    virtual CStringW GetFirstName() = 0;
    virtual CStringW GetMiddleName() = 0;
    virtual CStringW GetLastName() = 0;
    virtual void SetFirstName(const wchar_t* name) = 0;
    virtual void SetMiddleName(const wchar_t* name) = 0;
    virtual void SetLastName(const wchar_t* name) = 0;

    // The entry's first number of that kind (lowest ordinal); false when it has none. An empty number
    // counts as one.
    virtual bool GetResidenceNumber(CStringW& number) = 0;
    virtual bool GetOfficeNumber(CStringW& number) = 0;
    virtual bool GetMobileNumber(CStringW& number) = 0;

    // Sets the number of a kind (CMessageID::CONTACT_..._NUMBER) at its ordinal among the numbers of that
    // kind (0 for the first); a number already at that place is replaced.
    virtual void AddNumber(DWORD numberType, const wchar_t* number, int ordinal) = 0;
    virtual int GetNumberCount() = 0;
    // The number at index (in the order they were added); false outside the list.
    virtual bool GetNumberAt(int index, DWORD& numberType, CStringW& number, int& ordinal) = 0;

protected:
    ~IMessagePIM() = default;
};

// The cache of the contacts read from the card.
class IPIMCache
{
public:
    // The card's entries (a chain of CAddressBookEntry, or null when the card held none that qualified)
    // replace the entries that came from the card before. The cache takes the chain over and releases
    // it.
    virtual void CacheEntries(IMessageIterator* pEntries) = 0;

protected:
    ~IPIMCache() = default;
};

// What the connection manager tells the office about the device (CMessageClient).
class IMessageClient
{
public:
    virtual bool HasDevice() = 0;
    // The card's own number; "---" when the card does not know it.
    virtual CStringW GetPhoneNumber() = 0;
    virtual DWORD GetClientFlags() = 0;
    // Whether e-mail messages can go out through the relay number.
    virtual bool CanRelayEmail() = 0;

protected:
    ~IMessageClient() = default;
};

// The host's receiver of what the viewer would show, since the office has no window of its own.
// Called under the office's lock on the thread that caused the call: it may call the office on that
// thread, but must not wait there for another thread that uses the office.
class IMessageCenter
{
public:
    // A message sent to the office through IMessageViewer::Notify, after the office has taken it in.
    virtual void OnViewerNotify(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // A view was shown or hidden.
    virtual void OnViewShown(DWORD view, bool shown) = 0;

protected:
    ~IMessageCenter() = default;
};

// Whether the address book is there to be used. "Not loaded" is never "empty": an address book whose
// file is missing or unreadable must not replace the card's phonebook.
enum ADDRESS_BOOK_STATE : DWORD
{
    ADDRESS_BOOK_NOT_LOADED = 0,
    ADDRESS_BOOK_EMPTY = 1,
    ADDRESS_BOOK_LOADED = 2, // loaded, and holds entries
};

class IMessageViewer
{
public:
    virtual void* QueryInterface(CMessageID::MESSAGE_IID iid) = 0;
    // Ends the office: what has changed is already stored.
    virtual void Release() = 0;

    // The window that the office's requests are posted to (null: none). The current status word is
    // posted at once.
    virtual void HookWindow(HWND hWnd) = 0;
    // With the inbox archived, a message the user deletes from the inbox goes to Archive, not Deleted;
    // it is deleted from the card all the same.
    virtual void SetArchiveInbox(bool bArchive) = 0;
    virtual void SetMessageCenter(IMessageCenter* pCenter) = 0;
    // Copies what the client says; the client may go at once.
    virtual void SetMessageClient(IMessageClient* pClient) = 0;

    // WM_SMS_MESSAGES_CHANGED, WM_SMS_OPERATION_PROGRESS, WM_SMS_SHOW_VIEWER; non-zero when taken.
    virtual LRESULT Notify(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual bool IsViewShown(DWORD view) = 0;
    virtual void ShowView(DWORD view, bool bShow) = 0;

    // An id that no message or entry of the office has had.
    virtual int NewMessageID() = 0;

    // Copies of the messages whose type or status word holds a bit of the selector: MESSAGE_DELETED
    // gives those the user deleted (with those deleted for good while the card still holds them),
    // MESSAGE_ADDRESS_BOOK the address book. Null when the selector asks for the address book and it
    // is not loaded.
    virtual IMessageIterator* GetMessages(DWORD selector) = 0;
    // Copies of the outgoing queue, in the order it was filled.
    virtual IMessageIterator* GetOutgoingMessages() = 0;

    // Takes copies of the messages. A message that the office holds already (the same sender, time,
    // subject, type and text) is not added again: the one held takes the new id and card index. An
    // address-book entry joins the entry of the same name, or is added. Answers the number taken.
    virtual int AddMessages(IMessageIterator* pMessages) = 0;
    // Replaces what the office holds under each message's id by the message, folder and the office's
    // own flags kept (see CMessageOffice). True when every message was found.
    virtual bool UpdateMessage(IMessageIterator* pMessages) = 0;
    // The outcome of a send (MESSAGE_SEND_QUEUED, MESSAGE_SEND_SUCC, MESSAGE_SEND_FAIL) for the message
    // of that id; a successful one moves the message from the outgoing queue to Sent.
    virtual bool SetMessageStatus(CBaseMessage* pMessage, DWORD status) = 0;

    virtual ADDRESS_BOOK_STATE GetAddressBookState() = 0;

protected:
    ~IMessageViewer() = default;
};

// ---------------------------------------------------------------------------------------------------
// The programming interface: folders by name, messages by position, narrow (ANSI) texts.

class IAPIFolder
{
public:
    virtual const char* GetName() = 0;

protected:
    ~IAPIFolder() = default;
};

// The folders: Inbox, Outbox, Sent, Drafts, Deleted, Archive, then the user's in the order made.
class IAPIFolderList
{
public:
    virtual int GetCount() = 0;
    // Null outside the list; the folder lives as long as the list.
    virtual IAPIFolder* GetFolderAt(int index) = 0;
    virtual void Release() = 0;

protected:
    ~IAPIFolderList() = default;
};

// A message as the programming interface shows it (CAPIElement).
class IAPIMessage
{
public:
    virtual const char* GetText() = 0;
    // The sender of a received message, the recipient of one that goes out.
    virtual const char* GetAddress() = 0;
    virtual int GetMessageID() = 0;
    // IID_IAPIMessageElementIterator: the message as elements for the office's operations.
    virtual void* QueryInterface(CMessageID::MESSAGE_IID iid) = 0;

protected:
    ~IAPIMessage() = default;
};

class IAPIMessageList
{
public:
    virtual int GetCount() = 0;
    // Null outside the list; the message lives as long as the list.
    virtual IAPIMessage* GetMessageAt(int index) = 0;
    virtual void Release() = 0;

protected:
    ~IAPIMessageList() = default;
};

// A walk over elements, as IMessageIterator walks messages.
class IAPIMessageElementIterator
{
public:
    virtual int GetElementCount() = 0;
    virtual bool More() = 0;
    virtual CAPIElement* Current() = 0;
    virtual void Reset() = 0;

protected:
    ~IAPIMessageElementIterator() = default;
};

// Operations answer the number of messages or folders they affected; 0 is failure.
class IAPIMessageViewer
{
public:
    virtual IAPIFolderList* GetFolderList() = 0;
    // A new user folder. A name the office has already answers 1 unless bFailIfExists; the standard
    // folders' names included.
    virtual int CreateFolder(const char* name, BOOL bFailIfExists) = 0;
    // A user folder and its messages, which are deleted as one by one.
    virtual int DeleteFolder(const char* name) = 0;
    // Null when there is no such folder.
    virtual IAPIMessageList* GetMessageList(const char* folder) = 0;

    // New messages (address and text) into the outgoing queue, under the element's id when the office
    // has not used it, else under a new one. The office does not ask for the sending.
    virtual int AddMessage(IAPIMessageElementIterator* pElements) = 0;
    // The messages of the folder that the elements name.
    virtual int DeleteMessage(const char* folder, IAPIMessageElementIterator* pElements) = 0;
    virtual int MoveMessage(const char* folder, const char* toFolder,
                            IAPIMessageElementIterator* pElements) = 0;
    // Address and text of the messages of the folder that the elements name.
    virtual int UpdateMessage(const char* folder, IAPIMessageElementIterator* pElements) = 0;

protected:
    ~IAPIMessageViewer() = default;
};
