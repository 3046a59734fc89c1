// GprsModemOption: Option's cards with a control port, the access-technology selection, the
// technology in use and the radio switch.
#include "gsm/option/gprs_modem_option.h"

#include "gsm/modem_internal.h"

#include <support/pellum/device_detector.h>

#include <cstring>

using namespace gsm;

namespace
{

constexpr long QUERY_TIMEOUT_MS = 2000;
constexpr long SWITCH_TIMEOUT_MS = 5000;
constexpr int PORT_BUFFER = 20;
constexpr DWORD DESCRIPTION_CHARS = 200;
constexpr DWORD PORT_NAME_CHARS = 40;

// _OPSYS <mode> of each selection, in the card's order.
constexpr SERVICE_SELECTION OPSYS_SELECTIONS[] = {SELECTION_GSM_ONLY, SELECTION_UMTS_ONLY,
                                                  SELECTION_GSM_FIRST, SELECTION_UMTS_FIRST};
constexpr DWORD OPSYS_SUPPORTED =
    SELECTION_GSM_ONLY | SELECTION_UMTS_ONLY | SELECTION_GSM_FIRST | SELECTION_UMTS_FIRST;

// The values of the technology answers.
constexpr long OSSYS_UTRAN = 2;
constexpr long OSSYS_GSM = 0;
constexpr long OCTI_GPRS = 2;
constexpr long OCTI_EDGE = 3;
constexpr long OWCTI_NONE = 0;
constexpr long OWCTI_HIGHEST = 3;

CAtFormatErrorCounter s_opsysErrors;
CAtFormatErrorCounter s_owctiErrors;

} // namespace

const char* const GprsModemOption::CONTROL_PORT_DESCRIPTIONS[] = {
    "GlobeTrotter Module 3G+ Application Interface",
    "GlobeTrotter 3G+ Application Interface",
    "Fusion UMTS Quad-GPRS - 3G Application Interface",
    "Fusion UMTS GPRS WLAN - 3G Application Interface",
    "Vodafone Mobile Connect - 3G Application Interface",
    "GlobeTrotter HSDPA Application Interface",
    "Fusion UMTS GPRS - 3G Application Interface",
    "Vodafone Mobile Connect         - 3G Application Interface",
    nullptr,
};

GprsModemOption::GprsModemOption(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features), m_bControlPortOpen(0)
{
    if (!m_pModemComm)
        return;
    const std::pair<const char*, AT_PARSER> parsers[] = {
        {"_OPSYS", ParseOPSYSTrampoline}, {"_OSSYS", ParseOSSYSTrampoline}, {"_OCTI", ParseOCTITrampoline},
        {"_OWCTI", ParseOWCTITrampoline}, {"_OHCIP", ParseOHCIPTrampoline}, {"_OCBS", ParseOCBSTrampoline},
        {"+CREG", ParseCREGTrampoline},
    };
    for (const auto& [prefix, parser] : parsers)
        m_pModemComm->RegisterParser(prefix, parser, this, nullptr);
}

GprsModemOption::~GprsModemOption() = default;

bool GprsModemOption::OpenDevice(const char* port, long baud)
{
    char buffer[PORT_BUFFER] = {};
    if (GetSecondaryPort(buffer, sizeof buffer))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemOption found secondary port %s", buffer);
        m_bControlPortOpen = 1;
        // Data calls dial on the modem port; this one stays ours.
        m_bReleasePortForDial = 0;
    }
    else
        std::snprintf(buffer, sizeof buffer, "%s", port ? port : "");
    return GprsModemGeneric::OpenDevice(buffer, baud);
}

bool GprsModemOption::GetSecondaryPort(char* port, int size)
{
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemOption::GetSecondaryPort, device class \"Ports\"");
    CDeviceDetector detector;
    detector.SetDeviceClass("Ports");
    detector.ScanDevices(false);
    // The control port is listed after the card's other ports, so the search starts at the end.
    for (int i = int(detector.GetScanCount()) - 1; i >= 0; --i)
    {
        detector.SelectScannedDevice(i);
        char description[DESCRIPTION_CHARS] = {};
        detector.GetDeviceDescription(description, sizeof description);
        CDiagnostic::Logf(LOG_CATEGORY, "GprsModemOption: Found %s", description);
        bool match = false;
        for (const char* const* name = CONTROL_PORT_DESCRIPTIONS; *name && !match; ++name)
            match = std::strcmp(description, *name) == 0;
        if (!match)
            continue;
        char portName[PORT_NAME_CHARS] = {};
        detector.GetRegistryProperty("PortName", portName, sizeof portName, true);
        if (port && size >= 1)
            std::snprintf(port, size_t(size), "%s", portName);
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemOption: Found control port");
        return true;
    }
    CDiagnostic::Log(LOG_CATEGORY, "GprsModemOption: No control port");
    return false;
}

void GprsModemOption::CloseDevice()
{
    CloseDeviceSwitchingRadioOff();
}

void GprsModemOption::PreDelete()
{
    SwitchRadioOffWhenClosed();
    GprsModemGeneric::PreDelete();
}

bool GprsModemOption::IsSmsOkDuringRasConn()
{
    return m_bControlPortOpen;
}

void GprsModemOption::GetConnectionStatistics()
{
    GprsDevice::GetConnectionStatistics();
    QueryService();
}

SERVICE_FEATURES_ENUM GprsModemOption::GetServiceSelection(DWORD* supported)
{
    return ServiceSelectionResult(Query("AT_OPSYS?\r", "_OPSYS", QUERY_TIMEOUT_MS), supported);
}

bool GprsModemOption::SelectService(SERVICE_FEATURES_ENUM service)
{
    DWORD supported = 0;
    const SERVICE_FEATURES_ENUM current = GetServiceSelection(&supported);
    // A selection the card does not offer (or a card that told nothing) is refused, not reported done.
    if (!(supported & service))
        return false;
    if (current == service)
        return true;
    int mode = 0;
    while (mode < int(std::size(OPSYS_SELECTIONS)) && DWORD(OPSYS_SELECTIONS[mode]) != service)
        ++mode;
    if (mode == int(std::size(OPSYS_SELECTIONS)) || !m_pModemComm)
        return false;
    CString command;
    command.Format("AT_OPSYS=%d,2\r", mode);
    return Send(command, QUERY_TIMEOUT_MS);
}

bool GprsModemOption::QueryService()
{
    if (!m_pModemComm)
        return false;
    const bool cell = Query("AT_OCTI?\r", "_OCTI", QUERY_TIMEOUT_MS);
    const bool system = Query("AT_OSSYS?\r", "_OSSYS", QUERY_TIMEOUT_MS);
    const bool hsdpa = Query("AT_OHCIP?\r", "_OHCIP", QUERY_TIMEOUT_MS);
    // Cards without HSUPA do not know _OWCTI; that is no failure.
    Query("AT_OWCTI?\r", "_OWCTI", QUERY_TIMEOUT_MS);
    return cell && system && hsdpa;
}

bool GprsModemOption::QueryRegStatus()
{
    return GprsModemGeneric::QueryRegStatus() && FollowTechnology();
}

bool GprsModemOption::QueryGprsRegStatus()
{
    return GprsModemGeneric::QueryGprsRegStatus() && FollowTechnology();
}

bool GprsModemOption::FollowTechnology()
{
    // Without service there is no technology to ask about.
    if (!(GetServiceTypeValue() & SERVICE_NONE))
        QueryService();
    return true;
}

bool GprsModemOption::QuerySupportedPowerLevel()
{
    if (m_bInRasConnect || !m_pModemComm)
    {
        SetInternalSupportedPowerLevels(0);
        return true;
    }
    const bool result = GprsModemGeneric::QuerySupportedPowerLevel();
    Query("AT_OCBS?\r", "_OCBS", SWITCH_TIMEOUT_MS);
    return result;
}

bool GprsModemOption::QueryPowerLevel()
{
    if (!m_pModemComm)
        return false;
    Query("AT_OCBS?\r", "_OCBS", SWITCH_TIMEOUT_MS);
    // While the switch holds the radio off, +CFUN has nothing to say.
    if (GetPowerLevelValue() == WAN_DEV_POWER_DISABLED)
        return true;
    return GprsModemGeneric::QueryPowerLevel();
}

// --- parsers -------------------------------------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemOption::ParseCREG(const char* text, AT_RESPONSE_ENUM response)
{
    // The card ends its +CREG and +CGREG read results late; the line itself completes the exchange.
    return GprsModemGeneric::ParseCREG(text, response == AT_RESPONSE_LINE ? AT_RESPONSE_OK : response);
}

AT_PARSER_RESULT_ENUM GprsModemOption::ParseOPSYS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const auto mode = TokenValue(FirstLineTokens(text), 1);
            if (!mode)
            {
                m_eServiceSelection = SERVICE_FEATURES_NONE;
                m_dwSupportedServices = 0;
                return s_opsysErrors.Fail(
                    LOG_CATEGORY, "GprsModemOption: Unexpected format in _OPSYS processing: %s", text);
            }
            const bool known = *mode >= 0 && *mode < long(std::size(OPSYS_SELECTIONS));
            m_eServiceSelection = SERVICE_FEATURES_ENUM(known ? OPSYS_SELECTIONS[*mode] : SELECTION_ANY);
            m_dwSupportedServices = OPSYS_SUPPORTED;
            s_opsysErrors.Reset();
            return AT_PARSER_DONE;
        });
}

namespace
{

// A technology bit gained: during a data call the service is the call's GSM marker and that bit alone.
DWORD WithTechnology(DWORD service, DWORD bits, bool connected)
{
    return (connected ? DWORD(SERVICE_GSM) : service) | bits;
}

} // namespace

AT_PARSER_RESULT_ENUM GprsModemOption::ParseOSSYS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const auto system = TokenValue(FirstLineTokens(text), 2);
            if (system == OSSYS_UTRAN)
                ChangeServiceType(
                    [&](DWORD s)
                    { return WithTechnology(s, SERVICE_UTRAN | SERVICE_PACKET, m_bInRasConnect); });
            else if (system == OSSYS_GSM)
                ChangeServiceType([](DWORD s) { return s & ~DWORD(SERVICE_UTRAN); });
            return AT_PARSER_DONE;
        });
}

AT_PARSER_RESULT_ENUM GprsModemOption::ParseOCTI(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto cell = TokenValue(FirstLineTokens(text), 2);
                              const DWORD bits = cell == OCTI_GPRS   ? SERVICE_HSDPA | SERVICE_PACKET
                                                 : cell == OCTI_EDGE ? SERVICE_EDGE | SERVICE_PACKET
                                                                     : 0;
                              if (bits)
                                  ChangeServiceType([&](DWORD s)
                                                    { return WithTechnology(s, bits, m_bInRasConnect); });
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemOption::ParseOHCIP(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const auto hsdpa = TokenValue(FirstLineTokens(text), 1);
            if (hsdpa && *hsdpa != 0)
                ChangeServiceType(
                    [&](DWORD s)
                    { return WithTechnology(s, SERVICE_HSPA | SERVICE_PACKET, m_bInRasConnect); });
            else if (hsdpa)
                ChangeServiceType([](DWORD s) { return s & ~DWORD(SERVICE_HSPA); });
            return AT_PARSER_DONE;
        });
}

AT_PARSER_RESULT_ENUM GprsModemOption::ParseOWCTI(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const std::string_view answer(text);
            const size_t at = answer.find("_OWCTI:");
            const auto cell = at == std::string_view::npos
                                  ? std::nullopt
                                  : TokenValue(FirstLineTokens(answer.substr(at), " :"), 1);
            if (!cell || *cell < OWCTI_NONE || *cell > OWCTI_HIGHEST)
                return s_owctiErrors.Fail(
                    LOG_CATEGORY, "GprsModemGeneric: Unexpected format in OWCTI processing: %s", text);
            s_owctiErrors.Reset();
            ChangeServiceType([&](DWORD s)
                              { return *cell == OWCTI_NONE ? s & ~DWORD(SERVICE_HSPA) : s | SERVICE_HSPA; });
            return AT_PARSER_DONE;
        });
}

AT_PARSER_RESULT_ENUM GprsModemOption::ParseOCBS(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const auto held = TokenValue(FirstLineTokens(text), 2);
                              if (!held)
                                  return AT_PARSER_DONE;
                              SetInternalSupportedPowerLevels(GetInternalSupportedPowerLevels() |
                                                              WAN_DEV_POWER_DISABLED);
                              const WAN_DEV_POWER_LEVEL_ENUM level = GetPowerLevelValue();
                              WAN_DEV_POWER_LEVEL_ENUM next = level;
                              if (*held != 0)
                                  next = WAN_DEV_POWER_DISABLED;
                              else if (level == WAN_DEV_POWER_DISABLED)
                                  next = WAN_DEV_POWER_NONE;
                              if (next != level)
                                  SetPowerLevelValue(next);
                              return AT_PARSER_DONE;
                          });
}
