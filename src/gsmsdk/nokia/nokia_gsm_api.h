// CNokiaGsmApi: the process-wide binding of Nokia's WWAN SDK ("WwanSDK.dll").
//
// The one instance loads the library, logs its file version and resolves its 55 entries by name; two
// are optional. GetInstance makes it without counting; each open of the driver adds a user with AddRef
// and each close that held it gives it back with Release, and the Release that leaves no user unloads
// the library.
//
// Threads: the class operations take the class lock; the driver calls the function-pointer members
// from its threads without a lock of this class.
#pragma once

#include "gsmsdk/nokia/wwan_records.h"
#include "platform/library.h"

class CNokiaGsmApi : public CSharedLibraryBinding<CNokiaGsmApi>
{
public:
    using WWAN_ENTRY = WWAN_RESULT(WWAN_CALL*)();
    using WWAN_VOID_FN = WWAN_RESULT(WWAN_CALL*)();
    using WWAN_DWORD_OUT_FN = WWAN_RESULT(WWAN_CALL*)(DWORD* value);
    using WWAN_DWORD_IN_FN = WWAN_RESULT(WWAN_CALL*)(DWORD value);
    using WWAN_TEXT_FN = WWAN_RESULT(WWAN_CALL*)(char* buffer, DWORD size);
    using WWAN_CONNECT_FN = WWAN_RESULT(WWAN_CALL*)(const char* apn, DWORD reserved1, DWORD reserved2,
                                                    DWORD reserved3, const char* user, const char* password);
    using WWAN_COUNTER_FN = WWAN_RESULT(WWAN_CALL*)(ULONGLONG* counter);
    using WWAN_SPEED_FN = WWAN_RESULT(WWAN_CALL*)(DWORD* first, DWORD* second);
    using WWAN_OPERATOR_FN = WWAN_RESULT(WWAN_CALL*)(wchar_t* buffer, DWORD size, DWORD* reserved);
    using WWAN_OPERATORS_FN = WWAN_RESULT(WWAN_CALL*)(wchar_t* buffer, DWORD* chars, DWORD* count,
                                                      DWORD* statuses);
    using WWAN_PIN_FN = WWAN_RESULT(WWAN_CALL*)(const char* pin);
    using WWAN_TWO_PINS_FN = WWAN_RESULT(WWAN_CALL*)(const char* first, const char* second);
    using WWAN_ENABLE_PIN_FN = WWAN_RESULT(WWAN_CALL*)(const char* pin, DWORD enable);
    using WWAN_SEND_SMS_FN = WWAN_RESULT(WWAN_CALL*)(WWAN_SMS_SEND* message);
    using WWAN_SMS_INFO_FN = WWAN_RESULT(WWAN_CALL*)(DWORD* kind, DWORD* userDataLength);
    using WWAN_RECEIVE_SMS_FN = WWAN_RESULT(WWAN_CALL*)(DWORD kind, WWAN_SMS_RECEIVED* message);
    using WWAN_SUBSCRIBE_FN = WWAN_RESULT(WWAN_CALL*)(WWAN_EVENT_CALLBACK callback,
                                                      const WWAN_EVENT_ENTRY* events, DWORD count);

    // The binding, made on first use; null when the library or a required entry is missing. Counts
    // nothing: the caller adds itself with AddRef.
    static CNokiaGsmApi* GetInstance() { return CSharedLibraryBinding::GetInstance(); }
    static int GetUserCount() { return CSharedLibraryBinding::GetUserCount(); }

    CNokiaGsmApi();
    ~CNokiaGsmApi();
    bool IsBound() const noexcept { return m_Library.IsLoaded(); }

    // --- the entries, in the order they are resolved ------------------------------------------------------
    WWAN_VOID_FN m_WwanInitialize = nullptr;
    WWAN_VOID_FN m_WwanUninitialize = nullptr;
    WWAN_PIN_FN m_WwanAuthenticatePin = nullptr;
    WWAN_ENABLE_PIN_FN m_WwanEnablePin = nullptr;
    WWAN_TWO_PINS_FN m_WwanUnblockPin = nullptr;
    WWAN_TWO_PINS_FN m_WwanChangePin = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetSimState = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetPinState = nullptr;
    WWAN_TEXT_FN m_WwanGetImei = nullptr;
    WWAN_TEXT_FN m_WwanGetImsi = nullptr;
    WWAN_TEXT_FN m_WwanGetIccid = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetWCDMANetwork = nullptr;
    WWAN_ENTRY m_WwanGetTypeDesignator = nullptr;
    WWAN_ENTRY m_WwanGetProductNumber = nullptr;
    WWAN_TEXT_FN m_WwanGetDeviceSwVersion = nullptr;
    WWAN_TEXT_FN m_WwanGetDeviceHwVersion = nullptr;
    WWAN_ENTRY m_WwanGetDeviceHWID = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetRadioTransmitterStatus = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetDataConnectionStatus = nullptr;
    WWAN_CONNECT_FN m_WwanConnect = nullptr;
    WWAN_VOID_FN m_WwanDisconnect = nullptr;
    WWAN_SPEED_FN m_WwanGetCurrentSpeed = nullptr;
    WWAN_ENTRY m_WwanGetStatsFailedSentPackets = nullptr;
    WWAN_ENTRY m_WwanGetStatsReceiveErrors = nullptr;
    WWAN_ENTRY m_WwanGetReceiveBufferOverruns = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetNetworkType = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetSignalStrength = nullptr;
    WWAN_OPERATOR_FN m_WwanGetOperator = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetOperatorSelectionMode = nullptr;
    WWAN_DWORD_IN_FN m_WwanSetOperatorSelectionMode = nullptr;
    WWAN_OPERATORS_FN m_WwanGetOperatorsList = nullptr;
    WWAN_DWORD_IN_FN m_WwanSetOperator = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetNetworkRegistrationStatus = nullptr;
    WWAN_ENTRY m_WwanGetCipheringStatus = nullptr;
    WWAN_ENTRY m_WwanGetTemperature = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetSystemLock = nullptr;
    WWAN_DWORD_IN_FN m_WwanSetSystemLock = nullptr;
    WWAN_SEND_SMS_FN m_WwanSendSMS = nullptr;
    WWAN_SMS_INFO_FN m_WwanGetReceivedSmsInfo = nullptr;
    WWAN_RECEIVE_SMS_FN m_WwanReceiveSMS = nullptr;
    WWAN_SUBSCRIBE_FN m_WwanSubscribeEvents = nullptr;
    WWAN_DWORD_IN_FN m_WwanUnsubscribeEvent = nullptr;
    WWAN_VOID_FN m_WwanEnableRadio = nullptr;
    WWAN_VOID_FN m_WwanDisableRadio = nullptr;
    WWAN_ENTRY m_WwanGetLinkspeed = nullptr;
    WWAN_ENTRY m_WwanGetCallTime = nullptr;
    WWAN_COUNTER_FN m_WwanGetBytesReceived = nullptr;
    WWAN_COUNTER_FN m_WwanGetBytesSent = nullptr;
    WWAN_ENTRY m_WwanGetIpParams = nullptr;
    WWAN_VOID_FN m_WwanDeviceReset = nullptr;
    WWAN_DWORD_OUT_FN m_WwanGetSku = nullptr;
    WWAN_ENTRY m_WwanGetThrottlingState = nullptr;
    WWAN_ENTRY m_WwanGetChannelNumber = nullptr;
    WWAN_ENTRY m_WwanOpenSimlock = nullptr;
    WWAN_TEXT_FN m_WwanGetDllVersion = nullptr;

private:
    CLibrary m_Library;
};
