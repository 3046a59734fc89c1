// The card's short-message commands of 3GPP TS 27.005, in PDU and in text mode: the storages
// (+CPMS), listing, reading and deleting (+CMGL, +CMGR, +CMGD), sending and storing after the "> "
// prompt (+CMGS, +CMGW, +CMSS), the parameters (+CSCA is the card's, +CSMP) and the reports of new
// messages (+CNMI, +CMTI, +CMT).
#include "stand_in/slim_lock.h"
#include "sim_modem/sim_modem.h"
#include "sim_modem/sim_text.h"

#include <algorithm>

namespace rig
{

namespace
{

using FORM = CAtCommand::FORM;

// +CMS ERROR numbers of 3GPP TS 27.005.
enum CMS_ERROR : int
{
    CMS_NETWORK_FAILURE = 500,
    CMS_NOT_SUPPORTED = 303,
    CMS_INVALID_PDU = 304,
    CMS_INVALID_TEXT_MODE = 305,
    CMS_INVALID_PARAMETER = 302,
    CMS_INVALID_INDEX = 321,
    CMS_MEMORY_FULL = 322,
};

enum ROLE
{
    ROLE_READ,
    ROLE_WRITE,
    ROLE_RECEIVE,
    ROLES
};

constexpr const char* TEXT_STATS[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};
constexpr int PDU_LIST_ALL = 4;

void CmsError(CAtReply& reply, int code)
{
    reply.Final("+CMS ERROR: " + std::to_string(code));
}

CSmsStorage* StorageOf(CSmsState& sms, ROLE role)
{
    auto storage = sms.storages.find(sms.selected[role]);
    return storage == sms.storages.end() ? nullptr : &storage->second;
}

// The TPDU octets of a listed PDU: all but the service-centre part.
size_t TpduOctets(const std::string& pdu)
{
    if (pdu.size() < 2)
        return 0;
    const size_t centre = std::stoul(pdu.substr(0, 2), nullptr, 16);
    return pdu.size() / 2 > centre + 1 ? pdu.size() / 2 - centre - 1 : 0;
}

int FirstFree(const CSmsStorage& storage)
{
    for (int index = 1; index <= int(storage.capacity); ++index)
        if (!storage.entries.count(index))
            return index;
    return -1;
}

// The header line of a listing or reading entry; location -1 for +CMGR, which names none.
std::string EntryHeader(const char* prefix, int location, const CSmsEntry& entry, bool textMode)
{
    std::string line = prefix;
    if (location >= 0)
        line += std::to_string(location) + ",";
    if (!textMode)
        return line + Format("%d,,%u", entry.stat, unsigned(TpduOctets(entry.pdu)));
    line += Quoted(TEXT_STATS[entry.stat]) + "," + Quoted(entry.address) + ",";
    if (entry.stat <= SMS_REC_READ)
        line += "," + Quoted(entry.timeStamp);
    return line;
}

void ShowEntry(CAtReply& reply, const char* prefix, int location, CSmsEntry& entry, bool textMode)
{
    reply.Line(EntryHeader(prefix, location, entry, textMode));
    reply.Line(textMode ? entry.text : entry.pdu);
    // Read once, a received message is no longer unread.
    if (entry.stat == SMS_REC_UNREAD)
        entry.stat = SMS_REC_READ;
}

void Cmgf(const CAtCommand& command, CAtReply& reply)
{
    CSmsState& sms = reply.State().sms;
    if (command.form == FORM::TEST)
        return reply.Line("+CMGF: (0,1)");
    if (command.form == FORM::READ)
        return reply.Line(Format("+CMGF: %d", sms.textMode ? 1 : 0));
    const long mode = command.Number(0, 0);
    if (mode != 0 && mode != 1)
        return CmsError(reply, CMS_INVALID_PARAMETER);
    sms.textMode = mode == 1;
}

std::string StorageCounts(const CSmsState& sms, bool named)
{
    std::string line;
    for (int role = 0; role < ROLES; ++role)
    {
        const CSmsStorage& storage = sms.storages.at(sms.selected[role]);
        if (role)
            line += ",";
        if (named)
            line += Quoted(sms.selected[role]) + ",";
        line += Format("%u,%u", unsigned(storage.entries.size()), unsigned(storage.capacity));
    }
    return line;
}

void Cpms(const CAtCommand& command, CAtReply& reply)
{
    CSmsState& sms = reply.State().sms;
    if (command.form == FORM::TEST)
        return reply.Line("+CPMS: (" + sms.offered[0] + "),(" + sms.offered[1] + "),(" + sms.offered[2] +
                          ")");
    if (command.form == FORM::READ)
        return reply.Line("+CPMS: " + StorageCounts(sms, true));
    const std::vector<std::string> names = command.Fields();
    if (names.empty() || names.size() > ROLES)
        return CmsError(reply, CMS_INVALID_PARAMETER);
    for (size_t role = 0; role < names.size(); ++role)
        if (!sms.storages.count(names[role]) ||
            sms.offered[role].find(Quoted(names[role])) == std::string::npos)
            return CmsError(reply, CMS_INVALID_PARAMETER);
    for (size_t role = 0; role < names.size(); ++role)
        sms.selected[role] = names[role];
    reply.Line("+CPMS: " + StorageCounts(sms, false));
}

void Cnmi(const CAtCommand& command, CAtReply& reply)
{
    CSmsState& sms = reply.State().sms;
    if (command.form == FORM::TEST)
        return reply.Line("+CNMI: (0-2),(0-3),(0-3),(0-2),(0,1)");
    if (command.form == FORM::READ)
        return reply.Line(Format("+CNMI: %d,%d,0,0,0", sms.cnmiMode, sms.cnmiMt));
    sms.cnmiMode = int(command.Number(0, 0));
    sms.cnmiMt = int(command.Number(1, 0));
}

void Csmp(const CAtCommand& command, CAtReply& reply)
{
    CSmsState& sms = reply.State().sms;
    if (command.form == FORM::READ)
        return reply.Line("+CSMP: " + sms.csmp);
    if (command.form == FORM::SET)
        sms.csmp = command.arguments;
}

void Cmgl(const CAtCommand& command, CAtReply& reply)
{
    CSmsState& sms = reply.State().sms;
    if (command.form == FORM::TEST)
        return reply.Line(sms.textMode
                              ? "+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")"
                              : "+CMGL: (0-4)");
    CSmsStorage* storage = StorageOf(sms, ROLE_READ);
    if (!storage)
        return CmsError(reply, CMS_NOT_SUPPORTED);
    const std::vector<std::string> fields = command.Fields();
    const std::string wanted = fields.empty() ? (sms.textMode ? "REC UNREAD" : "0") : fields[0];
    int stat = -1; // all
    if (sms.textMode)
    {
        auto known = std::find(std::begin(TEXT_STATS), std::end(TEXT_STATS), wanted);
        if (known != std::end(TEXT_STATS))
            stat = int(known - std::begin(TEXT_STATS));
        else if (wanted != "ALL")
            return CmsError(reply, CMS_INVALID_TEXT_MODE);
    }
    else
    {
        if (wanted.empty() || wanted.find_first_not_of("0123456789") != std::string::npos)
            return CmsError(reply, CMS_INVALID_PARAMETER);
        stat = std::stoi(wanted);
        if (stat > PDU_LIST_ALL)
            return CmsError(reply, CMS_INVALID_PARAMETER);
        if (stat == PDU_LIST_ALL)
            stat = -1;
    }
    for (auto& [location, entry] : storage->entries)
        if (stat < 0 || entry.stat == stat)
            ShowEntry(reply, "+CMGL: ", location, entry, sms.textMode);
}

void Cmgr(const CAtCommand& command, CAtReply& reply)
{
    CSmsState& sms = reply.State().sms;
    CSmsStorage* storage = StorageOf(sms, ROLE_READ);
    if (command.form != FORM::SET || !storage)
        return CmsError(reply, CMS_INVALID_PARAMETER);
    auto entry = storage->entries.find(int(command.Number(0)));
    if (entry == storage->entries.end())
        return CmsError(reply, CMS_INVALID_INDEX);
    ShowEntry(reply, "+CMGR: ", -1, entry->second, sms.textMode);
}

void Cmgd(const CAtCommand& command, CAtReply& reply)
{
    CSmsStorage* storage = StorageOf(reply.State().sms, ROLE_READ);
    if (command.form != FORM::SET || !storage)
        return CmsError(reply, CMS_INVALID_PARAMETER);
    if (!storage->entries.erase(int(command.Number(0))))
        CmsError(reply, CMS_INVALID_INDEX);
}

// A body typed in text mode: its lines end with carriage returns.
std::string TextBody(std::string body)
{
    std::replace(body.begin(), body.end(), '\r', '\n');
    body.erase(std::remove(body.begin(), body.end(), '\0'), body.end());
    while (!body.empty() && body.back() == '\n')
        body.pop_back();
    // The line feed after a carriage return is the same line end.
    for (size_t at; (at = body.find("\n\n")) != std::string::npos;)
        body.erase(at, 1);
    return body;
}

// The message of a +CMGS or +CMGW body; false (with the error set) when a PDU does not match its length.
bool MessageOfBody(const CAtCommand& command, const std::string& body, CAtReply& reply, CSmsEntry& message)
{
    if (reply.State().sms.textMode)
    {
        const std::vector<std::string> fields = command.Fields();
        message.address = fields.empty() ? "" : fields[0];
        message.text = TextBody(body);
        return true;
    }
    // The line end after Ctrl-Z of the previous body, if any, is not part of this one.
    std::string pdu = body;
    pdu.erase(std::remove_if(pdu.begin(), pdu.end(), [](char c) { return c == '\r' || c == '\n'; }),
              pdu.end());
    if (pdu.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos || pdu.size() % 2 != 0 ||
        long(TpduOctets(pdu)) != command.Number(0))
    {
        CmsError(reply, CMS_INVALID_PDU);
        return false;
    }
    message.pdu = pdu;
    return true;
}

// +CMGS and +CMGW: the prompt, then done with the message of the body unless it was cancelled or wrong.
void TakeMessage(const CAtCommand& command, CAtReply& reply,
                 std::function<void(const CAtCommand&, CSmsEntry&, CAtReply&)> done)
{
    if (command.form == FORM::TEST)
        return;
    if (command.form != FORM::SET || command.Fields().empty())
        return CmsError(reply, CMS_INVALID_PARAMETER);
    reply.Prompt(
        [command, done](const std::string& body, bool cancelled, CAtReply& answer)
        {
            CSmsEntry message;
            if (!cancelled && MessageOfBody(command, body, answer, message))
                done(command, message, answer);
        });
}

void Cmgs(const CAtCommand& command, CAtReply& reply)
{
    TakeMessage(command, reply,
                [](const CAtCommand&, CSmsEntry& message, CAtReply& answer)
                {
                    CSmsState& sms = answer.State().sms;
                    if (sms.refuseSend)
                        return CmsError(answer, CMS_NETWORK_FAILURE);
                    message.stat = SMS_STO_SENT;
                    sms.sent.push_back(message);
                    answer.Line(Format("+CMGS: %d", sms.nextReference++));
                });
}

void Cmgw(const CAtCommand& command, CAtReply& reply)
{
    TakeMessage(command, reply,
                [](const CAtCommand& command, CSmsEntry& message, CAtReply& answer)
                {
                    CSmsState& sms = answer.State().sms;
                    CSmsStorage* storage = StorageOf(sms, ROLE_WRITE);
                    const int location = storage ? FirstFree(*storage) : -1;
                    if (location < 0)
                        return CmsError(answer, CMS_MEMORY_FULL);
                    const long stat = sms.textMode ? long(SMS_STO_UNSENT) : command.Number(1, SMS_STO_UNSENT);
                    message.stat = int(std::clamp<long>(stat, SMS_STO_UNSENT, SMS_STO_SENT));
                    storage->entries[location] = message;
                    answer.Line(Format("+CMGW: %d", location));
                });
}

void Cmss(const CAtCommand& command, CAtReply& reply)
{
    CSmsState& sms = reply.State().sms;
    CSmsStorage* storage = StorageOf(sms, ROLE_WRITE);
    if (command.form != FORM::SET || !storage)
        return CmsError(reply, CMS_INVALID_PARAMETER);
    auto entry = storage->entries.find(int(command.Number(0)));
    if (entry == storage->entries.end())
        return CmsError(reply, CMS_INVALID_INDEX);
    if (sms.refuseSend)
        return CmsError(reply, CMS_NETWORK_FAILURE);
    entry->second.stat = SMS_STO_SENT;
    sms.sent.push_back(entry->second);
    reply.Line(Format("+CMSS: %d", sms.nextReference++));
}

} // namespace

void CSimModem::AddSmsCommands()
{
    const std::pair<const char*, CommandHandler> table[] = {
        {"+CMGF", Cmgf}, {"+CPMS", Cpms}, {"+CNMI", Cnmi}, {"+CSMP", Csmp}, {"+CMGL", Cmgl},
        {"+CMGR", Cmgr}, {"+CMGD", Cmgd}, {"+CMGS", Cmgs}, {"+CMGW", Cmgw}, {"+CMSS", Cmss},
    };
    for (const auto& [name, handler] : table)
        AddCommand(name, handler);
}

int CSimModem::ReceiveSms(const CSmsEntry& message)
{
    std::vector<std::string> lines;
    int location = -1;
    {
        std::lock_guard<rig::CSlimLock> guard(m_lock);
        CSmsState& sms = m_state.sms;
        if (sms.cnmiMt == 2)
        {
            lines = {Format("+CMT: ,%u", unsigned(TpduOctets(message.pdu))), message.pdu};
        }
        else if (CSmsStorage* storage = StorageOf(sms, ROLE_RECEIVE);
                 storage && (location = FirstFree(*storage)) > 0)
        {
            storage->entries[location] = message;
            if (sms.cnmiMt == 1)
                lines.push_back(Format("+CMTI: %s,%d", Quoted(sms.selected[ROLE_RECEIVE]).c_str(), location));
        }
    }
    for (const std::string& line : lines)
        Inject(line);
    return location;
}

} // namespace rig
