/*
 * Keeps the store in two files, works out the inbox status and posts requests to the hooked
 * window. The constructor reads the files; a later change marks its part in m_dwUnsavedParts and
 * goes through Commit, which saves the marked parts and then posts the status if it differs from
 * the last one posted. A part whose save fails stays marked for the next attempt, at the latest in
 * the destructor. Notify takes in what the connection manager reports, updates progress and views,
 * and passes it on to the message centre. Public methods take m_Lock before touching changeable
 * state; helpers such as Commit and SavePart expect it to be held.
 */
#include <support/pellum/message_office/message_office.h>

#include <support/pellum/app_settings.h>
#include <support/pellum/atomic_file.h>
#include <support/sondrel/diagnostic.h>

#include <platform/string_convert.h>

#include <shlobj.h>

#include <string>

namespace
{

constexpr char kCategory[] = "MESSAGE OFFICE";

// No status word has all bits set, so the first status is always posted.
constexpr DWORD kNothingPosted = MAXDWORD;

CStringW DefaultStoreDirectory()
{
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)))
    {
        CDiagnostic::Log(kCategory, "No application data folder: messages are kept in memory only");
        return CStringW();
    }
    CStringW directory(appData);
    const CStringW vendor(CAppSettings::GetVendorName());
    const CStringW application(CAppSettings::GetAppName());
    // With both names empty the loop below would add nothing and the files would lie directly in
    // the application data folder, so a fixed folder name steps in.
    if (vendor.IsEmpty() && application.IsEmpty())
        return directory + L"\\" + CMessageOffice::DEFAULT_STORE_FOLDER;
    // An empty name adds no level: vendor "V" and application "A" give ...\V\A, while "A" alone
    // gives ...\A.
    for (const CStringW* part : {&vendor, &application})
    {
        if (!part->IsEmpty())
            directory += L"\\" + *part;
    }
    return directory;
}

std::string Shown(const CStringW& path)
{
    return WideToMultiByte(path.GetString());
}

// Gives the view's bit in m_dwShownViews, or 0 for a view the office does not track. Callers rely
// on that 0: SetViewShown then does nothing and IsViewShown answers false.
DWORD ViewBit(DWORD view)
{
    return view == CMessageID::OUTLOOK_MESSAGE_VIEW || view == CMessageID::ADDRESS_BOOK_VIEW ? 1u << view : 0;
}

} // namespace

CMessageOffice::CMessageOffice(bool bSupportUnicode, const wchar_t* storeDirectory)
    : m_bSupportUnicode(bSupportUnicode),
      m_strStoreDirectory(storeDirectory ? CStringW(storeDirectory) : DefaultStoreDirectory()),
      m_dwPostedStatus(kNothingPosted)
{
    LoadStore();
}

CMessageOffice::~CMessageOffice()
{
    CSingleLock guard(&m_Lock, TRUE);
    SaveUnsaved();
}

void* CMessageOffice::QueryInterface(CMessageID::MESSAGE_IID iid)
{
    switch (iid)
    {
    case CMessageID::IID_IMessageViewer:
        // The casts matter: with several base interfaces each one has its own address within the
        // object, and the caller gets a bare void*. It must be cast back to exactly the interface
        // that was asked for.
        return static_cast<IMessageViewer*>(this);
    case CMessageID::IID_IAPIMessageViewer:
        return static_cast<IAPIMessageViewer*>(this);
    case CMessageID::IID_IPIMCache:
        return static_cast<IPIMCache*>(this);
    default:
        return nullptr;
    }
}

void CMessageOffice::Release()
{
    // The object must have been made with new, and no interface pointer to it may be used
    // afterwards. The virtual destructor lets a derived class be destroyed whole, and unsaved
    // parts are written on the way.
    delete this;
}

// ---------------------------------------------------------------------------------------------------
// The files

CStringW CMessageOffice::PathOf(STORE_PART part) const
{
    // An empty path is the sign for memory-only operation: LoadStore skips the part and SavePart
    // reports success without writing.
    if (m_strStoreDirectory.IsEmpty())
        return CStringW();
    return m_strStoreDirectory + L"\\" +
           (part == STORE_MESSAGES ? MESSAGES_FILE_NAME : ADDRESS_BOOK_FILE_NAME);
}

void CMessageOffice::LoadStore()
{
    for (STORE_PART part : {STORE_MESSAGES, STORE_ADDRESS_BOOK})
    {
        const CStringW path = PathOf(part);
        if (path.IsEmpty())
            continue;
        // A missing file is not damage: the part is not marked, so a later save writes the file
        // without making a copy first.
        if (!FileExists(path))
        {
            CDiagnostic::Logf(kCategory, "%s is not there: %s", Shown(path).c_str(),
                              part == STORE_MESSAGES ? "the folders start empty"
                                                     : "no address book is loaded");
            continue;
        }
        std::vector<BYTE> bytes;
        // A file that cannot be opened or read is treated like one whose content does not parse;
        // both are marked as damaged below.
        const bool loaded =
            ReadFileBytes(path, bytes) &&
            (part == STORE_MESSAGES ? m_store.LoadMessages(bytes) : m_store.LoadAddressBook(bytes));
        if (!loaded)
        {
            m_dwDamagedParts |= part;
            CDiagnostic::Logf(
                kCategory, "%s cannot be read: %s; the file is kept until there is a change to store",
                Shown(path).c_str(),
                part == STORE_MESSAGES ? "the folders start empty" : "no address book is loaded");
        }
    }
}

// Answers true when the part needs no further attempt, which includes the cases where there is
// nothing to write. On false the caller keeps the part marked as unsaved.
bool CMessageOffice::SavePart(STORE_PART part)
{
    const CStringW path = PathOf(part);
    if (path.IsEmpty())
        return true;
    // An address book that was never loaded has nothing to say, least of all that it is empty.
    if (part == STORE_ADDRESS_BOOK && !m_store.bAddressBookLoaded)
        return true;
    const int created = SHCreateDirectoryExW(nullptr, m_strStoreDirectory, nullptr);
    // A directory that is already there is the normal case after the first save, and the call
    // reports it as an error code, so those codes pass.
    if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS && created != ERROR_FILE_EXISTS)
    {
        CDiagnostic::Logf(kCategory, "Cannot make %s (%d)", Shown(m_strStoreDirectory).c_str(), created);
        return false;
    }
    if (m_dwDamagedParts & part)
    {
        const CStringW aside = path + DAMAGED_FILE_SUFFIX;
        // FALSE lets the copy replace an earlier one of the same name. If copying fails, the save
        // is given up before the write, since the write would destroy the one remaining original.
        if (!CopyFileW(path, aside, FALSE))
        {
            CDiagnostic::Logf(kCategory, "Cannot keep the unreadable %s as %s (%lu); it is not replaced",
                              Shown(path).c_str(), Shown(aside).c_str(), GetLastError());
            return false;
        }
        CDiagnostic::Logf(kCategory, "The unreadable %s is kept as %s", Shown(path).c_str(),
                          Shown(aside).c_str());
        // Cleared before the write, so the copy is made once: a later save must not overwrite the
        // damaged original's copy with a file the office wrote itself.
        m_dwDamagedParts &= ~part;
    }
    const std::vector<BYTE> bytes =
        part == STORE_MESSAGES ? m_store.SaveMessages() : m_store.SaveAddressBook();
    return WriteFileAtomically(path, [&](HANDLE file)
                               { return WriteAll(file, bytes.data(), static_cast<DWORD>(bytes.size())); });
}

void CMessageOffice::SaveUnsaved()
{
    for (STORE_PART part : {STORE_MESSAGES, STORE_ADDRESS_BOOK})
    {
        // The bit is cleared after a successful save and not before, so a failure in one part
        // neither loses its change nor stops the other part from being saved.
        if ((m_dwUnsavedParts & part) && SavePart(part))
            m_dwUnsavedParts &= ~part;
    }
}

// Also useful with no part changed: it retries parts left over from a failed save and a status
// whose post failed.
void CMessageOffice::Commit(DWORD changedParts)
{
    m_dwUnsavedParts |= changedParts;
    SaveUnsaved();
    PostStatusIfChanged();
}

int CMessageOffice::TakeNewId()
{
    // The counter is part of the messages' file, so an id handed out is not handed out again.
    m_dwUnsavedParts |= STORE_MESSAGES;
    return m_store.nNextId++;
}

// Keeps nNextId above the id it returns. With nNextId at 10, a free 15 is kept and the counter
// goes to 16; a free 5 is kept and the counter stays; an id in use or below FIRST_MESSAGE_ID is
// exchanged for 10.
int CMessageOffice::TakeIdFor(int requested)
{
    if (requested < CMessageStore::FIRST_MESSAGE_ID || m_store.IsIdUsed(requested))
        return TakeNewId();
    if (requested >= m_store.nNextId)
    {
        m_store.nNextId = requested + 1;
        m_dwUnsavedParts |= STORE_MESSAGES;
    }
    return requested;
}

int CMessageOffice::NewMessageID()
{
    CSingleLock guard(&m_Lock, TRUE);
    return TakeNewId();
}

// ---------------------------------------------------------------------------------------------------
// Status and requests

DWORD CMessageOffice::ComputeStatus() const
{
    DWORD status = CMessageID::MESSAGE_STATUS_NO_SMS;
    bool bOutbox = false;
    for (const STORED_MESSAGE& message : m_store.messages)
    {
        if (message.bPurged)
            continue;
        if (message.dwFolder == FOLDER_OUTBOX)
            bOutbox = true;
        if (message.dwFolder != FOLDER_INBOX)
            continue;
        // Unread wins whatever the order of the messages: a read message raises the status from
        // "no messages" and cannot lower it from "new". One read and one unread message therefore
        // give MESSAGE_STATUS_NEW_SMS either way round.
        if (message.record.dwStatus & CMessageID::MESSAGE_UNREAD)
            status = CMessageID::MESSAGE_STATUS_NEW_SMS;
        else if (status == CMessageID::MESSAGE_STATUS_NO_SMS)
            status = CMessageID::MESSAGE_STATUS_HAS_SMS;
    }
    return bOutbox ? status | CMessageID::MESSAGE_STATUS_OUTBOX_PENDING : status;
}

DWORD CMessageOffice::GetStatusWord()
{
    CSingleLock guard(&m_Lock, TRUE);
    return ComputeStatus();
}

void CMessageOffice::PostStatusIfChanged()
{
    // Without a window the status is left as not posted, and no failed request is logged for each
    // change. HookWindow makes up for it.
    if (!m_hWnd)
        return;
    const DWORD status = ComputeStatus();
    // The status is remembered once the post has succeeded, so a refused one is tried again at the
    // next Commit.
    if (status != m_dwPostedStatus && Post(WM_SMS_REQ_STATUSCHG, 0, static_cast<LPARAM>(status)))
        m_dwPostedStatus = status;
}

BOOL CMessageOffice::PostRequest(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd && PostMessageW(m_hWnd, message, wParam, lParam);
}

bool CMessageOffice::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (PostRequest(message, wParam, lParam))
        return true;
    CDiagnostic::Logf(kCategory, "Request 0x%04X (%lu, %ld) not posted: %s", message,
                      static_cast<unsigned long>(wParam), static_cast<long>(lParam),
                      m_hWnd ? "the window refused it" : "no window is hooked");
    return false;
}

void CMessageOffice::HookWindow(HWND hWnd)
{
    CSingleLock guard(&m_Lock, TRUE);
    m_hWnd = hWnd;
    // Forgetting the last status makes sure that a newly hooked window hears the current one, even
    // when it equals what the previous window was told. A null window unhooks, and nothing is
    // posted.
    m_dwPostedStatus = kNothingPosted;
    PostStatusIfChanged();
}

bool CMessageOffice::RequestReadAll()
{
    CSingleLock guard(&m_Lock, TRUE);
    return Post(WM_SMS_REQ_READALL, 0, 0);
}

bool CMessageOffice::RequestSend()
{
    CSingleLock guard(&m_Lock, TRUE);
    return Post(WM_SMS_REQ_SENDMSG, 0, 0);
}

bool CMessageOffice::RequestSendReceive()
{
    CSingleLock guard(&m_Lock, TRUE);
    return Post(WM_SMS_REQ_SENDRCVMSG, 0, 0);
}

bool CMessageOffice::SyncAddressBook(WPARAM direction)
{
    CSingleLock guard(&m_Lock, TRUE);
    if (direction > CMessageID::SYNC_PHONEBOOK_TO_PIM_CACHE)
        return false;
    if (direction == CMessageID::SYNC_ADDRESSBOOK_TO_PHONEBOOK && !m_store.bAddressBookLoaded)
    {
        CDiagnostic::Log(kCategory,
                         "The address book is not loaded: it does not replace the card's phonebook");
        return false;
    }
    return Post(WM_SMS_SYNC_ADDRESSBOOK, direction, 0);
}

// ---------------------------------------------------------------------------------------------------
// What the connection manager tells the office

void CMessageOffice::SetArchiveInbox(bool bArchive)
{
    CSingleLock guard(&m_Lock, TRUE);
    m_bArchiveInbox = bArchive;
}

void CMessageOffice::SetMessageCenter(IMessageCenter* pCenter)
{
    CSingleLock guard(&m_Lock, TRUE);
    // The pointer is kept as it is, so the message centre must outlive its use here or be replaced
    // by null first.
    m_pCenter = pCenter;
}

void CMessageOffice::SetMessageClient(IMessageClient* pClient)
{
    if (!pClient)
        return;
    // The client is asked before the lock is taken, so its methods do not run under it. The
    // answers are copied and the pointer is not kept; a later change in the client shows after the
    // next call.
    CLIENT_INFO info{pClient->HasDevice(), pClient->GetPhoneNumber(), pClient->GetClientFlags(),
                     pClient->CanRelayEmail()};
    CSingleLock guard(&m_Lock, TRUE);
    m_client = info;
}

CMessageOffice::CLIENT_INFO CMessageOffice::GetClientInfo()
{
    CSingleLock guard(&m_Lock, TRUE);
    return m_client;
}

CMessageOffice::SYNC_PROGRESS CMessageOffice::GetSyncProgress()
{
    CSingleLock guard(&m_Lock, TRUE);
    return m_progress;
}

// Runs under the lock taken by Notify. A start code resets the whole record, then the steps add
// up: a start, three increments, a success code and the completion leave nSteps at 3, the success
// as outcome and bComplete set. An unknown code answers false, and Notify then reports the message
// as not taken.
bool CMessageOffice::RecordProgress(LPARAM code)
{
    switch (code)
    {
    case CMessageID::MSG_OP_ADDRESSBOOK_TO_PHONEBOOK:
        m_progress = SYNC_PROGRESS{code};
        // The connection manager is refused the address book and stops without a word: the office
        // closes the operation itself, so that the user learns that nothing reached the card.
        if (!m_store.bAddressBookLoaded)
        {
            CDiagnostic::Log(kCategory, "The address book is not loaded: nothing is written to the card");
            m_progress.outcome = CMessageID::MSG_OP_UPDATE_ADD2PHBK_FAILURE;
            m_progress.bComplete = true;
        }
        return true;
    case CMessageID::MSG_OP_PHONEBOOK_TO_ADDRESSBOOK:
        m_progress = SYNC_PROGRESS{code};
        return true;
    case CMessageID::MSG_OP_UPDATE_INCREMENT_PROG:
        ++m_progress.nSteps;
        return true;
    case CMessageID::MSG_OP_UPDATE_ADD2PHBK_SUCCESSFUL:
    case CMessageID::MSG_OP_UPDATE_ADD2PHBK_FAILURE:
    case CMessageID::MSG_OP_UPDATE_ADD2PHBK_NO_CONTACT:
    case CMessageID::MSG_OP_UPDATE_PHBK2ADD_SUCCESSFUL:
        m_progress.outcome = code;
        return true;
    case CMessageID::MSG_OP_UPDATE_MSG_COMPLETE:
        m_progress.bComplete = true;
        return true;
    default:
        return false;
    }
}

LRESULT CMessageOffice::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    CSingleLock guard(&m_Lock, TRUE);
    bool bTaken = false;
    switch (message)
    {
    case WM_SMS_MESSAGES_CHANGED:
        bTaken = true;
        break;
    case WM_SMS_OPERATION_PROGRESS:
        bTaken = wParam == CMessageID::MESSAGE_OPERATION_UPDATE_MSG && RecordProgress(lParam);
        break;
    case WM_SMS_SHOW_VIEWER:
        // Every show command other than SW_HIDE counts as shown. If the state changes, the message
        // centre gets OnViewShown first and OnViewerNotify after it.
        SetViewShown(CMessageID::OUTLOOK_MESSAGE_VIEW, wParam != SW_HIDE);
        bTaken = true;
        break;
    default:
        break;
    }
    if (!bTaken)
    {
        CDiagnostic::Logf(kCategory, "Notify: 0x%04X (%lu, %ld) is not for the office", message,
                          static_cast<unsigned long>(wParam), static_cast<long>(lParam));
        return 0;
    }
    if (m_pCenter)
        m_pCenter->OnViewerNotify(message, wParam, lParam);
    return 1;
}

void CMessageOffice::SetViewShown(DWORD view, bool bShown)
{
    const DWORD bit = ViewBit(view);
    // A view already in the wanted state causes no call to the message centre, which also ends the
    // round when the centre answers by setting the same state again. Past this test the bit is
    // known to differ, so flipping it is enough.
    if (!bit || ((m_dwShownViews & bit) != 0) == bShown)
        return;
    m_dwShownViews ^= bit;
    if (m_pCenter)
        m_pCenter->OnViewShown(view, bShown);
}

bool CMessageOffice::IsViewShown(DWORD view)
{
    CSingleLock guard(&m_Lock, TRUE);
    return (m_dwShownViews & ViewBit(view)) != 0;
}

void CMessageOffice::ShowView(DWORD view, bool bShow)
{
    CSingleLock guard(&m_Lock, TRUE);
    SetViewShown(view, bShow);
}
