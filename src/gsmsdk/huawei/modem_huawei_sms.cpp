// GprsModemHuawei: SMS and the SIM phonebook through the host API. The library keeps messages and items
// in its own records; these operations translate them to and from the system's messages, headers and
// phonebook entries. Text goes to the library as one GSM septet a byte, unpacked, or as UCS2 high byte
// first.
#include "gsmsdk/huawei/modem_huawei_internal.h"

#include "codec/gsm_alphabet.h"
#include "device/sms_listing.h"
#include "device/utf16_text.h"

#include <cstring>
#include <cwchar>
#include <memory>

using namespace huawei;

namespace
{

constexpr size_t kSmsSeptetLimit = 160;
constexpr size_t kUcs2ByteLimit = 140;
constexpr size_t kDigitNumberChars = 30; // a number given to the library as digit values
constexpr size_t kTextNumberChars = 32;  // a number given as 8-bit text
constexpr DWORD kPhonebookNumberLength = 32;
constexpr int kYearDigits = 100;
constexpr BYTE kSendFlag = 1;
constexpr DWORD kSmsHeaderVersion = 2;
// The caller's header as this build lays it out: 104 bytes at 32 bits, more where pointers are wider.
constexpr DWORD kSmsHeaderSize = sizeof(WAN_SMS_HEADER_STRUCT);
constexpr DWORD kSaveFlags = WAN_SMS_STATUS_SENT | WAN_SMS_STATUS_STORE_UNSENT;
constexpr DWORD kSmsStorages = WAN_DEV_MEM_SM | WAN_DEV_MEM_ME;

// The library's storages in the order they are read, with the system's names for them.
struct STORAGE_ROW
{
    BYTE bLibrary;
    DWORD dwSystem;
};
constexpr STORAGE_ROW kStorages[] = {{EW_STORAGE_SIM, WAN_DEV_MEM_SM}, {EW_STORAGE_DEVICE, WAN_DEV_MEM_ME}};

// Unpacked septets of text, at most limit of them. An escaped character goes whole or not at all; a
// character the alphabet lacks goes as '?'. True when the whole text fitted.
bool EncodeSeptets(const wchar_t* text, BYTE* out, size_t limit, size_t& written)
{
    written = 0;
    for (const char16_t c : AsUtf16(text))
    {
        const wan::codec::GsmCode code = wan::codec::GsmCodeOf(c).value_or(wan::codec::GsmCode{'?', false});
        if (written + code.Septets() > limit)
            return false;
        if (code.m_bEscaped)
            out[written++] = wan::codec::kGsmEscape;
        out[written++] = code.m_septet;
    }
    return true;
}

// UCS2 high byte first, at most limit bytes; the count of bytes written.
size_t EncodeUcs2(const wchar_t* text, BYTE* out, size_t limit)
{
    size_t written = 0;
    for (const char16_t c : AsUtf16(text))
    {
        if (written + 2 > limit)
            break;
        out[written++] = static_cast<BYTE>(c >> 8);
        out[written++] = static_cast<BYTE>(c & 0xFF);
    }
    return written;
}

// The card takes a number of a message sent as text one digit value a byte.
void PutDigitValues(char* field, const wchar_t* number)
{
    for (size_t i = 0; i < kDigitNumberChars && number[i]; ++i)
        field[i] = static_cast<char>(number[i] - L'0');
}

void PutText(char* field, size_t size, const CString& text)
{
    lstrcpynA(field, text.GetString(), static_cast<int>(size));
}

} // namespace

void GprsModemHuawei::GetEncodedData(CStringW& text, const BYTE* data, int length, BYTE coding)
{
    text.Empty();
    const size_t bytes = static_cast<size_t>(std::max(length, 0));
    std::u16string decoded;
    switch (coding)
    {
    case EW_CODING_GSM7:
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: GetEncodedData 7 bit");
        std::vector<uint8_t> septets(data, data + bytes);
        for (uint8_t& septet : septets)
            septet &= 0x7F;
        decoded = wan::codec::TextFromSeptets(septets);
        break;
    }
    case EW_CODING_UCS2:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: GetEncodedData UCS2");
        for (size_t i = 0; i + 1 < bytes; i += 2)
            decoded.push_back(static_cast<char16_t>((data[i] << 8) | data[i + 1]));
        break;
    case EW_CODING_8BIT:
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: GetEncodedData ASCII");
        for (size_t i = 0; i < bytes; ++i)
            decoded.push_back(data[i]);
        break;
    default:
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: SMS unknown character set (%d)", int(coding));
        return;
    }
    text = ToCStringW(decoded);
}

bool GprsModemHuawei::SmsConvert(const EWSMSMessage& record, CGsmSmsMsg& message)
{
    message.m_strOriginAddress = CStringW(
        CString(record.szAddress, static_cast<int>(strnlen(record.szAddress, sizeof(record.szAddress)))));
    // The year field is taken as a little-endian year; its last two digits are shown.
    const int year = (record.abYear[0] | (record.abYear[1] << 8)) % kYearDigits;
    message.m_strTimeStamp.Format(L"%02d/%02d/%02d,%02d:%02d:%02d+00", year, int(record.bMonth),
                                  int(record.bDay), int(record.bHour), int(record.bMinute),
                                  int(record.bSecond));
    const int length = static_cast<int>(std::min<DWORD>(record.dwDataLength, sizeof(record.abData)));
    GetEncodedData(message.m_strUserData, record.abData, length, record.bCoding);
    message.m_strText = message.m_strUserData;
    message.m_nTextLength = message.m_strText.GetLength();
    message.m_nCoding = record.bCoding == EW_CODING_UCS2 ? WAN_SMS_CODING_UCS2 : WAN_SMS_CODING_7BIT;
    message.m_nConcatRef = 0;
    message.m_nPartCount = 1;
    message.m_bComplete = true;
    message.m_bHead = true;
    switch (record.bStatus)
    {
    case EW_SMS_RECEIVED_UNREAD:
        message.m_dwStatus = WAN_SMS_STATUS_UNREAD;
        break;
    case EW_SMS_RECEIVED_READ:
        message.m_dwStatus = WAN_SMS_STATUS_READ;
        break;
    case EW_SMS_STORED_UNSENT:
        message.m_dwStatus = WAN_SMS_STATUS_UNSENT;
        break;
    case EW_SMS_STORED_SENT:
        message.m_dwStatus = WAN_SMS_STATUS_SENT;
        break;
    default:
        break;
    }
    return true;
}

bool GprsModemHuawei::QuerySmsCenterAddr()
{
    if (!GetLocked(m_bSmsReady) || !s_pHuaweiGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::QuerySmsCenterAddr SMS not ready");
        return false;
    }
    bool result = true;
    if (GetSmsCenterAddrValue().IsEmpty())
    {
        EW_WMS_CONFIGURATION config = {};
        DWORD error = 0;
        result = s_pHuaweiGsmApi->m_SMSGetWMSConfiguration(&config, &error) != 0;
        if (result)
        {
            CString address;
            for (const char c : config.achServiceCentre)
            {
                if (c)
                    address += c;
            }
            SetSmsCenterAddrValue(address);
        }
        else
            DisplayError(error);
    }
    if (GetSmsEmailRelayValue().IsEmpty())
        SetSmsEmailRelayValue(GetSmsCenterAddrValue());
    return result;
}

bool GprsModemHuawei::QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage)
{
    if (!GetLocked(m_bSmsReady) || !s_pHuaweiGsmApi)
        return false;
    SetSmsReadMemsValue(kSmsStorages);
    SetSmsWriteMemsValue(kSmsStorages);
    SetSmsReceiveMemsValue(WAN_DEV_MEM_SM);
    bool result = false;
    for (const STORAGE_ROW& row : kStorages)
    {
        DWORD capacity = 0;
        DWORD used = 0;
        DWORD error = 0;
        result = s_pHuaweiGsmApi->m_SMSGetMemInfo(row.bLibrary, 0, &capacity, &used, &error) != 0;
        if (!result)
        {
            DisplayError(error);
        }
        else
        {
            const WAN_DEV_MEM_ENUM key =
                storage ? static_cast<WAN_DEV_MEM_ENUM>(row.dwSystem) : WAN_DEV_MEM_NONE;
            WAN_SMS_STATUS_STRUCT status = {2, sizeof(WAN_SMS_STATUS_STRUCT), key, 0, 0};
            GetSmsStatusStruct(key, &status);
            status.dwCapacity = capacity;
            status.dwFree = capacity >= used ? capacity - used : 0;
            SetSmsStatusStruct(key, &status);
        }
        if (!storage)
            break;
    }
    return result;
}

E_SMS_STATUS GprsModemHuawei::SmsReadMessages(CSmsMessageArray& messages, bool&, bool&)
{
    if (!GetLocked(m_bSmsReady) || !s_pHuaweiGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::SmsReadMessages SMS not ready");
        return SMS_STATUS_FAILURE;
    }
    SetSmsReadMemsValue(kSmsStorages);
    SetSmsWriteMemsValue(kSmsStorages);
    SetSmsReceiveMemsValue(WAN_DEV_MEM_SM);
    m_nSmsCount = 0;
    E_SMS_STATUS result = SMS_STATUS_NO_MESSAGE;
    for (const STORAGE_ROW& row : kStorages)
    {
        EW_ID_LIST list = {};
        DWORD error = 0;
        if (!s_pHuaweiGsmApi->m_SMSGetMsgList(row.bLibrary, &list, &error))
        {
            DisplayError(error);
            return SMS_STATUS_NO_MESSAGE;
        }
        m_nSmsCount += list.dwCount;
        for (DWORD i = 0; i < list.dwCount && list.pIds; ++i)
        {
            EWSMSMessage record = {};
            if (!s_pHuaweiGsmApi->m_SMSReadMsg(list.pIds[i], &record, &error))
            {
                DisplayError(error);
                continue;
            }
            // Closing the device or the manager's abort ends a long read.
            const HANDLE watched[] = {m_hStopEvent.Get(), m_hAbortEvent};
            if (::WaitForMultipleObjects(m_hAbortEvent ? 2 : 1, watched, FALSE, 0) < WAIT_OBJECT_0 + 2)
                break;
            CGsmSmsMsg message;
            SmsConvert(record, message);
            GprsDevice::ParseSmsMessageBody(message);
            message.m_nStorageIndex = static_cast<int>(list.pIds[i]);
            message.m_dwStorage = row.dwSystem;
            // A message already listed by an earlier read stays as it is: it is not handed out twice.
            if (AddListedMessage(messages, message))
                messages[messages.GetUpperBound()].m_nMessageId = m_nNextMessageId++;
            result = SMS_STATUS_UNREAD;
        }
        s_pHuaweiGsmApi->m_SMSReleaseMsgList(&list, &error);
    }
    return result;
}

bool GprsModemHuawei::SmsDelete(CSmsMessageArray& messages, int messageId)
{
    if (!GetLocked(m_bSmsReady) || !s_pHuaweiGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::SmsDelete SMS not ready");
        return false;
    }
    // The caller names the message by the number it was handed out with; the library knows it by the id
    // it was listed under, which is another count (the library numbers its phonebook items with it too).
    for (INT_PTR i = messages.GetUpperBound(); i >= 0; --i)
    {
        if (messages[i].m_nMessageId != messageId)
            continue;
        DWORD error = 0;
        if (!s_pHuaweiGsmApi->m_SMSDeleteMsg(static_cast<DWORD>(messages[i].m_nStorageIndex), &error))
        {
            DisplayError(error);
            return false;
        }
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: SMS deleted");
        messages.RemoveAt(i);
        CSingleLock lock(&m_csDevice, TRUE);
        if (m_dwStoredMessages)
            --m_dwStoredMessages;
        return true;
    }
    return false;
}

bool GprsModemHuawei::PrepareSend(EWSMSSendType& send)
{
    if (GetSmsCenterAddrValue().IsEmpty() && !QuerySmsCenterAddr())
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: SIM is not ready to send SMS");
        return false;
    }
    std::memset(&send, 0, sizeof(send));
    send.bFlag220 = kSendFlag;
    send.bFlag221 = kSendFlag;
    // The field holds 20 characters and its terminator; a longer address would run into the coding.
    PutText(send.szServiceCentre, sizeof(send.szServiceCentre), GetSmsCenterAddrValue());
    return true;
}

void GprsModemHuawei::EncodeSendText(EWSMSSendType& send, const wchar_t* text)
{
    size_t septets = 0;
    if (!EncodeSeptets(text, send.abData, kSmsSeptetLimit, septets))
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: SMS exceeds max length (%d), truncated",
                          int(kSmsSeptetLimit));
    send.dwDataLength = static_cast<DWORD>(septets);
}

bool GprsModemHuawei::SmsSend(const wchar_t* number, const wchar_t* text, bool)
{
    if (!GetLocked(m_bSmsReady) || !s_pHuaweiGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::SmsSend SMS not ready");
        return false;
    }
    if (!number || !text || GetMessageCoding(text) != WAN_SMS_CODING_7BIT)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: Unicode SMS not supported");
        return false;
    }
    EWSMSSendType send;
    if (!PrepareSend(send))
        return false;
    send.bCoding = EW_CODING_GSM7;
    PutDigitValues(send.szAddress, number);
    // The message holds 160 septets; a longer text goes out cut to them.
    EncodeSendText(send, text);
    DWORD error = 0;
    if (!s_pHuaweiGsmApi->m_SMSSendMsg(&send, &error))
    {
        DisplayError(error);
        return false;
    }
    return true;
}

WAN_RESULT_ENUM GprsModemHuawei::SendSms(const WAN_SMS_HEADER_STRUCT* header)
{
    if (!GetLocked(m_bSmsReady) || !s_pHuaweiGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::SendSms SMS not ready");
        return WAN_RESULT_FAILED;
    }
    if (!header || !header->pText || !header->pSecondAddress)
        return WAN_RESULT_INVALID_PARAMETER;
    if (header->dwVersion != kSmsHeaderVersion || header->dwSize != kSmsHeaderSize)
        return WAN_RESULT_INVALID_VERSION;
    const size_t chars = wcsnlen(header->pText, header->dwTextSize / sizeof(wchar_t));
    if (chars == 0)
        return WAN_RESULT_INVALID_VERSION;
    if (header->dwStorage && !(header->dwStorage & kSmsStorages))
        return WAN_RESULT_MEMORY_NOT_AVAILABLE;
    const bool save = header->dwStorage && (header->dwStatus & kSaveFlags);
    if (header->dwStorage && !save)
        return WAN_RESULT_INVALID_VALUE;
    if (header->dwCoding == WAN_SMS_CODING_8BIT)
        return WAN_RESULT_CODING_NOT_SUPPORTED;

    EWSMSSendType send;
    if (!PrepareSend(send))
        return WAN_RESULT_FAILED;
    const bool ucs2 = IsUcs2(header);
    send.bCoding = ucs2 ? EW_CODING_UCS2 : EW_CODING_GSM7;
    if ((ucs2 && chars * 2 > kUcs2ByteLimit) || (!ucs2 && chars > kSmsSeptetLimit))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: Maxinum length exceeded %d",
                          int(ucs2 ? chars * 2 : chars));
        return WAN_RESULT_FAILED;
    }

    // An e-mail goes to the relay, which forwards it to the address inside the text.
    const bool email = header->dwType == WAN_SMS_TYPE_EMAIL;
    if (email && GetSmsEmailRelayValue().IsEmpty())
        QuerySmsCenterAddr();
    PutText(send.szAddress, kTextNumberChars + 1,
            email ? GetSmsEmailRelayValue() : CString(CStringW(header->pSecondAddress)));

    std::unique_ptr<wchar_t[]> composed;
    const wchar_t* text = header->pText;
    if (email)
    {
        composed.reset(CreateEmailSms(header));
        if (!composed)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: failed to Create Email");
            return WAN_RESULT_INVALID_VALUE;
        }
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: Create Email succeeded");
        text = composed.get();
    }
    if (ucs2)
    {
        const size_t bytes = EncodeUcs2(text, send.abData, kUcs2ByteLimit);
        if (bytes < AsUtf16(text).size() * 2)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei: Maxinum length exceeded");
            return WAN_RESULT_FAILED;
        }
        send.dwDataLength = static_cast<DWORD>(bytes);
    }
    else
        EncodeSendText(send, text);

    DWORD savedId = 0;
    if (save)
    {
        const WAN_RESULT_ENUM saved = SaveSmsMessage(header, send, &savedId);
        if (saved != WAN_RESULT_OK)
            return saved;
    }
    DWORD error = 0;
    if (s_pHuaweiGsmApi->m_SMSSendMsg(&send, &error))
        return WAN_RESULT_OK;
    DisplayError(error);
    if (save)
        s_pHuaweiGsmApi->m_SMSDeleteMsg(savedId, &error);
    return WAN_RESULT_FAILED;
}

bool GprsModemHuawei::IsUcs2(const WAN_SMS_HEADER_STRUCT* header)
{
    return header->dwCoding == WAN_SMS_CODING_UCS2 ||
           (header->dwCoding == WAN_SMS_CODING_DEFAULT &&
            GetMessageCoding(header->pText) == WAN_SMS_CODING_UCS2);
}

WAN_RESULT_ENUM GprsModemHuawei::SaveSmsMessage(const WAN_SMS_HEADER_STRUCT* header,
                                                const EWSMSSendType& send, DWORD* id)
{
    BYTE storage = 0;
    if (header->dwStorage == WAN_DEV_MEM_SM)
        storage = EW_STORAGE_SIM;
    else if (header->dwStorage == WAN_DEV_MEM_ME)
        storage = EW_STORAGE_DEVICE;
    else
        return WAN_RESULT_INVALID_VERSION;
    // The stored copy is the message as it is sent: the same address, coding and encoded data, so
    // that reading it back gives the text that went out.
    EWSMSMessage record = {};
    record.bStatus = EW_SMS_STORED_SENT;
    record.bCoding = send.bCoding;
    std::memcpy(record.szAddress, send.szAddress, sizeof(record.szAddress));
    record.szAddress[sizeof(record.szAddress) - 1] = '\0';
    record.dwDataLength = std::min<DWORD>(send.dwDataLength, sizeof(record.abData));
    std::memcpy(record.abData, send.abData, record.dwDataLength);
    DWORD error = 0;
    if (!s_pHuaweiGsmApi->m_SMSSaveMsg(storage, &record, id, &error))
    {
        DisplayError(error);
        return WAN_RESULT_FAILED;
    }
    return WAN_RESULT_OK;
}

// --- phonebook --------------------------------------------------------------------------------------------

DWORD GprsModemHuawei::GetPhonebookMems()
{
    if (!GetLocked(m_bPhonebookReady))
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::GetPhonebookMems Phonebook not ready");
        return 0;
    }
    return WAN_DEV_MEM_SM;
}

bool GprsModemHuawei::GetPhonebookInfo(DWORD, PHONEBOOK_INFO* info)
{
    if (!GetLocked(m_bPhonebookReady) || !s_pHuaweiGsmApi || !info)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::GetPhonebookMems Phonebook not ready");
        return false;
    }
    DWORD capacity = 0;
    DWORD reserved = 0;
    DWORD nameLength = 0;
    DWORD error = 0;
    if (!s_pHuaweiGsmApi->m_PBGetMemAbility(EW_STORAGE_SIM, &capacity, &reserved, &nameLength, &error))
    {
        DisplayError(error);
        return false;
    }
    info->dwStorage = WAN_DEV_MEM_SM;
    info->dwHighestIndex = capacity;
    info->dwTextFields = 1;
    info->dwTextLength = nameLength;
    info->dwNumberLength = kPhonebookNumberLength;
    return true;
}

bool GprsModemHuawei::GetPhonebookEntries(DWORD, CPhonebook& phonebook)
{
    if (!GetLocked(m_bPhonebookReady) || !s_pHuaweiGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::GetPhonebookEntries Phonebook not ready");
        return false;
    }
    for (const STORAGE_ROW& row : kStorages)
    {
        EW_ID_LIST list = {};
        DWORD error = 0;
        if (!s_pHuaweiGsmApi->m_PBGetMemItemList(row.bLibrary, &list, &error))
        {
            DisplayError(error);
            return false;
        }
        for (DWORD i = 0; i < list.dwCount && list.pIds; ++i)
        {
            EWPBItemType item = {};
            if (!s_pHuaweiGsmApi->m_PBReadItem(list.pIds[i], &item, &error))
            {
                DisplayError(error);
                continue;
            }
            PHONEBOOK_ENTRY entry = {};
            entry.dwStorage = row.dwSystem;
            entry.nIndex = static_cast<int>(list.pIds[i]);
            entry.dwNumCount = 1;
            CStringW name;
            GetEncodedData(name, item.abName,
                           static_cast<int>(std::min<DWORD>(item.dwNameLength, kEwPbNameBytes)),
                           item.bNameCoding);
            lstrcpynW(entry.szName, name.GetString(), PHONEBOOK_NAME_CHARS);
            PHONEBOOK_NUMBER number = {};
            number.dwTag = list.pIds[i];
            item.szNumber[sizeof(item.szNumber) - 1] = '\0';
            const CStringW wide{CString(item.szNumber)};
            lstrcpynW(number.szNumber, wide.GetString(), PHONEBOOK_NUMBER_CHARS);
            CPhonebookNumberArray numbers;
            numbers.Add(number);
            entry.pNumbers = &numbers;
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: Number at %d, %s %s", entry.nIndex,
                              CString(name).GetString(), item.szNumber);
            phonebook.AddEntry(&entry);
        }
        s_pHuaweiGsmApi->m_PBReleaseItemList(&list, &error);
    }
    return true;
}

bool GprsModemHuawei::WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO*)
{
    if (!GetLocked(m_bPhonebookReady) || !s_pHuaweiGsmApi)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuawei::WritePhonebookEntry Phonebook not ready");
        return false;
    }
    if (!entry)
        return false;
    DWORD error = 0;
    // An entry that names no storage leaves the choice to the device: the SIM's, its only one.
    const DWORD storage = entry->dwStorage ? entry->dwStorage : GetPhonebookMems();
    // Every record must reach the card: a later success does not hide an earlier failure, and a write
    // that made no call at all wrote nothing.
    bool called = false;
    bool failed = false;
    if ((storage & GetPhonebookMems()) && entry->pNumbers && entry->pNumbers->GetSize() > 0)
    {
        for (INT_PTR i = 0; i < entry->pNumbers->GetSize(); ++i)
        {
            PHONEBOOK_NUMBER& number = entry->pNumbers->ElementAt(i);
            if (entry->bDelete)
            {
                if (!number.dwTag)
                    continue;
                called = true;
                if (!s_pHuaweiGsmApi->m_PBDeleteItem(number.dwTag, &error))
                    failed = true;
                continue;
            }
            EWPBItemType item = {};
            size_t written = 0;
            if (!EncodeSeptets(entry->szName, item.abName, kEwPbNameBytes, written))
                CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuawei: Name max length (%d), truncated",
                                  int(kEwPbNameBytes));
            item.dwNameLength = static_cast<DWORD>(written);
            item.bNameCoding = EW_CODING_GSM7;
            PutText(item.szNumber, kTextNumberChars + 1, CString(CStringW(number.szNumber)));
            DWORD id = number.dwTag;
            called = true;
            if (!s_pHuaweiGsmApi->m_PBInsertItem(EW_STORAGE_SIM, &id, &item, &error))
                failed = true;
            else
                number.dwTag = id;
        }
    }
    const bool result = called && !failed;
    if (!result)
    {
        DisplayError(error);
        entry->bMerged = 1;
    }
    return result;
}
