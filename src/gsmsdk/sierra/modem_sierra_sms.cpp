// GprsModemSierra: the SIM's messages through the library's decoded records: storage status, the
// listing merged into the connection manager's list, sending through the synchronous or the extended
// entries, deletion and the service-centre address.
#include "gsmsdk/sierra/modem_sierra_internal.h"

#include "codec/gsm_alphabet.h"
#include "device/utf16_text.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace sierra;

namespace
{

constexpr DWORD kSmsTimeoutMs = 6000;
constexpr DWORD kSyncStoreTimeoutMs = 30000;
constexpr DWORD kSyncSendTimeoutMs = 60000;
constexpr DWORD kExpTimeoutMs = 3000;
constexpr DWORD kSmsAnswerMs = 30000;
constexpr DWORD kRetrieveWalk = 116;
constexpr DWORD kStoreMode = 108;
constexpr BYTE kRelativeValidity = 2;
constexpr BYTE kValidity24Hours = 167;
constexpr DWORD kNoClass = 4;
constexpr DWORD kSmsSendClass = 1;
constexpr int kSmsParamAttempts = 3;
constexpr int kMaxCentreChars = 20;
constexpr int kReportedMaxLength = 1024;
constexpr BYTE kNumberPlan = 1;

// The two cards that store and send through the synchronous entries.
bool UsesSyncSms(DWORD airCardType)
{
    return airCardType == 1 || airCardType == 3;
}

// The message class word of a received message as a class bit.
DWORD ClassBit(DWORD wordClass)
{
    return wordClass <= 3 ? 1u << wordClass : 0;
}

WAN_SMS_CODING_ENUM CodingOf(DWORD swiCoding)
{
    switch (swiCoding)
    {
    case SWI_SMS_CODING_GSM7:
        return WAN_SMS_CODING_7BIT;
    case SWI_SMS_CODING_8BIT:
        return WAN_SMS_CODING_8BIT;
    case SWI_SMS_CODING_UCS2:
        return WAN_SMS_CODING_UCS2;
    default:
        return static_cast<WAN_SMS_CODING_ENUM>(0);
    }
}

// The class value of the store record from the header's class mask.
DWORD StoreClassOf(DWORD mask)
{
    switch (mask)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return kNoClass;
    }
}

// A destination into the record's address block; false when it does not fit the block.
bool FillDestination(SWI_STRUCT_SMS_Address& block, const wchar_t* destination)
{
    const wchar_t* rest = destination;
    const bool plus = *rest == L'+';
    if (plus)
        ++rest;
    const size_t length = wcslen(rest);
    const bool digits =
        length > 0 && std::all_of(rest, rest + length, [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    if (digits)
    {
        // A number longer than the block would reach someone else if it were cut.
        if (length > kSmsAddressBytes)
            return false;
        block.eType = plus ? SWI_SMS_ADDRESS_INTERNATIONAL : 0;
        block.dwPlan = kNumberPlan;
        for (size_t i = 0; i < length; ++i)
            block.abAddress[i] = static_cast<BYTE>(rest[i] - L'0');
        block.dwLength = static_cast<DWORD>(length);
        return true;
    }
    char text[kSmsAddressBytes + 8] = {};
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, destination, -1, text, sizeof(text), nullptr, nullptr);
    if (bytes <= 1 || static_cast<size_t>(bytes - 1) > kSmsAddressBytes)
        return false;
    block.eType = SWI_SMS_ADDRESS_ALPHANUMERIC;
    block.dwPlan = 0;
    std::memcpy(block.abAddress, text, static_cast<size_t>(bytes - 1));
    block.dwLength = static_cast<DWORD>(bytes - 1);
    return true;
}

} // namespace

bool GprsModemSierra::IsUsingSyncSms() const
{
    return UsesSyncSms(m_dwAirCardType);
}

// --- storage --------------------------------------------------------------------------------------------

bool GprsModemSierra::QuerySmsMemStatus(WAN_DEV_MEM_ENUM)
{
    if (!m_bSmsReady || !m_pSierraGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra::QuerySmsMemStatus SMS not ready");
        return false;
    }
    if (!m_bSmsMemStatusStale)
        return true;
    SWI_STRUCT_SMS_Status status = {};
    status.dwSize = sizeof(status);
    if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetSMSMessageStatus(&status, kSmsTimeoutMs))
    {
        // Still stale: the next query asks the card again.
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetSMSMessageStatus failed, %d",
                          static_cast<int>(code));
        return false;
    }
    m_bSmsMemStatusStale = false;
    SetSmsReadMemsValue(WAN_DEV_MEM_SM);
    SetSmsWriteMemsValue(WAN_DEV_MEM_SM);
    SetSmsReceiveMemsValue(WAN_DEV_MEM_SM);
    WAN_SMS_STATUS_STRUCT sim = {2, sizeof(WAN_SMS_STATUS_STRUCT), WAN_DEV_MEM_SM, status.dwCapacity,
                                 status.dwCapacity - std::min(status.dwStored, status.dwCapacity)};
    SetSmsStatusStruct(WAN_DEV_MEM_SM, &sim);
    return true;
}

WAN_RESULT_ENUM GprsModemSierra::SelectSmsMemory(WAN_DEV_MEM_ENUM read, WAN_DEV_MEM_ENUM write,
                                                 WAN_DEV_MEM_ENUM receive)
{
    for (DWORD storage : {DWORD(read), DWORD(write), DWORD(receive)})
    {
        if (storage != 0 && storage != WAN_DEV_MEM_SM)
            return WAN_RESULT_MEMORY_NOT_AVAILABLE;
    }
    return WAN_RESULT_OK;
}

// --- reading
// --------------------------------------------------------------------------------------------------

CString GprsModemSierra::GetAddressNumber(const SWI_STRUCT_SMS_Address& address)
{
    // The length comes from the card: it is held to the block.
    const DWORD length = std::min<DWORD>(address.dwLength, kSmsAddressBytes);
    CString text;
    for (DWORD i = 0; i < length; ++i)
    {
        if (address.eType == SWI_SMS_ADDRESS_ALPHANUMERIC)
            text += static_cast<char>(address.abAddress[i]);
        else
        {
            CString digit;
            digit.Format("%d", address.abAddress[i]);
            text += digit;
        }
    }
    return text;
}

CString GprsModemSierra::GetTimeStamp(const BYTE (&stamp)[kSmsTimeStampBytes])
{
    const signed char zone = static_cast<signed char>(static_cast<BYTE>(stamp[12] * 16 + stamp[13]));
    CString text;
    text.Format("%d%d/%d%d/%d%d,%d%d:%d%d:%d%d%c%02d", stamp[0], stamp[1], stamp[2], stamp[3], stamp[4],
                stamp[5], stamp[6], stamp[7], stamp[8], stamp[9], stamp[10], stamp[11], zone < 0 ? '-' : '+',
                zone < 0 ? -zone : zone);
    return text;
}

CStringW GprsModemSierra::GetSmsData(const BYTE* data, DWORD length, DWORD coding)
{
    length = std::min<DWORD>(length, kSmsUserDataBytes);
    switch (coding)
    {
    case SWI_SMS_CODING_GSM7:
    {
        std::vector<uint8_t> septets(data, data + length);
        for (uint8_t& septet : septets)
            septet &= 0x7F;
        return ToCStringW(wan::codec::TextFromSeptets(septets));
    }
    case SWI_SMS_CODING_8BIT:
    {
        CStringW text;
        for (DWORD i = 0; i < length; ++i)
            text += static_cast<wchar_t>(data[i]);
        return text;
    }
    case SWI_SMS_CODING_UCS2:
    {
        CStringW text;
        // The card gives the low byte first.
        for (DWORD i = 0; i + 1 < length; i += 2)
            text += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
        return text;
    }
    default:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SMS unknown coding scheme (%d)",
                          static_cast<int>(coding));
        return CStringW();
    }
}

bool GprsModemSierra::SmsConvert(const SWI_STRUCT_SMS_RetrieveSms& record, CGsmSmsMsg& message, bool bNew)
{
    CString origin = GetAddressNumber(record.Originator);
    if (record.Originator.eType == SWI_SMS_ADDRESS_INTERNATIONAL)
        origin = "+" + origin;
    message.m_dwStorage = WAN_DEV_MEM_SM;
    message.m_nStorageIndex = static_cast<int>(record.dwMessageId);
    message.m_dwStatus = bNew ? WAN_SMS_STATUS_UNREAD : WAN_SMS_STATUS_READ;
    message.m_strOriginAddress = CStringW(origin);
    message.m_strServiceCentre = CStringW(GetAddressNumber(record.ServiceCentre));
    message.m_strTimeStamp = CStringW(GetTimeStamp(record.abTimeStamp));
    message.m_strText = GetSmsData(record.abUserData, record.dwUserDataLength, record.eCoding);
    message.m_strUserData = message.m_strText;
    message.m_nTextLength = message.m_strText.GetLength();
    message.m_nMessageId = m_nNextMessageId++;
    message.m_nConcatRef = static_cast<int>(record.dwMessageId);
    message.m_nPartNumber = 1;
    message.m_bComplete = true;
    message.m_bHead = true;
    message.m_nClass = ClassBit(record.dwClass);
    message.m_nCoding = CodingOf(record.eCoding);
    return true;
}

E_SMS_STATUS GprsModemSierra::SmsReadMessages(CSmsMessageArray& messages, bool& bReread, bool& bRefresh)
{
    if (!m_bSmsReady || !IsSdkOpen())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra::SmsReadMessages SMS not ready");
        m_eSmsReadStatus = SMS_STATUS_FAILURE;
        return SMS_STATUS_FAILURE;
    }
    if (!bReread && !bRefresh && !m_bSmsListStale)
        return static_cast<E_SMS_STATUS>(m_eSmsReadStatus);
    CSierraGsmApi& api = *m_pSierraGsmApi;
    SWI_STRUCT_SMS_Status status = {};
    status.dwSize = sizeof(status);
    if (const SWI_RCODE code = api.m_SwiGetSMSMessageStatus(&status, kSmsTimeoutMs))
    {
        // Still stale: the next read asks the card again.
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiGetSMSMessageStatus failed, %d",
                          static_cast<int>(code));
        m_eSmsReadStatus = SMS_STATUS_FAILURE;
        return SMS_STATUS_FAILURE;
    }
    m_bSmsListStale = false;
    int count = static_cast<int>(status.dwStored);
    int fresh = static_cast<int>(status.dwNew);
    if (count == static_cast<int>(m_nSmsCount) && (count == 0 || (fresh == 0 && !bReread && !bRefresh)))
    {
        bReread = false;
        m_eSmsReadStatus = SMS_STATUS_NO_MESSAGE;
        return SMS_STATUS_NO_MESSAGE;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: Found %d SMS messages (%d new)", count, fresh);

    auto record = std::make_unique<SWI_STRUCT_SMS_RetrieveSms>();
    *record = {};
    record->dwSize = sizeof(*record);
    record->dwWalk = kRetrieveWalk;
    if (IsUsingSyncSms())
    {
        record->bNewOnly = 0;
        fresh = count - static_cast<int>(m_nSmsCount);
    }
    else
    {
        record->bNewOnly = (bReread || bRefresh) ? 0 : 1;
    }
    m_nSmsCount = static_cast<DWORD>(count);
    std::vector<DWORD> seen;
    CSmsMessageArray found;
    auto aborted = [this]
    {
        return (m_hStopEvent.IsValid() && ::WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0) ||
               (m_hAbortEvent && ::WaitForSingleObject(m_hAbortEvent, 0) == WAIT_OBJECT_0);
    };
    SWI_RCODE code = api.m_SwiRetrieveSMSMessage(record.get(), kSmsTimeoutMs);
    while (!aborted())
    {
        const bool repeated =
            code == SWI_RCODE_OK && std::find(seen.begin(), seen.end(), record->dwMessageId) != seen.end();
        if (code != SWI_RCODE_OK || repeated)
        {
            if (record->bNewOnly)
                break;
            // The whole storage was walked once; what follows are the new messages.
            record->bNewOnly = 1;
            seen.clear();
        }
        else if (record->dwNotListed)
        {
            if (count == 0)
                break;
            --count;
        }
        else
        {
            seen.push_back(record->dwMessageId);
            CGsmSmsMsg message;
            SmsConvert(*record, message, record->bNewOnly != 0);
            ParseSmsMessageBody(message);
            found.Add(message);
        }
        code = api.m_SwiRetrieveSMSMessage(record.get(), kSmsTimeoutMs);
    }

    // A message the list holds already is dropped; one whose text changed updates the list's entry.
    std::vector<bool> dropped(static_cast<size_t>(found.GetSize()), false);
    for (int pass = 0; pass < 2; ++pass)
    {
        for (INT_PTR n = found.GetUpperBound(); n >= 0; --n)
        {
            if (dropped[static_cast<size_t>(n)])
                continue;
            const CGsmSmsMsg& message = found[n];
            for (INT_PTR e = messages.GetUpperBound(); e >= 0; --e)
            {
                CGsmSmsMsg& entry = messages[e];
                if (entry.m_nStorageIndex != message.m_nStorageIndex ||
                    entry.m_strTimeStamp != message.m_strTimeStamp)
                    continue;
                if (pass == 0 && entry.m_strText != message.m_strText)
                    continue;
                if (pass == 1)
                {
                    // Unreported again, the changed entry is offered afresh.
                    entry.m_strText = message.m_strText;
                    entry.m_strUserData = message.m_strText;
                    entry.m_bHead = true;
                    entry.m_bReported = false;
                }
                dropped[static_cast<size_t>(n)] = true;
                break;
            }
        }
    }
    for (INT_PTR n = 0; n < found.GetSize(); ++n)
    {
        if (!dropped[static_cast<size_t>(n)])
            messages.Add(found[n]);
    }
    bRefresh = false;
    m_eSmsReadStatus = SMS_STATUS_MESSAGES;
    if (fresh == 0 && !bReread)
        return SMS_STATUS_MESSAGES;
    bReread = false;
    return SMS_STATUS_UNREAD;
}

WAN_RESULT_ENUM GprsModemSierra::ReadSms(DWORD* bufferBytes, DWORD* count, WAN_SMS_HEADER_STRUCT* out,
                                         DWORD* textBytes, BYTE* text, const WAN_SMS_HEADER_STRUCT* filter)
{
    // A filtered listing reads the card only when it reported a change.
    return ReadSmsListing(bufferBytes, count, out, textBytes, text, filter, false);
}

// --- sending
// ---------------------------------------------------------------------------------------------------

bool GprsModemSierra::StoreAndSend(SWI_STRUCT_SMS_StoreSms& message)
{
    CSierraGsmApi& api = *m_pSierraGsmApi;
    const bool sync = IsUsingSyncSms();
    int needed = -1;
    int stored = 0;
    do
    {
        SWI_RCODE code;
        bool passFailed = false;
        if (sync)
        {
            code = api.m_SwiStoreSMSMessage(&message, kSyncStoreTimeoutMs);
        }
        else
        {
            SDK_WAIT_RESULT wait;
            code = CallAndWait(
                m_hSmsEvent,
                [&] { return api.m_SwiStoreSMSMessageExp(&message, &needed, &stored, kExpTimeoutMs); },
                {m_hStopEvent.Get(), m_hAbortEvent}, kSmsAnswerMs, wait);
            if (code == SWI_RCODE_OK && wait != SDK_WAIT_ANSWERED)
            {
                CDiagnostic::Log(LOG_CATEGORY,
                                 "GprsModemSierra: SWI_NOTIFY_SmsStoreExp notification timeout");
                passFailed = true;
            }
            else if (code == SWI_RCODE_OK && m_dwSmsResult != 0)
            {
                CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiStoreSMSMessageExp failed (notify), %d",
                                  static_cast<int>(m_dwSmsResult));
                passFailed = true;
            }
        }
        if (code != SWI_RCODE_OK)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiStoreSMSMessage(Exp) failed, %d",
                              static_cast<int>(code));
            return false;
        }
        // A message missing a part is not a message sent.
        if (passFailed)
            return false;
    } while (stored < needed);

    if (sync)
    {
        if (const SWI_RCODE code = api.m_SwiSendSMS(kSyncSendTimeoutMs))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSendSMS(Exp) failed, %d",
                              static_cast<int>(code));
            return false;
        }
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SwiSendSMS succeeded");
        return true;
    }
    SDK_WAIT_RESULT wait;
    if (const SWI_RCODE code = CallAndWait(
            m_hSmsEvent, [&] { return api.m_SwiSendSMSExp(kExpTimeoutMs); },
            {m_hStopEvent.Get(), m_hAbortEvent}, kSmsAnswerMs, wait))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSendSMS(Exp) failed, %d",
                          static_cast<int>(code));
        return false;
    }
    if (wait != SDK_WAIT_ANSWERED)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SWI_NOTIFY_SmsSendExp notification timeout");
        return false;
    }
    if (m_dwSmsResult != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiSendSMSExp failed notify, %d",
                          static_cast<int>(m_dwSmsResult));
        return false;
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SwiSendSMSExp succeeded");
    return true;
}

GprsModemSierra::SMS_SEND_RESULT GprsModemSierra::SendMessageText(const wchar_t* destination,
                                                                  const wchar_t* text, DWORD ucs2Bytes,
                                                                  WAN_SMS_CODING_ENUM coding, DWORD smsClass)
{
    auto message = std::make_unique<SWI_STRUCT_SMS_StoreSms>();
    *message = {};
    message->dwSize = sizeof(*message);
    message->dwStore = kStoreMode;
    {
        CSingleLock lock(&m_csDevice, TRUE);
        message->ServiceCentre = m_SmsParam.ServiceCentre;
    }
    if (!FillDestination(message->Destination, destination))
        return SMS_BAD_ADDRESS;
    message->bValidityFormat = kRelativeValidity;
    message->bValidity = kValidity24Hours;
    message->dwClass = smsClass;

    DWORD written = 0;
    bool bLeftOver = false;
    if (coding == WAN_SMS_CODING_UCS2)
    {
        message->eCoding = SWI_SMS_CODING_UCS2;
        DWORD bytes = ucs2Bytes;
        if (bytes > kSmsSendBytes)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SMS exceeds max length (%d)",
                              kReportedMaxLength);
            bytes = kSmsSendBytes;
            bLeftOver = true;
        }
        bytes &= ~DWORD(1);
        // High byte first, as the card takes UCS2 from the host.
        for (DWORD i = 0; i < bytes / 2; ++i)
        {
            message->abUserData[2 * i] = static_cast<BYTE>(text[i] >> 8);
            message->abUserData[2 * i + 1] = static_cast<BYTE>(text[i] & 0xFF);
        }
        written = bytes;
    }
    else
    {
        message->eCoding = SWI_SMS_CODING_GSM7;
        // A character the alphabet lacks goes as '?', never as the code of its low byte.
        const std::vector<uint8_t> septets = wan::codec::SeptetsFromText(AsUtf16(text));
        size_t i = 0;
        while (i < septets.size() && written < kSmsSendBytes)
        {
            // An escape and its code go together or not at all.
            const size_t width = septets[i] == wan::codec::kGsmEscape && i + 1 < septets.size() ? 2 : 1;
            if (written + width > kSmsSendBytes)
                break;
            for (size_t k = 0; k < width; ++k)
                message->abUserData[written++] = septets[i + k];
            i += width;
        }
        bLeftOver = i < septets.size();
    }
    if (bLeftOver)
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SMS exceeds max length (%d), truncated",
                          kReportedMaxLength);
    message->dwUserDataLength = written;
    if (written == 0)
        return SMS_NOTHING_TO_SEND;
    return StoreAndSend(*message) ? SMS_SENT : SMS_NOT_SENT;
}

bool GprsModemSierra::SmsSend(const wchar_t* address, const wchar_t* text, bool)
{
    if (!m_bSmsReady || !IsSdkOpen() || !address || !text)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra::SmsSend SMS not ready");
        return false;
    }
    const WAN_SMS_CODING_ENUM coding = GetMessageCoding(text);
    if (GetSmsCenterAddrValue().IsEmpty() && !QuerySmsCenterAddr())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SIM is not ready to send SMS");
        return false;
    }
    return SendMessageText(address, text, static_cast<DWORD>(2 * wcslen(text)), coding, kSmsSendClass) ==
           SMS_SENT;
}

WAN_RESULT_ENUM GprsModemSierra::SendSms(const WAN_SMS_HEADER_STRUCT* header)
{
    if (!m_bSmsReady || !m_pSierraGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra::SmsSend SMS not ready");
        return WAN_RESULT_DEVICE_NOT_OPEN;
    }
    if (!header || !header->pText || !header->pSecondAddress)
        return WAN_RESULT_INVALID_PARAMETER;
    if (header->dwVersion != 2 || header->dwSize != sizeof(WAN_SMS_HEADER_STRUCT) || header->dwTextSize == 0)
        return WAN_RESULT_INVALID_VERSION;
    if (header->dwStatus || header->dwStorage || header->pReplyAddress)
        return WAN_RESULT_NOT_SUPPORTED;
    WAN_SMS_CODING_ENUM coding = static_cast<WAN_SMS_CODING_ENUM>(header->dwCoding);
    if (coding == 0)
        coding = GetMessageCoding(header->pText);
    if (coding == WAN_SMS_CODING_8BIT)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: 8-bit SMS not supported");
        return WAN_RESULT_CODING_NOT_SUPPORTED;
    }
    if (GetSmsCenterAddrValue().IsEmpty() && !QuerySmsCenterAddr())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SIM is not ready to send SMS");
        return WAN_RESULT_FAILED;
    }
    std::unique_ptr<wchar_t[]> email;
    const wchar_t* text = header->pText;
    CStringW destination(header->pSecondAddress);
    // The header's own text: its size in bytes, terminator included, but never past the text itself.
    DWORD ucs2Bytes = std::min<DWORD>(header->dwTextSize >= 2 ? header->dwTextSize - 2 : 0,
                                      static_cast<DWORD>(2 * wcslen(text)));
    if (header->dwType == WAN_SMS_TYPE_EMAIL)
    {
        email.reset(CreateEmailSms(header));
        if (!email)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: failed to Create Email");
            return WAN_RESULT_INVALID_VALUE;
        }
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: Create Email succeeded");
        text = email.get();
        ucs2Bytes = static_cast<DWORD>(2 * wcslen(text));
        // The e-mail address travels inside the text; the message itself goes to the relay.
        destination = CStringW(GetSmsEmailRelayValue());
    }
    switch (SendMessageText(destination, text, ucs2Bytes, coding, StoreClassOf(header->dwClass)))
    {
    case SMS_SENT:
        return WAN_RESULT_OK;
    case SMS_BAD_ADDRESS:
        return WAN_RESULT_INVALID_PARAMETER;
    default:
        return WAN_RESULT_FAILED;
    }
}

// --- deletion and the service centre
// -------------------------------------------------------------------------

bool GprsModemSierra::SmsDelete(CSmsMessageArray& messages, int index)
{
    if (!m_bSmsReady || !IsSdkOpen())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra::SmsDelete SMS not ready");
        return false;
    }
    for (INT_PTR i = messages.GetUpperBound(); i >= 0; --i)
    {
        if (messages[i].m_nMessageId != index)
            continue;
        if (const SWI_RCODE code = m_pSierraGsmApi->m_SwiDeleteSMS(
                static_cast<WORD>(messages[i].m_nStorageIndex), kSmsTimeoutMs))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemSierra: SwiDeleteSMS failed (%d)",
                              static_cast<int>(code));
            return false;
        }
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemSierra: SMS deleted");
        messages.RemoveAt(i);
        if (m_nSmsCount > 0)
            --m_nSmsCount;
    }
    m_bSmsMemStatusStale = true;
    m_bSmsListStale = true;
    return true;
}

bool GprsModemSierra::QuerySmsCenterAddr()
{
    if (!IsSdkOpen())
    {
        SetSmsCenterAddrValue(CString());
        return true;
    }
    if (GetSmsCenterAddrValue().IsEmpty())
    {
        CSingleLock lock(&m_csDevice, TRUE);
        bool bRead = false;
        for (int attempt = 0; attempt < kSmsParamAttempts && !bRead; ++attempt)
        {
            m_SmsParam = {};
            m_SmsParam.dwSize = sizeof(m_SmsParam);
            const SWI_RCODE code = m_pSierraGsmApi->m_SwiGetSmsParam(&m_SmsParam, kSmsTimeoutMs);
            bRead = code == SWI_RCODE_OK;
            if (!bRead)
                CDiagnostic::Logf(
                    LOG_CATEGORY,
                    "GprsModemSierra: SwiGetSmsParam (SC address) failed. Returned Error Code: %d",
                    static_cast<int>(code));
        }
        if (!bRead)
            return false;
        if (m_SmsParam.bServiceCentrePresent == 1)
        {
            CString address = GetAddressNumber(m_SmsParam.ServiceCentre);
            if (m_SmsParam.ServiceCentre.eType == SWI_SMS_ADDRESS_INTERNATIONAL)
                address = "+" + address;
            SetSmsCenterAddrValue(address);
        }
    }
    if (GetSmsEmailRelayValue().IsEmpty())
        SetSmsEmailRelayValue(GetSmsCenterAddrValue());
    return true;
}

bool GprsModemSierra::SetSmscAddress(const wchar_t* address)
{
    if (!address || wcslen(address) >= static_cast<size_t>(kMaxCentreChars))
        return false;
    const wchar_t* digits = address[0] == L'+' ? address + 1 : address;
    // An address that cannot be stored is refused, and the good one in use stays.
    if (!*digits ||
        !std::all_of(digits, digits + wcslen(digits), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    CSingleLock lock(&m_csDevice, TRUE);
    SWI_STRUCT_SMS_Address block = {};
    block.eType = digits != address ? SWI_SMS_ADDRESS_INTERNATIONAL : 0;
    block.dwPlan = digits != address ? kNumberPlan : 0;
    block.dwLength = static_cast<DWORD>(wcslen(digits));
    for (DWORD i = 0; i < block.dwLength; ++i)
        block.abAddress[i] = static_cast<BYTE>(digits[i] - L'0');
    m_SmsParam.bServiceCentrePresent = 1;
    m_SmsParam.ServiceCentre = block;
    SetSmsCenterAddrValue(CString(address));
    return true;
}
