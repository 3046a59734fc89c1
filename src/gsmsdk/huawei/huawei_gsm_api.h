// CHuaweiGsmApi: the process-wide binding of the Huawei host API ("Hostapi\HostAPI.dll").
//
// The one instance loads the library, logs its file version and the library's own version text,
// resolves all of its entries by name (every one is required) and starts the library with EWAPILoad.
// GetInstance makes it without counting; the driver counts itself with AddRef and gives the binding
// back with Release, and the Release that leaves no user unloads the library.
//
// Threads: GetInstance, AddRef and Release take the class lock and are called from the driver's open
// and close; the driver calls the function-pointer members from its threads without a lock of this
// class.
#pragma once

#include "gsmsdk/huawei/huawei_records.h"
#include "platform/library.h"

// Every entry of the host API, in the order it is looked up; all are required.
#define WAN_HUAWEI_GSM_ENTRIES(ROW)                                                                          \
    ROW(EW_LOAD_FN, EWAPILoad)                                                                               \
    ROW(EW_ENTRY, PBGetItemList)                                                                             \
    ROW(EW_LIST_FN, PBGetMemItemList)                                                                        \
    ROW(EW_RELEASE_LIST_FN, PBReleaseItemList)                                                               \
    ROW(EW_ENTRY, PBGetOTASPNum)                                                                             \
    ROW(EW_PB_READ_FN, PBReadItem)                                                                           \
    ROW(EW_DWORD_IN_FN, PBDeleteItem)                                                                        \
    ROW(EW_ENTRY, PBModifyItemA)                                                                             \
    ROW(EW_ENTRY, PBModifyItemW)                                                                             \
    ROW(EW_ENTRY, PBModifyItem)                                                                              \
    ROW(EW_ENTRY, PBInsertItemA)                                                                             \
    ROW(EW_ENTRY, PBInsertItemW)                                                                             \
    ROW(EW_ENTRY, PBInsertMemItemA)                                                                          \
    ROW(EW_ENTRY, PBInsertMemItemW)                                                                          \
    ROW(EW_PB_INSERT_FN, PBInsertItem)                                                                       \
    ROW(EW_ENTRY, PBGetAbility)                                                                              \
    ROW(EW_PB_ABILITY_FN, PBGetMemAbility)                                                                   \
    ROW(EW_ENTRY, PBGetPBMStatus)                                                                            \
    ROW(EW_OBSERVER_FN, PBRegisterObserver)                                                                  \
    ROW(EW_OBSERVER_FN, PBUnRegisterObserver)                                                                \
    ROW(EW_ENTRY, CMDialOut)                                                                                 \
    ROW(EW_ENTRY, CMDialOutEx)                                                                               \
    ROW(EW_ENTRY, CMEndCall)                                                                                 \
    ROW(EW_ENTRY, CMAnswer)                                                                                  \
    ROW(EW_ENTRY, CMDtmfDial)                                                                                \
    ROW(EW_ENTRY, CMSendFlashKey)                                                                            \
    ROW(EW_ENTRY, CMGetCallInfo)                                                                             \
    ROW(EW_ENTRY, CMGetCallInfoEx)                                                                           \
    ROW(EW_ENTRY, CMCallControl)                                                                             \
    ROW(EW_ENTRY, CMEnableCallWait)                                                                          \
    ROW(EW_ENTRY, CMDisableCallWait)                                                                         \
    ROW(EW_ENTRY, CMQueryCallWaitStatus)                                                                     \
    ROW(EW_ENTRY, CMRegisterCallForward)                                                                     \
    ROW(EW_ENTRY, CMCancelCallForward)                                                                       \
    ROW(EW_ENTRY, CMQueryCallForwardStatus)                                                                  \
    ROW(EW_ENTRY, CMUSSDRequest)                                                                             \
    ROW(EW_ENTRY, CMUSSDConfirm)                                                                             \
    ROW(EW_ENTRY, CMUSSDRelease)                                                                             \
    ROW(EW_ENTRY, CMGetCallList)                                                                             \
    ROW(EW_ENTRY, CMReleaseCallList)                                                                         \
    ROW(EW_OBSERVER_FN, CMRegisterObserver)                                                                  \
    ROW(EW_OBSERVER_FN, CMUnRegisterObserver)                                                                \
    ROW(EW_ENTRY, SMSSendMsgA)                                                                               \
    ROW(EW_ENTRY, SMSSendMsgW)                                                                               \
    ROW(EW_RECORD_FN<EWSMSSendType>, SMSSendMsg)                                                             \
    ROW(EW_ENTRY, SMSSaveMsgToSimA)                                                                          \
    ROW(EW_ENTRY, SMSSaveMsgToSimW)                                                                          \
    ROW(EW_ENTRY, SMSSaveMsgToNvA)                                                                           \
    ROW(EW_ENTRY, SMSSaveMsgToNvW)                                                                           \
    ROW(EW_SAVE_SMS_FN, SMSSaveMsg)                                                                          \
    ROW(EW_ENTRY, SMSSaveMsgEx)                                                                              \
    ROW(EW_ENTRY, SMSModifyMsgA)                                                                             \
    ROW(EW_ENTRY, SMSModifyMsgW)                                                                             \
    ROW(EW_ENTRY, SMSModifyMsg)                                                                              \
    ROW(EW_READ_SMS_FN, SMSReadMsg)                                                                          \
    ROW(EW_ENTRY, SMSReadMsgEx)                                                                              \
    ROW(EW_DWORD_IN_FN, SMSDeleteMsg)                                                                        \
    ROW(EW_ENTRY, SMSMarkReaded)                                                                             \
    ROW(EW_ENTRY, SMSGetTag)                                                                                 \
    ROW(EW_ENTRY, SMSSetWMSConfiguration)                                                                    \
    ROW(EW_RECORD_FN<EW_WMS_CONFIGURATION>, SMSGetWMSConfiguration)                                          \
    ROW(EW_ENTRY, SMSSetWMSBear)                                                                             \
    ROW(EW_ENTRY, SMSGetWMSBear)                                                                             \
    ROW(EW_ENTRY, SMSSetWmsRoutes)                                                                           \
    ROW(EW_ENTRY, SMSGetWmsRoutes)                                                                           \
    ROW(EW_ENTRY, SMSGetWMSCapability)                                                                       \
    ROW(EW_SMS_MEM_INFO_FN, SMSGetMemInfo)                                                                   \
    ROW(EW_ENTRY, SMSGetWMSStatus)                                                                           \
    ROW(EW_ENTRY, SMSGetSimMsgList)                                                                          \
    ROW(EW_ENTRY, SMSGetNvMsgList)                                                                           \
    ROW(EW_LIST_FN, SMSGetMsgList)                                                                           \
    ROW(EW_RELEASE_LIST_FN, SMSReleaseMsgList)                                                               \
    ROW(EW_OBSERVER_FN, SMSRegisterObserver)                                                                 \
    ROW(EW_OBSERVER_FN, SMSUnRegisterObserver)                                                               \
    ROW(EW_PIN_STATUS_FN, SRVGetPinStatus)                                                                   \
    ROW(EW_PIN_STATUS_EX_FN, SRVGetPinStatusEx)                                                              \
    ROW(EW_ENTRY, SRVSkipVerifyPin)                                                                          \
    ROW(EW_VERIFY_PIN_FN, SRVVerifyPin)                                                                      \
    ROW(EW_CHANGE_PIN_FN, SRVChangePin)                                                                      \
    ROW(EW_SWITCH_PIN_FN, SRVEnablePin)                                                                      \
    ROW(EW_SWITCH_PIN_FN, SRVDisablePin)                                                                     \
    ROW(EW_UNBLOCK_PIN_FN, SRVUnblockPin)                                                                    \
    ROW(EW_ENTRY, SRVSwitchMsMode)                                                                           \
    ROW(EW_ENTRY, SRVSwitchCiphonyMode)                                                                      \
    ROW(EW_TEXT_OUT_FN, SRVGetImsiInfo)                                                                      \
    ROW(EW_TEXT_OUT_FN, SRVGetImeiInfo)                                                                      \
    ROW(EW_DWORD_OUT_FN, SRVGetESN)                                                                          \
    ROW(EW_RECORD_FN<EW_FIRMWARE_INFO>, SRVGetFirmwareVersion)                                               \
    ROW(EW_ENTRY, SRVSetDeviceVolume)                                                                        \
    ROW(EW_ENTRY, SRVGetDeviceVolume)                                                                        \
    ROW(EW_ENTRY, SRVGetHomePLMN)                                                                            \
    ROW(EW_ERROR_FN, SRVGetPLMNList)                                                                         \
    ROW(EW_RECORD_FN<EW_NET_CONFIGURATION>, SRVGetNetConfiguration)                                          \
    ROW(EW_ENTRY, SRVSetNetConfiguration)                                                                    \
    ROW(EW_SELECT_PLMN_FN, SRVSelectCurPlmn)                                                                 \
    ROW(EW_GET_CUR_PLMN_FN, SRVGetCurPlmn)                                                                   \
    ROW(EW_DWORD_OUT_FN, SRVGetSrvStatus)                                                                    \
    ROW(EW_DWORD_OUT_FN, SRVGetSystemMode)                                                                   \
    ROW(EW_RECORD_FN<EWRSSIType>, SRVGetCurRSSI)                                                             \
    ROW(EW_ENTRY, SRVGetSimStatus)                                                                           \
    ROW(EW_DWORD_OUT_FN, SRVGetRoamStatus)                                                                   \
    ROW(EW_ENTRY, SRVGetMSStatus)                                                                            \
    ROW(EW_DWORD_OUT_FN, SRVGetSrvDomain)                                                                    \
    ROW(EW_ENTRY, SRVGetManualRegState)                                                                      \
    ROW(EW_ENTRY, SRVGetSpnData)                                                                             \
    ROW(EW_OBSERVER_FN, SRVRegisterObserver)                                                                 \
    ROW(EW_OBSERVER_FN, SRVUnRegisterObserver)                                                               \
    ROW(EW_ENTRY, DSClearDataCounter)                                                                        \
    ROW(EW_ENTRY, DSGetDataCounter)                                                                          \
    ROW(EW_ENTRY, DSGetDSState)                                                                              \
    ROW(EW_ENTRY, DSRegisterObserver)                                                                        \
    ROW(EW_ENTRY, DSUnRegisterObserver)                                                                      \
    ROW(EW_DWORD_OUT_FN, DEVGetDevStatus)                                                                    \
    ROW(EW_ENTRY, DEVGetDiagCommPort)                                                                        \
    ROW(EW_ENTRY, DEVGetModemCommPort)                                                                       \
    ROW(EW_DWORD_IN_FN, DEVPowerManagement)                                                                  \
    ROW(EW_OBSERVER_FN, DEVRegisterObserver)                                                                 \
    ROW(EW_OBSERVER_FN, DEVUnRegisterObserver)                                                               \
    ROW(EW_VERSION_FN, EWAPIGetVersion)

class CHuaweiGsmApi : public CSharedLibraryBinding<CHuaweiGsmApi>
{
public:
    using EW_ENTRY = void(HUAWEI_CALL*)();
    using EW_LOAD_FN = EW_RESULT(HUAWEI_CALL*)(DWORD* error);
    using EW_VERSION_FN = EW_RESULT(HUAWEI_CALL*)(EW_VERSION_INFO* version);
    using EW_OBSERVER_FN = EW_RESULT(HUAWEI_CALL*)(EW_OBSERVER observer, DWORD kind);
    using EW_ERROR_FN = EW_RESULT(HUAWEI_CALL*)(DWORD* error);
    using EW_DWORD_IN_FN = EW_RESULT(HUAWEI_CALL*)(DWORD value, DWORD* error);
    using EW_DWORD_OUT_FN = EW_RESULT(HUAWEI_CALL*)(DWORD* value, DWORD* error);
    using EW_TEXT_OUT_FN = EW_RESULT(HUAWEI_CALL*)(char* text, DWORD* error);
    template <typename RECORD> using EW_RECORD_FN = EW_RESULT(HUAWEI_CALL*)(RECORD* record, DWORD* error);
    using EW_GET_CUR_PLMN_FN = EW_RESULT(HUAWEI_CALL*)(DWORD* mode, EWPLMNType* plmn, DWORD* error);
    using EW_SELECT_PLMN_FN = EW_RESULT(HUAWEI_CALL*)(DWORD mode, EWPLMNType plmn, DWORD* error);
    using EW_PIN_STATUS_FN = EW_RESULT(HUAWEI_CALL*)(DWORD which, BYTE* state, BYTE* reserved, DWORD* error);
    using EW_PIN_STATUS_EX_FN = EW_RESULT(HUAWEI_CALL*)(DWORD which, BYTE* state, BYTE* verified,
                                                        BYTE* entryNeeded, BYTE* reserved, DWORD* error);
    using EW_VERIFY_PIN_FN = EW_RESULT(HUAWEI_CALL*)(DWORD which, const char* pin, BYTE* reserved,
                                                     DWORD* error);
    using EW_UNBLOCK_PIN_FN = EW_RESULT(HUAWEI_CALL*)(DWORD which, const char* first, const char* second,
                                                      BYTE* reserved, DWORD* error);
    using EW_CHANGE_PIN_FN = EW_RESULT(HUAWEI_CALL*)(DWORD which, const char* oldPin, const char* newPin,
                                                     DWORD* error);
    using EW_SWITCH_PIN_FN = EW_RESULT(HUAWEI_CALL*)(DWORD which, const char* pin, DWORD* error);
    using EW_SMS_MEM_INFO_FN = EW_RESULT(HUAWEI_CALL*)(BYTE storage, DWORD reserved, DWORD* capacity,
                                                       DWORD* used, DWORD* error);
    using EW_LIST_FN = EW_RESULT(HUAWEI_CALL*)(BYTE storage, EW_ID_LIST* list, DWORD* error);
    using EW_RELEASE_LIST_FN = EW_RESULT(HUAWEI_CALL*)(EW_ID_LIST* list, DWORD* error);
    using EW_READ_SMS_FN = EW_RESULT(HUAWEI_CALL*)(DWORD id, EWSMSMessage* message, DWORD* error);
    using EW_SAVE_SMS_FN = EW_RESULT(HUAWEI_CALL*)(BYTE storage, EWSMSMessage* message, DWORD* newId,
                                                   DWORD* error);
    using EW_PB_ABILITY_FN = EW_RESULT(HUAWEI_CALL*)(DWORD storage, DWORD* capacity, DWORD* reserved,
                                                     DWORD* nameLength, DWORD* error);
    using EW_PB_READ_FN = EW_RESULT(HUAWEI_CALL*)(DWORD id, EWPBItemType* item, DWORD* error);
    using EW_PB_INSERT_FN = EW_RESULT(HUAWEI_CALL*)(DWORD storage, DWORD* id, EWPBItemType* item,
                                                    DWORD* error);

    // The binding, made on first use; null when the library, one of its entries or its start is missing.
    // Counts nothing: the caller adds itself with AddRef.
    static CHuaweiGsmApi* GetInstance() { return CSharedLibraryBinding::GetInstance(); }
    static int GetUserCount() { return CSharedLibraryBinding::GetUserCount(); }

    CHuaweiGsmApi();
    ~CHuaweiGsmApi();
    bool IsBound() const noexcept { return m_bStarted; }

    // --- the entries ---------------------------------------------------------------------------------------
    WAN_HUAWEI_GSM_ENTRIES(WAN_LIBRARY_MEMBER)

    // The five observer families, registered and removed together.
    void RegisterObserver(EW_OBSERVER observer);
    void UnRegisterObserver(EW_OBSERVER observer);

private:
    CLibrary m_Library;
    bool m_bStarted = false;
};
