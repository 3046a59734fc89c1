// The address book: entries joined by name, the cache of the card's entries, and who frees a chain.
#include "office_test_support.h"

namespace
{

constexpr DWORD kMobile = CMessageID::CONTACT_MOBILE_NUMBER;
constexpr DWORD kOffice = CMessageID::CONTACT_OFFICE_NUMBER;
constexpr DWORD kUsersOwn = CMessageID::MESSAGE_ADDRESS_BOOK;

std::vector<std::wstring> FirstNames(IMessageViewer& viewer)
{
    std::vector<std::wstring> names;
    for (const CONTACT_RECORD& contact : Contacts(viewer.GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK)))
        names.push_back(contact.strFirstName.GetString());
    return names;
}

// An entry that counts its destruction, to show who frees a chain.
class CCountedEntry : public CAddressBookEntry
{
public:
    explicit CCountedEntry(int& destroyed) : m_destroyed(destroyed) {}
    ~CCountedEntry() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

// The card-to-cache synchronisation: a chain of the card's entries, handed over.
CBaseMessage* CardChain(IMessageViewer& viewer, const std::vector<const wchar_t*>& names, int& destroyed)
{
    CBaseMessage* pHead = nullptr;
    for (const wchar_t* name : names)
    {
        auto* pEntry = new CCountedEntry(destroyed);
        pEntry->setMessageType(CMessageID::MESSAGE_ADDRESS_BOOK | CMessageID::MESSAGE_SIM_ADDRESS);
        pEntry->SetFirstName(name);
        pEntry->AddNumber(kMobile, L"+4917000", 0);
        pEntry->setMessageID(viewer.NewMessageID());
        if (pHead)
            pHead->addMessage(pEntry);
        else
            pHead = pEntry;
    }
    return pHead;
}

} // namespace

TEST_F(COfficeTest, EntriesOfOneNameBecomeOneEntry)
{
    AddContact(Viewer(), MakeContact(L"Bo", L"", L"Lund", {{kMobile, L"123"}}));
    AddContact(Viewer(), MakeContact(L"Bo", L"", L"Lund", {{kMobile, L"123"}, {kOffice, L"456"}}));
    AddContact(Viewer(), MakeContact(L"Bo", L"", L"Lund", {{kMobile, L"789"}}));
    AddContact(Viewer(), MakeContact(L"Bo", L"", L"", {{kMobile, L"555"}}));

    const std::vector<CONTACT_RECORD> contacts =
        Contacts(Viewer().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK));
    ASSERT_EQ(contacts.size(), 2u) << "Bo alone is another name";
    const std::vector<CONTACT_NUMBER>& numbers = contacts[0].numbers;
    ASSERT_EQ(numbers.size(), 3u) << "a number held already is not added twice";
    EXPECT_EQ(numbers[1].dwType, kOffice);
    EXPECT_EQ(numbers[1].nOrdinal, 0);
    EXPECT_EQ(numbers[2].strNumber, L"789");
    EXPECT_EQ(numbers[2].nOrdinal, 1) << "the second mobile number";

    IMessageIterator* pEntries = Viewer().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK);
    ASSERT_TRUE(pEntries->More());
    IMessagePIM* pContact = ContactIn(pEntries->Current());
    ASSERT_NE(pContact, nullptr);
    CStringW number;
    EXPECT_TRUE(pContact->GetMobileNumber(number));
    EXPECT_EQ(number, L"123") << "the first of its kind";
    EXPECT_FALSE(pContact->GetResidenceNumber(number));
    pEntries->Release();
}

TEST_F(COfficeTest, TheCacheReplacesOnlyTheEntriesThatCameFromTheCard)
{
    AddContact(Viewer(), MakeContact(L"Ann", L"", L"", {{kOffice, L"111"}}, kUsersOwn));
    auto* pCache = static_cast<IPIMCache*>(Office().QueryInterface(CMessageID::IID_IPIMCache));
    ASSERT_NE(pCache, nullptr);
    int destroyed = 0;

    CBaseMessage* pChain = CardChain(Viewer(), {L"Bo", L"Cy", L"Ann"}, destroyed);
    pCache->CacheEntries(
        static_cast<IMessageIterator*>(pChain->QueryInterface(CMessageID::IID_IMessageIterator)));
    EXPECT_EQ(destroyed, 3) << "the cache took the chain over and freed it";
    EXPECT_EQ(FirstNames(Viewer()), (std::vector<std::wstring>{L"Ann", L"Bo", L"Cy"}));

    pChain = CardChain(Viewer(), {L"Cy", L"Di", L"Ann"}, destroyed);
    pCache->CacheEntries(
        static_cast<IMessageIterator*>(pChain->QueryInterface(CMessageID::IID_IMessageIterator)));
    EXPECT_EQ(FirstNames(Viewer()), (std::vector<std::wstring>{L"Ann", L"Cy", L"Di"}))
        << "Bo left the card; the user's Ann stays although the card has an Ann too";
    const std::vector<CONTACT_RECORD> contacts =
        Contacts(Viewer().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK));
    EXPECT_EQ(contacts[0].numbers.size(), 2u) << "Ann took the card's number";

    pCache->CacheEntries(nullptr);
    EXPECT_EQ(FirstNames(Viewer()), std::vector<std::wstring>{L"Ann"}) << "the card holds no entry";
}

TEST_F(COfficeTest, ACardEntryTakenInBeginsAnAddressBookThatWasNotLoaded)
{
    ASSERT_EQ(Viewer().GetAddressBookState(), ADDRESS_BOOK_NOT_LOADED);
    int destroyed = 0;
    {
        // One at a time: the entry's iterator goes to AddMessages, then the entry is destroyed.
        CCountedEntry entry(destroyed);
        entry.SetFirstName(L"Bo");
        entry.setMessageType(CMessageID::MESSAGE_ADDRESS_BOOK | CMessageID::MESSAGE_SIM_ADDRESS);
        EXPECT_EQ(Viewer().AddMessages(
                      static_cast<IMessageIterator*>(entry.QueryInterface(CMessageID::IID_IMessageIterator))),
                  1);
    }
    EXPECT_EQ(destroyed, 1) << "AddMessages only copied it";
    EXPECT_EQ(Viewer().GetAddressBookState(), ADDRESS_BOOK_LOADED);
}

TEST_F(COfficeTest, AnEntryIsEditedAndDeletedByItsId)
{
    const int id = AddContact(Viewer(), MakeContact(L"Bo", L"", L"", {{kMobile, L"123"}}, kUsersOwn));

    IMessageIterator* pEntries = Viewer().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK);
    ASSERT_TRUE(pEntries->More());
    IMessagePIM* pContact = ContactIn(pEntries->Current());
    pContact->SetFirstName(L"Bob");
    pContact->AddNumber(kMobile, L"124", 0);
    EXPECT_TRUE(Viewer().UpdateMessage(static_cast<IMessageIterator*>(
        pEntries->Current()->QueryInterface(CMessageID::IID_IMessageIterator))));
    pEntries->Release();

    std::vector<CONTACT_RECORD> contacts = Contacts(Viewer().GetMessages(CMessageID::MESSAGE_ADDRESS_BOOK));
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].strFirstName, L"Bob");
    ASSERT_EQ(contacts[0].numbers.size(), 1u) << "the number at that place was replaced";
    EXPECT_EQ(contacts[0].numbers[0].strNumber, L"124");

    EXPECT_TRUE(Office().DeleteAddressBookEntry(id));
    EXPECT_FALSE(Office().DeleteAddressBookEntry(id));
    EXPECT_EQ(Viewer().GetAddressBookState(), ADDRESS_BOOK_EMPTY)
        << "emptied by the user, so loaded and empty";
}
