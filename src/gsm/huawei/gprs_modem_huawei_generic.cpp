// GprsModemHuaweiGeneric: registration and service type from ^SYSINFO, technology selection and band
// through ^SYSCFG, the hardware version from ^HWVER.
#include "gsm/huawei/gprs_modem_huawei_generic.h"

#include "gsm/modem_internal.h"

#include <cstdlib>
#include <strings.h>

using namespace gsm;

namespace
{

constexpr long COMMAND_TIMEOUT_MS = 5000;
constexpr DWORD ALL_SELECTIONS =
    SELECTION_ANY | SELECTION_GSM_ONLY | SELECTION_UMTS_ONLY | SELECTION_GSM_FIRST | SELECTION_UMTS_FIRST;

// ^SYSCFG <mode> and <acqorder> of each selection.
struct SYSCFG_ROW
{
    SERVICE_SELECTION selection;
    unsigned mode;
    unsigned order;
};
constexpr SYSCFG_ROW SYSCFG_SELECTIONS[] = {
    {SELECTION_ANY, 2, 0},       {SELECTION_GSM_ONLY, 13, 0},  {SELECTION_UMTS_ONLY, 14, 0},
    {SELECTION_GSM_FIRST, 2, 1}, {SELECTION_UMTS_FIRST, 2, 2},
};
constexpr long SYSCFG_MODE_AUTOMATIC = 2;
constexpr long SYSCFG_MODE_UNCHANGED = 0;
constexpr long SYSCFG_ORDER_UNCHANGED = 3;
// A selection command leaves the band alone (40000000), allows roaming (2) and both domains (4).
constexpr unsigned SYSCFG_BAND_UNCHANGED = 40000000;
constexpr unsigned SYSCFG_ROAMING = 2;
constexpr unsigned SYSCFG_DOMAIN = 4;
// A band command keeps the selection: mode 16 and order 3 leave both unchanged.
constexpr unsigned SYSCFG_MODE_KEEP = 16;
constexpr unsigned SYSCFG_ORDER_KEEP = 3;

// ^SYSCFG band masks of the bands.
struct BAND_ROW
{
    E_FREQ_BAND band;
    const char* mask;
};
constexpr BAND_ROW BAND_MASKS[] = {
    {FREQ_BAND_FIRST, "200000"},
    {FREQ_BAND_SECOND, "80"},
    {FREQ_BAND_ALL, "3FFFFFFF"},
};

// ^SYSINFO <srv_status>, <srv_domain>, <roam_status>, <sys_mode>, ..., <sys_submode>.
enum SYSINFO_FIELD : size_t
{
    SYSINFO_DOMAIN = 1,
    SYSINFO_ROAMING = 2,
    SYSINFO_SYSTEM = 3,
    SYSINFO_SUBMODE = 6,
    SYSINFO_FIELDS_NEEDED = 4,
};
enum SYSINFO_DOMAIN_VALUE : long
{
    DOMAIN_NONE = 0,
    DOMAIN_CIRCUIT = 1,
    DOMAIN_PACKET = 2,
    DOMAIN_BOTH = 3,
    DOMAIN_SEARCHING = 4,
};
enum SYSINFO_SYSTEM_VALUE : long
{
    SYSTEM_NONE = 0,
    SYSTEM_GSM = 3,
    SYSTEM_WCDMA = 5,
};
// The technology bit of each <sys_submode>, 0 to 5.
constexpr DWORD SUBMODE_BITS[] = {SERVICE_NONE, SERVICE_GSM,   SERVICE_HSDPA,
                                  SERVICE_EDGE, SERVICE_UTRAN, SERVICE_HSPA};

// The comma-separated fields of an answer after its name, on its first line.
std::vector<std::string> CaretFields(const char* text, std::string_view name)
{
    return SplitKeepEmpty(FirstLine(TextAfter(text, name)), ",");
}

// A field read as C's atoi does: leading blanks allowed, text that is no number 0.
long FieldNumber(const std::vector<std::string>& fields, size_t index)
{
    return std::atol(fields[index].c_str());
}

} // namespace

GprsModemHuaweiGeneric::GprsModemHuaweiGeneric(HWND hWnd, const DEVICE_FEATURE_STRUCT* features)
    : GprsModemGeneric(hWnd, features)
{
    m_bSecondaryPortOpen = 0;
    if (!m_pModemComm)
        return;
    m_pModemComm->RegisterParser("^HWVER", ParseHWVERTrampoline, this, nullptr);
    m_pModemComm->RegisterParser("^SYSINFO", ParseSYSINFOTrampoline, this, nullptr);
    m_pModemComm->RegisterParser("^SYSCFG", ParseSYSCFGTrampoline, this, nullptr);
}

GprsModemHuaweiGeneric::~GprsModemHuaweiGeneric() = default;

void GprsModemHuaweiGeneric::CloseDevice()
{
    CloseDeviceSwitchingRadioOff();
}

bool GprsModemHuaweiGeneric::IsSmsOkDuringRasConn()
{
    return m_bSecondaryPortOpen;
}

void GprsModemHuaweiGeneric::GetConnectionStatistics()
{
    GprsDevice::GetConnectionStatistics();
    if (m_bReleasePortForDial)
        CDiagnostic::Log(LOG_CATEGORY, "GprsModemHuaweiGeneric:: device was opened using primary port, can "
                                       "not get specific connection mode");
    else
        QueryRegStatus();
}

bool GprsModemHuaweiGeneric::QueryRevisionNumber()
{
    const bool result = GprsModemGeneric::QueryRevisionNumber();
    Query("AT^HWVER\r", "^HWVER", COMMAND_TIMEOUT_MS);
    return result;
}

bool GprsModemHuaweiGeneric::QueryRegStatus()
{
    if (!m_bCregQuery)
        return true;
    if (m_pModemComm && Query("AT^SYSINFO\r", "^SYSINFO", COMMAND_TIMEOUT_MS))
        return true;
    if (m_bInRegistrationFallback)
        return GprsModemGeneric::QueryRegStatus();
    m_bInRegistrationFallback = true;
    const bool result = GprsModemGeneric::QueryRegStatus();
    m_bInRegistrationFallback = false;
    return result;
}

bool GprsModemHuaweiGeneric::QueryGprsRegStatus()
{
    // Inside the fallback the packet side must answer for itself, or the two sides ask each other on.
    if (m_bInRegistrationFallback)
        return GprsModemGeneric::QueryGprsRegStatus();
    QueryRegStatus();
    m_dwGprsRegStatus = (GetServiceTypeValue() & SERVICE_PACKET) ? m_dwRegStatus : DWORD(REG_SEARCHING);
    return true;
}

SERVICE_FEATURES_ENUM GprsModemHuaweiGeneric::GetServiceSelection(DWORD* supported)
{
    if (!m_bPortOpen)
        return SERVICE_FEATURES_NONE;
    const bool answered = Query("AT^SYSCFG?\r", "^SYSCFG", COMMAND_TIMEOUT_MS);
    // The card takes every selection; its answer carries only the one in force.
    if (answered)
        m_dwSupportedServices = ALL_SELECTIONS;
    return ServiceSelectionResult(answered, supported);
}

bool GprsModemHuaweiGeneric::SelectService(SERVICE_FEATURES_ENUM service)
{
    if (!m_bPortOpen)
        return false;
    DWORD supported = 0;
    const SERVICE_FEATURES_ENUM current = GetServiceSelection(&supported);
    if (current == service)
        return true;
    if (current == SERVICE_FEATURES_NONE || !(supported & service))
        return false;
    unsigned mode = service;
    unsigned order = service;
    for (const SYSCFG_ROW& row : SYSCFG_SELECTIONS)
        if (DWORD(row.selection) == service)
        {
            mode = row.mode;
            order = row.order;
        }
    CString command;
    command.Format("AT^SYSCFG=%u,%u,%u,%u,%u\r", mode, order, SYSCFG_BAND_UNCHANGED, SYSCFG_ROAMING,
                   SYSCFG_DOMAIN);
    if (!Send(command, COMMAND_TIMEOUT_MS))
        return false;
    // A card may take the command and keep its old mode.
    if (GetServiceSelection(nullptr) == service)
        return true;
    CDiagnostic::Logf(LOG_CATEGORY, "GprsModemHuaweiGeneric:: Failed to select service type 0%0x",
                      unsigned(service));
    return false;
}

bool GprsModemHuaweiGeneric::QueryGsmBand()
{
    return Query("AT^SYSCFG?\r", "^SYSCFG", COMMAND_TIMEOUT_MS);
}

bool GprsModemHuaweiGeneric::SetGsmBand(E_FREQ_BAND band)
{
    if (!m_bPortOpen || band == FREQ_BAND_NONE)
        return false;
    const char* mask = "";
    for (const BAND_ROW& row : BAND_MASKS)
        if (row.band == band)
            mask = row.mask;
    CString command;
    command.Format("AT^SYSCFG=%u,%u,%s,%u,%u\r", SYSCFG_MODE_KEEP, SYSCFG_ORDER_KEEP, mask, SYSCFG_ROAMING,
                   SYSCFG_DOMAIN);
    return SetBandAndReadBack(command, COMMAND_TIMEOUT_MS) && m_eGsmBand == band;
}

// --- parsers -------------------------------------------------------------------------------------------

AT_PARSER_RESULT_ENUM GprsModemHuaweiGeneric::ParseHWVER(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(response,
                          [&]
                          {
                              const std::string version =
                                  Trimmed(FirstLine(TextAfter(text, "^HWVER:")), "\" ");
                              SetHwVersionValue(version.c_str());
                              return AT_PARSER_DONE;
                          });
}

AT_PARSER_RESULT_ENUM GprsModemHuaweiGeneric::ParseSYSINFO(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const std::vector<std::string> fields = CaretFields(text, "^SYSINFO:");
            // An answer without the service domain, roaming and system fields tells nothing; the query
            // fails, so that the generic registration answers instead.
            if (fields.size() < SYSINFO_FIELDS_NEEDED)
                return AT_PARSER_ERROR;
            const bool connected = m_bInRasConnect;
            m_dwRegStatus = REG_SEARCHING;
            DWORD service = SERVICE_NONE;
            switch (FieldNumber(fields, SYSINFO_DOMAIN))
            {
            case DOMAIN_NONE:
                m_dwRegStatus = REG_NOT_REGISTERED;
                break;
            case DOMAIN_CIRCUIT:
                service = SERVICE_CIRCUIT;
                break;
            case DOMAIN_PACKET:
                service = SERVICE_PACKET;
                break;
            case DOMAIN_BOTH:
                // A data call holds the circuit side.
                service = connected ? DWORD(SERVICE_PACKET) : DWORD(SERVICE_CIRCUIT | SERVICE_PACKET);
                break;
            default: // searching, or a value the card should not send: no service
                break;
            }
            if (!(service & SERVICE_NONE))
            {
                m_dwRegStatus = FieldNumber(fields, SYSINFO_ROAMING) != 0 ? REG_ROAMING : REG_HOME;
                switch (FieldNumber(fields, SYSINFO_SYSTEM))
                {
                case SYSTEM_NONE:
                    m_dwRegStatus = REG_NOT_REGISTERED;
                    service = SERVICE_NONE;
                    break;
                case SYSTEM_GSM:
                    service |= SERVICE_GSM;
                    break;
                case SYSTEM_WCDMA:
                    service |= SERVICE_UTRAN;
                    break;
                default:
                    break;
                }
            }
            if (fields.size() > SYSINFO_SUBMODE)
            {
                const long submode = FieldNumber(fields, SYSINFO_SUBMODE);
                // A sub-mode outside the table adds no technology.
                const DWORD bit =
                    submode >= 0 && submode < long(std::size(SUBMODE_BITS)) ? SUBMODE_BITS[submode] : 0;
                service = connected ? bit | SERVICE_GSM : service | bit;
            }
            SetServiceTypeValue(service);
            return AT_PARSER_DONE;
        });
}

AT_PARSER_RESULT_ENUM GprsModemHuaweiGeneric::ParseSYSCFG(const char* text, AT_RESPONSE_ENUM response)
{
    return ParseAtFinalOk(
        response,
        [&]
        {
            const std::vector<std::string> fields = CaretFields(text, "^SYSCFG:");
            auto number = [&](size_t index) -> std::optional<long>
            { return index < fields.size() ? DecimalValue(fields[index]) : std::nullopt; };
            const DWORD previous = m_eServiceSelection;

            DWORD technology = SELECTION_ANY;
            const auto mode = number(0);
            if (mode == SYSCFG_MODE_UNCHANGED)
                technology = previous == SELECTION_GSM_ONLY || previous == SELECTION_UMTS_ONLY
                                 ? previous
                                 : SELECTION_ANY;
            else
                for (const SYSCFG_ROW& row : SYSCFG_SELECTIONS)
                    if (row.order == 0 && mode == long(row.mode))
                        technology = row.selection;

            const auto order = number(1);
            DWORD selection;
            if (order == SYSCFG_ORDER_UNCHANGED)
                selection = previous == SELECTION_GSM_FIRST || previous == SELECTION_UMTS_FIRST
                                ? previous
                                : SELECTION_ANY;
            else
            {
                DWORD preference = SELECTION_ANY;
                for (const SYSCFG_ROW& row : SYSCFG_SELECTIONS)
                    if (row.mode == SYSCFG_MODE_AUTOMATIC && order == long(row.order))
                        preference = row.selection;
                selection = technology == SELECTION_ANY ? preference : technology;
            }
            m_eServiceSelection = SERVICE_FEATURES_ENUM(selection);

            const std::string band = fields.size() > 2 ? Trimmed(fields[2], " \"") : std::string();
            m_eGsmBand = FREQ_BAND_SECOND;
            for (const BAND_ROW& row : BAND_MASKS)
                if (row.band != FREQ_BAND_SECOND && strcasecmp(band.c_str(), row.mask) == 0)
                    m_eGsmBand = row.band;
            return AT_PARSER_DONE;
        });
}
