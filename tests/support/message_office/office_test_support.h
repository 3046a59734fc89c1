// What the message-office tests share: an office over a fresh directory, the card's messages and
// contacts as the connection manager hands them in, readers of the folders, and a window that records
// what the office posts to it.
#pragma once

#include <support/pellum/message_office/api_element.h>
#include <support/pellum/message_office/message_office.h>

#include "../temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <platform/window.h>

// A message as the card's reader makes it: received, unread unless said otherwise.
struct CARD_SMS
{
    const wchar_t* sender;
    const wchar_t* text;
    LONG time = 1000;
    DWORD status = CMessageID::MESSAGE_INBOX | CMessageID::MESSAGE_UNREAD;
    int cardIndex = 1;
};

// The directory's path, emptied first: a test program's directory name is made of its process id, which
// Wine gives again, so an earlier program that did not end well may have left files there.
std::wstring FreshDirectory(const CTempDir& directory);

// A chain of messages, as the connection manager builds one, handed to AddMessages and released.
// Answers the ids the office gave (NewMessageID, as the connection manager takes them).
std::vector<int> AddCardMessages(IMessageViewer& viewer, const std::vector<CARD_SMS>& messages);

// A contact as the card-to-address-book synchronisation makes it.
std::unique_ptr<CAddressBookEntry>
MakeContact(const wchar_t* first, const wchar_t* middle, const wchar_t* last,
            const std::vector<std::pair<DWORD, const wchar_t*>>& numbers,
            DWORD type = CMessageID::MESSAGE_ADDRESS_BOOK | CMessageID::MESSAGE_SIM_ADDRESS);
int AddContact(IMessageViewer& viewer, std::unique_ptr<CAddressBookEntry> pContact);

// Copies of what a snapshot held; the snapshot is released. Empty for null.
std::vector<MESSAGE_RECORD> Records(IMessageIterator* pMessages);
std::vector<CONTACT_RECORD> Contacts(IMessageIterator* pEntries);

// The texts and addresses of a folder, through the programming interface.
std::vector<std::string> FolderTexts(IAPIMessageViewer& api, const char* folder);
std::vector<std::string> FolderAddresses(IAPIMessageViewer& api, const char* folder);
std::vector<std::string> FolderNames(IAPIMessageViewer& api);
// The message at a position of a folder as a one-element walk, or fails the test.
int ApiDelete(IAPIMessageViewer& api, const char* folder, int position);
int ApiMove(IAPIMessageViewer& api, const char* folder, int position, const char* toFolder);

// An office over a directory of its own; Restart ends it and reads the same files again.
class COfficeTest : public ::testing::Test
{
protected:
    COfficeTest() : m_strDirectory(FreshDirectory(m_directory)) { Restart(); }

    void Restart(bool bUnicode = true)
    {
        m_pOffice.reset();
        m_pOffice = std::make_unique<CMessageOffice>(bUnicode, m_strDirectory.c_str());
    }

    CMessageOffice& Office() { return *m_pOffice; }
    IMessageViewer& Viewer()
    {
        return *static_cast<IMessageViewer*>(m_pOffice->QueryInterface(CMessageID::IID_IMessageViewer));
    }
    IAPIMessageViewer& Api()
    {
        return *static_cast<IAPIMessageViewer*>(m_pOffice->QueryInterface(CMessageID::IID_IAPIMessageViewer));
    }

    CTempDir m_directory;
    const std::wstring m_strDirectory;
    std::unique_ptr<CMessageOffice> m_pOffice;
};

// A hidden window on the test's thread that records the office's requests.
class CRequestWindow : public CWnd
{
public:
    struct REQUEST
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;

        bool operator==(const REQUEST&) const = default;
    };

    CRequestWindow();
    ~CRequestWindow() override;

    // Dispatches the thread's messages until count requests have arrived, or fails after a while.
    const std::vector<REQUEST>& WaitFor(size_t count);
    // Dispatches what has arrived so far.
    const std::vector<REQUEST>& Drain();
    void Clear() { m_requests.clear(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<REQUEST> m_requests;
};

void PrintTo(const CRequestWindow::REQUEST& request, std::ostream* out);
