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

    // --- the entries, in the order of the binding's fields ------------------------------------------
    WORD_OUT_FN m_SwiGetActivationStatus = nullptr;
    TIMEOUT_FN m_SwiIsModemReady = nullptr;
    DWORD_OUT_FN m_SwiGetServiceIndication = nullptr;
    BASE_STATION_FN m_SwiGetCurrentBaseStation = nullptr;
    ORIGINATE_FN m_SwiSetCallOriginateCmd = nullptr;
    ENTRY m_SwiGetCallConnectionState = nullptr;
    VOID_FN m_SwiSetCallDisconnectCmd = nullptr;
    ENTRY m_SwiGetByteCounter = nullptr;
    DWORD_OUT_FN m_SwiGetRssi = nullptr;
    TEXT_FN m_SwiGetPhoneNumber = nullptr;
    PST_LOCK_FN m_SwiPstLock = nullptr;
    VALUE_FN m_SwiPstUnlock = nullptr;
    ENTRY m_SwiGetMobileDirNum = nullptr;
    NAM_TEXT_IN_FN m_SwiSetMobileDirNum = nullptr;
    NAM_TEXT_OUT_FN m_SwiGetIMSI = nullptr;
    NAM_TEXT_IN_FN m_SwiSetIMSI = nullptr;
    VOID_FN m_SwiResetModem = nullptr;
    DWORD_OUT_FN m_SwiGetRoamingStatus = nullptr;
    WORD_OUT_FN m_SwiGetMipErrCode = nullptr;
    DWORD_OUT_FN m_SwiGetESN = nullptr;
    DWORD_OUT_FN m_SwiGetCarrierID = nullptr;
    NAM_INFO_FN m_SwiGetNamInfo = nullptr;
    WORD_OUT_FN m_SwiPstGetCurrentNam = nullptr;
    WORD_FN m_SwiPstSetCurrentNam = nullptr;
    WORD_OUT_FN m_SwiPstGetDsMipActiveProf = nullptr;
    WORD_FN m_SwiPstSetDsMipActiveProf = nullptr;
    ENTRY m_SwiPstSetDsMipGenUser = nullptr;
    ENTRY m_SwiPstGetDsMipGenUser = nullptr;
    OPEN_FN m_SwiApiOpenEx = nullptr;
    VOID_FN m_SwiApiClose = nullptr;
    REGISTER_FN m_SwiRegisterCallback = nullptr;
    VALUE_FN m_SwiNotify = nullptr;
    VALUE_FN m_SwiStopNotify = nullptr;
    ENTRY m_SwiGetDeviceID = nullptr;
    TEXT_FN m_SwiGetFirmwareVersion = nullptr;
    TEXT_FN m_SwiGetFirmwareBuildDate = nullptr;
    TEXT_FN m_SwiGetHardwareVersion = nullptr;
    ENTRY m_SwiGetBootVersion = nullptr;
    ENTRY m_SwiGetRoamingState = nullptr;
    ENTRY m_SwiGetNetworkProviderID = nullptr;
    ENTRY m_SwiGetTrafficStatistics = nullptr;
    ENTRY m_SwiPstGetHomeSidNid = nullptr;
    PSA_INIT_FN m_SWIPSA_Init = nullptr;
    PSA_CLOSE_FN m_SWIPSA_Close = nullptr;
    PSA_RUN_FN m_SWIPSA_RunFSM = nullptr;
    WORD_OUT_FN m_SwiGetHdrSrvState = nullptr;
    IOTA_TRIGGER_FN m_SwiIsSMSIOTATrigger = nullptr;
    PERFORM_IOTA_FN m_SwiPerformIOTA = nullptr;
    VOID_FN m_SwiCancelIOTA = nullptr;
    SMS_STATUS_FN m_SwiGetSMSMessageStatus = nullptr;
    SMS_RETRIEVE_FN m_SwiRetrieveSMSMessage = nullptr;
    WORD_OUT_FN m_SwiGetLockStatus = nullptr;
    WORD_OUT_FN m_SwiGetAutoLock = nullptr;
    WORD_FN m_SwiSetAutoLock = nullptr;
    LOCK_MODEM_FN m_SwiLockModem = nullptr;
    CHANGE_LOCK_FN m_SwiChangeLockPIN = nullptr;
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
