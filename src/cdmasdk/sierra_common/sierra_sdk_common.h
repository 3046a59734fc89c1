// What the two Sierra Wireless CDMA drivers (the 1x SDK's and the EV-DO library's) share: both cards
// report service, calls and PPP through the same notification numbers and values, so the service bits,
// their changes, the signal and carrier tables, the call's RAS states and errors and the stop of a
// connection thread are written once here. Each driver logs with its own class name.
//
// Everything here is a pure function of its arguments, except StopConnectionThread, which runs on the
// caller's thread and waits for the connection thread.
#pragma once

#include <wan/wan_profile.h>
#include <wan/wan_string.h>
#include "cdma/cdma_internal.h"
#include "platform/thread.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

// One queued notification of either library: its id, and its value or the copy of its words that param
// points to.
struct EVENT_NOTIFICATION_STRUCT
{
    UINT id = 0;
    LONG_PTR param = 0;
    std::unique_ptr<DWORD[]> block; // the copy that param points to, owned by the record
};

// The service type word of the Sierra Wireless CDMA drivers, as a set of bits.
struct CSierraServiceBits
{
    static constexpr DWORD SERVICE_NONE = 0x0001;
    static constexpr DWORD SERVICE_DIGITAL = 0x0002;  // a data-capable service (1xRTT or EV-DO)
    static constexpr DWORD SERVICE_PRESENT = 0x0004;  // the card reports service
    static constexpr DWORD SERVICE_BIT_0008 = 0x0008; // reported beside 1xRTT; keeps digital service
    static constexpr DWORD SERVICE_WHOLE = 0x0100;    // set in every value written for a call
    static constexpr DWORD SERVICE_QNC = 0x0200;
    static constexpr DWORD SERVICE_1XRTT = 0x0400;
    static constexpr DWORD SERVICE_EVDO = 0x0800;
    static constexpr DWORD SERVICE_IOTA = 0x2000;
    // Values written whole.
    static constexpr DWORD SERVICE_TYPE_NO_SERVICE = SERVICE_WHOLE | SERVICE_NONE;                    // 0x101
    static constexpr DWORD SERVICE_TYPE_QNC_CALL = SERVICE_WHOLE | SERVICE_QNC | SERVICE_PRESENT;     // 0x304
    static constexpr DWORD SERVICE_TYPE_1XRTT_CALL = SERVICE_WHOLE | SERVICE_1XRTT | SERVICE_DIGITAL; // 0x502
    static constexpr DWORD SERVICE_TYPE_EVDO_CALL = SERVICE_WHOLE | SERVICE_EVDO | SERVICE_DIGITAL;   // 0x902
    static constexpr DWORD SERVICE_TYPE_IOTA = SERVICE_WHOLE | SERVICE_IOTA; // 0x2100
};

namespace sierra_sdk
{

// The notification numbers that both libraries send.
enum SWI_NOTIFY_ID : UINT
{
    SWI_NOTIFY_Rssi = 2,
    SWI_NOTIFY_ServiceIndication = 5,
    SWI_NOTIFY_RoamingStatus = 6,
    SWI_NOTIFY_CallByteCounter = 9,
    SWI_NOTIFY_CallConnecting = 10,
    SWI_NOTIFY_CallConnected = 11,
    SWI_NOTIFY_CallDisconnected = 15,
    SWI_NOTIFY_CallError = 16,
    SWI_NOTIFY_SmsStatus = 17,
    SWI_NOTIFY_Prev = 19,
    SWI_NOTIFY_CallNotificationStatus = 33,
    SWI_NOTIFY_OtaspState = 38,
    SWI_NOTIFY_Reset = 45,
    SWI_NOTIFY_Power = 46,
    SWI_NOTIFY_PppStatus = 48,
    SWI_NOTIFY_Rssi_Ecio = 52,
    SWI_NOTIFY_Hdr_Roam_Status = 53,
    SWI_NOTIFY_Hdr_Srv_State = 54,
};

// A copy of a notification's words 1 to 3 holds them at indexes 0 to 2; the call-error block four words.
inline constexpr int kCopyWords = 3;
inline constexpr int kCallErrorWords = 4;
inline constexpr DWORD kFirst1xRttRevision = 6; // protocol revision of 1xRTT service
inline constexpr DWORD kEvdoConnectedWord = 0x80FF;
inline constexpr DWORD kDataCallType = 0x101;

// RAS states and errors of the dial events that the drivers send for the card's own call.
inline constexpr int kRasPortOpened = 1;
inline constexpr int kRasAuthenticated = 14;
inline constexpr int kRasLogonNetwork = 21;
inline constexpr int kRasConnected = 0x2000;
inline constexpr int kRasDisconnected = 0x2001;
inline constexpr DWORD kErrorCancelled = 631;
inline constexpr DWORD kErrorFromDevice = 651;
inline constexpr DWORD kErrorNoConnection = 668;
inline constexpr DWORD kErrorNoCarrier = 679;
inline constexpr DWORD kErrorNoAddress = 718;
inline constexpr DWORD kErrorDialInProgress = 756;

// PPP states of notification 48.
inline constexpr LONG_PTR kPppPortOpened = 4;
inline constexpr LONG_PTR kPppAuthenticated = 5;
inline constexpr LONG_PTR kPppLogon = 7;
inline constexpr LONG_PTR kPppRunning = 8;
inline constexpr LONG_PTR kPppDown = 9;

// The signal percent of an RSSI in dBm.
DWORD SignalPercent(int rssiDbm);
// The home-carrier name of a SwiGetCarrierID number: empty for -1 and 1, "Unknown (n)" off the table.
CString CarrierName(int carrier);
// The service type and name that a call-connecting notification of callType gives; false (name
// "Unknown", serviceType untouched) for a type off the table.
bool CallTypeService(LONG_PTR callType, DWORD& serviceType, const char*& pszName);
// The RAS error of a call-end reason; an unknown reason is 651, or 0 for a call that was cancelled.
DWORD CallEndError(DWORD reason, bool bCancelled);
// The RAS state that a PPP progress state reports; false for running, down and unknown states.
bool PppProgressState(LONG_PTR pppState, int& rasState);

// The MSL (or provisioning code) as the number that the libraries take; false for a null or empty text
// or one that is no decimal number, which must not reach the card as 0.
bool ParseMsl(const char* msl, DWORD& value);

using cdma::IsProvisioningCommit;

// Service type changes of the notifications (and the queries that read the same values).
DWORD ServiceAfterIndication(DWORD serviceType, LONG_PTR indication);
DWORD ServiceAfterProtocolRevision(DWORD serviceType, DWORD revision);
DWORD ServiceAfterHdrState(DWORD serviceType, bool bEvdo);
// Clears the digital bit when neither 1xRTT nor EV-DO service is left.
DWORD ServiceWithoutStaleDigital(DWORD serviceType);

// The registration and service words that the service and roaming notifications change, as the
// driver keeps them.
struct SIERRA_REGISTRATION
{
    DWORD& dwRegStatus;
    DWORD& dwPacketRegStatus;
    DWORD& dwServiceState; // GprsDevice's SERVICE_STATE_ENUM
    DWORD& dwServiceType;
    DWORD& dwSavedServiceType;
};
// A service indication (0 none, 1 service, 2 digital service); true when the service state changed,
// which the driver reports. pszDriver starts the log lines.
bool ApplyServiceIndication(const SIERRA_REGISTRATION& r, LONG_PTR indication, const char* pszDriver);
// A roaming status (0 home, 1 and 2 roaming).
void ApplyRoamingStatus(const SIERRA_REGISTRATION& r, LONG_PTR roaming, const char* pszDriver);

// The caller's copy of a profile of the card (number < 0: the active one, which activeProfile()
// reads): a profile of the library, so never a RAS entry. False, with out marked not valid, for a
// number that names no profile of the cache.
bool CopyLibraryProfile(const std::vector<CUsrConnProfile>& profiles, int number, CUsrConnProfile& out,
                        const std::function<int()>& activeProfile);

// Whether the thread still runs, or its state cannot be read.
bool IsThreadRunning(HANDLE hThread);

// Stops a connection thread that still runs: cancel() is called, semaphore released, and the thread
// waited for up to 3,000 ms, then terminated. pszWarning is logged when the thread ran, pszError when it
// had to be terminated. Returns what happened.
enum CONNECTION_THREAD_STOP
{
    CONNECTION_THREAD_NOT_RUNNING,
    CONNECTION_THREAD_ENDED,
    CONNECTION_THREAD_TERMINATED,
};
template <typename CANCEL>
CONNECTION_THREAD_STOP StopConnectionThread(HANDLE hThread, HANDLE hSemaphore, CANCEL&& cancel,
                                            const char* pszWarning, const char* pszError);
void LogDevice(const char* pszText);
inline constexpr DWORD kConnectionThreadStopMs = 3000;

// The NAM selection both drivers make through their library's current-NAM calls, logged with pszDriver.
// A null call means that no library is bound.
//
// ActiveNam: the card's current NAM, selected with select when it differs from activeNam (a failed
// read keeps it); the cached NAM that results, logged when there is none.
int ActiveNam(const char* pszDriver, const int& activeNam, const std::function<bool(WORD&)>& readCurrent,
              const std::function<bool(int)>& select);
// SelectNam: nam (below 0: the cached one) must lie below numNams; the card is asked to change only
// when nam differs from activeNam. True, with activeNam set to nam, once the card has it.
bool SelectNam(const char* pszDriver, int nam, int& activeNam, int numNams,
               const std::function<bool(WORD)>& writeCurrent);

template <typename CANCEL>
CONNECTION_THREAD_STOP StopConnectionThread(HANDLE hThread, HANDLE hSemaphore, CANCEL&& cancel,
                                            const char* pszWarning, const char* pszError)
{
    if (!IsThreadRunning(hThread))
        return CONNECTION_THREAD_NOT_RUNNING;
    cancel();
    if (pszWarning)
        LogDevice(pszWarning);
    if (hSemaphore)
        ::ReleaseSemaphore(hSemaphore, 1, nullptr);
    if (WaitOrTerminateThread(hThread, kConnectionThreadStopMs) != THREAD_STOP_TERMINATED)
        return CONNECTION_THREAD_ENDED;
    LogDevice(pszError);
    return CONNECTION_THREAD_TERMINATED;
}

} // namespace sierra_sdk
