// ReadSms: the caller's listing of the message cache. The driver reads the card into the cache; the
// messages that pass the caller's filter are written as one header each, the header area's texts packed
// behind the last header and the message texts into the text area. What is written never passes the
// sizes the caller gave, and a buffer too small gets the sizes needed and nothing else.
#include "device/gprs_device.h"

#include "support/sondrel/diagnostic.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr char kLogCategory[] = "GSM DEVICE";

constexpr DWORD kSmsRecordVersion = CWanSmsInterface::kSmsInterfaceVersion;
constexpr uint64_t kHeaderBytes = sizeof(WAN_SMS_HEADER_STRUCT);

// The time stamp as the decoders write it, yy/MM/dd,hh:mm:ss followed by the zone's sign and its
// quarter hours: seven numbers between these separators.
constexpr wchar_t kTimeStampSeparators[] = L"/,:+-";
constexpr wchar_t kNegativeZoneSign = L'-';
enum TIME_STAMP_FIELD
{
    TS_YEAR,
    TS_MONTH,
    TS_DAY,
    TS_HOUR,
    TS_MINUTE,
    TS_SECOND,
    TS_ZONE,
    TS_FIELDS
};

bool IsSmsRecord(const WAN_SMS_HEADER_STRUCT& header)
{
    return header.dwVersion == kSmsRecordVersion && header.dwSize == sizeof(WAN_SMS_HEADER_STRUCT);
}

uint64_t TextBytes(const CStringW& text)
{
    return (static_cast<uint64_t>(text.GetLength()) + 1) * sizeof(wchar_t);
}

// The header and room for the eight address, time-stamp and subject texts of a message, each with its
// terminator. The header area holds at most four of them, so the room always suffices.
uint64_t HeaderAreaBytes(const CGsmSmsMsg& message)
{
    const CStringW* texts[] = {&message.m_strReplyAddress,  &message.m_strOriginAddress,
                               &message.m_strEmailAddress,  &message.m_strTimeStamp,
                               &message.m_strDestAddress,   &message.m_strEmailDestAddress,
                               &message.m_strServiceCentre, &message.m_strSubject};
    uint64_t bytes = kHeaderBytes;
    for (const CStringW* text : texts)
        bytes += TextBytes(*text);
    return bytes;
}

DWORD Saturated(uint64_t value)
{
    return static_cast<DWORD>(std::min<uint64_t>(value, std::numeric_limits<DWORD>::max()));
}

// Whether the caller's filter lets the message through; a filter field of 0 or an empty text filters
// nothing.
bool PassesFilter(const CGsmSmsMsg& message, const WAN_SMS_HEADER_STRUCT& filter)
{
    if (filter.dwStorage && !(filter.dwStorage & message.m_dwStorage))
        return false;
    if (filter.bNew == 1 && message.m_bReported)
        return false;
    if (filter.dwType && message.m_bEmail && !(filter.dwType & WAN_SMS_TYPE_EMAIL))
        return false;
    if (filter.dwMessageId && filter.dwMessageId != static_cast<DWORD>(message.m_nMessageId))
        return false;
    if (filter.dwStatus)
    {
        // The incomplete bit alone asks for incomplete messages of any status.
        if ((filter.dwStatus & WAN_SMS_STATUS_INCOMPLETE) && message.m_bComplete)
            return false;
        if (filter.dwStatus != WAN_SMS_STATUS_INCOMPLETE && !(filter.dwStatus & message.m_dwStatus))
            return false;
    }
    if (filter.dwCoding && !(filter.dwCoding & message.m_nCoding))
        return false;
    if (filter.dwClass && !(filter.dwClass & message.m_nClass))
        return false;
    if (filter.pAddress && *filter.pAddress && message.m_strOriginAddress != filter.pAddress)
        return false;
    if (filter.pSecondAddress && *filter.pSecondAddress && message.m_strDestAddress == filter.pSecondAddress)
        return false;
    return true;
}

// Fills the time-stamp fields from the record's text. A text with fewer than seven numbers is logged,
// and the fields read before it ended stay.
void ReadTimeStamp(const CStringW& text, WAN_SMS_TIME_STRUCT& time)
{
    if (text.IsEmpty())
        return;
    uint64_t fields[TS_FIELDS] = {};
    int found = 0;
    bool negativeZone = false;
    for (int i = 0; i < text.GetLength() && found < TS_FIELDS;)
    {
        if (wcschr(kTimeStampSeparators, text[i]))
        {
            ++i;
            continue;
        }
        if (found == TS_ZONE)
            negativeZone = i > 0 && text[i - 1] == kNegativeZoneSign;
        // One number runs to the next separator; only its leading digits count, and a card's long run of
        // digits saturates rather than wraps.
        uint64_t value = 0;
        bool digits = true;
        for (; i < text.GetLength() && !wcschr(kTimeStampSeparators, text[i]); ++i)
        {
            digits = digits && text[i] >= L'0' && text[i] <= L'9';
            if (digits)
                value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - L'0'),
                                           std::numeric_limits<DWORD>::max());
        }
        fields[found++] = value;
    }
    auto byteField = [&](int field) { return static_cast<BYTE>(std::min<uint64_t>(fields[field], 0xFF)); };
    if (found > TS_YEAR)
        time.wYear = static_cast<WORD>(std::min<uint64_t>(fields[TS_YEAR], 0xFFFF));
    if (found > TS_MONTH)
        time.bMonth = byteField(TS_MONTH);
    if (found > TS_DAY)
        time.bDay = byteField(TS_DAY);
    if (found > TS_HOUR)
        time.bHour = byteField(TS_HOUR);
    if (found > TS_MINUTE)
        time.bMinute = byteField(TS_MINUTE);
    if (found > TS_SECOND)
        time.dwSeconds = static_cast<DWORD>(fields[TS_SECOND]);
    if (found > TS_ZONE)
    {
        const LONG zone =
            static_cast<LONG>(std::min<uint64_t>(fields[TS_ZONE], std::numeric_limits<LONG>::max()));
        time.lZone = negativeZone ? -zone : zone;
    }
    if (found < TS_FIELDS)
        CDiagnostic::Logf(kLogCategory, "GprsDevice: Invalid timestamp format: %s",
                          CString(text).GetString());
}

// Writes texts one after another into [next, end), each with its terminator.
class CTextPacker
{
public:
    CTextPacker(BYTE* begin, uint64_t bytes) : m_pNext(begin), m_nLeft(bytes) {}

    // The packed copy, or null for an empty text unless it is wanted all the same; null and a failure
    // when the text would pass the end.
    wchar_t* Pack(const CStringW& text, bool evenEmpty = false)
    {
        if (text.IsEmpty() && !evenEmpty)
            return nullptr;
        const uint64_t bytes = TextBytes(text);
        if (bytes > m_nLeft)
        {
            m_bOverflow = true;
            return nullptr;
        }
        auto* packed = reinterpret_cast<wchar_t*>(m_pNext);
        std::memcpy(packed, text.GetString(), static_cast<size_t>(bytes));
        m_pNext += bytes;
        m_nLeft -= bytes;
        return packed;
    }

    bool Overflowed() const { return m_bOverflow; }

private:
    BYTE* m_pNext;
    uint64_t m_nLeft;
    bool m_bOverflow = false;
};
} // namespace

WAN_RESULT_ENUM GprsDevice::ReadSms(DWORD* headerBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* headers,
                                    DWORD* textBytes, BYTE* texts, const WAN_SMS_HEADER_STRUCT* filter)
{
    return ReadSmsListing(headerBytes, count, headers, textBytes, texts, filter, true);
}

WAN_RESULT_ENUM GprsDevice::ReadSmsListing(DWORD* headerBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* headers,
                                           DWORD* textBytes, BYTE* texts, const WAN_SMS_HEADER_STRUCT* filter,
                                           bool bFilteredReadsAll)
{
    if (!m_bSmsReady)
        return WAN_RESULT_DEVICE_NOT_OPEN;
    if (!headerBytes || !count || (*headerBytes && *count && !headers) || (textBytes && *textBytes && !texts))
        return WAN_RESULT_INVALID_PARAMETER;
    // The caller's first header is read only where the caller says one lies.
    const bool headerGiven = headers && *headerBytes >= kHeaderBytes;
    if ((filter && !IsSmsRecord(*filter)) || (headerGiven && !IsSmsRecord(*headers)))
        return WAN_RESULT_INVALID_VERSION;

    // Unfiltered, everything is read again; filtered, the cache keeps its numbers and marks, and the
    // listing adds only what it lacks.
    if (!filter)
        m_SmsCache2.RemoveAll();
    bool indicated = !filter || bFilteredReadsAll;
    bool readAll = indicated;
    const bool readFailed = SmsReadMessages(m_SmsCache2, indicated, readAll) == SMS_STATUS_FAILURE;

    std::vector<INT_PTR> selected;
    for (INT_PTR i = m_SmsCache2.GetUpperBound(); i >= 0; --i)
    {
        const CGsmSmsMsg& message = m_SmsCache2[i];
        if (message.m_bHead && (!filter || PassesFilter(message, *filter)))
            selected.push_back(i);
    }
    std::reverse(selected.begin(), selected.end());

    uint64_t headerAreaNeeded = 0;
    uint64_t textAreaNeeded = 0;
    for (INT_PTR i : selected)
    {
        headerAreaNeeded += HeaderAreaBytes(m_SmsCache2[i]);
        textAreaNeeded += TextBytes(m_SmsCache2[i].m_strText);
    }
    const DWORD headerBytesGiven = *headerBytes;
    const bool fits = headerBytesGiven >= headerAreaNeeded && *count >= selected.size() &&
                      (!textBytes || *textBytes >= textAreaNeeded);
    *headerBytes = Saturated(headerAreaNeeded);
    *count = Saturated(selected.size());
    if (textBytes)
        *textBytes = Saturated(textAreaNeeded);
    if (selected.empty())
        // A card that could not be read is not a card without messages.
        return readFailed ? WAN_RESULT_FAILED : WAN_RESULT_NO_ENTRIES;
    if (!fits)
        return WAN_RESULT_BUFFER_TOO_SMALL;

    std::memset(headers, 0, headerBytesGiven);
    const uint64_t headerRecordBytes = selected.size() * kHeaderBytes;
    CTextPacker headerTexts(reinterpret_cast<BYTE*>(headers) + headerRecordBytes,
                            headerAreaNeeded - headerRecordBytes);
    // Message texts go out only where the caller said how much room there is.
    const bool writeTexts = textBytes && texts;
    CTextPacker messageTexts(texts, textAreaNeeded);
    WAN_SMS_HEADER_STRUCT* header = headers;
    for (INT_PTR i : selected)
    {
        CGsmSmsMsg& message = m_SmsCache2[i];
        header->dwVersion = kSmsRecordVersion;
        header->dwSize = sizeof(WAN_SMS_HEADER_STRUCT);
        header->dwType = message.m_bEmail ? WAN_SMS_TYPE_EMAIL : WAN_SMS_TYPE_SMS;
        header->bNew = message.m_bReported ? 0 : 1;
        message.m_bReported = true;
        header->dwTextSize = Saturated(TextBytes(message.m_strText));
        header->dwMessageId = static_cast<DWORD>(message.m_nMessageId);
        header->dwStatus = message.m_dwStatus | (message.m_bComplete ? 0u : DWORD{WAN_SMS_STATUS_INCOMPLETE});
        // Handed out, an unread message counts as read.
        if (message.m_dwStatus == WAN_SMS_STATUS_UNREAD)
            message.m_dwStatus = WAN_SMS_STATUS_READ;
        header->dwCoding = message.m_nCoding;
        header->dwStorage = message.m_dwStorage;
        header->dwClass = message.m_nClass;
        header->pAddress =
            headerTexts.Pack(message.m_bEmail ? message.m_strEmailAddress : message.m_strOriginAddress);
        header->pSecondAddress =
            headerTexts.Pack(message.m_bEmail ? message.m_strEmailDestAddress : message.m_strDestAddress);
        header->pReplyAddress = headerTexts.Pack(message.m_strReplyAddress);
        header->pSubject = headerTexts.Pack(message.m_strSubject);
        ReadTimeStamp(message.m_strTimeStamp, header->TimeStamp);
        if (writeTexts)
            header->pText = messageTexts.Pack(message.m_strText, true);
        ++header;
    }
    return headerTexts.Overflowed() || messageTexts.Overflowed() ? WAN_RESULT_BUFFER_TOO_SMALL
                                                                 : WAN_RESULT_OK;
}
