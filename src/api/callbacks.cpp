// Default bodies of the callback interfaces: an implementation that overrides nothing is told
// nothing, allows roaming and declines passwords and monitor data.
#include <wan/wan_callbacks.h>

CWanUiInterface::CWanUiInterface() = default;
CWanUiInterface::CWanUiInterface(const CWanUiInterface&) = default;
CWanUiInterface& CWanUiInterface::operator=(const CWanUiInterface&) = default;

void CWanUiInterface::Initializing() {}
void CWanUiInterface::Disabled() {}
void CWanUiInterface::DeviceDetected(const char*) {}
void CWanUiInterface::CardDetected(CString) {}
void CWanUiInterface::DeviceInfoReady(const CWanDeviceData*) {}
void CWanUiInterface::CardLocked() {}
void CWanUiInterface::CardUnlocked() {}
void CWanUiInterface::NetworkAvailable(bool, DWORD) {}
void CWanUiInterface::Connected(const char*, DWORD) {}
void CWanUiInterface::Connecting() {}
void CWanUiInterface::Disconnected() {}
void CWanUiInterface::Disconnecting() {}
void CWanUiInterface::UpdateRssi(int, int) {}
void CWanUiInterface::UpdateBattery(int) {}
void CWanUiInterface::SetRoaming(bool) {}
bool CWanUiInterface::IsRoamingAllowed(int)
{
    return true;
}
void CWanUiInterface::UpdTxRxBytes(DWORD, DWORD) {}
void CWanUiInterface::UpdateConnectionStats(CWanImplementation::CONNECT_STATS_STRUCT*) {}
void CWanUiInterface::PPPStatus(DWORD, tagRASCONNSTATE) {}
void CWanUiInterface::CardNotDetected() {}
void CWanUiInterface::IotaStatus(IOTA_STATUS) {}
void CWanUiInterface::SearchingForCarrier(bool) {}
void CWanUiInterface::NoService() {}
void CWanUiInterface::Closed() {}
void CWanUiInterface::NoSimDetected() {}
void CWanUiInterface::OperatorInfoReady(CArray<OPERATOR_INFO_STRUCT, OPERATOR_INFO_STRUCT>*) {}
void CWanUiInterface::SmsEvent(DWORD, void*) {}
void CWanUiInterface::PhonebookEvent(DWORD, void*) {}
void CWanUiInterface::TripletResponse(TRIPLET_RESPONSE, const char*, const char*) {}
bool CWanUiInterface::SpecialPasswordRequired(WAN_DEV_DETECT_CALLBACK_STRUCT*)
{
    return false;
}
void CWanUiInterface::UssdMessage(WAN_USSD_STATUS_ENUM, const BYTE*, int, BYTE) {}
bool CWanUiInterface::DeviceMonitor(BYTE*, DWORD, DEV_MON_DATA_TYPE_ENUM, DWORD)
{
    return false;
}
void CWanUiInterface::PowerChange(WAN_RESULT_ENUM, WAN_DEV_POWER_LEVEL_ENUM) {}
void CWanUiInterface::GpsInfo(WAN_DEV_GPS_DATA*) {}

CWanUiInterfaceInternal::CWanUiInterfaceInternal() = default;
CWanUiInterfaceInternal::CWanUiInterfaceInternal(const CWanUiInterfaceInternal&) = default;
CWanUiInterfaceInternal& CWanUiInterfaceInternal::operator=(const CWanUiInterfaceInternal&) = default;

void CWanUiInterfaceInternal::CardPowerOn() {}
void CWanUiInterfaceInternal::CardPowerOff() {}
void CWanUiInterfaceInternal::ReqUsrConnProfile(const char*, CString, UINT, CUsrConnProfile&) {}
CWanImpInternal::PROFILESTATUS CWanUiInterfaceInternal::ReqCheckUsrConnProfile(const char*)
{
    return CWanImpInternal::PROFILE_OK;
}
void CWanUiInterfaceInternal::SetUserProfile(CString, CString) {}
void CWanUiInterfaceInternal::LogMessage(CString, CString, DWORD, bool) {}
void CWanUiInterfaceInternal::SetVoiceCallIcon(bool) {}
void CWanUiInterfaceInternal::SmsMailboxFull() {}
void CWanUiInterfaceInternal::HasNewSms() {}
void CWanUiInterfaceInternal::HasSms() {}
void CWanUiInterfaceInternal::NoSms() {}
void CWanUiInterfaceInternal::PendingDeviceRemove() {}
void CWanUiInterfaceInternal::PortBlocked(CString) {}
void CWanUiInterfaceInternal::NoPdpContext() {}
void CWanUiInterfaceInternal::PowerStateChange(CWanImpInternal::WAN_POWER_LEVEL) {}
void CWanUiInterfaceInternal::SetPowerComplete(bool, CWanImpInternal::WAN_POWER_LEVEL,
                                               CWanImpInternal::WAN_POWER_LEVEL)
{
}
void CWanUiInterfaceInternal::AutoDevAvailable() {}

CWanCallback::CWanCallback() = default;
CWanCallback::CWanCallback(const CWanCallback&) = default;
CWanCallback& CWanCallback::operator=(const CWanCallback&) = default;
