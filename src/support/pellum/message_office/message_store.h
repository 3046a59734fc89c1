// CMessageStore: what the message office holds (folders, messages, address book, the id counter) and
// the two files it is kept in between runs. The format of the files is described in docs/data-files.md
// ("Message office store").
//
// Pure data: no lock, no file access. The office's lock guards its store, and the office reads and
// writes the files.
#pragma once

#include <support/pellum/message_office/base_message.h>

#include <span>
#include <vector>

enum MESSAGE_FOLDER_ID : DWORD
{
    FOLDER_INBOX = 1,
    FOLDER_OUTBOX = 2,
    FOLDER_SENT = 3,
    FOLDER_DRAFTS = 4,
    FOLDER_DELETED = 5,
    FOLDER_ARCHIVE = 6,
    FIRST_USER_FOLDER_ID = 100,
};

// A message that goes out (or went out): the programming interface shows its recipient, not its sender.
inline bool IsOutgoingMessage(DWORD status)
{
    return (status & (CMessageID::MESSAGE_OUTBOX | CMessageID::MESSAGE_SENT | CMessageID::MESSAGE_UNSENT |
                      CMessageID::MESSAGE_DRAFT)) != 0;
}

// A message that reached the office from the card: it has its number there, or says it lies there.
inline bool IsCardMessage(const MESSAGE_RECORD& record)
{
    return (record.dwStatus & CMessageID::MESSAGE_INBOX) || record.nCardIndex >= 0;
}

struct STORED_FOLDER
{
    DWORD dwId = 0;
    CStringW strName;

    bool IsStandard() const { return dwId < FIRST_USER_FOLDER_ID; }
};

struct STORED_MESSAGE
{
    MESSAGE_RECORD record;
    DWORD dwFolder = FOLDER_INBOX;
    // Deleted for good by the user while the card still holds it: listed in no folder, kept only until
    // the card has lost it too, so that the card's copy is deleted and not taken in again.
    bool bPurged = false;
};

struct STORED_CONTACT
{
    MESSAGE_RECORD record; // id and type word
    CONTACT_RECORD contact;
};

class CMessageStore
{
public:
    static constexpr int FIRST_MESSAGE_ID = 1;

    // The standard folders, empty; no address book.
    CMessageStore();

    // The standard folders first, in id order, then the user's in the order made.
    std::vector<STORED_FOLDER> folders;
    // In the order they arrived.
    std::vector<STORED_MESSAGE> messages;
    std::vector<STORED_CONTACT> contacts;
    // False until the address book was read from its file or begun by the user: an address book that
    // is not loaded is not an empty one.
    bool bAddressBookLoaded = false;
    int nNextId = FIRST_MESSAGE_ID;

    // By name, without regard to the case of ASCII letters.
    const STORED_FOLDER* FindFolder(const wchar_t* name) const;
    // The index in messages of the message of that id, or -1.
    int IndexOfMessage(int id) const;
    STORED_MESSAGE* FindMessage(int id);
    STORED_CONTACT* FindContact(int id);
    bool IsIdUsed(int id) const;
    DWORD NextUserFolderId() const;

    std::vector<BYTE> SaveMessages() const;
    std::vector<BYTE> SaveAddressBook() const;
    // Each replaces its part of the store when the file is whole and sound; otherwise the store is left
    // as it was and the answer is false.
    bool LoadMessages(std::span<const BYTE> file);
    bool LoadAddressBook(std::span<const BYTE> file);
};
