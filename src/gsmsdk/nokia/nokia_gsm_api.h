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

// Every entry of the SDK, in the order it is looked up; the ICCID and the 3G bearer are optional.
#define WAN_WWAN_ENTRIES(ROW, ROW_OPTIONAL)                                                                  \
    ROW(WWAN_VOID_FN, WwanInitialize)                                                                        \
    ROW(WWAN_VOID_FN, WwanUninitialize)                                                                      \
    ROW(WWAN_PIN_FN, WwanAuthenticatePin)                                                                    \
    ROW(WWAN_ENABLE_PIN_FN, WwanEnablePin)                                                                   \
    ROW(WWAN_TWO_PINS_FN, WwanUnblockPin)                                                                    \
    ROW(WWAN_TWO_PINS_FN, WwanChangePin)                                                                     \
    ROW(WWAN_DWORD_OUT_FN, WwanGetSimState)                                                                  \
    ROW(WWAN_DWORD_OUT_FN, WwanGetPinState)                                                                  \
    ROW(WWAN_TEXT_FN, WwanGetImei)                                                                           \
    ROW(WWAN_TEXT_FN, WwanGetImsi)                                                                           \
    ROW_OPTIONAL(WWAN_TEXT_FN, WwanGetIccid)                                                                 \
    ROW_OPTIONAL(WWAN_DWORD_OUT_FN, WwanGetWCDMANetwork)                                                     \
    ROW(WWAN_ENTRY, WwanGetTypeDesignator)                                                                   \
    ROW(WWAN_ENTRY, WwanGetProductNumber)                                                                    \
    ROW(WWAN_TEXT_FN, WwanGetDeviceSwVersion)                                                                \
    ROW(WWAN_TEXT_FN, WwanGetDeviceHwVersion)                                                                \
    ROW(WWAN_ENTRY, WwanGetDeviceHWID)                                                                       \
    ROW(WWAN_DWORD_OUT_FN, WwanGetRadioTransmitterStatus)                                                    \
    ROW(WWAN_DWORD_OUT_FN, WwanGetDataConnectionStatus)                                                      \
    ROW(WWAN_CONNECT_FN, WwanConnect)                                                                        \
    ROW(WWAN_VOID_FN, WwanDisconnect)                                                                        \
    ROW(WWAN_SPEED_FN, WwanGetCurrentSpeed)                                                                  \
    ROW(WWAN_ENTRY, WwanGetStatsFailedSentPackets)                                                           \
    ROW(WWAN_ENTRY, WwanGetStatsReceiveErrors)                                                               \
    ROW(WWAN_ENTRY, WwanGetReceiveBufferOverruns)                                                            \
    ROW(WWAN_DWORD_OUT_FN, WwanGetNetworkType)                                                               \
    ROW(WWAN_DWORD_OUT_FN, WwanGetSignalStrength)                                                            \
    ROW(WWAN_OPERATOR_FN, WwanGetOperator)                                                                   \
    ROW(WWAN_DWORD_OUT_FN, WwanGetOperatorSelectionMode)                                                     \
    ROW(WWAN_DWORD_IN_FN, WwanSetOperatorSelectionMode)                                                      \
    ROW(WWAN_OPERATORS_FN, WwanGetOperatorsList)                                                             \
    ROW(WWAN_DWORD_IN_FN, WwanSetOperator)                                                                   \
    ROW(WWAN_DWORD_OUT_FN, WwanGetNetworkRegistrationStatus)                                                 \
    ROW(WWAN_ENTRY, WwanGetCipheringStatus)                                                                  \
    ROW(WWAN_ENTRY, WwanGetTemperature)                                                                      \
    ROW(WWAN_DWORD_OUT_FN, WwanGetSystemLock)                                                                \
    ROW(WWAN_DWORD_IN_FN, WwanSetSystemLock)                                                                 \
    ROW(WWAN_SEND_SMS_FN, WwanSendSMS)                                                                       \
    ROW(WWAN_SMS_INFO_FN, WwanGetReceivedSmsInfo)                                                            \
    ROW(WWAN_RECEIVE_SMS_FN, WwanReceiveSMS)                                                                 \
    ROW(WWAN_SUBSCRIBE_FN, WwanSubscribeEvents)                                                              \
    ROW(WWAN_DWORD_IN_FN, WwanUnsubscribeEvent)                                                              \
    ROW(WWAN_VOID_FN, WwanEnableRadio)                                                                       \
    ROW(WWAN_VOID_FN, WwanDisableRadio)                                                                      \
    ROW(WWAN_ENTRY, WwanGetLinkspeed)                                                                        \
    ROW(WWAN_ENTRY, WwanGetCallTime)                                                                         \
    ROW(WWAN_COUNTER_FN, WwanGetBytesReceived)                                                               \
    ROW(WWAN_COUNTER_FN, WwanGetBytesSent)                                                                   \
    ROW(WWAN_ENTRY, WwanGetIpParams)                                                                         \
    ROW(WWAN_VOID_FN, WwanDeviceReset)                                                                       \
    ROW(WWAN_DWORD_OUT_FN, WwanGetSku)                                                                       \
    ROW(WWAN_ENTRY, WwanGetThrottlingState)                                                                  \
    ROW(WWAN_ENTRY, WwanGetChannelNumber)                                                                    \
    ROW(WWAN_ENTRY, WwanOpenSimlock)                                                                         \
    ROW(WWAN_TEXT_FN, WwanGetDllVersion)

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

    // --- the entries ------------------------------------------------------------------------------------
    WAN_WWAN_ENTRIES(WAN_LIBRARY_MEMBER, WAN_LIBRARY_MEMBER)

private:
    CLibrary m_Library;
};
