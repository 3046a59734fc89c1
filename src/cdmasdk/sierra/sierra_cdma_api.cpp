// The Sierra Wireless CDMA SDK: loading by mode, the entry tables and the provisioning library.
#include "cdmasdk/sierra/sierra_cdma_api.h"

#include "support/sondrel/diagnostic.h"

#include <iterator>

namespace
{

constexpr const char* LOG_CATEGORY = "CDMA DEVICE";
constexpr char kCdma1xLibrary[] = "Swi_Cdma1x.dll";
constexpr char kWrapperLibrary[] = "Swi_EvdoWrapper.dll";
constexpr char kEvdoLibrary[] = "Swi_Evdo.dll";
constexpr char kPsaLibrary[] = "SwiPsa.dll";

using API = CSierraCdmaApi;

// The entries that both modes take from the main library, in the order they are looked up.
constexpr LIBRARY_ENTRY<API> kCommonEntries[] = {
    WAN_LIBRARY_ENTRY(API, SwiGetActivationStatus),
    WAN_LIBRARY_ENTRY(API, SwiIsModemReady),
    WAN_LIBRARY_ENTRY(API, SwiGetServiceIndication),
    WAN_LIBRARY_ENTRY(API, SwiGetCurrentBaseStation),
    WAN_LIBRARY_ENTRY(API, SwiSetCallOriginateCmd),
    WAN_LIBRARY_ENTRY(API, SwiGetCallConnectionState),
    WAN_LIBRARY_ENTRY(API, SwiSetCallDisconnectCmd),
    WAN_LIBRARY_ENTRY(API, SwiGetByteCounter),
    WAN_LIBRARY_ENTRY(API, SwiGetRssi),
    WAN_LIBRARY_ENTRY(API, SwiGetPhoneNumber),
    WAN_LIBRARY_ENTRY(API, SwiPstLock),
    WAN_LIBRARY_ENTRY(API, SwiPstUnlock),
    WAN_LIBRARY_ENTRY(API, SwiGetMobileDirNum),
    WAN_LIBRARY_ENTRY(API, SwiSetMobileDirNum),
    WAN_LIBRARY_ENTRY(API, SwiGetIMSI),
    WAN_LIBRARY_ENTRY(API, SwiSetIMSI),
    WAN_LIBRARY_ENTRY(API, SwiResetModem),
    WAN_LIBRARY_ENTRY(API, SwiGetRoamingStatus),
    WAN_LIBRARY_ENTRY(API, SwiGetMipErrCode),
    WAN_LIBRARY_ENTRY(API, SwiGetESN),
    WAN_LIBRARY_ENTRY(API, SwiGetCarrierID),
    WAN_LIBRARY_ENTRY(API, SwiGetNamInfo),
    WAN_LIBRARY_ENTRY(API, SwiPstGetCurrentNam),
    WAN_LIBRARY_ENTRY(API, SwiPstSetCurrentNam),
    WAN_LIBRARY_ENTRY(API, SwiPstSetDsMipGenUser),
    WAN_LIBRARY_ENTRY(API, SwiPstGetDsMipGenUser),
    WAN_LIBRARY_ENTRY(API, SwiApiOpenEx),
    WAN_LIBRARY_ENTRY(API, SwiApiClose),
    WAN_LIBRARY_ENTRY(API, SwiRegisterCallback),
    WAN_LIBRARY_ENTRY(API, SwiNotify),
    WAN_LIBRARY_ENTRY(API, SwiStopNotify),
    WAN_LIBRARY_ENTRY(API, SwiGetDeviceID),
    WAN_LIBRARY_ENTRY(API, SwiGetFirmwareVersion),
    WAN_LIBRARY_ENTRY(API, SwiGetFirmwareBuildDate),
    WAN_LIBRARY_ENTRY(API, SwiGetHardwareVersion),
    WAN_LIBRARY_ENTRY(API, SwiGetBootVersion),
    WAN_LIBRARY_ENTRY(API, SwiGetRoamingState),
    WAN_LIBRARY_ENTRY(API, SwiGetNetworkProviderID),
    WAN_LIBRARY_ENTRY(API, SwiGetTrafficStatistics),
    WAN_LIBRARY_ENTRY(API, SwiPstGetHomeSidNid),
    WAN_LIBRARY_ENTRY(API, SwiPstSetDsMipActiveProf),
    WAN_LIBRARY_ENTRY(API, SwiGetLockStatus),
    WAN_LIBRARY_ENTRY(API, SwiGetAutoLock),
    WAN_LIBRARY_ENTRY(API, SwiSetAutoLock),
    WAN_LIBRARY_ENTRY(API, SwiLockModem),
    WAN_LIBRARY_ENTRY(API, SwiChangeLockPIN),
};
static_assert(std::size(kCommonEntries) == 46);

// A mode's own entries. A decorated name is logged by its plain name, given as the second column.
struct MODE_ENTRY
{
    LIBRARY_ENTRY<API> Entry;
    const char* pszPlainName;
};

constexpr MODE_ENTRY kWrapperEntries[] = {
    {WAN_LIBRARY_ENTRY(API, SwiPstGetDsMipActiveProf), "SwiPstGetDsMipActiveProf"},
    {WAN_LIBRARY_ENTRY(API, SwiGetHdrSrvState), "SwiGetHdrSrvState"},
    {LibraryEntry<&API::m_SwiGetSMSMessageStatus>(
         "?SwiGetSMSMessageStatus@@YA?AW4SWI_RCODE@@PAUSWI_STRUCT_SMS_Status@@K@Z"),
     "SwiGetSMSMessageStatus"},
    {LibraryEntry<&API::m_SwiRetrieveSMSMessage>(
         "?SwiRetrieveSMSMessage@@YA?AW4SWI_RCODE@@PAUSWI_STRUCT_SMS_RetrieveSms@@K@Z"),
     "SwiRetrieveSMSMessage"},
};
constexpr MODE_ENTRY kCdma1xEntries[] = {
    {LibraryEntry<&API::m_SwiPstGetDsMipActiveProf>("?SwiPstGetDsMipActiveProf@@YA?AW4SWI_RCODE@@PAGK@Z"),
     "SwiPstGetDsMipActiveProf"},
};

constexpr LIBRARY_ENTRY<API> kWrapperIotaEntries[] = {
    WAN_LIBRARY_ENTRY(API, SwiIsSMSIOTATrigger),
    WAN_LIBRARY_ENTRY(API, SwiPerformIOTA),
    WAN_LIBRARY_ENTRY(API, SwiCancelIOTA),
};
constexpr LIBRARY_ENTRY<API> kPsaEntries[] = {
    WAN_LIBRARY_ENTRY(API, SWIPSA_Init),
    WAN_LIBRARY_ENTRY(API, SWIPSA_Close),
    WAN_LIBRARY_ENTRY(API, SWIPSA_RunFSM),
};

void LogMissing(const char* pszName)
{
    CDiagnostic::Logf(LOG_CATEGORY, "Sierra CDMA API entry %s not found", pszName);
}

void LogVersion(const CLibrary& library, const char* pszName)
{
    CDiagnostic::Logf(LOG_CATEGORY, "CSierraCdmaApi %s %s", pszName, library.GetVersionText().GetString());
}

// Resolves a table whose missing entries are logged by their exported names; true when all were found.
template <std::size_t N>
bool ResolveLogged(const CLibrary& library, API& api, const LIBRARY_ENTRY<API> (&entries)[N])
{
    return library
        .ResolveEntries(api, entries, [](const LIBRARY_ENTRY<API>& entry) { LogMissing(entry.pszName); })
        .AllRequiredFound();
}

template <std::size_t N>
bool ResolveModeEntries(const CLibrary& library, API& api, const MODE_ENTRY (&entries)[N])
{
    bool bComplete = true;
    for (const MODE_ENTRY& row : entries)
    {
        const FARPROC pfnEntry = library.GetProcAddress(row.Entry.pszName);
        row.Entry.pfnStore(api, pfnEntry);
        if (!pfnEntry)
        {
            LogMissing(row.pszPlainName);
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
        CDiagnostic::Log(LOG_CATEGORY, "Missing Sierra Swi_Cdma1x.dll");
        return;
    }
    LogVersion(m_Library, pszName);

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
    m_SwiIsSMSIOTATrigger = nullptr;
    m_SwiPerformIOTA = nullptr;
    m_SwiCancelIOTA = nullptr;
    m_SWIPSA_Init = nullptr;
    m_SWIPSA_Close = nullptr;
    m_SWIPSA_RunFSM = nullptr;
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
        LogVersion(m_IotaLibrary, kPsaLibrary);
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
