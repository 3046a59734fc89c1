#include "device/ras/ras_api.h"

#include "platform/handles.h"
#include "support/sondrel/diagnostic.h"

namespace
{

constexpr char kLogCategory[] = "RAS";
constexpr char kLibraryName[] = "RasApi32.dll";
constexpr char kDialEventMessage[] = "RasDialEvent";

// In the order they are resolved; the helper is not ready unless all of them are found.
constexpr LIBRARY_ENTRY<CRasApi> kRequiredEntries[] = {
    WAN_LIBRARY_ENTRY(CRasApi, RasDialW),
    WAN_LIBRARY_ENTRY(CRasApi, RasGetConnectStatusW),
    WAN_LIBRARY_ENTRY(CRasApi, RasGetErrorStringW),
    WAN_LIBRARY_ENTRY(CRasApi, RasHangUpW),
    WAN_LIBRARY_ENTRY(CRasApi, RasGetProjectionInfoW),
    WAN_LIBRARY_ENTRY(CRasApi, RasCreatePhonebookEntryW),
    WAN_LIBRARY_ENTRY(CRasApi, RasSetEntryDialParamsW),
    WAN_LIBRARY_ENTRY(CRasApi, RasGetEntryDialParamsW),
    WAN_LIBRARY_ENTRY(CRasApi, RasGetEntryPropertiesW),
    WAN_LIBRARY_ENTRY(CRasApi, RasSetEntryPropertiesW),
    WAN_LIBRARY_ENTRY(CRasApi, RasValidateEntryNameW),
    WAN_LIBRARY_ENTRY(CRasApi, RasGetCredentialsW),
    WAN_LIBRARY_ENTRY(CRasApi, RasSetCredentialsW),
    WAN_LIBRARY_ENTRY(CRasApi, RasGetConnectionStatistics),
    WAN_LIBRARY_ENTRY(CRasApi, RasClearConnectionStatistics),
    WAN_LIBRARY_ENTRY(CRasApi, RasDeleteEntryW),
};

// Without the first the TCP receive window of an entry is simply not set; without the second no RAS
// device is listed, which only the drivers that look for their card's modem among them need.
constexpr LIBRARY_ENTRY<CRasApi> kOptionalEntries[] = {
    LibraryEntry<&CRasApi::m_DwSetEntryPropertiesPrivate>("DwSetEntryPropertiesPrivate", false),
    LibraryEntry<&CRasApi::m_RasEnumDevicesA>("RasEnumDevicesA", false),
};

void LogMissing(const LIBRARY_ENTRY<CRasApi>& entry)
{
    CDiagnostic::Logf(kLogCategory, "RAS API entry %s not found", entry.pszName);
}

CCriticalSection& BindLock()
{
    static CCriticalSection* lock = new CCriticalSection();
    return *lock;
}

} // namespace

CRasApi& CRasApi::Instance()
{
    // Made once and never destroyed: the module must outlive every helper, also at process exit.
    static CRasApi* api = new CRasApi();
    return *api;
}

CRasApi& CRasApi::Bind()
{
    CRasApi& api = Instance();
    CSingleLock lock(&BindLock(), TRUE);
    if (!api.m_bReady)
        api.TryBind();
    return api;
}

void CRasApi::TryBind()
{
    if (!m_library.IsLoaded() && !m_library.Load(kLibraryName))
    {
        CDiagnostic::Log(kLogCategory, "RasApi32.dll load failed!");
        return;
    }
    const LIBRARY_RESOLVE_RESULT required = m_library.ResolveEntries(*this, kRequiredEntries, LogMissing);
    if (!required.AllRequiredFound())
        CDiagnostic::Log(kLogCategory, "RasApi32.dll missing function(s)!");
    m_library.ResolveEntries(*this, kOptionalEntries, LogMissing);
    if (!required.AllRequiredFound())
        return;
    if (!m_nRasMsgID)
    {
        const UINT registered = ::RegisterWindowMessageA(kDialEventMessage);
        m_nRasMsgID = registered ? registered : WM_RASDIALEVENT;
    }
    m_bReady = true;
}
