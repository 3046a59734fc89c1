// GprsModemNovatel: radio power ($NWWDIS), access technology ($NWRAT), the technology in use ($CNTI)
// and the service type that registration and the statistics derive from them.
#include "gsm/novatel/novatel_internal.h"

#include <cctype>

using namespace gsm;
using namespace gsm::novatel;

namespace
{

constexpr long POWER_TIMEOUT_MS = 5000;
constexpr long RAT_TIMEOUT_MS = 2000;
constexpr long CNTI_TIMEOUT_MS = 2000;
// What the card offers through $NWWDIS: on, low power and the hardware switch.
constexpr DWORD NWWDIS_POWER_LEVELS = WAN_DEV_POWER_DISABLED | WAN_DEV_POWER_OFF | WAN_DEV_POWER_ON;

// $NWRAT selections: automatic, GSM only, UMTS only; a good answer offers all three.
constexpr DWORD RAT_AUTOMATIC = 1;
constexpr DWORD RAT_GSM_ONLY = 2;
constexpr DWORD RAT_UMTS_ONLY = 4;
constexpr DWORD RAT_ALL = RAT_AUTOMATIC | RAT_GSM_ONLY | RAT_UMTS_ONLY;
constexpr char RAT_TEST_ANSWER[] = "$NWRAT: (";

// The service-type value of each $NWRAT network field.
constexpr DWORD RAT_SERVICE_TYPES[] = {
    SERVICE_GSM_NONE,                                               // 0 no service
    SERVICE_GSM | SERVICE_CIRCUIT,                                  // 1 GSM circuit
    SERVICE_UTRAN | SERVICE_GSM | SERVICE_PACKET,                   // 2 UMTS packet
    SERVICE_UTRAN | SERVICE_GSM | SERVICE_PACKET | SERVICE_CIRCUIT, // 3 UMTS both
    SERVICE_GSM | SERVICE_CIRCUIT,                                  // 4 UMTS circuit
    SERVICE_GSM | SERVICE_PACKET,                                   // 5 GSM packet
    SERVICE_GSM | SERVICE_PACKET | SERVICE_CIRCUIT,                 // 6 GSM both
};

// $CNTI technology names by their first letter: GPRS, EDGE, UMTS, HSDPA.
struct CNTI_TECHNOLOGY
{
    char initial;
    DWORD bit;
};
constexpr CNTI_TECHNOLOGY CNTI_TECHNOLOGIES[] = {
    {'G', 0x20},
    {'E', 0x40},
    {'U', 0x10000},
    {'H', 0x20000},
};

CAtFormatErrorCounter g_nwratErrors;
// The last $NWRAT mode and value that any Novatel device read.
DWORD g_lastRatMode = 0;
DWORD g_lastRatServiceType = 0;

bool IsSettingToken(const std::string& token, char initial)
{
    return token.size() >= 4 && token[0] == initial && token[2] == '=' &&
           std::isdigit(static_cast<unsigned char>(token[3]));
}

} // namespace

// --- radio power ------------------------------------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemNovatel::ParseNWWDIS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto tokens = ResponseTokens(text, TOKEN_SEPARATORS);
                              if (tokens.size() < 3 || !IsSettingToken(tokens[1], 'H') ||
                                  !IsSettingToken(tokens[2], 'S'))
                                  return AT_PARSER_ERROR;
                              WAN_DEV_POWER_LEVEL_ENUM level = WAN_DEV_POWER_ON;
                              if (tokens[1][3] == '0')
                                  level = WAN_DEV_POWER_DISABLED; // switched off by hardware
                              else if (tokens[2][3] == '0')
                                  level = WAN_DEV_POWER_OFF;
                              m_bNwwdisSupported = 1;
                              SetPowerLevelValue(level);
                              return AT_PARSER_DONE;
                          });
}

bool GprsModemNovatel::QuerySupportedPowerLevel()
{
    if (m_bInRasConnect || !m_pModemComm)
    {
        SetSupportedPowerLevelValue(0);
        return true;
    }
    if (!m_bNwwdisSupported && !Query("AT$NWWDIS?\r", "$NWWDIS", POWER_TIMEOUT_MS))
        GprsModemGeneric::QuerySupportedPowerLevel();
    if (m_bNwwdisSupported)
        SetSupportedPowerLevelValue(NWWDIS_POWER_LEVELS);
    return true;
}

bool GprsModemNovatel::QueryPowerLevel()
{
    if (!m_bNwwdisSupported)
        return GprsModemGeneric::QueryPowerLevel();
    return QueryPowerState("AT$NWWDIS?\r", "$NWWDIS");
}

WAN_RESULT_ENUM GprsModemNovatel::SetPowerLevel(WAN_DEV_POWER_LEVEL_ENUM level)
{
    if (!m_bNwwdisSupported)
        return GprsModemGeneric::SetPowerLevel(level);
    if (!m_pModemComm || m_bInRasConnect || (GetPowerLevelValue() & WAN_DEV_POWER_DISABLED))
        return WAN_RESULT_FAILED;
    m_eRequestedPowerLevel = level;
    const char* command = level == WAN_DEV_POWER_ON    ? "AT$NWWDIS=1\r"
                          : level == WAN_DEV_POWER_OFF ? "AT$NWWDIS=0\r"
                                                       : nullptr;
    if (command && Send(command, POWER_TIMEOUT_MS))
        return WAN_RESULT_OK;
    m_eRequestedPowerLevel = WAN_DEV_POWER_NONE;
    return WAN_RESULT_FAILED;
}

// --- access technology ------------------------------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemNovatel::ParseNWRAT(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const std::string line(FirstLine(text ? text : ""));
            if (line.starts_with(RAT_TEST_ANSWER))
            {
                m_dwRatSupported = RAT_ALL;
                return AT_PARSER_DONE;
            }
            const auto tokens = ResponseTokens(text, TOKEN_SEPARATORS);
            const DWORD mode = tokens.size() > 1 ? std::strtoul(tokens[1].c_str(), nullptr, 10) : 0;
            const DWORD network = tokens.size() > 3 ? std::strtoul(tokens[3].c_str(), nullptr, 10)
                                                    : DWORD(std::size(RAT_SERVICE_TYPES));
            if (tokens.size() < 4 || network >= std::size(RAT_SERVICE_TYPES))
            {
                m_dwRatSelection = SERVICE_FEATURES_NONE;
                m_dwRatSupported = 0;
                m_dwRatServiceType = SERVICE_GSM_NONE;
                return g_nwratErrors.Fail(LOG_CATEGORY,
                                          "GprsModemNovatel: Unexpected format in $NWRAT processing: %s",
                                          text ? text : "");
            }
            g_nwratErrors.Reset();
            const DWORD selection = mode == 1 ? RAT_GSM_ONLY : mode == 2 ? RAT_UMTS_ONLY : RAT_AUTOMATIC;
            m_dwRatSelection = static_cast<SERVICE_FEATURES_ENUM>(selection);
            m_dwRatServiceType = RAT_SERVICE_TYPES[network];
            m_dwRatSupported = RAT_ALL;
            if (mode != g_lastRatMode || m_dwRatServiceType != g_lastRatServiceType)
            {
                g_lastRatMode = mode;
                g_lastRatServiceType = m_dwRatServiceType;
                CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNovatel: NWRAT change (%u, 0x%04X)", unsigned(mode),
                                  unsigned(m_dwRatServiceType));
            }
            return AT_PARSER_DONE;
        });
}

DWORD GprsModemNovatel::RatServiceTypeNow() const
{
    if (!m_bInRasConnect)
        return m_dwRatServiceType;
    return (m_dwRatServiceType & SERVICE_PACKET) ? m_dwRatServiceType & ~SERVICE_CIRCUIT
                                                 : SERVICE_GSM | SERVICE_CIRCUIT;
}

bool GprsModemNovatel::QueryRAT(SERVICE_FEATURES_ENUM* pSelection, DWORD* pSupported, DWORD* pServiceType)
{
    if (!IsRadioOn())
        return false;
    const bool bAnswered = Query("AT$NWRAT?\r", "$NWRAT", RAT_TIMEOUT_MS);
    if (pSelection)
        *pSelection = bAnswered ? m_dwRatSelection : SERVICE_FEATURES_NONE;
    if (pSupported)
        *pSupported = bAnswered ? m_dwRatSupported : 0;
    if (pServiceType)
        *pServiceType = bAnswered ? RatServiceTypeNow() : SERVICE_GSM_NONE;
    return bAnswered;
}

SERVICE_FEATURES_ENUM GprsModemNovatel::GetServiceSelection(DWORD* supported)
{
    const bool bAnswered = IsRadioOn() && Query("AT$NWRAT?\r", "$NWRAT", RAT_TIMEOUT_MS);
    if (supported)
        *supported = bAnswered ? m_dwRatSupported : 0;
    return bAnswered ? m_dwRatSelection : SERVICE_FEATURES_NONE;
}

bool GprsModemNovatel::SelectService(SERVICE_FEATURES_ENUM service)
{
    DWORD supported = 0;
    const SERVICE_FEATURES_ENUM current = GetServiceSelection(&supported);
    if ((service & ~supported) != 0)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemNovatel: SelectService unsupported 0x%04X",
                          unsigned(service));
        return false;
    }
    if (current == SERVICE_FEATURES_NONE || current == service)
        return true;
    const int mode = service == RAT_AUTOMATIC   ? 0
                     : service == RAT_GSM_ONLY  ? 1
                     : service == RAT_UMTS_ONLY ? 2
                                                : -1;
    if (mode < 0)
        return false;
    CString command;
    command.Format("AT$NWRAT=%d,2\r", mode);
    return Send(command, RAT_TIMEOUT_MS);
}

// --- technology in use and the service type ---------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemNovatel::ParseCNTI(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              m_bCntiSupported = 1;
                              const auto tokens = ResponseTokens(text, " :,");
                              if (tokens.size() < 3)
                                  return AT_PARSER_DONE;
                              DWORD service = 0;
                              for (size_t i = 2; i < tokens.size(); ++i)
                                  for (const CNTI_TECHNOLOGY& technology : CNTI_TECHNOLOGIES)
                                      if (tokens[i][0] == technology.initial)
                                          service += technology.bit;
                              if (service != 0)
                                  service += SERVICE_PACKET;
                              if (!(m_bInRasConnect && service != 0))
                                  service += SERVICE_CIRCUIT;
                              SetServiceTypeValue(service + SERVICE_GSM);
                              return AT_PARSER_DONE;
                          });
}

bool GprsModemNovatel::QueryService()
{
    return Query(m_bInRasConnect ? "AT$CNTI=0\r" : "AT$CNTI=1\r", "$CNTI", CNTI_TIMEOUT_MS);
}

bool GprsModemNovatel::QueryRegStatus()
{
    return GprsModemGeneric::QueryRegStatus() && RefineServiceType();
}

bool GprsModemNovatel::QueryGprsRegStatus()
{
    return GprsModemGeneric::QueryGprsRegStatus() && RefineServiceType();
}

bool GprsModemNovatel::RefineServiceType()
{
    if (GetServiceTypeValue() & SERVICE_NONE)
        return true;
    QueryService();
    DWORD serviceType = 0;
    if (!m_bCntiSupported && QueryRAT(nullptr, nullptr, &serviceType))
        SetServiceTypeValue(serviceType);
    return true;
}

void GprsModemNovatel::GetConnectionStatistics()
{
    GprsDevice::GetConnectionStatistics();
    QueryService();
    if (m_bCntiSupported || !IsRadioOn() || !Query("AT$NWRAT?\r", "$NWRAT", RAT_TIMEOUT_MS))
        return;
    const DWORD serviceType = RatServiceTypeNow();
    const DWORD current = GetServiceTypeValue();
    if (serviceType != current)
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Service type changed from 0x%04X to 0x%04X", unsigned(current),
                          unsigned(serviceType));
        SetServiceTypeValue(serviceType);
    }
}
