#include "cdma/novatel/cdma_modem_novatel.h"

#include "cdma/cdma_internal.h"

#include <codec/ascii.h>
#include <codec/at_mask.h>
#include <codec/signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace cdma;

namespace
{

constexpr DWORD NOVATEL_CAPABILITIES = 0x7f;
constexpr int DIAG_BAUD = 230400;
constexpr int MODE_DETECT_CALLS = 6;
constexpr DWORD MODE_DETECT_PAUSE_MS = 1000;
constexpr long SYNC_TIMEOUT_MS = 1000;
constexpr long IOTA_TIMEOUT_MS = 2000;
constexpr long NCODE_TIMEOUT_MS = 1000;
constexpr DWORD MAX_IOTA_QUERY_ERRORS = 10;
constexpr int AT_PORT_BAUD = 115200;
constexpr int REOPEN_ATTEMPTS = 3;
constexpr DWORD REOPEN_PAUSE_MS = 2000;
constexpr int NAM = 0;
constexpr int RESET_MODE = 2;
constexpr int CHECKSUM_VALUE = 1;
constexpr int SIGNAL_PERCENT_PER_LEVEL = 20;
constexpr int SNAPSHOT_SIZE = 127;
constexpr size_t NAM_TEXT_CHARS = 10;
constexpr size_t NAM_BUFFER_SIZE = NAM_TEXT_CHARS + 1;
// Fields of the status snapshot, counted from 1.
constexpr size_t SNAPSHOT_ROAMING_FIELD = 4;
constexpr size_t SNAPSHOT_MIP_ERROR_FIELD = 15;
constexpr DWORD SNAPSHOT_NO_MIP_ERROR = 255;
// Fields of the +IOTA answer, counted from 1.
constexpr size_t IOTA_ENABLED_FIELD = 1;
constexpr size_t IOTA_ACTIVE_FIELD = 2;
constexpr size_t IOTA_ERROR_FIELD = 16;
constexpr size_t IOTA_RESULT_FIELD = 17;

// A NAM write or the checksum succeeded.
bool NamWriteOk(int result)
{
    return result == 0 || result == 1;
}

// Field n (from 1) as a number; 0 when absent.
long FieldNumber(const std::vector<std::string>& fields, size_t n)
{
    return n >= 1 && n <= fields.size() ? std::atol(fields[n - 1].c_str()) : 0;
}

// The text of a NAM read, at most ten characters.
CString NamText(const char* buffer)
{
    return CString(std::string(buffer, strnlen(buffer, NAM_TEXT_CHARS)).c_str());
}

} // namespace

CdmaModemNovatel::CdmaModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features)
{
    m_strTechnology = "CDMA";
    m_bVoiceSupported = 1;
    m_dwCapabilities = NOVATEL_CAPABILITIES;
    // RAS never closes the AT port by itself: Connect and Disconnect close and reopen it.
    m_bReleasePortForDial = 0;
    m_nNumNams = 1;
    m_nActiveNam = 0;
    StoreServiceType(SERVICE_NO_SERVICE);
    m_bMenuMessagesOk =
        RegisterPortLendingMessages("DevEngineeringMenuToClient", "ClientToDevEngineeringMenu",
                                    m_msgDevToClient, m_msgClientToDev, "CdmaModemNovatel");
}

CdmaModemNovatel::~CdmaModemNovatel()
{
    // The loader stays: it lives as long as the process.
    CloseDiagnosticChannel();
}

void CdmaModemNovatel::CloseDiagnosticChannel()
{
    if (m_hDiag == 0)
        return;
    if (m_pLoader)
        m_pLoader->Close_Output_Handles(m_hDiag);
    m_hDiag = 0;
}

void CdmaModemNovatel::CloseDevice()
{
    CloseDiagnosticChannel();
    CdmaModemGeneric::CloseDevice();
}

void CdmaModemNovatel::PreDelete()
{
    CloseDevice();
    if (m_bInRasConnect)
        Disconnect(GprsDevice::m_hWnd, false);
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNovatel: destructor done");
    CdmaModemGeneric::PreDelete();
}

bool CdmaModemNovatel::IsDeviceReady()
{
    return true;
}

bool CdmaModemNovatel::OpenDevice(const char* port, long baud)
{
    m_pLoader = CNwtCdmaLoader::GetInstance();
    if (m_pLoader == nullptr)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Failed to load CDMA interface");
        return false;
    }
    auto initFailed = []
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNovatel: Init failed");
        return false;
    };
    if (m_hDiag == 0)
    {
        const int diagPort = m_pLoader->Get_Secondary_Port_Number();
        if (diagPort < 0)
        {
            CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNovatel: Couldn't get secondary port number");
            return initFailed();
        }
        m_hDiag = m_pLoader->Open_Output_Handles(diagPort, DIAG_BAUD);
        if (m_hDiag == 0)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNovatel: Open_Output_Handles( %d, 230400 ) failed",
                              diagPort);
            return initFailed();
        }
        if (m_pLoader->m_Diag_Mode_Detect)
        {
            bool detected = false;
            for (int call = 0; call < MODE_DETECT_CALLS && !detected; ++call)
            {
                if (call > 0 && !SafeSleep(MODE_DETECT_PAUSE_MS))
                    break;
                detected = m_pLoader->Diag_Mode_Detect(m_hDiag) == 0;
            }
            if (!detected)
            {
                CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNovatel: Diag_Mode_Detect timed out");
                CloseDevice();
                return initFailed();
            }
        }
    }
    if (!CdmaModemGeneric::OpenDevice(port, baud))
        return initFailed();

    if (m_pModemComm)
    {
        if (!WakeFromDataMode(SYNC_TIMEOUT_MS))
        {
            CDiagnostic::Log(LOG_CATEGORY, "Error with ATE0");
            return false;
        }
        m_pModemComm->RegisterParser("+GMR", ParseGMRTrampoline, this, &m_codeGMR);
        m_pModemComm->RegisterParser("+NCODE", ParseNCODETrampoline, this, &m_codeNCODE);
        m_pModemComm->RegisterParser("+IOTA", ParseIOTATrampoline, this, &m_codeIOTA);
    }

    bool enabled = m_bIotaEnabled;
    IsIotaActive(&enabled);
    if (!enabled)
    {
        if (!Send("AT+IOTA=1\r", IOTA_TIMEOUT_MS))
            CDiagnostic::Log(LOG_CATEGORY, "Error with AT+IOTA=1");
        SendIotaStatus(IOTA_NOT_AVAILABLE);
    }
    else
        SendIotaStatus(m_bIotaActive ? IOTA_RUNNING : IOTA_IDLE);
    GetLastMipError();
    CDiagnostic::Log(LOG_CATEGORY, "Novatel modem Initialized");
    return true;
}

bool CdmaModemNovatel::IsIotaActive(bool* enabled)
{
    if (m_nIotaQueryErrors > MAX_IOTA_QUERY_ERRORS)
        return false;
    if (!Query("AT+IOTA?\r", "+IOTA", IOTA_TIMEOUT_MS))
    {
        ++m_nIotaQueryErrors;
        CDiagnostic::Log(LOG_CATEGORY, "Error with AT+IOTA?");
    }
    if (enabled)
        *enabled = m_bIotaEnabled;
    return m_bIotaActive;
}

AT_PARSER_RESULT_ENUM CdmaModemNovatel::ParseIOTA(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const std::string answer = AnswerBody(text);
                              const size_t label = answer.find("IOTA:");
                              std::string body =
                                  label == std::string::npos ? std::string() : answer.substr(label + 5);
                              body = body.substr(0, body.find_first_of("\r\n"));
                              std::vector<std::string> fields;
                              size_t start = 0;
                              while (start <= body.size())
                              {
                                  size_t comma = body.find(',', start);
                                  if (comma == std::string::npos)
                                      comma = body.size();
                                  fields.push_back(body.substr(start, comma - start));
                                  start = comma + 1;
                              }
                              m_bIotaEnabled = FieldNumber(fields, IOTA_ENABLED_FIELD) > 0;
                              const bool activeNow = FieldNumber(fields, IOTA_ACTIVE_FIELD) > 0;
                              if (m_bIotaActive && !activeNow)
                                  SendIotaStatus(FieldNumber(fields, IOTA_ERROR_FIELD) != 0 ||
                                                         FieldNumber(fields, IOTA_RESULT_FIELD) != 0
                                                     ? IOTA_FAILED
                                                     : IOTA_SUCCEEDED);
                              if (activeNow != m_bIotaActive)
                                  SendIotaStatus(activeNow ? IOTA_RUNNING : IOTA_IDLE);
                              m_bIotaActive = activeNow;
                              return AT_PARSER_DONE;
                          });
}

bool CdmaModemNovatel::QueryRegStatus()
{
    if (m_nIotaQueryErrors <= MAX_IOTA_QUERY_ERRORS)
    {
        IsIotaActive(nullptr);
        if (m_bIotaActive)
        {
            m_dwRegStatus = REG_STATUS_ACTIVATION;
            return true;
        }
    }
    const bool result = CdmaModemGeneric::QueryRegStatus();
    if (result && m_dwRegStatus == REG_STATUS_HOME)
        GetStatus();
    return result;
}

bool CdmaModemNovatel::GetStatus()
{
    if (m_pLoader == nullptr || m_hDiag == 0)
        return false;
    char snapshot[SNAPSHOT_SIZE + 1] = {};
    int size = SNAPSHOT_SIZE;
    if (m_pLoader->Diag_New_Modem_Snapshot(m_hDiag, snapshot, &size) != 0)
        return false;
    const auto fields = SplitTokens(std::string(snapshot, strnlen(snapshot, SNAPSHOT_SIZE)), " \t");
    if (FieldNumber(fields, SNAPSHOT_ROAMING_FIELD) > 0)
        m_dwRegStatus = REG_STATUS_ROAMING;
    const DWORD error = DWORD(FieldNumber(fields, SNAPSHOT_MIP_ERROR_FIELD));
    m_dwLastMipError = error == SNAPSHOT_NO_MIP_ERROR ? 0 : error;
    return true;
}

UINT CdmaModemNovatel::GetLastMipError()
{
    return GetStatus() ? m_dwLastMipError : 0;
}

bool CdmaModemNovatel::QueryRssi()
{
    if (m_pLoader == nullptr)
        return false;
    // The library's level is not bounded: it is scaled in 64 bits, and a level beyond the scale reads
    // as full signal.
    const long long scaled =
        static_cast<long long>(m_pLoader->Diag_Hs_Rssi(m_hDiag)) * SIGNAL_PERCENT_PER_LEVEL;
    const bool ok = scaled >= 0;
    const int percent = ok ? static_cast<int>(std::min<long long>(scaled, 100)) : 0;
    FastLock();
    m_dwSignalPercent = DWORD(percent);
    m_nRssiDbm = ok ? wan::codec::PercentToDbm(percent) : kNoSignalDbm;
    FastUnlock();
    return ok;
}

bool CdmaModemNovatel::QueryRevisionNumber()
{
    if (m_pLoader == nullptr)
        return Query("AT+GMR\r", "+GMR", SYNC_TIMEOUT_MS);
    DWORD version = 0;
    char label[CNwtCdmaLoader::VERSION_TEXT_SIZE] = {};
    char date[CNwtCdmaLoader::VERSION_TEXT_SIZE] = {};
    char time[CNwtCdmaLoader::VERSION_TEXT_SIZE] = {};
    if (m_pLoader->m_Diag_Software_Version_Label &&
        m_pLoader->Diag_Software_Version_Label(m_hDiag, &version, label, date, time) != 0)
        return true;
    label[sizeof label - 1] = date[sizeof date - 1] = time[sizeof time - 1] = '\0';
    CString text;
    text.Format("%d", int(version));
    SetFwVersionValue(text);
    text.Format("%d, %s", int(version), label);
    SetRevisionNumberIdentityValue(text);
    text.Format("%s, %s", date, time);
    SetRevisionBuildDateValue(text);
    text.Format("%d.%d", m_pLoader->Diag_Hardware_major_version(m_hDiag),
                m_pLoader->Diag_Hardware_minor_version(m_hDiag));
    SetHwVersionValue(text);
    return true;
}

AT_PARSER_RESULT_ENUM CdmaModemNovatel::ParseGMR(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            // "S/W VER: <revision> F/W VER: <firmware> <build date>", on one line or two.
            std::string answer = AnswerBody(text);
            for (char& c : answer)
                if (c == '\r' || c == '\n')
                    c = ' ';
            const size_t software = answer.find("S/W VER:");
            const size_t firmware = answer.find("F/W VER:");
            auto trimmed = [](std::string_view piece)
            { return CString(std::string(wan::codec::TrimBlanks(piece)).c_str()); };
            if (software != std::string::npos)
            {
                const size_t from = software + 8;
                const size_t to = firmware != std::string::npos && firmware > from ? firmware : answer.size();
                SetRevisionNumberIdentityValue(trimmed(std::string_view(answer).substr(from, to - from)));
            }
            if (firmware != std::string::npos)
            {
                const std::string_view rest =
                    wan::codec::TrimBlanks(std::string_view(answer).substr(firmware + 8));
                const size_t blank = rest.find(' ');
                SetFwVersionValue(trimmed(rest.substr(0, blank)));
                SetRevisionBuildDateValue(blank == std::string_view::npos ? CString()
                                                                          : trimmed(rest.substr(blank)));
            }
            return AT_PARSER_DONE;
        });
}

CString CdmaModemNovatel::GetPhoneNum()
{
    if (m_pLoader == nullptr)
        return CString();
    char buffer[NAM_BUFFER_SIZE] = {};
    // Only a successful read gives the number: what a failed one left in the buffer is not one.
    if (m_pLoader->nam_directory_number_read(m_hDiag, NAM, buffer) == 0)
        return CString();
    return NamText(buffer);
}

CString CdmaModemNovatel::GetMSID()
{
    if (m_pLoader == nullptr || m_hDiag == 0 || m_pLoader->m_nam_min1_min2_read == nullptr)
        return CString();
    char buffer[NAM_BUFFER_SIZE] = {};
    if (m_pLoader->nam_min1_min2_read(m_hDiag, NAM, buffer) != 0)
        return CString();
    return NamText(buffer);
}

bool CdmaModemNovatel::QuerySubNumber()
{
    SetSubNumberValue(GetPhoneNum());
    return true;
}

bool CdmaModemNovatel::QueryCardInfo(bool reset)
{
    return QueryCardInfoByMsid(reset);
}

int CdmaModemNovatel::GetActiveNam()
{
    return 0;
}

bool CdmaModemNovatel::SetActiveNam(int nam)
{
    return nam <= 0;
}

bool CdmaModemNovatel::VerifyMSL(const char* code)
{
    const CString msl(code ? code : "");
    if (!CheckArgument(wan::codec::AtArgument::Msl, msl, "the MSL", wan::codec::AtQuoting::Unquoted))
        return false;
    CString command;
    command.Format("AT+NCODE=1,0,%s\r", msl.GetString());
    if (SendWithParser(command, NCODE_TIMEOUT_MS, ParseNCODETrampoline, m_codeNCODE))
        return m_bMslOk;
    // The code itself never reaches the log.
    CDiagnostic::Logf(LOG_CATEGORY, "%s failed", wan::codec::LoggableAtText(command.GetString()).c_str());
    return false;
}

AT_PARSER_RESULT_ENUM CdmaModemNovatel::ParseNCODE(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const char* label = std::strstr(text, "+NCODE:");
                              m_bMslOk = label != nullptr && std::strchr(label, '1') != nullptr;
                              return AT_PARSER_DONE;
                          });
}

bool CdmaModemNovatel::InitiateIOTA()
{
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNovatel: InitiateIOTA");
    SetActiveProfile(0);
    if (Send("AT+IOTA=2\r", IOTA_TIMEOUT_MS))
        return true;
    CDiagnostic::Log(LOG_CATEGORY, "Error with AT+IOTA=2");
    return false;
}

bool CdmaModemNovatel::SetDeviceLock(const char* code)
{
    if (m_pLoader == nullptr || m_hDiag == 0)
        return false;
    if (IsProvisioningCommit(code))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNovatel: Resetting device");
        // A library without the entry resets nothing, so the card is not reported as gone.
        if (m_pLoader->m_Diag_Control == nullptr)
            return false;
        const bool reset = m_pLoader->Diag_Control(m_hDiag, RESET_MODE) == 0;
        NotifyEvent(ACTION_ATTACH);
        NotifyEvent(ACTION_CARD_REMOVED);
        return reset;
    }
    NotifyEvent(ACTION_DETACH);
    if (m_pLoader->m_Diag_CDMA_Off_Line == nullptr || m_pLoader->Diag_CDMA_Off_Line(m_hDiag) != 0)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNovatel: Offline failed.");
        // The card stays on line and in use: the manager takes it back.
        NotifyEvent(ACTION_ATTACH);
        return false;
    }
    const bool entered = m_pLoader->m_Diag_SPC != nullptr && m_pLoader->Diag_SPC(m_hDiag, code) == 0;
    if (entered)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNovatel: Entered service mode");
        m_bServiceMode = true;
    }
    else
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNovatel: Service mode failed");
    return entered;
}

bool CdmaModemNovatel::WriteNam(CNwtCdmaLoader::PFN_NAM_WRITE entry, const char* text, const char* what)
{
    const bool ready = m_pLoader && m_hDiag != 0 && text != nullptr && m_bServiceMode && entry != nullptr &&
                       m_pLoader->m_min_checksum_write != nullptr;
    const bool ok = ready && NamWriteOk(entry(m_hDiag, NAM, text)) &&
                    NamWriteOk(m_pLoader->min_checksum_write(m_hDiag, NAM, CHECKSUM_VALUE));
    CDiagnostic::Logf(LOG_CATEGORY,
                      ok ? "CdmaModemNovatel: %s( %s ) succeeded " : "CdmaModemNovatel: %s( %s ) failed ",
                      what, text ? text : "");
    return ok;
}

bool CdmaModemNovatel::SetPhoneNum(const char* number)
{
    return WriteNam(m_pLoader ? m_pLoader->m_nam_directory_number_write : nullptr, number, "SetPhoneNum");
}

bool CdmaModemNovatel::SetMSID(const char* msid)
{
    return WriteNam(m_pLoader ? m_pLoader->m_nam_min1_min2_write : nullptr, msid, "SetMSID");
}

bool CdmaModemNovatel::Connect(HWND hWnd)
{
    if (m_pActiveProfile == nullptr)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
        return false;
    }
    // The AT port goes to RAS; the diagnostic channel stays open.
    return ConnectOverAtPort(hWnd, AT_PORT_BAUD);
}

bool CdmaModemNovatel::Disconnect(HWND hWnd, bool reopen)
{
    const bool result = CdmaModemGeneric::Disconnect(hWnd, reopen);
    m_bDeviceReady = 0;
    const bool reopened = ReopenAtPortAfterCall(REOPEN_ATTEMPTS, REOPEN_PAUSE_MS, AT_PORT_BAUD);
    if (!reopened)
        CDiagnostic::Log(LOG_CATEGORY, "Disconnecting ... ERROR !");
    return result && reopened;
}

long CdmaModemNovatel::DriverWindowProc(UINT message, UINT wParam, long)
{
    if (m_bMenuMessagesOk && message == m_msgDevToClient)
        LendPortToMenu(wParam, m_msgClientToDev, "CdmaModemNovatel");
    return 0;
}
