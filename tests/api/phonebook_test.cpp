#include <gtest/gtest.h>

#include <cwchar>

#include <wan/wan_phonebook.h>

namespace
{
PHONEBOOK_NUMBER Number(const wchar_t* digits)
{
    PHONEBOOK_NUMBER number{};
    std::wcsncpy(number.szNumber, digits, PHONEBOOK_NUMBER_CHARS - 1);
    number.dwTypeOfAddress = digits[0] == L'+' ? PHONEBOOK_TOA_INTERNATIONAL : PHONEBOOK_TOA_OTHER;
    return number;
}

// An entry as a caller builds it: its own number list, which the container copies.
struct Entry
{
    PHONEBOOK_ENTRY record{};
    CPhonebookNumberArray numbers;

    Entry(DWORD storage, int index, const wchar_t* name, std::initializer_list<const wchar_t*> digits)
    {
        record.dwStorage = storage;
        record.nIndex = index;
        std::wcsncpy(record.szName, name, PHONEBOOK_NAME_CHARS - 1);
        for (const wchar_t* d : digits)
        {
            PHONEBOOK_NUMBER n = Number(d);
            numbers.Add(n);
        }
        record.dwNumCount = static_cast<DWORD>(numbers.GetSize());
        record.pNumbers = &numbers;
    }
};

std::vector<std::wstring> NumbersOf(CPhonebook& book, int i)
{
    CPhonebookNumberArray list;
    PHONEBOOK_ENTRY out{};
    out.pNumbers = &list;
    EXPECT_TRUE(book.GetEntry(i, &out));
    std::vector<std::wstring> result;
    for (INT_PTR k = 0; k < list.GetSize(); ++k)
        result.push_back(list[k].szNumber);
    return result;
}

PHONEBOOK_ENTRY Flags(CPhonebook& book, int i)
{
    CPhonebookNumberArray list;
    PHONEBOOK_ENTRY out{};
    out.pNumbers = &list;
    book.GetEntry(i, &out);
    out.pNumbers = nullptr;
    return out;
}
} // namespace

TEST(Phonebook, SameNameMergesAndAppendCopiesOnlyTheLiveEntry)
{
    CPhonebook book;
    Entry a(WAN_DEV_MEM_SM, 0, L"Anna", {L"+4930123"});
    Entry b(WAN_DEV_MEM_SM, 0, L"Anna", {L"0171555"});
    EXPECT_EQ(book.AddEntry(&a.record), 0);
    EXPECT_EQ(book.AddEntry(&b.record), 1);

    ASSERT_EQ(book.GetCount(), 2);
    EXPECT_EQ(NumbersOf(book, 0), (std::vector<std::wstring>{L"+4930123", L"0171555"}));
    EXPECT_TRUE(Flags(book, 0).bModified);
    EXPECT_EQ(NumbersOf(book, 1), (std::vector<std::wstring>{L"0171555"}));
    EXPECT_TRUE(Flags(book, 1).bMerged);

    CPhonebook view;
    view.Append(book);
    ASSERT_EQ(view.GetCount(), 1);
    EXPECT_EQ(NumbersOf(view, 0).size(), 2u);
}

TEST(Phonebook, SameLocationReplacesInPlace)
{
    CPhonebook book;
    Entry first(WAN_DEV_MEM_SM, 3, L"Ben", {L"111"});
    Entry other(WAN_DEV_MEM_ME, 3, L"Cleo", {L"222"});
    Entry replacement(WAN_DEV_MEM_SM, 3, L"Bert", {L"333"});
    book.AddEntry(&first.record);
    book.AddEntry(&other.record);

    EXPECT_EQ(book.AddEntry(&replacement.record), 0);
    EXPECT_EQ(book.GetCount(), 2);
    EXPECT_STREQ(Flags(book, 0).szName, L"Bert");
    EXPECT_EQ(NumbersOf(book, 0), (std::vector<std::wstring>{L"333"}));
    EXPECT_TRUE(Flags(book, 0).bModified);
}

TEST(Phonebook, EntriesOwnTheirListsAndIndicesAreChecked)
{
    CPhonebook book;
    {
        Entry temporary(WAN_DEV_MEM_SM, 1, L"Dora", {L"444"});
        book.AddEntry(&temporary.record);
    }
    EXPECT_EQ(NumbersOf(book, 0), (std::vector<std::wstring>{L"444"}));

    PHONEBOOK_ENTRY withoutList{};
    EXPECT_TRUE(book.GetEntry(0, &withoutList));
    EXPECT_EQ(withoutList.szName[0], L'\0');
    EXPECT_TRUE(book.GetEntry(0, nullptr));
    EXPECT_FALSE(book.GetEntry(1, &withoutList));
    EXPECT_FALSE(book.GetEntry(-1, &withoutList));
    EXPECT_TRUE(book.RemoveEntry(-1));
    EXPECT_TRUE(book.RemoveEntry(5));
    EXPECT_EQ(book.GetCount(), 1);
    EXPECT_TRUE(book.RemoveEntry(0));
    EXPECT_EQ(book.GetCount(), 0);
}

TEST(Phonebook, MarkAllDeleteTouchesOnlyTheMaskedStorages)
{
    CPhonebook book;
    Entry sim(WAN_DEV_MEM_SM, 1, L"Sim", {L"1"});
    Entry phone(WAN_DEV_MEM_ME, 1, L"Phone", {L"2"});
    book.AddEntry(&sim.record);
    book.AddEntry(&phone.record);
    book.MarkAllDelete(WAN_DEV_MEM_SM);
    EXPECT_TRUE(Flags(book, 0).bDelete);
    EXPECT_FALSE(Flags(book, 1).bDelete);
}

TEST(Phonebook, LimitsArePerStorageAndTheLaterRecordWins)
{
    CPhonebook book;
    PHONEBOOK_INFO info{};
    EXPECT_FALSE(book.GetLimits(WAN_DEV_MEM_SM, &info));
    EXPECT_FALSE(book.SetLimits(0, &info));
    EXPECT_FALSE(book.SetLimits(WAN_DEV_MEM_SM, nullptr));

    info.dwHighestIndex = 100;
    EXPECT_TRUE(book.SetLimits(WAN_DEV_MEM_SM, &info));
    info.dwHighestIndex = 250;
    EXPECT_TRUE(book.SetLimits(WAN_DEV_MEM_SM, &info));
    PHONEBOOK_INFO read{};
    EXPECT_TRUE(book.GetLimits(WAN_DEV_MEM_SM, &read));
    EXPECT_EQ(read.dwHighestIndex, 250u);
    EXPECT_FALSE(book.GetLimits(WAN_DEV_MEM_ME, &read));
    EXPECT_FALSE(book.GetLimits(WAN_DEV_MEM_SM, nullptr));
}
