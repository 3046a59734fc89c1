// Short messages over AT: messages the card stores are listed, joined and deleted part by part, read
// when the card announces them, in PDU and in text mode; outgoing messages are cut into segments that
// carry the whole text, and what cannot be sent is refused before anything reaches the card.
#include "gsm_modem_fixture.h"

#include "gsm/modem_internal.h"

#include "rig/outgoing_sms.h"

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace gsmtest;

namespace
{

constexpr char SENDER[] = "+491711234567";
// The sender as a TP-OA field: 12 digits, international, swapped semi-octets.
constexpr char SENDER_FIELD[] = "0C91947111325476";
constexpr char TIME_STAMP_OCTETS[] = "70210241530223"; // 07/12/20,14:35:20+32

std::string Hex(const std::vector<unsigned char>& bytes)
{
    std::string hex;
    char digits[3];
    for (unsigned char b : bytes)
    {
        std::snprintf(digits, sizeof digits, "%02X", b);
        hex += digits;
    }
    return hex;
}

// An SMS-DELIVER as a card lists it (no service-centre part) with a text of letters, digits and blanks,
// which the GSM alphabet codes as ASCII; part of a concatenated message when count is not 0.
std::string DeliverPdu(const std::string& text, int reference = 0, int count = 0, int part = 0)
{
    std::vector<unsigned char> header;
    if (count)
        header = {5, 0, 3, (unsigned char)reference, (unsigned char)count, (unsigned char)part};
    const size_t fill = header.empty() ? 0 : (7 - header.size() * 8 % 7) % 7;
    const size_t headerSeptets = (header.size() * 8 + fill) / 7;
    std::vector<unsigned char> userData = header;
    size_t bit = header.size() * 8 + fill;
    userData.resize((bit + text.size() * 7 + 7) / 8);
    for (unsigned char c : text)
        for (int i = 0; i < 7; ++i, ++bit)
            if (c >> i & 1)
                userData[bit / 8] |= (unsigned char)(1 << (bit % 8));
    return std::string("00") + (count ? "44" : "04") + SENDER_FIELD + "0000" + TIME_STAMP_OCTETS +
           Hex({(unsigned char)(headerSeptets + text.size())}) + Hex(userData);
}

rig::CSmsEntry Stored(const std::string& pdu, int stat = rig::SMS_REC_UNREAD)
{
    rig::CSmsEntry entry;
    entry.stat = stat;
    entry.pdu = pdu;
    return entry;
}

using rig::OutgoingSms;

// The caller's listing: headers and texts in one go, the filter keeping the cache between polls.
struct CListing
{
    WAN_RESULT_ENUM result = WAN_RESULT_FAILED;
    std::vector<WAN_SMS_HEADER_STRUCT> headers;
    std::vector<std::wstring> texts;
    std::vector<std::wstring> senders;
};

class SmsTest : public GsmModemTest
{
protected:
    void Store(const std::string& storage, int location, const rig::CSmsEntry& entry)
    {
        m_card.WithState([&](rig::CSimCardState& s) { s.sms.storages[storage].entries[location] = entry; });
    }

    CListing List()
    {
        WAN_SMS_HEADER_STRUCT filter = {};
        filter.dwVersion = 2;
        filter.dwSize = sizeof filter;
        CListing listing;
        DWORD headerBytes = 0;
        DWORD count = 0;
        DWORD textBytes = 0;
        listing.result = m_device->ReadSms(&headerBytes, &count, nullptr, &textBytes, nullptr, &filter);
        if (listing.result != WAN_RESULT_BUFFER_TOO_SMALL)
            return listing;
        std::vector<BYTE> headers(headerBytes);
        std::vector<BYTE> texts(textBytes);
        reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data())->dwVersion = 2;
        reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data())->dwSize = sizeof(WAN_SMS_HEADER_STRUCT);
        listing.result =
            m_device->ReadSms(&headerBytes, &count, reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data()),
                              &textBytes, texts.data(), &filter);
        const auto* first = reinterpret_cast<const WAN_SMS_HEADER_STRUCT*>(headers.data());
        for (DWORD i = 0; listing.result == WAN_RESULT_OK && i < count; ++i)
        {
            listing.headers.push_back(first[i]);
            listing.texts.push_back(first[i].pText ? first[i].pText : L"");
            listing.senders.push_back(first[i].pAddress ? first[i].pAddress : L"");
        }
        return listing;
    }

    std::vector<rig::CSmsEntry> Sent()
    {
        return m_card.WithState([](rig::CSimCardState& s) { return s.sms.sent; });
    }
};

} // namespace

TEST_F(SmsTest, ATwoPartMessageArrivingOverTwoPollsShowsOnceUnderOneNumberAndIsDeletedWhole)
{
    Start();
    const std::string first(153, 'a');
    Store("SM", 1, Stored(DeliverPdu(first, 7, 2, 1)));
    CListing listing = List();
    ASSERT_EQ(listing.result, WAN_RESULT_OK);
    ASSERT_EQ(listing.headers.size(), 1u);
    EXPECT_TRUE(listing.headers[0].dwStatus & WAN_SMS_STATUS_INCOMPLETE);
    EXPECT_EQ(listing.senders[0], L"+491711234567");
    const DWORD id = listing.headers[0].dwMessageId;

    Store("SM", 2, Stored(DeliverPdu("and the end", 7, 2, 2)));
    listing = List();
    ASSERT_EQ(listing.result, WAN_RESULT_OK);
    ASSERT_EQ(listing.headers.size(), 1u);
    EXPECT_EQ(listing.headers[0].dwMessageId, id);
    EXPECT_FALSE(listing.headers[0].dwStatus & WAN_SMS_STATUS_INCOMPLETE);
    EXPECT_EQ(listing.texts[0], std::wstring(first.begin(), first.end()) + L"and the end");

    m_card.ClearReceived();
    EXPECT_EQ(m_device->DeleteSms(id), WAN_RESULT_OK);
    EXPECT_TRUE(m_card.WasReceived("AT+CMGD=1"));
    EXPECT_TRUE(m_card.WasReceived("AT+CMGD=2"));
    EXPECT_TRUE(m_card.State().sms.storages["SM"].entries.empty());
}

TEST_F(SmsTest, ATruncatedPduIsSkippedAndTheOtherMessagesAreStillDelivered)
{
    Start();
    const std::string whole = DeliverPdu("second message");
    Store("SM", 1, Stored(DeliverPdu("first message")));
    Store("SM", 2, Stored(whole.substr(0, whole.size() - 6)));
    Store("SM", 3, Stored(DeliverPdu("third message"), rig::SMS_REC_READ));
    // A sender whose length claims more digits than the PDU holds.
    Store("SM", 4,
          Stored("0004"
                 "1491"
                 "00"));
    const CListing listing = List();
    ASSERT_EQ(listing.result, WAN_RESULT_OK);
    ASSERT_EQ(listing.texts.size(), 2u);
    EXPECT_EQ(listing.texts[0], L"first message");
    EXPECT_EQ(listing.texts[1], L"third message");
}

TEST_F(SmsTest, ABufferOneByteShortGetsTheSizesAndNothingElse)
{
    Start();
    Store("SM", 1, Stored(DeliverPdu("hello there")));
    WAN_SMS_HEADER_STRUCT filter = {};
    filter.dwVersion = 2;
    filter.dwSize = sizeof filter;
    DWORD headerBytes = 0, count = 0, textBytes = 0;
    ASSERT_EQ(m_device->ReadSms(&headerBytes, &count, nullptr, &textBytes, nullptr, &filter),
              WAN_RESULT_BUFFER_TOO_SMALL);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(textBytes, DWORD(sizeof(L"hello there")));
    const DWORD neededHeaders = headerBytes;
    const DWORD neededTexts = textBytes;

    std::vector<BYTE> headers(neededHeaders + 16, 0xEE);
    std::vector<BYTE> texts(neededTexts + 16, 0xEE);
    auto* first = reinterpret_cast<WAN_SMS_HEADER_STRUCT*>(headers.data());
    first->dwVersion = 2;
    first->dwSize = sizeof(WAN_SMS_HEADER_STRUCT);
    headerBytes = neededHeaders;
    textBytes = neededTexts - 1;
    EXPECT_EQ(m_device->ReadSms(&headerBytes, &count, first, &textBytes, texts.data(), &filter),
              WAN_RESULT_BUFFER_TOO_SMALL);
    EXPECT_EQ(headerBytes, neededHeaders);
    EXPECT_EQ(textBytes, neededTexts);
    EXPECT_EQ(texts[0], 0xEE);

    headerBytes = neededHeaders - 1;
    textBytes = neededTexts;
    EXPECT_EQ(m_device->ReadSms(&headerBytes, &count, first, &textBytes, texts.data(), &filter),
              WAN_RESULT_BUFFER_TOO_SMALL);
    EXPECT_EQ(headerBytes, neededHeaders);
    EXPECT_EQ(headers[neededHeaders - 1], 0xEE);
}

TEST_F(SmsTest, ATextModeMessageReadOnItsIndicationReachesTheCaller)
{
    m_card.Answer("AT+CMGF=0", "ERROR");
    Start();
    // The listing shows nothing: the message is found only through its +CMTI.
    m_card.Answer("AT+CMGL=*", "OK");
    rig::CSmsEntry message;
    message.address = SENDER;
    message.timeStamp = "07/12/20,14:35:20+04";
    message.text = "Text mode, with a comma";
    m_sink.Clear();
    ASSERT_EQ(m_card.ReceiveSms(message), 1);
    ASSERT_TRUE(m_sink.WaitFor(VelnorFsmGprs::ACTION_CHECK_SMS));

    const CListing listing = List();
    ASSERT_EQ(listing.result, WAN_RESULT_OK);
    EXPECT_TRUE(m_card.WasReceived("AT+CMGR=1"));
    ASSERT_EQ(listing.headers.size(), 1u);
    EXPECT_EQ(listing.texts[0], L"Text mode, with a comma");
    EXPECT_EQ(listing.senders[0], L"491711234567");
    EXPECT_EQ(listing.headers[0].dwStatus, DWORD(WAN_SMS_STATUS_UNREAD));
    EXPECT_EQ(listing.headers[0].TimeStamp.bHour, 14);

    // Polled again, the message is the same one.
    const CListing again = List();
    ASSERT_EQ(again.headers.size(), 1u);
    EXPECT_EQ(again.headers[0].dwMessageId, listing.headers[0].dwMessageId);
}

TEST_F(SmsTest, TextModeListsStoredMessagesToo)
{
    m_card.Answer("AT+CMGF=0", "ERROR");
    Start();
    rig::CSmsEntry unsent;
    unsent.stat = rig::SMS_STO_UNSENT;
    unsent.address = "+4930123";
    unsent.text = "draft\nsecond line";
    Store("SM", 2, unsent);
    const CListing listing = List();
    ASSERT_EQ(listing.headers.size(), 1u);
    EXPECT_EQ(listing.headers[0].dwStatus, DWORD(WAN_SMS_STATUS_UNSENT));
    EXPECT_EQ(listing.texts[0], L"draft\nsecond line");
}

TEST_F(SmsTest, A161LetterTextGoesAsTwoPdusWithOneReference)
{
    Start();
    const std::wstring text(161, L'x');
    const WAN_SMS_HEADER_STRUCT header = OutgoingSms(L"+4930123456", text.c_str());
    m_card.WithState([](rig::CSimCardState& s) { s.sim.smsCentre.clear(); });
    m_device->SetSmsCenterAddrValue(CString());
    ASSERT_EQ(m_device->SendSms(&header), WAN_RESULT_OK);
    const std::vector<rig::CSmsEntry> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // 00: the card's centre; 41: SMS-SUBMIT with a header; 00: reference by the card; the destination.
    const std::string head = "0041000A91940321436500"
                             "00";
    std::string references[2];
    for (int part = 0; part < 2; ++part)
    {
        ASSERT_EQ(sent[part].pdu.compare(0, head.size(), head), 0) << sent[part].pdu;
        const std::string concat = sent[part].pdu.substr(head.size() + 2, 12);
        EXPECT_EQ(concat.substr(0, 6), "050003");
        references[part] = concat.substr(6, 2);
        EXPECT_EQ(concat.substr(8), part == 0 ? "0201" : "0202");
    }
    EXPECT_EQ(references[0], references[1]);
    // 153 letters and then 8, each with the header's seven septets.
    EXPECT_EQ(sent[0].pdu.substr(head.size(), 2), "A0");
    EXPECT_EQ(sent[1].pdu.substr(head.size(), 2), "0F");
}

TEST_F(SmsTest, AnEscapedCharacterNeedsAThirdSegmentAndTheWholeTextIsSent)
{
    Start();
    const std::wstring text = std::wstring(152, L'a') + L"[" + std::wstring(152, L'b');
    const WAN_SMS_HEADER_STRUCT header = OutgoingSms(L"+4930123456", text.c_str());
    ASSERT_EQ(m_device->SendSms(&header), WAN_RESULT_OK);
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(SmsTest, WhatCannotBeSentIsRefusedBeforeTheCardHearsIt)
{
    Start();
    struct CASE
    {
        const wchar_t* destination;
        DWORD coding;
        DWORD validitySeconds;
        WAN_RESULT_ENUM expected;
    } cases[] = {
        {L"+4930123456", 8, 0, WAN_RESULT_CODING_NOT_SUPPORTED},
        {L"+4930\",1;+CFUN=0", 0, 0, WAN_RESULT_ENCODE_FAILED},
        {L"+493012345678901234567890", 0, 0, WAN_RESULT_ENCODE_FAILED},
        {L"+4930123456", 0, 40000000, WAN_RESULT_INVALID_VALIDITY},
    };
    for (const CASE& c : cases)
    {
        m_card.ClearReceived();
        WAN_SMS_HEADER_STRUCT header = OutgoingSms(c.destination, L"hello");
        header.dwCoding = c.coding;
        header.Validity.dwSeconds = c.validitySeconds;
        EXPECT_EQ(m_device->SendSms(&header), c.expected);
        EXPECT_FALSE(m_card.WasReceived("AT+CMGS")) << c.expected;
    }
    // More than 255 segments of UCS2 text.
    const std::wstring tooLong(70 * 256, L'\x3A9');
    const WAN_SMS_HEADER_STRUCT header = OutgoingSms(L"+4930123456", tooLong.c_str());
    EXPECT_EQ(m_device->SendSms(&header), WAN_RESULT_ENCODE_FAILED);
    EXPECT_FALSE(m_card.WasReceived("AT+CMGS"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_card.State().radio, 1);
}

TEST_F(SmsTest, AStoredMessageThatCannotBeSentFromStorageIsDeletedAgain)
{
    Start();
    m_card.WithState([](rig::CSimCardState& s) { s.sms.refuseSend = true; });
    WAN_SMS_HEADER_STRUCT header = OutgoingSms(L"+4930123456", L"stored then sent");
    header.dwStatus = WAN_SMS_STATUS_SENT;
    EXPECT_EQ(m_device->SendSms(&header), WAN_RESULT_COMMAND_FAILED);
    EXPECT_TRUE(m_card.WasReceived("AT+CMSS=1"));
    EXPECT_TRUE(m_card.WasReceived("AT+CMGD=1"));
    EXPECT_TRUE(m_card.State().sms.storages["SM"].entries.empty());

    header.dwStatus = 0x20; // stored as unsent only
    EXPECT_EQ(m_device->SendSms(&header), WAN_RESULT_OK);
    EXPECT_EQ(m_card.State().sms.storages["SM"].entries.at(1).stat, int(rig::SMS_STO_UNSENT));
}

TEST_F(SmsTest, AReplyAddressNoAddressFieldHoldsIsLeftOutAndTheMessageGoes)
{
    Start();
    m_device->SetSmsCenterAddrValue(CString());
    WAN_SMS_HEADER_STRUCT header = OutgoingSms(L"+4930123456", L"call me");
    for (const wchar_t* reply : {L"TwelveLetter", L"+123456789012345678901", L"+"})
    {
        header.pReplyAddress = const_cast<wchar_t*>(reply);
        EXPECT_EQ(m_device->SendSms(&header), WAN_RESULT_OK);
    }
    const std::vector<rig::CSmsEntry> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    // 01: SMS-SUBMIT without a user-data header, for the element left out.
    for (const rig::CSmsEntry& message : sent)
        EXPECT_EQ(message.pdu.substr(0, 24), "0001000A9194032143650000") << message.pdu;
}

// The ways a message reaches the network besides a direct send of an SMS: stored first and sent from
// storage, written when the card gives no prompt for a direct send, to the e-mail relay, and a send
// that the owner stops between two segments.
TEST_F(SmsTest, EverySendingPathReachesTheNetworkOrStopsWhereItShould)
{
    struct CASE
    {
        const char* story;
        bool textMode;
        DWORD sendDefault;
        const char* refused; // a command the card answers with ERROR
        std::function<bool()> send;
        std::vector<std::string> heard;
        std::vector<std::string> unheard;
        size_t sent;
        std::string pduStart;          // of the first message sent, when in PDU mode
        const char* refusal = "ERROR"; // the card's answer to the refused command; "" answers nothing
    };
    const std::wstring twoSegments(161, L'x');
    const CASE cases[] = {
        {"viewer, PDU, stored first",
         false,
         WAN_DEV_MEM_SM,
         nullptr,
         [this] { return m_device->SmsSend(L"+4930123456", L"stored", false); },
         {"AT+CMGW=18,3", "AT+CMSS=1"},
         {"AT+CMGS"},
         1,
         "0001000A91940321436500"},
        {"viewer, text, stored first",
         true,
         WAN_DEV_MEM_SM,
         nullptr,
         [this] { return m_device->SmsSend(L"+4930123456", L"stored", false); },
         {"AT+CMGW=\"+4930123456\"", "AT+CMSS=1"},
         {"AT+CMGS"},
         1,
         ""},
        {"viewer, text, no prompt for a direct send",
         true,
         0,
         "AT+CMGS=*",
         [this] { return m_device->SmsSend(L"+4930123456", L"written", false); },
         {"AT+CMGS=\"+4930123456\"", "AT+CMGW=\"+4930123456\"", "AT+CMSS=1"},
         {},
         1,
         ""},
        // The ignored send leaves its answer owed when the card prompts for the written message.
        {"viewer, text, a direct send the card ignores",
         true,
         0,
         "AT+CMGS=*",
         [this] { return m_device->SmsSend(L"+4930123456", L"written", false); },
         {"AT+CMGS=\"+4930123456\"", "AT+CMGW=\"+4930123456\"", "AT+CMSS=1"},
         {},
         1,
         "",
         ""},
        {"e-mail to the relay",
         false,
         0,
         nullptr,
         [this]
         {
             WAN_SMS_HEADER_STRUCT header = OutgoingSms(L"ann@example.org", L"hello");
             header.dwType = WAN_SMS_TYPE_EMAIL;
             return m_device->SendSms(&header) == WAN_RESULT_OK;
         },
         {"AT+CMGS="},
         {},
         1,
         "0001000AB0940321436500"},
        {"aborted between segments",
         false,
         0,
         nullptr,
         [this, &twoSegments]
         {
             // The owner stops once the first segment is out, while the driver pauses before the
             // next: the pause is a second, the answer's way back to the driver a tenth of it.
             std::thread owner(
                 [this]
                 {
                     while (Sent().empty())
                         ::Sleep(10);
                     ::Sleep(300);
                     SetEvent(m_abort.get());
                 });
             const WAN_SMS_HEADER_STRUCT header = OutgoingSms(L"+4930123456", twoSegments.c_str());
             const WAN_RESULT_ENUM result = m_device->SendSms(&header);
             owner.join();
             return result == WAN_RESULT_ABORTED;
         },
         {"AT+CMGS="},
         {},
         1,
         "0041000A91940321436500"},
    };
    for (const CASE& c : cases)
    {
        m_features.SmsSendDefault = c.sendDefault;
        m_card.ClearAnswers();
        if (c.textMode)
            m_card.Answer("AT+CMGF=0", "ERROR");
        Start();
        m_device->SetSmsCenterAddrValue(CString());
        m_device->SetSmsEmailRelayValue("+4930123456");
        m_card.WithState([](rig::CSimCardState& s) { s.sms = {}; });
        if (c.refused)
            m_card.Answer(c.refused, c.refusal);
        m_card.ClearReceived();
        EXPECT_TRUE(c.send()) << c.story;
        for (const std::string& command : c.heard)
            EXPECT_TRUE(m_card.WasReceived(command)) << c.story << ": " << command;
        for (const std::string& command : c.unheard)
            EXPECT_FALSE(m_card.WasReceived(command)) << c.story << ": " << command;
        const std::vector<rig::CSmsEntry> sent = Sent();
        ASSERT_EQ(sent.size(), c.sent) << c.story;
        if (!c.pduStart.empty())
        {
            EXPECT_EQ(sent[0].pdu.substr(0, c.pduStart.size()), c.pduStart) << c.story;
        }
        SetEvent(m_abort.get());
        m_device.reset();
        ResetEvent(m_abort.get());
    }
}

TEST_F(SmsTest, CtrlZInATextModeBodySendsNothing)
{
    m_card.Answer("AT+CMGF=0", "ERROR");
    Start();
    m_card.ClearReceived();
    EXPECT_FALSE(m_device->SmsSend(L"+4930123456",
                                   L"ok\x1A"
                                   L"AT+CFUN=0\r",
                                   false));
    EXPECT_FALSE(m_device->SmsSend(L"+4930123456",
                                   L"ok\x1B"
                                   L"AT+CFUN=0\r",
                                   false));
    EXPECT_FALSE(m_card.WasReceived("AT+CMGS"));
    EXPECT_FALSE(m_card.WasReceived("AT+CFUN"));
    EXPECT_EQ(m_card.State().radio, 1);

    // Two lines go after the prompt, each ended by a carriage return.
    EXPECT_TRUE(m_device->SmsSend(L"+4930123456", L"first\nsecond", false));
    const std::vector<rig::CSmsEntry> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, "+4930123456");
    EXPECT_EQ(sent[0].text, "first\nsecond");
}

TEST_F(SmsTest, TheViewersPduSendCarriesTheRelayType)
{
    Start();
    EXPECT_TRUE(m_device->SmsSend(L"+4930123456", L"to the relay", true));
    const std::vector<rig::CSmsEntry> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].pdu.substr(0, 20), "0001000AB09403214365");
    EXPECT_FALSE(m_device->SmsSend(L"+49301x", L"not a number", false));
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(SmsTest, TheServiceCentreKeepsItsPlusSignAndRefusesWhatIsNoNumber)
{
    Start();
    EXPECT_TRUE(m_device->SetSmscAddress(L"+491710760001"));
    EXPECT_TRUE(m_card.WasReceived("AT+CSCA=\"+491710760001\",145"));
    EXPECT_STREQ(m_device->GetSmsCenterAddrValue(), "+491710760001");
    EXPECT_FALSE(m_device->SetSmscAddress(L"+49\",129;+CFUN=0"));
    EXPECT_STREQ(m_device->GetSmsCenterAddrValue(), "+491710760001");
    EXPECT_EQ(m_card.State().radio, 1);
}

TEST_F(SmsTest, StorageAnswersSetTheMasksTheSelectionsAndTheCounts)
{
    struct CASE
    {
        DWORD usable; // the feature record's SmsReadOnly
        DWORD read, write, receive;
    } cases[] = {
        {0x4003, WAN_DEV_MEM_SM | WAN_DEV_MEM_ME | WAN_DEV_MEM_MT, WAN_DEV_MEM_SM | WAN_DEV_MEM_ME,
         WAN_DEV_MEM_SM},
        {0x0003, WAN_DEV_MEM_SM | WAN_DEV_MEM_ME, WAN_DEV_MEM_SM | WAN_DEV_MEM_ME, WAN_DEV_MEM_SM},
    };
    for (const CASE& c : cases)
    {
        m_features.SmsReadOnly = c.usable;
        Create();
        EXPECT_EQ(m_device->ParseCPMS("+CPMS: (\"SM\",\"ME\",\"MT\"),(\"SM\",\"ME\"),(\"SM\")\rOK\r",
                                      AT_RESPONSE_OK),
                  AT_PARSER_DONE);
        EXPECT_EQ(m_device->GetSmsReadMemsValue(), c.read);
        EXPECT_EQ(m_device->GetSmsWriteMemsValue(), c.write);
        EXPECT_EQ(m_device->GetSmsReceiveMemsValue(), c.receive);
    }

    EXPECT_EQ(m_device->ParseCPMS("+CPMS: \"ME\",3,20,\"ME\",3,20,\"SM\",1,10\rOK\r", AT_RESPONSE_OK),
              AT_PARSER_DONE);
    EXPECT_EQ(m_device->GetSmsReadMemValue(), WAN_DEV_MEM_ME);
    EXPECT_EQ(m_device->GetSmsReceiveMemValue(), WAN_DEV_MEM_SM);
    WAN_SMS_STATUS_STRUCT status = {};
    ASSERT_TRUE(m_device->GetSmsStatusStruct(WAN_DEV_MEM_ME, &status));
    EXPECT_EQ(status.dwVersion, 2u);
    EXPECT_EQ(status.dwSize, 20u);
    EXPECT_EQ(status.dwCapacity, 20u);
    EXPECT_EQ(status.dwFree, 17u);
    // The answer to a set command counts without naming: the selections stay.
    EXPECT_EQ(m_device->ParseCPMS("+CPMS: 5,20,5,20,2,10\rOK\r", AT_RESPONSE_OK), AT_PARSER_DONE);
    EXPECT_EQ(m_device->GetSmsReadMemValue(), WAN_DEV_MEM_ME);
    ASSERT_TRUE(m_device->GetSmsStatusStruct(WAN_DEV_MEM_ME, &status));
    EXPECT_EQ(status.dwFree, 15u);
    // Counts that cannot be are not taken.
    EXPECT_EQ(m_device->ParseCPMS("+CPMS: 30,20\rOK\r", AT_RESPONSE_OK), AT_PARSER_ERROR);
}

TEST_F(SmsTest, TheFirstListOfACnmiTestAnswerGivesTheModes)
{
    struct CASE
    {
        const char* answer;
        WORD modes;
        AT_PARSER_RESULT_ENUM result;
    } cases[] = {
        {"+CNMI: (0-2),(0-3),(0,2),(0,1),(0,1)\rOK\r", 0x7, AT_PARSER_DONE},
        {"+CNMI: (1,3),(0-3)\rOK\r", 0xA, AT_PARSER_DONE},
        // A stray character spoils the answer, but the modes around it are still offered.
        {"+CNMI: (1,x,3),(0-3)\rOK\r", 0xA, AT_PARSER_ERROR},
    };
    Create();
    for (const CASE& c : cases)
    {
        m_device->m_wCnmiModes = 0;
        EXPECT_EQ(m_device->ParseCNMI(c.answer, AT_RESPONSE_OK), c.result) << c.answer;
        EXPECT_EQ(m_device->m_wCnmiModes, c.modes) << c.answer;
    }
    // Only the test answer is read.
    m_device->m_wCnmiModes = 0x5;
    EXPECT_EQ(m_device->ParseCNMI("+CNMI: 2,1,0,0,0\rOK\r", AT_RESPONSE_OK), AT_PARSER_DONE);
    EXPECT_EQ(m_device->m_wCnmiModes, 0x5);
}

TEST_F(SmsTest, SplitRequestsListReadAndThenUnreadMessages)
{
    m_features.SplitSmsRequests = 1;
    Start();
    Store("SM", 1, Stored(DeliverPdu("read one"), rig::SMS_REC_READ));
    Store("SM", 2, Stored(DeliverPdu("new one")));
    const CListing listing = List();
    EXPECT_TRUE(m_card.WasReceived("AT+CMGL=1"));
    EXPECT_TRUE(m_card.WasReceived("AT+CMGL=0"));
    EXPECT_FALSE(m_card.WasReceived("AT+CMGL=4"));
    ASSERT_EQ(listing.texts.size(), 2u);
}

TEST_F(SmsTest, TwoIndicationsInOneTextAreBothReadAfterOneReport)
{
    Start();
    Store("ME", 4, Stored(DeliverPdu("on the phone")));
    m_card.Answer("AT+CMGL=*", "OK"); // found only through the indications
    m_sink.Clear();
    EXPECT_EQ(m_device->ParseCMTI("+CMTI: \"ME\",4\r+CMTI: \"SM\",9\r", AT_RESPONSE_LINE),
              AT_PARSER_CONSUMED);
    EXPECT_EQ(m_sink.Count(VelnorFsmGprs::ACTION_CHECK_SMS), 1);
    CSmsMessageArray messages;
    bool indicated = false;
    bool readAll = false;
    m_device->SmsReadMessages(messages, indicated, readAll);
    EXPECT_TRUE(m_card.WasReceived("AT+CMGR=9"));
    EXPECT_TRUE(m_card.WasReceived("AT+CMGR=4"));
    ASSERT_EQ(messages.GetSize(), 1);
    EXPECT_EQ(messages[0].m_dwStorage, DWORD(WAN_DEV_MEM_ME));
    EXPECT_EQ(messages[0].m_nStorageIndex, 4);
}
