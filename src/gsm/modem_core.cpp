// GprsModemGeneric: construction, the parser table, opening and synchronising the card, the
// initialisation run when notifications start, raw and generic commands and the error results.
#include "gsm/modem_internal.h"

#include <cstdlib>
#include <cstring>
#include <new>

using namespace gsm;

char GprsModemGeneric::m_ResponseFilter[RESPONSE_FILTER_SIZE];

namespace
{

constexpr DWORD INITIAL_CAPABILITIES = 0x7D;
// The SMS message reference starts anywhere in 0-254, so that two sessions rarely reuse one.
constexpr int SMS_REFERENCE_RANGE = 255;
constexpr DWORD CLOSE_SETTLE_MS = 2000; // after closing, before anything may reopen the port
constexpr long SYNC_TIMEOUT_MS = 1000;
constexpr long ECHO_OFF_TIMEOUT_MS = 2000;
constexpr long GENERIC_TIMEOUT_MS = 4000;
constexpr long INIT_TIMEOUT_MS = 2000;
constexpr long INIT_REGISTRATION_TIMEOUT_MS = 5000;

constexpr char ESCAPE[] = "\x1B";

constexpr DWORD CARD_TYPE_TEXT_SMS = 0x1;     // bit 0: the card takes SMS in text mode
constexpr DWORD CARD_TYPE_CIRCUIT_DATA = 0x2; // bit 1: circuit-switched data without asking
constexpr int CNMI_MODES_TRIED = 3;           // modes 0, 1 and 2

// The unsolicited-line and final-result tests look only at the end of what arrived.
constexpr size_t RESULT_TAIL = 15;

int CompletionTest(const BYTE* text, std::initializer_list<const char*> done)
{
    for (const char* result : done)
        if (wan::at::Holds(text, result, RESULT_TAIL))
            return wan::at::Complete(AT_RESULT_OK);
    return wan::at::Holds(text, "ERROR", RESULT_TAIL) ? wan::at::Complete(AT_RESULT_ERROR) : 0;
}

} // namespace

namespace gsm
{

wan::codec::Result<std::vector<wan::codec::AtField>> ReadResponseFields(std::string_view text,
                                                                        std::string_view prefix)
{
    const auto body = wan::codec::FindAtResponse(text, prefix);
    if (!body)
        return wan::codec::CodecError::Malformed;
    return wan::codec::ReadAtFields(*body);
}

bool IsTestAnswer(std::string_view text, std::string_view prefix)
{
    const auto body = wan::codec::FindAtResponse(text, prefix);
    return body && body->starts_with("(");
}

} // namespace gsm

GprsModemGeneric::GprsModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CAtDevice(hWnd, features), m_dwPdpActivation(0), m_dwPhonebookStorage(0), m_bAttached(0),
      m_bSimReadyFlag(0), m_dwPhonebookMems(0), m_dwPhonebookUsed(0),
      m_dwPhonebookTotal(0), m_PhonebookInfo{}, m_nCopsFormat(0), m_dwCrsmSw1(0), m_dwCrsmSw2(0),
      m_dwFacilityLock(0), m_bUcs2Offered(0), m_bUcs2InUse(0), m_nCmgwIndex(-1), m_nPdpLowestId(-1),
      m_nPdpHighestId(-1), m_nCmsError(-1), m_nCmeError(-1), m_wCnmiModes(0), m_codeCGSN(AT_RESPONSE_LINE),
      m_codeGSN(AT_RESPONSE_LINE), m_codeCGMR(AT_RESPONSE_LINE), m_codeCGMM(AT_RESPONSE_LINE),
      m_codeCGMI(AT_RESPONSE_LINE), m_codeCIMI(AT_RESPONSE_LINE), m_codeCMGL(AT_RESPONSE_LINE),
      m_codeCMGR(AT_RESPONSE_LINE), m_codeCPBR(AT_RESPONSE_LINE), m_codeCGDCONT(AT_RESPONSE_LINE),
      m_codePACSP(AT_RESPONSE_LINE), m_bPduMode(0), m_bKeepPdpContextId(0), m_nSmsReference(0),
      m_nCregFailures(0), m_nCgregFailures(0), m_dwInternalPowerLevels(0), m_nSupportedPowerFailures(0),
      m_nPowerFailures(0), m_bPlmnLockKnown(0), m_nPacspFailures(0), m_bPdpCapsKnown(0),
      m_bSecondaryPortOpen(0), m_dwDefaultPdpType(WAN_PROFILE_PDP_IP), m_dwPdpContextId(1), m_bCregQuery(1),
      m_bCgregQuery(1), m_bSimBlocked(0), m_nSimQueryFailures(0), m_nCardInfoRetries(0),
      m_dwOprSelectionMode(0)
{
    m_dwCapabilities = INITIAL_CAPABILITIES;
    m_dwRegStatus = 0;
    m_dwGprsRegStatus = 0;

    CreateAtTransport(features, LOG_CATEGORY, true);

    m_nSmsReference = DWORD(std::rand() % SMS_REFERENCE_RANGE);
    m_ResponseFilter[0] = '\0';

    static constexpr AT_PARSER_ROW<GprsModemGeneric> parsers[] = {
        {">", ParsePROMPTTrampoline, nullptr},
        {"+CGACT", ParseCGACTTrampoline, nullptr},
        {"+CPMS", ParseCPMSTrampoline, nullptr},
        {"+CMGL", ParseCMGLTrampoline, &GprsModemGeneric::m_codeCMGL},
        {"+CMGR", ParseCMGRTrampoline, &GprsModemGeneric::m_codeCMGR},
        {"+CREG", ParseCREGTrampoline, nullptr},
        {"+CGREG", ParseCGREGTrampoline, nullptr},
        {"+CGATT", ParseCGATTTrampoline, nullptr},
        {"+COPS", ParseCOPSTrampoline, nullptr},
        {"+CSCA", ParseCSCATrampoline, nullptr},
        {"+CGSN", ParseCGSNTrampoline, &GprsModemGeneric::m_codeCGSN},
        {"+GSN", ParseGSNTrampoline, &GprsModemGeneric::m_codeGSN},
        {"+CGMR", ParseCGMRTrampoline, &GprsModemGeneric::m_codeCGMR},
        {"+CGMM", ParseCGMMTrampoline, &GprsModemGeneric::m_codeCGMM},
        {"+CGMI", ParseCGMITrampoline, &GprsModemGeneric::m_codeCGMI},
        {"+CIMI", ParseCIMITrampoline, &GprsModemGeneric::m_codeCIMI},
        {"+CBC", ParseCBCTrampoline, nullptr},
        {"+CSQ", ParseCSQTrampoline, nullptr},
        {"+CNUM", ParseCNUMTrampoline, nullptr},
        {"+CPBS", ParseCPBSTrampoline, nullptr},
        {"+CPBR", ParseCPBRTrampoline, &GprsModemGeneric::m_codeCPBR},
        {"+CLCK", ParseCLCKTrampoline, nullptr},
        {"+CPIN", ParseCPINTrampoline, nullptr},
        {"+CRSM", ParseCRSMTrampoline, nullptr},
        {"+CFUN", ParseCFUNTrampoline, nullptr},
        {"+CSCS", ParseCSCSTrampoline, nullptr},
        {"+CMGW", ParseCMGWTrampoline, nullptr},
        {"+CGDCONT", ParseCGDCONTTrampoline, &GprsModemGeneric::m_codeCGDCONT},
        {"+CMS ERROR", ParseCMS_ERRORTrampoline, nullptr},
        {"+CME ERROR", ParseCME_ERRORTrampoline, nullptr},
        {"+CNMI", ParseCNMITrampoline, nullptr},
        {"+CMTI", ParseCMTITrampoline, nullptr},
        {"+PACSP0", ParsePACSPTrampoline, &GprsModemGeneric::m_codePACSP},
        {"+PACSP1", ParsePACSPTrampoline, &GprsModemGeneric::m_codePACSP},
        {"+CSIM", ParseCSIMTrampoline, nullptr},
        {"ATI", ParseATITrampoline, &GprsModemGeneric::m_codeCGMM},
        {"+CUSD", ParseCUSDTrampoline, nullptr},
    };
    RegisterAtParsers(*this, parsers);

    m_nSupportedPowerFailures = 0;
    m_nPowerFailures = 0;
}

GprsModemGeneric::~GprsModemGeneric()
{
    // The transport goes first: its receiver thread may still be inside a parser of this object.
    m_pModemComm.reset();
    m_Phonebook.Erase();
    FreePdpContextDetail();
}

void GprsModemGeneric::PreDelete()
{
    if (m_pModemComm)
        m_pModemComm->CloseComm();
    // A dial has given the AT port to RAS, so the port is closed while the call is up: the call is
    // hung up whether or not the port is open.
    if (m_bInRasConnect)
        Disconnect(GprsDevice::m_hWnd, false);
    if (m_bPortOpen)
    {
        CloseDevice();
        m_bPortOpen = 0;
    }
    GprsDevice::PreDelete();
}

bool GprsModemGeneric::OpenDevice(const char* port, long baud)
{
    m_nCmsError = -1;
    m_nCmeError = -1;
    if (!m_pModemComm)
        return false;
    if (m_bPortOpen)
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "We are trying to open device that is already open. This is not critical");
        return true;
    }
    SetDeviceOpenErrorCode(OPEN_DEV_NO_ERROR);

    static constexpr AT_PORT_OPEN_TEXTS OPEN_TEXTS = {
        LOG_CATEGORY, "GprsModemGeneric:: Secondary port specified %s, opening this port",
        "GprsModemGeneric:: Failed to open device using Secondary port, attempting opening primary port",
        "ERROR : m_ModemComm.connect(%ld)\n"};
    bool onSecondary = false;
    if (!OpenAtDevicePort(port, baud, OPEN_TEXTS, onSecondary))
        return false;
    if (onSecondary)
    {
        // The AT port stays open during data calls: RAS dials on the other one.
        m_bSecondaryPortOpen = 1;
        m_bReleasePortForDial = 0;
    }

    SettleAtPort();

    // Synchronisation: a card left in data mode needs the escape before it takes commands.
    if (!Send("AT\r", FixedTimeout(SYNC_TIMEOUT_MS)))
    {
        m_pModemComm->SendCommand(ESCAPE, AT_RESPONSE_LINE, -1, false);
        LeaveDataMode(FixedTimeout(SYNC_TIMEOUT_MS), FixedTimeout(SYNC_TIMEOUT_MS));
    }

    DWORD rate = DWORD(baud);
    if (!Send("ATE0\r", FixedTimeout(ECHO_OFF_TIMEOUT_MS)))
    {
        // The card may be set to another rate. The recovery runs on the caller's port, so the
        // secondary port's settings no longer hold.
        if (m_bSecondaryPortOpen)
        {
            m_bSecondaryPortOpen = 0;
            m_bReleasePortForDial = 1;
        }
        if (!RecoverAtBaudRate(port))
            return false;
        rate = kRecoveredBaud;
    }
    CompleteAtOpen(port, rate);
    return true;
}

void GprsModemGeneric::CloseDevice()
{
    m_bDeviceReady = 0;
    m_bPortOpen = 0;
    if (m_pModemComm)
        m_pModemComm->CloseComm();
    m_dwRegStatus = 0;
    m_nSupportedPowerFailures = 0;
    m_nPowerFailures = 0;
    SafeSleep(CLOSE_SETTLE_MS);
}

bool GprsModemGeneric::IsDeviceReady()
{
    return m_bDeviceReady && m_pModemComm;
}

bool GprsModemGeneric::StartNotification(bool)
{
    if (!m_pModemComm)
        return false;

    if (Query("AT+CSCS=?\r", "+CSCS", INIT_TIMEOUT_MS) && m_bUcs2Offered &&
        Query("AT+CSCS?\r", "+CSCS", INIT_TIMEOUT_MS) && m_bUcs2InUse)
    {
        // The driver speaks the GSM alphabet; a card left in UCS2 is put back.
        Send("AT+CSCS=\"GSM\"\r", INIT_TIMEOUT_MS);
        Query("AT+CSCS?\r", "+CSCS", INIT_TIMEOUT_MS);
    }

    // Registration reports with location area and cell id.
    if (Send("AT+CREG=2\r", INIT_TIMEOUT_MS))
        OutputDebugStringA("GPRS: OK with AT+CREG=2\n");

    bool finalCheck = false;
    if (Send("ATE0V1X4\r", INIT_TIMEOUT_MS))
        m_pModemComm->SetEchoStrip(false);
    else
        finalCheck = true;

    m_bPduMode = (m_dwCardType & CARD_TYPE_TEXT_SMS) == 0;

    if (Query("AT+CGREG?\r", "+CGREG", INIT_REGISTRATION_TIMEOUT_MS))
        m_bCgregQuery = 1;

    if (!Query("AT+CNMI=?\r", "+CNMI", INIT_TIMEOUT_MS))
        CDiagnostic::Log(LOG_CATEGORY, "Unsolicited SMS not supported (AT+CNMI=? failed)");
    else
    {
        const int mode = GetBitSet(m_wCnmiModes, CNMI_MODES_TRIED);
        if (mode < 0)
            CDiagnostic::Logf(LOG_CATEGORY, "Unsolicited SMS not supported (0x%X)", unsigned(m_wCnmiModes));
        else
        {
            CString command;
            command.Format("AT+CNMI=%d,1\r", mode);
            if (!Send(command, INIT_TIMEOUT_MS))
                CDiagnostic::Logf(LOG_CATEGORY, "Unsolicited SMS not supported (%s)", command.GetString());
        }
    }

    SetSupportCircuitData((m_dwCardType & CARD_TYPE_CIRCUIT_DATA) != 0 ||
                          Send("AT+CBST?\r", INIT_TIMEOUT_MS));

    if (!Query("AT+CPMS=?\r", "+CPMS", INIT_TIMEOUT_MS))
        CDiagnostic::Log(LOG_CATEGORY, "AT+CPMS=... is not supported");

    QuerySmsMemStatus(WAN_DEV_MEM_NONE);
    if (!SelectSmsMemory(m_Features.SmsReceiveDefault))
    {
        const char* name = TranslateMemType(m_Features.SmsReceiveDefault);
        CDiagnostic::Logf(LOG_CATEGORY, "SMS Memory \"%s\" is not supported", name ? name : "");
    }

    if (Query("AT+CREG?\r", "+CREG", INIT_REGISTRATION_TIMEOUT_MS))
        m_bCregQuery = 1;
    else
        CDiagnostic::Log(LOG_CATEGORY, "AT+CREG? is not supported");

    const bool result = !finalCheck || Send("AT\r", INIT_TIMEOUT_MS);
    QueryManufacturersIdentity();
    return result;
}

bool GprsModemGeneric::QueryConnectionStatus(bool)
{
    return GetConnectionStatus(true);
}

bool GprsModemGeneric::DialStatus(UINT rasState, long rasError)
{
    return GprsDevice::DialStatus(rasState, rasError);
}

int GprsModemGeneric::GetDeviceChangeTimer()
{
    return GprsDevice::GetDeviceChangeTimer();
}

bool GprsModemGeneric::QueryGsmBand()
{
    return GprsDevice::QueryGsmBand();
}

bool GprsModemGeneric::SetGsmBand(E_FREQ_BAND band)
{
    return GprsDevice::SetGsmBand(band);
}

bool GprsModemGeneric::VoiceConference(int line)
{
    return GprsDevice::VoiceConference(line);
}

bool GprsModemGeneric::SendDtmf(int digit)
{
    return GprsDevice::SendDtmf(digit);
}

void GprsModemGeneric::NotifyDeviceEvent(DWORD eventId)
{
    NotifyEvent(eventId);
}

bool GprsModemGeneric::NotifyModemEvent()
{
    return true;
}

bool GprsModemGeneric::QueryGenericCommand(CString& command)
{
    command += "\r";
    SendWithParser(command, GENERIC_TIMEOUT_MS, ParseRawDataTrampoline, AT_RESPONSE_OK);
    return true;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseRawData(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              m_strRawResponse = text;
                              return AT_PARSER_DONE;
                          });
}

int GprsModemGeneric::GetCME(const CString& response)
{
    static constexpr char MARK[] = "+CME ERROR:";
    const int at = response.Find(MARK);
    if (at < 0)
        return 0;
    return std::atoi(response.GetString() + at + sizeof MARK - 1);
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCMS_ERROR(const char* text, AT_RESPONSE_ENUM)
{
    if (const char* colon = std::strchr(text, ':'))
        m_nCmsError = std::atoi(colon + 1);
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemGeneric: CMS ERROR %u", unsigned(m_nCmsError));
    return AT_PARSER_ERROR;
}

AT_PARSER_RESULT_ENUM GprsModemGeneric::ParseCME_ERROR(const char* text, AT_RESPONSE_ENUM)
{
    if (const char* colon = std::strchr(text, ':'))
    {
        m_nCmeError = std::atoi(colon + 1);
        m_strCmeError = CString(colon + 1, int(FirstLine(colon + 1).size()));
    }
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemGeneric: CME ERROR %u", unsigned(m_nCmeError));
    return AT_PARSER_ERROR;
}

int GprsModemGeneric::IsATURC(BYTE* text)
{
    const char* line = reinterpret_cast<const char*>(text);
    if (std::strstr(line, "+CREG:"))
    {
        NotifyEvent(ACTION_ROAMING_CHANGED);
    }
    else if (std::strstr(line, "+CMTI:"))
    {
        NotifyEvent(ACTION_CHECK_SMS);
    }
    return 0;
}

int GprsModemGeneric::IsATResponseCompleteDial(BYTE* text)
{
    return CompletionTest(text, {"OK", "NO CARRIER", "NO DIALTONE", "BUSY"});
}

int GprsModemGeneric::IsATResponseCompleteHangup(BYTE* text)
{
    return CompletionTest(text, {"OK", "NO CARRIER"});
}
void GprsModemGeneric::SetResponseFilter(char* filter)
{
    // Kept terminated, so that a reader never runs past the buffer.
    std::strncpy(m_ResponseFilter, filter ? filter : "", RESPONSE_FILTER_SIZE - 1);
    m_ResponseFilter[RESPONSE_FILTER_SIZE - 1] = '\0';
}
