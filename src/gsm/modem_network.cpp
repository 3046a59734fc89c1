// GprsModemGeneric: the device's view of the network. Circuit and packet registration (+CREG,
// +CGREG), GPRS attach, the service-type word, signal (+CSQ), the serving operator (+COPS read), the
// operator scan and operator selection.
#include "gsm/modem_internal.h"

#include "codec/signal.h"

#include <cstdlib>
#include <cstring>

using namespace gsm;
using wan::codec::AtField;

namespace
{

// Bounds the AT+CREG?, AT+CGREG? and AT+CGATT? reads. The attach command itself gets the longer
// limit below, because the card has to talk to the network before it can answer.
constexpr long REGISTRATION_TIMEOUT_MS = 5000;
constexpr long ATTACH_TIMEOUT_MS = 30000;
constexpr long OPERATOR_TIMEOUT_MS = 3000;
constexpr long QUERY_TIMEOUT_MS = 2000;
constexpr long SCAN_TIMEOUT_MS = 180000; // a scan listens to every band
constexpr long SELECT_TIMEOUT_MS = 30000;
// After this many failed queries in a row with a usable SIM, the card is taken not to know them.
constexpr int QUERY_FAILURES_ALLOWED = 3;
// All bits set, so it cannot be mistaken for area or cell 0. ClearRegistration writes it to both
// the area and the cell.
constexpr DWORD UNKNOWN_AREA = DWORD(-1);

// These numbers go out as the second parameter of AT+COPS=3,<format> and come back as the second
// field of the read answer, so m_nCopsFormat can be set from either side.
constexpr DWORD COPS_FORMAT_LONG = 0;
constexpr DWORD COPS_FORMAT_SHORT = 1;
constexpr DWORD COPS_FORMAT_NUMERIC = 2;
constexpr int64_t ACT_UTRAN = 2;

// The registration report forms by their field count (3GPP TS 27.007 +CREG).
enum REPORT_FORM
{
    // An odd field count means a report that came on its own, an even one the answer to a read,
    // which carries <n> in front. ParseCREG depends on this to find <stat>.
    UNSOLICITED_STAT = 1,          // <stat>
    READ_STAT = 2,                 // <n>,<stat>
    UNSOLICITED_WITH_LOCATION = 3, // <stat>,<lac>,<ci>
    READ_WITH_LOCATION = 4,        // <n>,<stat>,<lac>,<ci>
};

// +CREG and +CGREG share one counter, as they share one parser.
CAtFormatErrorCounter s_cregErrors;
CAtFormatErrorCounter s_copsErrors;
CAtFormatErrorCounter s_csqErrors;

// The field text is a view into the answer and is not terminated at its end, so the length has to
// be passed along with the pointer.
CString Text(const AtField& field)
{
    return CString(field.m_text.data(), int(field.m_text.size()));
}

} // namespace

// Writes the current and the idle service type under one lock, so that a reader who takes the lock
// sees a matching pair. ParseCopsAnswer sets the current value alone and leaves the idle one as it
// was.
void GprsModemGeneric::StoreServiceType(DWORD serviceType)
{
    FastLock();
    SetServiceTypeValue(serviceType);
    m_dwIdleServiceType = serviceType;
    FastUnlock();
}

// The two flags choose which status is overwritten, but the service type, area and cell are reset
// whichever side is cleared. StoreServiceType takes the fast lock again while it is held here, so
// that lock has to be re-entrant.
void GprsModemGeneric::ClearRegistration(bool circuit, bool packet, DWORD status)
{
    FastLock();
    if (circuit)
        m_dwRegStatus = status;
    if (packet)
        m_dwGprsRegStatus = status;
    StoreServiceType(SERVICE_GSM_NONE);
    m_nLac = UNKNOWN_AREA;
    m_nCellId = UNKNOWN_AREA;
    FastUnlock();
}

// Asks for one side's registration and keeps a failure count for each side. The count is raised
// before it is compared: failures one to three leave the query enabled, the fourth in a row clears
// the asked flag. From then on the method returns false at once, without sending and without
// touching the stored status. A success sets the count back to 0.
bool GprsModemGeneric::QueryRegistration(bool packet)
{
    BYTE& asked = packet ? m_bCgregQuery : m_bCregQuery;
    int& failures = packet ? m_nCgregFailures : m_nCregFailures;
    if (!asked)
        return false;
    if (Query(packet ? "AT+CGREG?\r" : "AT+CREG?\r", packet ? "+CGREG" : "+CREG", REGISTRATION_TIMEOUT_MS))
    {
        failures = 0;
        return true;
    }
    ClearRegistration(!packet, packet, REG_QUERY_FAILED);
    // A SIM that waits for its code makes every card fail these; that says nothing about the card.
    if (!m_bSimBlocked && ++failures > QUERY_FAILURES_ALLOWED)
        asked = 0;
    return false;
}

// Merges one side's result into the service type without losing the other side's. If circuit
// registration is lost while SERVICE_PACKET is set, only SERVICE_CIRCUIT is taken out; if the
// packet bit is not set either, the whole value becomes SERVICE_GSM_NONE. The read, change and
// store happen under one lock, so a change made by the +COPS parser in between cannot be
// overwritten.
void GprsModemGeneric::UpdateServiceType(bool registered, DWORD gained, DWORD lost, DWORD other)
{
    FastLock();
    DWORD service = GetServiceTypeValue();
    if (registered)
    {
        // While a data call is up the service type is the call's.
        if (!m_bInRasConnect)
            service = (service & ~DWORD(SERVICE_NONE)) | SERVICE_GSM | gained;
    }
    else if (service & other)
        service &= ~lost;
    else
        service = SERVICE_GSM_NONE;
    StoreServiceType(service);
    FastUnlock();
}

// Radio off counts as a successful query with the result "not registered". With the radio on, the
// circuit query comes first, and the packet side is consulted only when that gives nothing.
bool GprsModemGeneric::QueryRegStatus()
{
    if (!IsDeviceReady())
        return false;
    if (!IsRadioOn())
    {
        ClearRegistration(true, false, REG_NOT_REGISTERED);
        return true;
    }
    if (!QueryRegistration(false))
    {
        // Registration is then taken from the packet side.
        const bool packet = QueryGprsRegStatus();
        // Copied before the result is checked, so the two statuses agree even when the method goes
        // on to report an error.
        m_dwRegStatus = m_dwGprsRegStatus;
        if (!packet)
        {
            CDiagnostic::Log(LOG_CATEGORY, "QueryRegStatus: Error");
            return false;
        }
    }
    // A card without circuit data support passes 0 as the gained bits: when registered it gets
    // SERVICE_GSM but no SERVICE_CIRCUIT.
    UpdateServiceType(IsRegistered(m_dwRegStatus), GetSupportCircuitData() ? DWORD(SERVICE_CIRCUIT) : 0,
                      SERVICE_CIRCUIT, SERVICE_PACKET);
    return true;
}

// Reads the packet registration and, if that does not settle the matter, attaches and reads again.
// The circuit status is used as it was last stored; it is not refreshed here.
bool GprsModemGeneric::QueryGprsRegStatus()
{
    if (!IsDeviceReady())
        return false;
    if (!IsRadioOn())
    {
        ClearRegistration(false, true, REG_NOT_REGISTERED);
        return true;
    }
    const bool queried = QueryRegistration(true);
    // Settled means that attaching is not worth trying: either the packet side is registered, or
    // the circuit side is known to have no network as well. The second case needs m_bCregQuery,
    // because once the card is no longer asked for +CREG, m_dwRegStatus is just a copy of the
    // packet status and proves nothing. Circuit registered with packet not registered is the
    // typical case that goes on to GprsAttach.
    const bool settled =
        queried && (IsRegistered(m_dwGprsRegStatus) || (!IsRegistered(m_dwRegStatus) && m_bCregQuery));
    if (!settled)
    {
        if (!GprsAttach())
        {
            CDiagnostic::Log(LOG_CATEGORY, "QueryGprsRegStatus: Error");
            return false;
        }
        if (!Query("AT+CGREG?\r", "+CGREG", REGISTRATION_TIMEOUT_MS))
        {
            // Attached without a packet report: take the circuit side's word for it.
            m_dwGprsRegStatus = (GetServiceTypeValue() & SERVICE_CIRCUIT) ? m_dwRegStatus : REG_HOME;
        }
    }
    UpdateServiceType(IsRegistered(m_dwGprsRegStatus), SERVICE_PACKET, SERVICE_PACKET, SERVICE_CIRCUIT);
    return true;
}

// Reports whether the card is attached, trying to attach if it is not. The flag is cleared first,
// so a read that brings no answer counts as not attached and leads to AT+CGATT=1 instead of
// leaving an old value in force.
bool GprsModemGeneric::GprsAttach()
{
    m_bAttached = 0;
    if (!IsRadioOn())
    {
        ClearRegistration(true, true, REG_NOT_REGISTERED);
        return false;
    }
    if (!Query("AT+CGATT?\r", "+CGATT", REGISTRATION_TIMEOUT_MS))
        CDiagnostic::Log(LOG_CATEGORY, "AT+CGATT? not supported.");
    if (!m_bAttached)
    {
        if (!Send("AT+CGATT=1\r", ATTACH_TIMEOUT_MS))
        {
            CDiagnostic::Log(LOG_CATEGORY, "AT+CGATT=1 not supported.");
            return m_bAttached;
        }
        // The OK to AT+CGATT=1 does not set m_bAttached; ParseCGATT takes it from the read answer.
        // Without this second read a successful attach would still be returned as false.
        Query("AT+CGATT?\r", "+CGATT", REGISTRATION_TIMEOUT_MS);
        CDiagnostic::Logf(LOG_CATEGORY, "Device attached (%d)", int(m_bAttached));
    }
    return m_bAttached;
}

bool GprsModemGeneric::QueryNetworkInfo()
{
    return IsDeviceReady() && QueryCarrierInfo();
}

bool GprsModemGeneric::QueryCarrierInfo()
{
    return QueryOperatorFormats(OPERATOR_TIMEOUT_MS, false);
}

// Refreshes the operator name or the numeric id, in turn from call to call. Starting from format
// 0, a call sends AT+COPS=3,2 and reads the id; if name and id are unchanged it stops there, and
// the next call reads the name. If something changed, it switches back to format 0 and reads the
// name too, so the two do not describe different networks. With bEveryCommand set, a refused
// format command makes the call fail.
bool GprsModemGeneric::QueryOperatorFormats(long timeoutMs, bool bEveryCommand)
{
    if (!IsDeviceReady() || !m_pModemComm)
        return false;
    if (!IsRadioOn())
    {
        SetNwkOprIdValue("");
        SetCarrierValue("");
        return true;
    }
    // Taken before anything is sent, because ParseCopsAnswer overwrites both values and the
    // comparison below needs the old ones.
    const CString carrier = GetCarrierValue();
    const CString operatorId = GetNwkOprIdValue();
    CString command;
    // Any format other than long, the short one included, switches to long. The member changes
    // even if the card refuses the command, so the next call tries the other format instead of
    // repeating the refused one.
    auto switchFormat = [&]
    {
        m_nCopsFormat = m_nCopsFormat == COPS_FORMAT_LONG ? COPS_FORMAT_NUMERIC : COPS_FORMAT_LONG;
        command.Format("AT+COPS=3,%u\r", unsigned(m_nCopsFormat));
        return Send(command, timeoutMs);
    };
    // One format a call; the other one at once when the operator changed.
    bool ok = false;
    // A card that refuses the format command may still answer the read in its own format. Unless
    // bEveryCommand is set, that answer is good enough.
    if (!switchFormat())
        ok = !bEveryCommand && Query("AT+COPS?\r", "+COPS", timeoutMs);
    else if (Query("AT+COPS?\r", "+COPS", timeoutMs))
        ok = (GetCarrierValue() == carrier && GetNwkOprIdValue() == operatorId) ||
             (switchFormat() && Query("AT+COPS?\r", "+COPS", timeoutMs));
    if (ok)
        return true;
    // Only the value that the last requested format would have delivered is emptied: a failure in
    // format 2 drops the id and keeps the name.
    if (m_nCopsFormat == COPS_FORMAT_NUMERIC)
        SetNwkOprIdValue("");
    else
        SetCarrierValue("");
    return false;
}

bool GprsModemGeneric::QueryCarrier()
{
    if (!IsDeviceReady())
        return false;
    if (!IsRadioOn())
    {
        SetCarrierValue("");
        return true;
    }
    // The result is ignored on purpose of the read that follows: a card that does not know the
    // format command can still give a name. QueryNwkOprId does insist on it, since an answer in
    // another format would bring no id.
    Send("AT+COPS=3,0\r", QUERY_TIMEOUT_MS);
    return Query("AT+COPS?\r", "+COPS", QUERY_TIMEOUT_MS);
}

bool GprsModemGeneric::QueryNwkOprId()
{
    // Emptied before the radio check, so with the radio off the caller gets true together with an
    // empty id.
    SetNwkOprIdValue("");
    if (!IsRadioOn())
        return true;
    if (Send("AT+COPS=3,2\r", QUERY_TIMEOUT_MS) && Query("AT+COPS?\r", "+COPS", QUERY_TIMEOUT_MS))
        return true;
    SetNwkOprIdValue("");
    return false;
}

bool GprsModemGeneric::QueryRssi()
{
    return IsDeviceReady() && Query("AT+CSQ\r", "+CSQ", QUERY_TIMEOUT_MS);
}

bool GprsModemGeneric::QueryActivityStatus()
{
    return IsDeviceReady() && Send("AT+CPAS\r", QUERY_TIMEOUT_MS);
}

bool GprsModemGeneric::QueryAvailableOperators(COperatorInfoArray& operators)
{
    operators.RemoveAll();
    // ParseCopsAnswer appends to this list, so without the removal a second scan would return the
    // networks of the first one again.
    m_asOpInfo.RemoveAll();
    if (!Query("AT+COPS=?\r", "+COPS", SCAN_TIMEOUT_MS))
        return false;
    // The receiver fills the list under the same lock; it is held for the copy only.
    if (!m_pModemComm->LockData(DATA_LOCK_MS))
        return false;
    for (INT_PTR i = 0; i < m_asOpInfo.GetSize(); ++i)
        operators.Add(m_asOpInfo[i]);
    m_pModemComm->UnlockData();
    return true;
}

// An id of 0 asks for automatic selection, any other value for that network. The return value
// tells whether the selection command was accepted; it is also true when no command was needed.
bool GprsModemGeneric::SelectOperator(int operatorId, OP_INFO_ACT_ENUM act)
{
    if (!IsRadioOn())
        return false;
    CString command;
    if (operatorId != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Manual operator selection mode (%u, %d).", unsigned(operatorId),
                          int(act));
        // The id is padded to five digits, as a leading zero is lost in the integer: 1010 goes out
        // as "01010". Without a technology the last parameter is left out altogether, not sent as
        // a number.
        if (act == OP_INFO_ACT_NONE)
            command.Format("AT+COPS=1,2,\"%05u\"", unsigned(operatorId));
        else
            command.Format("AT+COPS=1,2,\"%05u\",%u", unsigned(operatorId), unsigned(act));
    }
    else
    {
        // Brings m_dwOprSelectionMode up to date through ParseCopsAnswer. If the card is already
        // in mode 0 the command stays empty and no new network search is started.
        QueryCarrierInfo();
        if (m_dwOprSelectionMode != 0)
        {
            CDiagnostic::Log(LOG_CATEGORY, "Selecting automatic operator selection mode.");
            command = "AT+COPS=0,0";
        }
    }
    bool result = true;
    if (!command.IsEmpty())
    {
        command += "\r";
        result = Send(command, SELECT_TIMEOUT_MS);
    }
    // Runs after a refused selection as well, so the stored operator follows what the card
    // reports. Its own result does not change the one returned.
    QueryCarrierInfo();
    return result;
}

// --- parsers -------------------------------------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCREG(const char* text, AT_RESPONSE_ENUM response)
{
    // An error response carries no report, so it ends here before the prefix is looked at and does
    // not count as a format error.
    if (response & AT_RESPONSE_ERROR)
        return AT_PARSER_ERROR;
    const bool packet = std::strncmp(text, "+CGREG:", 7) == 0;
    const char* name = packet ? "+CGREG" : "+CREG";
    const char* unexpected = packet ? "GprsModemGeneric: Unexpected format in +CGREG processing: %s"
                                    : "GprsModemGeneric: Unexpected format in +CREG processing: %s";
    if (!packet && std::strncmp(text, "+CREG:", 6) != 0)
        return s_cregErrors.Fail(LOG_CATEGORY, unexpected, text);
    // The system never asks for the test form; its answer completes the exchange and changes nothing.
    if (IsTestAnswer(text, name))
        return response == AT_RESPONSE_LINE ? AT_PARSER_PENDING : AT_PARSER_DONE;

    const auto fields = ReadResponseFields(text, name);
    if (!fields)
        return s_cregErrors.Fail(LOG_CATEGORY, unexpected, text);
    // The count alone tells the forms apart. "+CREG: 1" has one field, with the status at index 0;
    // "+CREG: 0,1" has two, with the status at index 1; a location adds two more to either. Any
    // other count is refused.
    const size_t count = fields->size();
    const bool unsolicited = count == UNSOLICITED_STAT || count == UNSOLICITED_WITH_LOCATION;
    if (!unsolicited && count != READ_STAT && count != READ_WITH_LOCATION)
        return s_cregErrors.Fail(LOG_CATEGORY, unexpected, text);
    // At the line stage a read answer is left pending and nothing is stored; its values are taken
    // when the parser is called for the complete response.
    if (!unsolicited && response == AT_RESPONSE_LINE)
        return AT_PARSER_PENDING;

    const size_t statAt = unsolicited ? 0 : 1;
    const auto stat = (*fields)[statAt].Number();
    if (!stat)
        return s_cregErrors.Fail(LOG_CATEGORY, unexpected, text);
    if (count == UNSOLICITED_WITH_LOCATION || count == READ_WITH_LOCATION)
    {
        // Area and cell are hexadecimal, so "00C3" is 195. Both must be readable before either is
        // stored, and the status is assigned after them, so a damaged report changes none of the
        // three.
        const auto lac = (*fields)[statAt + 1].HexNumber();
        const auto cellId = (*fields)[statAt + 2].HexNumber();
        if (!lac || !cellId)
            return s_cregErrors.Fail(LOG_CATEGORY, unexpected, text);
        m_nLac = *lac;
        m_nCellId = *cellId;
    }
    (packet ? m_dwGprsRegStatus : m_dwRegStatus) = DWORD(*stat);
    s_cregErrors.Reset();
    // DONE completes the exchange that asked. A report that came on its own gets CONSUMED, since
    // it answers no command.
    return unsolicited ? AT_PARSER_CONSUMED : AT_PARSER_DONE;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCGREG(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseCREG(text, response);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCGATT(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              // For "+CGATT: 1" the pointer lands behind the colon, the blank is
                              // skipped and the 1 is read. A text that ends at the colon reads as
                              // an empty value and therefore as not attached. A value that begins
                              // with a parenthesis is a test answer and leaves m_bAttached alone.
                              static constexpr size_t VALUE_AT = 7; // after "+CGATT:"
                              const char* value = std::strlen(text) > VALUE_AT ? text + VALUE_AT : "";
                              value += std::strspn(value, " ");
                              if (*value != '(')
                                  m_bAttached = std::atoi(value) != 0;
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCOPS(const char* text, AT_RESPONSE_ENUM response)
{
    // No operatorId function is given, so the generic driver stores operator ids just as the card
    // reports them.
    static constexpr AT_PARSER_VARIANT GENERIC = {"GprsModemGeneric", &s_copsErrors, nullptr, true, true};
    return ParseCopsAnswer(text, response, GENERIC);
}

namespace
{

// The bodies of the +COPS: lines of a scan answer. Many cards write one network a line and give the
// prefix to the first only: a line that goes on with an entry or a comma belongs to the list before it.
std::vector<std::string> ScanLists(std::string_view text)
{
    // For example, a line +COPS: (2,"A","A","00101") followed by a line (1,"B","B","00102")
    // becomes one list with a comma put between the entries. Lines before the first prefix, blank
    // lines and a final "OK" are dropped.
    std::vector<std::string> lists;
    for (std::string_view line : wan::codec::SplitAtLines(text))
    {
        if (const auto body = wan::codec::FindAtResponse(line, "+COPS"))
        {
            lists.emplace_back(*body);
            continue;
        }
        const size_t start = line.find_first_not_of(' ');
        if (lists.empty() || start == std::string_view::npos || (line[start] != '(' && line[start] != ','))
            continue;
        const std::string_view piece = line.substr(start);
        std::string& list = lists.back();
        // Entries are separated by one comma; two would end the list.
        if (!list.empty() && list.back() != ',' && piece.front() != ',')
            list += ',';
        list += piece;
    }
    return lists;
}

} // namespace

// Serves both the read and the scan answer, told apart by the first field: a plain number is the
// selection mode of a read, a parenthesised list is the first network of a scan. The variant
// supplies the class name for the log, the error counter and an optional function that adjusts
// operator ids.
AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCopsAnswer(const char* text, AT_RESPONSE_ENUM response,
                                                        const AT_PARSER_VARIANT& variant)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            CString unexpected;
            // The doubled percent sign survives this Format as "%s", which Fail later fills with
            // the answer. The string has to live as long as the pointer taken from it.
            unexpected.Format("%s: Unexpected format in +COPS processing: %%s", variant.className);
            const char* UNEXPECTED = unexpected.GetString();
            CAtFormatErrorCounter& errors = *variant.errors;
            const auto first = ReadResponseFields(text, "+COPS");
            if (!first || first->empty())
                return errors.Fail(LOG_CATEGORY, UNEXPECTED, text);

            if (!(*first)[0].m_bList)
            {
                // Read result: <mode>[,<format>,<oper>[,<AcT>]]. A name may hold commas and parentheses.
                const auto mode = (*first)[0].Number();
                if (!mode)
                    return errors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                m_dwOprSelectionMode = DWORD(*mode);
                m_bOprSelectionMode = *mode != 0;
                if (first->size() >= 2)
                {
                    const auto format = (*first)[1].Number();
                    if (format)
                        m_nCopsFormat = DWORD(*format);
                    if (first->size() >= 3 && format)
                    {
                        if (*format == COPS_FORMAT_LONG || *format == COPS_FORMAT_SHORT)
                            SetCarrierValue(Text((*first)[2]));
                        else if (*format == COPS_FORMAT_NUMERIC)
                        {
                            const CString id = Text((*first)[2]);
                            // With an adjusting function, an id for which it returns nothing is
                            // not stored and the earlier one stays.
                            if (!variant.operatorId)
                                SetNwkOprIdValue(id);
                            else if (const auto kept = variant.operatorId(id))
                                SetNwkOprIdValue(*kept);
                        }
                    }
                    if (first->size() >= 4)
                    {
                        const auto act = (*first)[3].Number();
                        // The service type is read, changed and written under one lock, so an
                        // update from UpdateServiceType is not lost. UTRAN brings the packet bit
                        // with it; another or unreadable technology removes only SERVICE_UTRAN, as
                        // packet service may exist without it.
                        FastLock();
                        DWORD service = GetServiceTypeValue();
                        if (act && *act == ACT_UTRAN)
                            service |= SERVICE_UTRAN | SERVICE_PACKET;
                        else
                            service &= ~DWORD(SERVICE_UTRAN);
                        SetServiceTypeValue(service);
                        FastUnlock();
                    }
                }
                errors.Reset();
                return AT_PARSER_DONE;
            }

            // Scan result: (<stat>,"<long>","<short>","<numeric>"[,<AcT>]) entries, then ",," and the
            // supported ranges, possibly over several +COPS: lines.
            bool lockFailed = false;
            for (const std::string& list : ScanLists(text))
            {
                const auto fields = wan::codec::ReadAtFields(list);
                if (!fields)
                    continue;
                for (const AtField& entry : *fields)
                {
                    // The empty field between two commas marks the end of the networks. Reading on
                    // would be wrong: a range such as (0,1,3,4) has four items and would pass for
                    // a network with id 4.
                    if (!entry.m_bList)
                    {
                        if (entry.IsEmpty())
                            break; // ",,": the ranges follow
                        continue;
                    }
                    const std::vector<AtField>& items = entry.m_items;
                    if (items.size() < 4)
                    {
                        errors.Fail(LOG_CATEGORY, UNEXPECTED, text);
                        continue;
                    }
                    OPERATOR_INFO_STRUCT info;
                    info.nStatus = DWORD(items[0].Number().value_or(0));
                    info.strLongName = Text(items[1]);
                    info.strShortName = Text(items[2]);
                    // The id is kept as a number, so "01010" becomes 1010 and SelectOperator pads
                    // it again. An unreadable id becomes 0.
                    info.dwOperatorId = DWORD(items[3].Number().value_or(0));
                    if (variant.operatorId)
                        if (const auto kept = variant.operatorId(Text(items[3])))
                            info.dwOperatorId = DWORD(std::atol(kept->GetString()));
                    info.AcT = items.size() >= 5 && items[4].Number() ? OP_INFO_ACT_ENUM(*items[4].Number())
                                                                      : OP_INFO_ACT_NONE;
                    // The lock is taken for each entry and given back at once. If it is not
                    // obtained, that entry is missing from the list; the others are still added,
                    // but the answer as a whole is reported as failed below.
                    if (!m_pModemComm->LockData(DATA_LOCK_MS))
                    {
                        CDiagnostic::Logf(LOG_CATEGORY, "%s: Lock failed for m_asOpInfo!", variant.className);
                        lockFailed = true;
                        continue;
                    }
                    CDiagnostic::Logf(LOG_CATEGORY,
                                      "%s: COPS=? stat: %d, long: %s, short: %s, id: %d, AcT: %d",
                                      variant.className, int(info.nStatus), info.strLongName.GetString(),
                                      info.strShortName.GetString(), int(info.dwOperatorId), int(info.AcT));
                    m_asOpInfo.Add(info);
                    m_pModemComm->UnlockData();
                }
            }
            if (lockFailed)
                return errors.Fail(LOG_CATEGORY, UNEXPECTED, text);
            errors.Reset();
            return AT_PARSER_DONE;
        });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCSQ(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            if (IsTestAnswer(text, "+CSQ"))
            {
                s_csqErrors.Reset();
                return AT_PARSER_DONE;
            }
            const auto fields = ReadResponseFields(text, "+CSQ");
            // Only the signal field is needed: "+CSQ: 15,99" uses the 15 and ignores the error
            // rate. If it cannot be read, the previous dBm and percent values stay.
            if (!fields || fields->empty() || !(*fields)[0].Number())
                return s_csqErrors.Fail(LOG_CATEGORY,
                                        "GprsModemGeneric: Unexpected format in +CSQ processing: %s", text);
            // A number too large for an int reads as not known, as every value outside 0-31 does.
            const int64_t rssi = *(*fields)[0].Number();
            const int dbm = wan::codec::CsqToDbm(
                rssi >= 0 && rssi <= wan::codec::kCsqUnknown ? int(rssi) : wan::codec::kCsqUnknown);
            m_nRssiDbm = dbm;
            // Derived from the dBm value and not from the raw field, so the two stored figures
            // always belong to the same reading.
            m_dwSignalPercent = DWORD(wan::codec::GsmSignalPercent(dbm));
            s_csqErrors.Reset();
            return AT_PARSER_DONE;
        });
}
