#pragma once

// Times in SMS PDUs (3GPP TS 23.040): the service-centre time stamp, the absolute validity period in the
// same seven semi-octet form, and the one-octet relative validity period.

#include "codec/result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace wan::codec
{

constexpr size_t kTimeStampOctets = 7;
constexpr uint32_t kMaxRelativeValiditySeconds = 63 * 7 * 24 * 3600; // 63 weeks

// Seven octets, each holding two decimal digits, the tens digit in the low nibble; the last is the
// zone in quarter hours, its sign in bit 3.
struct SmsTimeStamp
{
    std::array<uint8_t, kTimeStampOctets> m_octets{};

    // Signed quarter hours east of UTC.
    int ZoneQuarters() const;
    // "yy/MM/dd,hh:mm:ss+zz" (zone sign and quarter hours), as message records keep it. Each nibble is
    // written as its decimal value, so a card's malformed digit shows rather than vanishes.
    std::u16string Text() const;
};

SmsTimeStamp TimeStampFromOctets(std::span<const uint8_t, kTimeStampOctets> octets);

// A caller's absolute time.
struct AbsoluteTime
{
    uint16_t m_wYear = 0;
    uint8_t m_nMonth = 0;
    uint8_t m_nDay = 0;
    uint8_t m_nHour = 0;
    uint8_t m_nMinute = 0;
    uint32_t m_nSecond = 0; // taken modulo 60
    int32_t m_nZoneQuarters = 0;
};

// The year goes modulo 100. A month, day, hour or minute above 99, or a zone of 80 quarter hours or more
// (whose tens digit would run into the sign bit), is InvalidValidity.
Result<SmsTimeStamp> EncodeAbsoluteTime(const AbsoluteTime& time);

// TP-VP in its relative form: 5-minute steps up to 12 hours, 30-minute steps up to a day, days up to 30
// days, then weeks up to 63 weeks. 0 seconds and more than 63 weeks are InvalidValidity; a period is
// rounded up to the next step.
Result<uint8_t> EncodeRelativeValidity(uint32_t seconds);
uint32_t RelativeValiditySeconds(uint8_t octet);

// What an outgoing message asks of its validity: nothing, a relative period, or an absolute time.
struct ValidityPeriod
{
    uint32_t m_nRelativeSeconds = 0; // 0: none
    bool m_bAbsolute = false;        // m_absolute is used, m_nRelativeSeconds is not
    AbsoluteTime m_absolute{};
};

} // namespace wan::codec
