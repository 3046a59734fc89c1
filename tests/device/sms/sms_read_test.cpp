// Reading messages as a caller does: the card is listed into the cache, the messages that pass the
// filter come back as headers with their texts in the caller's buffers, and a buffer too small gets the
// sizes it needs and nothing else.
#include <gtest/gtest.h>

#include "sms_card.h"
#include "support/sondrel/log_capture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
WAN_SMS_HEADER_STRUCT Filter()
{
    WAN_SMS_HEADER_STRUCT filter{};
    filter.dwVersion = 2;
    filter.dwSize = sizeof(filter);
    return filter;
}

// A caller's buffers, roomy enough for every listing here, read in one call as the card lists once.
struct Listing
{
    static constexpr size_t kHeaderAreaBytes = 8192;
    static constexpr size_t kTextAreaBytes = 4096;

    std::vector<BYTE> headerArea = std::vector<BYTE>(kHeaderAreaBytes);
    std::vector<BYTE> textArea = std::vector<BYTE>(kTextAreaBytes);
    DWORD headerBytes = 0;
    DWORD count = 0;
    DWORD textBytes = 0;

    WAN_RESULT_ENUM Read(SmsCard& card, const WAN_SMS_HEADER_STRUCT* filter = nullptr)
    {
        std::fill(headerArea.begin(), headerArea.end(), 0);
        headerBytes = static_cast<DWORD>(headerArea.size());
        count = static_cast<DWORD>(headerArea.size() / sizeof(WAN_SMS_HEADER_STRUCT));
        textBytes = static_cast<DWORD>(textArea.size());
        *Headers() = Filter();
        return card.ReadSms(&headerBytes, &count, Headers(), &textBytes, textArea.data(), filter);
    }
    WAN_SMS_HEADER_STRUCT* Headers() { return reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headerArea.data()); }
    const WAN_SMS_HEADER_STRUCT& operator[](size_t i) { return Headers()[i]; }
    bool InHeaderArea(const void* p)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        return b >= headerArea.data() + count * sizeof(WAN_SMS_HEADER_STRUCT) &&
               b < headerArea.data() + headerArea.size();
    }
    bool InTextArea(const void* p)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        return b >= textArea.data() && b < textArea.data() + textBytes;
    }
};

class SmsRead : public ::testing::Test
{
protected:
    DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    SmsCard card{features};
    Listing listing;
};

TEST_F(SmsRead, TwoPartMessageOverTwoPollsShowsOnceUnderOneNumber)
{
    card.Store(1, {.text = u"See you ", .reference = 3, .count = 2, .number = 1});
    ASSERT_EQ(listing.Read(card), WAN_RESULT_OK);
    ASSERT_EQ(listing.count, 1u);
    const DWORD number = listing[0].dwMessageId;
    EXPECT_STREQ(listing[0].pText, L"See you ");
    EXPECT_EQ(listing[0].dwStatus, WAN_SMS_STATUS_UNREAD | WAN_SMS_STATUS_INCOMPLETE);
    EXPECT_EQ(listing[0].bNew, 1);

    // The second part arrives; a poll that keeps the cache brings it.
    card.Store(2, {.text = u"at noon", .reference = 3, .count = 2, .number = 2});
    const WAN_SMS_HEADER_STRUCT smStorage = []
    {
        WAN_SMS_HEADER_STRUCT f = Filter();
        f.dwStorage = WAN_DEV_MEM_SM;
        return f;
    }();
    ASSERT_EQ(listing.Read(card, &smStorage), WAN_RESULT_OK);
    ASSERT_EQ(listing.count, 1u);
    EXPECT_EQ(listing[0].dwMessageId, number);
    EXPECT_STREQ(listing[0].pText, L"See you at noon");
    EXPECT_EQ(listing[0].dwStatus & WAN_SMS_STATUS_INCOMPLETE, 0u);
    EXPECT_EQ(listing[0].bNew, 1) << "the message grew, so it is new again";

    ASSERT_EQ(listing.Read(card, &smStorage), WAN_RESULT_OK);
    EXPECT_EQ(listing[0].bNew, 0);
    EXPECT_EQ(listing[0].dwStatus, WAN_SMS_STATUS_READ) << "handed out, it counts as read";

    EXPECT_EQ(card.DeleteSms(number), WAN_RESULT_OK);
    EXPECT_FALSE(card.Holds(1));
    EXPECT_FALSE(card.Holds(2));
    EXPECT_EQ(listing.Read(card, &smStorage), WAN_RESULT_NO_ENTRIES);
}

TEST_F(SmsRead, BufferOneByteShortGetsTheSizesAndNothingElse)
{
    card.Store(1, {.text = u"hello"});
    card.Store(2, {.text = u"ann@example.com(Lunch)at one"});

    DWORD headerBytes = 0;
    DWORD count = 0;
    DWORD textBytes = 0;
    ASSERT_EQ(card.ReadSms(&headerBytes, &count, nullptr, &textBytes, nullptr, nullptr),
              WAN_RESULT_BUFFER_TOO_SMALL);
    // Each header, and room for its eight texts: the sender (12 units with the terminator), the time stamp
    // (21) and for the second message its e-mail address (16) and subject (6), the rest empty.
    EXPECT_EQ(headerBytes,
              2 * sizeof(WAN_SMS_HEADER_STRUCT) + 2 * (12 + 21 + 6) + 2 * (12 + 21 + 16 + 6 + 4));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(textBytes, 2 * (5 + 1) + 2 * (6 + 1));
    const DWORD needed[] = {headerBytes, count, textBytes};

    struct
    {
        const char* name;
        DWORD headerShort;
        DWORD countShort;
        DWORD textShort;
    } cases[] = {{"header area", 1, 0, 0}, {"count", 0, 1, 0}, {"text area", 0, 0, 1}};
    for (const auto& c : cases)
    {
        std::vector<BYTE> headers(needed[0], 0xCD);
        std::vector<BYTE> texts(needed[2], 0xCD);
        const WAN_SMS_HEADER_STRUCT first = Filter();
        std::memcpy(headers.data(), &first, sizeof(first));
        const std::vector<BYTE> headersBefore = headers;
        headerBytes = needed[0] - c.headerShort;
        count = needed[1] - c.countShort;
        textBytes = needed[2] - c.textShort;
        EXPECT_EQ(card.ReadSms(&headerBytes, &count, reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data()),
                               &textBytes, texts.data(), &first),
                  WAN_RESULT_BUFFER_TOO_SMALL)
            << c.name;
        EXPECT_EQ(headerBytes, needed[0]) << c.name;
        EXPECT_EQ(count, needed[1]) << c.name;
        EXPECT_EQ(textBytes, needed[2]) << c.name;
        EXPECT_EQ(headers, headersBefore) << c.name;
        EXPECT_EQ(texts, std::vector<BYTE>(needed[2], 0xCD)) << c.name;
    }

    ASSERT_EQ(listing.Read(card), WAN_RESULT_OK);
    EXPECT_EQ(listing.headerBytes, needed[0]);
}

TEST_F(SmsRead, TruncatedPduIsSkippedAndTheOthersDelivered)
{
    card.Store(1, {.text = u"first"});
    const std::string whole = DeliverPdu({.text = u"second, cut short"});
    card.Store(2, whole.substr(0, whole.size() - 6));
    card.Store(3, {.text = u"third"});

    ASSERT_EQ(listing.Read(card), WAN_RESULT_OK);
    ASSERT_EQ(listing.count, 2u);
    EXPECT_STREQ(listing[0].pText, L"first");
    EXPECT_STREQ(listing[1].pText, L"third");
}

TEST_F(SmsRead, HeadersCarryTheMessageWithTheirTextsInTheCallersBuffers)
{
    card.Store(1, {.text = u"ann@example.com(Lunch)at one"});
    card.Store(2, {.text = u"plain"});
    ASSERT_EQ(listing.Read(card), WAN_RESULT_OK);
    ASSERT_EQ(listing.count, 2u);

    const WAN_SMS_HEADER_STRUCT& email = listing[0];
    EXPECT_EQ(email.dwVersion, 2u);
    EXPECT_EQ(email.dwSize, sizeof(WAN_SMS_HEADER_STRUCT));
    EXPECT_EQ(email.dwType, WAN_SMS_TYPE_EMAIL);
    EXPECT_STREQ(email.pAddress, L"ann@example.com");
    EXPECT_STREQ(email.pSubject, L"Lunch");
    EXPECT_STREQ(email.pText, L"at one");
    EXPECT_EQ(email.dwTextSize, 14u);
    EXPECT_EQ(email.pSecondAddress, nullptr);
    EXPECT_TRUE(listing.InHeaderArea(email.pAddress));
    EXPECT_TRUE(listing.InHeaderArea(email.pSubject));
    EXPECT_TRUE(listing.InTextArea(email.pText));

    const WAN_SMS_HEADER_STRUCT& plain = listing[1];
    EXPECT_EQ(plain.dwType, WAN_SMS_TYPE_SMS);
    EXPECT_STREQ(plain.pAddress, L"+4917012345");
    EXPECT_EQ(plain.pSubject, nullptr);
    EXPECT_STREQ(plain.pText, L"plain");
    EXPECT_NE(plain.dwMessageId, email.dwMessageId);
    EXPECT_EQ(plain.dwStatus, WAN_SMS_STATUS_UNREAD);
    EXPECT_EQ(plain.dwCoding, WAN_SMS_CODING_7BIT);
    EXPECT_EQ(plain.dwStorage, WAN_DEV_MEM_SM);
    EXPECT_EQ(plain.bNew, 1);
    EXPECT_EQ(plain.TimeStamp.wYear, 24);
    EXPECT_EQ(plain.TimeStamp.bMonth, 5);
    EXPECT_EQ(plain.TimeStamp.bDay, 17);
    EXPECT_EQ(plain.TimeStamp.bHour, 14);
    EXPECT_EQ(plain.TimeStamp.bMinute, 3);
    EXPECT_EQ(plain.TimeStamp.dwSeconds, 22u);
    EXPECT_EQ(plain.TimeStamp.lZone, 8);

    // Unfiltered, everything is listed afresh, through a full listing.
    EXPECT_TRUE(card.lastIndicated);
    EXPECT_TRUE(card.lastReadAll);
}

// Reads of records the cache already holds, with a listing that adds nothing.
class SmsCachedRead : public SmsRead
{
protected:
    CGsmSmsMsg& Add(int number)
    {
        CGsmSmsMsg message;
        message.m_nMessageId = number;
        message.m_bHead = true;
        message.m_bComplete = true;
        message.m_bUnlinked = false;
        message.m_dwStorage = WAN_DEV_MEM_SM;
        message.m_dwStatus = WAN_SMS_STATUS_READ;
        message.m_nCoding = WAN_SMS_CODING_7BIT;
        message.m_strText = L"text";
        return card.m_SmsCache2[card.m_SmsCache2.Add(message)];
    }
    std::vector<DWORD> NumbersRead(const WAN_SMS_HEADER_STRUCT& filter)
    {
        std::vector<DWORD> numbers;
        if (listing.Read(card, &filter) == WAN_RESULT_OK)
            for (DWORD i = 0; i < listing.count; ++i)
                numbers.push_back(listing[i].dwMessageId);
        return numbers;
    }
};

TEST_F(SmsCachedRead, FiltersChooseWhatIsListed)
{
    using Numbers = std::vector<DWORD>;
    struct
    {
        const char* name;
        void (*set)(WAN_SMS_HEADER_STRUCT&);
        Numbers numbers;
    } cases[] = {
        {"no field set", [](WAN_SMS_HEADER_STRUCT&) {}, {1, 2, 3}},
        {"storage", [](WAN_SMS_HEADER_STRUCT& f) { f.dwStorage = WAN_DEV_MEM_ME; }, {2}},
        {"only new", [](WAN_SMS_HEADER_STRUCT& f) { f.bNew = 1; }, {2}},
        {"no e-mail", [](WAN_SMS_HEADER_STRUCT& f) { f.dwType = WAN_SMS_TYPE_SMS; }, {1, 2}},
        {"e-mail admitted", [](WAN_SMS_HEADER_STRUCT& f) { f.dwType = WAN_SMS_TYPE_EMAIL; }, {1, 2, 3}},
        {"number", [](WAN_SMS_HEADER_STRUCT& f) { f.dwMessageId = 2; }, {2}},
        {"incomplete only", [](WAN_SMS_HEADER_STRUCT& f) { f.dwStatus = WAN_SMS_STATUS_INCOMPLETE; }, {2}},
        {"incomplete and read",
         [](WAN_SMS_HEADER_STRUCT& f) { f.dwStatus = WAN_SMS_STATUS_INCOMPLETE | WAN_SMS_STATUS_READ; },
         {}},
        {"received",
         [](WAN_SMS_HEADER_STRUCT& f) { f.dwStatus = WAN_SMS_STATUS_READ | WAN_SMS_STATUS_UNREAD; },
         {1, 2}},
        {"coding", [](WAN_SMS_HEADER_STRUCT& f) { f.dwCoding = WAN_SMS_CODING_UCS2; }, {2}},
        {"class", [](WAN_SMS_HEADER_STRUCT& f) { f.dwClass = 1 << 1; }, {2}},
        {"sender", [](WAN_SMS_HEADER_STRUCT& f) { f.pAddress = const_cast<wchar_t*>(L"+111"); }, {1}},
        {"destination left out",
         [](WAN_SMS_HEADER_STRUCT& f) { f.pSecondAddress = const_cast<wchar_t*>(L"+333"); },
         {1, 2}},
        {"empty texts filter nothing",
         [](WAN_SMS_HEADER_STRUCT& f)
         {
             f.pAddress = const_cast<wchar_t*>(L"");
             f.pSecondAddress = const_cast<wchar_t*>(L"");
         },
         {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        card.m_SmsCache2.RemoveAll();
        CGsmSmsMsg& read = Add(1);
        read.m_strOriginAddress = L"+111";
        read.m_bReported = true;
        CGsmSmsMsg& unread = Add(2);
        unread.m_dwStorage = WAN_DEV_MEM_ME;
        unread.m_dwStatus = WAN_SMS_STATUS_UNREAD;
        // The first part of two, the second still missing.
        unread.m_bComplete = false;
        unread.m_nPartCount = 2;
        unread.m_nPartNumber = 1;
        unread.m_strUserData = L"text";
        unread.m_PartTable.Add(1);
        unread.m_PartTable.Add(CGsmSmsMsg::kNoIndex);
        unread.m_nCoding = WAN_SMS_CODING_UCS2;
        unread.m_nClass = 1 << 1;
        CGsmSmsMsg& email = Add(3);
        email.m_dwStatus = WAN_SMS_STATUS_SENT;
        email.m_bEmail = true;
        email.m_strDestAddress = L"+333";
        email.m_bReported = true;
        CGsmSmsMsg& part = Add(3);
        part.m_bHead = false;
        part.m_bAbsorbed = true;

        WAN_SMS_HEADER_STRUCT filter = Filter();
        c.set(filter);
        EXPECT_EQ(NumbersRead(filter), c.numbers) << c.name;
    }
}

TEST_F(SmsCachedRead, TimeStampTextsBecomeFields)
{
    CLogCapture log;
    struct
    {
        const wchar_t* text;
        WORD year;
        BYTE month;
        BYTE hour;
        LONG zone;
        bool logged;
    } cases[] = {
        {L"07/12/20,14:35:20-04", 7, 12, 14, -4, false},
        {L"07/12/20,14:35:20+04", 7, 12, 14, 4, false},
        {L"07/12/20", 7, 12, 0, 0, true},
        {L"", 0, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        log.Clear();
        card.m_SmsCache2.RemoveAll();
        Add(1).m_strTimeStamp = c.text;
        const WAN_SMS_HEADER_STRUCT all = Filter();
        ASSERT_EQ(listing.Read(card, &all), WAN_RESULT_OK);
        const WAN_SMS_TIME_STRUCT& time = listing[0].TimeStamp;
        EXPECT_EQ(time.wYear, c.year) << c.text;
        EXPECT_EQ(time.bMonth, c.month) << c.text;
        EXPECT_EQ(time.bHour, c.hour) << c.text;
        EXPECT_EQ(time.lZone, c.zone) << c.text;
        const std::string line =
            "GprsDevice: Invalid timestamp format: " + std::string(CString(c.text).GetString());
        EXPECT_EQ(log.HasLine("GSM DEVICE", line.c_str()), c.logged) << c.text;
    }
}

TEST_F(SmsRead, ArgumentsAreCheckedBeforeTheCardIsRead)
{
    DWORD headerBytes = sizeof(WAN_SMS_HEADER_STRUCT);
    DWORD count = 1;
    DWORD textBytes = 2;
    WAN_SMS_HEADER_STRUCT headers[1] = {Filter()};
    BYTE texts[2];
    WAN_SMS_HEADER_STRUCT wrongVersion = Filter();
    wrongVersion.dwVersion = 1;
    EXPECT_EQ(card.ReadSms(nullptr, &count, headers, &textBytes, texts, nullptr),
              WAN_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(card.ReadSms(&headerBytes, nullptr, headers, &textBytes, texts, nullptr),
              WAN_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(card.ReadSms(&headerBytes, &count, nullptr, &textBytes, texts, nullptr),
              WAN_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(card.ReadSms(&headerBytes, &count, headers, &textBytes, nullptr, nullptr),
              WAN_RESULT_INVALID_PARAMETER);
    EXPECT_EQ(card.ReadSms(&headerBytes, &count, headers, &textBytes, texts, &wrongVersion),
              WAN_RESULT_INVALID_VERSION);
    EXPECT_EQ(card.ReadSms(&headerBytes, &count, &wrongVersion, &textBytes, texts, nullptr),
              WAN_RESULT_INVALID_VERSION);
    EXPECT_EQ(card.reads, 0);

    card.m_bSmsReady = 0;
    EXPECT_EQ(card.ReadSms(&headerBytes, &count, headers, &textBytes, texts, nullptr),
              WAN_RESULT_DEVICE_NOT_OPEN);
}

TEST_F(SmsRead, NothingToListIsNoEntriesAndAnUnreadableCardAFailure)
{
    EXPECT_EQ(listing.Read(card), WAN_RESULT_NO_ENTRIES);
    EXPECT_EQ(listing.headerBytes, 0u);
    EXPECT_EQ(listing.count, 0u);
    EXPECT_EQ(listing.textBytes, 0u);

    card.readFails = true;
    EXPECT_EQ(listing.Read(card), WAN_RESULT_FAILED);
}
} // namespace
