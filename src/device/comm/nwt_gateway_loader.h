// CNwtGatewayLoader: the run-time binding of NwtGatewayDLL.dll, the gateway library through which some
// Novatel cards are reached. The library owns the card's primary (data) and secondary (AT) ports,
// multiplexes the AT traffic and dials through Remote Access on its own. There is one binding per
// process, counted: the gateway port (CNwtGwComm) takes a reference while it is open and its I/O thread
// another while it runs; the Novatel GSM driver takes one for dialling and keeps it.
//
// Every entry is looked up by name into the member named after it with an m_ prefix, in the library's
// order; an entry the library lacks stays null. The entries this system calls are reached through Call,
// which answers a fixed "no" instead of calling a missing one; those that are missing are logged once
// when the library is bound.
//
// Threads: the count is changed by the threads that open, close and run the port and by the driver; the
// shared binding's lock keeps it consistent. The entries themselves are the library's to serialise.
#pragma once

#include "platform/library.h"

#include <windows.h>

#include <ras.h>

// The entries' signatures. Those that nothing in this system calls are bound as plain addresses.
namespace nwt
{
using BOOL_ENTRY = BOOL(WINAPI*)();
using HANDLE_ENTRY = HANDLE(WINAPI*)();
using DWORD_ENTRY = DWORD(WINAPI*)();
using OTHER_ENTRY = FARPROC;
// Whether a read holds a complete answer yet; text is what was read so far, NUL-terminated.
using READ_COMPLETE = BOOL(WINAPI*)(const char* text);
using WRITE_ENTRY = BOOL(WINAPI*)(const BYTE* data, DWORD length, DWORD* written, DWORD timeoutMs);
using READ_ENTRY = BOOL(WINAPI*)(BYTE* buffer, DWORD* length, DWORD flags, READ_COMPLETE isComplete);
using RAS_DIAL_ENTRY = DWORD(WINAPI*)(const char* entryName);
using RAS_STATUS_CALLBACK_ENTRY = BOOL(WINAPI*)(HWND hWnd, UINT message);
using RAS_HANDLE_ENTRY = HRASCONN(WINAPI*)();
} // namespace nwt

class CNwtGatewayLoader : public CSharedLibraryBinding<CNwtGatewayLoader>
{
public:
    static constexpr const char* LIBRARY_NAME = "NwtGatewayDLL.dll";
    static constexpr const char* LOG_CATEGORY = "GSM DEVICE";
    // The card needs this long after ShutDownCard before the library may go.
    static constexpr DWORD SHUTDOWN_SETTLE_MS = 1000;

    CNwtGatewayLoader();
    virtual ~CNwtGatewayLoader();
    CNwtGatewayLoader(const CNwtGatewayLoader&) = delete;
    CNwtGatewayLoader& operator=(const CNwtGatewayLoader&) = delete;

    bool IsBound() const { return m_library.IsLoaded(); }

    // Calls the entry in MEMBER with args, or answers fallback when the library lacks it.
    template <auto MEMBER, typename RESULT, typename... ARGS> RESULT Call(RESULT fallback, ARGS... args) const
    {
        const auto entry = this->*MEMBER;
        return entry ? static_cast<RESULT>(entry(args...)) : fallback;
    }
    // An entry of the "yes or no" kind: true only when it exists and answers non-zero.
    template <auto MEMBER> bool Ask() const { return Call<MEMBER>(FALSE) != FALSE; }

    nwt::BOOL_ENTRY m_OpenPrimaryPort_DLL = nullptr;
    nwt::BOOL_ENTRY m_ClosePrimaryPort_DLL = nullptr;
    nwt::BOOL_ENTRY m_OpenSecondaryPort_DLL = nullptr;
    nwt::BOOL_ENTRY m_CloseSecondaryPort_DLL = nullptr;
    nwt::BOOL_ENTRY m_IsPrimaryPortOpen_DLL = nullptr;
    nwt::BOOL_ENTRY m_IsSecondaryPortOpen_DLL = nullptr;
    nwt::BOOL_ENTRY m_IsSecondaryPortForATCmds_DLL = nullptr;
    nwt::OTHER_ENTRY m_IsSecondaryPortAvailable_DLL = nullptr;
    nwt::HANDLE_ENTRY m_GetPrimaryPortHandle_DLL = nullptr;
    nwt::HANDLE_ENTRY m_GetSecondaryPortHandle_DLL = nullptr;
    nwt::OTHER_ENTRY m_IsWrappingMode_DLL = nullptr;
    nwt::OTHER_ENTRY m_SwitchWrappingMode_DLL = nullptr;
    nwt::OTHER_ENTRY m_SwitchToSecondaryPortForATCmds_DLL = nullptr;
    nwt::OTHER_ENTRY m_CanDoDMCmd_DLL = nullptr;
    nwt::BOOL_ENTRY m_CanDoATCmdOnSecondaryPort_DLL = nullptr;
    nwt::BOOL_ENTRY m_InitCard_DLL = nullptr;
    nwt::BOOL_ENTRY m_ShutDownCard_DLL = nullptr;
    nwt::WRITE_ENTRY m_NwtWrite_DLL = nullptr;
    nwt::READ_ENTRY m_NwtRead_DLL = nullptr;
    nwt::BOOL_ENTRY m_NwtCancelRead_DLL = nullptr;
    nwt::OTHER_ENTRY m_EnumRasEntries_DLL = nullptr;
    nwt::OTHER_ENTRY m_EnumRasDevices_DLL = nullptr;
    nwt::RAS_DIAL_ENTRY m_NwtRasDial_DLL = nullptr;
    nwt::OTHER_ENTRY m_NwtRasDialWithParam_DLL = nullptr;
    nwt::BOOL_ENTRY m_NwtIsRasConnected_DLL = nullptr;
    nwt::DWORD_ENTRY m_NwtRasHangUp_DLL = nullptr;
    nwt::DWORD_ENTRY m_NwtRasCancelDial_DLL = nullptr;
    nwt::OTHER_ENTRY m_NwtGetConnectionStatistics_DLL = nullptr;
    nwt::OTHER_ENTRY m_SetModemEventCallback_DLL = nullptr;
    nwt::RAS_STATUS_CALLBACK_ENTRY m_SetRasDialStatusCallback_DLL = nullptr;
    nwt::RAS_HANDLE_ENTRY m_GetRasHandle_DLL = nullptr;
    nwt::DWORD_ENTRY m_GetCardType_DLL = nullptr;
    nwt::BOOL_ENTRY m_IsModemInserted_DLL = nullptr;
    nwt::BOOL_ENTRY m_SendingATCmdsAllowed_DLL = nullptr;
    nwt::OTHER_ENTRY m_LockGateway_DLL = nullptr;
    nwt::OTHER_ENTRY m_UnlockGateway_DLL = nullptr;
    nwt::OTHER_ENTRY m_NeedLog_DLL = nullptr;
    nwt::OTHER_ENTRY m_IsLogEnabled_DLL = nullptr;
    nwt::OTHER_ENTRY m_XMLLog_DLL = nullptr;
    nwt::OTHER_ENTRY m_SetLogFromUser_DLL = nullptr;
    nwt::OTHER_ENTRY m_NwtGetRegistryLong_DLL = nullptr;
    nwt::OTHER_ENTRY m_NwtPutRegistryLong_DLL = nullptr;
    nwt::OTHER_ENTRY m_InitRAS_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetEntryCount_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasEntry_DLL = nullptr;
    nwt::OTHER_ENTRY m_DelRasEntry_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasDeviceCount_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasDevice_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasConnectionCount_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasEntryDeviceName_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasDevName_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasDialNumber_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasEntryProperties_DLL = nullptr;
    nwt::OTHER_ENTRY m_SetRasEntryProperties_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasEntryUserName_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasEntryPassword_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRasEntryPhoneNumber_DLL = nullptr;
    nwt::OTHER_ENTRY m_DoesRasEntryExist_DLL = nullptr;
    nwt::OTHER_ENTRY m_ValidateRasEntryName_DLL = nullptr;
    nwt::OTHER_ENTRY m_SetRasDialEntryParams_DLL = nullptr;
    nwt::OTHER_ENTRY m_NwtAsciiToUnicode_DLL = nullptr;
    nwt::OTHER_ENTRY m_NwtUnicodeToAscii_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetRssi_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetHwMajVer_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetSwVer_DLL = nullptr;
    nwt::OTHER_ENTRY m_ReadESN_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetPhoneNumber_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetPrlVersion_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetHwID_DLL = nullptr;
    nwt::OTHER_ENTRY m_GetFactoryID_DLL = nullptr;

private:
    CLibrary m_library;
};
