// GprsModemNwtPhoenix: SMS through the server's raw 500-byte records and the codec library, and the
// SIM phonebook. Everything here runs on the action thread except the header that SmsSend builds.
#include "gsmsdk/novatel/phoenix_internal.h"

#include "codec/sms_segments.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>

using namespace phoenix;

namespace
{

constexpr UINT kRawBytes = 500;
constexpr DWORD kHeaderVersion = 2;
// 104 bytes at the width that ships.
constexpr DWORD kHeaderSize = sizeof(WAN_SMS_HEADER_STRUCT);
constexpr DWORD kKindSending = 2;
constexpr DWORD kMemSim = 0x1;
constexpr DWORD kMemDevice = 0x2;
// The header's status bits that ask for the message to be stored: as sent, or as unsent only.
constexpr DWORD kOptionStore = WAN_SMS_STATUS_SENT;
constexpr DWORD kOptionStoreSend = WAN_SMS_STATUS_STORE_UNSENT;
// A refused part is tried this often before the message counts as not sent.
constexpr int kPartAttempts = 3;
constexpr int kSmscAttempts = 5;
constexpr int kStorages = 4;
constexpr long kServerStorageSim = 3;
constexpr int kIdsPerStorage = 1000;
constexpr int kPhonebookSlots = 256;
constexpr UINT kContactBytes = 64;
constexpr DWORD kPhonebookNumberLength = 32;

// The server's message states and what they become.
struct STATUS_ROW
{
    long server;
    DWORD status;
    int outgoing; // the decoder's flag: a stored outgoing message
};
constexpr STATUS_ROW kStatusTable[] = {
    {0xEA61, WAN_SMS_STATUS_UNREAD, 0},
    {0xEA63, WAN_SMS_STATUS_READ, 0},
    {0xEA67, WAN_SMS_STATUS_SENT, 1},
    {0xEA69, WAN_SMS_STATUS_UNSENT, 1},
};

// The codec's formatted record: the fields the driver touches; the rest is the codec's.
#pragma pack(push, 1)
struct PHOENIX_FORMATTED_SMS
{
    WCHAR szAddress[72]; // byte 0
    WCHAR szText[161];   // byte 144: one part, at most 160 characters
    DWORD dwKind;        // byte 466: 2 when sending
    SYSTEMTIME Time;     // byte 470
    DWORD dwUcs2;        // byte 486
    BYTE abReserved1[4]; // byte 490
    WCHAR szExtra[161];  // byte 494
};
#pragma pack(pop)
static_assert(offsetof(PHOENIX_FORMATTED_SMS, szText) == 144);
static_assert(offsetof(PHOENIX_FORMATTED_SMS, dwKind) == 466);
static_assert(offsetof(PHOENIX_FORMATTED_SMS, Time) == 470);
static_assert(offsetof(PHOENIX_FORMATTED_SMS, dwUcs2) == 486);
static_assert(offsetof(PHOENIX_FORMATTED_SMS, szExtra) == 494);
constexpr size_t kFormattedBytes = 816;
static_assert(sizeof(PHOENIX_FORMATTED_SMS) <= kFormattedBytes);

// The formatted record in a zeroed buffer of its full size, which the codec may fill beyond the fields.
struct FORMATTED_BUFFER
{
    alignas(8) BYTE bytes[kFormattedBytes] = {};
    PHOENIX_FORMATTED_SMS& Record() { return *reinterpret_cast<PHOENIX_FORMATTED_SMS*>(bytes); }
};

constexpr size_t kPropertyBytes = 44;
constexpr size_t kCapacityOffset = 20;

bool IsSet(HANDLE h)
{
    return h && ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

// The server's storage of a listed message: the SIM's, or one of the card's three, told by the range of
// the message's number.
long ServerStorageOf(const CGsmSmsMsg& message)
{
    return message.m_dwStorage == kMemSim              ? kServerStorageSim
           : message.m_nMessageId < kIdsPerStorage     ? 0
           : message.m_nMessageId < 2 * kIdsPerStorage ? 1
                                                       : 2;
}

template <size_t N> bool CopyBounded(WCHAR (&to)[N], const wchar_t* from)
{
    const size_t length = wcsnlen(from, N);
    if (length >= N)
        return false;
    std::memcpy(to, from, (length + 1) * sizeof(WCHAR));
    return true;
}

} // namespace

// --- sending --------------------------------------------------------------------------------------------

PHOENIX_SEND_PARAM::PHOENIX_SEND_PARAM(const WAN_SMS_HEADER_STRUCT* caller)
{
    if (!caller)
        return;
    m_Header = *caller;
    m_bHeader = true;
    // A text the caller left out stays out: the send refuses it.
    const auto own = [](wchar_t*& text, std::wstring& copy)
    {
        if (!text)
            return;
        copy = text;
        text = copy.data();
    };
    own(m_Header.pAddress, m_strAddress);
    own(m_Header.pSecondAddress, m_strSecondAddress);
    own(m_Header.pReplyAddress, m_strReplyAddress);
    own(m_Header.pSubject, m_strSubject);
    own(m_Header.pText, m_strText);
}

WAN_RESULT_ENUM GprsModemNwtPhoenix::SendSms(const WAN_SMS_HEADER_STRUCT* message)
{
    auto* param = new (std::nothrow) PHOENIX_SEND_PARAM(message);
    if (!param)
        return WAN_RESULT_FAILED;
    DWORD result = ACTION_RESULT_FAILED;
    PostAction(PHX_SEND_SMS, param, &result);
    param->Release();
    return static_cast<WAN_RESULT_ENUM>(result);
}

bool GprsModemNwtPhoenix::SmsSend(const wchar_t* address, const wchar_t* text, bool)
{
    WAN_SMS_HEADER_STRUCT header = {};
    header.dwVersion = kHeaderVersion;
    header.dwSize = kHeaderSize;
    header.pSecondAddress = const_cast<wchar_t*>(address);
    header.pText = const_cast<wchar_t*>(text);
    header.dwTextSize = text ? static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)) : 0;
    return SendSms(&header) == WAN_RESULT_OK;
}

DWORD GprsModemNwtPhoenix::DoSendSms(const WAN_SMS_HEADER_STRUCT* header)
{
    const auto refuse = [](const char* error, WAN_RESULT_ENUM result)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: Send Message failed with error %s", error);
        return static_cast<DWORD>(result);
    };
    if (!m_bSmsReady)
        return refuse("WR_NOT_READY", WAN_RESULT_DEVICE_NOT_OPEN);
    if (!header || !header->pText || !header->pSecondAddress)
        return refuse("WR_NULL_POINTER", WAN_RESULT_INVALID_PARAMETER);
    if (header->dwVersion != kHeaderVersion || header->dwSize != kHeaderSize || header->dwTextSize == 0)
        return refuse("WR_INVALID_STRUCT", WAN_RESULT_INVALID_VERSION);
    if (header->dwStorage && !(header->dwStorage & (kMemSim | kMemDevice)))
        return refuse("WR_MEM_TYPE_NOT_SUPPORTED", WAN_RESULT_MEMORY_NOT_AVAILABLE);
    if (header->dwStorage && !(header->dwStatus & (kOptionStore | kOptionStoreSend)))
        return refuse("WR_INVALID_PARAMETER", WAN_RESULT_INVALID_VALUE);

    const WAN_SMS_CODING_ENUM coding = header->dwCoding ? static_cast<WAN_SMS_CODING_ENUM>(header->dwCoding)
                                                        : GetMessageCoding(header->pText);
    if (coding == WAN_SMS_CODING_8BIT)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: Unicode SMS not supported");
        return WAN_RESULT_CODING_NOT_SUPPORTED;
    }
    if ((header->dwStatus & (kOptionStore | kOptionStoreSend)) && header->dwStorage)
        return refuse("WR_NOT_SUPPORTED", WAN_RESULT_NOT_SUPPORTED);
    if (GetSmsCenterAddrValue().IsEmpty() && !DoQuerySmsCenterAddr(nullptr))
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: SIM is not ready to send SMS");
        return WAN_RESULT_FAILED;
    }

    FORMATTED_BUFFER buffer;
    PHOENIX_FORMATTED_SMS& formatted = buffer.Record();
    // The address must fit its field, terminator included.
    if (!CopyBounded(formatted.szAddress, header->pSecondAddress))
        return refuse("WR_INVALID_PARAMETER", WAN_RESULT_INVALID_VALUE);
    ::GetLocalTime(&formatted.Time);
    formatted.dwKind = kKindSending;
    formatted.dwUcs2 = coding == WAN_SMS_CODING_UCS2 ? 1 : 0;

    // The parts are cut as the network counts them: septets for 7-bit text, an escaped character never
    // split, UTF-16 units for UCS2.
    const std::u16string_view text(reinterpret_cast<const char16_t*>(header->pText), wcslen(header->pText));
    const auto parts = wan::codec::SplitSmsText(
        text, coding == WAN_SMS_CODING_UCS2 ? wan::codec::SmsCoding::Ucs2 : wan::codec::SmsCoding::Gsm7);
    if (!parts || parts->empty())
        return WAN_RESULT_FAILED;
    const int total = static_cast<int>(parts->size());

    DWORD result = WAN_RESULT_FAILED;
    for (int part = 1; part <= total; ++part)
    {
        const std::u16string_view piece = (*parts)[static_cast<size_t>(part - 1)];
        if (piece.empty())
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: SendMessage called with empty message body");
        std::memset(formatted.szText, 0, sizeof formatted.szText);
        std::memcpy(formatted.szText, piece.data(),
                    std::min(piece.size(), std::size(formatted.szText) - 1) * sizeof(WCHAR));
        bool sent = false;
        for (int attempt = 0; attempt < kPartAttempts && !sent; ++attempt)
        {
            // A message stopped midway is not sent: what went out so far does not count.
            if (IsSet(m_hStopEvent) || IsSet(m_hAbortEvent))
                return WAN_RESULT_FAILED;
            BYTE raw[kRawBytes] = {};
            if (!m_Codec.m_EncodeToRawData(buffer.bytes, raw, part, total))
                continue;
            long status = 0;
            try
            {
                CComVariant out;
                status = Client().CallLong(CLIENT_SEND_MESSAGE,
                                           CDispatchArgs({CComVariant::FromBytes(raw, kRawBytes),
                                                          CComVariant(static_cast<long>(kRawBytes))})
                                               .AddRef(out));
            }
            catch (const COleException& e)
            {
                LogException("SendMessage", e);
                status = -1;
            }
            if (status == 0)
                sent = true;
            else
                CDiagnostic::Logf(
                    LOG_CATEGORY,
                    "GprsModemNwtPhoenix: Send Message failed with for multipart msg no %d of total "
                    "msgs %d, error %d",
                    part, total, static_cast<int>(status));
        }
        if (!sent)
            return WAN_RESULT_FAILED;
        result = WAN_RESULT_OK;
    }
    return result;
}

// --- reading and deleting -------------------------------------------------------------------------------

E_SMS_STATUS GprsModemNwtPhoenix::SmsReadMessages(CSmsMessageArray& messages, bool&, bool&)
{
    auto* param = new (std::nothrow) PHOENIX_MESSAGES_PARAM(messages, 0);
    if (!param)
        return SMS_STATUS_FAILURE;
    PostAction(PHX_READ_SMS, param);
    const E_SMS_STATUS status = param->handedStatus;
    param->Release();
    return status;
}

E_SMS_STATUS GprsModemNwtPhoenix::DoSmsReadMessages(CSmsMessageArray& messages)
{
    if (!m_bSmsReady)
        return SMS_STATUS_NO_MESSAGE;
    int read = 0;
    m_nStoredMessages = 0;
    CSmsMessageArray found;
    try
    {
        for (long storage = 0; storage < kStorages; ++storage)
        {
            const long count = Client().CallLong(CLIENT_GET_MESSAGE_COUNT, {CComVariant(storage)});
            m_nStoredMessages += static_cast<int>(count);
            int complete = 0;
            bool aborted = false;
            for (long index = 0; index < count; ++index)
            {
                if (IsSet(m_hStopEvent) || IsSet(m_hAbortEvent))
                {
                    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: ABORT");
                    aborted = true;
                    break;
                }
                CComVariant status;
                CComVariant raw(CComVariant::FromBytes(std::string(kRawBytes, '\0').data(), kRawBytes));
                const long result = Client().CallLong(
                    CLIENT_GET_MESSAGE, CDispatchArgs({CComVariant(storage), CComVariant(index)})
                                            .AddRef(status)
                                            .AddRef(raw)
                                            .Add(CComVariant(static_cast<long>(kRawBytes))));
                if (result != 0)
                {
                    CDiagnostic::Logf(LOG_CATEGORY,
                                      "GprsModemNwtPhoenix: GetMessage Failed for message index %d error %d",
                                      static_cast<int>(index), static_cast<int>(result));
                    continue;
                }
                DWORD messageStatus = WAN_SMS_STATUS_READ;
                int outgoing = 0;
                for (const STATUS_ROW& row : kStatusTable)
                {
                    if (row.server == status.ToLong())
                    {
                        messageStatus = row.status;
                        outgoing = row.outgoing;
                    }
                }
                if (messageStatus == WAN_SMS_STATUS_UNREAD)
                    read = 2;
                std::string bytes = raw.ToBytes();
                bytes.resize(kRawBytes, '\0');
                FORMATTED_BUFFER buffer;
                int part = static_cast<int>(index);
                int total = static_cast<int>(count);
                m_Codec.m_DecodeToFormatedData(reinterpret_cast<const BYTE*>(bytes.data()), buffer.bytes,
                                               &part, &total, outgoing);
                const PHOENIX_FORMATTED_SMS& formatted = buffer.Record();

                CGsmSmsMsg message;
                message.m_strUserData =
                    CStringW(std::wstring(formatted.szText, wcsnlen(formatted.szText, 161)).c_str());
                message.m_strText = message.m_strUserData;
                message.m_nTextLength = message.m_strText.GetLength();
                const CStringW address(
                    std::wstring(formatted.szAddress, wcsnlen(formatted.szAddress, 72)).c_str());
                if (outgoing)
                    message.m_strDestAddress = address;
                else
                    message.m_strOriginAddress = address;
                message.m_strServiceCentre =
                    CStringW(std::wstring(formatted.szExtra, wcsnlen(formatted.szExtra, 161)).c_str());
                // The year in two digits, as the time stamps of every other card give it.
                message.m_strTimeStamp.Format(L"%02d/%02d/%02d,%02d:%02d:%02d+00", formatted.Time.wYear % 100,
                                              formatted.Time.wMonth, formatted.Time.wDay,
                                              formatted.Time.wHour, formatted.Time.wMinute,
                                              formatted.Time.wSecond);
                message.m_nCoding = formatted.dwUcs2 ? WAN_SMS_CODING_UCS2 : WAN_SMS_CODING_7BIT;
                message.m_dwStatus = messageStatus;
                message.m_dwStorage = storage < kServerStorageSim ? kMemDevice : kMemSim;
                message.m_nStorageIndex = static_cast<int>(index);
                message.m_nMessageId = static_cast<int>(storage) * kIdsPerStorage + complete;
                if (part == total)
                    ++complete;
                message.m_nPartNumber = total > 1 ? part : 0;
                message.m_nPartCount = total > 1 ? total : 0;
                found.Add(message);
                read = std::max(read, 1);
            }
            if (aborted)
                break;
        }
    }
    catch (const COleException& e)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: GetMessageCount had exception, scode %d",
                          static_cast<int>(e.m_sc));
    }
    MergeReadMessages(messages, found);
    ConcatenateMessages(messages);
    return static_cast<E_SMS_STATUS>(read);
}

void GprsModemNwtPhoenix::MergeReadMessages(CSmsMessageArray& held, const CSmsMessageArray& found)
{
    const INT_PTR heldBefore = held.GetSize();
    std::set<int> numbers;
    for (INT_PTR k = 0; k < heldBefore; ++k)
        numbers.insert(held[k].m_nMessageId);
    std::map<int, int> given; // a new message's number at the server -> the number it is given
    for (INT_PTR i = 0; i < found.GetSize(); ++i)
    {
        bool known = false;
        for (INT_PTR k = 0; k < heldBefore && !known; ++k)
            known = held[k] == found[i];
        if (known)
            continue;
        CGsmSmsMsg message = found[i];
        const int number = message.m_nMessageId;
        auto it = given.find(number);
        if (it == given.end())
        {
            int assigned = number;
            if (numbers.count(assigned))
            {
                // Past the highest number of the storage's range that is taken.
                const int rangeEnd = (number / kIdsPerStorage + 1) * kIdsPerStorage;
                auto taken = numbers.lower_bound(rangeEnd);
                assigned = *std::prev(taken) + 1;
            }
            it = given.emplace(number, assigned).first;
            numbers.insert(assigned);
        }
        message.m_nMessageId = it->second;
        held.Add(message);
    }
}

bool GprsModemNwtPhoenix::SmsDelete(CSmsMessageArray& messages, int index)
{
    return PostWith(PHX_DELETE_SMS, new (std::nothrow) PHOENIX_MESSAGES_PARAM(messages, index));
}

bool GprsModemNwtPhoenix::DoSmsDeleteAction(PHOENIX_ACTION_PARAM* param)
{
    auto* record = static_cast<PHOENIX_MESSAGES_PARAM*>(param);
    return record && DoSmsDelete(record->messages, record->index);
}

bool GprsModemNwtPhoenix::DoSmsDelete(CSmsMessageArray& messages, int messageId)
{
    if (!m_bSmsReady)
        return false;
    bool result = false;
    // Callers name a message by its number; every stored part of it goes.
    for (INT_PTR i = messages.GetSize() - 1; i >= 0; --i)
    {
        const CGsmSmsMsg& message = messages[i];
        if (message.m_nMessageId != messageId)
            continue;
        const long storage = ServerStorageOf(message);
        const int index = message.m_nStorageIndex;
        long status = -1;
        try
        {
            status = Client().CallLong(CLIENT_DELETE_MESSAGE,
                                       {CComVariant(storage), CComVariant(static_cast<long>(index))});
        }
        catch (const COleException& e)
        {
            LogException("DeleteMessage", e);
        }
        if (status == 0)
        {
            messages.RemoveAt(i);
            result = true;
            // The server closes the gap: the storage's later messages move down one place, and a later
            // delete must name them where they now are.
            for (INT_PTR k = 0; k < messages.GetSize(); ++k)
            {
                if (ServerStorageOf(messages[k]) == storage && messages[k].m_nStorageIndex > index)
                    --messages[k].m_nStorageIndex;
            }
        }
        else
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: DeleteMessage Failed with error %d",
                              static_cast<int>(status));
        if (m_nNextMessageId > 0)
            --m_nNextMessageId;
    }
    return result;
}

// --- storage and service centre -------------------------------------------------------------------------

bool GprsModemNwtPhoenix::QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage)
{
    auto* param = new (std::nothrow) PHOENIX_NUMBER_PARAM;
    if (!param)
        return false;
    param->number = static_cast<long>(storage);
    return PostWith(PHX_SMS_MEM_STATUS, param);
}

void GprsModemNwtPhoenix::SetSmsStorages()
{
    SetSmsReadMemsValue(kMemSim | kMemDevice);
    SetSmsWriteMemsValue(kMemDevice);
    SetSmsReceiveMemsValue(kMemDevice);
}

bool GprsModemNwtPhoenix::DoQuerySmsMemStatus(PHOENIX_ACTION_PARAM* param)
{
    const auto* memory = static_cast<const PHOENIX_NUMBER_PARAM*>(param);
    if (!memory)
        return false;
    SetSmsStorages();
    const auto clear = [this](WAN_DEV_MEM_ENUM which)
    {
        WAN_SMS_STATUS_STRUCT status = {};
        GetSmsStatusStruct(which, &status);
        status.dwCapacity = 0;
        status.dwFree = 0;
        SetSmsStatusStruct(which, &status);
    };
    if (memory->number != 0 && memory->number != kMemDevice)
    {
        clear(static_cast<WAN_DEV_MEM_ENUM>(memory->number));
        return true;
    }
    try
    {
        long used = 0;
        for (long server = 0; server < kServerStorageSim; ++server)
            used += Client().CallLong(CLIENT_GET_MESSAGE_COUNT, {CComVariant(server)});
        if (memory->number == 0)
        {
            clear(static_cast<WAN_DEV_MEM_ENUM>(kMemSim));
            used += Client().CallLong(CLIENT_GET_MESSAGE_COUNT, {CComVariant(kServerStorageSim)});
        }
        WAN_SMS_STATUS_STRUCT status = {};
        GetSmsStatusStruct(static_cast<WAN_DEV_MEM_ENUM>(kMemDevice), &status);
        if (m_Codec.m_GetDeviceProp)
        {
            BYTE properties[kPropertyBytes] = {};
            m_Codec.m_GetDeviceProp(properties);
            DWORD capacity = 0;
            std::memcpy(&capacity, properties + kCapacityOffset, sizeof capacity);
            status.dwCapacity = capacity;
            status.dwFree = capacity > static_cast<DWORD>(used) ? capacity - static_cast<DWORD>(used) : 0;
        }
        SetSmsStatusStruct(static_cast<WAN_DEV_MEM_ENUM>(kMemDevice), &status);
        return true;
    }
    catch (const COleException& e)
    {
        LogException("GetMessageCount", e);
        return false;
    }
}

bool GprsModemNwtPhoenix::QuerySmsCenterAddr()
{
    return PostAction(PHX_SMS_CENTER);
}

bool GprsModemNwtPhoenix::DoQuerySmsCenterAddr(PHOENIX_ACTION_PARAM*)
{
    if (m_nSmscFailures < kSmscAttempts)
    {
        try
        {
            CComVariant address;
            if (Client().CallLong(CLIENT_GET_SMSC, CDispatchArgs().AddRef(address)) == 0)
            {
                SetSmsCenterAddrValue(address.ToString());
                return true;
            }
        }
        catch (const COleException& e)
        {
            LogException("GetSMSC", e);
        }
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNwtPhoenix: GetSMSC failed");
    ++m_nSmscFailures;
    return false;
}

// --- phonebook ------------------------------------------------------------------------------------------

DWORD GprsModemNwtPhoenix::GetPhonebookMems()
{
    // The SIM's phonebook, which the server reaches.
    return kMemSim;
}

bool GprsModemNwtPhoenix::GetPhonebookInfo(DWORD, PHONEBOOK_INFO* info)
{
    if (!info)
        return false;
    return PostWith(PHX_PHONEBOOK_INFO, new (std::nothrow) PHOENIX_PHONEBOOK_INFO_PARAM(*info));
}

bool GprsModemNwtPhoenix::DoGetPhonebookInfo(PHOENIX_ACTION_PARAM* param)
{
    auto* record = static_cast<PHOENIX_PHONEBOOK_INFO_PARAM*>(param);
    if (!m_bPhonebookReady || !record)
        return false;
    try
    {
        CComVariant a;
        CComVariant b;
        CComVariant c;
        const long status =
            Client().CallLong(CLIENT_GET_CONTACT_INFO, CDispatchArgs().AddRef(a).AddRef(b).AddRef(c));
        if (status != 0)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: GetContactInfo failed with error %d",
                              static_cast<int>(status));
            return false;
        }
        PHONEBOOK_INFO& info = record->info;
        info.dwStorage = kMemSim;
        info.dwHighestIndex = static_cast<DWORD>(a.ToLong());
        info.dwTextFields = 1;
        info.dwTextLength = static_cast<DWORD>(b.ToLong());
        info.dwNumberLength = kPhonebookNumberLength;
        return true;
    }
    catch (const COleException& e)
    {
        LogException("GetContactInfo", e);
        return false;
    }
}

bool GprsModemNwtPhoenix::GetPhonebookEntries(DWORD, CPhonebook& phonebook)
{
    return PostWith(PHX_PHONEBOOK_ENTRIES, new (std::nothrow) PHOENIX_PHONEBOOK_ENTRIES_PARAM(phonebook));
}

bool GprsModemNwtPhoenix::ReadContact(long slot, CStringW& name, CStringW& number, long& status)
{
    CComVariant nameValue(std::wstring(kContactBytes / sizeof(wchar_t), L' '));
    CComVariant numberValue(std::wstring(kContactBytes / sizeof(wchar_t), L' '));
    status = Client().CallLong(CLIENT_GET_CONTACT,
                               CDispatchArgs({CComVariant(slot)}).AddRef(nameValue).AddRef(numberValue));
    name = CStringW(nameValue.ToWide().c_str());
    name.Trim();
    number = CStringW(numberValue.ToWide().c_str());
    number.Trim();
    return status == 0;
}

bool GprsModemNwtPhoenix::DoGetPhonebookEntries(PHOENIX_ACTION_PARAM* param)
{
    auto* record = static_cast<PHOENIX_PHONEBOOK_ENTRIES_PARAM*>(param);
    if (!m_bPhonebookReady || !record)
        return false;
    long slot = 0;
    try
    {
        CStringW name;
        CStringW number;
        long status = 0;
        for (; slot < kPhonebookSlots && ReadContact(slot, name, number, status); ++slot)
        {
            if (name.IsEmpty())
            {
                if (m_nFreePhonebookSlot < 0)
                    m_nFreePhonebookSlot = static_cast<int>(slot);
                continue;
            }
            PHOENIX_PHONEBOOK_ENTRIES_PARAM::READ_ENTRY& read = record->entries.emplace_back();
            PHONEBOOK_ENTRY& entry = read.entry;
            entry.dwStorage = kMemSim;
            entry.nIndex = static_cast<int>(slot) + 1;
            entry.dwNumCount = 1;
            wcsncpy(entry.szName, name.GetString(), PHONEBOOK_NAME_CHARS - 1);
            PHONEBOOK_NUMBER field = {};
            field.dwTag = static_cast<DWORD>(entry.nIndex);
            wcsncpy(field.szNumber, number.GetString(), PHONEBOOK_NUMBER_CHARS - 1);
            field.dwTypeOfAddress = number.GetAt(0) == L'+' ? 145 : 129;
            read.numbers.Add(field);
        }
        if (slot == 0)
            CDiagnostic::Logf(LOG_CATEGORY,
                              "GprsModemNwtPhoenix: GetContact failed with error %d, or empty name",
                              static_cast<int>(status));
    }
    catch (const COleException& e)
    {
        LogException("GetContact", e);
    }
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNwtPhoenix: No more phonebook entries %d",
                      static_cast<int>(slot));
    return true;
}

bool GprsModemNwtPhoenix::WritePhonebookEntry(PHONEBOOK_ENTRY* entry, PHONEBOOK_INFO*)
{
    if (!entry)
        return false;
    return PostWith(PHX_WRITE_PHONEBOOK, new (std::nothrow) PHOENIX_WRITE_ENTRY_PARAM(*entry));
}

// The first slot without a name: the one the last read recorded, else the first the server shows empty.
int GprsModemNwtPhoenix::FindFreePhonebookSlot()
{
    if (m_nFreePhonebookSlot >= 0)
        return m_nFreePhonebookSlot;
    CStringW name;
    CStringW number;
    long status = 0;
    for (long slot = 0; slot < kPhonebookSlots; ++slot)
    {
        if (!ReadContact(slot, name, number, status))
            return static_cast<int>(slot);
        if (name.IsEmpty())
            return static_cast<int>(slot);
    }
    return kPhonebookSlots;
}

bool GprsModemNwtPhoenix::DoWritePhonebookEntry(PHOENIX_ACTION_PARAM* param)
{
    auto* record = static_cast<PHOENIX_WRITE_ENTRY_PARAM*>(param);
    if (!m_bPhonebookReady || !record || !record->entry.pNumbers)
        return false;
    PHONEBOOK_ENTRY& entry = record->entry;
    bool result = false;
    try
    {
        for (INT_PTR i = 0; i < entry.pNumbers->GetSize(); ++i)
        {
            const PHONEBOOK_NUMBER& field = entry.pNumbers->GetAt(i);
            const long index = field.dwTag ? static_cast<long>(field.dwTag) : entry.nIndex;
            if (entry.bDelete)
            {
                const long status = Client().CallLong(
                    CLIENT_SET_CONTACT,
                    {CComVariant(index - 1), CComVariant(std::wstring()), CComVariant(std::wstring())});
                if (status == 0)
                    result = true;
                else
                    CDiagnostic::Logf(
                        LOG_CATEGORY,
                        "GprsModemNwtPhoenix: SetContact Failed to delete entry at %d with error %d",
                        static_cast<int>(index), static_cast<int>(status));
                continue;
            }
            long slot = entry.nIndex > 0 ? entry.nIndex - 1 : FindFreePhonebookSlot();
            if (slot >= kPhonebookSlots)
                break;
            // The name goes as the server's own text, so that no character is lost on the way.
            const long status = Client().CallLong(CLIENT_SET_CONTACT,
                                                  {CComVariant(slot), CComVariant(std::wstring(entry.szName)),
                                                   CComVariant(std::wstring(field.szNumber))});
            if (status == 0)
            {
                m_nFreePhonebookSlot = -1;
                entry.nIndex = static_cast<int>(slot) + 1;
                result = true;
            }
            else
            {
                entry.bMerged = 1;
                CDiagnostic::Logf(LOG_CATEGORY,
                                  "GprsModemNwtPhoenix: SetContact Failed to write entry at %d with error %d",
                                  static_cast<int>(slot + 1), static_cast<int>(status));
                result = false;
            }
        }
    }
    catch (const COleException& e)
    {
        LogException("SetContact", e);
        return false;
    }
    return result;
}
