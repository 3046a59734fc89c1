// GprsModemGeneric: reading the card's messages into the device's message cache (+CMGL, +CMGR), in PDU
// and in text mode, the decoders of listed PDUs, and deleting messages (+CMGD).
//
// Runs on the connection manager's event processor; the parsers store whole answers on the receiver
// thread. The stored answers and the indications are touched only under the transport's data mutex,
// which is released before every command.
#include "gsm/modem_internal.h"

#include "device/sms_listing.h"
#include "device/utf16_text.h"

#include <codec/hex.h>
#include <codec/sms_pdu.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

using namespace gsm;

namespace
{

constexpr long LIST_TIMEOUT_MS = 30000;
constexpr long READ_TIMEOUT_MS = 3000;
constexpr long CPMS_TIMEOUT_MS = 2000;
constexpr long DELETE_TIMEOUT_MS = 4000;
constexpr DWORD RESPONSE_LOCK_MS = 5000;
constexpr DWORD INDICATION_LOCK_MS = 2000;
constexpr DWORD SMS_STORAGES_KNOWN = WAN_DEV_MEM_SM | WAN_DEV_MEM_ME | WAN_DEV_MEM_MT;
constexpr DWORD SMS_STORAGES_ASSUMED = WAN_DEV_MEM_SM | WAN_DEV_MEM_ME;

// A listed PDU is read from at most this many hexadecimal characters.
constexpr size_t MAX_PDU_OCTETS = 512 / 2;
// "SMS read (AT+CMGL failed)" is logged this often in the life of the process.
constexpr int LIST_FAILURES_LOGGED = 3;
std::atomic<int> s_listFailuresLogged{0};

constexpr char ERROR_TEXT[] = "(SMS ERROR)ERROR DETECTED IN SMS MESSAGE";

// <stat> of a PDU listing -> the record's status.
struct PDU_STATUS
{
    long stat;
    DWORD status;
};
constexpr PDU_STATUS PDU_STATUSES[] = {
    {0, WAN_SMS_STATUS_UNREAD},
    {1, WAN_SMS_STATUS_READ},
    {2, WAN_SMS_STATUS_UNSENT},
    {3, WAN_SMS_STATUS_SENT},
};
constexpr long PDU_STAT_UNREAD = 0;

// <stat> of a text-mode listing -> the record's status; the first text contained wins.
struct TEXT_STATUS
{
    const char* stat;
    DWORD status;
};
constexpr TEXT_STATUS TEXT_STATUSES[] = {
    {"REC UNREAD", WAN_SMS_STATUS_UNREAD},
    {"REC READ", WAN_SMS_STATUS_READ},
    {"STO UNSENT", WAN_SMS_STATUS_UNSENT},
    {"STO SENT", WAN_SMS_STATUS_SENT},
};

E_SMS_STATUS ListingResult(bool unread, const CSmsMessageArray& messages)
{
    if (unread)
        return SMS_STATUS_UNREAD;
    return messages.IsEmpty() ? SMS_STATUS_NO_MESSAGE : SMS_STATUS_MESSAGES;
}

// The text between the next pair of double quotes from pos on, pos moved past the closing one.
std::string_view NextQuoted(std::string_view text, size_t& pos)
{
    const size_t open = text.find('"', pos);
    if (open == std::string_view::npos)
    {
        pos = text.size();
        return {};
    }
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos)
    {
        pos = text.size();
        return text.substr(open + 1);
    }
    pos = close + 1;
    return text.substr(open + 1, close - open - 1);
}

} // namespace

// --- parsers ---------------------------------------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCMGL(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              if (std::strncmp(text, "+CMGL: (", std::strlen("+CMGL: (")) == 0)
                                  return AT_PARSER_DONE;
                              return KeepAnswer(m_szCmglResponse, text,
                                                "GprsModemGeneric: Lock failed for m_szCmglResponse!");
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCMGR(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&] {
                              return KeepAnswer(m_szCmgrResponse, text,
                                                "GprsModemGeneric: Lock failed for m_szCmgrResponse!");
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::KeepAnswer(CString& kept, const char* text, const char* lockFailure)
{
    CDataLock lock(m_pModemComm.get(), RESPONSE_LOCK_MS);
    if (!lock.Held())
    {
        CDiagnostic::Log(LOG_CATEGORY, lockFailure);
        return AT_PARSER_ERROR;
    }
    kept = text;
    return AT_PARSER_DONE;
}

// --- reading ---------------------------------------------------------------------------------------------

E_SMS_STATUS GprsModemGeneric::SmsReadMessages(CSmsMessageArray& messages, bool& indicated, bool& readAll)
{
    E_SMS_STATUS status =
        SmsFindMessages(messages, indicated, int(m_dwCardType & CARD_TYPE_NO_MT_LISTING), readAll);
    if (!m_pModemComm)
        return status;

    // The messages the card announced since: newest first, each read on its own.
    while (true)
    {
        SMS_INDICATION_STRUCT indication;
        {
            CDataLock lock(m_pModemComm.get(), INDICATION_LOCK_MS);
            if (!lock.Held() || m_aSmsIndications.empty())
                return status;
            indication = m_aSmsIndications.back();
            m_aSmsIndications.pop_back();
        }
        if (!(indication.storage & m_Features.SmsReadOnly) || !SelectSmsMemory(indication.storage))
            continue;
        CString command;
        command.Format("AT+CMGR=%u\r", unsigned(indication.index));
        if (!Send(command, READ_TIMEOUT_MS, m_codeCMGR | AT_RESPONSE_OK))
            continue;
        CDataLock lock(m_pModemComm.get(), INDICATION_LOCK_MS);
        if (!lock.Held())
            return status;
        const CString name = TranslateMemType(indication.storage);
        E_SMS_STATUS read = SMS_STATUS_NO_MESSAGE;
        if (m_bPduMode)
            read = SmsParsePdu(messages, &m_szCmgrResponse, &name, indication.index);
        else
        {
            // A text-mode +CMGR answer is a listing entry without its location: given it, the listing's
            // parser reads it.
            const int body = m_szCmgrResponse.Find("+CMGR:");
            if (body >= 0)
            {
                CString listing;
                listing.Format("+CMGL: %u,", unsigned(indication.index));
                listing += m_szCmgrResponse.Mid(body + int(std::strlen("+CMGR:")));
                read = SmsParseText(messages, &listing, &name);
            }
        }
        if (read == SMS_STATUS_UNREAD)
            status = SMS_STATUS_UNREAD;
    }
}

E_SMS_STATUS GprsModemGeneric::SmsFindMessages(CSmsMessageArray& messages, bool& indicated, int,
                                               bool& readAll)
{
    if (!IsDeviceReady())
        return SMS_STATUS_NO_MESSAGE;
    m_dwSmsState = SMS_STATUS_NO_MESSAGE;

    DWORD mask = 0;
    {
        CDataLock lock(m_pModemComm.get(), INDICATION_LOCK_MS);
        if (lock.Held())
        {
            if (!(GetSmsReadMemsValue() & SMS_STORAGES_KNOWN))
            {
                lock.Release();
                if (!Query("AT+CPMS=?\r", "+CPMS", CPMS_TIMEOUT_MS))
                {
                    CDiagnostic::Log(LOG_CATEGORY, "Failed to get supported SMS memories");
                    SetSmsReadMemsValue(SMS_STORAGES_ASSUMED);
                }
            }
            mask = GetSmsReadMemsValue() & m_Features.SmsReadOnly;
        }
    }
    if (m_dwCardType & CARD_TYPE_NO_MT_LISTING)
        mask &= ~DWORD(WAN_DEV_MEM_MT);

    for (DWORD bit = 1; bit && bit <= mask; bit <<= 1)
    {
        if (!(mask & bit))
            continue;
        m_dwPhonebookStorage = bit;
        if (!SelectSmsMemory(bit))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "Failed to get SMS info (%s)", "");
            continue;
        }
        WAN_SMS_STATUS_STRUCT record = {};
        if (!GetSmsStatusStruct(static_cast<WAN_DEV_MEM_ENUM>(bit), &record))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "Missing SMS map entry (0x%08X)", unsigned(bit));
            continue;
        }
        if (record.dwFree >= record.dwCapacity)
            continue;
        E_SMS_STATUS read =
            SmsReadMemory(messages, indicated || readAll, int(record.dwCapacity - record.dwFree),
                          CString(TranslateMemType(bit)));
        if (read == SMS_STATUS_FAILURE)
            return SMS_STATUS_FAILURE;
        if (read == SMS_STATUS_MESSAGES && indicated)
            read = SMS_STATUS_UNREAD;
        if (m_dwSmsState == SMS_STATUS_NO_MESSAGE)
            m_dwSmsState = read;
        else if (m_dwSmsState == SMS_STATUS_MESSAGES && read == SMS_STATUS_UNREAD)
            m_dwSmsState = SMS_STATUS_UNREAD;
    }
    indicated = false;
    readAll = false;
    return static_cast<E_SMS_STATUS>(m_dwSmsState);
}

E_SMS_STATUS GprsModemGeneric::SmsReadMemory(CSmsMessageArray& messages, bool all, int, const CString& name)
{
    SelectSmsMode();
    if (name.IsEmpty())
        return SMS_STATUS_FAILURE;
    // One card model lists only what it is asked for by name, so it is always asked for everything.
    all = all || m_Features.SmsListAll;

    std::vector<const char*> commands;
    if (!m_bPduMode)
        commands.push_back(all ? "AT+CMGL=\"ALL\"\r" : "AT+CMGL=\"REC UNREAD\"\r");
    else if (!all)
        commands.push_back("AT+CMGL=0\r");
    else if (m_Features.SplitSmsRequests)
        commands = {"AT+CMGL=1\r", "AT+CMGL=0\r"};
    else
        commands.push_back("AT+CMGL=4\r");

    E_SMS_STATUS result = SMS_STATUS_FAILURE;
    bool parsed = false;
    for (const char* command : commands)
    {
        {
            CDataLock lock(m_pModemComm.get(), RESPONSE_LOCK_MS);
            if (lock.Held())
                m_szCmglResponse.Empty();
        }
        if (!Send(command, LIST_TIMEOUT_MS, m_codeCMGL | AT_RESPONSE_OK))
        {
            if (s_listFailuresLogged.fetch_add(1) < LIST_FAILURES_LOGGED)
                CDiagnostic::Log(LOG_CATEGORY, "SMS read (AT+CMGL failed)");
            return SMS_STATUS_FAILURE;
        }
        CDataLock lock(m_pModemComm.get(), RESPONSE_LOCK_MS);
        if (!lock.Held())
            continue;
        const E_SMS_STATUS read = m_bPduMode ? SmsParsePdu(messages, &m_szCmglResponse, &name, 0)
                                             : SmsParseText(messages, &m_szCmglResponse, &name);
        result = parsed ? std::max(result, read) : read;
        parsed = true;
    }
    return result;
}

E_SMS_STATUS GprsModemGeneric::SmsParsePdu(CSmsMessageArray& messages, CString* response,
                                           const CString* storageName, int index)
{
    if (!response || !storageName || storageName->IsEmpty())
        return SMS_STATUS_FAILURE;
    const DWORD storage = TranslateMemType(storageName->GetString());
    const std::string text(response->GetString(), size_t(response->GetLength()));
    const std::vector<std::string_view> lines = wan::codec::SplitAtLines(text);

    bool unread = false;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const bool listed = lines[i].find("+CMGL:") != std::string_view::npos;
        if (!listed && lines[i].find("+CMGR:") == std::string_view::npos)
            continue;
        // +CMGL: <index>,<stat>,[<alpha>],<length>, or +CMGR: <stat>,[<alpha>],<length>
        const auto fields = ReadResponseFields(lines[i], listed ? "+CMGL" : "+CMGR");
        if (!fields || fields->empty())
            continue;
        CGsmSmsMsg message;
        message.m_dwStorage = storage;
        size_t statField = 0;
        if (listed)
        {
            const auto location = (*fields)[0].Number();
            if (!location || *location < 0 || *location > 0xFFFF)
                continue;
            message.m_nStorageIndex = int(*location);
            RemoveSmsIndication(message.m_nStorageIndex, storage);
            statField = 1;
        }
        else
            message.m_nStorageIndex = index;
        const auto stat = statField < fields->size() ? (*fields)[statField].Number() : std::nullopt;
        if (!stat)
            continue;
        const PDU_STATUS* known = nullptr;
        for (const PDU_STATUS& entry : PDU_STATUSES)
            if (entry.stat == *stat)
                known = &entry;
        if (!known)
        {
            message.m_dwStatus = CGsmSmsMsg::kNoStatus;
            message.m_strText = ERROR_TEXT;
            message.m_bComplete = true;
            message.m_bHead = true;
            messages.Add(message);
            continue;
        }
        message.m_dwStatus = known->status;
        unread = unread || *stat == PDU_STAT_UNREAD;

        if (i + 1 >= lines.size())
            break;
        const std::string_view hex = lines[++i];
        message.m_strText = CStringW(CString(hex.data(), int(hex.size())));
        std::vector<uint8_t> pdu = wan::codec::FromHexPrefix(hex, MAX_PDU_OCTETS);
        const auto split = wan::codec::SplitServiceCentre(pdu);
        if (!split)
            continue;
        message.m_strServiceCentre = ToCStringW(split->m_strServiceCentre);
        // Stored outgoing messages are not listed in PDU mode.
        if (split->m_tpdu.empty() ||
            wan::codec::MessageTypeOf(split->m_tpdu[0]) != wan::codec::SmsMessageType::Deliver)
            continue;
        if (!DecodeSmsDeliver(message, const_cast<BYTE*>(split->m_tpdu.data()), int(split->m_tpdu.size())))
            continue;
        AddListedMessage(messages, message);
    }
    ConcatenateMessages(messages);
    return ListingResult(unread, messages);
}

E_SMS_STATUS GprsModemGeneric::SmsParseText(CSmsMessageArray& messages, CString* response,
                                            const CString* storageName)
{
    if (!response || !storageName)
        return SMS_STATUS_FAILURE;
    static constexpr char PREFIX[] = "+CMGL:";
    static constexpr char FINAL_OK[] = "\r\nOK\r\n";
    const std::string text(response->GetString(), size_t(response->GetLength()));
    size_t start = text.find(PREFIX);
    if (start == std::string::npos)
        return SMS_STATUS_NO_MESSAGE;
    const DWORD storage = TranslateMemType(storageName->GetString());

    bool unread = false;
    while (start != std::string::npos)
    {
        const size_t next = text.find(PREFIX, start + 1);
        std::string_view block = std::string_view(text).substr(
            start, next == std::string::npos ? std::string::npos : next - start);
        start = next;
        const size_t ok = block.find(FINAL_OK);
        if (ok != std::string_view::npos)
        {
            block = block.substr(0, ok);
            start = std::string::npos;
        }
        block.remove_prefix(std::strlen(PREFIX));
        // The header ends at its line end; a block without one holds no text.
        const size_t lineEnd = block.find_first_of("\r\n");
        if (lineEnd == std::string_view::npos)
            break;
        const std::string_view header = block.substr(0, lineEnd);
        std::string_view body = block.substr(lineEnd + 1);
        if (block[lineEnd] == '\r' && body.starts_with("\n"))
            body.remove_prefix(1);
        // The line end that closes the entry is not part of the message, nor is the final result that
        // closes the listing.
        auto trimLineEnds = [&]
        {
            while (!body.empty() && (body.back() == '\r' || body.back() == '\n'))
                body.remove_suffix(1);
        };
        trimLineEnds();
        if (start == std::string::npos && body.ends_with("OK") &&
            (body.size() == 2 || body[body.size() - 3] == '\r' || body[body.size() - 3] == '\n'))
        {
            body.remove_suffix(2);
            trimLineEnds();
        }

        // <index>,<stat>,<oa/da>,[<alpha>][,<scts>]
        CGsmSmsMsg message;
        const size_t comma = header.find(',');
        const std::vector<std::string> index = SplitTokens(header.substr(0, comma), " ,");
        const auto location = index.empty() ? std::nullopt : wan::codec::ParseDecimalNumber(index[0]);
        if (!location || *location > 0xFFFF || comma == std::string_view::npos)
            continue;
        message.m_nStorageIndex = int(*location);
        message.m_dwStorage = storage;
        RemoveSmsIndication(message.m_nStorageIndex, storage);
        message.m_bComplete = true;
        message.m_nPartNumber = 1;
        message.m_nConcatRef = message.m_nStorageIndex;

        size_t pos = comma;
        const std::string_view stat = NextQuoted(header, pos);
        message.m_dwStatus = CGsmSmsMsg::kNoStatus;
        for (const TEXT_STATUS& entry : TEXT_STATUSES)
            if (stat.find(entry.stat) != std::string_view::npos)
            {
                message.m_dwStatus = entry.status;
                break;
            }
        unread = unread || message.m_dwStatus == WAN_SMS_STATUS_UNREAD;
        std::string_view address = NextQuoted(header, pos);
        while (!address.empty() && address.front() == '+')
            address.remove_prefix(1);
        message.m_strOriginAddress = CStringW(CString(address.data(), int(address.size())));
        // The alpha field may hold commas of its own only inside its quotes; the time stamp is the next
        // quoted text, when the line has one after it.
        const size_t alphaEnd = header.find(',', pos);
        if (alphaEnd != std::string_view::npos)
        {
            size_t stampPos = header.find(',', alphaEnd + 1);
            if (stampPos != std::string_view::npos)
            {
                const std::string_view stamp = NextQuoted(header, stampPos);
                message.m_strTimeStamp = CStringW(CString(stamp.data(), int(stamp.size())));
            }
        }

        const CStringW bodyText(CString(body.data(), int(body.size())));
        message.m_strUserData = bodyText;
        message.m_strText = bodyText;
        ParseSmsMessageBody(message);
        // A text-mode listing carries no digest: the same location with the same sender, time and text is
        // the message listed before, which keeps its number.
        if (AddListedMessage(messages, message))
        {
            CGsmSmsMsg& added = messages[messages.GetUpperBound()];
            added.m_nMessageId = m_nNextMessageId++;
            added.m_bHead = true;
            added.m_bUnlinked = false;
        }
    }
    return ListingResult(unread, messages);
}

// --- deleting --------------------------------------------------------------------------------------------

bool GprsModemGeneric::SmsDelete(CSmsMessageArray& messages, int messageId)
{
    if (!m_bSmsReady)
        return false;
    bool result = true;
    for (INT_PTR i = messages.GetUpperBound(); i >= 0; --i)
    {
        if (messages[i].m_nMessageId != messageId)
            continue;
        if (!SelectSmsMemory(messages[i].m_dwStorage))
        {
            CDiagnostic::Log(LOG_CATEGORY, "SmsDelete: CPMS Error");
            result = false;
            continue;
        }
        CString command;
        command.Format("AT+CMGD=%d\r", messages[i].m_nStorageIndex);
        messages.RemoveAt(i);
        if (!Send(command, DELETE_TIMEOUT_MS))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "SmsDelete: CMGD Error %s", command.GetString());
            result = false;
        }
    }
    return result;
}

// --- decoders --------------------------------------------------------------------------------------------

bool GprsModemGeneric::DecodeSmsDeliver(CGsmSmsMsg& message, BYTE* tpdu, int length)
{
    if (!tpdu || length <= 0)
        return false;
    const auto deliver = wan::codec::DecodeDeliver(std::span<const uint8_t>(tpdu, size_t(length)));
    if (!deliver)
        return false;
    FillFromDeliver(message, *deliver);
    if (deliver->m_userData.m_bReplyAddressInvalid)
        CDiagnostic::Log(LOG_CATEGORY, "Failed to decode SMS Reply address");
    return true;
}

bool GprsModemGeneric::DecodeSmsSubmit(CGsmSmsMsg& message, BYTE* tpdu, int length)
{
    if (!tpdu || length <= 0)
        return false;
    const auto submit = wan::codec::DecodeSubmit(std::span<const uint8_t>(tpdu, size_t(length)));
    if (!submit)
        return false;
    message.m_strDestAddress = ToCStringW(submit->m_strDestination);
    FillFromUserData(message, submit->m_userData);
    if (submit->m_userData.m_bReplyAddressInvalid)
        CDiagnostic::Log(LOG_CATEGORY, "Failed to decode SMS Reply address");
    return true;
}

int GprsModemGeneric::DecodeSmsAddress(CStringW& address, BYTE* field, int available)
{
    return GprsDevice::DecodeSmsAddress(address, field, available);
}

void GprsModemGeneric::GetTimeStamp(CString& out, BYTE* digits)
{
    if (!digits)
        return;
    out.Format("%u%u/%u%u/%u%u,%u%u:%u%u:%u%u+%u%u", digits[0], digits[1], digits[2], digits[3], digits[4],
               digits[5], digits[6], digits[7], digits[8], digits[9], digits[10], digits[11], digits[12],
               digits[13]);
}
