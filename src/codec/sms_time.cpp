#include "codec/sms_time.h"

#include "codec/hex.h"

#include <algorithm>
#include <iterator>

namespace wan::codec
{

namespace
{
constexpr uint8_t kZoneSignBit = 0x08;
constexpr uint8_t kZoneTensMask = 0x07;
constexpr unsigned kDecimalBase = 10;
constexpr unsigned kMaxTwoDigits = 99;
constexpr int32_t kMaxZoneQuarters = 79;
constexpr uint32_t kSecondsPerMinute = 60;
constexpr size_t kZoneOctet = 6;

// One row per step size of the relative form: periods up to m_upTo seconds count in m_step-second steps
// from m_from seconds, and the first step of the row is octet m_firstOctet.
struct RelativeStep
{
    uint32_t m_upTo;
    uint32_t m_from;
    uint32_t m_step;
    uint32_t m_firstOctet;
};

constexpr uint32_t kMinute = 60;
constexpr uint32_t kHour = 60 * kMinute;
constexpr uint32_t kDay = 24 * kHour;
constexpr uint32_t kWeek = 7 * kDay;

constexpr RelativeStep kRelativeSteps[] = {
    {12 * kHour, 0, 5 * kMinute, 0},                      // 0-143: 5 minutes to 12 hours
    {kDay, 12 * kHour, 30 * kMinute, 144},                // 144-167: 12 hours 30 minutes to 24 hours
    {30 * kDay, kDay, kDay, 168},                         // 168-196: 2 to 30 days
    {kMaxRelativeValiditySeconds, 4 * kWeek, kWeek, 197}, // 197-255: 5 to 63 weeks
};

uint8_t SemiOctetDigits(unsigned value)
{
    return static_cast<uint8_t>((value % kDecimalBase) << kNibbleBits | value / kDecimalBase);
}

void AppendNibbleDecimal(std::u16string& out, unsigned nibble)
{
    if (nibble >= kDecimalBase)
        out.push_back(static_cast<char16_t>(u'0' + nibble / kDecimalBase));
    out.push_back(static_cast<char16_t>(u'0' + nibble % kDecimalBase));
}
} // namespace

int SmsTimeStamp::ZoneQuarters() const
{
    uint8_t zone = m_octets[kZoneOctet];
    int quarters = static_cast<int>((zone >> kNibbleBits) + kDecimalBase * (zone & kZoneTensMask));
    return zone & kZoneSignBit ? -quarters : quarters;
}

std::u16string SmsTimeStamp::Text() const
{
    static constexpr char16_t kSeparators[] = {u'/', u'/', u',', u':', u':'};
    std::u16string text;
    for (size_t i = 0; i + 1 < kTimeStampOctets; ++i)
    {
        AppendNibbleDecimal(text, m_octets[i] & kNibbleMask);
        AppendNibbleDecimal(text, m_octets[i] >> kNibbleBits);
        if (i < std::size(kSeparators))
            text.push_back(kSeparators[i]);
    }
    // The sign comes from its bit, so that a zone of "-00" reads as the card wrote it.
    int zone = ZoneQuarters();
    text.push_back(m_octets[kZoneOctet] & kZoneSignBit ? u'-' : u'+');
    unsigned magnitude = static_cast<unsigned>(zone < 0 ? -zone : zone);
    text.push_back(static_cast<char16_t>(u'0' + magnitude / kDecimalBase));
    text.push_back(static_cast<char16_t>(u'0' + magnitude % kDecimalBase));
    return text;
}

SmsTimeStamp TimeStampFromOctets(std::span<const uint8_t, kTimeStampOctets> octets)
{
    SmsTimeStamp stamp;
    std::copy(octets.begin(), octets.end(), stamp.m_octets.begin());
    return stamp;
}

Result<SmsTimeStamp> EncodeAbsoluteTime(const AbsoluteTime& time)
{
    unsigned fields[] = {
        time.m_wYear % (kMaxTwoDigits + 1u), time.m_nMonth, time.m_nDay, time.m_nHour, time.m_nMinute,
        time.m_nSecond % kSecondsPerMinute};
    int32_t zone = time.m_nZoneQuarters;
    if (zone > kMaxZoneQuarters || zone < -kMaxZoneQuarters)
        return CodecError::InvalidValidity;
    SmsTimeStamp stamp;
    for (size_t i = 0; i < std::size(fields); ++i)
    {
        if (fields[i] > kMaxTwoDigits)
            return CodecError::InvalidValidity;
        stamp.m_octets[i] = SemiOctetDigits(fields[i]);
    }
    stamp.m_octets[kZoneOctet] = SemiOctetDigits(static_cast<unsigned>(zone < 0 ? -zone : zone));
    if (zone < 0)
        stamp.m_octets[kZoneOctet] |= kZoneSignBit;
    return stamp;
}

Result<uint8_t> EncodeRelativeValidity(uint32_t seconds)
{
    if (seconds == 0)
        return CodecError::InvalidValidity;
    for (const auto& row : kRelativeSteps)
        if (seconds <= row.m_upTo)
        {
            uint32_t steps = (seconds - row.m_from + row.m_step - 1) / row.m_step;
            return static_cast<uint8_t>(row.m_firstOctet + (steps == 0 ? 0 : steps - 1));
        }
    return CodecError::InvalidValidity;
}

uint32_t RelativeValiditySeconds(uint8_t octet)
{
    for (const auto& row : kRelativeSteps)
    {
        uint32_t steps = (row.m_upTo - row.m_from) / row.m_step;
        if (octet < row.m_firstOctet + steps)
            return row.m_from + (octet - row.m_firstOctet + 1) * row.m_step;
    }
    return kMaxRelativeValiditySeconds;
}

} // namespace wan::codec
