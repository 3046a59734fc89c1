// The Sierra Wireless EV-DO library: loading, the version line and the entry table.
#include "cdmasdk/sierra_evdo/sierra_evdo_api.h"

#include "support/sondrel/diagnostic.h"

#include <iterator>

namespace
{

constexpr const char* LOG_CATEGORY = "CDMA DEVICE";
constexpr char kEvdoLibrary[] = "swi_evdomx.dll";

using API = CSierraEvdoApi;

constexpr LIBRARY_ENTRY<API> kEntries[] = {
    WAN_LIBRARY_ENTRY(API, SwiGetActivationStatus),
    WAN_LIBRARY_ENTRY(API, SwiIsModemReady),
    WAN_LIBRARY_ENTRY(API, SwiGetServiceIndication),
    WAN_LIBRARY_ENTRY(API, SwiGetCurrentBaseStation),
    WAN_LIBRARY_ENTRY(API, SwiSetCallOriginateCmd),
    WAN_LIBRARY_ENTRY(API, SwiGetCallConnectionState),
    WAN_LIBRARY_ENTRY(API, SwiSetCallDisconnectCmd),
    WAN_LIBRARY_ENTRY(API, SwiGetByteCounter),
    WAN_LIBRARY_ENTRY(API, SwiEVDOGetRssi),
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
    WAN_LIBRARY_ENTRY(API, SwiPstGetDsMipActiveProf),
    WAN_LIBRARY_ENTRY(API, SwiPstSetDsMipActiveProf),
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
    WAN_LIBRARY_ENTRY(API, SwiGetHdrSrvState),
    WAN_LIBRARY_ENTRY(API, SwiStartIOTASession),
    WAN_LIBRARY_ENTRY(API, SwiStopIOTASession),
    WAN_LIBRARY_ENTRY(API, SwiSetIOTADisable),
    WAN_LIBRARY_ENTRY(API, SwiGetIOTADisable),
    WAN_LIBRARY_ENTRY(API, SwiGetIOTALog),
    WAN_LIBRARY_ENTRY(API, SwiGetIOTALogSize),
    WAN_LIBRARY_ENTRY(API, SwiGetSMSMessageStatus),
    WAN_LIBRARY_ENTRY(API, SwiRetrieveSMSMessage),
    WAN_LIBRARY_ENTRY(API, SwiGetLockStatus),
    WAN_LIBRARY_ENTRY(API, SwiGetAutoLock),
    WAN_LIBRARY_ENTRY(API, SwiSetAutoLock),
    WAN_LIBRARY_ENTRY(API, SwiLockModem),
    WAN_LIBRARY_ENTRY(API, SwiChangeLockPIN),
    WAN_LIBRARY_ENTRY(API, SwiSetNDISPrefMode),
    WAN_LIBRARY_ENTRY(API, SwiGetNDISMode),
    WAN_LIBRARY_ENTRY(API, SwiGetTechSID),
    WAN_LIBRARY_ENTRY(API, SwiGetTechBSInfo),
};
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
        CDiagnostic::Log(LOG_CATEGORY, "Missing Sierra Swi_EvdoMx.dll");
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
    CDiagnostic::Logf(LOG_CATEGORY, "CSierraEvdoApi %s %s", kEvdoLibrary, version.GetString());
    const bool bComplete =
        m_Library
            .ResolveEntries(
                *this, kEntries,
                [](const LIBRARY_ENTRY<API>& entry)
                { CDiagnostic::Logf(LOG_CATEGORY, "Sierra EVDO API entry %s not found", entry.pszName); })
            .AllRequiredFound();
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
