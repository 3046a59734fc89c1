// The Sierra Wireless CDMA SDK: loading by mode, the entry tables and the provisioning library.
#include "cdmasdk/sierra/sierra_cdma_api.h"

#include "device/sdk/library_binding.h"
#include "support/sondrel/diagnostic.h"

#include <iterator>

namespace
{

constexpr const char* LOG_CATEGORY = "CDMA DEVICE";
constexpr char kCdma1xLibrary[] = "Swi_Cdma1x.dll";
constexpr char kWrapperLibrary[] = "Swi_EvdoWrapper.dll";
constexpr char kEvdoLibrary[] = "Swi_Evdo.dll";
constexpr char kPsaLibrary[] = "SwiPsa.dll";

using LIBRARY_BINDING = CSierraCdmaApi;

// "Missing Sierra Swi_Cdma1x.dll" in both modes: the name the binding's users know the SDK by.
constexpr VENDOR_LIBRARY_LOG kLog = {
    .pszCategory = LOG_CATEGORY,
    .pszMissing = "Missing Sierra Swi_Cdma1x.dll",
    .pszLoaded = "CSierraCdmaApi %s %s",
    .pszEntryMissing = "Sierra CDMA API entry %s not found",
};

constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kCommonEntries[] = {WAN_SWI_CDMA_ENTRIES(WAN_LIBRARY_ROW)};
static_assert(std::size(kCommonEntries) == 46);

// A mode's own entries. A decorated name is logged by its plain name, given as the second column.
struct MODE_ENTRY
{
    LIBRARY_ENTRY<LIBRARY_BINDING> Entry;
    const char* pszPlainName;
};

constexpr MODE_ENTRY kWrapperEntries[] = {
    {WAN_LIBRARY_ENTRY(LIBRARY_BINDING, SwiPstGetDsMipActiveProf), "SwiPstGetDsMipActiveProf"},
    {WAN_LIBRARY_ENTRY(LIBRARY_BINDING, SwiGetHdrSrvState), "SwiGetHdrSrvState"},
    {LibraryEntry<&LIBRARY_BINDING::m_SwiGetSMSMessageStatus>(
         "?SwiGetSMSMessageStatus@@YA?AW4SWI_RCODE@@PAUSWI_STRUCT_SMS_Status@@K@Z"),
     "SwiGetSMSMessageStatus"},
    {LibraryEntry<&LIBRARY_BINDING::m_SwiRetrieveSMSMessage>(
         "?SwiRetrieveSMSMessage@@YA?AW4SWI_RCODE@@PAUSWI_STRUCT_SMS_RetrieveSms@@K@Z"),
     "SwiRetrieveSMSMessage"},
};
constexpr MODE_ENTRY kCdma1xEntries[] = {
    {LibraryEntry<&LIBRARY_BINDING::m_SwiPstGetDsMipActiveProf>(
         "?SwiPstGetDsMipActiveProf@@YA?AW4SWI_RCODE@@PAGK@Z"),
     "SwiPstGetDsMipActiveProf"},
};

constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kWrapperIotaEntries[] = {
    WAN_SWI_CDMA_WRAPPER_IOTA_ENTRIES(WAN_LIBRARY_ROW)};
constexpr LIBRARY_ENTRY<LIBRARY_BINDING> kPsaEntries[] = {WAN_SWI_CDMA_PSA_ENTRIES(WAN_LIBRARY_ROW)};

// Resolves a table whose missing entries are logged by their exported names; true when all were found.
template <std::size_t N>
bool ResolveLogged(const CLibrary& library, LIBRARY_BINDING& api,
                   const LIBRARY_ENTRY<LIBRARY_BINDING> (&entries)[N])
{
    return ResolveVendorEntries(library, api, entries, kLog).AllRequiredFound();
}

template <std::size_t N>
bool ResolveModeEntries(const CLibrary& library, LIBRARY_BINDING& api, const MODE_ENTRY (&entries)[N])
{
    bool bComplete = true;
    for (const MODE_ENTRY& row : entries)
    {
        const FARPROC pfnEntry = library.GetProcAddress(row.Entry.pszName);
        row.Entry.pfnStore(api, pfnEntry);
        if (!pfnEntry)
        {
            LogMissingVendorEntry(row.pszPlainName, kLog);
            bComplete = false;
        }
    }
    return bComplete;
}

} // namespace

HMODULE CSierraCdmaApi::s_hModule = nullptr;
HMODULE CSierraCdmaApi::s_hIotaModule = nullptr;

CSierraCdmaApi* CSierraCdmaApi::GetInstance(bool bEvdoWrapper)
{
    return CSharedLibraryBinding::GetInstance(bEvdoWrapper);
}

HMODULE CSierraCdmaApi::GetModule()
{
    return s_hModule;
}

HMODULE CSierraCdmaApi::GetIotaModule()
{
    return s_hIotaModule;
}

CSierraCdmaApi::CSierraCdmaApi(bool bEvdoWrapper)
{
    LoadMainLibrary(bEvdoWrapper);
    LoadIotaEntries(bEvdoWrapper);
}

CSierraCdmaApi::~CSierraCdmaApi()
{
    if (s_hIotaModule && s_hIotaModule != s_hModule)
        m_IotaLibrary.Free();
    s_hIotaModule = nullptr;
    m_Library.Free();
    s_hModule = nullptr;
}

void CSierraCdmaApi::LoadMainLibrary(bool bEvdoWrapper)
{
    m_bIotaSupported = false;
    const char* pszName = bEvdoWrapper ? kWrapperLibrary : kCdma1xLibrary;
    if (m_Library.Load(pszName))
    {
        m_bIotaSupported = bEvdoWrapper;
    }
    else if (bEvdoWrapper)
    {
        pszName = kEvdoLibrary;
        m_Library.Load(pszName);
    }
    if (!m_Library.IsLoaded())
    {
        CDiagnostic::Log(LOG_CATEGORY, kLog.pszMissing);
        return;
    }
    LogVendorLibraryVersion(m_Library, pszName, kLog);

    bool bComplete = ResolveLogged(m_Library, *this, kCommonEntries);
    bComplete = (bEvdoWrapper ? ResolveModeEntries(m_Library, *this, kWrapperEntries)
                              : ResolveModeEntries(m_Library, *this, kCdma1xEntries)) &&
                bComplete;
    if (!bComplete)
    {
        m_Library.Free();
        s_hModule = nullptr;
        return;
    }
    s_hModule = m_Library.GetHandle();
}

void CSierraCdmaApi::ClearIotaEntries()
{
    ClearLibraryEntries(*this, kWrapperIotaEntries);
    ClearLibraryEntries(*this, kPsaEntries);
}

void CSierraCdmaApi::LoadIotaEntries(bool bEvdoWrapper)
{
    ClearIotaEntries();
    s_hIotaModule = nullptr;

    bool bComplete = false;
    if (bEvdoWrapper)
    {
        if (!m_bIotaSupported)
        {
            CDiagnostic::Logf(LOG_CATEGORY, "Missing Sierra %s, IOTA will not be supported.", kEvdoLibrary);
            return;
        }
        s_hIotaModule = s_hModule;
        bComplete = ResolveLogged(m_Library, *this, kWrapperIotaEntries);
    }
    else
    {
        if (!m_IotaLibrary.Load(kPsaLibrary))
        {
            CDiagnostic::Logf(LOG_CATEGORY, "Missing Sierra %s, IOTA will not be supported.", kPsaLibrary);
            return;
        }
        LogVendorLibraryVersion(m_IotaLibrary, kPsaLibrary, kLog);
        s_hIotaModule = m_IotaLibrary.GetHandle();
        bComplete = ResolveLogged(m_IotaLibrary, *this, kPsaEntries);
    }

    m_bIotaSupported = bComplete;
    if (bComplete)
        return;
    // The wrapper's provisioning entries live in the main library, which stays loaded. The entries found
    // go too: those of a library of its own would point into it once it is unloaded.
    m_IotaLibrary.Free();
    s_hIotaModule = nullptr;
    ClearIotaEntries();
}
