// GprsDevice's SMS text helpers: the coding of a text, its segment count, septet packing, TP addresses
// and the text of an SMS-to-e-mail message. Each is a thin wrapper over wan::codec in the names and
// argument forms the drivers call, so that a count always matches what the builders send.
#include "device/gprs_device.h"

#include "codec/hex.h"
#include "codec/septets.h"
#include "codec/sms_address.h"
#include "codec/sms_pdu.h"
#include "codec/sms_segments.h"
#include "codec/sms_text.h"
#include "device/utf16_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

using wan::codec::CodecError;
using wan::codec::SmsCoding;

namespace
{
constexpr int kNoSeptets = -1;
constexpr int kUncutSegments = 1;
constexpr char16_t kLastLatin1 = 0xFF;

// What the caller hears when the codec refuses.
constexpr std::pair<CodecError, WAN_RESULT_ENUM> kCodecResults[] = {
    {CodecError::Truncated, WAN_RESULT_FAILED},
    {CodecError::Malformed, WAN_RESULT_FAILED},
    {CodecError::WrongMessageType, WAN_RESULT_FAILED},
    {CodecError::InvalidAddress, WAN_RESULT_ENCODE_FAILED},
    {CodecError::TextTooLong, WAN_RESULT_ENCODE_FAILED},
    {CodecError::UnsupportedCoding, WAN_RESULT_CODING_NOT_SUPPORTED},
    {CodecError::InvalidValidity, WAN_RESULT_INVALID_VALIDITY},
    {CodecError::InvalidArgument, WAN_RESULT_INVALID_PARAMETER},
};

// The caller's coding as the codec names it; 0 (the driver chooses) is SmsCoding::None.
std::optional<SmsCoding> CodecCoding(WAN_SMS_CODING_ENUM coding)
{
    switch (coding)
    {
    case WAN_SMS_CODING_DEFAULT:
        return SmsCoding::None;
    case WAN_SMS_CODING_7BIT:
        return SmsCoding::Gsm7;
    case WAN_SMS_CODING_8BIT:
        return SmsCoding::Data8;
    case WAN_SMS_CODING_UCS2:
        return SmsCoding::Ucs2;
    }
    return std::nullopt;
}

bool ValidFillBits(int fillBits)
{
    return fillBits >= 0 && fillBits <= static_cast<int>(wan::codec::kMaxFillBits);
}

// The text an outgoing message carries: an e-mail message carries its address and subject in front.
wan::codec::Result<std::u16string> OutgoingText(const WAN_SMS_HEADER_STRUCT& message)
{
    if (message.dwType != WAN_SMS_TYPE_EMAIL)
        return std::u16string(AsUtf16(message.pText));
    if (!message.pSecondAddress)
        return CodecError::InvalidAddress;
    return wan::codec::ComposeEmailSms(AsUtf16(message.pSecondAddress), AsUtf16(message.pSubject),
                                       AsUtf16(message.pText));
}

WAN_RESULT_ENUM SegmentResult(const wan::codec::Result<size_t>& counted, int& segments)
{
    if (!counted)
        return GprsDevice::SmsResultOf(counted.error());
    segments = static_cast<int>(*counted);
    return WAN_RESULT_OK;
}
} // namespace

WAN_RESULT_ENUM GprsDevice::SmsResultOf(CodecError error)
{
    for (auto [codecError, result] : kCodecResults)
        if (codecError == error)
            return result;
    return WAN_RESULT_FAILED;
}

WAN_SMS_CODING_ENUM GprsDevice::GetMessageCoding(const wchar_t* text)
{
    return wan::codec::ChooseCoding(AsUtf16(text)) == SmsCoding::Ucs2 ? WAN_SMS_CODING_UCS2
                                                                      : WAN_SMS_CODING_7BIT;
}

WAN_RESULT_ENUM GprsDevice::CountSmsSegments(const WAN_SMS_HEADER_STRUCT* message, WAN_SMS_CODING_ENUM coding,
                                             int& segments)
{
    segments = 0;
    if (!message || !message->pText)
        return WAN_RESULT_INVALID_PARAMETER;
    const auto codecCoding = CodecCoding(coding);
    if (!codecCoding)
        return WAN_RESULT_CODING_NOT_SUPPORTED;
    const auto text = OutgoingText(*message);
    if (!text)
        return SmsResultOf(text.error());
    wan::codec::SubmitRequest request;
    request.m_text = *text;
    request.m_coding = *codecCoding;
    request.m_replyAddress = AsUtf16(message->pReplyAddress);
    return SegmentResult(wan::codec::CountSubmitSegments(request), segments);
}

WAN_RESULT_ENUM GprsDevice::CountSmsSegments(const wchar_t* text, WAN_SMS_CODING_ENUM coding, int& segments)
{
    segments = 0;
    if (!text)
        return WAN_RESULT_INVALID_PARAMETER;
    const auto codecCoding = CodecCoding(coding);
    if (!codecCoding)
        return WAN_RESULT_CODING_NOT_SUPPORTED;
    const std::u16string_view view = AsUtf16(text);
    const SmsCoding chosen = *codecCoding == SmsCoding::None ? wan::codec::ChooseCoding(view) : *codecCoding;
    return SegmentResult(wan::codec::CountSmsSegments(view, chosen), segments);
}

// The caller's count is of the coding it names: only 7-bit and UCS2 texts are cut, so any other
// coding (0, which leaves the choice to the driver, 8-bit data, or a value this system does not know)
// counts one segment; the driver's own count, which chooses a coding for 0, is CountSmsSegments.
namespace
{
bool IsCutCoding(WAN_SMS_CODING_ENUM coding)
{
    return coding == WAN_SMS_CODING_7BIT || coding == WAN_SMS_CODING_UCS2;
}
} // namespace

int GprsDevice::GetSmsMessageSegments(const WAN_SMS_HEADER_STRUCT* message, WAN_SMS_CODING_ENUM coding)
{
    if (message && !IsCutCoding(coding))
        return kUncutSegments;
    int segments = 0;
    CountSmsSegments(message, coding, segments);
    return segments;
}

int GprsDevice::GetSmsMessageSegments(const wchar_t* text, WAN_SMS_CODING_ENUM coding)
{
    if (text && !IsCutCoding(coding))
        return kUncutSegments;
    int segments = 0;
    CountSmsSegments(text, coding, segments);
    return segments;
}

int GprsDevice::EncodeSmsSeptets(const wchar_t* text, int* count, int fillBits, char* out, int* octets)
{
    if (!text || !count || !out || !octets || *count < 0 || *octets < 0 || !ValidFillBits(fillBits))
        return kNoSeptets;
    const unsigned fill = static_cast<unsigned>(fillBits);
    const size_t room = wan::codec::SeptetsIn(static_cast<size_t>(*octets), fill);
    // The characters to take end at the count or at the terminator, whichever comes first.
    const std::u16string_view source(reinterpret_cast<const char16_t*>(text),
                                     wcsnlen(text, static_cast<size_t>(*count)));

    std::vector<uint8_t> septets;
    size_t taken = 0;
    for (; taken < source.size(); ++taken)
    {
        // Packing forced into 7 bits keeps to the Latin-1 range: a character beyond it (a Greek
        // capital, the euro sign) goes as '?', as a text of such characters is coded UCS2.
        const char16_t sent = source[taken] > kLastLatin1 ? u'?' : source[taken];
        const auto character = wan::codec::SeptetsFromText(std::u16string_view(&sent, 1));
        if (septets.size() + character.size() > room)
            break;
        septets.insert(septets.end(), character.begin(), character.end());
    }
    const std::string hex = wan::codec::ToHex(wan::codec::PackSeptets(septets, fill));
    std::memcpy(out, hex.data(), hex.size());
    *count = static_cast<int>(taken);
    *octets = static_cast<int>(hex.size() / 2);
    return static_cast<int>(septets.size());
}

int GprsDevice::DecodeSmsSeptets(const BYTE* data, int octets, int fillBits, wchar_t* out, int maxSeptets)
{
    if (!data || !out || octets <= 0 || maxSeptets <= 0 || !ValidFillBits(fillBits))
        return 0;
    const auto septets =
        wan::codec::UnpackSeptets(std::span<const uint8_t>(data, static_cast<size_t>(octets)),
                                  static_cast<unsigned>(fillBits), static_cast<size_t>(maxSeptets));
    const std::u16string text = wan::codec::TextFromSeptets(septets);
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = L'\0';
    return static_cast<int>(text.size());
}

int GprsDevice::EncodeSmsAddress(const wchar_t* address, bool emailRelay, char* out, int maxHexChars)
{
    if (!address)
        return 0;
    // Only digits go into a TP address here: an alphanumeric destination is never what a caller dialled.
    const auto field = wan::codec::EncodeAddress(AsUtf16(address), {.m_bEmailRelay = emailRelay});
    if (!field)
        return 0;
    const std::string hex = wan::codec::ToHex(*field);
    if (maxHexChars < 0 || hex.size() > static_cast<size_t>(maxHexChars))
        return 0;
    if (out)
        std::memcpy(out, hex.data(), hex.size());
    return static_cast<int>(hex.size());
}

int GprsDevice::DecodeSmsAddress(CStringW& address, const BYTE* field, int available)
{
    if (!field || available <= 0)
        return 0;
    wan::codec::ByteReader reader(std::span<const uint8_t>(field, static_cast<size_t>(available)));
    const auto decoded = wan::codec::DecodeAddress(reader);
    if (!decoded)
        return 0;
    address = ToCStringW(*decoded);
    return static_cast<int>(reader.Position());
}

bool GprsDevice::IsEmailAddress(const wchar_t* text)
{
    return wan::codec::IsEmailAddress(AsUtf16(text));
}

wchar_t* GprsDevice::CreateEmailSms(const WAN_SMS_HEADER_STRUCT* message)
{
    if (!message || !message->pSecondAddress || !message->pText)
        return nullptr;
    const auto composed = wan::codec::ComposeEmailSms(AsUtf16(message->pSecondAddress),
                                                      AsUtf16(message->pSubject), AsUtf16(message->pText));
    if (!composed)
        return nullptr;
    // The caller frees the text as an array.
    auto* text = new (std::nothrow) wchar_t[composed->size() + 1];
    if (!text)
        return nullptr;
    std::copy(composed->begin(), composed->end(), text);
    text[composed->size()] = L'\0';
    return text;
}
