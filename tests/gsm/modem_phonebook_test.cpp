// Phonebooks over AT: the storages the card offers, their limits, entries read in batches until the used
// ones are in, texts with commas and beyond Latin-1 (in UCS2 on the cards that need it), and writes that
// count every command and refuse texts that would change them.
#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"

#include <string>

using namespace gsmtest;

namespace
{

constexpr DWORD CARD_TYPE_PHONEBOOK_UCS2 = 0x20;
constexpr DWORD CARD_TYPE_PHONEBOOK_SUFFIX = 0x40;

PHONEBOOK_NUMBER Number(const wchar_t* digits, DWORD kind = PHONEBOOK_NUMBER_MOBILE)
{
    PHONEBOOK_NUMBER number = {};
    number.dwKind = kind;
    wcsncpy(number.szNumber, digits, PHONEBOOK_NUMBER_CHARS - 1);
    number.dwTypeOfAddress = digits[0] == L'+' ? PHONEBOOK_TOA_INTERNATIONAL : PHONEBOOK_TOA_OTHER;
    return number;
}

class PhonebookTest : public GsmModemTest
{
protected:
    void Store(int index, const std::string& number, const std::u16string& text)
    {
        m_card.WithState(
            [&](rig::CSimCardState& s) {
                s.phonebook.storages["SM"].entries[index] = {number, number[0] == '+' ? 145 : 129, text};
            });
    }

    std::vector<PHONEBOOK_ENTRY> Read(CPhonebook& phonebook)
    {
        std::vector<PHONEBOOK_ENTRY> entries;
        for (int i = 0; i < phonebook.GetCount(); ++i)
        {
            PHONEBOOK_ENTRY entry = {};
            CPhonebookNumberArray numbers;
            entry.pNumbers = &numbers;
            phonebook.GetEntry(i, &entry);
            m_numbers.push_back({});
            for (INT_PTR n = 0; n < numbers.GetSize(); ++n)
                m_numbers.back().push_back(numbers[n]);
            entry.pNumbers = nullptr;
            entries.push_back(entry);
        }
        return entries;
    }

    // A new entry of the SIM with these numbers, held in m_write.
    PHONEBOOK_ENTRY& NewEntry(const wchar_t* name, std::initializer_list<PHONEBOOK_NUMBER> numbers)
    {
        m_writeNumbers.RemoveAll();
        for (PHONEBOOK_NUMBER number : numbers)
            m_writeNumbers.Add(number);
        m_write = {};
        m_write.dwStorage = WAN_DEV_MEM_SM;
        wcscpy(m_write.szName, name);
        m_write.pNumbers = &m_writeNumbers;
        return m_write;
    }

    std::vector<std::vector<PHONEBOOK_NUMBER>> m_numbers; // of each entry Read returned
    CPhonebookNumberArray m_writeNumbers;
    PHONEBOOK_ENTRY m_write = {};
};

} // namespace

TEST_F(PhonebookTest, TheStoragesAndLimitsAreThoseTheCardOffersAndTheCallerReads)
{
    Start();
    EXPECT_EQ(m_device->GetPhonebookMems(), DWORD(WAN_DEV_MEM_SM | WAN_DEV_MEM_ME | WAN_DEV_MEM_ON));
    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_device->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    EXPECT_EQ(info.dwStorage, DWORD(WAN_DEV_MEM_SM));
    EXPECT_EQ(info.dwHighestIndex, 250u);
    EXPECT_EQ(info.dwNumberLength, 40u); // the card's 80, capped
    EXPECT_EQ(info.dwTextLength, 18u);
    EXPECT_EQ(info.dwTextFields, 1u);
    EXPECT_FALSE(info.bGroupSupported);
}

TEST_F(PhonebookTest, ReadingStopsOnceTheUsedEntriesAreInAndNamesKeepTheirCommas)
{
    Start();
    Store(1, "+491711234567", u"Doe, John");
    Store(7, "0301234", u"Office (main)");
    Store(9, "112", u"Emergency");
    CPhonebook phonebook;
    ASSERT_TRUE(m_device->GetPhonebookEntries(WAN_DEV_MEM_SM, phonebook));
    EXPECT_TRUE(m_card.WasReceived("AT+CPBR=1,100"));
    EXPECT_FALSE(m_card.WasReceived("AT+CPBR=101,200"));
    const std::vector<PHONEBOOK_ENTRY> entries = Read(phonebook);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_STREQ(entries[0].szName, L"Doe, John");
    EXPECT_EQ(entries[0].nIndex, 1);
    ASSERT_EQ(m_numbers[0].size(), 1u);
    EXPECT_STREQ(m_numbers[0][0].szNumber, L"+491711234567");
    EXPECT_EQ(m_numbers[0][0].dwTypeOfAddress, 145u);
    EXPECT_EQ(m_numbers[0][0].dwTag, 1u);
    EXPECT_EQ(m_numbers[0][0].dwKind, DWORD(PHONEBOOK_NUMBER_MOBILE));
    EXPECT_STREQ(entries[1].szName, L"Office (main)");
}

TEST_F(PhonebookTest, AUcs2PhonebookIsReadAndWrittenAndTheCharacterSetRestored)
{
    m_features.CardType = CARD_TYPE_PHONEBOOK_UCS2;
    Start();
    Store(3, "+4930123", u"J\u00fcrgen \u03a9, Dr.");
    CPhonebook phonebook;
    ASSERT_TRUE(m_device->GetPhonebookEntries(WAN_DEV_MEM_SM, phonebook));
    EXPECT_TRUE(m_card.WasReceived("AT+CSCS=\"UCS2\""));
    EXPECT_TRUE(m_card.WasReceived("AT+CSCS=\"00470053004D\"")); // back to GSM, said in UCS2
    EXPECT_EQ(m_card.State().characterSet, "GSM");
    const std::vector<PHONEBOOK_ENTRY> entries = Read(phonebook);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].szName, L"J\u00fcrgen \u03a9, Dr.");
    EXPECT_STREQ(m_numbers[0][0].szNumber, L"+4930123");

    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_device->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    ASSERT_TRUE(
        m_device->WritePhonebookEntry(&NewEntry(L"\u674e\u5a1c", {Number(L"+8613912345678")}), &info));
    const rig::CSimCardState state = m_card.State();
    EXPECT_EQ(state.characterSet, "GSM");
    ASSERT_EQ(state.phonebook.storages.at("SM").entries.count(1), 1u);
    EXPECT_EQ(state.phonebook.storages.at("SM").entries.at(1).text, u"\u674e\u5a1c");
    EXPECT_EQ(state.phonebook.storages.at("SM").entries.at(1).number, "+8613912345678");
}

TEST_F(PhonebookTest, AUcs2NameWrittenIntoAnEmptyStorageArrivesWhole)
{
    m_features.CardType = CARD_TYPE_PHONEBOOK_UCS2;
    Start();
    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_device->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    ASSERT_TRUE(m_device->WritePhonebookEntry(&NewEntry(L"\u0396\u03c9\u03ae", {Number(L"0302")}), &info));
    const rig::CSimCardState state = m_card.State();
    EXPECT_EQ(state.characterSet, "GSM");
    ASSERT_EQ(state.phonebook.storages.at("SM").entries.count(1), 1u);
    EXPECT_EQ(state.phonebook.storages.at("SM").entries.at(1).text, u"\u0396\u03c9\u03ae");
}

TEST_F(PhonebookTest, TheKindOfANumberTravelsInTheTextSuffix)
{
    m_features.CardType = CARD_TYPE_PHONEBOOK_SUFFIX;
    Start();
    Store(5, "+4930123", u"X/W");
    Store(6, "0301", u"Y");
    Store(8, "0302", u"");
    CPhonebook phonebook;
    ASSERT_TRUE(m_device->GetPhonebookEntries(WAN_DEV_MEM_SM, phonebook));
    const std::vector<PHONEBOOK_ENTRY> entries = Read(phonebook);
    // The nameless location is no entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].szName, L"X");
    EXPECT_EQ(m_numbers[0][0].dwKind, DWORD(PHONEBOOK_NUMBER_WORK));
    EXPECT_EQ(m_numbers[0][0].dwTag, 5u);
    EXPECT_EQ(m_numbers[1][0].dwKind, DWORD(PHONEBOOK_NUMBER_OTHER));

    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_device->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    ASSERT_TRUE(m_device->WritePhonebookEntry(
        &NewEntry(L"A name longer than eighteen", {Number(L"0301", PHONEBOOK_NUMBER_FAX)}), &info));
    EXPECT_EQ(m_card.State().phonebook.storages.at("SM").entries.at(1).text, u"A name longer th/F");
}

TEST_F(PhonebookTest, EveryWriteCountsAndTextsThatWouldChangeTheCommandAreRefused)
{
    Start();
    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_device->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    info.dwTextLength = 40; // more than the card takes: the first write is refused
    PHONEBOOK_ENTRY& entry = NewEntry(L"Twenty-five characters!!", {Number(L"+4930123"), Number(L"0301")});
    m_card.ClearReceived();
    m_card.Answer("AT+CPBW=,\"+4930123\"*", "+CME ERROR: 24");
    EXPECT_FALSE(m_device->WritePhonebookEntry(&entry, &info));
    // One command a number, each at the first free location.
    int writes = 0;
    for (const std::string& line : m_card.Received())
        writes += line.rfind("AT+CPBW=,", 0) == 0;
    EXPECT_EQ(writes, 2);

    for (const wchar_t* name : {L"Evil\",129,\"x\";+CFUN=0", L"line\rend"})
    {
        m_card.ClearReceived();
        wcscpy(entry.szName, name);
        EXPECT_FALSE(m_device->WritePhonebookEntry(&entry, &info));
        EXPECT_FALSE(m_card.WasReceived("AT+CPBW"));
    }
    wcscpy(entry.szName, L"Fine");
    wcscpy(m_writeNumbers[0].szNumber, L"+49\";+CFUN=0");
    m_writeNumbers.RemoveAt(1);
    EXPECT_FALSE(m_device->WritePhonebookEntry(&entry, &info));
    EXPECT_FALSE(m_card.WasReceived("AT+CPBW"));
    EXPECT_EQ(m_card.State().radio, 1);
}

TEST_F(PhonebookTest, AnInternationalNumberListedWithoutItsPlusKeepsItBothWays)
{
    m_card.WithState([](rig::CSimCardState& s) { s.ways.internationalWithoutPlus = true; });
    Start();
    Store(1, "+4915550001", u"Anna");
    Store(2, "030123", u"Ben");
    CPhonebook phonebook;
    ASSERT_TRUE(m_device->GetPhonebookEntries(WAN_DEV_MEM_SM, phonebook));
    Read(phonebook);
    ASSERT_EQ(m_numbers.size(), 2u);
    EXPECT_STREQ(m_numbers[0][0].szNumber, L"+4915550001");
    EXPECT_EQ(m_numbers[0][0].dwTypeOfAddress, PHONEBOOK_TOA_INTERNATIONAL);
    EXPECT_STREQ(m_numbers[1][0].szNumber, L"030123");

    // Written back as read, it stays international on the card.
    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_device->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    ASSERT_TRUE(m_device->WritePhonebookEntry(&NewEntry(L"Anna", {m_numbers[0][0]}), &info));
    const rig::CPhonebookEntry stored = m_card.State().phonebook.storages.at("SM").entries.at(3);
    EXPECT_EQ(stored.number, "+4915550001");
    EXPECT_EQ(stored.type, 145);
}

TEST_F(PhonebookTest, NumbersAsAnAddressBookWritesThemReachTheCardAsDigits)
{
    Start();
    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_device->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    ASSERT_TRUE(
        m_device->WritePhonebookEntry(&NewEntry(L"Grouped", {Number(L"+49 (171) 123-45.67")}), &info));
    EXPECT_TRUE(m_card.WasReceived("AT+CPBW=,\"+491711234567\",145,\"Grouped\""));

    // What is no separator is still refused, and nothing is sent.
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->WritePhonebookEntry(&NewEntry(L"Letters", {Number(L"0171 CALL-ME")}), &info));
    EXPECT_FALSE(m_card.WasReceived("AT+CPBW"));
}

TEST_F(PhonebookTest, AWriteTheCardRefusesIsFalseAndLeavesTheStorageAsItWas)
{
    m_card.WithState([](rig::CSimCardState& s) { s.ways.phonebookWriteError = 20; }); // memory full
    Start();
    Store(4, "0301", u"Kept");
    PHONEBOOK_INFO info = {};
    ASSERT_TRUE(m_device->GetPhonebookInfo(WAN_DEV_MEM_SM, &info));
    EXPECT_FALSE(m_device->WritePhonebookEntry(&NewEntry(L"New", {Number(L"0302")}), &info));
    const rig::CSimCardState state = m_card.State();
    ASSERT_EQ(state.phonebook.storages.at("SM").entries.size(), 1u);
    EXPECT_EQ(state.phonebook.storages.at("SM").entries.at(4).text, u"Kept");
}
