// The Sierra Wireless EV-DO library: loading, the version line and the entry table.
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"

#include "device/sdk/library_binding.h"
#include "support/sondrel/diagnostic.h"

#include <iterator>

namespace
{

constexpr const char* LOG_CATEGORY = "CDMA DEVICE";
constexpr char kEvdoLibrary[] = "swi_evdomx.dll";

using LIBRARY_BINDING = CSierraEvdoApi;

// The missing-library line names the library as its vendor spells it; the version line is the binding's own.
constexpr VENDOR_LIBRARY_LOG kLog = {
    .pszCategory = LOG_CATEGORY,
    .pszMissing = "Missing Sierra Swi_EvdoMx.dll",
    .pszLoaded = "CSierraEvdoApi %s %s",
    .pszEntryMissing = "Sierra EVDO API entry %s not found",
};

constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kEntries[] = {WAN_SWI_EVDO_ENTRIES(WAN_LIBRARY_ROW)};
static_assert(std::size(kEntries) == 60);

} // namespace

HMODULE CSierraEvdoApi::s_hModule = nullptr;

CSierraEvdoApi* CSierraEvdoApi::GetInstance()
{
    return CSharedLibraryBinding::GetInstance();
}

HMODULE CSierraEvdoApi::GetModule()
{
    return s_hModule;
}

CSierraEvdoApi::CSierraEvdoApi()
{
    m_bEvdo = true;
    if (!m_Library.Load(kEvdoLibrary))
    {
        CDiagnostic::Log(LOG_CATEGORY, kLog.pszMissing);
        return;
    }
    // Unlike the other bindings' lines, a module that is found again but has no readable version block
    // shows an empty version text.
    CString version = "version unknown";
    if (::GetModuleHandleA(kEvdoLibrary))
    {
        version.Empty();
        FILE_VERSION fileVersion{};
        if (m_Library.GetFileVersion(fileVersion))
            version = FormatFileVersion(fileVersion);
    }
    CDiagnostic::Logf(LOG_CATEGORY, kLog.pszLoaded, kEvdoLibrary, version.GetString());
    const bool bComplete = ResolveVendorEntries(m_Library, *this, kEntries, kLog).AllRequiredFound();
    if (!bComplete)
    {
        m_Library.Free();
        return;
    }
    s_hModule = m_Library.GetHandle();
}

CSierraEvdoApi::~CSierraEvdoApi()
{
    m_Library.Free();
    s_hModule = nullptr;
}
