// GprsModemGeneric: the names of the phonebook and SMS storages, the SMS mode and storages of the card
// (+CMGF, +CPMS), and the card's new-message reports (+CNMI, +CMTI).
#include "gsm/modem_internal.h"

#include <codec/hex.h>

#include <cstring>

using namespace gsm;

namespace
{

struct STORAGE_NAME
{
    const char* name;
    DWORD storage;
};

// In the order in which a mask is named: the first bit set wins.
constexpr STORAGE_NAME STORAGE_NAMES[] = {
    {"SM", WAN_DEV_MEM_SM}, {"ME", WAN_DEV_MEM_ME}, {"MT", WAN_DEV_MEM_MT}, {"LD", WAN_DEV_MEM_LD},
    {"MC", WAN_DEV_MEM_MC}, {"RC", WAN_DEV_MEM_RC}, {"SD", WAN_DEV_MEM_SD}, {"EN", WAN_DEV_MEM_EN},
    {"ON", WAN_DEV_MEM_ON}, {"FD", WAN_DEV_MEM_FD},
};
constexpr size_t STORAGE_NAME_CHARS = 2;

// The storages a role falls back to when none is selected, in order.
constexpr DWORD FALLBACK_STORAGES[] = {WAN_DEV_MEM_SM, WAN_DEV_MEM_ME, WAN_DEV_MEM_MT};
constexpr int SMS_ROLES = 3; // read, write, receive

constexpr long MODE_TIMEOUT_MS = 2000;
constexpr long CPMS_TIMEOUT_MS = 2000;
constexpr DWORD INDICATION_LOCK_MS = 2000;
constexpr DWORD SMS_STATUS_VERSION = 2;
// The +CNMI modes fit the 16 bits of the mode mask.
constexpr unsigned CNMI_HIGHEST_MODE = 15;

CAtFormatErrorCounter s_cpmsErrors;
CAtFormatErrorCounter s_cnmiErrors;

// The first fallback storage in mask; 0 when none.
DWORD FirstFallback(DWORD mask, size_t candidates = std::size(FALLBACK_STORAGES))
{
    for (size_t i = 0; i < candidates; ++i)
        if (mask & FALLBACK_STORAGES[i])
            return FALLBACK_STORAGES[i];
    return 0;
}

} // namespace

const char* GprsModemGeneric::TranslateMemType(DWORD storage)
{
    for (const STORAGE_NAME& entry : STORAGE_NAMES)
        if (storage & entry.storage)
            return entry.name;
    return nullptr;
}

DWORD GprsModemGeneric::TranslateMemType(const char* name)
{
    if (!name)
        return 0;
    name += std::strspn(name, "\" ");
    for (const STORAGE_NAME& entry : STORAGE_NAMES)
        if (std::strncmp(name, entry.name, STORAGE_NAME_CHARS) == 0)
            return entry.storage;
    return 0;
}

void GprsModemGeneric::SelectSmsMode()
{
    if (Send("AT+CMGF=0\r", MODE_TIMEOUT_MS))
    {
        m_bPduMode = 1;
        return;
    }
    CDiagnostic::Log(LOG_CATEGORY, "Error selecting PDU mode.");
    if (Send("AT+CMGF=1\r", MODE_TIMEOUT_MS))
    {
        m_bPduMode = 0;
        return;
    }
    CDiagnostic::Log(LOG_CATEGORY, "Error selecting PDU or TEXT mode. No SMS !!!");
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCPMS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            static constexpr char UNEXPECTED[] =
                "GprsModemGeneric: Unexpected format in +CPMS processing: %s";
            const auto fields = ReadResponseFields(text, "+CPMS");
            if (!fields)
                return s_cpmsErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
            if (IsTestAnswer(text, "+CPMS"))
            {
                // +CPMS: ("SM","ME","MT"),("SM","ME"),("SM"): what each role may use.
                void (GprsDevice::*setMask[SMS_ROLES])(DWORD) = {&GprsDevice::SetSmsReadMemsValue,
                                                                 &GprsDevice::SetSmsWriteMemsValue,
                                                                 &GprsDevice::SetSmsReceiveMemsValue};
                int role = 0;
                for (const wan::codec::AtField& group : *fields)
                {
                    if (!group.m_bList || role == SMS_ROLES)
                        continue;
                    DWORD mask = 0;
                    for (const wan::codec::AtField& name : group.m_items)
                        mask |= TranslateMemType(std::string(name.m_text).c_str());
                    (this->*setMask[role++])(mask & m_Features.SmsReadOnly);
                }
                if (role < SMS_ROLES)
                    return s_cpmsErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                s_cpmsErrors.Reset();
                return AT_PARSER_DONE;
            }

            // +CPMS: "SM",3,20,"SM",3,20,"SM",3,20 (read), or 3,20,3,20,3,20 (set): the counts of the
            // selected storages, with their names when read.
            const bool named = fields->size() == SMS_ROLES || fields->size() == SMS_ROLES * 3;
            WAN_DEV_MEM_ENUM(GprsDevice::*getSelected[SMS_ROLES])
            () = {&GprsDevice::GetSmsReadMemValue, &GprsDevice::GetSmsWriteMemValue,
                  &GprsDevice::GetSmsReceiveMemValue};
            void (GprsDevice::*setSelected[SMS_ROLES])(WAN_DEV_MEM_ENUM) = {
                &GprsDevice::SetSmsReadMemValue, &GprsDevice::SetSmsWriteMemValue,
                &GprsDevice::SetSmsReceiveMemValue};
            size_t next = 0;
            bool read = false;
            for (int role = 0; role < SMS_ROLES; ++role)
            {
                if (named)
                {
                    if (next >= fields->size())
                        break;
                    const DWORD storage = TranslateMemType(std::string((*fields)[next++].m_text).c_str());
                    (this->*setSelected[role])(static_cast<WAN_DEV_MEM_ENUM>(storage));
                    read = true;
                }
                if (next + 1 >= fields->size())
                    break;
                const auto used = (*fields)[next++].Number();
                const auto total = (*fields)[next++].Number();
                if (!used || !total || *used < 0 || *total < *used)
                    break;
                const WAN_DEV_MEM_ENUM storage = (this->*getSelected[role])();
                WAN_SMS_STATUS_STRUCT status = {};
                if (!GetSmsStatusStruct(storage, &status))
                    status = {SMS_STATUS_VERSION, sizeof(WAN_SMS_STATUS_STRUCT), storage, 0, 0};
                status.dwCapacity = DWORD(*total);
                status.dwFree = DWORD(*total - *used);
                SetSmsStatusStruct(storage, &status);
                read = true;
            }
            if (!read)
                return s_cpmsErrors.Fail(LOG_CATEGORY, UNEXPECTED, text);
            s_cpmsErrors.Reset();
            return AT_PARSER_DONE;
        });
}

bool GprsModemGeneric::QuerySmsMemStatus(WAN_DEV_MEM_ENUM storage)
{
    if (!m_bSmsReady)
        return false;
    if (storage != WAN_DEV_MEM_NONE)
        return SelectSmsMemory(storage, WAN_DEV_MEM_NONE, WAN_DEV_MEM_NONE) == WAN_RESULT_OK;
    if (Query("AT+CPMS?\r", "+CPMS", CPMS_TIMEOUT_MS))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "Failed to get SMS memory status");
    return false;
}

WAN_RESULT_ENUM GprsModemGeneric::SelectSmsMemory(WAN_DEV_MEM_ENUM read, WAN_DEV_MEM_ENUM write,
                                                  WAN_DEV_MEM_ENUM receive)
{
    if (!m_pModemComm)
        return WAN_RESULT_DEVICE_NOT_OPEN;
    const DWORD masks[SMS_ROLES] = {GetSmsReadMemsValue(), GetSmsWriteMemsValue(), GetSmsReceiveMemsValue()};
    const WAN_DEV_MEM_ENUM selected[SMS_ROLES] = {GetSmsReadMemValue(), GetSmsWriteMemValue(),
                                                  GetSmsReceiveMemValue()};
    WAN_DEV_MEM_ENUM storages[SMS_ROLES] = {read, write, receive};
    bool offered = true;
    for (int role = 0; role < SMS_ROLES; ++role)
    {
        if (storages[role] == WAN_DEV_MEM_NONE)
            storages[role] = selected[role];
        if (storages[role] == WAN_DEV_MEM_NONE)
            storages[role] = static_cast<WAN_DEV_MEM_ENUM>(FirstFallback(masks[role]));
        offered = offered && (storages[role] & masks[role]);
    }
    if (!offered)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Requested SMS memory not available");
        return WAN_RESULT_MEMORY_NOT_AVAILABLE;
    }
    return SelectSmsMemories(storages[0], storages[1], storages[2]) ? WAN_RESULT_OK
                                                                    : WAN_RESULT_COMMAND_FAILED;
}

bool GprsModemGeneric::SelectSmsMemory(DWORD storage)
{
    if (!m_pModemComm || !(storage & GetSmsReadMemsValue()))
        return false;
    const DWORD writeMask = GetSmsWriteMemsValue();
    DWORD write = m_Features.SmsSendDefault ? m_Features.SmsSendDefault : m_Features.SmsReceiveDefault;
    if (!(write & writeMask))
        write = FirstFallback(writeMask, 2) ? FirstFallback(writeMask, 2) : (writeMask & WAN_DEV_MEM_MT);

    const DWORD receiveMask = GetSmsReceiveMemsValue();
    DWORD receive = m_Features.SmsReceiveDefault ? m_Features.SmsReceiveDefault : GetSmsReceiveMemValue();
    if (!(receive & receiveMask))
        receive =
            FirstFallback(receiveMask, 2) ? FirstFallback(receiveMask, 2) : (receiveMask & WAN_DEV_MEM_MT);

    return SelectSmsMemories(static_cast<WAN_DEV_MEM_ENUM>(storage), static_cast<WAN_DEV_MEM_ENUM>(write),
                             static_cast<WAN_DEV_MEM_ENUM>(receive));
}

bool GprsModemGeneric::SelectSmsMemories(WAN_DEV_MEM_ENUM read, WAN_DEV_MEM_ENUM write,
                                         WAN_DEV_MEM_ENUM receive)
{
    // The selections hold before the card answers, so that the counts of its answer find their storages.
    SetSmsReadMemValue(read);
    SetSmsWriteMemValue(write);
    SetSmsReceiveMemValue(receive);
    const char* readName = TranslateMemType(read);
    if (!readName)
        return false;
    CString command;
    command.Format("AT+CPMS=\"%s\"", readName);
    for (const WAN_DEV_MEM_ENUM storage : {write, receive})
        if (const char* name = storage ? TranslateMemType(storage) : nullptr)
            command += CString(",\"") + name + "\"";
    command += "\r";
    return Query(command, "+CPMS", CPMS_TIMEOUT_MS);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCNMI(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            // +CNMI: (0-2),(0-3),(0,2),(0,1),(0,1): the first list gives the modes.
            if (std::strncmp(text, "+CNMI: (", std::strlen("+CNMI: (")) != 0)
            {
                s_cnmiErrors.Reset();
                return AT_PARSER_DONE;
            }
            // The modes the card does offer count even when the list is spoilt.
            bool malformed = false;
            m_wCnmiModes = WORD(wan::codec::ScanAtValueList(FirstLine(text).substr(std::strlen("+CNMI:")),
                                                            CNMI_HIGHEST_MODE, malformed));
            if (malformed)
                return s_cnmiErrors.Fail(LOG_CATEGORY,
                                         "GprsModemGeneric: Unexpected format in +CNMI processing: %s", text);
            s_cnmiErrors.Reset();
            return AT_PARSER_DONE;
        });
}

// The card's unsolicited report of a message it stored: +CMTI: "SM",3. It arrives on its own, also in
// the middle of another exchange, so it is always taken out of the answer.
AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCMTI(const char* text, AT_RESPONSE_ENUM)
{
    for (const std::string_view line : wan::codec::SplitAtLines(text))
    {
        const size_t at = line.find("+CMTI:");
        if (at == std::string_view::npos)
            continue;
        const std::vector<std::string> fields = SplitTokens(line.substr(at + std::strlen("+CMTI:")), " ,");
        if (fields.size() < 2)
            continue;
        const DWORD storage = TranslateMemType(fields[0].c_str());
        const auto index = wan::codec::ParseDecimalNumber(fields[1]);
        if (!storage || !index || *index > 0xFFFF)
            continue;
        CDataLock lock(m_pModemComm.get(), INDICATION_LOCK_MS);
        if (!lock.Held())
        {
            CDiagnostic::Logf(LOG_CATEGORY, "GprsModemGeneric: Lock failed in +CMTI processing: %s", text);
            continue;
        }
        m_aSmsIndications.push_back({WORD(*index), storage});
    }
    bool pending = false;
    {
        CDataLock lock(m_pModemComm.get(), INDICATION_LOCK_MS);
        pending = lock.Held() && !m_aSmsIndications.empty();
    }
    if (pending)
        NotifyEvent(ACTION_CHECK_SMS);
    return AT_PARSER_CONSUMED;
}

void GprsModemGeneric::RemoveSmsIndication(int index, DWORD storage)
{
    for (size_t i = m_aSmsIndications.size(); i-- > 0;)
        if (m_aSmsIndications[i].index == index && m_aSmsIndications[i].storage == storage)
            m_aSmsIndications.erase(m_aSmsIndications.begin() + std::ptrdiff_t(i));
}
