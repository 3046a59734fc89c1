#include "cdmasdk/novatel/cdma_modem_nwt_evdo.h"

#include "cdma/cdma_internal.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace cdma;

namespace
{

constexpr DWORD NWT_EVDO_CAPABILITIES = 0x7f;
constexpr int SECONDARY_PORT_BAUD = 230400;
constexpr int PORT_NAME_SIZE = 20;
constexpr long WAKE_TIMEOUT_MS = 1000;
constexpr long CSS_TIMEOUT_MS = 1000;
constexpr int AT_PORT_BAUD = 115200;
constexpr int REOPEN_ATTEMPTS = 3;
constexpr DWORD REOPEN_PAUSE_MS = 2000;
constexpr int PHONE_BUFFER_SIZE = 20;
constexpr int MSID_BUFFER_SIZE = 128;
constexpr size_t NAM_TEXT_CHARS = 10;

// Service type words from the library's service code.
constexpr DWORD SERVICE_OTHER = 0x100;
constexpr DWORD SERVICE_1X_DATA = 0x502;
constexpr DWORD SERVICE_EVDO_DATA = 0x902;
constexpr DWORD SERVICE_NO_SERVICE_BIT = 0x1;

// The signal value: 47 and below is full signal, 110 and above none, linear between.
constexpr int SIGNAL_FULL = 47;
constexpr int SIGNAL_SPAN = 63;

// The text of a NAM read, at most ten characters.
CString NamText(const char* buffer, size_t size)
{
    return CString(std::string(buffer, strnlen(buffer, std::min(size, NAM_TEXT_CHARS))).c_str());
}

} // namespace

CdmaModemNwtEvdo::CdmaModemNwtEvdo(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : CdmaModemGeneric(hWnd, features)
{
    m_strTechnology = "CDMA";
    m_bVoiceSupported = 1;
    m_nNumNams = 1;
    m_nActiveNam = 0;
    m_dwCapabilities = NWT_EVDO_CAPABILITIES;
    StoreServiceType(SERVICE_NO_SERVICE);
    // RAS never closes the AT port by itself: Connect and Disconnect close and reopen it.
    m_bReleasePortForDial = 0;
    m_bMessagesRegistered =
        RegisterPortLendingMessages("DevEngineeringMenuToClient", "ClientToDevEngineeringMenu",
                                    m_uMsgFromEngMenu, m_uMsgToEngMenu, "CdmaModemNwtEvdo");
    // The +CSS parser of the generic driver reaches this class's override already.
    if (m_pModemComm)
        m_pModemComm->RegisterParser("+IOTA", ParseIOTATrampoline, this, &m_codeIOTA);
}

CdmaModemNwtEvdo::~CdmaModemNwtEvdo()
{
    // The binding stays: it lives as long as the process.
    CloseSecondaryPort();
}

void CdmaModemNwtEvdo::CloseSecondaryPort()
{
    if (!m_bSecondaryPortOpen || m_pLoader == nullptr)
        return;
    const int status = m_pLoader->CloseSecondaryPort();
    if (status != 0)
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: CloseSecondaryPort failed (%d)", status);
    m_bSecondaryPortOpen = false;
}

void CdmaModemNwtEvdo::CloseDevice()
{
    CloseSecondaryPort();
    CdmaModemGeneric::CloseDevice();
}

void CdmaModemNwtEvdo::PreDelete()
{
    CloseDevice();
    if (m_bInRasConnect)
        Disconnect(GprsDevice::m_hWnd, false);
    CloseSecondaryPort();
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: destructor done");
    CdmaModemGeneric::PreDelete();
}

bool CdmaModemNwtEvdo::OpenDevice(const char* port, long baud)
{
    m_pLoader = CNwtEvdoLoader::GetInstance();
    if (m_pLoader == nullptr)
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: Failed to load EVDO interface");
        return false;
    }
    auto initFailed = []
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: Init failed");
        return false;
    };
    if (!m_bSecondaryPortOpen)
    {
        char portName[PORT_NAME_SIZE] = {};
        const int status = m_pLoader->OpenSecondaryPort(SECONDARY_PORT_BAUD, portName, PORT_NAME_SIZE);
        if (status != 0)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: Couldn't get secondary port number (%d)",
                              status);
            return initFailed();
        }
        m_bSecondaryPortOpen = true;
    }
    if (!CdmaModemGeneric::OpenDevice(port, baud))
        return initFailed();
    if (!WakeFromDataMode(WAKE_TIMEOUT_MS))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: Error with ATE0");
        return initFailed();
    }
    ReportIotaAtOpen();
    GetLastMipError();
    CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo: Novatel modem Initialized");
    return true;
}

bool CdmaModemNwtEvdo::QueryRssi()
{
    if (m_pLoader == nullptr)
        return false;
    NWT_NETWORK_SERVICE_INFO info = {};
    const int status = m_pLoader->GetNetworkServiceInfo(&info);
    if (status != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: GetNetworkServiceInfo failed (%d)", status);
        return false;
    }
    DWORD serviceType = SERVICE_OTHER;
    switch (info.dwServiceCode)
    {
    case NWT_SERVICE_NONE:
        serviceType = SERVICE_NO_SERVICE;
        m_dwRegStatus = REG_STATUS_NOT_REGISTERED;
        m_dwGprsRegStatus = REG_STATUS_NOT_REGISTERED;
        break;
    case NWT_SERVICE_1X_DATA:
        serviceType = SERVICE_1X_DATA;
        break;
    case NWT_SERVICE_EVDO_DATA:
        serviceType = SERVICE_EVDO_DATA;
        break;
    default:
        break;
    }
    // While a call is up, the service word shows the call, not the idle registration.
    if (!m_bInRasConnect && (serviceType & SERVICE_NO_SERVICE_BIT) == 0)
    {
        serviceType |= SERVICE_CIRCUIT_BIT;
        m_dwRegStatus = info.dwRoaming != 0 ? REG_STATUS_ROAMING : REG_STATUS_HOME;
    }
    const int signal = int(info.dwSignal);
    // The library's 32-bit value is not bounded, so the scale is taken in 64 bits: a weak value far
    // beyond the scale reads as no signal instead of wrapping round to full signal.
    const long long scaled =
        100 + ((SIGNAL_FULL - static_cast<long long>(info.dwSignal)) * 100) / SIGNAL_SPAN;
    const int percent = static_cast<int>(std::clamp<long long>(scaled, 0, 100));
    FastLock();
    m_dwServiceType = serviceType;
    m_nRssiDbm = signal;
    m_dwSignalPercent = DWORD(percent);
    FastUnlock();
    return true;
}

bool CdmaModemNwtEvdo::QueryRegStatus()
{
    if (IsIotaActive(nullptr))
    {
        m_dwRegStatus = REG_STATUS_ACTIVATION;
        FastLock();
        m_dwServiceType = SERVICE_PROVISIONING;
        FastUnlock();
        return true;
    }
    QueryRssi();
    if (!IsDeviceReady())
        return false;
    if (!SendWithParser("AT+CSS?\r", CSS_TIMEOUT_MS, ParseCSSTrampoline, m_codeCSS))
    {
        CDiagnostic::Log(LOG_CATEGORY, "CdmaModemNwtEvdo:: AT+CSS failed");
        return false;
    }
    if (m_dwRegStatus == REG_STATUS_HOME)
        GetStatus();
    return true;
}

AT_PARSER_RESULT_ENUM CdmaModemNwtEvdo::ParseCSS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto tokens = SplitTokens(UpperCase(AnswerBody(text)), " ,\r\n");
                              auto at = std::find(tokens.begin(), tokens.end(), "+CSS:");
                              if (at != tokens.end())
                                  ++at;
                              std::string id;
                              if (at != tokens.end() && !at->empty() && (*at)[0] == '?')
                              {
                                  // No band class: the SID follows at once.
                                  if (at + 1 != tokens.end())
                                      id = at[1];
                              }
                              else
                              {
                                  // Band class, band, SID.
                                  if (at == tokens.end() || at + 1 == tokens.end() || at + 2 == tokens.end())
                                      return FormatError(
                                          "CdmaModemNwtEvdo: unexpected format for AT+CSS: No NwkOprId '%s'",
                                          text);
                                  id = at[2];
                              }
                              CString sid(id.c_str());
                              if (sid == NO_SID)
                                  sid.Empty();
                              SetNwkOprIdValue(sid);
                              SetCarrierValue(sid);
                              return AT_PARSER_DONE;
                          });
}

bool CdmaModemNwtEvdo::QueryRevisionNumber()
{
    if (m_pLoader == nullptr)
        return true;
    NWT_SOFTWARE_VERSION version = {};
    int status = m_pLoader->Diag_Get_Software_Version(&version);
    if (status != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: Diag_Get_Software_Version failed (%d)", status);
        return true;
    }
    auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
    const std::string release = text(version.szRelease, sizeof version.szRelease);
    CString value;
    value.Format("%d", int(version.wVersion));
    SetFwVersionValue(value);
    value.Format("%d, %s", int(version.wVersion), release.c_str());
    SetRevisionNumberIdentityValue(value);
    value.Format("%s, %s", text(version.szBuildDate, sizeof version.szBuildDate).c_str(),
                 text(version.szBuildTime, sizeof version.szBuildTime).c_str());
    SetRevisionBuildDateValue(value);

    DWORD buildId = 0;
    DWORD other = 0;
    status = m_pLoader->Diag_Ext_Build_ID(&buildId, &other);
    if (status != 0)
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: Diag_Ext_Build_ID failed (%d)", status);
    else
    {
        value.Format("%u", unsigned(buildId));
        SetHwVersionValue(value);
    }
    return true;
}

CString CdmaModemNwtEvdo::ReadNam(NAM_READ read, const char* entry, int size)
{
    char buffer[MSID_BUFFER_SIZE] = {};
    size = std::min(size, MSID_BUFFER_SIZE);
    const int status = (m_pLoader->*read)(buffer, size);
    if (status != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: %s failed (%d)", entry, status);
        // What a failed read left in the buffer is no value.
        return CString();
    }
    return NamText(buffer, size_t(size));
}

CString CdmaModemNwtEvdo::GetPhoneNum()
{
    if (m_pLoader == nullptr)
        return CString();
    return ReadNam(&CNwtEvdoLoader::nam_directory_number_read, "nam_directory_number_read",
                   PHONE_BUFFER_SIZE);
}

CString CdmaModemNwtEvdo::GetMSID()
{
    if (m_pLoader == nullptr || !m_bSecondaryPortOpen)
        return CString();
    return ReadNam(&CNwtEvdoLoader::nam_min1_min2_read, "nam_min1_min2_read", MSID_BUFFER_SIZE);
}

bool CdmaModemNwtEvdo::QuerySubNumber()
{
    SetSubNumberValue(GetPhoneNum());
    return true;
}

bool CdmaModemNwtEvdo::QueryCardInfo(bool reset)
{
    return QueryCardInfoByMsid(reset);
}

bool CdmaModemNwtEvdo::GetStatus()
{
    if (m_pLoader == nullptr || !m_bSecondaryPortOpen)
        return false;
    m_dwLastMipError = 0;
    BYTE error = 0;
    const int status = m_pLoader->mip_error_code_get(&error);
    if (status != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "CdmaModemNwtEvdo: mip_error_code_get failed (%d)", status);
        return false;
    }
    m_dwLastMipError = error;
    return true;
}

UINT CdmaModemNwtEvdo::GetLastMipError()
{
    return GetStatus() ? m_dwLastMipError : 0;
}

bool CdmaModemNwtEvdo::Connect(HWND hWnd)
{
    if (m_pActiveProfile == nullptr)
    {
        CDiagnostic::Log(LOG_CATEGORY, "Connect: Error, no profile defined!");
        return false;
    }
    // The AT port goes to RAS; the library's second port stays open.
    return ConnectOverAtPort(hWnd, AT_PORT_BAUD);
}

bool CdmaModemNwtEvdo::Disconnect(HWND hWnd, bool reopen)
{
    // The generic hang-up puts the idle service type back first. A port that cannot be opened again
    // leaves the driver closed; the hang-up still reports its own result.
    const bool result = CdmaModemGeneric::Disconnect(hWnd, reopen);
    ReopenAtPortAfterCall(REOPEN_ATTEMPTS, REOPEN_PAUSE_MS, AT_PORT_BAUD);
    return result;
}

long CdmaModemNwtEvdo::DriverWindowProc(UINT message, UINT wParam, long)
{
    // The second port goes with the AT port: CloseDevice closes both, OpenDevice opens both.
    if (m_bMessagesRegistered && message == m_uMsgFromEngMenu)
        LendPortToMenu(wParam, m_uMsgToEngMenu, "CdmaModemNwtEvdo");
    return 0;
}
