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

    // --- the entries, in the order they are resolved ------------------------------------------------------
    EW_LOAD_FN m_EWAPILoad = nullptr;

    EW_ENTRY m_PBGetItemList = nullptr;
    EW_LIST_FN m_PBGetMemItemList = nullptr;
    EW_RELEASE_LIST_FN m_PBReleaseItemList = nullptr;
    EW_ENTRY m_PBGetOTASPNum = nullptr;
    EW_PB_READ_FN m_PBReadItem = nullptr;
    EW_DWORD_IN_FN m_PBDeleteItem = nullptr;
    EW_ENTRY m_PBModifyItemA = nullptr;
    EW_ENTRY m_PBModifyItemW = nullptr;
    EW_ENTRY m_PBModifyItem = nullptr;
    EW_ENTRY m_PBInsertItemA = nullptr;
    EW_ENTRY m_PBInsertItemW = nullptr;
    EW_ENTRY m_PBInsertMemItemA = nullptr;
    EW_ENTRY m_PBInsertMemItemW = nullptr;
    EW_PB_INSERT_FN m_PBInsertItem = nullptr;
    EW_ENTRY m_PBGetAbility = nullptr;
    EW_PB_ABILITY_FN m_PBGetMemAbility = nullptr;
    EW_ENTRY m_PBGetPBMStatus = nullptr;
    EW_OBSERVER_FN m_PBRegisterObserver = nullptr;
    EW_OBSERVER_FN m_PBUnRegisterObserver = nullptr;

    EW_ENTRY m_CMDialOut = nullptr;
    EW_ENTRY m_CMDialOutEx = nullptr;
    EW_ENTRY m_CMEndCall = nullptr;
    EW_ENTRY m_CMAnswer = nullptr;
    EW_ENTRY m_CMDtmfDial = nullptr;
    EW_ENTRY m_CMSendFlashKey = nullptr;
    EW_ENTRY m_CMGetCallInfo = nullptr;
    EW_ENTRY m_CMGetCallInfoEx = nullptr;
    EW_ENTRY m_CMCallControl = nullptr;
    EW_ENTRY m_CMEnableCallWait = nullptr;
    EW_ENTRY m_CMDisableCallWait = nullptr;
    EW_ENTRY m_CMQueryCallWaitStatus = nullptr;
    EW_ENTRY m_CMRegisterCallForward = nullptr;
    EW_ENTRY m_CMCancelCallForward = nullptr;
    EW_ENTRY m_CMQueryCallForwardStatus = nullptr;
    EW_ENTRY m_CMUSSDRequest = nullptr;
    EW_ENTRY m_CMUSSDConfirm = nullptr;
    EW_ENTRY m_CMUSSDRelease = nullptr;
    EW_ENTRY m_CMGetCallList = nullptr;
    EW_ENTRY m_CMReleaseCallList = nullptr;
    EW_OBSERVER_FN m_CMRegisterObserver = nullptr;
    EW_OBSERVER_FN m_CMUnRegisterObserver = nullptr;

    EW_ENTRY m_SMSSendMsgA = nullptr;
    EW_ENTRY m_SMSSendMsgW = nullptr;
    EW_RECORD_FN<EWSMSSendType> m_SMSSendMsg = nullptr;
    EW_ENTRY m_SMSSaveMsgToSimA = nullptr;
    EW_ENTRY m_SMSSaveMsgToSimW = nullptr;
    EW_ENTRY m_SMSSaveMsgToNvA = nullptr;
    EW_ENTRY m_SMSSaveMsgToNvW = nullptr;
    EW_SAVE_SMS_FN m_SMSSaveMsg = nullptr;
    EW_ENTRY m_SMSSaveMsgEx = nullptr;
    EW_ENTRY m_SMSModifyMsgA = nullptr;
    EW_ENTRY m_SMSModifyMsgW = nullptr;
    EW_ENTRY m_SMSModifyMsg = nullptr;
    EW_READ_SMS_FN m_SMSReadMsg = nullptr;
    EW_ENTRY m_SMSReadMsgEx = nullptr;
    EW_DWORD_IN_FN m_SMSDeleteMsg = nullptr;
    EW_ENTRY m_SMSMarkReaded = nullptr;
    EW_ENTRY m_SMSGetTag = nullptr;
    EW_ENTRY m_SMSSetWMSConfiguration = nullptr;
    EW_RECORD_FN<EW_WMS_CONFIGURATION> m_SMSGetWMSConfiguration = nullptr;
    EW_ENTRY m_SMSSetWMSBear = nullptr;
    EW_ENTRY m_SMSGetWMSBear = nullptr;
    EW_ENTRY m_SMSSetWmsRoutes = nullptr;
    EW_ENTRY m_SMSGetWmsRoutes = nullptr;
    EW_ENTRY m_SMSGetWMSCapability = nullptr;
    EW_SMS_MEM_INFO_FN m_SMSGetMemInfo = nullptr;
    EW_ENTRY m_SMSGetWMSStatus = nullptr;
    EW_ENTRY m_SMSGetSimMsgList = nullptr;
    EW_ENTRY m_SMSGetNvMsgList = nullptr;
    EW_LIST_FN m_SMSGetMsgList = nullptr;
    EW_RELEASE_LIST_FN m_SMSReleaseMsgList = nullptr;
    EW_OBSERVER_FN m_SMSRegisterObserver = nullptr;
    EW_OBSERVER_FN m_SMSUnRegisterObserver = nullptr;

    EW_PIN_STATUS_FN m_SRVGetPinStatus = nullptr;
    EW_PIN_STATUS_EX_FN m_SRVGetPinStatusEx = nullptr;
    EW_ENTRY m_SRVSkipVerifyPin = nullptr;
    EW_VERIFY_PIN_FN m_SRVVerifyPin = nullptr;
    EW_CHANGE_PIN_FN m_SRVChangePin = nullptr;
    EW_SWITCH_PIN_FN m_SRVEnablePin = nullptr;
    EW_SWITCH_PIN_FN m_SRVDisablePin = nullptr;
    EW_UNBLOCK_PIN_FN m_SRVUnblockPin = nullptr;
    EW_ENTRY m_SRVSwitchMsMode = nullptr;
    EW_ENTRY m_SRVSwitchCiphonyMode = nullptr;
    EW_TEXT_OUT_FN m_SRVGetImsiInfo = nullptr;
    EW_TEXT_OUT_FN m_SRVGetImeiInfo = nullptr;
    EW_DWORD_OUT_FN m_SRVGetESN = nullptr;
    EW_RECORD_FN<EW_FIRMWARE_INFO> m_SRVGetFirmwareVersion = nullptr;
    EW_ENTRY m_SRVSetDeviceVolume = nullptr;
    EW_ENTRY m_SRVGetDeviceVolume = nullptr;
    EW_ENTRY m_SRVGetHomePLMN = nullptr;
    EW_ERROR_FN m_SRVGetPLMNList = nullptr;
    EW_RECORD_FN<EW_NET_CONFIGURATION> m_SRVGetNetConfiguration = nullptr;
    EW_ENTRY m_SRVSetNetConfiguration = nullptr;
    EW_SELECT_PLMN_FN m_SRVSelectCurPlmn = nullptr;
    EW_GET_CUR_PLMN_FN m_SRVGetCurPlmn = nullptr;
    EW_DWORD_OUT_FN m_SRVGetSrvStatus = nullptr;
    EW_DWORD_OUT_FN m_SRVGetSystemMode = nullptr;
    EW_RECORD_FN<EWRSSIType> m_SRVGetCurRSSI = nullptr;
    EW_ENTRY m_SRVGetSimStatus = nullptr;
    EW_DWORD_OUT_FN m_SRVGetRoamStatus = nullptr;
    EW_ENTRY m_SRVGetMSStatus = nullptr;
    EW_DWORD_OUT_FN m_SRVGetSrvDomain = nullptr;
    EW_ENTRY m_SRVGetManualRegState = nullptr;
    EW_ENTRY m_SRVGetSpnData = nullptr;
    EW_OBSERVER_FN m_SRVRegisterObserver = nullptr;
    EW_OBSERVER_FN m_SRVUnRegisterObserver = nullptr;

    EW_ENTRY m_DSClearDataCounter = nullptr;
    EW_ENTRY m_DSGetDataCounter = nullptr;
    EW_ENTRY m_DSGetDSState = nullptr;
    EW_ENTRY m_DSRegisterObserver = nullptr;
    EW_ENTRY m_DSUnRegisterObserver = nullptr;

    EW_DWORD_OUT_FN m_DEVGetDevStatus = nullptr;
    EW_ENTRY m_DEVGetDiagCommPort = nullptr;
    EW_ENTRY m_DEVGetModemCommPort = nullptr;
    EW_DWORD_IN_FN m_DEVPowerManagement = nullptr;
    EW_OBSERVER_FN m_DEVRegisterObserver = nullptr;
    EW_OBSERVER_FN m_DEVUnRegisterObserver = nullptr;

    EW_VERSION_FN m_EWAPIGetVersion = nullptr;

    // The five observer families, registered and removed together.
    void RegisterObserver(EW_OBSERVER observer);
    void UnRegisterObserver(EW_OBSERVER observer);

private:
    CLibrary m_Library;
    bool m_bStarted = false;
};
