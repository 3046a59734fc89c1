// Callback interfaces that the caller implements. The library never deletes them: the caller owns
// its objects, so neither interface has a virtual destructor. Slots are declared in table order.
#pragma once

#include <wan/wan_interface.h>

class WAN_API CWanUiInterface
{
public:
    // Over-the-air provisioning progress.
    enum IOTA_STATUS : DWORD
    {
        IOTA_STATUS_OFF = 0, // not supported or off
        IOTA_STATUS_IDLE = 1,
        IOTA_STATUS_STARTED = 2,
        IOTA_STATUS_FAILED = 3,
        IOTA_STATUS_SUCCEEDED = 4,
    };
    // Answer code of a SIM authentication triplet, as the device filled it in.
    enum TRIPLET_RESPONSE : DWORD
    {
        TRIPLET_RESPONSE_OK = 0,
        TRIPLET_RESPONSE_NO_DEVICE = 1,
        TRIPLET_RESPONSE_FAILED = 2,
        TRIPLET_RESPONSE_PENDING = 3,
    };
    // SmsEvent codes.
    enum SMS_EVENT : DWORD
    {
        SMS_EVENT_READ_FAILED = 0, // data: the WAN_RESULT_ENUM
        SMS_EVENT_READ_BEGIN = 3,
        SMS_EVENT_READ_END = 4,
        SMS_EVENT_SEND_BEGIN = 5,
        SMS_EVENT_SEND_END = 6,
        SMS_EVENT_STORAGE_READY = 9,
    };
    // PhonebookEvent codes.
    enum PHONEBOOK_EVENT : DWORD
    {
        PHONEBOOK_EVENT_READ_BEGIN = 0,
        PHONEBOOK_EVENT_READ_END = 1,
        PHONEBOOK_EVENT_WRITE_BEGIN = 2,
        PHONEBOOK_EVENT_WRITE_OK = 3,
        PHONEBOOK_EVENT_WRITE_FAILED = 4, // data: the WAN_RESULT_ENUM value 1
        PHONEBOOK_EVENT_READY = 5,
    };

    CWanUiInterface();
    CWanUiInterface(const CWanUiInterface&);
    CWanUiInterface& operator=(const CWanUiInterface&);

    virtual void Initializing();
    virtual void Disabled();
    virtual void DeviceDetected(const char* name);
    virtual void CardDetected(CString name);
    virtual void DeviceInfoReady(const class CWanDeviceData* data);
    virtual void CardLocked();
    virtual void CardUnlocked();
    virtual void NetworkAvailable(bool available, DWORD serviceType);
    virtual void Connected(const char* carrier, DWORD serviceType);
    virtual void Connecting();
    virtual void Disconnected();
    virtual void Disconnecting();
    virtual void UpdateRssi(int rssi, int percent);
    virtual void UpdateBattery(int level);
    virtual void SetRoaming(bool roaming);
    virtual bool IsRoamingAllowed(int roamingKind);
    virtual void UpdTxRxBytes(DWORD transmitted, DWORD received);
    virtual void UpdateConnectionStats(CWanImplementation::CONNECT_STATS_STRUCT* stats);
    virtual void PPPStatus(DWORD error, tagRASCONNSTATE state);
    virtual void CardNotDetected();
    virtual void IotaStatus(IOTA_STATUS status);
    virtual void SearchingForCarrier(bool searching);
    virtual void NoService();
    virtual void Closed();
    virtual void NoSimDetected();
    virtual void OperatorInfoReady(CArray<OPERATOR_INFO_STRUCT, OPERATOR_INFO_STRUCT>* operators);
    virtual void SmsEvent(DWORD code, void* data);
    virtual void PhonebookEvent(DWORD code, void* data);
    virtual void TripletResponse(TRIPLET_RESPONSE code, const char* sres, const char* kc);
    virtual bool SpecialPasswordRequired(WAN_DEV_DETECT_CALLBACK_STRUCT* info);
    virtual void UssdMessage(WAN_USSD_STATUS_ENUM status, const BYTE* text, int length, BYTE dcs);
    virtual bool DeviceMonitor(BYTE* data, DWORD length, DEV_MON_DATA_TYPE_ENUM kind, DWORD reserved);
    virtual void PowerChange(WAN_RESULT_ENUM result, WAN_DEV_POWER_LEVEL_ENUM level);
    virtual void GpsInfo(WAN_DEV_GPS_DATA* data);
};

// Notifications for the maker's own user interface, installed with SetInternalCallback.
class WAN_API CWanUiInterfaceInternal
{
public:
    CWanUiInterfaceInternal();
    CWanUiInterfaceInternal(const CWanUiInterfaceInternal&);
    CWanUiInterfaceInternal& operator=(const CWanUiInterfaceInternal&);

    virtual void CardPowerOn();
    virtual void CardPowerOff();
    virtual void ReqUsrConnProfile(const char* name, CString text, UINT kind, CUsrConnProfile& profile);
    virtual CWanImpInternal::PROFILESTATUS ReqCheckUsrConnProfile(const char* name);
    virtual void SetUserProfile(CString name, CString value);
    virtual void LogMessage(CString category, CString text, DWORD level, bool show);
    virtual void SetVoiceCallIcon(bool on);
    virtual void SmsMailboxFull();
    virtual void HasNewSms();
    virtual void HasSms();
    virtual void NoSms();
    virtual void PendingDeviceRemove();
    virtual void PortBlocked(CString port);
    virtual void NoPdpContext();
    virtual void PowerStateChange(CWanImpInternal::WAN_POWER_LEVEL level);
    // After a switch of the radio: whether it reached the level asked for, the level it is at now,
    // and the level that was asked for.
    virtual void SetPowerComplete(bool ok, CWanImpInternal::WAN_POWER_LEVEL reached,
                                  CWanImpInternal::WAN_POWER_LEVEL requested);
    virtual void AutoDevAvailable();
};

// A completion callback that a posted action may carry; the object stays the poster's.
class WAN_API CWanCallback
{
public:
    CWanCallback();
    CWanCallback(const CWanCallback&);
    CWanCallback& operator=(const CWanCallback&);

    virtual void OnActionComplete() = 0;
};
