#include "device/comm/nwt_gateway_loader.h"

#include <support/sondrel/diagnostic.h>

#include <iterator>

namespace
{

// Every entry of the library in its order; the ones this system calls are marked required, so that a
// library without one of them is named in the log.
constexpr LIBRARY_ENTRY<CNwtGatewayLoader> kEntries[] = {
    LibraryEntry<&CNwtGatewayLoader::m_OpenPrimaryPort_DLL>("OpenPrimaryPort_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_ClosePrimaryPort_DLL>("ClosePrimaryPort_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_OpenSecondaryPort_DLL>("OpenSecondaryPort_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_CloseSecondaryPort_DLL>("CloseSecondaryPort_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_IsPrimaryPortOpen_DLL>("IsPrimaryPortOpen_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_IsSecondaryPortOpen_DLL>("IsSecondaryPortOpen_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_IsSecondaryPortForATCmds_DLL>("IsSecondaryPortForATCmds_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_IsSecondaryPortAvailable_DLL>("IsSecondaryPortAvailable_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetPrimaryPortHandle_DLL>("GetPrimaryPortHandle_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_GetSecondaryPortHandle_DLL>("GetSecondaryPortHandle_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_IsWrappingMode_DLL>("IsWrappingMode_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_SwitchWrappingMode_DLL>("SwitchWrappingMode_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_SwitchToSecondaryPortForATCmds_DLL>(
        "SwitchToSecondaryPortForATCmds_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_CanDoDMCmd_DLL>("CanDoDMCmd_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_CanDoATCmdOnSecondaryPort_DLL>("CanDoATCmdOnSecondaryPort_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_InitCard_DLL>("InitCard_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_ShutDownCard_DLL>("ShutDownCard_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_NwtWrite_DLL>("NwtWrite_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_NwtRead_DLL>("NwtRead_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_NwtCancelRead_DLL>("NwtCancelRead_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_EnumRasEntries_DLL>("EnumRasEntries_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_EnumRasDevices_DLL>("EnumRasDevices_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_NwtRasDial_DLL>("NwtRasDial_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_NwtRasDialWithParam_DLL>("NwtRasDialWithParam_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_NwtIsRasConnected_DLL>("NwtIsRasConnected_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_NwtRasHangUp_DLL>("NwtRasHangUp_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_NwtRasCancelDial_DLL>("NwtRasCancelDial_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_NwtGetConnectionStatistics_DLL>("NwtGetConnectionStatistics_DLL",
                                                                       false),
    LibraryEntry<&CNwtGatewayLoader::m_SetModemEventCallback_DLL>("SetModemEventCallback_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_SetRasDialStatusCallback_DLL>("SetRasDialStatusCallback_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasHandle_DLL>("GetRasHandle_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_GetCardType_DLL>("GetCardType_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_IsModemInserted_DLL>("IsModemInserted_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_SendingATCmdsAllowed_DLL>("SendingATCmdsAllowed_DLL", true),
    LibraryEntry<&CNwtGatewayLoader::m_LockGateway_DLL>("LockGateway_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_UnlockGateway_DLL>("UnlockGateway_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_NeedLog_DLL>("NeedLog_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_IsLogEnabled_DLL>("IsLogEnabled_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_XMLLog_DLL>("XMLLog_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_SetLogFromUser_DLL>("SetLogFromUser_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_NwtGetRegistryLong_DLL>("NwtGetRegistryLong_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_NwtPutRegistryLong_DLL>("NwtPutRegistryLong_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_InitRAS_DLL>("InitRAS_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetEntryCount_DLL>("GetEntryCount_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasEntry_DLL>("GetRasEntry_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_DelRasEntry_DLL>("DelRasEntry_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasDeviceCount_DLL>("GetRasDeviceCount_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasDevice_DLL>("GetRasDevice_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasConnectionCount_DLL>("GetRasConnectionCount_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasEntryDeviceName_DLL>("GetRasEntryDeviceName_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasDevName_DLL>("GetRasDevName_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasDialNumber_DLL>("GetRasDialNumber_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasEntryProperties_DLL>("GetRasEntryProperties_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_SetRasEntryProperties_DLL>("SetRasEntryProperties_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasEntryUserName_DLL>("GetRasEntryUserName_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasEntryPassword_DLL>("GetRasEntryPassword_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRasEntryPhoneNumber_DLL>("GetRasEntryPhoneNumber_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_DoesRasEntryExist_DLL>("DoesRasEntryExist_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_ValidateRasEntryName_DLL>("ValidateRasEntryName_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_SetRasDialEntryParams_DLL>("SetRasDialEntryParams_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_NwtAsciiToUnicode_DLL>("NwtAsciiToUnicode_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_NwtUnicodeToAscii_DLL>("NwtUnicodeToAscii_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetRssi_DLL>("GetRssi_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetHwMajVer_DLL>("GetHwMajVer_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetSwVer_DLL>("GetSwVer_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_ReadESN_DLL>("ReadESN_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetPhoneNumber_DLL>("GetPhoneNumber_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetPrlVersion_DLL>("GetPrlVersion_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetHwID_DLL>("GetHwID_DLL", false),
    LibraryEntry<&CNwtGatewayLoader::m_GetFactoryID_DLL>("GetFactoryID_DLL", false),
};
static_assert(std::size(kEntries) == 70, "one row per entry of the library");

} // namespace

CNwtGatewayLoader::CNwtGatewayLoader()
{
    if (!m_library.Load(LIBRARY_NAME))
    {
        CDiagnostic::Log(LOG_CATEGORY, "Missing Novatel NwtGatewayDLL.dll");
        return;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "CNwtGatewayLoader NwtGatewayDLL.dll %s",
                      m_library.GetVersionText().GetString());
    m_library.ResolveEntries(
        *this, kEntries,
        [](const LIBRARY_ENTRY<CNwtGatewayLoader>& entry)
        {
            // A missing entry is never called; those that would be are worth a line.
            if (entry.bRequired)
                CDiagnostic::Logf(LOG_CATEGORY, "CNwtGatewayLoader: %s missing, not called", entry.pszName);
        });
}

CNwtGatewayLoader::~CNwtGatewayLoader()
{
    if (m_ShutDownCard_DLL)
    {
        m_ShutDownCard_DLL();
        ::Sleep(SHUTDOWN_SETTLE_MS);
    }
    m_library.Free();
}
