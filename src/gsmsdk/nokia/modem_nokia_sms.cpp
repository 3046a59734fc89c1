// GprsModemNokia: short messages through the library. Sending builds the library's outgoing record and
// waits for its send-status event; receiving takes the one waiting message, decodes it and keeps it in
// the driver's cache, from which the connection manager's list is completed.
#include "gsmsdk/nokia/modem_nokia_internal.h"

#include "codec/hex.h"
#include "codec/sms_time.h"
#include "device/sms_listing.h"
#include "platform/string_convert.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

using namespace nokia;

namespace
{

constexpr DWORD kHeaderVersion = 2;
constexpr DWORD kSendMarker = 1;
constexpr int kAddressHexChars = 255;
constexpr size_t kMaxSeptetBytes = 1024;
constexpr size_t kMaxUcs2Units = 511;
constexpr DWORD kMaxReceivedBytes = 0x10000;

// Data coding schemes of the outgoing record.
constexpr BYTE kDcs7Bit = 0x00;
constexpr BYTE kDcs7BitClass0 = 0x10;
constexpr BYTE kDcsUcs2 = 0x08;

// Message class bits of the caller's header, and the status bits that a class-0 message needs.
constexpr DWORD kClass0Bit = 0x1;
constexpr DWORD kClassBits0To3 = 0xF;
constexpr DWORD kClassOptionBits = 0x4 | 0x20;

// The validity period's length byte.
constexpr BYTE kValidityRelative = 1;
constexpr BYTE kValidityAbsolute = 7;

// Kinds of WwanGetReceivedSmsInfo.
constexpr DWORD kKindNone = 0;
constexpr DWORD kKindStatusReport = 1;
constexpr DWORD kKindEmpty = 2;
constexpr DWORD kKindMessage = 3;
// A record of kind 1, whose layout the driver does not read.
constexpr size_t kKind1RecordBytes = 56;

// The zone octet of a time stamp: tens of quarter hours in bits 0-2, the sign in bit 3, units in the
// high half.
constexpr BYTE kZoneSignBit = 0x08;

// Sets the record's validity period from the caller's; false with the caller's result when it
// cannot be expressed.
WAN_RESULT_ENUM PutValidity(WWAN_SMS_SEND& record, const WAN_SMS_TIME_STRUCT& validity, bool absoluteAllowed)
{
    const bool dated = validity.bMonth != 0 && validity.bDay != 0;
    if (dated && absoluteAllowed)
    {
        wan::codec::AbsoluteTime time;
        time.m_wYear = validity.wYear;
        time.m_nMonth = validity.bMonth;
        time.m_nDay = validity.bDay;
        time.m_nHour = validity.bHour;
        time.m_nMinute = validity.bMinute;
        time.m_nSecond = validity.dwSeconds;
        time.m_nZoneQuarters = validity.lZone;
        const auto stamp = wan::codec::EncodeAbsoluteTime(time);
        if (!stamp)
            return WAN_RESULT_INVALID_VALIDITY;
        std::copy(stamp->m_octets.begin(), stamp->m_octets.end(), record.abValidity);
        record.bValidityLength = kValidityAbsolute;
        return WAN_RESULT_OK;
    }
    if (dated || validity.dwSeconds == 0)
        return WAN_RESULT_OK;
    const auto octet = wan::codec::EncodeRelativeValidity(validity.dwSeconds);
    if (!octet)
        return WAN_RESULT_INVALID_VALIDITY;
    record.abValidity[0] = *octet;
    record.bValidityLength = kValidityRelative;
    return WAN_RESULT_OK;
}

// The text of a received message's user data by its data coding scheme.
void DecodeUserData(BYTE scheme, const BYTE* data, size_t length, CStringW& text, WAN_SMS_CODING_ENUM& coding)
{
    text.Empty();
    if ((scheme & 0xEC) == 0x04 || (scheme & 0xF4) == 0xF4)
    {
        const size_t end = std::find(data, data + length, BYTE(0)) - data;
        text = CStringW(CString(reinterpret_cast<const char*>(data), static_cast<int>(end)));
        coding = WAN_SMS_CODING_8BIT;
    }
    else if ((scheme & 0xEC) == 0x00 || (scheme & 0xF4) == 0xF0)
    {
        const int septets = static_cast<int>(length * 8 / 7);
        std::unique_ptr<wchar_t[]> out(new wchar_t[static_cast<size_t>(septets) + 1]());
        int count = GprsDevice::DecodeSmsSeptets(data, static_cast<int>(length), 0, out.get(), septets);
        // Seven septets fill seven octets exactly, and an eighth would read as '@': the card sends
        // no such padding character.
        if (count > 0 && (length * 8) % 7 == 0 && out[static_cast<size_t>(count) - 1] == L'@' &&
            (data[length - 1] >> 1) == 0)
            --count;
        text = CStringW(out.get(), count);
        coding = WAN_SMS_CODING_7BIT;
    }
    else if ((scheme & 0xEC) == 0x08)
    {
        for (size_t i = 0; i + 1 < length; i += 2)
            text += static_cast<wchar_t>((data[i] << 8) | data[i + 1]);
        coding = WAN_SMS_CODING_UCS2;
    }
    else
    {
        for (size_t i = 0; i < length; ++i)
        {
            text += static_cast<wchar_t>(L'0' + (data[i] & 0x0F));
            text += static_cast<wchar_t>(L'0' + (data[i] >> 4));
        }
        coding = static_cast<WAN_SMS_CODING_ENUM>(0);
    }
}

// "yy/MM/dd,hh:mm:ss" of the record's numbers, then the zone's sign and quarter hours.
CStringW TimeStampText(const BYTE (&stamp)[7])
{
    const BYTE zone = stamp[6];
    const int quarters = (zone & 0x07) * 10 + (zone >> 4);
    CStringW text;
    text.Format(L"%02d/%02d/%02d,%02d:%02d:%02d%c%02d", stamp[0] % 100, int(stamp[1]), int(stamp[2]),
                int(stamp[3]), int(stamp[4]), int(stamp[5]), (zone & kZoneSignBit) ? L'-' : L'+', quarters);
    return text;
}

} // namespace

bool GprsModemNokia::SmsSend(const wchar_t* number, const wchar_t* text, bool)
{
    if (!GetLocked(m_bSmsReady) || !number || !text)
        return false;
    WAN_SMS_HEADER_STRUCT header = {};
    header.dwVersion = kHeaderVersion;
    header.dwSize = sizeof(header);
    header.dwTextSize = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    header.pSecondAddress = const_cast<wchar_t*>(number);
    header.pText = const_cast<wchar_t*>(text);
    return SendSms(&header) == WAN_RESULT_OK;
}

WAN_RESULT_ENUM GprsModemNokia::SendSms(const WAN_SMS_HEADER_STRUCT* header)
{
    if (!GetLocked(m_bSmsReady) || !s_pApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia::SendSms SMS not ready");
        return WAN_RESULT_FAILED;
    }
    if (!header || !header->pText || !header->pSecondAddress)
        return WAN_RESULT_INVALID_PARAMETER;
    if (header->dwVersion != kHeaderVersion || header->dwSize != sizeof(WAN_SMS_HEADER_STRUCT) ||
        header->dwTextSize == 0)
        return WAN_RESULT_INVALID_VERSION;
    if (header->dwClass)
    {
        if (!(header->dwClass & kClass0Bit))
            return WAN_RESULT_MEMORY_NOT_AVAILABLE;
        if (!(header->dwStatus & kClassOptionBits))
            return WAN_RESULT_INVALID_VALUE;
    }
    WAN_SMS_CODING_ENUM coding = static_cast<WAN_SMS_CODING_ENUM>(header->dwCoding);
    if (coding == WAN_SMS_CODING_8BIT)
        return WAN_RESULT_CODING_NOT_SUPPORTED;
    if (coding == 0)
        coding = GetMessageCoding(header->pText);

    WWAN_SMS_SEND record = {};
    record.bOne = kSendMarker;
    char addressHex[kAddressHexChars + 1] = {};
    const int hexChars = EncodeSmsAddress(header->pSecondAddress, false, addressHex, kAddressHexChars);
    const std::vector<uint8_t> address =
        wan::codec::FromHexPrefix(std::string_view(addressHex, static_cast<size_t>(std::max(hexChars, 0))),
                                  sizeof(record.abAddress) + 1);
    // A number that does not fit the record is refused, never cut to another number.
    if (address.empty() || address.size() > sizeof(record.abAddress))
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia::SendSms destination number does not fit");
        return WAN_RESULT_INVALID_PARAMETER;
    }
    std::copy(address.begin(), address.end(), record.abAddress);
    record.bAddressLength = static_cast<BYTE>(address.size());

    // The header's own text: its size in bytes, terminator included, but never past the text itself.
    const size_t units = std::min<size_t>(header->dwTextSize / sizeof(wchar_t), std::wcslen(header->pText));
    std::unique_ptr<BYTE[]> userData;
    if (coding & WAN_SMS_CODING_7BIT)
    {
        record.bDataCoding = (header->dwClass & kClassBits0To3) ? kDcs7BitClass0 : kDcs7Bit;
        if (const WAN_RESULT_ENUM result = PutValidity(record, header->Validity, true))
            return result;
        const CStringW text(header->pText, static_cast<int>(units));
        std::unique_ptr<char[]> hex(new char[kMaxSeptetBytes * 2 + 1]());
        int count = static_cast<int>(units);
        int octets = static_cast<int>(kMaxSeptetBytes);
        const int septets = EncodeSmsSeptets(text.GetString(), &count, 0, hex.get(), &octets);
        if (septets < 0 || count != static_cast<int>(units))
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia::SendSms text too long");
            return WAN_RESULT_ENCODE_FAILED;
        }
        const std::vector<uint8_t> bytes = wan::codec::FromHexPrefix(
            std::string_view(hex.get(), static_cast<size_t>(octets) * 2), kMaxSeptetBytes);
        userData.reset(new BYTE[std::max<size_t>(bytes.size(), 1)]());
        std::copy(bytes.begin(), bytes.end(), userData.get());
        record.dwUserDataBytes = static_cast<DWORD>(bytes.size());
        // The library counts 7-bit user data in septets.
        record.wUserDataLength = static_cast<WORD>(septets);
    }
    else
    {
        record.bDataCoding = kDcsUcs2;
        if (const WAN_RESULT_ENUM result = PutValidity(record, header->Validity, false))
            return result;
        if (units > kMaxUcs2Units)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia::SendSms text too long");
            return WAN_RESULT_ENCODE_FAILED;
        }
        const size_t bytes = units * 2 + 1;
        userData.reset(new BYTE[bytes]());
        for (size_t i = 0; i < units; ++i)
        {
            userData[2 * i] = static_cast<BYTE>(header->pText[i] >> 8);
            userData[2 * i + 1] = static_cast<BYTE>(header->pText[i] & 0xFF);
        }
        record.dwUserDataBytes = static_cast<DWORD>(bytes);
        record.wUserDataLength = static_cast<WORD>(units * 2);
    }
    record.pUserData = userData.get();

    m_bSmsSentOk = false;
    ::ResetEvent(m_hSmsSentEvent);
    if (const WWAN_RESULT code = s_pApi->m_WwanSendSMS(&record))
    {
        LogSdkError("GprsModemNokia: WwanSendSms ", code);
        return WAN_RESULT_FAILED;
    }
    const HANDLE waits[] = {m_hSmsSentEvent, m_hStopEvent.Get()};
    switch (::WaitForMultipleObjects(2, waits, FALSE, kSmsSentWaitMs))
    {
    case WAIT_OBJECT_0:
        return m_bSmsSentOk ? WAN_RESULT_OK : WAN_RESULT_FAILED;
    case WAIT_TIMEOUT:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia: Waiting for sms sent status timed out");
        return WAN_RESULT_FAILED;
    default:
        return WAN_RESULT_FAILED;
    }
}

E_SMS_STATUS GprsModemNokia::SmsReadMessages(CSmsMessageArray& messages, bool&, bool&)
{
    if (!GetLocked(m_bSmsReady) || !s_pApi)
        return SMS_STATUS_FAILURE;
    DWORD kind = 0;
    DWORD length = 0;
    if (const WWAN_RESULT code = s_pApi->m_WwanGetReceivedSmsInfo(&kind, &length))
    {
        LogSdkError("GprsModemNokia: WwanReceiveSms", code);
        return SMS_STATUS_FAILURE;
    }
    E_SMS_STATUS result = SMS_STATUS_NO_MESSAGE;
    switch (kind)
    {
    case kKindNone:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNokia::No new sms detected");
        break;
    case kKindEmpty:
        return SMS_STATUS_NO_MESSAGE;
    case kKindMessage:
    {
        if (length > kMaxReceivedBytes)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNokia: received sms of %u bytes refused",
                              static_cast<unsigned>(length));
            return SMS_STATUS_FAILURE;
        }
        std::unique_ptr<BYTE[]> userData(new BYTE[std::max<DWORD>(length, 1)]());
        WWAN_SMS_RECEIVED record = {};
        record.dwUserDataLength = length;
        record.pUserData = userData.get();
        if (const WWAN_RESULT code = s_pApi->m_WwanReceiveSMS(kKindMessage, &record))
        {
            LogSdkError("GprsModemNokia: WwanReceiveSms", code);
            return SMS_STATUS_FAILURE;
        }
        result = SMS_STATUS_UNREAD;
        CGsmSmsMsg message;
        // The library fills what the driver handed it, never more.
        record.dwUserDataLength = std::min(record.dwUserDataLength, length);
        record.pUserData = userData.get();
        DecodeReceived(record, message);
        CDiagnostic::Logf(LOG_CATEGORY, "SmsReadMessages: Incoming sms %s",
                          WideToMultiByte(message.m_strText.GetString()).c_str());
        CSingleLock lock(&m_csDevice, TRUE);
        bool known = false;
        for (INT_PTR i = m_SmsCache.GetUpperBound(); i >= 0 && !known; --i)
        {
            const CGsmSmsMsg& cached = m_SmsCache[i];
            known = cached.m_strOriginAddress == message.m_strOriginAddress &&
                    cached.m_strTimeStamp == message.m_strTimeStamp && cached.m_strText == message.m_strText;
        }
        if (known)
        {
            CDiagnostic::Log(LOG_CATEGORY, "SmsReadMessages: Sms already exist in the internal array");
            result = SMS_STATUS_MESSAGES;
        }
        else
        {
            message.m_nMessageId = m_nNextMessageId++;
            m_SmsCache.Add(message);
        }
        break;
    }
    case kKindStatusReport:
    {
        // The driver reads nothing of it; the library gets a zeroed record of the size it fills.
        std::unique_ptr<BYTE[]> record(new BYTE[kKind1RecordBytes]());
        s_pApi->m_WwanReceiveSMS(kKindStatusReport, reinterpret_cast<WWAN_SMS_RECEIVED*>(record.get()));
        result = SMS_STATUS_UNREAD;
        break;
    }
    default:
        s_pApi->m_WwanReceiveSMS(kind, nullptr);
        break;
    }
    ListCache(messages);
    return result;
}

void GprsModemNokia::ListCache(CSmsMessageArray& messages)
{
    // The caller's list keeps what it already holds, with its marks: a message handed to the viewer
    // once is not handed again because another one arrived.
    CSingleLock lock(&m_csDevice, TRUE);
    for (INT_PTR i = 0; i < m_SmsCache.GetSize(); ++i)
    {
        bool listed = false;
        for (INT_PTR j = 0; j < messages.GetSize() && !listed; ++j)
            listed = messages[j].m_nMessageId == m_SmsCache[i].m_nMessageId;
        if (!listed)
            messages.Add(m_SmsCache[i]);
    }
}

bool GprsModemNokia::DecodeReceived(const WWAN_SMS_RECEIVED& record, CGsmSmsMsg& message)
{
    DecodeUserData(record.bDataCoding, record.pUserData, record.dwUserDataLength, message.m_strUserData,
                   message.m_nCoding);
    message.m_strText = message.m_strUserData;
    message.m_nTextLength = message.m_strText.GetLength();
    DecodeSmsAddress(message.m_strOriginAddress, record.abOrigin,
                     std::min<int>(record.bOriginLength, sizeof(record.abOrigin)));
    DecodeSmsAddress(message.m_strServiceCentre, record.abCentre,
                     std::min<int>(record.bCentreLength, sizeof(record.abCentre)));
    message.m_strTimeStamp = TimeStampText(reinterpret_cast<const BYTE(&)[7]>(record.abTimeStamp));
    message.m_dwStatus = WAN_SMS_STATUS_UNREAD;
    message.m_dwStorage = WAN_DEV_MEM_SM;
    message.m_nConcatRef = 0;
    message.m_nPartCount = 1;
    message.m_bComplete = true;
    message.m_bHead = true;
    return true;
}

bool GprsModemNokia::SmsDelete(CSmsMessageArray& messages, int index)
{
    bool removed = false;
    {
        CSingleLock lock(&m_csDevice, TRUE);
        for (INT_PTR i = m_SmsCache.GetUpperBound(); i >= 0; --i)
        {
            if (m_SmsCache[i].m_nMessageId == index)
            {
                m_SmsCache.RemoveAt(i);
                removed = true;
                break;
            }
        }
    }
    // The caller's list goes with the cache, or the next read would not bring the message back while
    // the list still showed it.
    for (INT_PTR i = messages.GetUpperBound(); i >= 0 && removed; --i)
    {
        if (messages[i].m_nMessageId == index)
        {
            messages.RemoveAt(i);
            break;
        }
    }
    return removed;
}

bool GprsModemNokia::QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage)
{
    if (!GetLocked(m_bSmsReady))
        return false;
    SetSmsReadMemsValue(WAN_DEV_MEM_SM);
    SetSmsWriteMemsValue(WAN_DEV_MEM_SM);
    SetSmsReceiveMemsValue(WAN_DEV_MEM_SM);
    WAN_SMS_STATUS_STRUCT status = {2, sizeof(WAN_SMS_STATUS_STRUCT), WAN_DEV_MEM_SM, 0, 0};
    GetSmsStatusStruct(storage, &status);
    status.dwCapacity = 5;
    status.dwFree = 1;
    SetSmsStatusStruct(storage == WAN_DEV_MEM_SM ? static_cast<WAN_DEV_MEM_ENUM>(status.dwStorage) : storage,
                       &status);
    return true;
}
