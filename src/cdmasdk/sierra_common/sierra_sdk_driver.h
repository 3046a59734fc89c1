// CSierraSdkDriver: what the two Sierra Wireless CDMA drivers (the 1x SDK's CdmaModemSierra and the
// EV-DO library's CdmaModemSierraEvdo) are alike in as objects: the own flags of a driver whose card is
// reached through a vendor library, its live-instance registration and notification thread, the
// service, roaming and signal notifications that both libraries send with the same numbers and values,
// and the identity, NAM and registration reads that both libraries answer through entries of the same
// names and shapes. Each driver stays a class of its own, keeps its own class-wide objects and binding,
// and logs with its own class name.
//
// The library reads are member templates over the binding (CSierraCdmaApi or CSierraEvdoApi), so that
// each driver passes its own; an entry's result is 0 on success for both libraries.
//
// Threads: as the drivers' (see their headers). The notification handlers run on the notification
// thread, the callback's decoding on the library's thread, the reads on the connection manager's event
// processor.
#pragma once

#include "cdma/cdma_internal.h"
#include "cdma/cdma_modem_generic.h"
#include "cdmasdk/sierra_common/sierra_instance.h"
#include "cdmasdk/sierra_common/sierra_sdk_common.h"
#include "cdmasdk/sierra/swi_cdma_records.h"
#include "device/sdk/swi_result.h"
#include "platform/thread.h"
#include "support/sondrel/diagnostic.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>

class WAN_API CSierraSdkDriver : public CdmaModemGeneric, public CSierraServiceBits
{
public:
    // A notification that an open enables, and the name that a refusal is logged with.
    struct NOTIFICATION_ROW
    {
        DWORD dwId;
        const char* pszName;
    };

    bool QuerySubNumber() override;
    CString GetIMSI() override;
    bool QueryGprsRegStatus() override;

protected:
    // Builds the base, names the technology, logs "<driver> constructor" and registers the instance with
    // the driver's class-wide objects (a second instance only logs its warning).
    CSierraSdkDriver(HWND hWnd, const DEVICE_FEATURE_STRUCT* features, const char* pszDriver,
                     const sierra_sdk::SIERRA_CLASS_OBJECTS& objects);
    ~CSierraSdkDriver() override = default;

    // Whether the driver's binding is there; without one no library entry is called.
    virtual bool HasLibrary() const = 0;
    // Releases the driver's binding; called by EndInstance for the registered instance.
    virtual void ReleaseLibrary() = 0;
    // Handles one notification on the notification thread; always 0.
    virtual LONG HandleEvent(UINT id, LONG_PTR param) = 0;
    // Ends the call that the driver made or is making (the library's hang-up, or the RAS dial's), with
    // nothing opened again; called by StopBeforeDelete while the library's link is still open.
    virtual void EndCallBeforeDelete() = 0;
    // Ends the card's data call with the library's hang-up (with bEarlierCall, one left from before this
    // Connect); the card's confirmation of it is then owed.
    virtual DWORD HangUpCall(bool bEarlierCall = false) = 0;

    // Starts the notification thread on entry (suspended, then resumed); logs a failure.
    void StartNotificationThread(AFX_THREADPROC entry);
    // The notification thread's loop: each queued record to HandleEvent until the device's abort event.
    int ProcessSierraEventQueue();
    // The destructor's steps: the notification thread stopped, the reset flag cleared, and the
    // registered instance's binding and class-wide objects released; logs "<driver>: Destructor done".
    void EndInstance();

    // The record of a notification that the callback queues (words: the notification's words 1 to 4).
    // The rows that both libraries share are decoded here; own() is asked first and fills the record
    // (true) for an id that its library alone sends or decodes in its own way.
    struct SIERRA_CALLBACK_RULES
    {
        const char* pszDriver;
        std::initializer_list<UINT> unlogged; // too frequent to log
        std::initializer_list<UINT> copied;   // carry a copy of words 1 to 3, beside the shared ones
        bool bSmsCount;                       // the SMS status carries the count of waiting messages
    };
    template <typename OWN>
    static void QueueNotification(const sierra_sdk::SIERRA_CLASS_OBJECTS& objects, UINT id,
                                  const DWORD* words, const SIERRA_CALLBACK_RULES& rules, OWN&& own);

    // Handles the notifications that both drivers handle alike; false for the others.
    bool HandleSharedEvent(UINT id, LONG_PTR p);
    void OnSignal(int magnitude);
    void OnServiceIndication(LONG_PTR p);
    void OnRoamingStatus(LONG_PTR p);
    void OnProtocolRevision(LONG_PTR p);
    void OnHdrServiceState(LONG_PTR p);
    // The words that the service and roaming notifications change.
    sierra_sdk::SIERRA_REGISTRATION Registration();
    // Sets the service type and its saved copy; true when the value changed.
    bool ChangeServiceType(DWORD serviceType);

    // The open's shared steps. OpenLibraryLink: the reset flag cleared, SwiApiOpenEx (the card type and
    // openArgument) and SwiRegisterCallback. WaitForCard: SwiIsModemReady eleven times whatever the
    // earlier calls answer, fewer once the card reports a reset; false, with the link closed, when the
    // last call failed or a reset came. EnableNotifications: each row in order; false, with the link
    // closed, at the first refusal.
    template <typename API, typename OPEN_ARG, typename NOTIFY_FN>
    bool OpenLibraryLink(API& api, OPEN_ARG openArgument, NOTIFY_FN callback);
    template <typename API> bool WaitForCard(API& api);
    template <typename API, typename ROWS> static bool EnableNotificationRows(API& api, const ROWS& rows);
    // The close's shared steps: the wait for a reset (pszWaitFailed logged when it stays clear), the
    // notifications stopped, the link closed and a second to settle.
    template <typename API, typename IDS>
    void CloseLibraryLink(API& api, const IDS& stopped, const char* pszWaitFailed);
    // PreDelete's steps before the base's: a connection thread that still runs is cancelled and, when
    // it does not end, terminated; a call still made or up is ended while the library's link is open;
    // the call's flags are cleared and, with a binding, the device closed. The base's PreDelete then
    // finds no call, so that nothing reaches the closed link and nothing opens it again.
    void StopBeforeDelete();
    // Tells the connection thread to give up, and ends its waits.
    void CancelConnect();
    // Wakes the connection thread; logs pszFailureLog (or "<driver>: Release semaphore failed!!!") when
    // the release fails.
    bool ReleaseConnectionWait(const char* pszFailureLog);
    bool ReleaseConnectionWait();
    // The card reports the call up: the waiting connection thread is woken, or, without one (a call that
    // the card set up on its own), the call is connected and reported.
    void OnCallUp();
    // Connect's first steps: a new attempt counted, so that the late confirmation of a hang-up made
    // before it is told apart from this attempt's own end; the call's counters cleared; false, logged,
    // without an active profile.
    bool BeginConnect();
    // Disconnect's last steps: the call's addresses and connected flag cleared; bResult.
    bool EndDisconnect(bool bResult);
    // Disconnect's stop of the connection thread, from any thread but its own: the thread is cancelled,
    // woken and waited for (terminated when it does not end). True when no call was left to end: the
    // thread ended, or there was none and no call is being made.
    bool StopConnectionForDisconnect();
    // Connect's stop of the connection thread of the last attempt, before the new attempt sets its
    // flags: one that still runs is cancelled, woken and waited for (terminated, logged, when it does not
    // end). A thread that has told its end already tells no other. A call that the thread left to end
    // is hung up here, as the earlier call's.
    void StopLastConnectionThread();
    // The connection thread gives up on a call that the card may have begun: it leaves the call to the
    // one that stopped it, which ends it on its own thread once the connection thread has ended, so that
    // a thread ended by force is never cut off inside the library's hang-up, nor the call hung up twice.
    void LeaveCallToEnd() { m_bCallToEnd = true; }
    // Takes the mark: true when a call was left to end.
    bool TakeCallToEnd() { return m_bCallToEnd.exchange(false); }
    // The connection thread's hang-up of a call whose wait timed out, which nothing else would end. A
    // stop asked before it leaves the call to the stopper (false, nothing hung up: the thread then leaves
    // the call to end); a stop that comes while the library's hang-up is under way waits for it
    // (CancelAfterThreadHangUp), so that the thread is never ended by force inside the library, which may
    // keep its locks, nor the call hung up a second time.
    bool HangUpUnlessCancelled();
    // The stopper's cancel, before its bounded stop: the thread told to give up and, when it is inside
    // its hang-up, waited for up to kThreadHangUpWaitMs.
    void CancelAfterThreadHangUp();
    // After the bounded stop had to terminate the thread: a thread that was still inside its hang-up had
    // asked the card to end the call, which is then not asked again.
    void OnConnectionThreadTerminated();
    // The stop of both: the thread cancelled, woken and waited for, its warning and error logged behind
    // prefix.
    void StopConnectionThreadLogged(const CString& prefix);
    // Asks the card to end the call with hangUp (the library's disconnect command; 0 is success). The
    // hang-up is owed its confirmation before it is asked for, as the library may hand the card's
    // confirmation over before the command returns; a failed command owes none. bEarlierCall: the call
    // is one left from before this Connect, whose end belongs to no attempt the manager waits on.
    DWORD HangUp(const std::function<DWORD()>& hangUp, bool bEarlierCall = false);
    // Takes one owed confirmation; false when none was owed.
    bool TakeOwedHangUp();
    // Whether the last hang-up was made before the last Connect began: the manager has heard that call's
    // end and is in a new attempt, which its confirmation must leave alone.
    bool HungUpBeforeThisAttempt() const { return m_nHangUpAttempt != m_nAttempt; }

    // Identity, NAM and registration reads of both libraries.
    template <typename API> bool ReadEsn(API* api);
    template <typename API> bool ReadRevision(API* api);
    template <typename API> void ReadHardwareVersion(API& api);
    template <typename API> CString ReadPhoneNumber(API* api);
    // The card's home carrier into text, when text is empty; true when it was read.
    template <typename API> bool ReadCarrierName(API& api, CString& text);
    // The MSID of the active NAM; zero digits for a card that is not activated.
    template <typename API> CString ReadMsid(API& api);
    template <typename API> int ReadActiveNam(API* api);
    template <typename API> bool SelectActiveNam(API* api, int nam);
    // The registration steps that read the library: the service words refreshed (outside a call) from
    // the base station and, with bHdr, the EV-DO state; the service indication while not registered and
    // the roaming status while registered at home; then the operator id and the carrier emptied.
    template <typename API> void ReadRegistration(API& api, bool bHdr);
    // Provisioning behind the MSL. CheckMsl: VerifyMSL's unlock and immediate lock again. UnlockStore:
    // the unlock that allows the number and MSID writes. CommitStore: the lock again, then
    // restartCard() so that the card takes the new values; false, with the store left unlocked, when
    // the lock failed. WriteNumber and WriteMsid: the writes, only while the store is unlocked.
    template <typename API> bool CheckMsl(API* api, const char* msl);
    template <typename API> bool UnlockStore(API& api, const char* code);
    template <typename API, typename RESTART> bool CommitStore(API& api, RESTART&& restartCard);
    template <typename API> bool WriteNumber(API* api, const char* number);
    template <typename API> bool WriteMsid(API* api, const char* msid);
    // SwiPstUnlock with the code read as a decimal number; a code that is none never reaches the card.
    template <typename API> bool PstUnlock(API& api, const char* code);
    // QueryRssi: the signal percent from the library's entry, until the card sends its signal itself.
    template <typename API, typename ENTRY> bool ReadSignal(API* api, ENTRY API::*entry);
    // QueryRegStatus while an over-the-air activation runs: registration 8 and the IOTA service type.
    void ReportActivationRegistration();

    const char* const m_pszDriver;
    const sierra_sdk::SIERRA_CLASS_OBJECTS m_ClassObjects;

    // --- own fields of both drivers --------------------------------------------------------------------
    bool m_bSecondInstance = false;
    bool m_bProvisioningUnlocked = false;
    bool m_bIotaActive = false;
    bool m_bIotaSucceeded = false;
    bool m_bConnected = false;
    bool m_bDisconnectReported = false;
    // Ordered against m_bThreadHangingUp: a stopper sets it before it looks for a hang-up under way, and
    // the thread marks its hang-up before it looks at it, so that one of the two always sees the other.
    std::atomic<bool> m_bCancelConnect{false};
    bool m_bRssiNotified = false;
    std::unique_ptr<CWinThread> m_pConnectionThread;
    bool m_bConnectionThreadActive = false;
    std::atomic<bool> m_bCallToEnd{false};       // a cancelled connection thread left the card's call up
    std::atomic<bool> m_bThreadHangingUp{false}; // the connection thread is inside its time-out's hang-up
    CHandle m_hThreadHangUpDone; // manual reset; set when the connection thread's hang-up has returned
    std::atomic<int> m_nUnheardHangUps{0}; // hang-ups of the driver's own that the card has yet to confirm
    std::atomic<unsigned> m_nAttempt{0};
    std::atomic<unsigned> m_nHangUpAttempt{0}; // the attempt in which the last hang-up was made
    CHandle m_hCancelEvent;       // manual reset; set with m_bCancelConnect, so that the waits end at once
    CHandle m_hNotificationEvent; // manual reset; the queue's event while this instance is registered
    std::unique_ptr<CWinThread> m_pNotificationThread;

    // Time-outs and buffers of the library calls that both drivers make alike.
    static constexpr DWORD kLibraryTimeoutMs = 3000; // most queries and writes
    static constexpr DWORD kShortTimeoutMs = 1000;   // signal, NAM, carrier, lock state
    // The library's hang-up takes no time-out of ours; a stopper gives the card as long as the longest
    // call that the drivers make of the library (the EV-DO call's origination).
    static constexpr DWORD kThreadHangUpWaitMs = 30000;
    static constexpr DWORD kFirmwareBytes = 150;
    static constexpr DWORD kShortTextBytes = 50;
    static constexpr DWORD kNumberBytes = 20;
    // A card that is not activated has no number: zero digits stand in for them.
    static constexpr char kUnactivatedNumber[] = "000000000000000000"; // 18
    static constexpr char kUnactivatedMsid[] = "0000000000000000000";  // 19

    static constexpr WORD kPstLock = 1; // SwiPstLock: lock the store again

    static bool Ok(DWORD code) { return code == 0; }
    // A text buffer that a call filled, cut at its end.
    template <size_t N> static CString BufferText(char (&sz)[N])
    {
        sz[N - 1] = '\0';
        return sz;
    }
};

// --- the templates --------------------------------------------------------------------------------------

template <typename OWN>
void CSierraSdkDriver::QueueNotification(const sierra_sdk::SIERRA_CLASS_OBJECTS& objects, UINT id,
                                         const DWORD* words, const SIERRA_CALLBACK_RULES& rules, OWN&& own)
{
    using namespace sierra_sdk;
    auto isIn = [id](std::initializer_list<UINT> ids)
    { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    auto copyWords = [words](int count)
    {
        std::unique_ptr<DWORD[]> block(new DWORD[count]);
        std::copy(words, words + count, block.get());
        return block;
    };
    if (!isIn(rules.unlogged))
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "CdmaNotificationCallback: Received notification %d\n",
                          static_cast<int>(id));
    if (!objects.Guard.IsArmed())
        return;

    auto record = std::make_unique<EVENT_NOTIFICATION_STRUCT>();
    record->id = id;
    if (own(*record))
    {
        // the library's own row
    }
    else if (isIn({SWI_NOTIFY_Rssi, SWI_NOTIFY_ServiceIndication, SWI_NOTIFY_RoamingStatus,
                   SWI_NOTIFY_CallConnecting, SWI_NOTIFY_Prev}))
    {
        record->param = static_cast<LONG>(words[1]);
    }
    else if (isIn({SWI_NOTIFY_CallByteCounter, SWI_NOTIFY_CallConnected, SWI_NOTIFY_CallDisconnected,
                   SWI_NOTIFY_OtaspState, SWI_NOTIFY_Rssi_Ecio}) ||
             isIn(rules.copied))
    {
        record->block = copyWords(kCopyWords);
    }
    else if (id == SWI_NOTIFY_CallError)
    {
        record->block = copyWords(kCallErrorWords);
    }
    else if (id == SWI_NOTIFY_SmsStatus)
    {
        record->param = rules.bSmsCount ? static_cast<LONG>(words[1] + words[2]) : 0;
    }
    else if (id == SWI_NOTIFY_Reset || id == SWI_NOTIFY_Power)
    {
        if (id == SWI_NOTIFY_Reset)
            objects.Queue.SignalReset();
        // Only the first of a run of resets and power events is handled.
        const bool bAlreadyDetected = objects.bResetDetected;
        objects.bResetDetected = true;
        if (bAlreadyDetected)
            return;
        if (id == SWI_NOTIFY_Power)
            record->param = static_cast<LONG>(words[1]);
    }
    else if (id == SWI_NOTIFY_Hdr_Roam_Status || id == SWI_NOTIFY_Hdr_Srv_State)
    {
        record->param = LOWORD(words[1]);
    }
    else
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: Unhandled notification %d", rules.pszDriver,
                          static_cast<int>(id));
    }
    if (record->block)
        record->param = reinterpret_cast<LONG_PTR>(record->block.get());
    // Push frees the record, and the copy it owns, when no instance listens.
    objects.Queue.Push(std::move(record));
}

template <typename API, typename OPEN_ARG, typename NOTIFY_FN>
bool CSierraSdkDriver::OpenLibraryLink(API& api, OPEN_ARG openArgument, NOTIFY_FN callback)
{
    m_ClassObjects.bResetDetected = false;
    const DWORD openCode = api.m_SwiApiOpenEx(m_dwCardType, openArgument);
    if (!Ok(openCode))
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: SwiApiOpenEx %d failed (%d) = %s", m_pszDriver,
                          static_cast<int>(m_dwCardType), static_cast<int>(openCode),
                          SwiResultText(openCode));
        return false;
    }
    const DWORD registerCode = api.m_SwiRegisterCallback(callback);
    if (!Ok(registerCode))
    {
        api.m_SwiApiClose();
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: SwiRegisterCallback failed (%d)", m_pszDriver,
                          static_cast<int>(registerCode));
        return false;
    }
    return true;
}

template <typename API> bool CSierraSdkDriver::WaitForCard(API& api)
{
    constexpr DWORD kModemReadyCalls = 11;
    constexpr DWORD kModemReadyTimeoutMs = 5000;
    // Eleven calls, whatever the earlier ones answer: the card may answer ready before it is.
    DWORD readyCode = 0;
    for (DWORD call = 0; call < kModemReadyCalls && !m_ClassObjects.bResetDetected; ++call)
        readyCode = api.m_SwiIsModemReady(kModemReadyTimeoutMs);
    if (!Ok(readyCode))
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY,
                          "%s: SwiIsModemReady failed (%d), check card type (%d) in DeviceManager.xml",
                          m_pszDriver, static_cast<int>(readyCode), static_cast<int>(m_dwCardType));
        api.m_SwiApiClose();
        return false;
    }
    if (m_ClassObjects.bResetDetected)
    {
        api.m_SwiApiClose();
        return false;
    }
    return true;
}

template <typename API, typename ROWS>
bool CSierraSdkDriver::EnableNotificationRows(API& api, const ROWS& rows)
{
    constexpr DWORD kNotifyTimeoutMs = 5000;
    for (const NOTIFICATION_ROW& row : rows)
    {
        const DWORD code = api.m_SwiNotify(row.dwId, kNotifyTimeoutMs);
        if (!Ok(code))
        {
            api.m_SwiApiClose();
            CDiagnostic::Logf(cdma::LOG_CATEGORY, "Notification enable failed (%s, %d).", row.pszName,
                              static_cast<int>(code));
            return false;
        }
    }
    return true;
}

template <typename API, typename IDS>
void CSierraSdkDriver::CloseLibraryLink(API& api, const IDS& stopped, const char* pszWaitFailed)
{
    constexpr DWORD kResetWaitMs = 10000;
    constexpr DWORD kStopNotifyTimeoutMs = 1000;
    constexpr DWORD kCloseSettleMs = 1000;
    const HANDLE hResetEvent = m_ClassObjects.hResetEvent;
    if (!hResetEvent || ::WaitForSingleObject(hResetEvent, kResetWaitMs) != WAIT_OBJECT_0)
        CDiagnostic::Log(cdma::LOG_CATEGORY, pszWaitFailed);
    for (const DWORD id : stopped)
        api.m_SwiStopNotify(id, kStopNotifyTimeoutMs);
    const DWORD code = api.m_SwiApiClose();
    if (!Ok(code))
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "SwiApiClose failed: Returned Error Code: %d",
                          static_cast<int>(code));
    SafeSleep(kCloseSettleMs);
}

template <typename API> bool CSierraSdkDriver::ReadEsn(API* api)
{
    if (!api)
        return false;
    DWORD esn = 0;
    const DWORD code = api->m_SwiGetESN(&esn, kLibraryTimeoutMs);
    if (!Ok(code))
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY,
                          "%s::m_SwiGetESN Failed (query Imei) with Error %d.  Device may be missing IMEI",
                          m_pszDriver, static_cast<int>(code));
        return false;
    }
    CString text;
    text.Format("%08lX", static_cast<unsigned long>(esn));
    SetImeiValue(text);
    return true;
}

template <typename API> bool CSierraSdkDriver::ReadRevision(API* api)
{
    if (!api)
        return false;
    // A failed call's buffer is never taken for the card's identity.
    char firmware[kFirmwareBytes] = {};
    if (Ok(api->m_SwiGetFirmwareVersion(firmware, sizeof(firmware), kLibraryTimeoutMs)))
    {
        // The card appends the build date after a blank.
        CString version = BufferText(firmware);
        const int blank = version.Find(' ');
        if (blank > 0)
            version = version.Left(blank);
        SetFwVersionValue(version);
        SetRevisionNumberIdentityValue(version);
    }
    char buildDate[kShortTextBytes] = {};
    if (Ok(api->m_SwiGetFirmwareBuildDate(buildDate, sizeof(buildDate), kLibraryTimeoutMs)))
        SetRevisionBuildDateValue(BufferText(buildDate));
    return true;
}

template <typename API> void CSierraSdkDriver::ReadHardwareVersion(API& api)
{
    char hardware[kShortTextBytes] = {};
    if (Ok(api.m_SwiGetHardwareVersion(hardware, sizeof(hardware), kLibraryTimeoutMs)))
        SetHwVersionValue(BufferText(hardware));
}

template <typename API> CString CSierraSdkDriver::ReadPhoneNumber(API* api)
{
    if (!api)
        return CString();
    WORD activated = 0;
    if (!Ok(api->m_SwiGetActivationStatus(&activated, kLibraryTimeoutMs)) || !activated)
        return kUnactivatedNumber;
    char number[kNumberBytes] = {};
    if (!Ok(api->m_SwiGetPhoneNumber(number, sizeof(number), kLibraryTimeoutMs)))
        return CString();
    return BufferText(number);
}

template <typename API> bool CSierraSdkDriver::ReadCarrierName(API& api, CString& text)
{
    if (!text.IsEmpty())
        return false;
    DWORD carrier = 0;
    if (!Ok(api.m_SwiGetCarrierID(&carrier, kShortTimeoutMs)))
        return false;
    text = sierra_sdk::CarrierName(static_cast<int>(carrier));
    return true;
}

template <typename API> CString CSierraSdkDriver::ReadMsid(API& api)
{
    WORD activated = 0;
    if (!Ok(api.m_SwiGetActivationStatus(&activated, kLibraryTimeoutMs)) || !activated)
        return kUnactivatedMsid;
    char msid[kNumberBytes] = {};
    if (!Ok(api.m_SwiGetIMSI(static_cast<WORD>(m_nActiveNam), msid, sizeof(msid), kLibraryTimeoutMs)))
        return CString();
    return BufferText(msid);
}

template <typename API> int CSierraSdkDriver::ReadActiveNam(API* api)
{
    std::function<bool(WORD&)> readCurrent;
    if (api)
        readCurrent = [api](WORD& nam) { return Ok(api->m_SwiPstGetCurrentNam(&nam, kShortTimeoutMs)); };
    return sierra_sdk::ActiveNam(m_pszDriver, m_nActiveNam, readCurrent,
                                 [this](int nam) { return SetActiveNam(nam); });
}

template <typename API> bool CSierraSdkDriver::SelectActiveNam(API* api, int nam)
{
    std::function<bool(WORD)> writeCurrent;
    if (api)
        writeCurrent = [api](WORD current)
        { return Ok(api->m_SwiPstSetCurrentNam(current, kShortTimeoutMs)); };
    if (!sierra_sdk::SelectNam(m_pszDriver, nam, m_nActiveNam, m_nNumNams, writeCurrent))
        return false;
    SetSubNumberValue(GetPhoneNum());
    SetMSIDValue(GetMSID());
    SetIMSIValue(GetIMSI());
    return true;
}

template <typename API> void CSierraSdkDriver::ReadRegistration(API& api, bool bHdr)
{
    using namespace cdma;
    if (!m_bInRasConnect)
    {
        SWI_CDMA_BASE_STATION station = {};
        if (Ok(api.m_SwiGetCurrentBaseStation(&station, kLibraryTimeoutMs)))
        {
            if (station.wProtocolRevision < sierra_sdk::kFirst1xRttRevision)
                m_dwServiceType &= ~SERVICE_1XRTT;
            else
                m_dwServiceType |= SERVICE_1XRTT | SERVICE_DIGITAL;
        }
        WORD hdrState = 0;
        if (bHdr && api.m_SwiGetHdrSrvState && Ok(api.m_SwiGetHdrSrvState(&hdrState, kLibraryTimeoutMs)))
        {
            if (hdrState == 0)
                m_dwServiceType &= ~SERVICE_EVDO;
            else
                m_dwServiceType |= SERVICE_EVDO | SERVICE_DIGITAL;
        }
        m_dwServiceType = sierra_sdk::ServiceWithoutStaleDigital(m_dwServiceType);
    }
    if (m_dwRegStatus != REG_STATUS_HOME && m_dwRegStatus != REG_STATUS_ROAMING)
    {
        DWORD service = 0;
        if (Ok(api.m_SwiGetServiceIndication(&service, kLibraryTimeoutMs)) && service > 0)
        {
            m_dwRegStatus = REG_STATUS_HOME;
            if (!m_bInRasConnect)
                StoreServiceType((m_dwServiceType & ~SERVICE_NONE) | SERVICE_IN_SERVICE);
        }
    }
    if (m_dwRegStatus == REG_STATUS_HOME)
    {
        DWORD roaming = 0;
        if (Ok(api.m_SwiGetRoamingStatus(&roaming, kLibraryTimeoutMs)))
            m_dwRegStatus = roaming ? REG_STATUS_ROAMING : REG_STATUS_HOME;
    }
    SetNwkOprIdValue("");
    SetCarrierValue("");
}

template <typename API> bool CSierraSdkDriver::CheckMsl(API* api, const char* msl)
{
    if (!api)
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: Interface not available.", m_pszDriver);
        return false;
    }
    if (!PstUnlock(*api, msl))
        return false;
    WORD result = 0;
    WORD mask = 0;
    const DWORD code =
        api->m_SwiPstLock(kPstLock, static_cast<WORD>(m_nActiveNam), &result, &mask, kLibraryTimeoutMs);
    if (!Ok(code) && result == 0)
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s lock failed (result=%d, mask=%x)", m_pszDriver,
                          static_cast<int>(code), static_cast<unsigned>(mask));
        return false;
    }
    return true;
}

template <typename API> bool CSierraSdkDriver::PstUnlock(API& api, const char* code)
{
    DWORD value = 0;
    if (!sierra_sdk::ParseMsl(code, value))
    {
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s: the MSL is not a decimal number", m_pszDriver);
        return false;
    }
    return Ok(api.m_SwiPstUnlock(value, kLibraryTimeoutMs));
}

template <typename API> bool CSierraSdkDriver::UnlockStore(API& api, const char* code)
{
    if (!PstUnlock(api, code))
        return false;
    m_bProvisioningUnlocked = true;
    return true;
}

template <typename API, typename RESTART> bool CSierraSdkDriver::CommitStore(API& api, RESTART&& restartCard)
{
    WORD result = 0;
    WORD mask = 0;
    const DWORD code =
        api.m_SwiPstLock(kPstLock, static_cast<WORD>(m_nActiveNam), &result, &mask, kLibraryTimeoutMs);
    restartCard();
    if (!Ok(code) && result == 0)
    {
        // The store stays open, so that the number and MSID can be written again; the caller learns that
        // the commit did not take.
        CDiagnostic::Logf(cdma::LOG_CATEGORY, "%s lock failed (result=%d, mask=%x)\n", m_pszDriver,
                          static_cast<int>(code), static_cast<unsigned>(mask));
        return false;
    }
    m_bProvisioningUnlocked = false;
    return true;
}

template <typename API> bool CSierraSdkDriver::WriteNumber(API* api, const char* number)
{
    return api && m_bProvisioningUnlocked && number &&
           Ok(api->m_SwiSetMobileDirNum(static_cast<WORD>(m_nActiveNam), number, kLibraryTimeoutMs));
}

template <typename API> bool CSierraSdkDriver::WriteMsid(API* api, const char* msid)
{
    return api && m_bProvisioningUnlocked && msid &&
           Ok(api->m_SwiSetIMSI(static_cast<WORD>(m_nActiveNam), msid, kLibraryTimeoutMs));
}

template <typename API, typename ENTRY> bool CSierraSdkDriver::ReadSignal(API* api, ENTRY API::*entry)
{
    DWORD magnitude = 0;
    if (!m_bRssiNotified && api && Ok((api->*entry)(&magnitude, kShortTimeoutMs)))
        m_dwSignalPercent = sierra_sdk::SignalPercent(-static_cast<int>(magnitude));
    return true;
}
