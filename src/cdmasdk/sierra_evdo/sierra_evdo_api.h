// CSierraEvdoApi: the process-wide binding of the Sierra Wireless EV-DO library "swi_evdomx.dll".
//
// Every entry is required: a library that lacks one is unloaded again and no binding is handed out.
//
// Threads: GetInstance, AddRef and Release from the threads that open and destroy the driver; the driver
// calls the function-pointer members from its own threads and the binding adds no lock to them.
#pragma once

#include "cdmasdk/sierra_evdo/swi_evdo_records.h"
#include "platform/library.h"

#include <windows.h>

class CSierraEvdoApi : public CSharedLibraryBinding<CSierraEvdoApi>
{
public:
    using RCODE = SWI_EVDO_RCODE;
    // Entries that the driver resolves but never calls.
    using ENTRY = void(SWI_EVDO_CALL*)();
    using VOID_FN = RCODE(SWI_EVDO_CALL*)();
    using VALUE_FN = RCODE(SWI_EVDO_CALL*)(DWORD value, DWORD timeoutMs);
    using WORD_FN = RCODE(SWI_EVDO_CALL*)(WORD value, DWORD timeoutMs);
    using TIMEOUT_FN = RCODE(SWI_EVDO_CALL*)(DWORD timeoutMs);
    using DWORD_OUT_FN = RCODE(SWI_EVDO_CALL*)(DWORD* value, DWORD timeoutMs);
    using WORD_OUT_FN = RCODE(SWI_EVDO_CALL*)(WORD* value, DWORD timeoutMs);
    using TEXT_FN = RCODE(SWI_EVDO_CALL*)(char* buffer, DWORD size, DWORD timeoutMs);
    using NAM_TEXT_OUT_FN = RCODE(SWI_EVDO_CALL*)(WORD nam, char* buffer, DWORD size, DWORD timeoutMs);
    using NAM_TEXT_IN_FN = RCODE(SWI_EVDO_CALL*)(WORD nam, const char* text, DWORD timeoutMs);
    using OPEN_FN = RCODE(SWI_EVDO_CALL*)(DWORD cardType, SWI_EVDO_OPEN_INFO* info);
    using REGISTER_FN = RCODE(SWI_EVDO_CALL*)(SWI_EVDO_CALLBACK callback);
    using BASE_STATION_FN = RCODE(SWI_EVDO_CALL*)(SWI_CDMA_BASE_STATION* record, DWORD timeoutMs);
    using ORIGINATE_FN = RCODE(SWI_EVDO_CALL*)(DWORD callType, const char* dialString, DWORD timeoutMs);
    using NAM_INFO_FN = RCODE(SWI_EVDO_CALL*)(SWI_EVDO_NAM_INFO* info, DWORD* second, DWORD timeoutMs);
    using HOME_SID_FN = RCODE(SWI_EVDO_CALL*)(WORD nam, SWI_EVDO_HOME_SID_NID* record, DWORD timeoutMs);
    using PST_LOCK_FN = RCODE(SWI_EVDO_CALL*)(WORD lock, WORD nam, WORD* result, WORD* mask, DWORD timeoutMs);
    using LOCK_MODEM_FN = RCODE(SWI_EVDO_CALL*)(const char* code, DWORD* result, DWORD timeoutMs);
    using CHANGE_LOCK_FN = RCODE(SWI_EVDO_CALL*)(const char* code, const char* newCode, DWORD* result,
                                                 DWORD timeoutMs);
    using SMS_STATUS_FN = RCODE(SWI_EVDO_CALL*)(SWI_CDMA_SMS_STATUS* status, DWORD timeoutMs);
    using SMS_RETRIEVE_FN = RCODE(SWI_EVDO_CALL*)(SWI_CDMA_SMS_RETRIEVE* message, DWORD timeoutMs);
    using BYTE_COUNTER_FN = RCODE(SWI_EVDO_CALL*)(DWORD* first, DWORD* second, DWORD timeoutMs);
    using ONE_VALUE_FN = RCODE(SWI_EVDO_CALL*)(DWORD value);
    using NDIS_MODE_FN = RCODE(SWI_EVDO_CALL*)(SWI_EVDO_NDIS_MODE* mode);
    using BS_INFO_FN = RCODE(SWI_EVDO_CALL*)(LONG* first, LONG* second, DWORD timeoutMs);
    using GET_MIP_FN = RCODE(SWI_EVDO_CALL*)(WORD profile, DWORD naiSize, char* nai, WORD* mnHaSpiSet,
                                             DWORD* mnHaSpi, WORD* mnAaaSpiSet, DWORD* mnAaaSpi,
                                             WORD* reverseTunnel, DWORD* homeAddress, DWORD* primaryHa,
                                             DWORD* secondaryHa, DWORD timeoutMs);
    using SET_MIP_FN = RCODE(SWI_EVDO_CALL*)(WORD profile, DWORD naiLength, const char* nai, WORD mnHaSpiSet,
                                             DWORD mnHaSpi, WORD mnAaaSpiSet, DWORD mnAaaSpi,
                                             WORD reverseTunnel, DWORD homeAddress, DWORD primaryHa,
                                             DWORD secondaryHa, DWORD timeoutMs);

    // The binding; null when "swi_evdomx.dll" is missing or lacks an entry. It counts nothing: every
    // user calls AddRef and, at the end, Release.
    static CSierraEvdoApi* GetInstance();
    using CSharedLibraryBinding::AddRef;
    using CSharedLibraryBinding::GetUserCount;

    // The library while it is kept loaded.
    static HMODULE GetModule();
    bool IsBound() const noexcept { return s_hModule != nullptr; }

    virtual ~CSierraEvdoApi();

    // --- the entries, in the order of the binding's fields ------------------------------------------
    WORD_OUT_FN m_SwiGetActivationStatus = nullptr;
    TIMEOUT_FN m_SwiIsModemReady = nullptr;
    DWORD_OUT_FN m_SwiGetServiceIndication = nullptr;
    BASE_STATION_FN m_SwiGetCurrentBaseStation = nullptr;
    ORIGINATE_FN m_SwiSetCallOriginateCmd = nullptr;
    DWORD_OUT_FN m_SwiGetCallConnectionState = nullptr;
    VOID_FN m_SwiSetCallDisconnectCmd = nullptr;
    BYTE_COUNTER_FN m_SwiGetByteCounter = nullptr;
    DWORD_OUT_FN m_SwiEVDOGetRssi = nullptr;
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
    SET_MIP_FN m_SwiPstSetDsMipGenUser = nullptr;
    GET_MIP_FN m_SwiPstGetDsMipGenUser = nullptr;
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
    HOME_SID_FN m_SwiPstGetHomeSidNid = nullptr;
    WORD_OUT_FN m_SwiGetHdrSrvState = nullptr;
    ENTRY m_pUnused1 = nullptr; // two members that are never resolved
    ENTRY m_pUnused2 = nullptr;
    TIMEOUT_FN m_SwiStartIOTASession = nullptr;
    ONE_VALUE_FN m_SwiStopIOTASession = nullptr; // its one argument is 0
    ENTRY m_SwiSetIOTADisable = nullptr;
    DWORD_OUT_FN m_SwiGetIOTADisable = nullptr;
    ENTRY m_SwiGetIOTALog = nullptr;
    ENTRY m_SwiGetIOTALogSize = nullptr;
    SMS_STATUS_FN m_SwiGetSMSMessageStatus = nullptr;
    SMS_RETRIEVE_FN m_SwiRetrieveSMSMessage = nullptr;
    WORD_OUT_FN m_SwiGetLockStatus = nullptr;
    WORD_OUT_FN m_SwiGetAutoLock = nullptr;
    WORD_FN m_SwiSetAutoLock = nullptr;
    LOCK_MODEM_FN m_SwiLockModem = nullptr;
    CHANGE_LOCK_FN m_SwiChangeLockPIN = nullptr;
    ONE_VALUE_FN m_SwiSetNDISPrefMode = nullptr;
    NDIS_MODE_FN m_SwiGetNDISMode = nullptr;
    WORD_OUT_FN m_SwiGetTechSID = nullptr;
    BS_INFO_FN m_SwiGetTechBSInfo = nullptr;
    // Always true with this library: the driver takes its EV-DO paths.
    bool m_bEvdo = true;

private:
    friend class CSharedLibraryBinding<CSierraEvdoApi>;
    CSierraEvdoApi();

    CLibrary m_Library;
    static HMODULE s_hModule;
};
