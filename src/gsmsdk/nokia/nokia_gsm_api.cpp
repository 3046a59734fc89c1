// Nokia's WWAN SDK: loading, the version line, the entry table and the result names.
#include "gsmsdk/nokia/nokia_gsm_api.h"

#include "support/sondrel/diagnostic.h"

#include <iterator>

namespace
{

constexpr const char* LOG_CATEGORY = "GSM DEVICE";
constexpr char kWwanLibraryName[] = "WwanSDK.dll";

using API = CNokiaGsmApi;

// Every entry in the order it is looked up; the ICCID and the 3G bearer are optional.
constexpr LIBRARY_ENTRY<API> kEntries[] = {
    LibraryEntry<&API::m_WwanInitialize>("WwanInitialize"),
    LibraryEntry<&API::m_WwanUninitialize>("WwanUninitialize"),
    LibraryEntry<&API::m_WwanAuthenticatePin>("WwanAuthenticatePin"),
    LibraryEntry<&API::m_WwanEnablePin>("WwanEnablePin"),
    LibraryEntry<&API::m_WwanUnblockPin>("WwanUnblockPin"),
    LibraryEntry<&API::m_WwanChangePin>("WwanChangePin"),
    LibraryEntry<&API::m_WwanGetSimState>("WwanGetSimState"),
    LibraryEntry<&API::m_WwanGetPinState>("WwanGetPinState"),
    LibraryEntry<&API::m_WwanGetImei>("WwanGetImei"),
    LibraryEntry<&API::m_WwanGetImsi>("WwanGetImsi"),
    LibraryEntry<&API::m_WwanGetIccid>("WwanGetIccid", false),
    LibraryEntry<&API::m_WwanGetWCDMANetwork>("WwanGetWCDMANetwork", false),
    LibraryEntry<&API::m_WwanGetTypeDesignator>("WwanGetTypeDesignator"),
    LibraryEntry<&API::m_WwanGetProductNumber>("WwanGetProductNumber"),
    LibraryEntry<&API::m_WwanGetDeviceSwVersion>("WwanGetDeviceSwVersion"),
    LibraryEntry<&API::m_WwanGetDeviceHwVersion>("WwanGetDeviceHwVersion"),
    LibraryEntry<&API::m_WwanGetDeviceHWID>("WwanGetDeviceHWID"),
    LibraryEntry<&API::m_WwanGetRadioTransmitterStatus>("WwanGetRadioTransmitterStatus"),
    LibraryEntry<&API::m_WwanGetDataConnectionStatus>("WwanGetDataConnectionStatus"),
    LibraryEntry<&API::m_WwanConnect>("WwanConnect"),
    LibraryEntry<&API::m_WwanDisconnect>("WwanDisconnect"),
    LibraryEntry<&API::m_WwanGetCurrentSpeed>("WwanGetCurrentSpeed"),
    LibraryEntry<&API::m_WwanGetStatsFailedSentPackets>("WwanGetStatsFailedSentPackets"),
    LibraryEntry<&API::m_WwanGetStatsReceiveErrors>("WwanGetStatsReceiveErrors"),
    LibraryEntry<&API::m_WwanGetReceiveBufferOverruns>("WwanGetReceiveBufferOverruns"),
    LibraryEntry<&API::m_WwanGetNetworkType>("WwanGetNetworkType"),
    LibraryEntry<&API::m_WwanGetSignalStrength>("WwanGetSignalStrength"),
    LibraryEntry<&API::m_WwanGetOperator>("WwanGetOperator"),
    LibraryEntry<&API::m_WwanGetOperatorSelectionMode>("WwanGetOperatorSelectionMode"),
    LibraryEntry<&API::m_WwanSetOperatorSelectionMode>("WwanSetOperatorSelectionMode"),
    LibraryEntry<&API::m_WwanGetOperatorsList>("WwanGetOperatorsList"),
    LibraryEntry<&API::m_WwanSetOperator>("WwanSetOperator"),
    LibraryEntry<&API::m_WwanGetNetworkRegistrationStatus>("WwanGetNetworkRegistrationStatus"),
    LibraryEntry<&API::m_WwanGetCipheringStatus>("WwanGetCipheringStatus"),
    LibraryEntry<&API::m_WwanGetTemperature>("WwanGetTemperature"),
    LibraryEntry<&API::m_WwanGetSystemLock>("WwanGetSystemLock"),
    LibraryEntry<&API::m_WwanSetSystemLock>("WwanSetSystemLock"),
    LibraryEntry<&API::m_WwanSendSMS>("WwanSendSMS"),
    LibraryEntry<&API::m_WwanGetReceivedSmsInfo>("WwanGetReceivedSmsInfo"),
    LibraryEntry<&API::m_WwanReceiveSMS>("WwanReceiveSMS"),
    LibraryEntry<&API::m_WwanSubscribeEvents>("WwanSubscribeEvents"),
    LibraryEntry<&API::m_WwanUnsubscribeEvent>("WwanUnsubscribeEvent"),
    LibraryEntry<&API::m_WwanEnableRadio>("WwanEnableRadio"),
    LibraryEntry<&API::m_WwanDisableRadio>("WwanDisableRadio"),
    LibraryEntry<&API::m_WwanGetLinkspeed>("WwanGetLinkspeed"),
    LibraryEntry<&API::m_WwanGetCallTime>("WwanGetCallTime"),
    LibraryEntry<&API::m_WwanGetBytesReceived>("WwanGetBytesReceived"),
    LibraryEntry<&API::m_WwanGetBytesSent>("WwanGetBytesSent"),
    LibraryEntry<&API::m_WwanGetIpParams>("WwanGetIpParams"),
    LibraryEntry<&API::m_WwanDeviceReset>("WwanDeviceReset"),
    LibraryEntry<&API::m_WwanGetSku>("WwanGetSku"),
    LibraryEntry<&API::m_WwanGetThrottlingState>("WwanGetThrottlingState"),
    LibraryEntry<&API::m_WwanGetChannelNumber>("WwanGetChannelNumber"),
    LibraryEntry<&API::m_WwanOpenSimlock>("WwanOpenSimlock"),
    LibraryEntry<&API::m_WwanGetDllVersion>("WwanGetDllVersion"),
};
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
    if (!m_Library.Load(kWwanLibraryName))
    {
        CDiagnostic::Log(LOG_CATEGORY, "Missing Nokia WwanSDK.dll");
        return;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "CNokiaGsmApi %s %s", kWwanLibraryName,
                      m_Library.GetVersionText().GetString());
    const LIBRARY_RESOLVE_RESULT resolved = m_Library.ResolveEntries(
        *this, kEntries,
        [](const LIBRARY_ENTRY<API>& entry)
        {
            if (entry.bRequired)
                CDiagnostic::Logf(LOG_CATEGORY, "Nokial GSM API entry %s not found", entry.pszName);
        });
    if (!resolved.AllRequiredFound())
        m_Library.Free();
}

CNokiaGsmApi::~CNokiaGsmApi()
{
    m_Library.Free();
}
