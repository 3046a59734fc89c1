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

// Every entry of "swi_evdomx.dll", in the order it is looked up; all are required.
#define WAN_SWI_EVDO_ENTRIES(ROW)                                                                            \
    ROW(WORD_OUT_FN, SwiGetActivationStatus)                                                                 \
    ROW(TIMEOUT_FN, SwiIsModemReady)                                                                         \
    ROW(DWORD_OUT_FN, SwiGetServiceIndication)                                                               \
    ROW(BASE_STATION_FN, SwiGetCurrentBaseStation)                                                           \
    ROW(ORIGINATE_FN, SwiSetCallOriginateCmd)                                                                \
    ROW(DWORD_OUT_FN, SwiGetCallConnectionState)                                                             \
    ROW(VOID_FN, SwiSetCallDisconnectCmd)                                                                    \
    ROW(BYTE_COUNTER_FN, SwiGetByteCounter)                                                                  \
    ROW(DWORD_OUT_FN, SwiEVDOGetRssi)                                                                        \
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
    ROW(WORD_OUT_FN, SwiPstGetDsMipActiveProf)                                                               \
    ROW(WORD_FN, SwiPstSetDsMipActiveProf)                                                                   \
    ROW(SET_MIP_FN, SwiPstSetDsMipGenUser)                                                                   \
    ROW(GET_MIP_FN, SwiPstGetDsMipGenUser)                                                                   \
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
    ROW(HOME_SID_FN, SwiPstGetHomeSidNid)                                                                    \
    ROW(WORD_OUT_FN, SwiGetHdrSrvState)                                                                      \
    ROW(TIMEOUT_FN, SwiStartIOTASession)                                                                     \
    ROW(ONE_VALUE_FN, SwiStopIOTASession)                                                                    \
    ROW(ENTRY, SwiSetIOTADisable)                                                                            \
    ROW(DWORD_OUT_FN, SwiGetIOTADisable)                                                                     \
    ROW(ENTRY, SwiGetIOTALog)                                                                                \
    ROW(ENTRY, SwiGetIOTALogSize)                                                                            \
    ROW(SMS_STATUS_FN, SwiGetSMSMessageStatus)                                                               \
    ROW(SMS_RETRIEVE_FN, SwiRetrieveSMSMessage)                                                              \
    ROW(WORD_OUT_FN, SwiGetLockStatus)                                                                       \
    ROW(WORD_OUT_FN, SwiGetAutoLock)                                                                         \
    ROW(WORD_FN, SwiSetAutoLock)                                                                             \
    ROW(LOCK_MODEM_FN, SwiLockModem)                                                                         \
    ROW(CHANGE_LOCK_FN, SwiChangeLockPIN)                                                                    \
    ROW(ONE_VALUE_FN, SwiSetNDISPrefMode)                                                                    \
    ROW(NDIS_MODE_FN, SwiGetNDISMode)                                                                        \
    ROW(WORD_OUT_FN, SwiGetTechSID)                                                                          \
    ROW(BS_INFO_FN, SwiGetTechBSInfo)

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

    // --- the entries ------------------------------------------------------------------------------
    WAN_SWI_EVDO_ENTRIES(WAN_LIBRARY_MEMBER)
    ENTRY m_pUnused1 = nullptr; // two members that are never resolved
    ENTRY m_pUnused2 = nullptr;
    // Always true with this library: the driver takes its EV-DO paths.
    bool m_bEvdo = true;

private:
    friend class CSharedLibraryBinding<CSierraEvdoApi>;
    CSierraEvdoApi();

    CLibrary m_Library;
    static HMODULE s_hModule;
};
