// GprsModemGeneric: packet data. The card's PDP contexts (+CGDCONT), the context that fits the active
// profile, the dial string *99***n#, quality of service and the modem's "UserInit", and the dial and
// hang-up through the device's RAS helper, which takes the AT port while the call is up.
#include "gsm/modem_internal.h"

#include "codec/at_mask.h"
#include "device/ras/ras_phonebook_file.h"
#include "support/pellum/os_version.h"
#include "support/pellum/reg_entry.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

using namespace gsm;
using wan::codec::AtArgument;
using wan::codec::AtField;
using wan::codec::AtQuoting;

namespace
{

constexpr long CONTEXT_TIMEOUT_MS = 5000;
constexpr long PDP_STATE_TIMEOUT_MS = 1000;
constexpr long BEARER_TIMEOUT_MS = 3000;
constexpr long QOS_TIMEOUT_MS = 2000;
constexpr DWORD PDP_POLL_MS = 1000;
constexpr int PDP_WAITS_BEFORE_DIAL = 5;
constexpr int PDP_WAITS_AFTER_HANG_UP = 50; // a context can take long to go down
constexpr DWORD REOPEN_SETTLE_MS = 2000;
// The circuit-data bearer is set through "UserInit" only on the NT systems.
constexpr int OS_VERSION_FIRST_USER_INIT = OS_VERSION_NT;
constexpr int OS_VERSION_LAST_USER_INIT = 9;
constexpr int DATA_COMPRESSION_VALUES = 3;   // +CGDCONT d_comp 1-3
constexpr int HEADER_COMPRESSION_VALUES = 4; // +CGDCONT h_comp 1-4

// The packet-data dial string of 3GPP TS 27.007: D*99[*<called address>[*<L2P>[*<cid>]]]#.
constexpr char GPRS_DIAL_PREFIX[] = "*99";

struct PDP_TYPE_NAME
{
    WAN_PROFILE_PDP_TYPES_ENUM type;
    const char* quoted; // as the command line and the answers carry it
};
constexpr PDP_TYPE_NAME PDP_TYPE_NAMES[] = {
    {WAN_PROFILE_PDP_IP, "\"IP\""},
    {WAN_PROFILE_PDP_IPV6, "\"IPV6\""},
    {WAN_PROFILE_PDP_PPP, "\"PPP\""},
};

CAtFormatErrorCounter s_cgactErrors;
CAtFormatErrorCounter s_cgdcontErrors;

CString Text(const AtField& field)
{
    return CString(field.m_text.data(), int(field.m_text.size()));
}

DWORD CompressionBit(const AtField* field, int values)
{
    const int64_t value = field ? field->Number().value_or(0) : 0;
    return value >= 1 && value <= values ? DWORD(1) << (value - 1) : 0;
}

// Each dot ends a part, so an empty part ("10..1.2") is a zero in its own place, not a skipped one.
template <class ADDRESS> void ParseDottedAddress(const CString& text, ADDRESS& address)
{
    BYTE* parts[] = {&address.a, &address.b, &address.c, &address.d};
    const std::vector<std::string> pieces =
        SplitKeepEmpty(std::string_view(text.GetString(), size_t(text.GetLength())), ".");
    for (size_t i = 0; i < std::size(parts); ++i)
        *parts[i] = i < pieces.size() ? BYTE(std::atoi(pieces[i].c_str())) : 0;
}

// The dial string for context id. A *99 string keeps its called address and layer-2 protocol and gets
// the id as its last field, so "*99#" becomes "*99***2#"; any other string gets "*id#" in place of a
// trailing "*1#".
CString DialStringFor(CString number, int id)
{
    if (number.IsEmpty())
    {
        number.Format("*99***%d#", id);
        return number;
    }
    if (id == 0 || id == 1)
        return number;
    if (number.Left(int(sizeof GPRS_DIAL_PREFIX - 1)) == GPRS_DIAL_PREFIX && number.Right(1) == "#")
    {
        const CString inner = number.Mid(int(sizeof GPRS_DIAL_PREFIX - 1), number.GetLength() - 4);
        const std::vector<std::string> fields = SplitKeepEmpty(std::string_view(inner.GetString()), "*");
        // fields[0] is empty (the text before the first '*'); then address and protocol, if any.
        const CString address = fields.size() > 1 ? CString(fields[1].c_str()) : CString();
        const CString protocol = fields.size() > 2 ? CString(fields[2].c_str()) : CString();
        CString dial;
        dial.Format("%s*%s*%s*%d#", GPRS_DIAL_PREFIX, address.GetString(), protocol.GetString(), id);
        return dial;
    }
    const int context = number.Find("*1#", 1);
    if (context > 0)
        number.Delete(context, 3);
    number.AppendFormat("*%d#", id);
    return number;
}

} // namespace

CString GprsModemGeneric::TranslatePdpType(WAN_PROFILE_PDP_TYPES_ENUM type)
{
    for (const PDP_TYPE_NAME& name : PDP_TYPE_NAMES)
        if (name.type == type)
            return name.quoted;
    return CString();
}

WAN_PROFILE_PDP_TYPES_ENUM GprsModemGeneric::TranslatePdpType(const char* text)
{
    for (const PDP_TYPE_NAME& name : PDP_TYPE_NAMES)
        if (text && std::strcmp(text, name.quoted) == 0)
            return name.type;
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemGeneric: unknown PDP type %s", text ? text : "");
    return WAN_PROFILE_PDP_NONE;
}

CString GprsModemGeneric::GetDefaultDunName()
{
    const CString name = GprsDevice::GetDefaultDunName();
    return name.IsEmpty() ? CString("GPRS") : name;
}

void GprsModemGeneric::iGetIp(CString text, RASIPADDR& address)
{
    ParseDottedAddress(text, address);
}

void GprsModemGeneric::iGetIp(CString text, WAN_RASIPADDR& address)
{
    ParseDottedAddress(text, address);
}

bool GprsModemGeneric::SetUsrConnProfile(CUsrConnProfile* profile)
{
    if (profile && profile->m_dwServiceType != CUsrConnProfile::SERVICE_TYPE_CIRCUIT)
    {
        QueryPdpContexts();
        RetrievePdpContexts();
        if (SetPdpContext(profile) < 0)
            return false;
    }
    return GprsDevice::SetUsrConnProfile(profile);
}

bool GprsModemGeneric::GetUSrConnProfile(int index, CUsrConnProfile& profile)
{
    QueryPdpContexts();
    if (!m_pActiveProfile || !m_pActiveProfile->m_bValid)
        RetrievePdpContexts();
    return GprsDevice::GetUSrConnProfile(index, profile);
}

bool GprsModemGeneric::QueryPdpContexts()
{
    if (!m_bPdpCapsKnown)
    {
        if (Send("AT+CGDCONT=?\r", CONTEXT_TIMEOUT_MS, m_codeCGDCONT | AT_RESPONSE_OK))
            m_bPdpCapsKnown = 1;
        else
            CDiagnostic::Log(LOG_CATEGORY, "Unable to get PDP capabilities.");
    }
    return m_bPdpCapsKnown;
}

bool GprsModemGeneric::RetrievePdpContexts()
{
    if (!AllocatePdpContextDetail())
        return false;
    if (Send("AT+CGDCONT?\r", CONTEXT_TIMEOUT_MS, m_codeCGDCONT | AT_RESPONSE_OK))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "Unable to get PDP contexts.");
    return false;
}

bool GprsModemGeneric::AllocatePdpContextDetail()
{
    FreePdpContextDetail();
    const int64_t count = int64_t(m_nPdpHighestId) - m_nPdpLowestId + 1;
    if (m_nPdpHighestId <= 0 || count < 1)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: The phone reported no pdp contexts.");
        return false;
    }
    // The range is the card's word: one beyond any card's contexts would take the memory of millions of
    // records, and is refused as an allocation that cannot be made.
    if (count > MAX_PDP_CONTEXTS)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: Memory alloc failure for PDP contexts.");
        return false;
    }
    try
    {
        m_PdpContexts.resize(size_t(m_nPdpHighestId - m_nPdpLowestId + 1));
    }
    catch (const std::bad_alloc&)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: Memory alloc failure for PDP contexts.");
        return false;
    }
    return true;
}

bool GprsModemGeneric::FreePdpContextDetail()
{
    m_PdpContexts.clear();
    return true;
}

int GprsModemGeneric::SetPdpContext(CUsrConnProfile* profile)
{
    if (!profile)
        return -1;
    int id = -1;
    if (!m_Features.CreatedByManager)
        id = int(m_dwPdpContextId);
    else if (m_PdpContexts.empty())
        id = 1;
    else
    {
        int freeId = -1;
        for (size_t i = 0; i < m_PdpContexts.size(); ++i)
        {
            const PDP_CONTEXT_RECORD& record = m_PdpContexts[i];
            const int recordId = m_nPdpLowestId + int(i);
            if (!record.bDefined)
            {
                if (freeId < 0)
                    freeId = recordId;
                continue;
            }
            if (record.strApn.CompareNoCase(profile->m_strApn) == 0 &&
                (profile->m_dwPdpType == WAN_PROFILE_PDP_NONE || profile->m_dwPdpType == record.dwPdpType))
            {
                CDiagnostic::Logf(LOG_CATEGORY, "Found matching PDP context: %d, %d, %s, %s, %d, %d",
                                  recordId, int(record.dwPdpType), record.strApn.GetString(),
                                  record.strAddress.GetString(), int(record.dwDataCompression),
                                  int(record.dwHeaderCompression));
                CString none;
                SetRegistryUserInitKey(none);
                return recordId;
            }
        }
        if (freeId >= 0)
            id = freeId;
        else
        {
            // Every context is taken: the highest one is given up for this profile.
            CString command;
            command.Format("AT+CGDCONT=%d\r", m_nPdpHighestId);
            if (Send(command, CONTEXT_TIMEOUT_MS, m_codeCGDCONT | AT_RESPONSE_OK))
                id = m_nPdpHighestId;
            else
                CDiagnostic::Log(LOG_CATEGORY, "Unable to find any free context (CGDCONT).");
        }
    }
    if (id < 0)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Unable to set PDP context (CGDCONT), none available.");
        return -1;
    }
    if (!CheckArgument(AtArgument::Apn, profile->m_strApn, "APN") ||
        (!profile->m_strIpAddress.IsEmpty() &&
         !CheckArgument(AtArgument::IpAddress, profile->m_strIpAddress, "IP address")))
        return -1;

    CString type = TranslatePdpType(WAN_PROFILE_PDP_TYPES_ENUM(profile->m_dwPdpType));
    if (type.IsEmpty())
        type = TranslatePdpType(WAN_PROFILE_PDP_TYPES_ENUM(m_dwDefaultPdpType));
    CString command;
    command.Format("AT+CGDCONT=%d,%s,\"%s\"", id, type.GetString(), profile->m_strApn.GetString());
    if (!profile->m_strIpAddress.IsEmpty())
        command.AppendFormat(",\"%s\"", profile->m_strIpAddress.GetString());
    command += "\r";
    if (Send(command, CONTEXT_TIMEOUT_MS, m_codeCGDCONT | AT_RESPONSE_OK))
    {
        // The modem replays the definition whenever RAS opens it.
        SetRegistryUserInitKey(command);
        return id;
    }
    CDiagnostic::Log(LOG_CATEGORY, "Unable to create PDP context (CGDCONT).");
    CString none;
    SetRegistryUserInitKey(none);
    return -1;
}

bool GprsModemGeneric::SetRasDialParams(CString& entryName)
{
    if (!m_pActiveProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: SetRasDialParams No active profile set.");
        return false;
    }
    if (!m_pActiveProfile->m_bValid)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemGeneric: SetRasDialParams Active profile is not valid.");
        return false;
    }
    CUsrConnProfile profile(*m_pActiveProfile);
    entryName = profile.m_strEntryName.IsEmpty() ? GetDefaultDunName() : profile.m_strEntryName;
    const bool circuit = (profile.m_dwServiceType & CUsrConnProfile::SERVICE_TYPE_CIRCUIT) != 0;

    if (!circuit)
    {
        int id = -1;
        if (m_Features.CreatedByManager)
        {
            QueryPdpContexts();
            RetrievePdpContexts();
            id = (profile.m_dwServiceType & CUsrConnProfile::SERVICE_TYPE_PACKET) ? SetPdpContext(&profile)
                                                                                  : int(m_dwPdpContextId);
            if (id < 0)
            {
                NotifyEventPair(ACTION_GENERIC_REQUEST, GENERIC_NO_PDP_CONTEXT, 0);
                CDiagnostic::Log(LOG_CATEGORY,
                                 "GprsModemGeneric: No PDP context could be found that we can use for "
                                 "this connection.");
                return false;
            }
        }
        else if ((id = SetPdpContext(&profile)) < 0)
            return false;
        profile.m_strDialNumber =
            wan::codec::WithoutNumberSeparators(std::string_view(profile.m_strDialNumber.GetString()))
                .c_str();
        if (!profile.m_strDialNumber.IsEmpty() &&
            !CheckArgument(AtArgument::DialString, profile.m_strDialNumber, "dial number",
                           AtQuoting::Unquoted))
            return false;
        profile.m_strDialNumber = DialStringFor(profile.m_strDialNumber, id);
    }

    if (SetRasEntry(&profile) != WAN_RESULT_OK)
        return false;

    if (circuit)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Bearer Service Type: %s",
                          profile.m_strBearerServiceType.GetString());
        // The bearer enters a command only where "UserInit" carries it; elsewhere it is never sent,
        // so it cannot stop the dial.
        if (OpSysVersion >= OS_VERSION_FIRST_USER_INIT && OpSysVersion <= OS_VERSION_LAST_USER_INIT)
        {
            if (!CheckArgument(AtArgument::Decimal, profile.m_strBearerServiceType, "bearer service type",
                               AtQuoting::Unquoted))
                return false;
            CString command;
            command.Format("AT+CBST=%s,0,1\r", profile.m_strBearerServiceType.GetString());
            if (Send(command, BEARER_TIMEOUT_MS))
                SetRegistryUserInitKey(command);
            else
            {
                CString none;
                SetRegistryUserInitKey(none);
            }
        }
    }
    else
    {
        Send("\r", BEARER_TIMEOUT_MS);
        CString command;
        if (!QosAndAuthCommand(profile, int(m_dwPdpContextId), command))
            return false;
        if (!command.IsEmpty() && !Send(command, QOS_TIMEOUT_MS))
            return false;
    }

    CString umtsQos;
    umtsQos.Format("AT+CGEQREQ=%d,4,0,0,0,0,1,1500,\"0E0\",\"0E0\",3,0,0\r", int(m_dwPdpContextId));
    Send(umtsQos, QOS_TIMEOUT_MS);
    return true;
}

bool GprsModemGeneric::QosAndAuthCommand(const CUsrConnProfile& profile, int contextId, CString& command)
{
    command.Empty();
    const CString& auth = profile.m_strGprsAuth;
    // The QoS goes to the card as the profile writes it, once it has the form of up to five numbers.
    if (!CheckArgument(AtArgument::Qos, profile.m_strQos, "QoS", AtQuoting::Unquoted))
        return false;
    const std::string_view qos(profile.m_strQos.GetString());
    if (!auth.IsEmpty() &&
        !CheckArgument(AtArgument::ParameterList, auth, "authentication", AtQuoting::Unquoted))
        return false;
    if (qos.empty() && !auth.IsEmpty())
        command.Format("AT^SGAUTH=%s", auth.GetString());
    else if (!qos.empty() && auth.IsEmpty())
        command.Format("AT+CGQREQ=%d,%s", contextId, profile.m_strQos.GetString());
    else if (!qos.empty())
        command.Format("AT+CGQREQ=%d,%s;^SGAUTH=%s", contextId, profile.m_strQos.GetString(),
                       auth.GetString());
    if (!command.IsEmpty())
        command += "\r";
    return true;
}

bool GprsModemGeneric::Connect(HWND)
{
    m_dwBytesSent = 0;
    m_dwBytesReceived = 0;
    m_dwBps = 0;
    if (!m_pActiveProfile)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
        return false;
    }
    // A context still active from the last call is given time to go down.
    for (int wait = 0; wait < PDP_WAITS_BEFORE_DIAL && GetPdpState() > 0; ++wait)
        if (!SafeSleep(PDP_POLL_MS))
            break;
    return Ras_Dial(GprsDevice::m_hWnd);
}

bool GprsModemGeneric::Ras_Dial(HWND hWnd)
{
    CString entryName;
    if (!SetRasDialParams(entryName))
        return false;
    return DialEntry(hWnd, entryName);
}

bool GprsModemGeneric::DialEntry(HWND hWnd, const CString& entryName)
{
    if (m_bReleasePortForDial)
        CloseDevice();
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemGeneric: Connecting \"%s\"", entryName.GetString());
    m_bInRasConnect = 1;
    const DWORD error = m_RasHelper.Dial(hWnd, nullptr);
    if (error != 0)
    {
        PostRasDialEvent(ACTION_DISCONNECTED, RAS_DISCONNECTED_STATE, error);
        m_bInRasConnect = 0;
        return false;
    }
    if (m_bUpdateServiceType)
        UpdateServiceTypeAfterDial();
    return true;
}

bool GprsModemGeneric::Disconnect(HWND, bool reopen)
{
    FastLock();
    SetServiceTypeValue(m_dwIdleServiceType);
    m_dwIpAddress = 0;
    m_dwGatewayAddress = 0;
    FastUnlock();
    return Ras_HangUp(reopen);
}

bool GprsModemGeneric::Ras_HangUp(bool reopen)
{
    CDiagnostic::Log(LOG_CATEGORY, "Disconnecting...");
    if (!m_bInRasConnect)
        CDiagnostic::Log(LOG_CATEGORY, "Ras_HangUp: There is no connection");
    else if (m_RasHelper.HangUp() != 0)
        CDiagnostic::Log(LOG_CATEGORY, "RasHangUp failed.");
    m_bInRasConnect = 0;

    if (reopen && m_bReleasePortForDial)
    {
        if (!SafeSleep(REOPEN_SETTLE_MS))
            return false;
        if (!OpenDevice(GetComPortValue(), long(m_dwBaudRate)))
        {
            CDiagnostic::Log(LOG_CATEGORY, "Disconnecting ERROR: Could not re-open the port !");
            return false;
        }
        for (int wait = 0; wait < PDP_WAITS_AFTER_HANG_UP && GetPdpState() > 0; ++wait)
            if (!SafeSleep(PDP_POLL_MS))
                break;
        return true;
    }
    m_bDeviceReady = 1;
    m_bPortOpen = 1;
    return true;
}

int GprsModemGeneric::GetPdpState()
{
    if (!Query("AT+CGACT?\r", "+CGACT", PDP_STATE_TIMEOUT_MS))
        return -1;
    return int(m_dwPdpActivation);
}

void GprsModemGeneric::UpdatePhonebookBearerType(CString entryName, DWORD protocol)
{
    // The key is looked for within the entry's own section: an entry without it leaves the next
    // entry's value alone.
    SetPhonebookFileValue(kAllUsersPhonebookPath, entryName.GetString(), "MdmProtocol", protocol);
}

// --- parsers -------------------------------------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCGACT(const char* text, AT_RESPONSE_ENUM response)
{
    if (response & AT_RESPONSE_ERROR)
    {
        m_dwPdpActivation = DWORD(-1);
        return AT_PARSER_ERROR;
    }
    return ParseAtFinalOk(
        response,
        [&]
        {
            if (IsTestAnswer(text, "+CGACT"))
                return s_cgactErrors.Fail(
                    LOG_CATEGORY, "GprsModemGeneric: Unexpected format in +CGACT processing: %s", text);
            // A card that lists no line for the context is taken to have it active.
            m_dwPdpActivation = 1;
            for (std::string_view line : wan::codec::SplitAtLines(text))
            {
                const auto fields = ReadResponseFields(line, "+CGACT");
                if (!fields || fields->size() < 2 || (*fields)[0].Number() != int64_t(m_dwPdpContextId))
                    continue;
                m_dwPdpActivation = DWORD((*fields)[1].Number().value_or(0));
                break;
            }
            s_cgactErrors.Reset();
            return AT_PARSER_DONE;
        });
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCGDCONT(const char* text, AT_RESPONSE_ENUM response)
{
    static constexpr AT_PARSER_VARIANT GENERIC = {"GprsModemGeneric", &s_cgdcontErrors, nullptr, true, true};
    return ParseCgdcontAnswer(text, response, GENERIC);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCgdcontAnswer(const char* text, AT_RESPONSE_ENUM response,
                                                           const AT_PARSER_VARIANT& variant)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            CString unexpected;
            unexpected.Format("%s: Unexpected format in CGDCONT processing: %%s", variant.className);
            const char* UNEXPECTED = unexpected.GetString();
            CAtFormatErrorCounter& errors = *variant.errors;
            const char* name = variant.className;
            if (variant.logAnswer)
                CDiagnostic::Logf(LOG_CATEGORY, "%s: Parse CGDCONT: [%s]", name,
                                  wan::codec::EscapeLineEnds(text).c_str());
            std::vector<std::string> lines;
            for (std::string_view line : wan::codec::SplitAtLines(text))
                if (line.find("+CGDCONT:") != std::string_view::npos)
                    lines.emplace_back(line);
            if (lines.empty())
                return errors.Fail(LOG_CATEGORY, UNEXPECTED, text);

            bool malformed = false;
            if (IsTestAnswer(lines[0].c_str(), "+CGDCONT"))
            {
                // +CGDCONT: (<cid range>),<PDP type>,,,(<d_comp range>),(<h_comp range>) for each type. The
                // security word that follows the three PDP words is the profile's, not the card's, and stays.
                FreePdpContextDetail();
                m_dwSupportedDataCompression = 0;
                m_dwSupportedHeaderCompression = 0;
                m_dwSupportedPdpTypes = 0;
                for (size_t i = 0; i < lines.size() && !malformed; ++i)
                {
                    const auto fields = ReadResponseFields(lines[i].c_str(), "+CGDCONT");
                    if (!fields || fields->empty())
                    {
                        malformed = true;
                        break;
                    }
                    if (i == 0)
                    {
                        const CString range = Text((*fields)[0]);
                        m_nPdpLowestId = std::atoi(range);
                        const int dash = range.Find('-');
                        m_nPdpHighestId = dash >= 0 ? std::atoi(range.Mid(dash + 1)) : m_nPdpLowestId;
                        if (m_nPdpHighestId < m_nPdpLowestId)
                        {
                            CDiagnostic::Logf(LOG_CATEGORY, "%s: CGDCONT=? missing context type", name);
                            malformed = true;
                            break;
                        }
                        AllocatePdpContextDetail();
                    }
                    if (fields->size() < 2)
                    {
                        CDiagnostic::Logf(LOG_CATEGORY, "%s: CGDCONT=? missing context type", name);
                        malformed = true;
                        break;
                    }
                    // Some cards write the type as a list of one, ("IP").
                    const wan::codec::AtField& type = (*fields)[1];
                    if (!type.m_bList)
                        m_dwSupportedPdpTypes |= TranslatePdpType("\"" + Text(type) + "\"");
                    for (const wan::codec::AtField& item : type.m_items)
                        m_dwSupportedPdpTypes |= TranslatePdpType("\"" + Text(item) + "\"");
                    if (i == 0 && fields->size() >= 6)
                    {
                        m_dwSupportedDataCompression =
                            ParseRange("(" + Text((*fields)[4]) + ")", DATA_COMPRESSION_VALUES) >> 1;
                        m_dwSupportedHeaderCompression =
                            ParseRange("(" + Text((*fields)[5]) + ")", HEADER_COMPRESSION_VALUES) >> 1;
                    }
                }
            }
            else
            {
                // +CGDCONT: <cid>,<PDP type>,<APN>,<PDP address>,<d_comp>,<h_comp> for each defined context.
                for (const std::string& line : lines)
                {
                    const auto fields = ReadResponseFields(line.c_str(), "+CGDCONT");
                    if (!fields || fields->empty())
                    {
                        // Without its fields the line names no context, whatever range the card announced.
                        malformed = true;
                        continue;
                    }
                    const int id = int((*fields)[0].Number().value_or(-1));
                    if (m_PdpContexts.empty())
                    {
                        if (variant.logNoContexts)
                            CDiagnostic::Logf(LOG_CATEGORY, "%s: CGDCONT? no contexts discovered!", name);
                        malformed = true;
                        break;
                    }
                    if (id < m_nPdpLowestId || id > m_nPdpHighestId)
                    {
                        CDiagnostic::Logf(LOG_CATEGORY, "%s: CGDCONT? missing context type", name);
                        CDiagnostic::Logf(LOG_CATEGORY, "%s: CGDCONT? missing APN", name);
                        malformed = true;
                        continue;
                    }
                    PDP_CONTEXT_RECORD& record = m_PdpContexts[size_t(id - m_nPdpLowestId)];
                    if (fields->size() < 2)
                    {
                        record.bDefined = 0;
                        CDiagnostic::Logf(LOG_CATEGORY, "%s: CGDCONT? missing APN", name);
                        malformed = true;
                        continue;
                    }
                    const CString type = Text((*fields)[1]);
                    bool known = false;
                    for (const PDP_TYPE_NAME& name : PDP_TYPE_NAMES)
                        if ("\"" + type + "\"" == name.quoted)
                        {
                            record.dwPdpType = name.type;
                            known = true;
                        }
                    if (!known)
                        CDiagnostic::Logf(LOG_CATEGORY, "%s: CGDCONT? unknown PDP type %s", name,
                                          type.GetString());
                    record.strApn = fields->size() > 2 ? Text((*fields)[2]) : CString();
                    record.bDefined = 1;
                    record.strAddress = fields->size() > 3 ? Text((*fields)[3]) : CString();
                    record.dwDataCompression =
                        CompressionBit(fields->size() > 4 ? &(*fields)[4] : nullptr, DATA_COMPRESSION_VALUES);
                    record.dwHeaderCompression = CompressionBit(fields->size() > 5 ? &(*fields)[5] : nullptr,
                                                                HEADER_COMPRESSION_VALUES);
                }
            }
            if (malformed)
                return errors.Fail(LOG_CATEGORY, UNEXPECTED, text);
            errors.Reset();
            return AT_PARSER_DONE;
        });
}
