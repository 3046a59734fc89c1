// The SMS text helpers that drivers call: choosing a coding, counting segments as they will be sent,
// packing septets, TP addresses and the text of an SMS-to-e-mail message.
#include <gtest/gtest.h>

#include "codec/sms_pdu.h"
#include "device/gprs_device.h"
#include "device/gsm_alphabet_tables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{
std::wstring Letters(size_t count)
{
    return std::wstring(count, L'a');
}

WAN_SMS_HEADER_STRUCT Outgoing(const wchar_t* text)
{
    WAN_SMS_HEADER_STRUCT header{};
    header.dwVersion = 2;
    header.dwSize = sizeof(header);
    header.dwType = WAN_SMS_TYPE_SMS;
    header.pText = const_cast<wchar_t*>(text);
    return header;
}

TEST(SmsCoding, TextsChooseSevenBitUnlessACharacterLacksAGsmCode)
{
    struct
    {
        const wchar_t* text;
        WAN_SMS_CODING_ENUM coding;
    } cases[] = {
        {L"", WAN_SMS_CODING_7BIT},
        {nullptr, WAN_SMS_CODING_7BIT},
        {L"hello", WAN_SMS_CODING_7BIT},
        {L"[a]{}\f", WAN_SMS_CODING_7BIT}, // escaped characters have GSM codes
        {L"Gar\u00E7on", WAN_SMS_CODING_UCS2},
        {L"\u00FF", WAN_SMS_CODING_UCS2},
        {L"\u0100", WAN_SMS_CODING_UCS2},
        {L"10 \u20AC", WAN_SMS_CODING_UCS2}, // the euro sign is sent in UCS2
    };
    for (const auto& c : cases)
        EXPECT_EQ(GprsDevice::GetMessageCoding(c.text), c.coding) << (c.text ? c.text : L"(null)");
}

TEST(SmsSegments, TextsAreCountedAsTheyAreCut)
{
    const std::wstring escapeAtTheSeam = Letters(152) + L"[" + Letters(152);
    struct
    {
        const char* name;
        std::wstring text;
        WAN_SMS_CODING_ENUM coding;
        WAN_RESULT_ENUM result;
        int segments;
    } cases[] = {
        {"160 letters fit one", Letters(160), WAN_SMS_CODING_7BIT, WAN_RESULT_OK, 1},
        {"161 letters need two", Letters(161), WAN_SMS_CODING_7BIT, WAN_RESULT_OK, 2},
        {"two full concatenated parts", Letters(306), WAN_SMS_CODING_7BIT, WAN_RESULT_OK, 2},
        {"one letter more", Letters(307), WAN_SMS_CODING_7BIT, WAN_RESULT_OK, 3},
        // The escape pair cannot straddle the first seam, so the tail spills into a third segment.
        {"escape at the seam", escapeAtTheSeam, WAN_SMS_CODING_7BIT, WAN_RESULT_OK, 3},
        {"escape counts twice", L"[a", WAN_SMS_CODING_7BIT, WAN_RESULT_OK, 1},
        {"70 UCS2 characters", Letters(70), WAN_SMS_CODING_UCS2, WAN_RESULT_OK, 1},
        {"71 UCS2 characters", Letters(71), WAN_SMS_CODING_UCS2, WAN_RESULT_OK, 2},
        {"coding chosen from the text", L"\u20AC" + Letters(70), WAN_SMS_CODING_DEFAULT, WAN_RESULT_OK, 2},
        {"255 full segments", Letters(153 * 255), WAN_SMS_CODING_7BIT, WAN_RESULT_OK, 255},
        {"more than 255 segments", Letters(153 * 255 + 1), WAN_SMS_CODING_7BIT, WAN_RESULT_ENCODE_FAILED, 0},
        {"8-bit data is not built", L"data", WAN_SMS_CODING_8BIT, WAN_RESULT_CODING_NOT_SUPPORTED, 0},
        {"unknown coding", L"data", static_cast<WAN_SMS_CODING_ENUM>(3), WAN_RESULT_CODING_NOT_SUPPORTED, 0},
    };
    GprsDevice device(nullptr, nullptr);
    for (const auto& c : cases)
    {
        int segments = -1;
        EXPECT_EQ(GprsDevice::CountSmsSegments(c.text.c_str(), c.coding, segments), c.result) << c.name;
        EXPECT_EQ(segments, c.segments) << c.name;
        // The caller hears of one segment for a coding other than 7-bit and UCS2, also for 0, where
        // the driver's own count chooses a coding from the text.
        const bool cut = c.coding == WAN_SMS_CODING_7BIT || c.coding == WAN_SMS_CODING_UCS2;
        const int told = cut ? c.segments : 1;
        EXPECT_EQ(device.GetSmsMessageSegments(c.text.c_str(), c.coding), told) << c.name;
        const WAN_SMS_HEADER_STRUCT header = Outgoing(c.text.c_str());
        EXPECT_EQ(device.GetSmsMessageSegments(&header, c.coding), told) << c.name;
    }
    EXPECT_EQ(device.GetSmsMessageSegments(static_cast<const wchar_t*>(nullptr), WAN_SMS_CODING_7BIT), 0);
    EXPECT_EQ(
        device.GetSmsMessageSegments(static_cast<const WAN_SMS_HEADER_STRUCT*>(nullptr), WAN_SMS_CODING_7BIT),
        0);
}

TEST(SmsSegments, CountMatchesTheSegmentsBuiltWithOneReference)
{
    const std::wstring text = Letters(161);
    GprsDevice device(nullptr, nullptr);
    ASSERT_EQ(device.GetSmsMessageSegments(text.c_str(), WAN_SMS_CODING_7BIT), 2);

    const std::u16string utf16(text.begin(), text.end());
    wan::codec::SubmitRequest request;
    request.m_text = utf16;
    request.m_coding = wan::codec::SmsCoding::Gsm7;
    request.m_destination = u"+4917012345";
    request.m_nReference = 42;
    const auto pdus = wan::codec::BuildSubmitPdus(request);
    ASSERT_TRUE(pdus);
    ASSERT_EQ(pdus->size(), 2u);
    for (size_t i = 0; i < pdus->size(); ++i)
    {
        const auto& bytes = (*pdus)[i].m_bytes;
        const auto listed = wan::codec::SplitServiceCentre(bytes);
        ASSERT_TRUE(listed);
        const auto submit = wan::codec::DecodeSubmit(listed->m_tpdu);
        ASSERT_TRUE(submit);
        ASSERT_TRUE(submit->m_userData.m_concat);
        EXPECT_EQ(submit->m_userData.m_concat->m_nReference, 42);
        EXPECT_EQ(submit->m_userData.m_concat->m_nCount, 2);
        EXPECT_EQ(submit->m_userData.m_concat->m_nNumber, static_cast<int>(i + 1));
    }
}

TEST(SmsSegments, HeaderCountsWhatTravelsWithTheText)
{
    GprsDevice device(nullptr, nullptr);
    const std::wstring full = Letters(160);

    WAN_SMS_HEADER_STRUCT reply = Outgoing(full.c_str());
    reply.pReplyAddress = const_cast<wchar_t*>(L"+4917099999");
    EXPECT_EQ(device.GetSmsMessageSegments(&reply, WAN_SMS_CODING_7BIT), 2) << "the reply address takes room";

    // An e-mail message carries its address and subject in front of the text.
    const std::wstring body = Letters(140);
    WAN_SMS_HEADER_STRUCT email = Outgoing(body.c_str());
    email.dwType = WAN_SMS_TYPE_EMAIL;
    email.pSecondAddress = const_cast<wchar_t*>(L"someone@example.com");
    email.pSubject = const_cast<wchar_t*>(L"Hi");
    EXPECT_EQ(device.GetSmsMessageSegments(&email, WAN_SMS_CODING_7BIT), 2);

    email.pSecondAddress = const_cast<wchar_t*>(L"no-at-sign");
    int segments = -1;
    EXPECT_EQ(GprsDevice::CountSmsSegments(&email, WAN_SMS_CODING_7BIT, segments), WAN_RESULT_ENCODE_FAILED);
    EXPECT_EQ(segments, 0);
}

TEST(SmsSeptets, PackAsHexWithinTheRoomGiven)
{
    struct
    {
        const char* name;
        std::wstring text;
        int count;
        int fillBits;
        int octets;
        int septets;
        int taken;
        int octetsOut;
        std::string hex; // empty: not compared
    } cases[] = {
        {"hello", L"hello", 5, 0, 140, 5, 5, 5, "E8329BFD06"},
        {"escape and letter", L"[a", 2, 0, 140, 3, 2, 3, "1B5E18"},
        {"160 fill 140 octets", Letters(160), 160, 0, 140, 160, 160, 140, ""},
        {"after a six-octet header", Letters(160), 160, 1, 134, 153, 153, 134, ""},
        {"count limits", L"hello", 2, 0, 140, 2, 2, 2, "E832"},
        {"terminator limits", L"he", 10, 0, 140, 2, 2, 2, "E832"},
        // Eight septets of room: seven letters, and the escaped bracket would need two.
        {"escape never split", Letters(7) + L"[", 8, 0, 7, 7, 7, 7, ""},
        {"foreign letter goes as '?'", L"\u0100", 1, 0, 140, 1, 1, 1, "3F"},
        // Beyond Latin-1 even where the GSM alphabet has the character: a Greek capital, the euro sign.
        {"Greek capital goes as '?'", L"\u0394", 1, 0, 140, 1, 1, 1, "3F"},
        {"euro sign goes as '?'", L"\u20AC", 1, 0, 140, 1, 1, 1, "3F"},
    };
    for (const auto& c : cases)
    {
        int count = c.count;
        int octets = c.octets;
        std::string out(2 * 140, '#');
        EXPECT_EQ(GprsDevice::EncodeSmsSeptets(c.text.c_str(), &count, c.fillBits, out.data(), &octets),
                  c.septets)
            << c.name;
        EXPECT_EQ(count, c.taken) << c.name;
        EXPECT_EQ(octets, c.octetsOut) << c.name;
        if (!c.hex.empty())
        {
            EXPECT_EQ(out.substr(0, c.hex.size() + 1), c.hex + '#') << c.name << ": no terminator is written";
        }
    }
}

TEST(SmsSeptets, RefuseMissingArgumentsAndImpossibleShifts)
{
    char out[16] = {};
    int count = 1;
    int octets = 4;
    EXPECT_EQ(GprsDevice::EncodeSmsSeptets(nullptr, &count, 0, out, &octets), -1);
    EXPECT_EQ(GprsDevice::EncodeSmsSeptets(L"a", nullptr, 0, out, &octets), -1);
    EXPECT_EQ(GprsDevice::EncodeSmsSeptets(L"a", &count, 0, nullptr, &octets), -1);
    EXPECT_EQ(GprsDevice::EncodeSmsSeptets(L"a", &count, 7, out, &octets), -1);
    EXPECT_EQ(GprsDevice::EncodeSmsSeptets(L"a", &count, -1, out, &octets), -1);
    count = -5;
    EXPECT_EQ(GprsDevice::EncodeSmsSeptets(L"a", &count, 0, out, &octets), -1);

    const BYTE hello[] = {0xE8, 0x32, 0x9B, 0xFD, 0x06};
    wchar_t text[8] = {L'x'};
    EXPECT_EQ(GprsDevice::DecodeSmsSeptets(nullptr, 5, 0, text, 7), 0);
    EXPECT_EQ(GprsDevice::DecodeSmsSeptets(hello, 0, 0, text, 7), 0);
    EXPECT_EQ(GprsDevice::DecodeSmsSeptets(hello, -3, 0, text, 7), 0);
    EXPECT_EQ(GprsDevice::DecodeSmsSeptets(hello, 5, 8, text, 7), 0);
    EXPECT_EQ(GprsDevice::DecodeSmsSeptets(hello, 5, 0, text, 0), 0);
}

TEST(SmsSeptets, UnpackToTextWithinTheSeptetsAsked)
{
    const BYTE hello[] = {0xE8, 0x32, 0x9B, 0xFD, 0x06};
    wchar_t text[8];
    EXPECT_EQ(GprsDevice::DecodeSmsSeptets(hello, 5, 0, text, 7), 5);
    EXPECT_STREQ(text, L"hello");
    EXPECT_EQ(GprsDevice::DecodeSmsSeptets(hello, 5, 0, text, 3), 3);
    EXPECT_STREQ(text, L"hel");

    // The same text after one fill bit.
    const BYTE shifted[] = {0xD0, 0x65, 0x36, 0xFB, 0x0D};
    EXPECT_EQ(GprsDevice::DecodeSmsSeptets(shifted, 5, 1, text, 7), 5);
    EXPECT_STREQ(text, L"hello");

    // A form feed goes out as escape and 0x0A and reads back as '?'.
    char hex[8] = {};
    int count = 1;
    int octets = 7;
    ASSERT_EQ(GprsDevice::EncodeSmsSeptets(L"\f", &count, 0, hex, &octets), 2);
    EXPECT_STREQ(hex, "1B05");
    const BYTE formFeed[] = {0x1B, 0x05};
    EXPECT_EQ(GprsDevice::DecodeSmsSeptets(formFeed, 2, 0, text, 7), 1);
    EXPECT_STREQ(text, L"?");
}

TEST(SmsAddress, NumbersEncodeAsSwappedSemiOctetsWithinTheRoomGiven)
{
    struct
    {
        const wchar_t* number;
        bool relay;
        int room;
        int result;
        const char* hex; // null: nothing may be written
    } cases[] = {
        {L"+97", false, 20, 6, "029179"},   {L"15", false, 20, 6, "028151"},
        {L"468", false, 20, 8, "038164F8"}, {L"6245", true, 20, 8, "04B02654"},
        {L"+97", false, 6, 6, "029179"},    {L"+97", false, 5, 0, nullptr},
        {L"+49abc", false, 20, 0, nullptr}, {L"12 34", false, 20, 0, nullptr},
        {L"+", false, 20, 0, nullptr},      {L"", false, 20, 0, nullptr},
        {L"+97", false, -1, 0, nullptr},
    };
    GprsDevice device(nullptr, nullptr);
    for (const auto& c : cases)
    {
        char out[24];
        std::fill(std::begin(out), std::end(out), '#');
        EXPECT_EQ(device.EncodeSmsAddress(c.number, c.relay, out, c.room), c.result) << c.number;
        if (c.hex)
        {
            EXPECT_EQ(std::string(out, std::strlen(c.hex) + 1), std::string(c.hex) + '#') << c.number;
        }
        else
        {
            EXPECT_EQ(out[0], '#') << c.number;
        }
        EXPECT_EQ(device.EncodeSmsAddress(c.number, c.relay, nullptr, c.room), c.result) << c.number;
    }
    EXPECT_EQ(device.EncodeSmsAddress(nullptr, false, nullptr, 20), 0);
}

TEST(SmsAddress, FieldsDecodeWithinTheOctetsAvailable)
{
    CStringW address = L"before";
    const BYTE international[] = {0x0B, 0x91, 0x94, 0x71, 0x10, 0x32, 0x54, 0xF6};
    EXPECT_EQ(GprsDevice::DecodeSmsAddress(address, international, sizeof(international)), 8);
    EXPECT_STREQ(address, L"+49170123456");

    address = L"before";
    EXPECT_EQ(GprsDevice::DecodeSmsAddress(address, international, sizeof(international) - 1), 0);
    EXPECT_STREQ(address, L"before") << "a field longer than what is there leaves the address alone";
    EXPECT_EQ(GprsDevice::DecodeSmsAddress(address, nullptr, 8), 0);
    EXPECT_EQ(GprsDevice::DecodeSmsAddress(address, international, -1), 0);

    // 30 digits: only the first 24 are shown, all 15 octets are read.
    BYTE digits[17] = {30, 0x81};
    std::fill(digits + 2, std::end(digits), 0x21);
    EXPECT_EQ(GprsDevice::DecodeSmsAddress(address, digits, sizeof(digits)), 17);
    EXPECT_EQ(address.GetLength(), 24);

    // Ten octets of packed text hold eleven septets at most.
    BYTE alphanumeric[12] = {20, 0xD0};
    std::fill(alphanumeric + 2, std::end(alphanumeric), 0xFF);
    EXPECT_EQ(GprsDevice::DecodeSmsAddress(address, alphanumeric, sizeof(alphanumeric)), 12);
    EXPECT_LE(address.GetLength(), 11);
}

TEST(SmsEmail, AddressesNeedAnAtSignAndADottedDomain)
{
    struct
    {
        const wchar_t* text;
        bool email;
    } cases[] = {
        {L"name@example.com", true},
        {L"@example.com", false},
        {L"name@.example", false},
        {L"name@example.", false},
        {L"name.example", false},
        {L"", false},
        {nullptr, false},
        {L"a@b.c", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GprsDevice::IsEmailAddress(c.text), c.email) << (c.text ? c.text : L"(null)");
}

TEST(SmsEmail, RelayTextJoinsAddressSubjectAndText)
{
    GprsDevice device(nullptr, nullptr);
    WAN_SMS_HEADER_STRUCT header = Outgoing(L"See you");
    header.dwType = WAN_SMS_TYPE_EMAIL;
    header.pSecondAddress = const_cast<wchar_t*>(L"ann@example.com");

    std::unique_ptr<wchar_t[]> plain(device.CreateEmailSms(&header));
    ASSERT_TRUE(plain);
    EXPECT_STREQ(plain.get(), L"ann@example.com See you");

    header.pSubject = const_cast<wchar_t*>(L"Lunch");
    std::unique_ptr<wchar_t[]> withSubject(device.CreateEmailSms(&header));
    ASSERT_TRUE(withSubject);
    EXPECT_STREQ(withSubject.get(), L"ann@example.com(Lunch)See you");

    header.pSecondAddress = const_cast<wchar_t*>(L"+4917012345");
    EXPECT_EQ(device.CreateEmailSms(&header), nullptr);
    header.pSecondAddress = nullptr;
    EXPECT_EQ(device.CreateEmailSms(&header), nullptr);
    EXPECT_EQ(device.CreateEmailSms(nullptr), nullptr);
}

TEST(SmsAlphabet, DriverNamesAreTheCodecTables)
{
    EXPECT_EQ(&g_GsmDefaultToUcs2, &wan::codec::kGsmDefaultToUcs2);
    EXPECT_EQ(&g_GsmExtensionToUcs2, &wan::codec::kGsmExtensionToUcs2);
    EXPECT_EQ(&g_Latin1ToGsmDefault, &wan::codec::kLatin1ToGsmDefault);
    EXPECT_EQ(&g_Ucs2ToGsmExtension, &wan::codec::kGsmExtensionCodes);
    EXPECT_EQ(g_Latin1ToGsmDefault[L'['], wan::codec::kGsmEscape);
    EXPECT_EQ(g_Latin1ToGsmDefault[0xE7], wan::codec::kNoGsmCode);
    EXPECT_EQ(g_GsmExtensionToUcs2[0x65], u'\u20AC');
}
} // namespace
