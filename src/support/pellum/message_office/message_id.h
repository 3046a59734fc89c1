// The numbers that the message office and its users share: the window messages it posts to the window
// it is hooked to, the messages it is sent through IMessageViewer::Notify, interface ids, the two words
// of a message (type and status), address-book number kinds, views, the status word and the codes of an
// address-book synchronisation.
#pragma once

#include <windows.h>

// Posted by the office to the window it is hooked to (the connection manager's hidden window), each on
// behalf of the viewer's user.
constexpr UINT WM_SMS_REQ_READALL = 0x178E;      // (0, 0): read every message of the card again
constexpr UINT WM_SMS_REQ_SENDMSG = 0x178F;      // (0, 0): send the outgoing queue
constexpr UINT WM_SMS_REQ_STATUSCHG = 0x1790;    // (0, status word): the inbox status changed
constexpr UINT WM_SMS_REQ_SENDRCVMSG = 0x1791;   // (0, 0): send the outgoing queue, then read the card
constexpr UINT WM_SMS_SYNC_ADDRESSBOOK = 0x1792; // (direction, 0): synchronise the address book
constexpr UINT WM_INBOX_MSG_DELETE = 0x1796;     // (0, message id): the user deleted a message of the card

// Sent to the office through IMessageViewer::Notify.
constexpr UINT WM_SMS_MESSAGES_CHANGED = 0x1788;   // (0, 0): messages were added or updated
constexpr UINT WM_SMS_OPERATION_PROGRESS = 0x1793; // (MESSAGE_OPERATION_UPDATE_MSG, MSG_OP_ code)
constexpr UINT WM_SMS_SHOW_VIEWER = 0x1794;        // (SW_ show command, 0): show or hide the message view

class CMessageID
{
public:
    // Interface ids for the QueryInterface operations of the office and its messages. A query adds no
    // reference: the interface lives as long as the object that answered it.
    enum MESSAGE_IID : DWORD
    {
        IID_IMessageViewer = 1,         // the office: IMessageViewer
        IID_IAPIMessageViewer,          // the office: its narrow programming interface
        IID_IPIMCache,                  // the office: the cache of the card's contacts
        IID_IMessageIterator,           // a message: the chain that it heads
        IID_IMessagePIM,                // an address-book entry: its names and numbers
        IID_IAPIMessageElementIterator, // a message of the programming interface: its elements
    };

    // A message's type word: exactly one of SMS_MESSAGE and EMAIL_MESSAGE for a message; an address-book
    // entry carries MESSAGE_ADDRESS_BOOK, with MESSAGE_SIM_ADDRESS when it came from the card. The bits
    // differ from every status bit, so that one selector can ask for either word (GetMessages).
    static constexpr DWORD SMS_MESSAGE = 0x00010000;
    static constexpr DWORD EMAIL_MESSAGE = 0x00020000;
    static constexpr DWORD MESSAGE_ADDRESS_BOOK = 0x00040000;
    static constexpr DWORD MESSAGE_SIM_ADDRESS = 0x00080000;

    // A message's status word.
    static constexpr DWORD MESSAGE_READ = 0x00000001;
    static constexpr DWORD MESSAGE_UNREAD = 0x00000002;
    static constexpr DWORD MESSAGE_SENT = 0x00000004;
    static constexpr DWORD MESSAGE_UNSENT = 0x00000008;
    static constexpr DWORD MESSAGE_DRAFT = 0x00000010;
    // The message was received, and lies in the card's storage.
    static constexpr DWORD MESSAGE_INBOX = 0x00000020;
    // The message waits in the outgoing queue.
    static constexpr DWORD MESSAGE_OUTBOX = 0x00000040;
    // The user deleted the message: it lies in the Deleted folder, or in Archive when the inbox is
    // archived.
    static constexpr DWORD MESSAGE_DELETED = 0x00000080;
    // The user deleted a message of the card (one with a card index), and the card still holds it: the
    // connection manager is to delete it there and then clear this bit.
    static constexpr DWORD MESSAGE_DELETED_FROM_INBOX = 0x00000100;
    // The outcome of the last attempt to send; set through SetMessageStatus only.
    static constexpr DWORD MESSAGE_SEND_QUEUED = 0x00001000;
    static constexpr DWORD MESSAGE_SEND_SUCC = 0x00002000;
    static constexpr DWORD MESSAGE_SEND_FAIL = 0x00004000;
    static constexpr DWORD MESSAGE_SEND_STATE_MASK =
        MESSAGE_SEND_QUEUED | MESSAGE_SEND_SUCC | MESSAGE_SEND_FAIL;

    // The kinds of an address-book entry's numbers.
    static constexpr DWORD CONTACT_RESIDENCE_NUMBER = 1;
    static constexpr DWORD CONTACT_MOBILE_NUMBER = 2;
    static constexpr DWORD CONTACT_OFFICE_NUMBER = 3;
    static constexpr DWORD CONTACT_FAX_NUMBER = 4;
    static constexpr DWORD CONTACT_OTHER_NUMBER = 5;

    // The views a user of the office may show.
    static constexpr DWORD OUTLOOK_MESSAGE_VIEW = 1;
    static constexpr DWORD ADDRESS_BOOK_VIEW = 2;

    // The status word posted with WM_SMS_REQ_STATUSCHG. Under the change mask it is exactly one of the
    // first three values; the bits above it say more and are no change of the inbox.
    static constexpr DWORD MESSAGE_STATUS_NO_SMS = 0x00;  // the inbox is empty
    static constexpr DWORD MESSAGE_STATUS_HAS_SMS = 0x01; // the inbox holds messages, all read
    static constexpr DWORD MESSAGE_STATUS_NEW_SMS = 0x02; // the inbox holds an unread message
    static constexpr DWORD MESSAGE_STATUS_CHANGE_MASK = 0x0F;
    static constexpr DWORD MESSAGE_STATUS_OUTBOX_PENDING = 0x10; // the outgoing queue is not empty

    // WM_SMS_OPERATION_PROGRESS: the operation (wParam) and its codes (lParam).
    static constexpr WPARAM MESSAGE_OPERATION_UPDATE_MSG = 1;
    static constexpr LPARAM MSG_OP_ADDRESSBOOK_TO_PHONEBOOK = 1;   // a copy to the card begins
    static constexpr LPARAM MSG_OP_PHONEBOOK_TO_ADDRESSBOOK = 2;   // a copy from the card begins
    static constexpr LPARAM MSG_OP_UPDATE_INCREMENT_PROG = 3;      // one step done
    static constexpr LPARAM MSG_OP_UPDATE_ADD2PHBK_SUCCESSFUL = 4; // the address book reached the card
    static constexpr LPARAM MSG_OP_UPDATE_ADD2PHBK_FAILURE = 5;    // the card could not be written or read
    static constexpr LPARAM MSG_OP_UPDATE_ADD2PHBK_NO_CONTACT = 6; // the address book held no contact
    static constexpr LPARAM MSG_OP_UPDATE_PHBK2ADD_SUCCESSFUL = 7; // the card's entries reached the book
    static constexpr LPARAM MSG_OP_UPDATE_MSG_COMPLETE = 8;        // the operation is over

    // WM_SMS_SYNC_ADDRESSBOOK: the directions.
    static constexpr WPARAM SYNC_ADDRESSBOOK_TO_PHONEBOOK = 0; // the address book replaces the card's
    static constexpr WPARAM SYNC_PHONEBOOK_TO_ADDRESSBOOK = 1; // the card's entries join the book
    static constexpr WPARAM SYNC_PHONEBOOK_TO_PIM_CACHE = 2;   // the card's entries replace its cache

    // A message that has no id yet.
    static constexpr int NO_MESSAGE_ID = -1;
};
