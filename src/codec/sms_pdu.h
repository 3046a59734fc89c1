#pragma once

// SMS transfer-layer PDUs (3GPP TS 23.040) as cards list and send them in PDU mode: decoding
// SMS-DELIVER, SMS-SUBMIT and SMS-STATUS-REPORT, and building the SMS-SUBMIT PDUs of an outgoing text.
// Decoders read through one ByteReader and fail with Truncated rather than read past their input.

#include "codec/gsm_alphabet.h"
#include "codec/md5.h"
#include "codec/result.h"
#include "codec/sms_address.h"
#include "codec/sms_time.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wan::codec
{

enum class SmsMessageType : uint8_t
{
    Deliver = 0,
    Submit = 1,
    StatusReport = 2,
    Reserved = 3,
};

SmsMessageType MessageTypeOf(uint8_t firstOctet);

// First-octet bits.
constexpr uint8_t kMessageTypeMask = 0x03;
constexpr uint8_t kValidityFormatMask = 0x18;
constexpr uint8_t kValidityEnhanced = 0x08;
constexpr uint8_t kValidityRelative = 0x10;
constexpr uint8_t kValidityAbsolute = 0x18;
constexpr uint8_t kUserDataHeaderIndicator = 0x40;

// User-data header information elements.
constexpr uint8_t kElementConcat8 = 0x00;
constexpr uint8_t kElementConcat16 = 0x08;
constexpr uint8_t kElementReplyAddress = 0x22;
constexpr uint8_t kConcat8DataOctets = 3;
constexpr uint8_t kConcat16DataOctets = 4;

// TP-DCS -> coding: 8-bit data and 7-bit text in the general and the 0xF groups, UCS2 in the general
// group; compressed text, message waiting, automatic deletion and reserved groups are not read as text.
SmsCoding CodingFromDcs(uint8_t dcs);
// 1 << class when bit 4 of TP-DCS is set, else 0.
uint32_t ClassMaskFromDcs(uint8_t dcs);

// A concatenation element: part m_nNumber of m_nCount, all parts sharing m_nReference.
struct ConcatInfo
{
    uint16_t m_nReference = 0;
    uint8_t m_nCount = 0;
    uint8_t m_nNumber = 0;
    bool m_b16BitReference = false;
};

struct SmsUserData
{
    uint8_t m_nDcs = 0;
    SmsCoding m_coding = SmsCoding::None;
    uint32_t m_nClassMask = 0;
    // Absent when the PDU has none, or when its element names a part outside 1..count.
    std::optional<ConcatInfo> m_concat;
    std::u16string m_strReplyAddress;
    bool m_bReplyAddressInvalid = false; // a reply-address element was there but could not be read
    std::u16string m_strText;            // text not read as text shows as hexadecimal nibbles
    Md5Digest m_digest{};                // of TP-UDL octets from TP-UD on, header included; zero for none
};

struct SmsDeliver
{
    uint8_t m_nFirstOctet = 0;
    std::u16string m_strOrigin;
    uint8_t m_nProtocolId = 0;
    SmsTimeStamp m_serviceCentreTime;
    SmsUserData m_userData;
};

struct SmsSubmit
{
    uint8_t m_nFirstOctet = 0;
    uint8_t m_nReference = 0;
    std::u16string m_strDestination;
    uint8_t m_nProtocolId = 0;
    std::vector<uint8_t> m_validity; // the TP-VP octets as they stand, empty when none
    SmsUserData m_userData;
};

struct SmsStatusReport
{
    uint8_t m_nFirstOctet = 0;
    uint8_t m_nReference = 0; // TP-MR of the message reported on
    std::u16string m_strRecipient;
    SmsTimeStamp m_serviceCentreTime;
    SmsTimeStamp m_dischargeTime;
    uint8_t m_nStatus = 0;
    std::optional<SmsUserData> m_userData; // when the parameter indicator announces user data
};

// A PDU as a card lists it: the service-centre address, then the TPDU.
struct ListedPdu
{
    std::u16string m_strServiceCentre;
    std::span<const uint8_t> m_tpdu;
};

Result<ListedPdu> SplitServiceCentre(std::span<const uint8_t> pdu);

Result<SmsDeliver> DecodeDeliver(std::span<const uint8_t> tpdu);
Result<SmsSubmit> DecodeSubmit(std::span<const uint8_t> tpdu);
Result<SmsStatusReport> DecodeStatusReport(std::span<const uint8_t> tpdu);

// Everything an outgoing text needs to become SMS-SUBMIT PDUs.
struct SubmitRequest
{
    std::u16string_view m_text{};
    SmsCoding m_coding = SmsCoding::None; // None: chosen from the text
    std::u16string_view m_destination{};
    AddressOptions m_destinationOptions{};
    std::u16string_view m_serviceCentre{}; // empty: the card's own
    std::u16string_view m_replyAddress{};  // empty: none; travels in the first segment
    uint32_t m_nClassMask = 0;             // bit n asks for message class n (0-3); the lowest wins
    ValidityPeriod m_validity{};
    uint8_t m_nReference = 0; // concatenation reference shared by the segments
};

struct SubmitPdu
{
    std::vector<uint8_t> m_bytes; // service-centre part and TPDU
    size_t m_nTpduOctets = 0;     // the length that AT+CMGS and AT+CMGW announce

    std::string Hex() const;
};

// One segment of an outgoing message from TP-DCS to the end of TP-UD: the part after the destination
// and TP-PID. The segment takes as much of the text as fits beside its user-data header.
struct SubmitTailRequest
{
    std::u16string_view m_text{}; // what is still to be sent
    SmsCoding m_coding = SmsCoding::Gsm7;
    size_t m_nSegment = 1; // 1-based
    size_t m_nSegments = 1;
    uint8_t m_nReference = 0;
    uint32_t m_nClassMask = 0;
    ValidityPeriod m_validity{};
    std::u16string_view m_replyAddress{}; // travels in segment 1 only
};

struct SubmitTail
{
    std::vector<uint8_t> m_bytes;
    size_t m_nCharacters = 0;      // UTF-16 units of the text that the segment took
    uint8_t m_nValidityFormat = 0; // the first-octet bits that announce TP-VP
    bool m_bUserDataHeader = false;
};

// A reply address that no address field holds is left out of the first segment.
// Errors: UnsupportedCoding (neither 7-bit nor UCS2), InvalidArgument (a segment outside 1..segments, or
// more segments than a concatenation element numbers), InvalidValidity, TextTooLong (not one character
// fits).
Result<SubmitTail> BuildSubmitTail(const SubmitTailRequest& request);

// One PDU per segment, in order. The text is cut by SplitSmsText, so CountSubmitSegments tells how many
// PDUs this builds. Errors: InvalidAddress (destination or service centre),
// UnsupportedCoding (8-bit data or an unknown coding), TextTooLong, InvalidValidity.
Result<std::vector<SubmitPdu>> BuildSubmitPdus(const SubmitRequest& request);
Result<size_t> CountSubmitSegments(const SubmitRequest& request);
// Whether the first segment carries this reply address: not when it is empty or no address field holds
// it, and then no segment announces a user-data header for it.
bool CarriesReplyAddress(std::u16string_view replyAddress);

} // namespace wan::codec
