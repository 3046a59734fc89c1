// GprsModemNovatel: construction, opening over the gateway, closing, readiness, and the identity and
// operator-name commands.
#include "gsm/novatel/novatel_internal.h"

#include <new>

using namespace gsm;
using namespace gsm::novatel;

namespace
{

constexpr DWORD NOVATEL_CAPABILITIES = 127;
constexpr DWORD NOVATEL_COMMAND_DELAY_MS = 1000;
// The card keeps no messages in its MT storage.
constexpr DWORD SMS_STORAGE_MT = 0x4000;

constexpr int OPEN_ATTEMPTS = 2;
constexpr DWORD GATEWAY_BAUD = 115200;
constexpr DWORD BYTE_SIZE = 8;
constexpr DWORD NO_PARITY = 0;
constexpr DWORD ONE_STOP_BIT = 1;
constexpr DWORD RESET_SETTLE_MS = 2000;
constexpr DWORD CLOSE_SETTLE_MS = 2000;
constexpr long WAKE_TIMEOUT_MS = 1000;
constexpr long ESCAPE_TIMEOUT_MS = 500;
constexpr long ECHO_OFF_TIMEOUT_MS = 2000;
constexpr long PDN_TIMEOUT_MS = 2000;
constexpr long ICCID_TIMEOUT_MS = 2000;

} // namespace

namespace gsm::novatel
{

std::vector<std::string> ResponseTokens(const char* text, const char* separators)
{
    return SplitTokens(FirstLine(text ? text : ""), separators);
}

} // namespace gsm::novatel

GprsModemNovatel::GprsModemNovatel(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features)
{
    m_bUsePdnCommand = (m_Features.CardType & CARD_TYPE_PDN_COMMAND) ? 1 : 0;
    m_byVoiceActivity = 1;
    m_dwCommandDelay = NOVATEL_COMMAND_DELAY_MS;
    m_dwCapabilities = NOVATEL_CAPABILITIES;
    m_Features.SmsReadOnly &= ~SMS_STORAGE_MT;

    if (!m_pModemComm)
        return;
    // Found by prefix when they answer; their codes are not kept.
    const std::pair<const char*, AT_PARSER> parsers[] = {
        {"$NWWDIS", ParseNWWDISTrampoline},   {"$NWRAT", ParseNWRATTrampoline},
        {"$NWICCID", ParseNWICCIDTrampoline}, {"+CSPN", ParseCSPNTrampoline},
        {"$CNTI", ParseCNTITrampoline},
    };
    for (const auto& [prefix, parser] : parsers)
    {
        AT_RESPONSE_ENUM code = AT_RESPONSE_LINE;
        m_pModemComm->RegisterParser(prefix, parser, this, &code);
    }
}

GprsModemNovatel::~GprsModemNovatel()
{
    // The thread works on this object: it must be gone before the object is. Every wait it makes ends
    // on the abort flag or once the gateway's call is ended, so this wait is bounded by the gateway.
    WaitForConnectThreads();
}

bool GprsModemNovatel::OpenDevice(const char* port, long param)
{
    m_pGateway = CNwtGatewayLoader::GetInstance();
    if (!m_pGateway)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Failed to create gateway!");
        return false;
    }
    // Kept for the rest of the process: the library stays loaded once a Novatel card was opened.
    CNwtGatewayLoader::AddRef();
    if (!m_pModemComm)
        return false;

    bool bOpen = false;
    for (int attempt = 0; attempt < OPEN_ATTEMPTS && !bOpen; ++attempt)
    {
        if (attempt > 0)
        {
            CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Attempting to reset the card and try again...");
            m_pGateway->Call<&CNwtGatewayLoader::m_InitCard_DLL>(FALSE);
            SafeSleep(RESET_SETTLE_MS);
        }
        bOpen = m_pModemComm->OpenComm(port, false, GATEWAY_BAUD, BYTE_SIZE, NO_PARITY, ONE_STOP_BIT) ==
                ERROR_SUCCESS;
    }
    if (!bOpen)
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Init failed");
        m_dwPortError = m_pModemComm->GetLastError();
        return false;
    }

    m_pModemComm->RegisterDeviceNotification(GprsDevice::m_hWnd);
    m_dwGatewayCardType = m_pGateway->Call<&CNwtGatewayLoader::m_GetCardType_DLL>(DWORD{0});
    SetComPortValue(port);
    m_dwBaudRate = DWORD(param);

    m_pModemComm->SetEchoStrip(true);
    if (!Send("AT\r", FixedTimeout(WAKE_TIMEOUT_MS)))
        LeaveDataMode(FixedTimeout(ESCAPE_TIMEOUT_MS), FixedTimeout(WAKE_TIMEOUT_MS));
    if (!Send("ATE0\r", FixedTimeout(ECHO_OFF_TIMEOUT_MS)))
    {
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Error with ATE0");
        return false;
    }
    m_pModemComm->SetEchoStrip(false);
    m_bDeviceReady = 1;
    m_bPortOpen = 1;
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemNovatel: Novatel Gateway Initialized");
    return true;
}

bool GprsModemNovatel::IsDeviceReady()
{
    return m_pGateway && m_pGateway->Ask<&CNwtGatewayLoader::m_SendingATCmdsAllowed_DLL>();
}

void GprsModemNovatel::CloseDevice()
{
    StopConnectThread(
        false, "GprsModemNovatel: WARNING, a connect thread may already be running, attempting to kill it!\n",
        "GprsModemNovatel: CloseDevice!!!, a connect failed to shutdown, something may crash (NOT "
        "Terminating thread)\n");
    m_bDeviceReady = 0;
    if (m_bUsePdnCommand && m_pModemComm && m_pModemComm->IsOpen())
        m_pModemComm->SendCommand("AT$NWPDN=0\r", AT_RESPONSE_OK, PDN_TIMEOUT_MS, true);
    if (m_pGateway)
    {
        if (m_bInRasConnect)
            Disconnect(GprsDevice::m_hWnd, false);
        if (m_pModemComm)
            m_pModemComm->CloseComm();
        m_bPortOpen = 0;
        SafeSleep(CLOSE_SETTLE_MS);
    }
}

void GprsModemNovatel::PreDelete()
{
    CloseDevice();
    GprsModemGeneric::PreDelete();
}

bool GprsModemNovatel::IsSmsOkDuringRasConn()
{
    return true;
}

// --- identity and operator names ----------------------------------------------------------------------

bool GprsModemNovatel::QueryIccId()
{
    if (Query("AT$NWICCID?\r", "$NWICCID", ICCID_TIMEOUT_MS))
        return true;
    return GprsModemGeneric::QueryIccId();
}

AT_PARSER_RESULT_ENUM GprsModemNovatel::ParseNWICCID(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto tokens = ResponseTokens(text, TOKEN_SEPARATORS);
                              if (tokens.size() < 2)
                                  return AT_PARSER_ERROR;
                              SetIccIdValue(tokens[1].c_str());
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemNovatel::ParseCSPN(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              // The name is a quoted text that may hold blanks ("Velnor Mobile"): read
                              // as a field, not cut at the first blank.
                              const auto fields = ReadResponseFields(text ? text : "", "+CSPN");
                              if (fields && !fields->empty())
                              {
                                  SetCarrierValue(CString(std::string((*fields)[0].m_text).c_str()));
                                  return AT_PARSER_DONE;
                              }
                              const auto tokens = ResponseTokens(text, CSPN_SEPARATORS);
                              if (tokens.size() < 2)
                                  return AT_PARSER_ERROR;
                              SetCarrierValue(tokens[1].c_str());
                              return AT_PARSER_DONE;
                          });
}

bool GprsModemNovatel::QueryCarrier()
{
    if (!IsDeviceReady())
        return false;
    if (!IsRadioOn())
    {
        SetCarrierValue("");
        return true;
    }
    if (!Send("AT+COPS=3,0\r", OPERATOR_TIMEOUT_MS) || !Query("AT+COPS?\r", "+COPS", OPERATOR_TIMEOUT_MS))
        return false;
    if (GetCarrierValue().IsEmpty() && !Query("AT+CSPN?\r", "+CSPN", OPERATOR_TIMEOUT_MS))
        return false;
    return true;
}

bool GprsModemNovatel::QueryCarrierInfo()
{
    // Through the gateway an operator read can take minutes, and every command must be answered.
    if (!QueryOperatorFormats(OPERATOR_TIMEOUT_MS, true))
        return false;
    // A card that reports the network only by number has the SIM's provider name to show.
    if (IsRadioOn() && !GetNwkOprIdValue().IsEmpty() && GetCarrierValue().IsEmpty())
        Query("AT+CSPN?\r", "+CSPN", OPERATOR_TIMEOUT_MS);
    return true;
}
