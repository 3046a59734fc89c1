// CdmaModemGeneric: construction and the parser table, opening with baud-rate recovery, closing, the
// notification start with its Mobile IP profile scan, the answers of a card without a SIM, the
// pass-through operations and the synchronous exchange.
#include "cdma/cdma_internal.h"

#include <codec/at_mask.h>

#include <cstring>
#include <new>

using namespace cdma;

namespace
{

constexpr DWORD INITIAL_CAPABILITIES = 0x45;
constexpr DWORD CLOSE_SETTLE_MS = 2000;
constexpr long PROBE_TIMEOUT_MS = 1000;
constexpr long ECHO_OFF_TIMEOUT_MS = 2000;
constexpr long INIT_TIMEOUT_MS = 2000;
constexpr long PROFILE_RANGE_TIMEOUT_MS = 3000;
constexpr long PROFILE_READ_TIMEOUT_MS = 10000;

// The synchronous exchange writes at most this much command text.
constexpr int MAX_SYNC_COMMAND = 509;

using wan::at::Complete;
using wan::at::Holds;

// The state of one synchronous exchange: the completion test and the text received so far.
struct SYNC_EXCHANGE
{
    CdmaModemGeneric::AT_COMPLETION_TEST test;
    std::string received;
    bool complete = false;
};

// The one-shot parser of the synchronous exchange: it collects the answer and ends the exchange as
// soon as the completion test is satisfied, also on lines that the transport does not see as final
// (a "NO CARRIER", a prompt).
AT_PARSER_RESULT_ENUM CollectSyncAnswer(const char* text, AT_RESPONSE_ENUM response, void* context)
{
    auto* exchange = static_cast<SYNC_EXCHANGE*>(context);
    if (exchange == nullptr)
        return AT_PARSER_ERROR;
    if (response == AT_RESPONSE_LINE)
        exchange->received += text;
    else
        exchange->received = text; // the whole answer, final result included
    GprsDevice::m_AtResult = AT_RESULT_NONE;
    std::string copy = exchange->received;
    if (exchange->test(reinterpret_cast<unsigned char*>(copy.data())) == 0)
        return AT_PARSER_PENDING;
    exchange->complete = true;
    return GprsDevice::m_AtResult == AT_RESULT_OK ? AT_PARSER_DONE : AT_PARSER_ERROR;
}

} // namespace

namespace cdma
{

std::string AnswerBody(std::string_view answer)
{
    const size_t end = answer.find_last_not_of("\r\n");
    if (end == std::string_view::npos)
        return std::string();
    const size_t lineStart = answer.find_last_of("\r\n", end);
    const size_t start = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    if (answer.substr(start, end + 1 - start) == "OK")
        return std::string(answer.substr(0, start));
    return std::string(answer);
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

AT_PARSER_RESULT_ENUM FormatError(const char* format, const char* answer)
{
    // A malformed answer may still carry a secret: it is logged as the transport logs answers.
    CDiagnostic::Logf(LOG_CATEGORY, format, wan::codec::LoggableAtText(answer ? answer : "").c_str());
    return AT_PARSER_ERROR;
}

} // namespace cdma

CdmaModemGeneric::CdmaModemGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CAtDevice(hWnd, features)
{
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemGeneric constructor");
    m_strTechnology = "CDMA";

    CreateAtTransport(features, LOG_CATEGORY, false);

    m_bVoiceSupported = 1;
    m_dwCapabilities = INITIAL_CAPABILITIES;
    m_dwServiceType = SERVICE_NO_SERVICE;
    m_dwIdleServiceType = SERVICE_NO_SERVICE;
    SetAdapterNameValue("");
    SetAdapterDescriptionValue("");
    SetFwVersionValue("");
    SetHwVersionValue("");
    SetDeviceCarrierValue("");
    SetSubNumberValue("");
    SetRevisionBuildDateValue("");
    RegisterParsers();
}

void CdmaModemGeneric::RegisterParsers()
{
    static constexpr AT_PARSER_ROW<CdmaModemGeneric> parsers[] = {
        {"$QCMIPP", ParseQCMIPPTrampoline, nullptr},
        {"$QCMIPGETP", ParseQCMIPGETPTrampoline, &CdmaModemGeneric::m_codeQCMIPGETP},
        {"+CSS", ParseCSSTrampoline, &CdmaModemGeneric::m_codeCSS},
        {"+GSN", ParseGSNTrampoline, &CdmaModemGeneric::m_codeGSN},
        {"+GMM", ParseGMMTrampoline, &CdmaModemGeneric::m_codeGMM},
        {"+GMR", ParseGMRTrampoline, &CdmaModemGeneric::m_codeGMR},
        {"+GMI", ParseGMITrampoline, &CdmaModemGeneric::m_codeGMI},
        {"+CSQ", ParseCSQTrampoline, &CdmaModemGeneric::m_codeCSQ},
    };
    RegisterAtParsers(*this, parsers);
}

CdmaModemGeneric::~CdmaModemGeneric()
{
    // The transport goes first: its receiver thread may still be inside a parser of this object.
    m_pModemComm.reset();
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemGeneric: Destructor done");
}

void CdmaModemGeneric::PreDelete()
{
    // A data call closes the AT port (open flag clear) while it is up, so the call is ended whether
    // the port is open or not; otherwise deleting the device would leave the call running.
    if (m_bInRasConnect)
        Disconnect(GprsDevice::m_hWnd, false);
    if (m_bPortOpen)
    {
        CloseDevice();
        m_bPortOpen = 0;
    }
}

void CdmaModemGeneric::CloseDevice()
{
    m_bDeviceReady = 0;
    if (m_pModemComm)
        m_pModemComm->CloseComm();
    m_bPortOpen = 0;
    m_bNetworkInfoValid = 0;
    m_dwSmsBookkeeping = 0;
    SafeSleep(CLOSE_SETTLE_MS);
    CDiagnostic::Log(LOG_CATEGORY, "Device closed");
}

bool CdmaModemGeneric::IsDeviceReady()
{
    return m_bDeviceReady != 0;
}

void CdmaModemGeneric::StoreServiceType(DWORD serviceType)
{
    FastLock();
    m_dwServiceType = serviceType;
    m_dwIdleServiceType = serviceType;
    FastUnlock();
}

void CdmaModemGeneric::SendIotaStatus(DWORD status)
{
    NotifyEventPair(ACTION_GENERIC_REQUEST, GENERIC_IOTA_STATUS, status);
}

bool CdmaModemGeneric::OpenDevice(const char* port, long baud)
{
    if (m_bPortOpen)
    {
        CDiagnostic::Log(LOG_CATEGORY,
                         "We are trying to open device that is already open. This is not critical");
        return true;
    }
    if (!m_pModemComm)
        return false;
    SetDeviceOpenErrorCode(OPEN_DEV_NO_ERROR);
    m_dwIdleServiceType = m_dwServiceType;

    static constexpr AT_PORT_OPEN_TEXTS OPEN_TEXTS = {
        LOG_CATEGORY, "CdmaModemGeneric:: Secondary port specified %s, opening this port",
        "CdmaModemGeneric:: Failed to open device using Secondary port, attempting opening primary port",
        "ERROR : m_pModemComm connect(%ld)\n"};
    bool onSecondary = false;
    if (!OpenAtDevicePort(port, baud, OPEN_TEXTS, onSecondary))
        return false;
    if (onSecondary)
        m_bReleasePortForDial = 0; // RAS dials on the modem port; the AT port stays open

    SettleAtPort();

    Send("+++AT\r", FixedTimeout(PROBE_TIMEOUT_MS));
    if (!Send("AT\r", FixedTimeout(PROBE_TIMEOUT_MS)))
        Send("AT\r", FixedTimeout(PROBE_TIMEOUT_MS));

    DWORD rate = DWORD(baud);
    if (!Send("ATE0\r", FixedTimeout(ECHO_OFF_TIMEOUT_MS)))
    {
        // The card may be set to another rate. The recovery runs on the given port, so RAS dials on
        // the AT port again and must find it free.
        if (onSecondary)
            m_bReleasePortForDial = 1;
        if (!RecoverAtBaudRate(port))
            return false;
        rate = kRecoveredBaud;
    }
    CompleteAtOpen(port, rate);
    return true;
}

bool CdmaModemGeneric::StartNotification(bool)
{
    const bool echoOff = Send("ATE0V1Q0X4\r", INIT_TIMEOUT_MS);
    Send("AT+CRC=1\r", INIT_TIMEOUT_MS);
    if (!echoOff || !m_pModemComm)
    {
        if (!Send("AT\r", INIT_TIMEOUT_MS))
        {
            CDiagnostic::Log(LOG_CATEGORY, "ERROR with AT");
            return false;
        }
    }
    GetActiveProfile();
    GetActiveNam();

    if (!Query("AT$QCMIPP=?\r", "$QCMIPP", PROFILE_RANGE_TIMEOUT_MS))
    {
        CDiagnostic::Log(LOG_CATEGORY, "AT$QCMIPP=? failed");
        return false;
    }

    // The profile scan: each profile starts from the default dial-up settings and takes the Mobile IP
    // fields of the card's answer. The scan stops at the first profile the card cannot give.
    const int count = m_nNumProfiles > 0 ? m_nNumProfiles : 0;
    m_Profiles.assign(size_t(count), CUsrConnProfile());
    int read = 0;
    for (; read < count; ++read)
    {
        m_pActiveProfile = nullptr;
        if (!GprsDevice::GetUSrConnProfile(read, m_Profiles[size_t(read)]))
            CDiagnostic::Log(LOG_CATEGORY, "GprsDevice::GetUSrConnProfile failed");
        m_nProfileIndex = read;
        CString command;
        command.Format("AT$QCMIPGETP=%d\r", read);
        if (!SendWithParser(command, PROFILE_READ_TIMEOUT_MS, ParseQCMIPGETPTrampoline, m_codeQCMIPGETP))
            break;
    }
    m_nNumProfiles = read;
    m_Profiles.resize(size_t(read));
    return true;
}

bool CdmaModemGeneric::QueryConnectionStatus(bool)
{
    return GprsDevice::GetConnectionStatus(true);
}

bool CdmaModemGeneric::QuerySimPinInfo(bool notify)
{
    FastLock();
    m_dwSimStatus = SIM_STATUS_NO_SIM;
    m_bSimReady = 1;
    m_bSimCheckNeeded = 0;
    FastUnlock();
    if (notify)
        NotifyEvent(ACTION_SIM_READY);
    return true;
}

bool CdmaModemGeneric::SetPin(CString, CString)
{
    return false;
}

bool CdmaModemGeneric::SetSimSecurity(CString, bool)
{
    return false;
}

bool CdmaModemGeneric::ChgPin(CString, CString, DWORD)
{
    return false;
}

E_SMS_STATUS CdmaModemGeneric::SmsReadMessages(CSmsMessageArray&, bool& reread, bool& refresh)
{
    reread = false;
    refresh = false;
    return SMS_STATUS_NO_MESSAGE;
}

E_SMS_STATUS CdmaModemGeneric::SmsParsePdu(CSmsMessageArray&, CString*, const CString*, int)
{
    return SMS_STATUS_NO_MESSAGE;
}

CString CdmaModemGeneric::GetDefaultDunName()
{
    CString name = GprsDevice::GetDefaultDunName();
    return name.IsEmpty() ? CString("CDMA") : name;
}

UINT CdmaModemGeneric::GetLastMipError()
{
    return m_dwLastMipError;
}

bool CdmaModemGeneric::QueryNwkOprId()
{
    return true;
}

bool CdmaModemGeneric::NotifyModemEvent()
{
    return true;
}

namespace
{

// Fills the four bytes from dotted text, each part read as atoi reads it; stops at the first missing
// dot and leaves the remaining bytes 0.
template <typename ADDRESS> void FillIp(const CString& text, ADDRESS& address)
{
    address.a = address.b = address.c = address.d = 0;
    BYTE* parts[] = {&address.a, &address.b, &address.c, &address.d};
    const char* at = text.GetString();
    for (BYTE* part : parts)
    {
        *part = BYTE(std::atoi(at));
        at = std::strchr(at, '.');
        if (at == nullptr)
            return;
        ++at;
    }
}

} // namespace

void CdmaModemGeneric::iGetIp(CString text, RASIPADDR& address)
{
    FillIp(text, address);
}

void CdmaModemGeneric::iGetIp(CString text, WAN_RASIPADDR& address)
{
    FillIp(text, address);
}

bool CdmaModemGeneric::QueryAt(CString& command, AT_COMPLETION_TEST complete, int timeoutMs)
{
    m_AtResult = AT_RESULT_NONE;
    const CString shown = command.Left(MAX_SYNC_COMMAND);
    if (!m_pModemComm || complete == nullptr)
        return false;
    SYNC_EXCHANGE exchange{complete, {}, false};
    const CString line = shown + "\r\n";
    const DWORD sent = m_pModemComm->SendWithParser(line, timeoutMs, CollectSyncAnswer, &exchange,
                                                    AT_RESPONSE_ADHOC | AT_RESPONSE_OK, false);
    if (!exchange.complete)
    {
        // A bare final result reaches no parser: the transport's result says which it was.
        if (sent == AT_SEND_OK)
        {
            exchange.received += "\r\nOK\r\n";
            m_AtResult = AT_RESULT_OK;
        }
        else if (sent == AT_SEND_ERROR)
        {
            exchange.received += "\r\nERROR\r\n";
            m_AtResult = AT_RESULT_ERROR;
        }
    }
    const std::string loggable = wan::codec::LoggableAtText(shown.GetString());
    command = exchange.received.c_str();
    if (m_AtResult == AT_RESULT_OK)
        return true;
    if (m_AtResult == AT_RESULT_ERROR)
        CDiagnostic::Logf(LOG_CATEGORY, "QueryAt: [%s] ERROR {%s}", loggable.c_str(),
                          wan::codec::LoggableAtText(exchange.received).c_str());
    else
        CDiagnostic::Logf(LOG_CATEGORY, "QueryAt: [%s] Timeout", loggable.c_str());
    return false;
}

int CdmaModemGeneric::IsATResponseCompleteGeneral(unsigned char* received)
{
    if (!Holds(received, "\n"))
        return 0;
    if (Holds(received, "OK"))
        return Complete(AT_RESULT_OK);
    if (Holds(received, "ERROR"))
        return Complete(AT_RESULT_ERROR);
    return 0;
}

int CdmaModemGeneric::IsATResponseCompleteHangup(unsigned char* received)
{
    constexpr size_t TAIL = 15;
    if (Holds(received, "OK", TAIL) || Holds(received, "NO CARRIER", TAIL))
        return Complete(AT_RESULT_OK);
    if (Holds(received, "ERROR"))
        return Complete(AT_RESULT_ERROR);
    return 0;
}

int CdmaModemGeneric::IsATResponseCompleteSmsSend(unsigned char* received)
{
    constexpr size_t TAIL = 4;
    if (Holds(received, ">", TAIL))
        return Complete(AT_RESULT_OK);
    if (Holds(received, "ERROR"))
        return Complete(AT_RESULT_ERROR);
    return 0;
}

int CdmaModemGeneric::IsATResponseCompleteSmsRead(unsigned char* received)
{
    constexpr size_t TAIL = 8;
    if (Holds(received, "\r\nOK\r\n", TAIL))
        return Complete(AT_RESULT_OK);
    if (Holds(received, "ERROR", TAIL))
        return Complete(AT_RESULT_ERROR);
    return 0;
}
