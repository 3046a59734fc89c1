// The Huawei host API: loading, the version lines, the entry table and the library's start.
#include "gsmsdk/huawei/huawei_gsm_api.h"

#include "device/sdk/library_binding.h"
#include "support/sondrel/diagnostic.h"

#include <iterator>

namespace
{

constexpr const char* LOG_CATEGORY = "GSM DEVICE";
// Relative, so that the system's library search finds the library's folder beside the application.
constexpr char kHostApiPath[] = "Hostapi\\HostAPI.dll";

using LIBRARY_BINDING = CHuaweiGsmApi;

constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kEntries[] = {WAN_HUAWEI_GSM_ENTRIES(WAN_LIBRARY_ROW)};
static_assert(std::size(kEntries) == 119);

constexpr VENDOR_LIBRARY_LOG kLog = {
    .pszCategory = LOG_CATEGORY,
    .pszMissing = "Missing Huawei %s",
    .pszLoaded = "CHuaweiGsmApi %s %s",
    .pszEntryMissing = "Huawei GSM API entry %s not found",
};

} // namespace

CHuaweiGsmApi::CHuaweiGsmApi()
{
    if (!LoadVendorLibrary(m_Library, kHostApiPath, kLog))
        return;
    const LIBRARY_RESOLVE_RESULT resolved = ResolveVendorEntries(m_Library, *this, kEntries, kLog);
    if (m_EWAPIGetVersion)
    {
        EW_VERSION_INFO version = {};
        m_EWAPIGetVersion(&version);
        version.szVersion[sizeof(version.szVersion) - 1] = '\0';
        CDiagnostic::Logf(LOG_CATEGORY, "CHuaweiGsmApi EWAPIGetVersion %s", version.szVersion);
    }
    DWORD error = 0;
    if (resolved.AllRequiredFound() && m_EWAPILoad(&error))
    {
        m_bStarted = true;
        return;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "EWAPILoad failed, error %u", static_cast<unsigned>(error));
    m_Library.Free();
}

CHuaweiGsmApi::~CHuaweiGsmApi()
{
    m_Library.Free();
}

void CHuaweiGsmApi::RegisterObserver(EW_OBSERVER observer)
{
    // The results are the library's business: a family that refuses only stays silent.
    for (EW_OBSERVER_FN entry : {m_PBRegisterObserver, m_CMRegisterObserver, m_SMSRegisterObserver,
                                 m_SRVRegisterObserver, m_DEVRegisterObserver})
        entry(observer, kEwObserverKind);
}

void CHuaweiGsmApi::UnRegisterObserver(EW_OBSERVER observer)
{
    for (EW_OBSERVER_FN entry : {m_PBUnRegisterObserver, m_CMUnRegisterObserver, m_SMSUnRegisterObserver,
                                 m_SRVUnRegisterObserver, m_DEVUnRegisterObserver})
        entry(observer, kEwObserverKind);
}
