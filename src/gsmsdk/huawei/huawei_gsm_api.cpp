// The Huawei host API: loading, the version lines, the entry table and the library's start.
#include "gsmsdk/huawei/huawei_gsm_api.h"

#include "support/sondrel/diagnostic.h"

#include <iterator>

namespace
{

constexpr const char* LOG_CATEGORY = "GSM DEVICE";
// Relative, so that the system's library search finds the library's folder beside the application.
constexpr char kHostApiPath[] = "Hostapi\\HostAPI.dll";

using API = CHuaweiGsmApi;

// Every entry of the library, in the order it is looked up; all are required.
constexpr LIBRARY_ENTRY<API> kEntries[] = {
    WAN_LIBRARY_ENTRY(API, EWAPILoad),
    WAN_LIBRARY_ENTRY(API, PBGetItemList),
    WAN_LIBRARY_ENTRY(API, PBGetMemItemList),
    WAN_LIBRARY_ENTRY(API, PBReleaseItemList),
    WAN_LIBRARY_ENTRY(API, PBGetOTASPNum),
    WAN_LIBRARY_ENTRY(API, PBReadItem),
    WAN_LIBRARY_ENTRY(API, PBDeleteItem),
    WAN_LIBRARY_ENTRY(API, PBModifyItemA),
    WAN_LIBRARY_ENTRY(API, PBModifyItemW),
    WAN_LIBRARY_ENTRY(API, PBModifyItem),
    WAN_LIBRARY_ENTRY(API, PBInsertItemA),
    WAN_LIBRARY_ENTRY(API, PBInsertItemW),
    WAN_LIBRARY_ENTRY(API, PBInsertMemItemA),
    WAN_LIBRARY_ENTRY(API, PBInsertMemItemW),
    WAN_LIBRARY_ENTRY(API, PBInsertItem),
    WAN_LIBRARY_ENTRY(API, PBGetAbility),
    WAN_LIBRARY_ENTRY(API, PBGetMemAbility),
    WAN_LIBRARY_ENTRY(API, PBGetPBMStatus),
    WAN_LIBRARY_ENTRY(API, PBRegisterObserver),
    WAN_LIBRARY_ENTRY(API, PBUnRegisterObserver),
    WAN_LIBRARY_ENTRY(API, CMDialOut),
    WAN_LIBRARY_ENTRY(API, CMDialOutEx),
    WAN_LIBRARY_ENTRY(API, CMEndCall),
    WAN_LIBRARY_ENTRY(API, CMAnswer),
    WAN_LIBRARY_ENTRY(API, CMDtmfDial),
    WAN_LIBRARY_ENTRY(API, CMSendFlashKey),
    WAN_LIBRARY_ENTRY(API, CMGetCallInfo),
    WAN_LIBRARY_ENTRY(API, CMGetCallInfoEx),
    WAN_LIBRARY_ENTRY(API, CMCallControl),
    WAN_LIBRARY_ENTRY(API, CMEnableCallWait),
    WAN_LIBRARY_ENTRY(API, CMDisableCallWait),
    WAN_LIBRARY_ENTRY(API, CMQueryCallWaitStatus),
    WAN_LIBRARY_ENTRY(API, CMRegisterCallForward),
    WAN_LIBRARY_ENTRY(API, CMCancelCallForward),
    WAN_LIBRARY_ENTRY(API, CMQueryCallForwardStatus),
    WAN_LIBRARY_ENTRY(API, CMUSSDRequest),
    WAN_LIBRARY_ENTRY(API, CMUSSDConfirm),
    WAN_LIBRARY_ENTRY(API, CMUSSDRelease),
    WAN_LIBRARY_ENTRY(API, CMGetCallList),
    WAN_LIBRARY_ENTRY(API, CMReleaseCallList),
    WAN_LIBRARY_ENTRY(API, CMRegisterObserver),
    WAN_LIBRARY_ENTRY(API, CMUnRegisterObserver),
    WAN_LIBRARY_ENTRY(API, SMSSendMsgA),
    WAN_LIBRARY_ENTRY(API, SMSSendMsgW),
    WAN_LIBRARY_ENTRY(API, SMSSendMsg),
    WAN_LIBRARY_ENTRY(API, SMSSaveMsgToSimA),
    WAN_LIBRARY_ENTRY(API, SMSSaveMsgToSimW),
    WAN_LIBRARY_ENTRY(API, SMSSaveMsgToNvA),
    WAN_LIBRARY_ENTRY(API, SMSSaveMsgToNvW),
    WAN_LIBRARY_ENTRY(API, SMSSaveMsg),
    WAN_LIBRARY_ENTRY(API, SMSSaveMsgEx),
    WAN_LIBRARY_ENTRY(API, SMSModifyMsgA),
    WAN_LIBRARY_ENTRY(API, SMSModifyMsgW),
    WAN_LIBRARY_ENTRY(API, SMSModifyMsg),
    WAN_LIBRARY_ENTRY(API, SMSReadMsg),
    WAN_LIBRARY_ENTRY(API, SMSReadMsgEx),
    WAN_LIBRARY_ENTRY(API, SMSDeleteMsg),
    WAN_LIBRARY_ENTRY(API, SMSMarkReaded),
    WAN_LIBRARY_ENTRY(API, SMSGetTag),
    WAN_LIBRARY_ENTRY(API, SMSSetWMSConfiguration),
    WAN_LIBRARY_ENTRY(API, SMSGetWMSConfiguration),
    WAN_LIBRARY_ENTRY(API, SMSSetWMSBear),
    WAN_LIBRARY_ENTRY(API, SMSGetWMSBear),
    WAN_LIBRARY_ENTRY(API, SMSSetWmsRoutes),
    WAN_LIBRARY_ENTRY(API, SMSGetWmsRoutes),
    WAN_LIBRARY_ENTRY(API, SMSGetWMSCapability),
    WAN_LIBRARY_ENTRY(API, SMSGetMemInfo),
    WAN_LIBRARY_ENTRY(API, SMSGetWMSStatus),
    WAN_LIBRARY_ENTRY(API, SMSGetSimMsgList),
    WAN_LIBRARY_ENTRY(API, SMSGetNvMsgList),
    WAN_LIBRARY_ENTRY(API, SMSGetMsgList),
    WAN_LIBRARY_ENTRY(API, SMSReleaseMsgList),
    WAN_LIBRARY_ENTRY(API, SMSRegisterObserver),
    WAN_LIBRARY_ENTRY(API, SMSUnRegisterObserver),
    WAN_LIBRARY_ENTRY(API, SRVGetPinStatus),
    WAN_LIBRARY_ENTRY(API, SRVGetPinStatusEx),
    WAN_LIBRARY_ENTRY(API, SRVSkipVerifyPin),
    WAN_LIBRARY_ENTRY(API, SRVVerifyPin),
    WAN_LIBRARY_ENTRY(API, SRVChangePin),
    WAN_LIBRARY_ENTRY(API, SRVEnablePin),
    WAN_LIBRARY_ENTRY(API, SRVDisablePin),
    WAN_LIBRARY_ENTRY(API, SRVUnblockPin),
    WAN_LIBRARY_ENTRY(API, SRVSwitchMsMode),
    WAN_LIBRARY_ENTRY(API, SRVSwitchCiphonyMode),
    WAN_LIBRARY_ENTRY(API, SRVGetImsiInfo),
    WAN_LIBRARY_ENTRY(API, SRVGetImeiInfo),
    WAN_LIBRARY_ENTRY(API, SRVGetESN),
    WAN_LIBRARY_ENTRY(API, SRVGetFirmwareVersion),
    WAN_LIBRARY_ENTRY(API, SRVSetDeviceVolume),
    WAN_LIBRARY_ENTRY(API, SRVGetDeviceVolume),
    WAN_LIBRARY_ENTRY(API, SRVGetHomePLMN),
    WAN_LIBRARY_ENTRY(API, SRVGetPLMNList),
    WAN_LIBRARY_ENTRY(API, SRVGetNetConfiguration),
    WAN_LIBRARY_ENTRY(API, SRVSetNetConfiguration),
    WAN_LIBRARY_ENTRY(API, SRVSelectCurPlmn),
    WAN_LIBRARY_ENTRY(API, SRVGetCurPlmn),
    WAN_LIBRARY_ENTRY(API, SRVGetSrvStatus),
    WAN_LIBRARY_ENTRY(API, SRVGetSystemMode),
    WAN_LIBRARY_ENTRY(API, SRVGetCurRSSI),
    WAN_LIBRARY_ENTRY(API, SRVGetSimStatus),
    WAN_LIBRARY_ENTRY(API, SRVGetRoamStatus),
    WAN_LIBRARY_ENTRY(API, SRVGetMSStatus),
    WAN_LIBRARY_ENTRY(API, SRVGetSrvDomain),
    WAN_LIBRARY_ENTRY(API, SRVGetManualRegState),
    WAN_LIBRARY_ENTRY(API, SRVGetSpnData),
    WAN_LIBRARY_ENTRY(API, SRVRegisterObserver),
    WAN_LIBRARY_ENTRY(API, SRVUnRegisterObserver),
    WAN_LIBRARY_ENTRY(API, DSClearDataCounter),
    WAN_LIBRARY_ENTRY(API, DSGetDataCounter),
    WAN_LIBRARY_ENTRY(API, DSGetDSState),
    WAN_LIBRARY_ENTRY(API, DSRegisterObserver),
    WAN_LIBRARY_ENTRY(API, DSUnRegisterObserver),
    WAN_LIBRARY_ENTRY(API, DEVGetDevStatus),
    WAN_LIBRARY_ENTRY(API, DEVGetDiagCommPort),
    WAN_LIBRARY_ENTRY(API, DEVGetModemCommPort),
    WAN_LIBRARY_ENTRY(API, DEVPowerManagement),
    WAN_LIBRARY_ENTRY(API, DEVRegisterObserver),
    WAN_LIBRARY_ENTRY(API, DEVUnRegisterObserver),
    WAN_LIBRARY_ENTRY(API, EWAPIGetVersion),
};
static_assert(std::size(kEntries) == 119);

} // namespace

CHuaweiGsmApi::CHuaweiGsmApi()
{
    if (!m_Library.Load(kHostApiPath))
    {
        CDiagnostic::Logf(LOG_CATEGORY, "Missing Huawei %s", kHostApiPath);
        return;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "CHuaweiGsmApi %s %s", kHostApiPath,
                      m_Library.GetVersionText().GetString());

    const LIBRARY_RESOLVE_RESULT resolved = m_Library.ResolveEntries(
        *this, kEntries,
        [](const LIBRARY_ENTRY<API>& entry)
        { CDiagnostic::Logf(LOG_CATEGORY, "Huawei GSM API entry %s not found", entry.pszName); });
    if (m_EWAPIGetVersion)
    {
        EW_VERSION_INFO version = {};
        m_EWAPIGetVersion(&version);
        version.szVersion[sizeof(version.szVersion) - 1] = '\0';
        CDiagnostic::Logf(LOG_CATEGORY, "CHuaweiGsmApi EWAPIGetVersion %s", version.szVersion);
    }
    DWORD error = 0;
    if (resolved.AllRequiredFound() && m_EWAPILoad(&error))
    {
        m_bStarted = true;
        return;
    }
    CDiagnostic::Logf(LOG_CATEGORY, "EWAPILoad failed, error %u", static_cast<unsigned>(error));
    m_Library.Free();
}

CHuaweiGsmApi::~CHuaweiGsmApi()
{
    m_Library.Free();
}

void CHuaweiGsmApi::RegisterObserver(EW_OBSERVER observer)
{
    // The results are the library's business: a family that refuses only stays silent.
    for (EW_OBSERVER_FN entry : {m_PBRegisterObserver, m_CMRegisterObserver, m_SMSRegisterObserver,
                                 m_SRVRegisterObserver, m_DEVRegisterObserver})
        entry(observer, kEwObserverKind);
}

void CHuaweiGsmApi::UnRegisterObserver(EW_OBSERVER observer)
{
    for (EW_OBSERVER_FN entry : {m_PBUnRegisterObserver, m_CMUnRegisterObserver, m_SMSUnRegisterObserver,
                                 m_SRVUnRegisterObserver, m_DEVUnRegisterObserver})
        entry(observer, kEwObserverKind);
}
