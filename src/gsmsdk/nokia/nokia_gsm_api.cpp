// Nokia's WWAN SDK: loading, the version line, the entry table and the result names.
#include "gsmsdk/nokia/nokia_gsm_api.h"

#include "device/sdk/library_binding.h"
#include "support/sondrel/diagnostic.h"

#include <iterator>

namespace
{

constexpr const char* LOG_CATEGORY = "GSM DEVICE";
constexpr char kWwanLibraryName[] = "WwanSDK.dll";

// An optional entry that is missing is not logged.
constexpr VENDOR_LIBRARY_LOG kLog = {
    .pszCategory = LOG_CATEGORY,
    .pszMissing = "Missing Nokia %s",
    .pszLoaded = "CNokiaGsmApi %s %s",
    .pszEntryMissing = "Nokial GSM API entry %s not found",
    .bLogOptionalEntries = false,
};

using LIBRARY_BINDING = CNokiaGsmApi;

constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kEntries[] = {
    WAN_WWAN_ENTRIES(WAN_LIBRARY_ROW, WAN_LIBRARY_OPTIONAL_ROW)};
static_assert(std::size(kEntries) == 55);

struct RESULT_NAME
{
    WWAN_RESULT code;
    const char* pszName;
};
constexpr RESULT_NAME kResultNames[] = {
    {0x44110001, "WWAN_INFO_ALREADY_CONNECTED"},
    {0x44110002, "WWAN_INFO_ONGOING_CONNECT"},
    {0x44110003, "WWAN_INFO_ONGOING_DISCONNECT"},
    {0x44110004, "WWAN_INFO_ALREADY_DISCONNECTED"},
    {0x84110001, "WWAN_WARN_VALUE_IS_EMPTY"},
    {0x84110002, "WWAN_WARN_ONGOING_CONNECT"},
    {0x84110003, "WWAN_WARN_ONGOING_DISCONNECT"},
    {0x84110004, "WWAN_WARN_CONNECT_ABORTED"},
    {0xC4110001, "WWAN_ERROR_FAIL"},
    {0xC4110002, "WWAN_ERROR_WMI_FAILURE"},
    {0xC4110003, "WWAN_ERROR_COM_FAILURE"},
    {0xC4110004, "WWAN_ERROR_OUTOFMEMORY"},
    {0xC4110005, "WWAN_ERROR_VALUE_NOT_FOUND"},
    {0xC4110006, "WWAN_ERROR_NOT_CONNECTED"},
    {0xC4110007, "WWAN_ERROR_NO_SMS"},
    {0xC4110008, "WWAN_ERROR_SMS_TYPE_MISMATCH"},
    {0xC4110009, "WWAN_ERROR_TIMEOUT"},
    {0xC411000A, "WWAN_ERROR_NO_OPERATORS_LIST"},
    {0xC4110011, "WWAN_ERROR_DEV_NOT_EXIST"},
    {0xC4110012, "WWAN_ERROR_NO_RADIO_CONNECTION"},
    {0xC4110013, "WWAN_ERROR_NO_DATA_CONNECTION"},
    {0xC4110014, "WWAN_ERROR_NO_NETWORK"},
    {0xC4110021, "WWAN_ERROR_INVALID_PARAMETER"},
    {0xC4110022, "WWAN_ERROR_NULLPOINTER"},
    {0xC4110023, "WWAN_ERROR_INSUFFICIENT_BUFFER"},
    {0xC4110031, "WWAN_ERROR_SIM_ERROR"},
    {0xC4110032, "WWAN_ERROR_SIM_MISSING"},
    {0xC4110033, "WWAN_ERROR_SIM_NO_RESPONSE"},
    {0xC4110034, "WWAN_ERROR_SIM_INIT"},
    {0xC4110035, "WWAN_ERROR_SIM_LOCK_OPERATIVE"},
    {0xC4110036, "WWAN_ERROR_PIN_REQUIRED"},
    {0xC4110037, "WWAN_ERROR_SIM_WRONG_CODE"},
    {0xC4110038, "WWAN_ERROR_SIM_BLOCKED"},
    {0xC4110039, "WWAN_ERROR_SIM_PERMANENTLY_BLOCKED"},
    {0xC41100FD, "WWAN_ERROR_NOT_INITIALIZED"},
    {0xC41100FE, "WWAN_ERROR_NOT_SUPPORTED"},
    {0xC41100FF, "WWAN_ERROR_NOT_IMPLEMENTED"},
};

} // namespace

const char* WwanResultName(WWAN_RESULT code)
{
    for (const RESULT_NAME& row : kResultNames)
    {
        if (row.code == code)
            return row.pszName;
    }
    return "Unknown";
}

CNokiaGsmApi::CNokiaGsmApi()
{
    if (!LoadVendorLibrary(m_Library, kWwanLibraryName, kLog))
        return;
    const LIBRARY_RESOLVE_RESULT resolved = ResolveVendorEntries(m_Library, *this, kEntries, kLog);
    if (!resolved.AllRequiredFound())
        m_Library.Free();
}

CNokiaGsmApi::~CNokiaGsmApi()
{
    m_Library.Free();
}
