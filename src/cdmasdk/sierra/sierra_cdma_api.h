// CSierraCdmaApi: the process-wide binding of the Sierra Wireless CDMA SDK.
//
// The 1x mode binds "Swi_Cdma1x.dll" and takes over-the-air provisioning from "SwiPsa.dll"; the wrapper
// mode (EV-DO cards driven as 1x, card type 14) binds "Swi_EvdoWrapper.dll", falling back to
// "Swi_Evdo.dll" without provisioning, and takes provisioning from the wrapper itself. The mode is fixed
// by the call that makes the binding; a later GetInstance gets the existing one, whatever it asks.
//
// Threads: GetInstance, AddRef and Release from the threads that open and destroy the driver; the
// driver calls the function-pointer members from its own threads and the binding adds no lock to them.
#pragma once

#include "cdmasdk/sierra/swi_cdma_records.h"
#include "platform/library.h"

#include <windows.h>

// The entries that both modes take from the main library, in the order they are looked up; all are
// required.
#define WAN_SWI_CDMA_ENTRIES(ROW)                                                                            \
    ROW(WORD_OUT_FN, SwiGetActivationStatus)                                                                 \
    ROW(TIMEOUT_FN, SwiIsModemReady)                                                                         \
    ROW(DWORD_OUT_FN, SwiGetServiceIndication)                                                               \
    ROW(BASE_STATION_FN, SwiGetCurrentBaseStation)                                                           \
    ROW(ORIGINATE_FN, SwiSetCallOriginateCmd)                                                                \
    ROW(ENTRY, SwiGetCallConnectionState)                                                                    \
    ROW(VOID_FN, SwiSetCallDisconnectCmd)                                                                    \
    ROW(ENTRY, SwiGetByteCounter)                                                                            \
    ROW(DWORD_OUT_FN, SwiGetRssi)                                                                            \
    ROW(TEXT_FN, SwiGetPhoneNumber)                                                                          \
    ROW(PST_LOCK_FN, SwiPstLock)                                                                             \
    ROW(VALUE_FN, SwiPstUnlock)                                                                              \
    ROW(ENTRY, SwiGetMobileDirNum)                                                                           \
    ROW(NAM_TEXT_IN_FN, SwiSetMobileDirNum)                                                                  \
    ROW(NAM_TEXT_OUT_FN, SwiGetIMSI)                                                                         \
    ROW(NAM_TEXT_IN_FN, SwiSetIMSI)                                                                          \
    ROW(VOID_FN, SwiResetModem)                                                                              \
    ROW(DWORD_OUT_FN, SwiGetRoamingStatus)                                                                   \
    ROW(WORD_OUT_FN, SwiGetMipErrCode)                                                                       \
    ROW(DWORD_OUT_FN, SwiGetESN)                                                                             \
    ROW(DWORD_OUT_FN, SwiGetCarrierID)                                                                       \
    ROW(NAM_INFO_FN, SwiGetNamInfo)                                                                          \
    ROW(WORD_OUT_FN, SwiPstGetCurrentNam)                                                                    \
    ROW(WORD_FN, SwiPstSetCurrentNam)                                                                        \
    ROW(ENTRY, SwiPstSetDsMipGenUser)                                                                        \
    ROW(ENTRY, SwiPstGetDsMipGenUser)                                                                        \
    ROW(OPEN_FN, SwiApiOpenEx)                                                                               \
    ROW(VOID_FN, SwiApiClose)                                                                                \
    ROW(REGISTER_FN, SwiRegisterCallback)                                                                    \
    ROW(VALUE_FN, SwiNotify)                                                                                 \
    ROW(VALUE_FN, SwiStopNotify)                                                                             \
    ROW(ENTRY, SwiGetDeviceID)                                                                               \
    ROW(TEXT_FN, SwiGetFirmwareVersion)                                                                      \
    ROW(TEXT_FN, SwiGetFirmwareBuildDate)                                                                    \
    ROW(TEXT_FN, SwiGetHardwareVersion)                                                                      \
    ROW(ENTRY, SwiGetBootVersion)                                                                            \
    ROW(ENTRY, SwiGetRoamingState)                                                                           \
    ROW(ENTRY, SwiGetNetworkProviderID)                                                                      \
    ROW(ENTRY, SwiGetTrafficStatistics)                                                                      \
    ROW(ENTRY, SwiPstGetHomeSidNid)                                                                          \
    ROW(WORD_FN, SwiPstSetDsMipActiveProf)                                                                   \
    ROW(WORD_OUT_FN, SwiGetLockStatus)                                                                       \
    ROW(WORD_OUT_FN, SwiGetAutoLock)                                                                         \
    ROW(WORD_FN, SwiSetAutoLock)                                                                             \
    ROW(LOCK_MODEM_FN, SwiLockModem)                                                                         \
    ROW(CHANGE_LOCK_FN, SwiChangeLockPIN)

// Over-the-air provisioning in the wrapper mode, from the wrapper library itself.
#define WAN_SWI_CDMA_WRAPPER_IOTA_ENTRIES(ROW)                                                               \
    ROW(IOTA_TRIGGER_FN, SwiIsSMSIOTATrigger)                                                                \
    ROW(PERFORM_IOTA_FN, SwiPerformIOTA)                                                                     \
    ROW(VOID_FN, SwiCancelIOTA)

// Over-the-air provisioning in the 1x mode, from "SwiPsa.dll".
#define WAN_SWI_CDMA_PSA_ENTRIES(ROW)                                                                        \
    ROW(PSA_INIT_FN, SWIPSA_Init)                                                                            \
    ROW(PSA_CLOSE_FN, SWIPSA_Close)                                                                          \
    ROW(PSA_RUN_FN, SWIPSA_RunFSM)

class CSierraCdmaApi : public CSharedLibraryBinding<CSierraCdmaApi>
{
public:
    using RCODE = SWI_CDMA_RCODE;
    // Entries that the driver resolves but never calls.
    using ENTRY = void(SWI_CDMA_CALL*)();
    using VOID_FN = RCODE(SWI_CDMA_CALL*)();
    using TIMEOUT_FN = RCODE(SWI_CDMA_CALL*)(DWORD timeoutMs);
    using VALUE_FN = RCODE(SWI_CDMA_CALL*)(DWORD value, DWORD timeoutMs);
    using WORD_FN = RCODE(SWI_CDMA_CALL*)(WORD value, DWORD timeoutMs);
    using DWORD_OUT_FN = RCODE(SWI_CDMA_CALL*)(DWORD* value, DWORD timeoutMs);
    using WORD_OUT_FN = RCODE(SWI_CDMA_CALL*)(WORD* value, DWORD timeoutMs);
    using TEXT_FN = RCODE(SWI_CDMA_CALL*)(char* buffer, DWORD size, DWORD timeoutMs);
    using NAM_TEXT_OUT_FN = RCODE(SWI_CDMA_CALL*)(WORD nam, char* buffer, DWORD size, DWORD timeoutMs);
    using NAM_TEXT_IN_FN = RCODE(SWI_CDMA_CALL*)(WORD nam, const char* text, DWORD timeoutMs);
    using OPEN_FN = RCODE(SWI_CDMA_CALL*)(DWORD cardType, DWORD reserved);
    using REGISTER_FN = RCODE(SWI_CDMA_CALL*)(SWI_CDMA_CALLBACK callback);
    using BASE_STATION_FN = RCODE(SWI_CDMA_CALL*)(SWI_CDMA_BASE_STATION* record, DWORD timeoutMs);
    using ORIGINATE_FN = RCODE(SWI_CDMA_CALL*)(DWORD callType, const char* dialString, DWORD timeoutMs);
    using NAM_INFO_FN = RCODE(SWI_CDMA_CALL*)(WORD* namCount, WORD* second, DWORD timeoutMs);
    using PST_LOCK_FN = RCODE(SWI_CDMA_CALL*)(WORD lock, WORD nam, WORD* result, WORD* mask, DWORD timeoutMs);
    using LOCK_MODEM_FN = RCODE(SWI_CDMA_CALL*)(const char* code, DWORD* result, DWORD timeoutMs);
    using CHANGE_LOCK_FN = RCODE(SWI_CDMA_CALL*)(const char* code, const char* newCode, DWORD* result,
                                                 DWORD timeoutMs);
    using SMS_STATUS_FN = RCODE(SWI_CDMA_CALL*)(SWI_CDMA_SMS_STATUS* status, DWORD timeoutMs);
    using SMS_RETRIEVE_FN = RCODE(SWI_CDMA_CALL*)(SWI_CDMA_SMS_RETRIEVE* message, DWORD timeoutMs);
    using IOTA_TRIGGER_FN = BOOL(SWI_CDMA_CALL*)(SWI_CDMA_SMS_RETRIEVE* message, char* trigger);
    using PERFORM_IOTA_FN = RCODE(SWI_CDMA_CALL*)(const char* trigger, DWORD reserved);
    using PSA_INIT_FN = int(SWI_CDMA_CALL*)(HWND hWnd, DWORD, DWORD, DWORD, DWORD, DWORD);
    using PSA_CLOSE_FN = int(SWI_CDMA_CALL*)();
    using PSA_RUN_FN = int(SWI_CDMA_CALL*)(DWORD step);

    // The binding, made by the first call in the mode it asks for; null when no library with all its
    // entries could be kept. It counts nothing: every user calls AddRef and, at the end, Release.
    static CSierraCdmaApi* GetInstance(bool bEvdoWrapper);
    using CSharedLibraryBinding::AddRef;
    using CSharedLibraryBinding::GetUserCount;

    // The main library and the provisioning library while they are kept loaded; the provisioning
    // handle equals the main one in the wrapper mode.
    static HMODULE GetModule();
    static HMODULE GetIotaModule();

    bool IsBound() const noexcept { return s_hModule != nullptr; }

    virtual ~CSierraCdmaApi();

    // --- the entries ------------------------------------------------------------------------------
    WAN_SWI_CDMA_ENTRIES(WAN_LIBRARY_MEMBER)
    // The mode's own entries: the wrapper mode looks up all four, the 1x mode only the first, under
    // its decorated name.
    WORD_OUT_FN m_SwiPstGetDsMipActiveProf = nullptr;
    WORD_OUT_FN m_SwiGetHdrSrvState = nullptr;
    SMS_STATUS_FN m_SwiGetSMSMessageStatus = nullptr;
    SMS_RETRIEVE_FN m_SwiRetrieveSMSMessage = nullptr;
    WAN_SWI_CDMA_WRAPPER_IOTA_ENTRIES(WAN_LIBRARY_MEMBER)
    WAN_SWI_CDMA_PSA_ENTRIES(WAN_LIBRARY_MEMBER)
    // While the object is built: the wrapper library itself was loaded. Afterwards: every provisioning
    // entry was found.
    bool m_bIotaSupported = false;

private:
    friend class CSharedLibraryBinding<CSierraCdmaApi>;
    explicit CSierraCdmaApi(bool bEvdoWrapper);

    void LoadMainLibrary(bool bEvdoWrapper);
    void LoadIotaEntries(bool bEvdoWrapper);
    void ClearIotaEntries();

    CLibrary m_Library;     // the main library
    CLibrary m_IotaLibrary; // "SwiPsa.dll" in the 1x mode; never loaded in the wrapper mode
    static HMODULE s_hModule;
    static HMODULE s_hIotaModule;
};
