// The message cache: joining the parts of concatenated messages, recognising a part stored twice,
// splitting e-mail relay texts, and deleting a message without leaving stale indices behind.
#include <gtest/gtest.h>

#include "sms_card.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const wchar_t kSender[] = L"+4917012345";

// A part as a PDU listing decodes it; equal user data gives an equal digest.
CGsmSmsMsg Part(int index, int reference, int count, int number, const wchar_t* userData)
{
    CGsmSmsMsg part;
    part.m_dwStorage = WAN_DEV_MEM_SM;
    part.m_nStorageIndex = index;
    part.m_dwStatus = WAN_SMS_STATUS_UNREAD;
    part.m_nConcatRef = reference;
    part.m_nPartCount = count;
    part.m_nPartNumber = number;
    part.m_strOriginAddress = kSender;
    part.m_strUserData = userData;
    part.m_Digest.Compute(reinterpret_cast<const BYTE*>(userData), static_cast<int>(wcslen(userData) * 2));
    return part;
}

std::vector<INT_PTR> Heads(const CSmsMessageArray& messages)
{
    std::vector<INT_PTR> heads;
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
        if (messages[i].m_bHead)
            heads.push_back(i);
    return heads;
}

// The head of the message that holds the text.
const CGsmSmsMsg* HeadWithText(const CSmsMessageArray& messages, const wchar_t* text)
{
    for (INT_PTR i : Heads(messages))
        if (messages[i].m_strText == text)
            return &messages[i];
    return nullptr;
}

class SmsCache : public ::testing::Test
{
protected:
    DEVICE_FEATURE_STRUCT features = DefaultFeatures();
    SmsCard card{features};
    CSmsMessageArray messages;
};

TEST_F(SmsCache, PartsJoinUnderOneNumber)
{
    messages.Add(Part(1, 7, 2, 1, L"Hello "));
    messages.Add(Part(2, 7, 2, 2, L"world"));
    card.ConcatenateMessages(messages);

    ASSERT_EQ(Heads(messages), std::vector<INT_PTR>{0});
    const CGsmSmsMsg& head = messages[0];
    EXPECT_EQ(head.m_strText, L"Hello world");
    EXPECT_TRUE(head.m_bComplete);
    EXPECT_GT(head.m_nMessageId, 0);
    EXPECT_EQ(messages[1].m_nMessageId, head.m_nMessageId);
    EXPECT_TRUE(messages[1].m_bAbsorbed);
}

TEST_F(SmsCache, IncompleteMessageGrowsUnderItsNumber)
{
    messages.Add(Part(1, 9, 3, 1, L"a"));
    messages.Add(Part(3, 9, 3, 3, L"c"));
    card.ConcatenateMessages(messages);
    ASSERT_EQ(Heads(messages).size(), 1u);
    CGsmSmsMsg& head = messages[Heads(messages)[0]];
    EXPECT_EQ(head.m_strText, L"ac");
    EXPECT_FALSE(head.m_bComplete);
    const int number = head.m_nMessageId;
    head.m_bReported = true;

    // Nothing new: the message stays as it was handed out.
    card.ConcatenateMessages(messages);
    EXPECT_TRUE(messages[Heads(messages)[0]].m_bReported);

    messages.Add(Part(2, 9, 3, 2, L"b"));
    card.ConcatenateMessages(messages);
    ASSERT_EQ(Heads(messages).size(), 1u);
    const CGsmSmsMsg& grown = messages[Heads(messages)[0]];
    EXPECT_EQ(grown.m_strText, L"abc");
    EXPECT_TRUE(grown.m_bComplete);
    EXPECT_FALSE(grown.m_bReported) << "the grown message is handed out again";
    EXPECT_EQ(grown.m_nMessageId, number);
    EXPECT_EQ(messages[2].m_nMessageId, number);
}

TEST_F(SmsCache, PartStoredTwiceIsListedOnce)
{
    messages.Add(Part(1, 4, 2, 1, L"first "));
    messages.Add(Part(5, 4, 2, 1, L"first "));
    messages.Add(Part(2, 4, 2, 2, L"second"));
    card.ConcatenateMessages(messages);

    ASSERT_EQ(Heads(messages).size(), 1u);
    const CGsmSmsMsg& head = messages[Heads(messages)[0]];
    EXPECT_EQ(head.m_strText, L"first second");
    EXPECT_TRUE(head.m_bComplete);
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
        EXPECT_EQ(messages[i].m_nMessageId, head.m_nMessageId) << "record " << i;
}

TEST_F(SmsCache, PartsWithoutASlotStandAsMessagesOfTheirOwn)
{
    struct
    {
        int count;
        int number;
    } cases[] = {{2, 3}, {300, 1}, {2, 0}, {-4, -1}};
    for (const auto& c : cases)
        messages.Add(Part(static_cast<int>(messages.GetSize()), 5, c.count, c.number, L"text"));
    card.ConcatenateMessages(messages);

    EXPECT_EQ(Heads(messages).size(), std::size(cases));
    for (INT_PTR i = 0; i < messages.GetSize(); ++i)
    {
        EXPECT_EQ(messages[i].m_strText, L"text") << "record " << i;
        EXPECT_TRUE(messages[i].m_PartTable.IsEmpty()) << "record " << i;
    }
}

TEST_F(SmsCache, IndicesFromADriverAreBoundedByTheArray)
{
    // A head whose table and chains point outside the array and round in a circle.
    CGsmSmsMsg head = Part(1, 3, 2, 1, L"one ");
    head.m_PartTable.Add(0);
    head.m_PartTable.Add(99);
    head.m_bUnlinked = false;
    head.m_nNextDuplicate = 1;
    CGsmSmsMsg loop = Part(8, 6, 0, 0, L"loop");
    loop.m_nNextDuplicate = 0;
    messages.Add(head);
    messages.Add(loop);
    messages.Add(Part(2, 3, 2, 2, L"two"));

    card.ConcatenateMessages(messages);
    const CGsmSmsMsg& joined = messages[0];
    EXPECT_EQ(joined.m_strText, L"one two");
    EXPECT_TRUE(joined.m_bComplete);
}

TEST(SmsEmailBody, RelayTextsSplitIntoAddressSubjectAndText)
{
    struct
    {
        const wchar_t* text;
        bool email;
        const wchar_t* address;
        const wchar_t* subject;
        const wchar_t* rest;
    } cases[] = {
        {L"ann@example.com See you", true, L"ann@example.com", L"", L" See you"},
        {L"##hello#body", false, L"", L"hello", L"body"},
        {L"ann@example.com(s)body", true, L"ann@example.com", L"s", L"body"},
        {L"ann@example.com##Lunch#at one", true, L"ann@example.com", L"Lunch", L"at one"},
        {L"(x) a leading subject in any SMS", false, L"", L"x", L" a leading subject in any SMS"},
        {L"##no closing mark", false, L"", L"", L"##no closing mark"},
        {L"(unclosed", false, L"", L"", L"(unclosed"},
        {L"not an address here", false, L"", L"", L"not an address here"},
        {L"noblanksatall", false, L"", L"", L"noblanksatall"},
        {L"", false, L"", L"", L""},
    };
    for (const auto& c : cases)
    {
        CGsmSmsMsg message;
        message.m_strText = c.text;
        message.m_strSubject = L"stale";
        GprsDevice::ParseSmsMessageBody(message);
        EXPECT_EQ(message.m_bEmail, c.email) << c.text;
        EXPECT_EQ(message.m_strEmailAddress, c.address) << c.text;
        EXPECT_EQ(message.m_strSubject, c.subject) << c.text;
        EXPECT_EQ(message.m_strText, c.rest) << c.text;
        EXPECT_EQ(message.m_nTextLength, static_cast<int>(wcslen(c.rest))) << c.text;
    }
}

TEST_F(SmsCache, EmailAddressSurvivesAPassThatAddsNothing)
{
    messages.Add(Part(1, 2, 2, 1, L"ann@example.com Lunch?"));
    card.ConcatenateMessages(messages);
    card.ConcatenateMessages(messages);

    const CGsmSmsMsg& head = messages[0];
    EXPECT_TRUE(head.m_bEmail);
    EXPECT_EQ(head.m_strEmailAddress, L"ann@example.com");
    EXPECT_EQ(head.m_strText, L" Lunch?");
}

// Deleting through the device, with the card's driver removing records from the cache.
class SmsDeletion : public SmsCache
{
protected:
    void List()
    {
        bool indicated = true;
        bool all = true;
        card.SmsReadMessages(card.m_SmsCache2, indicated, all);
    }
    int NumberOf(const wchar_t* text)
    {
        const CGsmSmsMsg* head = HeadWithText(card.m_SmsCache2, text);
        return head ? head->m_nMessageId : -1;
    }
    // Every index in a part table or chain points at a record of the part it stands for.
    void ExpectTablesPointAtTheirParts()
    {
        const CSmsMessageArray& cache = card.m_SmsCache2;
        for (INT_PTR i = 0; i < cache.GetSize(); ++i)
        {
            const CGsmSmsMsg& record = cache[i];
            for (INT_PTR slot = 0; slot < record.m_PartTable.GetSize(); ++slot)
            {
                const int part = record.m_PartTable[slot];
                if (part == CGsmSmsMsg::kNoIndex)
                    continue;
                ASSERT_TRUE(part >= 0 && part < cache.GetSize()) << "record " << i;
                EXPECT_EQ(cache[part].m_nPartNumber, slot + 1) << "record " << i;
                EXPECT_EQ(cache[part].m_nConcatRef, record.m_nConcatRef) << "record " << i;
            }
            if (record.m_nNextDuplicate != CGsmSmsMsg::kNoIndex)
            {
                ASSERT_TRUE(record.m_nNextDuplicate >= 0 && record.m_nNextDuplicate < cache.GetSize());
                EXPECT_TRUE(cache[record.m_nNextDuplicate].m_Digest.Equals(record.m_Digest));
            }
        }
    }
};

TEST_F(SmsDeletion, DeletingAMessageDeletesEveryPartAndMendsTheOthers)
{
    card.Store(1, {.text = u"A1 ", .reference = 1, .count = 2, .number = 1});
    card.Store(2, {.text = u"B1 ", .reference = 2, .count = 2, .number = 1});
    card.Store(3, {.text = u"A2", .reference = 1, .count = 2, .number = 2});
    card.Store(4, {.text = u"B2", .reference = 2, .count = 2, .number = 2});
    List();
    const int a = NumberOf(L"A1 A2");
    const int b = NumberOf(L"B1 B2");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

    EXPECT_EQ(card.DeleteSms(static_cast<DWORD>(a)), WAN_RESULT_OK);
    std::sort(card.deletedIndices.begin(), card.deletedIndices.end());
    EXPECT_EQ(card.deletedIndices, (std::vector<int>{1, 3}));
    ExpectTablesPointAtTheirParts();
    EXPECT_EQ(NumberOf(L"B1 B2"), b);

    // The next listing finds the same message at the same number.
    List();
    EXPECT_EQ(Heads(card.m_SmsCache2).size(), 1u);
    EXPECT_EQ(NumberOf(L"B1 B2"), b);
    ExpectTablesPointAtTheirParts();
}

TEST_F(SmsDeletion, APartStoredTwiceGoesWithItsCopy)
{
    card.Store(1, {.text = u"A1 ", .reference = 1, .count = 2, .number = 1});
    card.Store(5, {.text = u"A1 ", .reference = 1, .count = 2, .number = 1});
    card.Store(2, {.text = u"A2", .reference = 1, .count = 2, .number = 2});
    card.Store(6, {.text = u"single"});
    List();
    const int a = NumberOf(L"A1 A2");
    ASSERT_GT(a, 0);
    // A third copy turns up after the message was put together; it changes nothing, but it goes too.
    card.Store(7, {.text = u"A1 ", .reference = 1, .count = 2, .number = 1});
    List();
    EXPECT_EQ(Heads(card.m_SmsCache2).size(), 2u);

    EXPECT_EQ(card.DeleteSms(static_cast<DWORD>(a)), WAN_RESULT_OK);
    std::sort(card.deletedIndices.begin(), card.deletedIndices.end());
    EXPECT_EQ(card.deletedIndices, (std::vector<int>{1, 2, 5, 7}));
    ASSERT_EQ(card.m_SmsCache2.GetSize(), 1);
    EXPECT_EQ(card.m_SmsCache2[0].m_strText, L"single");
}

TEST_F(SmsDeletion, APartTheCardKeepsIsListedUnderItsNumber)
{
    card.Store(1, {.text = u"A1 ", .reference = 1, .count = 2, .number = 1});
    card.Store(3, {.text = u"A2", .reference = 1, .count = 2, .number = 2});
    card.Store(4, {.text = u"other"});
    List();
    const int a = NumberOf(L"A1 A2");

    // The head goes; the second part stays on the card.
    card.refusedIndices = {3};
    EXPECT_EQ(card.DeleteSms(static_cast<DWORD>(a)), WAN_RESULT_FAILED);
    ExpectTablesPointAtTheirParts();
    const CGsmSmsMsg* left = HeadWithText(card.m_SmsCache2, L"A2");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->m_nMessageId, a);
    EXPECT_FALSE(left->m_bComplete);

    // The head stays and its second part goes.
    card.stored.clear();
    card.Store(1, {.text = u"A1 ", .reference = 1, .count = 2, .number = 1});
    card.Store(3, {.text = u"A2", .reference = 1, .count = 2, .number = 2});
    card.m_SmsCache2.RemoveAll();
    List();
    const int again = NumberOf(L"A1 A2");
    card.refusedIndices = {1};
    EXPECT_EQ(card.DeleteSms(static_cast<DWORD>(again)), WAN_RESULT_FAILED);
    ExpectTablesPointAtTheirParts();
    const CGsmSmsMsg* kept = HeadWithText(card.m_SmsCache2, L"A1 ");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_nMessageId, again);
    EXPECT_FALSE(kept->m_bComplete);
    EXPECT_EQ(Heads(card.m_SmsCache2).size(), 1u);
}

TEST_F(SmsDeletion, NumbersNoMessageHasDeleteNothing)
{
    card.Store(1, {.text = u"kept"});
    List();
    for (DWORD number : {0u, 77u, 0xFFFFFFFFu, 0x80000000u})
        EXPECT_EQ(card.DeleteSms(number), WAN_RESULT_OK) << number;
    EXPECT_TRUE(card.deletedIndices.empty());
    EXPECT_TRUE(card.Holds(1));

    card.m_bSmsReady = 0;
    EXPECT_EQ(card.DeleteSms(1), WAN_RESULT_DEVICE_NOT_OPEN);
}
} // namespace
